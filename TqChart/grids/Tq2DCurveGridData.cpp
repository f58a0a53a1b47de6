/*
 * Builds, replaces and reprojects the corner nodes of a curvilinear grid and keeps two things
 * derived from them: the coordinate range and the boundary ring. The creating methods share one
 * sequence: allocate both arrays, fill the values, set the nodes, then recompute range and ring.
 * Conversions and replaced geometry end with the same two recomputations, because neither result
 * is updated by itself when a node moves. The cell counts drive the loops, so the methods that
 * walk the nodes first check that the node array covers those counts.
 */
#include "TqChart/grids/Tq2DCurveGridData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/qty/qty.h"

namespace {
// Marks a range as not set. It is compared exactly, so callers must pass this very value and not
// one merely close to zero.
const double kUnset = -1e-155;

CTqArray2D<CTqPoint>* _copyGeometry(const CTqArray2D<CTqPoint>* geometry) {
  return geometry ? new CTqArray2D<CTqPoint>(*geometry) : nullptr;
}

CTqPolygon* _copyBoundary(const CTqPolygon* boundary) {
  return boundary ? new CTqPolygon(*boundary) : nullptr;
}

// Converts every node column j = 0..nj in parallel; a column's nodes are its own.
template <class Converter>
void _convertNodes(CTqArray2D<CTqPoint>& geometry, LONG nj, LONG nk, const Converter& converter) {
  // The counts are cells, and there is one more node than cells in each direction. The indices are
  // offset by the array's own lower bounds, which need not be 0.
  const int columns = static_cast<int>(nj + 1);
  const int rows = static_cast<int>(nk + 1);
#pragma omp parallel for schedule(static)
  // Points are converted in place and no two threads touch the same node. The one converter is
  // shared by all threads through a const reference.
  for (int j = 0; j < columns; ++j) {
    for (int k = 0; k < rows; ++k) {
      CTqPoint& p = geometry(geometry.lowerBound + j, geometry.lowerBound2 + k);
      converter.Convert(p.x, p.y);
    }
  }
}
}  // namespace

CTq2DCurveGridData::CTq2DCurveGridData()
    : m_geometry(nullptr),
      m_boundary(nullptr),
      m_xMax(kUnset),
      m_xMin(kUnset),
      m_yMax(kUnset),
      m_yMin(kUnset),
      m_mapProjCoords(0) {}

CTq2DCurveGridData::CTq2DCurveGridData(const CTq2DCurveGridData& other)
    : CTq2DGridData(other),
      m_geometry(_copyGeometry(other.m_geometry)),
      m_boundary(_copyBoundary(other.m_boundary)),
      m_xMax(other.m_xMax),
      m_xMin(other.m_xMin),
      m_yMax(other.m_yMax),
      m_yMin(other.m_yMin),
      m_mapProjCoords(other.m_mapProjCoords) {}

CTq2DCurveGridData& CTq2DCurveGridData::operator=(const CTq2DCurveGridData& other) {
  if (this == &other) return *this;
  CTq2DGridData::operator=(other);
  // Both duplicates are made before the old objects are freed, so if an allocation throws, the
  // members still point at live objects.
  CTqArray2D<CTqPoint>* geometry = _copyGeometry(other.m_geometry);
  CTqPolygon* boundary = _copyBoundary(other.m_boundary);
  _dealloc();
  delete m_boundary;
  m_geometry = geometry;
  m_boundary = boundary;
  m_xMax = other.m_xMax;
  m_xMin = other.m_xMin;
  m_yMax = other.m_yMax;
  m_yMin = other.m_yMin;
  m_mapProjCoords = other.m_mapProjCoords;
  return *this;
}

CTq2DCurveGridData::~CTq2DCurveGridData() {
  _dealloc();
  delete m_boundary;
}

void CTq2DCurveGridData::GetDataArea(CTqRectangle* area) {
  if (!area) return;
  area->x0 = m_xMin;
  area->y0 = m_yMin;
  area->x1 = m_xMax;
  area->y1 = m_yMax;
}

// The accuracy matters only for the area reprojection; a type other than the two handled here
// leaves the nodes as they are.
void CTq2DCurveGridData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                         double accuracy) {
  CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    ConvertGeometry(&converter);
  } else if (type == E_AREA_REPROJECT_TRANSFORMATION) {
    CTqRectangle area;
    // The reprojector is set up for the current node range, so that range must be up to date
    // before this call.
    GetDataArea(&area);
    CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

void CTq2DCurveGridData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (!reprojector || !_hasAllNodes()) return;
  _convertNodes(*m_geometry, m_jCount, m_kCount, *reprojector);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!converter || !_hasAllNodes()) return;
  _convertNodes(*m_geometry, m_jCount, m_kCount, *converter);
  XYMinMax();
  FillBoundary();
}

