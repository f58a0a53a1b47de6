/*
 * Keeps the node positions of a curvilinear vector grid in one owned array, next to the component
 * values created through the base class. The CreateUVandGeometry overloads share one sequence:
 * drop the old nodes, create the values, allocate the nodes, then fill them from coordinate arrays
 * or a map projection. The extent, the mean edge length and the conversions read that array and
 * have nothing to do without nodes. Conversion rewrites the nodes in place, so running it twice
 * converts twice.
 */
#include "TqChart/grids/Tq2DCurveVectorData.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"

CTq2DCurveVectorData::CTq2DCurveVectorData() : m_geometry(nullptr) {}

CTq2DCurveVectorData::~CTq2DCurveVectorData() { _dealloc(); }

void CTq2DCurveVectorData::_dealloc() {
  delete m_geometry;
  // Null stands for a grid without nodes; _hasNodes and the fill steps test for it before touching
  // the array.
  m_geometry = nullptr;
}

bool CTq2DCurveVectorData::_hasNodes() const {
  return m_geometry && m_geometry->data && m_geometry->size >= 1 && m_geometry->size2 >= 1;
}

bool CTq2DCurveVectorData::HasConsistentGeometry() const {
  return HasConsistentValues() && _hasNodes() && m_geometry->lowerBound == 0 &&
         m_geometry->lowerBound2 == 0 && m_geometry->size == m_nj + 1 && m_geometry->size2 == m_nk + 1;
}

CTqArray2D<CTqPoint>* CTq2DCurveVectorData::GetGeometry() { return m_geometry; }

CTqArray2D<CTqPoint>* CTq2DCurveVectorData::SwapGeometry(CTqArray2D<CTqPoint>* geometry) {
  // After the swap the parameter holds the former array, which passes to the caller, while the new
  // one will be deleted by _dealloc. Its shape is not checked here; HasConsistentGeometry does
  // that.
  std::swap(m_geometry, geometry);
  return geometry;
}

void CTq2DCurveVectorData::_createGeometry(LONG nj, LONG nk) {
  // INT_MAX is refused because adding 1 would overflow. Callers run _dealloc first, since the
  // pointer is overwritten below.
  if (nj < 0 || nk < 0 || nj == INT_MAX || nk == INT_MAX) return;
  m_geometry = new CTqArray2D<CTqPoint>;
  if (!m_geometry->Create(nj + 1, nk + 1, 0, 0)) _dealloc();
}

template <class T>
void CTq2DCurveVectorData::_fill(const T* x, const T* y) {
  if (!m_geometry || !m_geometry->data || !x || !y) return;
  // x and y must each hold count elements. With nj = 2 and nk = 1 there are 3 x 2 nodes, and x[4]
  // belongs to node (1, 1), as 1 * 3 + 1 = 4.
  for (int i = 0; i < m_geometry->count; ++i) m_geometry->data[i] = CTqPoint(x[i], y[i]);
}

void CTq2DCurveVectorData::_project(const CString& projection, double lon0, double lat0, double orientation,
                                    double dx, double dy) {
  if (!m_geometry || !m_geometry->data) return;
  const CTqCartography cartography(projection, lon0, lat0, orientation);
  for (int k = 0; k < m_geometry->size2; ++k)
    for (int j = 0; j < m_geometry->size; ++j) {
      CTqPoint& p = (*m_geometry)(j, k);
      // The half step puts the nodes around points at whole multiples of the spacing: with dx =
      // 100, nodes 0 and 1 lie at -50 and 50.
      cartography.Xy2Proj((j - 0.5) * dx, (k - 0.5) * dy, &p.x, &p.y);
    }
}

void CTq2DCurveVectorData::CreateUVandGeometry(const CString& projection, double lon0, double lat0,
                                               double orientation, LONG nj, LONG nk, double dx, double dy,
                                               float u, float v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _project(projection, lon0, lat0, orientation, dx, dy);
}

void CTq2DCurveVectorData::CreateUVandGeometry(const CString& projection, double lon0, double lat0,
                                               double orientation, LONG nj, LONG nk, double dx, double dy,
                                               float* u, float* v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _project(projection, lon0, lat0, orientation, dx, dy);
}

