/*
 * Builds, copies, reads and searches a field of float values laid over two arrays of cell edges.
 * Creating or reading a grid sets the counts and edges first and then refreshes the cached outer
 * edges, because the refresh indexes the arrays by the counts. The three public readers share
 * _Read, which empties the grid, places the edges through _ReadAxis and puts the counts back only
 * once the values have arrived. Point queries go through _Lookup, and the polygon methods share
 * ScanCells, which uses the same lookups to limit the rows and columns it visits.
 */
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/grids/TqGridFileAccess.h"
#include "TqChart/grids/TqPolygonScan.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "suite/xfio/xfio.h"

namespace {

// Tested with == and != only, so a caller has to pass exactly this number to mean "not given"; a
// tiny value next to it counts as a real limit.
const double kUnset = -1e-155;

// Keeps the state of the source: null stays null, and an array object without data becomes another
// array object without data. The lower bound is copied with the count, so the same indices stay
// valid in the copy.
CTqArray1D<double>* CopyOf(const CTqArray1D<double>* a) {
  if (!a) return nullptr;
  auto* copy = new CTqArray1D<double>;
  if (a->data && copy->Create(a->count, a->lowerBound)) std::copy_n(a->data, a->count, copy->data);
  return copy;
}

// Takes the pointer by reference to leave it null, which makes a second release harmless, since
// deleting null does nothing.
void Release(CTqArray1D<double>*& a) {
  delete a;
  a = nullptr;
}

// The pointer starts as null so that a lookup that sets no text ends as an empty string instead of
// a CString built from null.
CString UnitKey(LONG unit) {
  const char* text = nullptr;
  qtyGetUnitKey(static_cast<int>(unit), &text);
  return CString(text ? text : "");
}

// Edges a file may give: finite, in any order (descending and repeated edges
// are read as they stand; a cell between two equal edges is empty).
bool FiniteEdges(const double* c, int n) {
  if (!c) return false;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(c[i])) return false;
  return true;
}

}  // namespace

CTq2DOrthoNeqGridData::CTq2DOrthoNeqGridData()
    : m_x(nullptr),
      m_y(nullptr),
      m_xMax(kUnset),
      m_xMin(kUnset),
      m_yMax(kUnset),
      m_yMin(kUnset),
      m_gridPointOffsetX(-0.5),
      m_gridPointOffsetY(-0.5),
      m_mapProjCoords(0) {}

CTq2DOrthoNeqGridData::CTq2DOrthoNeqGridData(const CTq2DOrthoNeqGridData& other)
    : CTq2DGridData(other),
      m_x(CopyOf(other.m_x)),
      m_y(CopyOf(other.m_y)),
      m_xMax(other.m_xMax),
      m_xMin(other.m_xMin),
      m_yMax(other.m_yMax),
      m_yMin(other.m_yMin),
      m_gridPointOffsetX(other.m_gridPointOffsetX),
      m_gridPointOffsetY(other.m_gridPointOffsetY),
      m_mapProjCoords(other.m_mapProjCoords) {}

CTq2DOrthoNeqGridData& CTq2DOrthoNeqGridData::operator=(const CTq2DOrthoNeqGridData& other) {
  if (this == &other) return *this;
  CTq2DGridData::operator=(other);
  // Both duplicates are made before the old arrays go, so the grid still holds its previous edges
  // if an allocation throws here.
  CTqArray1D<double>* x = CopyOf(other.m_x);
  CTqArray1D<double>* y = CopyOf(other.m_y);
  _deallocCoords();
  m_x = x;
  m_y = y;
  m_xMax = other.m_xMax;
  m_xMin = other.m_xMin;
  m_yMax = other.m_yMax;
  m_yMin = other.m_yMin;
  m_gridPointOffsetX = other.m_gridPointOffsetX;
  m_gridPointOffsetY = other.m_gridPointOffsetY;
  m_mapProjCoords = other.m_mapProjCoords;
  return *this;
}

CTq2DOrthoNeqGridData::~CTq2DOrthoNeqGridData() { _deallocCoords(); }