// Leaves the range unset if nodes are lacking or none has finite coordinates.
void CTq2DCurveGridData::XYMinMax() {
  m_xMin = m_xMax = m_yMin = m_yMax = kUnset;
  if (!_hasAllNodes()) return;
  bool first = true;
  for (LONG k = 0; k <= m_kCount; ++k) {
    for (LONG j = 0; j <= m_jCount; ++j) {
      const CTqPoint& p = _node(j, k);
      // A node without finite coordinates is missing; its cells are not drawn.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      // The first finite node seeds all four extremes. Starting from the unset mark would spoil
      // them: for x values 400000 and 600000 the minimum would stay at -1e-155.
      if (first) {
        m_xMin = m_xMax = p.x;
        m_yMin = m_yMax = p.y;
        first = false;
        continue;
      }
      m_xMin = std::min(m_xMin, p.x);
      m_xMax = std::max(m_xMax, p.x);
      m_yMin = std::min(m_yMin, p.y);
      m_yMax = std::max(m_yMax, p.y);
    }
  }
}

void CTq2DCurveGridData::GetXRange(double& minimum, double& maximum) {
  minimum = m_xMin;
  maximum = m_xMax;
}

void CTq2DCurveGridData::GetYRange(double& minimum, double& maximum) {
  minimum = m_yMin;
  maximum = m_yMax;
}

// The held arrays are released before the new ones are installed, so the geometry passed in must
// not be the one this grid already holds.
void CTq2DCurveGridData::InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray2D<CTqPoint>* geometry,
                                                 LONG nj, LONG nk, LONG axisUnit, double maximum,
                                                 double minimum) {
  CTq2DGridData::_dealloc();
  _dealloc();
  m_xMax = m_xMin = m_yMax = m_yMin = kUnset;
  m_maxValue = m_minValue = kUnset;
  m_jCount = nj;
  m_kCount = nk;
  m_axisUnit = axisUnit;
  m_axisUnitText = qtyGetUnitKey(static_cast<int>(axisUnit));
  m_values = values;
  m_geometry = geometry;
  if (values) {
    // Both extremes must be given to be used; if either is the unset mark, the range is computed
    // from the values and the other one is ignored.
    if (maximum != kUnset && minimum != kUnset) {
      m_maxValue = maximum;
      m_minValue = minimum;
    } else {
      ZMinMax();
    }
    _widenEqualRange();
    XYMinMax();
  }
  FillBoundary();
}

CTqArray2D<CTqPoint>* CTq2DCurveGridData::GetGeometry() { return m_geometry; }

// The cell counts stay as they are, so the new array should hold at least (nj + 1) x (nk + 1)
// nodes. With a smaller one the range is unset and the ring has no points.
CTqArray2D<CTqPoint>* CTq2DCurveGridData::SwapGeometry(CTqArray2D<CTqPoint>* geometry) {
  CTqArray2D<CTqPoint>* previous = m_geometry;
  m_geometry = geometry;
  XYMinMax();
  FillBoundary();
  return previous;
}

