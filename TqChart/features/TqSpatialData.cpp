/*
 * Keeps the bounding values of a data object and offers its derived classes the common steps of
 * scanning and conversion. A derived class unsets the extremes, passes each point to ScanMinMax
 * and then calls _WidenFlatExtremes once. _ConvertGeometry builds the converter for the requested
 * kind and leaves the change of the points to the caller's callback.
 */
#include "TqSpatialData.h"

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqDatumConverter.h"

CTqSpatialData::CTqSpatialData()
    : m_xMax(TQ_UNSET_EXTREME),
      m_xMin(TQ_UNSET_EXTREME),
      m_yMax(TQ_UNSET_EXTREME),
      m_yMin(TQ_UNSET_EXTREME),
      m_zMax(TQ_UNSET_EXTREME),
      m_zMin(TQ_UNSET_EXTREME),
      m_lowerLeft(0.0, 0.0) {}

CTqSpatialData::~CTqSpatialData() = default;

void CTqSpatialData::GetDataArea(CTqRectangle& area) { area = CTqRectangle(m_xMin, m_yMin, m_xMax, m_yMax); }

void CTqSpatialData::GetXextreme(double& min, double& max) {
  min = m_xMin;
  max = m_xMax;
}

void CTqSpatialData::GetYextreme(double& min, double& max) {
  min = m_yMin;
  max = m_yMax;
}

void CTqSpatialData::GetZextreme(double& min, double& max) {
  min = m_zMin;
  max = m_zMax;
}

void CTqSpatialData::GetLowerLefthandCorner(CTqPoint& corner) {
  corner.x = m_lowerLeft.x;
  corner.y = m_lowerLeft.y;
}

void CTqSpatialData::SetLowerLefthandCorner(const CTqPoint& corner) {
  m_lowerLeft.x = corner.x;
  m_lowerLeft.y = corner.y;
}

namespace {
void widenMax(double& stored, double value) {
  // The unset test is needed because the marker is just below zero: if the first x is -5, the
  // comparison alone would leave the maximum at -1e-155.
  if (stored == TQ_UNSET_EXTREME || value > stored) stored = value;
}
void widenMin(double& stored, double value) {
  if (stored == TQ_UNSET_EXTREME || value < stored) stored = value;
}
void widenFlat(double& min, double& max) {
  // A range of 7 to 7 becomes 6.5 to 7.5. A pair that is still unset becomes -0.5 to 0.5 and no
  // longer reads as unset, so widen after the last scan, not before it.
  if (min == max) {
    min -= 0.5;
    max += 0.5;
  }
}
}  // namespace

void CTqSpatialData::ScanMinMax(double x, double y, double z) {
  widenMax(m_xMax, x);
  widenMin(m_xMin, x);
  widenMax(m_yMax, y);
  widenMin(m_yMin, y);
  widenMax(m_zMax, z);
  widenMin(m_zMin, z);
}

void CTqSpatialData::SetDefaultMinMax() { m_xMax = m_xMin = m_yMax = m_yMin = TQ_UNSET_EXTREME; }

void CTqSpatialData::_WidenFlatExtremes(bool withZ) {
  widenFlat(m_xMin, m_xMax);
  widenFlat(m_yMin, m_yMax);
  if (withZ) widenFlat(m_zMin, m_zMax);
}

void CTqSpatialData::_ConvertGeometry(const CString& source, const CString& target, EConvertType kind,
                                      double accuracy,
                                      const std::function<void(const CTqDatumConverter*)>& byDatum,
                                      const std::function<void(const CTqAreaReprojector*)>& byArea) {
  // The converter and the reprojector below are locals, so a callback must not keep the pointer it
  // gets.
  const CTqDatumConverter converter(source, target);
  if (kind == E_FULL_DATUM_TRANSFORMATION) {
    byDatum(&converter);
  } else if (kind == E_AREA_REPROJECT_TRANSFORMATION) {
    // The area is taken before the callback runs, so it describes the points in their source
    // coordinates.
    CTqRectangle area;
    GetDataArea(area);
    const CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    byArea(&reprojector);
  }
}