void CTq2DOrthoNeqGridData::_deallocCoords() {
  Release(m_x);
  Release(m_y);
}

// The arrays are empty objects rather than null because _ReadAxis calls Create on m_x and m_y, and
// _Read passes *m_values on, without testing the pointers.
void CTq2DOrthoNeqGridData::_installEmpty() {
  _dealloc();
  _deallocCoords();
  m_values = new CTqArray2D<float>;
  m_x = new CTqArray1D<double>;
  m_y = new CTqArray1D<double>;
  m_jCount = m_kCount = 0;
  m_xMax = m_xMin = m_yMax = m_yMin = kUnset;
}

// The edge count must exceed the cell count, as nj cells need nj + 1 edges: 3 columns pass with 4
// edges and fail with 3. Code that reads edge j + 1 of the last cell relies on this.
bool CTq2DOrthoNeqGridData::_hasGeometry() const {
  return m_jCount > 0 && m_kCount > 0 && m_x && m_y && m_x->data && m_y->data && m_x->count > m_jCount &&
         m_y->count > m_kCount;
}

// Takes the first edge and the edge at index count as the outer limits, without sorting, so
// descending edges give a minimum above the maximum. An axis whose array is missing or too short
// for its count keeps its earlier limits. Call it after every change to the counts or edges.
void CTq2DOrthoNeqGridData::_refreshExtremes() {
  if (m_x && m_x->data && m_x->count > m_jCount && m_jCount >= 0) {
    m_xMin = m_x->data[0];
    m_xMax = m_x->data[m_jCount];
  }
  if (m_y && m_y->data && m_y->count > m_kCount && m_kCount >= 0) {
    m_yMin = m_y->data[0];
    m_yMax = m_y->data[m_kCount];
  }
}

// h moves the edges back by that share of a cell. With origin 100 and step 10, h = 0.5 gives edges
// 95, 105, 115, so 100 is the centre of the first cell; h = 0 gives 100, 110, 120. The old edges
// are released even when false is returned.
bool CTq2DOrthoNeqGridData::_buildEdges(double x0, double y0, double dx, double dy, double h) {
  _deallocCoords();
  m_x = new CTqArray1D<double>;
  m_y = new CTqArray1D<double>;
  if (m_jCount < 0 || m_kCount < 0 || !m_x->Create(int(m_jCount) + 1, 0) ||
      !m_y->Create(int(m_kCount) + 1, 0))
    return false;
  for (LONG i = 0; i <= m_jCount; ++i) m_x->data[i] = (i - h) * dx + x0;
  for (LONG i = 0; i <= m_kCount; ++i) m_y->data[i] = (i - h) * dy + y0;
  return true;
}

// The grid point offsets and the map-projection switch are not exchanged: they are settings of
// each object that steer its reads, not results of a read. A member added to what a read replaces
// has to be added here too.
void CTq2DOrthoNeqGridData::_SwapGrid(CTq2DOrthoNeqGridData& other) {
  using std::swap;
  swap(m_deleteValue, other.m_deleteValue);
  swap(m_projection, other.m_projection);
  swap(m_geoOriginX, other.m_geoOriginX);
  swap(m_geoOriginY, other.m_geoOriginY);
  swap(m_orientation, other.m_orientation);
  swap(m_qtyItemType, other.m_qtyItemType);
  swap(m_qtyItemUnit, other.m_qtyItemUnit);
  swap(m_jCount, other.m_jCount);
  swap(m_kCount, other.m_kCount);
  swap(m_axisUnit, other.m_axisUnit);
  swap(m_axisUnitText, other.m_axisUnitText);
  swap(m_values, other.m_values);
  swap(m_maxValue, other.m_maxValue);
  swap(m_minValue, other.m_minValue);
  swap(m_x, other.m_x);
  swap(m_y, other.m_y);
  swap(m_xMax, other.m_xMax);
  swap(m_xMin, other.m_xMin);
  swap(m_yMax, other.m_yMax);
  swap(m_yMin, other.m_yMin);
}

// ---- Creation ----

