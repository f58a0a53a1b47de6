/*
 * Stores how a data set's coordinates relate to the map and passes these settings on to each point
 * converter it builds. Most setters only store a value; SetGeoOrigin also replaces the owned
 * cartography, which is null until that method first runs or a copy brings one in. Converters are
 * built in two stages: _NewPointConverter applies projections, origin, spacing and the local
 * switch, and CreatePointConverter then adds the source units.
 */
#include "TqGeoReferencedData.h"

#include "TqChart/mapbase/TqPointConverter.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqMapProjection.h"

// m_geoProjection is initialised from m_sourceProjection, which works because members are
// initialised in declaration order and the header declares the source projection first. Keep that
// order when adding members.
CTqGeoReferencedData::CTqGeoReferencedData()
    : CTqSpatialData(),
      m_sourceProjection(CTqMapProjection::IDtoProjectionString(1)),
      m_geoProjection(m_sourceProjection),
      m_originLongitude(0.0),
      m_originLatitude(0.0),
      m_orientation(0.0),
      m_gridSpacingX(1.0),
      m_gridSpacingY(1.0),
      m_convertToLocal(0),
      m_sourceUnitXY(0),
      m_sourceUnitZ(0),
      m_cartography(nullptr) {}

// The cartography is duplicated because each object deletes its own; sharing the pointer would
// delete it twice. A null one stays null.
CTqGeoReferencedData::CTqGeoReferencedData(const CTqGeoReferencedData& other)
    : CTqSpatialData(other),
      m_sourceProjection(other.m_sourceProjection),
      m_geoProjection(other.m_geoProjection),
      m_originLongitude(other.m_originLongitude),
      m_originLatitude(other.m_originLatitude),
      m_orientation(other.m_orientation),
      m_gridSpacingX(other.m_gridSpacingX),
      m_gridSpacingY(other.m_gridSpacingY),
      m_convertToLocal(other.m_convertToLocal),
      m_sourceUnitXY(other.m_sourceUnitXY),
      m_sourceUnitZ(other.m_sourceUnitZ),
      m_cartography(other.m_cartography ? new CTqCartography(*other.m_cartography) : nullptr) {}

CTqGeoReferencedData& CTqGeoReferencedData::operator=(const CTqGeoReferencedData& other) {
  // Without this check, a self-assignment would needlessly rebuild the cartography from itself.
  if (this == &other) return *this;
  CTqSpatialData::operator=(other);
  m_sourceProjection = other.m_sourceProjection;
  m_geoProjection = other.m_geoProjection;
  m_originLongitude = other.m_originLongitude;
  m_originLatitude = other.m_originLatitude;
  m_orientation = other.m_orientation;
  m_gridSpacingX = other.m_gridSpacingX;
  m_gridSpacingY = other.m_gridSpacingY;
  m_convertToLocal = other.m_convertToLocal;
  m_sourceUnitXY = other.m_sourceUnitXY;
  m_sourceUnitZ = other.m_sourceUnitZ;
  // The copy is made before the old cartography is deleted, so if the allocation throws,
  // m_cartography still points to a live object.
  CTqCartography* copy = other.m_cartography ? new CTqCartography(*other.m_cartography) : nullptr;
  delete m_cartography;
  m_cartography = copy;
  return *this;
}

CTqGeoReferencedData::~CTqGeoReferencedData() { delete m_cartography; }

// The converter is returned without source units; a caller that bypasses CreatePointConverter has
// to set them itself. m_lowerLeft is inherited from CTqSpatialData.
CTqPointConverter* CTqGeoReferencedData::_NewPointConverter(double axisUnitFactor) const {
  auto* converter = new CTqPointConverter(m_sourceProjection, m_geoProjection, m_originLongitude,
                                          m_originLatitude, m_orientation, m_lowerLeft);
  converter->SetSpacing(m_gridSpacingX, m_gridSpacingY);
  converter->SetConvertToLocalCoordinates(m_convertToLocal);
  converter->SetAxisUnitConversionFactor(axisUnitFactor);
  return converter;
}

CTqPointConverter* CTqGeoReferencedData::CreatePointConverter(double axisUnitFactor) {
  CTqPointConverter* converter = _NewPointConverter(axisUnitFactor);
  converter->SetSourceUnits(m_sourceUnitXY, m_sourceUnitZ);
  return converter;
}

void CTqGeoReferencedData::SetSourceProjection(const CString& projection) { m_sourceProjection = projection; }
CString CTqGeoReferencedData::GetSourceProjection() { return m_sourceProjection; }

void CTqGeoReferencedData::SetGeoOrigin(const CString& projection, double longitude, double latitude,
                                        double orientation) {
  m_geoProjection = projection;
  m_originLongitude = longitude;
  m_originLatitude = latitude;
  m_orientation = orientation;
  delete m_cartography;
  // The pointer is cleared before the new object is built, so if that throws, the destructor
  // deletes null and not the freed object.
  m_cartography = nullptr;
  m_cartography = new CTqCartography(projection, longitude, latitude, orientation);
}

void CTqGeoReferencedData::GetGeoInfoA(CString* projection, double* longitude, double* latitude,
                                       double* orientation) const {
  if (projection) *projection = m_geoProjection;
  if (longitude) *longitude = m_originLongitude;
  if (latitude) *latitude = m_originLatitude;
  if (orientation) *orientation = m_orientation;
}

void CTqGeoReferencedData::SetGridSpacing(double dx, double dy) {
  m_gridSpacingX = dx;
  m_gridSpacingY = dy;
}

// Either pointer may be null when only one spacing is wanted.
void CTqGeoReferencedData::GetGridSpacing(double* dx, double* dy) {
  if (dx) *dx = m_gridSpacingX;
  if (dy) *dy = m_gridSpacingY;
}

void CTqGeoReferencedData::SetSourceUnits(LONG horizontalUnit, LONG zUnit) {
  m_sourceUnitXY = horizontalUnit;
  m_sourceUnitZ = zUnit;
}

void CTqGeoReferencedData::GetSourceUnits(LONG& horizontalUnit, LONG& zUnit) {
  horizontalUnit = m_sourceUnitXY;
  zUnit = m_sourceUnitZ;
}

void CTqGeoReferencedData::SetConvertToLocalCoordinates(int convert) { m_convertToLocal = convert; }
int CTqGeoReferencedData::GetConvertToLocalCoordinates() { return m_convertToLocal; }
// The result is null before a geo origin is set, and a pointer kept by a caller dangles after the
// next SetGeoOrigin or assignment to this object.
CTqCartography* CTqGeoReferencedData::GetCartography() { return m_cartography; }
