/*
 * Gives the map data base its default state and its do-nothing operations. The readers report 0,
 * while the conversions and extent queries return without touching their arguments, so a derived
 * class has to override whatever it supports. What works here is the stored state: the delete
 * value, the geographic placement and the quantity codes pass unchecked between setters and
 * getters. Whether the data counts as georeferenced is derived from the stored projection at each
 * call.
 */
#include "TqChart/mapbase/TqIMapData.h"

#include "suite/TqCart/TqMapProjection.h"

// The projection starts as an empty string, and -1e-155 marks the three placement values as not
// set. That marker needs a double: narrowed to float it would underflow to zero and no longer be
// recognisable.
CTqIMapData::CTqIMapData()
    : m_deleteValue(-1e-35f),
      m_geoOriginX(-1e-155),
      m_geoOriginY(-1e-155),
      m_orientation(-1e-155),
      m_qtyItemType(999),
      m_qtyItemUnit(0),
      m_UBGConversion(false) {}

CTqIMapData::~CTqIMapData() = default;

int CTqIMapData::ReadBathymetryData(const char*) { return 0; }
int CTqIMapData::ReadDynamicItem(const char*, int, int) { return 0; }
int CTqIMapData::ReadStaticItem(const char*, int) { return 0; }
void CTqIMapData::GetDataArea(CTqRectangle*) {}
void CTqIMapData::ConvertGeometry(const CString&, const CString&, EConvertType, double) {}
void CTqIMapData::ConvertGeometry(const CTqAreaReprojector*) {}
void CTqIMapData::ConvertGeometry(const CTqDatumConverter*) {}
void CTqIMapData::XYMinMax() {}
void CTqIMapData::ZMinMax() {}
// The range queries leave both references as they were, so a caller must initialise them first.
void CTqIMapData::GetXRange(double&, double&) {}
void CTqIMapData::GetYRange(double&, double&) {}
void CTqIMapData::GetZRange(double&, double&) {}

// Any pointer may be null, which skips that value; a caller can ask for the projection alone.
void CTqIMapData::GetGeoInfoA(CString* projection, double* longitude, double* latitude,
                              double* orientation) const {
  if (projection) *projection = m_projection;
  if (longitude) *longitude = m_geoOriginX;
  if (latitude) *latitude = m_geoOriginY;
  if (orientation) *orientation = m_orientation;
}

void CTqIMapData::SetGeoInfo(const CString& projection, double longitude, double latitude,
                             double orientation) {
  m_projection = projection;
  m_geoOriginX = longitude;
  m_geoOriginY = latitude;
  m_orientation = orientation;
}

void CTqIMapData::GetDeleteValue(float& value) { value = m_deleteValue; }
void CTqIMapData::SetDeleteValue(float value) { m_deleteValue = value; }

// Tests the projection text alone; origin and orientation play no part, even while they still hold
// the not-set marker.
int CTqIMapData::IsGeoReferenced() { return CTqMapProjection::IsGeoreferenced(m_projection) ? 1 : 0; }

LONG CTqIMapData::GetQtyItemType() { return m_qtyItemType; }
void CTqIMapData::SetQtyItemType(LONG type) { m_qtyItemType = type; }
LONG CTqIMapData::GetQtyItemUnit() { return m_qtyItemUnit; }
void CTqIMapData::SetQtyItemUnit(LONG unit) { m_qtyItemUnit = unit; }

// The sign is returned rather than the difference, since converting a difference of 0.25 to int
// would give 0.
int CTqIMapData::_qsdouble(const void* a, const void* b) {
  return *static_cast<const double*>(a) - *static_cast<const double*>(b) >= 0.0 ? 1 : -1;
}

int CTqIMapData::_qsfloat(const void* a, const void* b) {
  return *static_cast<const float*>(a) - *static_cast<const float*>(b) >= 0.0f ? 1 : -1;
}