void CTq2DOrthoNeqGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                                  float value) {
  _dealloc();
  _deallocCoords();
  m_jCount = std::max<LONG>(0, nj);
  m_kCount = std::max<LONG>(0, nk);
  m_axisUnit = axisUnit;
  m_axisUnitText = UnitKey(axisUnit);
  m_values = new CTqArray2D<float>;
  m_x = new CTqArray1D<double>;
  m_y = new CTqArray1D<double>;
  if (m_values->Create(int(m_jCount), int(m_kCount), 0, 0))
    std::fill_n(m_values->data, m_values->count, value);
  if (m_x->Create(int(m_jCount) + 1, 0) && x) std::copy_n(x, m_jCount + 1, m_x->data);
  if (m_y->Create(int(m_kCount) + 1, 0) && y) std::copy_n(y, m_kCount + 1, m_y->data);
  // A constant field would have a range of zero width, so the limits are set half a unit to each
  // side: a value of 3 gives 2.5 to 3.5.
  m_minValue = value - 0.5;
  m_maxValue = value + 0.5;
  _refreshExtremes();
}

void CTq2DOrthoNeqGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                                  float* values) {
  // The class name in the call switches off virtual dispatch, so an override in a derived class is
  // not entered halfway through the setup. The 0.0f picks the overload with a constant fill, and
  // its provisional range is replaced by ZMinMax once the real values are copied.
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x, y, 0.0f);
  if (values && m_values->data) std::copy_n(values, m_values->count, m_values->data);
  ZMinMax();
}

void CTq2DOrthoNeqGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0,
                                                  double dx, double dy, float value, bool centred) {
  // The cast null pointer selects the overload that takes edge arrays. It allocates both without
  // filling them, and _buildEdges then replaces them, which is why the extremes are refreshed
  // again afterwards.
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, static_cast<double*>(nullptr), nullptr,
                                               value);
  _buildEdges(x0, y0, dx, dy, centred ? 0.5 : 0.0);
  _refreshExtremes();
}

void CTq2DOrthoNeqGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0,
                                                  double dx, double dy, float* values, bool centred) {
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x0, y0, dx, dy, 0.0f, centred);
  // The source must hold as many floats as the value array has elements, in that array's storage
  // order, because it is copied as one block.
  if (values && m_values->data) std::copy_n(values, m_values->count, m_values->data);
  ZMinMax();
}

void CTq2DOrthoNeqGridData::InitContentsAndGeometry(CTqArray2D<float>* values, LONG nj, LONG nk,
                                                    LONG axisUnit, double x0, double y0, double dx, double dy,
                                                    double maximum, double minimum, int originIsEdge) {
  _dealloc();
  _deallocCoords();
  m_xMax = m_xMin = m_yMax = m_yMin = kUnset;
  m_maxValue = m_minValue = kUnset;
  m_jCount = std::max<LONG>(0, nj);
  m_kCount = std::max<LONG>(0, nk);
  m_axisUnit = axisUnit;
  m_axisUnitText = UnitKey(axisUnit);
  m_values = values;
  _buildEdges(x0, y0, dx, dy, originIsEdge ? 0.0 : 0.5);
  // Without values the edges are already in place, but the value range and the cached outer edges
  // stay unset.
  if (!values) return;
  // The given limits count only as a pair; if either one is the unset marker, both are computed
  // from the values.
  if (maximum != kUnset && minimum != kUnset) {
    m_maxValue = maximum;
    m_minValue = minimum;
  } else {
    ZMinMax();
  }
  _widenEqualRange();
  _refreshExtremes();
}

void CTq2DOrthoNeqGridData::InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray1D<double>* x,
                                                    CTqArray1D<double>* y, LONG nj, LONG nk, LONG axisUnit,
                                                    double maximum, double minimum) {
  _dealloc();
  // This deletes the edge arrays held so far, so x and y must not be the pointers that GetXCoords
  // and GetYCoords return. To reuse those arrays, take them out with SwapXCoords and SwapYCoords
  // first.
  _deallocCoords();
  m_xMax = m_xMin = m_yMax = m_yMin = kUnset;
  m_maxValue = m_minValue = kUnset;
  m_jCount = std::max<LONG>(0, nj);
  m_kCount = std::max<LONG>(0, nk);
  m_axisUnit = axisUnit;
  m_axisUnitText = UnitKey(axisUnit);
  m_values = values;
  m_x = x;
  m_y = y;
  if (!values) return;
  if (maximum != kUnset && minimum != kUnset) {
    m_maxValue = maximum;
    m_minValue = minimum;
  } else {
    ZMinMax();
  }
  _widenEqualRange();
  _refreshExtremes();
}