void CTq2DCurveVectorData::CreateUVandGeometry(LONG nj, LONG nk, float* x, float* y, float u, float v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _fill(x, y);
}

void CTq2DCurveVectorData::CreateUVandGeometry(LONG nj, LONG nk, float* x, float* y, float* u, float* v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _fill(x, y);
}

void CTq2DCurveVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u, float v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _fill(x, y);
}

void CTq2DCurveVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u, float* v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  _fill(x, y);
}

// Overwrites the nodes of an existing geometry and allocates nothing, so one of the create methods
// or SwapGeometry has to come first.
void CTq2DCurveVectorData::SetGeometry(float* x, float* y) { _fill(x, y); }
void CTq2DCurveVectorData::SetGeometry(double* x, double* y) { _fill(x, y); }

void CTq2DCurveVectorData::GetDataArea(CTqRectangle* area) {
  if (!area || !_hasNodes()) return;
  const CTqArray2D<CTqPoint>& g = *m_geometry;
  const int nj = g.size - 1, nk = g.size2 - 1;
  double x0 = g(0, 0).x, x1 = x0, y0 = g(0, 0).y, y1 = y0;
  auto take = [&](const CTqPoint& p) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  };
  // Only the four outer node lines are visited, so the cost grows with the outline, not the area.
  // Corners are taken twice, which cannot change an extreme.
  for (int j = 0; j <= nj; ++j) take(g(j, 0)), take(g(j, nk));
  for (int k = 0; k <= nk; ++k) take(g(0, k)), take(g(nj, k));
  area->Set(x0, y0, x1, y1);
}

double CTq2DCurveVectorData::GetAverageNodeDistance() {
  if (!_hasNodes()) return 0.0;
  const CTqArray2D<CTqPoint>& g = *m_geometry;
  const int nj = g.size - 1, nk = g.size2 - 1;
  // There are nk + 1 lines of nj edges and nj + 1 lines of nk edges. For nj = 3 and nk = 2 that
  // gives 12 + 3 + 2 = 17; a single node gives 0, which must not reach the division.
  const double edges = 2.0 * nj * nk + nj + nk;
  if (edges <= 0) return 0.0;
  auto d = [&g](int j0, int k0, int j1, int k1) {
    return std::hypot(g(j1, k1).x - g(j0, k0).x, g(j1, k1).y - g(j0, k0).y);
  };
  double sum = 0.0;
  // Each cell adds only its edges on the low k and low j sides, so a shared edge counts once. The
  // two loops after this add the outer lines at k = nk and j = nj.
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j) sum += d(j, k, j + 1, k) + d(j, k, j, k + 1);
  for (int j = 0; j < nj; ++j) sum += d(j, nk, j + 1, nk);
  for (int k = 0; k < nk; ++k) sum += d(nj, k, nj, k + 1);
  return sum / edges;
}

void CTq2DCurveVectorData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                           double accuracy) {
  if (type != E_FULL_DATUM_TRANSFORMATION && type != E_AREA_REPROJECT_TRANSFORMATION) return;
  CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    ConvertGeometry(&converter);
  } else {
    CTqRectangle area;
    // The extent has to be taken before the nodes move, because the reprojector is built for the
    // coordinates they are converted from.
    GetDataArea(&area);
    CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

namespace {
// Node columns in parallel; the converter is only read.
template <class Tool>
void ConvertNodes(CTqArray2D<CTqPoint>& g, const Tool* tool) {
  const int columns = g.size, rows = g.size2;
#pragma omp parallel for schedule(static)
  for (int j = 0; j < columns; ++j)
    for (int k = 0; k < rows; ++k) {
      CTqPoint& p = g(j, k);
      tool->Convert(p.x, p.y);
    }
}
}  // namespace

void CTq2DCurveVectorData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (reprojector && _hasNodes()) ConvertNodes(*m_geometry, reprojector);
}

void CTq2DCurveVectorData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (converter && _hasNodes()) ConvertNodes(*m_geometry, converter);
}