void CTq2DCurveGridData::CreateGridAndGeometry(const CString& projection, double lon0, double lat0,
                                               double orientation, LONG nj, LONG nk, LONG axisUnit, double dx,
                                               double dy, float value) {
  // Allocation comes first because the filling and placing steps rely on the arrays and counts it
  // installs. If it fails, the grid keeps counts of 0 and nothing is filled.
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(value);
  _placeNodes(projection, lon0, lat0, orientation, dx, dy);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::CreateGridAndGeometry(const CString& projection, double lon0, double lat0,
                                               double orientation, LONG nj, LONG nk, LONG axisUnit, double dx,
                                               double dy, float* values) {
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(values);
  _placeNodes(projection, lon0, lat0, orientation, dx, dy);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, float* x, float* y,
                                               float value) {
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(value);
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, float* x, float* y,
                                               float* values) {
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(values);
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                               float value) {
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(value);
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                               float* values) {
  if (!_allocate(nj, nk, axisUnit)) return;
  _fillValues(values);
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

// Overwrites the held nodes in place; the counts and the values do not change. Both arrays must
// have an entry for each node.
void CTq2DCurveGridData::SetGeometry(float* x, float* y) {
  if (!_hasAllNodes() || !x || !y) return;
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::SetGeometry(double* x, double* y) {
  if (!_hasAllNodes() || !x || !y) return;
  _copyNodes(x, y);
  XYMinMax();
  FillBoundary();
}

void CTq2DCurveGridData::EnableMapProjCoords(int on) { m_mapProjCoords = on; }

void CTq2DCurveGridData::FillBoundary() {
  if (!m_geometry) return;
  delete m_boundary;
  m_boundary = nullptr;
  const LONG nj = m_jCount;
  const LONG nk = m_kCount;
  m_boundary = new CTqPolygon(static_cast<LONG>(std::max(2 * (nj + nk), LONG(1))));
  if (!_hasAllNodes()) return;
  // The four sides are walked in turn. For a single cell they add (0,0), then (1,0), then (1,1)
  // and (0,1), then (0,1) and (0,0): six points, closed at the start.
  for (LONG j = 0; j < nj; ++j) m_boundary->AddPoint(_node(j, 0));
  for (LONG k = 0; k < nk; ++k) m_boundary->AddPoint(_node(nj, k));
  for (LONG j = nj; j >= 0; --j) m_boundary->AddPoint(_node(j, nk));
  for (LONG k = nk; k >= 0; --k) m_boundary->AddPoint(_node(0, k));
}

// Frees the nodes only. The base class method of the same name is hidden by this one and has to be
// called by its qualified name, and the boundary is deleted separately. Clearing the pointer makes
// a repeated call harmless.
void CTq2DCurveGridData::_dealloc() {
  if (!m_geometry) return;
  delete m_geometry;
  m_geometry = nullptr;
}

bool CTq2DCurveGridData::_allocate(LONG nj, LONG nk, LONG axisUnit) {
  CTq2DGridData::_dealloc();
  _dealloc();
  // The counts are zeroed before anything can fail, so a refused request does not leave old counts
  // without arrays to match.
  m_jCount = m_kCount = 0;
  m_axisUnit = axisUnit;
  m_axisUnitText = qtyGetUnitKey(static_cast<int>(axisUnit));
  // INT_MAX itself is refused because the node arrays need count + 1 as an int.
  if (nj < 0 || nk < 0 || nj >= INT_MAX || nk >= INT_MAX) return false;
  auto* values = new (std::nothrow) CTqArray2D<float>;
  auto* geometry = new (std::nothrow) CTqArray2D<CTqPoint>;
  // The arrays stay local until both have storage, so the members never receive just one of them.
  if (!values || !geometry || !values->Create(static_cast<int>(nj), static_cast<int>(nk), 0, 0) ||
      !geometry->Create(static_cast<int>(nj + 1), static_cast<int>(nk + 1), 0, 0)) {
    delete values;
    delete geometry;
    return false;
  }
  m_values = values;
  m_geometry = geometry;
  m_jCount = nj;
  m_kCount = nk;
  return true;
}

void CTq2DCurveGridData::_fillValues(float value) {
  std::fill_n(m_values->data, m_values->count, value);
  // The half unit on each side gives a constant field a range with some width: the value 10 yields
  // 9.5 to 10.5.
  m_minValue = value - 0.5;
  m_maxValue = value + 0.5;
}

// The array must hold one entry per cell, in the same order as the grid's own storage, since it is
// copied straight through.
void CTq2DCurveGridData::_fillValues(const float* values) {
  // Without values every cell is missing rather than undefined.
  if (values) {
    std::copy_n(values, m_values->count, m_values->data);
  } else {
    std::fill_n(m_values->data, m_values->count, m_deleteValue);
  }
  ZMinMax();
}

template <class T>
void CTq2DCurveGridData::_copyNodes(const T* x, const T* y) {
  if (!x || !y) return;
  const LONG columns = m_jCount + 1;
  for (LONG k = 0; k <= m_kCount; ++k) {
    for (LONG j = 0; j < columns; ++j) {
      CTqPoint& p = _node(j, k);
      // A row has nj + 1 entries. With nj = 3, node (2, 1) is read from element 1 * 4 + 2 = 6.
      p.x = x[k * columns + j];
      p.y = y[k * columns + j];
    }
  }
}

void CTq2DCurveGridData::_placeNodes(const CString& projection, double lon0, double lat0, double orientation,
                                     double dx, double dy) {
  const CTqCartography cartography(projection, lon0, lat0, orientation);
  for (LONG k = 0; k <= m_kCount; ++k) {
    for (LONG j = 0; j <= m_jCount; ++j) {
      CTqPoint& p = _node(j, k);
      // The half-cell shift puts the centre of cell (0, 0), not its corner, at the local origin.
      // With dx = 100, nodes 0 and 1 lie at -50 and 50.
      cartography.Xy2Proj((j - 0.5) * dx, (k - 0.5) * dy, &p.x, &p.y);
    }
  }
}

// Arrays larger than needed are accepted. The check is required before nodes are addressed up to
// the counts, because geometry installed from outside may have a different size.
bool CTq2DCurveGridData::_hasAllNodes() const {
  if (!m_geometry || !m_geometry->data || m_jCount < 0 || m_kCount < 0) return false;
  return m_geometry->size >= m_jCount + 1 && m_geometry->size2 >= m_kCount + 1;
}