void CTq2DOrthoNeqGridData::SetGeometry(LONG axisUnit, double x0, double y0, double dx, double dy,
                                        int originIsEdge) {
  m_axisUnit = axisUnit;
  m_axisUnitText = UnitKey(axisUnit);
  _buildEdges(x0, y0, dx, dy, originIsEdge ? 0.0 : 0.5);
  _refreshExtremes();
}

CTqArray1D<double>* CTq2DOrthoNeqGridData::GetXCoords() { return m_x; }
CTqArray1D<double>* CTq2DOrthoNeqGridData::GetYCoords() { return m_y; }

// Nothing is deleted here: the old array passes to the caller and the new one to the grid, which
// will delete it. The counts stay as they are, so the new array has to fit the present number of
// columns.
CTqArray1D<double>* CTq2DOrthoNeqGridData::SwapXCoords(CTqArray1D<double>* x) {
  CTqArray1D<double>* previous = m_x;
  m_x = x;
  _refreshExtremes();
  return previous;
}

CTqArray1D<double>* CTq2DOrthoNeqGridData::SwapYCoords(CTqArray1D<double>* y) {
  CTqArray1D<double>* previous = m_y;
  m_y = y;
  _refreshExtremes();
  return previous;
}

void CTq2DOrthoNeqGridData::GetGridPointOffset(double& x, double& y) {
  x = m_gridPointOffsetX;
  y = m_gridPointOffsetY;
}

// The offsets are applied when _ReadAxis places an equidistant axis, so a change affects the next
// such read and does not move edges already held.
void CTq2DOrthoNeqGridData::SetGridPointOffset(double x, double y) {
  m_gridPointOffsetX = x;
  m_gridPointOffsetY = y;
}

void CTq2DOrthoNeqGridData::EnableMapProjCoords(int enable) { m_mapProjCoords = enable; }

void CTq2DOrthoNeqGridData::GetDataArea(CTqRectangle* area) {
  if (area) area->Set(m_xMin, m_yMin, m_xMax, m_yMax);
}

void CTq2DOrthoNeqGridData::GetXRange(double& minimum, double& maximum) {
  minimum = m_xMin;
  maximum = m_xMax;
}

void CTq2DOrthoNeqGridData::GetYRange(double& minimum, double& maximum) {
  minimum = m_yMin;
  maximum = m_yMax;
}

// ---- Cell lookup ----

int CTq2DOrthoNeqGridData::_Lookup(const CTqArray1D<double>* edges, LONG count, double v, int lower) {
  // An array shorter than the count claims is searched over the edges it holds.
  if (!edges || !edges->data || edges->count < 1) return lower ? -1 : 0;
  // The index of the last edge to search. With a count of 5 but only 4 edges held it is min(5, 4 -
  // 1) = 3, so no access runs past the array.
  const int n = static_cast<int>(std::min<LONG>(count, edges->count - 1));
  const double* c = edges->data;
  if (std::isnan(v)) return lower ? -1 : 0;  // nowhere: as left of the grid
  if (v > c[n]) return lower ? n : -1;
  if (v < c[0]) return lower ? -1 : 0;
  // With finite edges, v can only get here by equalling both the first and the last edge. The
  // division below would then be by zero.
  if (n == 0 || !(c[n] > c[0])) return 0;
  // A first guess that treats the edges as evenly spaced; on an equidistant axis it usually hits
  // at once. Edges 0, 1, 10 and v = 4 give t = 4 * 2 / 10 = 0.8, so lo = 0 and hi = 1, but edge 1
  // lies below 4. The bisection then runs from 0.8 to 2, tries 1.4 and stops at lo = 1, hi = 2,
  // the edges 1 and 10 around v.
  double t = (v - c[0]) * n / (c[n] - c[0]);
  auto clamp = [n](double f) { return static_cast<int>(std::clamp(f, 0.0, double(n))); };
  int lo = clamp(std::floor(t)), hi = clamp(std::ceil(t));
  if (!(c[lo] <= v && v <= c[hi])) {
    double a = 0.0, b = n;
    if (v < c[lo])
      b = t;
    else
      a = t;
    // Each step halves the interval; 200 steps exhaust any double interval.
    for (int step = 0; step < 200; ++step) {
      t = (a + b) * 0.5;
      lo = clamp(std::floor(t));
      hi = clamp(std::ceil(t));
      if (c[lo] > v)
        b = t;
      else if (v > c[hi])
        a = t;
      else
        break;
    }
  }
  return lower ? lo : hi;
}

