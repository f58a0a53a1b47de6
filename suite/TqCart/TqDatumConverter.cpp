/*
 * Converts points between two projections through one plan that serves both directions.
 * Constructors, InvertOrder and the mode setters rebuild it through _Plan; the conversions only
 * read it.
 */
#include "TqDatumConverter.h"

#include <utility>

#include "TqCartProj.h"

CTqDatumConverter::CTqDatumConverter(const char* from, const char* to) : m_from(from), m_to(to) { _Plan(); }

CTqDatumConverter::CTqDatumConverter(const CTqMapProjection* from, const CTqMapProjection* to)
    : m_from(from ? *from : CTqMapProjection(nullptr)), m_to(to ? *to : CTqMapProjection(nullptr)) {
  _Plan();
}

CTqDatumConverter::CTqDatumConverter(const CTqDatumConverter&) = default;
CTqDatumConverter& CTqDatumConverter::operator=(const CTqDatumConverter&) = default;
CTqDatumConverter::~CTqDatumConverter() = default;

void CTqDatumConverter::_Plan() {
  // Either switch alone turns the datum step off. After BypassXYZ, SetConversionType cannot bring
  // it back.
  const bool datumShift = !m_bypassXYZ && m_conversionType == E_DATUM_CONVERSION;
  m_plan = tqcart::GetConversionPlan(m_from.m_info, m_to.m_info, datumShift);
}

void CTqDatumConverter::Convert(double& x, double& y) const {
  // This form works at height 0 and drops the resulting height.
  double z = 0.0;
  tqcart::Transform(*m_plan, false, x, y, z);
}

void CTqDatumConverter::Convert(double& x, double& y, double& z) const {
  tqcart::Transform(*m_plan, false, x, y, z);
}

void CTqDatumConverter::InvConvert(double& x, double& y) const {
  double z = 0.0;
  tqcart::Transform(*m_plan, true, x, y, z);
}

void CTqDatumConverter::InvConvert(double& x, double& y, double& z) const {
  tqcart::Transform(*m_plan, true, x, y, z);
}

void CTqDatumConverter::InvertOrder() {
  // The plan belongs to an ordered pair, so without a rebuild Convert would keep running the old
  // direction.
  std::swap(m_from, m_to);
  _Plan();
}

void CTqDatumConverter::BypassXYZ() {
  m_bypassXYZ = true;
  _Plan();
}

void CTqDatumConverter::SetConversionType(int type) {
  if (type != E_PROJECTION_ONLY && type != E_DATUM_CONVERSION) return;
  m_conversionType = type;
  _Plan();
}
