/*
 * Takes data file points through unit conversion, an axis factor, a projection or datum step and
 * an optional local grid. The constructor fixes the kind of conversion and builds the datum
 * converter and the cartography for one target projection. Unit converters exist only after
 * SetUnits or SetSourceUnits; until then Convert takes the values as they are. The object owns all
 * four helpers through raw pointers, which is why it cannot be copied.
 */
#include "TqPointConverter.h"

#include "suite/qty/qty.h"

namespace {
constexpr LONG kMetre = 1000;
constexpr LONG kDegree = 2401;
}  // namespace

CTqPointConverter::CTqPointConverter(const CString& sourceProjection, const CString& mapProjection,
                                     double originLongitude, double originLatitude, double orientation,
                                     const CTqPoint& localOrigin)
    : m_localOrigin(localOrigin) {
  // Settled first, because the choice of source projection below depends on it.
  m_conversionType = GetConversionType(sourceProjection, mapProjection);
  // Without a usable map projection the UTM zone of the origin stands in; the zone follows the
  // longitude around the globe, so that every origin gives a valid zone.
  const CString target = CTqMapProjection::IsValid(mapProjection)
                             ? mapProjection
                             : CTqMapProjection::LongitudeToUTMZone(originLongitude);
  const CString source = m_conversionType == E_DATUM_CONVERSION
                             ? sourceProjection
                             : CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_DEFAULT);
  // Convert runs this converter only for E_DATUM_CONVERSION, but it returns early unless both
  // helpers exist, so both are built for all kinds.
  m_datumConverter = new CTqDatumConverter(source, target);
  m_cartography = new CTqCartography(target, originLongitude, originLatitude, orientation);
}

CTqPointConverter::~CTqPointConverter() {
  delete m_datumConverter;
  delete m_cartography;
  delete m_xyUnitConverter;
  delete m_zUnitConverter;
}

// The tens digit stands for the source and the ones digit for the target. A longitude/latitude
// source with a datum target gives 10 + 2 = 12, E_FROM_LONG_LAT; a side that is neither adds 0,
// and the sum then falls to E_NO_CONVERSION.
CTqPointConverter::EXYConversionType CTqPointConverter::GetConversionType(const CString& source,
                                                                          const CString& target) {
  const int s = CTqMapProjection::IsLongLat(source) ? 10 : CTqMapProjection::HasDatum(source) ? 20 : 0;
  const int t = CTqMapProjection::IsLongLat(target) ? 1 : CTqMapProjection::HasDatum(target) ? 2 : 0;
  switch (s + t) {
    case 11:
    case 12:
      return E_FROM_LONG_LAT;
    case 21:
    case 22:
      return E_DATUM_CONVERSION;
    default:
      return E_NO_CONVERSION;
  }
}

LONG CTqPointConverter::GetPrimaryUnit(LONG unit) {
  if (qtyUnitsEqv((int)unit, (int)kMetre)) return kMetre;
  if (qtyUnitsEqv((int)unit, (int)kDegree)) return kDegree;
  return 0;
}

void CTqPointConverter::SetSourceUnits(LONG xyUnit, LONG zUnit) {
  SetUnits(xyUnit, zUnit, GetPrimaryUnit(zUnit));
}

void CTqPointConverter::SetUnits(LONG xyUnit, LONG zUnit, LONG zTargetUnit) {
  m_sourceXYUnit = xyUnit;
  m_sourceZUnit = zUnit;
  // The pointers are nulled before the new converters are made, so an exception from new leaves
  // nothing for the destructor to delete twice.
  delete m_xyUnitConverter;
  m_xyUnitConverter = nullptr;
  delete m_zUnitConverter;
  m_zUnitConverter = nullptr;
  m_xyUnitConverter = new CTqUnitConverter(xyUnit, GetPrimaryUnit(xyUnit));
  m_zUnitConverter = new CTqUnitConverter(zUnit, zTargetUnit);
}

void CTqPointConverter::GetSourceUnits(LONG& xyUnit, LONG& zUnit) const {
  xyUnit = m_sourceXYUnit;
  zUnit = m_sourceZUnit;
}

// Both values must be non-zero when local conversion is on, because _ToLocal divides by them.
void CTqPointConverter::SetSpacing(double dx, double dy) {
  m_spacingX = dx;
  m_spacingY = dy;
}

void CTqPointConverter::GetSpacing(double& dx, double& dy) const {
  dx = m_spacingX;
  dy = m_spacingY;
}

void CTqPointConverter::SetAxisUnitConversionFactor(double factor) { m_axisFactor = factor; }

double CTqPointConverter::GetAxisUnitConversionFactor() const { return m_axisFactor; }

void CTqPointConverter::SetConvertToLocalCoordinates(int convert) { m_convertToLocal = convert; }

int CTqPointConverter::GetConvertToLocalCoordinates() const { return m_convertToLocal; }

// Turns projected coordinates into grid steps: a local x of 200 at a spacing of 50 becomes 4.
// Without local conversion the point stays as it is.
void CTqPointConverter::_ToLocal(double& x, double& y) const {
  if (!m_convertToLocal) return;
  double lx, ly;
  m_cartography->Proj2Xy(x, y, &lx, &ly);
  x = lx / m_spacingX;
  y = ly / m_spacingY;
}

void CTqPointConverter::Convert(double& x, double& y) const {
  // Units come first, so the axis factor and the projection work on converted values.
  if (m_xyUnitConverter) {
    m_xyUnitConverter->Convert(x);
    m_xyUnitConverter->Convert(y);
  }
  if (!m_datumConverter || !m_cartography) return;
  switch (m_conversionType) {
    case E_FROM_LONG_LAT: {
      double px, py;
      m_cartography->Geo2Proj(x * m_axisFactor, y * m_axisFactor, &px, &py);
      x = px;
      y = py;
      _ToLocal(x, y);
      break;
    }
    case E_DATUM_CONVERSION:
      x *= m_axisFactor;
      y *= m_axisFactor;
      m_datumConverter->Convert(x, y);
      _ToLocal(x, y);
      break;
    case E_NO_CONVERSION:
      x *= m_axisFactor;
      y *= m_axisFactor;
      _ToLocal(x, y);
      // The local origin is added only in this case and after the division by the spacing, so with
      // local conversion on it counts in grid steps: 200 / 50 + 10 = 14.
      x += m_localOrigin.x;
      y += m_localOrigin.y;
      break;
    default:
      break;
  }
}

// Z has its own unit converter and takes no part in the projection.
void CTqPointConverter::Convert(double& x, double& y, double& z) const {
  if (m_zUnitConverter) m_zUnitConverter->Convert(z);
  Convert(x, y);
}