int CTq2DOrthoNeqGridData::XWorld2JCell(double x, int lower) const {
  return _Lookup(m_x, m_jCount, x, lower);
}

int CTq2DOrthoNeqGridData::YWorld2KCell(double y, int lower) const {
  return _Lookup(m_y, m_kCount, y, lower);
}

// ---- Polygons ----

namespace {

// Calls cell(j, k) for every cell of [jLo, jHi) x [kLo, kHi) whose centre a
// scan of the polygon along the row centres reaches, both span ends included.
template <class F>
void ScanCells(const CTq2DOrthoNeqGridData& grid, const CTqArray1D<double>& xs, const CTqArray1D<double>& ys,
               LONG nj, LONG nk, const CTqPolygon& polygon, int jLo, int jHi, int kLo, int kHi, F cell) {
  const int n = polygon.GetCount();
  if (n < 1) return;
  double yMin = polygon[0].y, yMax = polygon[0].y;
  for (int i = 1; i < n; ++i) {
    yMin = std::min(yMin, polygon[i].y);
    yMax = std::max(yMax, polygon[i].y);
  }
  // Both y limits are clamped to the grid before the lookup. Without that, a polygon reaching
  // above the last edge would make the upper lookup return -1 and no row would be scanned. A
  // polygon wholly above the grid starts at row nk, past the last row, so the loop does not run.
  const int kStart = std::max(kLo, grid.YWorld2KCell(std::max(ys[0], yMin), 1));
  // Rows and columns are bounded by the cells the edge arrays describe.
  const int kEnd = std::min({kHi - 1, grid.YWorld2KCell(std::min(ys[int(nk)], yMax), 0), int(nk) - 1});
  const int jLast = std::min(jHi - 1, int(nj) - 1);
  std::vector<double> crossings;
  for (int k = kEnd; k >= kStart; --k) {
    // A row is judged by its centre line alone, so a polygon that fits between two row centres
    // reaches no cell.
    const double yc = (ys[k] + ys[k + 1]) / 2;
    CollectScanCrossings(polygon, yc, crossings);
    // Crossings are used in pairs as the start and end of a span inside the polygon; an odd one
    // left at the end is ignored.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double x1 = crossings[i], x2 = crossings[i + 1];
      // Starts at the column holding x1, whose centre may still lie left of the span. With edges
      // 0, 10, 20, 30 and a span from 6 to 25, column 0 (centre 5) is skipped and columns 1 and 2
      // (centres 15 and 25) are reported. The break depends on centres that ascend.
      for (int j = std::max(0, grid.XWorld2JCell(x1, 1)); j <= jLast; ++j) {
        const double xc = (xs[j] + xs[j + 1]) / 2;
        if (xc < x1) continue;
        if (xc > x2) break;
        if (j >= jLo) cell(j, k);
      }
    }
  }
}

}  // namespace

CTqArray2D<bool>* CTq2DOrthoNeqGridData::MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                                                 CTqArray2D<bool>* marks) const {
  // An array passed in is not cleared: only cells inside the polygon are written, so several
  // polygons can be gathered in one array, or cut out again with mark false.
  if (!marks) {
    if (!m_values) return nullptr;
    marks = new CTqArray2D<bool>;
    if (!marks->Create(m_values->size, m_values->size2, m_values->lowerBound, m_values->lowerBound2)) {
      delete marks;
      return nullptr;
    }
    std::fill_n(marks->data, marks->count, false);
  }
  // With no polygon or no usable geometry the marks go back unchanged. The bounds of the marks
  // array limit the scan, so a smaller array is never written outside its range.
  if (polygon && marks->data && _hasGeometry()) {
    ScanCells(*this, *m_x, *m_y, m_jCount, m_kCount, *polygon, marks->lowerBound, marks->upperBound,
              marks->lowerBound2, marks->upperBound2, [marks, mark](int j, int k) { (*marks)(j, k) = mark; });
  }
  return marks;
}

void CTq2DOrthoNeqGridData::AssignPointsInsidePolygon(CTqPolygon* polygon, float value) {
  if (!m_values || !m_values->data || !polygon || !_hasGeometry()) return;
  CTqArray2D<float>* values = m_values;
  // The same scan as in MarkPointsInsidePolygon, so a polygon writes the cells it would mark
  // there.
  ScanCells(*this, *m_x, *m_y, m_jCount, m_kCount, *polygon, values->lowerBound, values->upperBound,
            values->lowerBound2, values->upperBound2,
            [values, value](int j, int k) { (*values)(j, k) = value; });
}

float CTq2DOrthoNeqGridData::GetMeanValue(CTqPolygon* polygon) {
  return _MeanOfMarked(MarkPointsInsidePolygon(polygon, true, nullptr));
}

// ---- File reading ----

bool CTq2DOrthoNeqGridData::_ReadAxis(GrdItem* item) {
  int32_t unit = 0;
  const char* unitText = nullptr;
  int J = 0, K = 0;
  switch (grdGetItemAxisType(item)) {
    case XFIO_AXIS_EQ_D2: {
      float x0 = 0, y0 = 0, dx = 0, dy = 0;
      if (grdGetItemAxisEqD2(item, &unit, &unitText, &J, &K, &x0, &y0, &dx, &dy) != XFIO_OK) return false;
      // The negated comparisons also turn away NaN. A positive step is what makes the computed
      // edges ascend.
      if (J <= 0 || K <= 0 || !std::isfinite(dx) || !std::isfinite(dy) || !(dx > 0) || !(dy > 0))
        return false;
      double ox = 0.0, oy = 0.0;
      // The origin stays at 0, 0 unless projected coordinates are enabled; then the edges start
      // from the projected geographic origin. This relies on _Read having stored the projection
      // and origin before it calls this method.
      if (m_mapProjCoords) {
        const CTqMapProjection projection(m_projection);
        projection.Geo2Proj(m_geoOriginX, m_geoOriginY, &ox, &oy);
      }
      // The offsets count only for a georeferenced projection; otherwise the first edge lies on
      // the origin itself. With offset -0.5, step 100 and origin 0 the edges are -50, 50, 150,
      // which puts the first grid point, 0, in the middle of its cell.
      const bool georeferenced = CTqMapProjection::IsGeoreferenced(m_projection);
      const double offX = georeferenced ? m_gridPointOffsetX : 0.0;
      const double offY = georeferenced ? m_gridPointOffsetY : 0.0;
      if (!m_x->Create(J + 1, 0) || !m_y->Create(K + 1, 0)) return false;
      for (int i = 0; i <= J; ++i) m_x->data[i] = (i + offX) * dx + ox;
      for (int i = 0; i <= K; ++i) m_y->data[i] = (i + offY) * dy + oy;
      // Checked after the computation, since finite steps can still overflow when multiplied and
      // the projected origin may not be finite.
      if (!FiniteEdges(m_x->data, J + 1) || !FiniteEdges(m_y->data, K + 1)) return false;
      break;
    }
    case XFIO_AXIS_NEQ: {
      const double* x = nullptr;
      const double* y = nullptr;
      if (grdGetItemAxisNeqD2(item, &unit, &unitText, &J, &K, &x, &y) != XFIO_OK) return false;
      if (J <= 0 || K <= 0 || !FiniteEdges(x, J + 1) || !FiniteEdges(y, K + 1)) return false;
      if (!m_x->Create(J + 1, 0) || !m_y->Create(K + 1, 0)) return false;
      std::copy_n(x, J + 1, m_x->data);
      std::copy_n(y, K + 1, m_y->data);
      break;
    }
    default:
      return false;
  }
  // Units and counts are stored only after the axis was accepted. The edge arrays may already have
  // been resized by then, so a caller that gets false has to empty the grid, as _Read does.
  m_axisUnit = unit;
  m_axisUnitText = unitText ? unitText : "";
  m_jCount = J;
  m_kCount = K;
  return true;
}

int CTq2DOrthoNeqGridData::_Read(EReader reader, const char* path, int item, int timeStep) {
  tqgrid::OpenFile f(path);
  // Returning ahead of _installEmpty keeps the grid already held when the file cannot be opened.
  if (!f.ok()) return 0;
  if (reader == eDynamic) grdEnablePlugin(f.header, f.file);
  _installEmpty();
  // Every failure from here on leaves the empty arrays with counts 0.
  const int conversion = GetUBGConversion() ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE;
  const int items = grdGetNoOfItems(f.header);
  const bool oneItem = items == 1;
  if (reader == eBathymetry && !oneItem && (grdGetDataType(f.header) != 1 || items != 3)) return 0;
  if (reader == eDynamic) {
    if (item < 1 || item > items) return 0;
    if (timeStep < 0 || timeStep >= tqgrid::TimeStepCount(f.header)) return 0;
  }

  m_deleteValue = grdGetDeleteValFloat(f.header);
  const char* projection = nullptr;
  // Has to come before _ReadAxis, which places equidistant edges with this projection and origin.
  grdGetGeoInfoUTMProj(f.header, &projection, &m_geoOriginX, &m_geoOriginY, &m_orientation);
  m_projection = projection ? projection : "";

  // The readers come in the order of the shared item kinds.
  static_assert(int(tqgrid::EItemRead::Bathymetry) == eBathymetry &&
                int(tqgrid::EItemRead::Dynamic) == eDynamic && int(tqgrid::EItemRead::Static) == eStatic);
  const auto read = static_cast<tqgrid::EItemRead>(reader);
  tqgrid::StaticItem s;
  GrdItem* handle = tqgrid::SelectItem(f, s, read, item, conversion);
  if (!handle) return 0;
  if (!_ReadAxis(handle)) {
    _installEmpty();
    return 0;
  }
  const LONG nj = m_jCount, nk = m_kCount;
  // The counts stay 0 until the values are in.
  m_jCount = m_kCount = 0;
  tqgrid::SItemValues info;
  const bool ok = tqgrid::ReadValues(f, s, handle, read, oneItem, item, timeStep, conversion, nj, nk,
                                     *m_values, info, &m_minValue, &m_maxValue);
  if (!ok) {
    _installEmpty();
    return 0;
  }
  m_qtyItemType = info.itemType;
  m_qtyItemUnit = info.itemUnit;
  m_jCount = nj;
  m_kCount = nk;
  // Needs the counts restored just above; with counts of 0 it would take the first edge as both
  // limits.
  _refreshExtremes();
  // For bathymetry from a one-item file the range filled in by ReadValues stands; in the other
  // cases it is computed anew from the values.
  if (!(reader == eBathymetry && oneItem)) ZMinMax();
  return 1;
}

int CTq2DOrthoNeqGridData::ReadBathymetryData(const char* path) { return _Read(eBathymetry, path, 1, 0); }

int CTq2DOrthoNeqGridData::ReadDynamicItem(const char* path, int item, int timeStep) {
  return _Read(eDynamic, path, item, timeStep);
}

// Unlike a dynamic item, the number is not checked against a range in _Read; it is passed to
// SelectItem, and a null handle from there ends the read with 0.
int CTq2DOrthoNeqGridData::ReadStaticItem(const char* path, int staticItem) {
  return _Read(eStatic, path, staticItem, 0);
}
