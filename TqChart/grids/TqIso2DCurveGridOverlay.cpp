#include "TqChart/grids/TqIso2DCurveGridOverlay.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"
#include "TqChart/grids/TqCurveGridQuads.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/mapbase/TqQuadrangle.h"

namespace {

class DeleteValueScope {
 public:
  explicit DeleteValueScope(float value) : m_previous(CTqVertexElement::SetDeleteValue(value)) {}
  ~DeleteValueScope() { CTqVertexElement::SetDeleteValue(m_previous); }
  DeleteValueScope(const DeleteValueScope&) = delete;
  DeleteValueScope& operator=(const DeleteValueScope&) = delete;

 private:
  double m_previous;
};

bool FiniteNodes(CTqQuadrangle& q) {
  CTqTriNode** raw = q.GetRawData();
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(raw[i]->x) || !std::isfinite(raw[i]->y)) return false;
  return true;
}

}  // namespace

CTqIso2DCurveGridOverlay::CTqIso2DCurveGridOverlay(CTq2DCurveGridOverlay* source)
    : m_pGridData(source ? source->GetGridData() : nullptr),
      m_wrapAround(source ? int(source->GetWrapAround()) : 0) {
  if (!source) return;
  Init(source);
  if (!m_pGridData) return;
  CTqRectangle area;
  m_pGridData->GetDataArea(&area);
  _ShowDataArea(area);
}

CTqIso2DCurveGridOverlay::~CTqIso2DCurveGridOverlay() = default;

CString CTqIso2DCurveGridOverlay::GetOverlayType() { return "2-D Curvilinear Grid Isoline Overlay"; }

double CTqIso2DCurveGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTqIso2DCurveGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

CString CTqIso2DCurveGridOverlay::GetMapProjection() {
  CString projection;
  if (m_pGridData) m_pGridData->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  return projection;
}

void CTqIso2DCurveGridOverlay::AddElementIsolines(const CTqRectangle& view, const float* levels, int count,
                                                  CTqQuadrangle* quadrangle) {
  if (!quadrangle->IsVisible(view) || !quadrangle->HasZIntersections(levels, count)) return;
  int nx = 1, ny = 1;
  _FindElementSubDimensionStatic(quadrangle, nx, ny);
  CIntersections rec;
  auto contour = [&](const CQuadElement& element) {
    for (int l = 0; l < count; ++l) {
      const int code = _FindIntersections(&element, double(levels[l]), &rec);
      if (!code) continue;
      AddLine(l, rec.x[0], rec.y[0], rec.x[1], rec.y[1], view);
      if (code == 15) AddLine(l, rec.x[2], rec.y[2], rec.x[3], rec.y[3], view);
    }
  };
  tqcurve::ForEachSubElement(quadrangle, nx, ny, contour);
}

// The centre quadrangles make a lattice of cells (tqcurve::SGrid::
// ForEachCentreAt). Where one of them is split 6 x 6, all are: a side shared
// by a whole quadrangle and a split one would be cut at two points that agree
// only to rounding, so their segments would join by position, and at
// coordinates near zero not at all. The cells, whole or split, then make one
// lattice (six times as fine when split), and a segment's ends are named by
// the side of it they lie on: the two that end on a side join by that name,
// and one on a side beside no quadrangle (the grid's edge, a missing node)
// keeps its name and ends its line. The seams of a wrapped grid, where the
// first cells meet the last (repeated) ones, name nothing: those ends join
// by position, among themselves.
//
// An edge strip carries a cell's value from its centre out to the edge: the
// side between two strips, where that value lies at a level and the strips
// on both sides lie across it, is cut by both along its whole length, a
// line there and back where the lattice of the centres has no side. Such a
// level leaves both strips out.
struct CTqIso2DCurveGridOverlay::SSideNames {
  static constexpr int kSplit = 6;
  int cellsJ = 0, cellsK = 0;
  int split = 1;  // kSplit when one quadrangle is split, else 1
  int wrap = tqcurve::eNoWrap;
  const tqcurve::SGrid* grid = nullptr;  // the centre quadrangles' grid; none for cells
  double deleteValue = 0;
  // Per quadrangle (J, K): whether it is made.
  std::vector<unsigned char> made;
  std::vector<double> adjusted;  // the levels as the finders move them

  bool Made(int J, int K) const {
    return J >= 0 && K >= 0 && J < cellsJ && K < cellsK && made[size_t(K) * size_t(cellsJ) + size_t(J)];
  }
  // The name of side s of cell (a, b) of quadrangle (J, K).
  int Name(int J, int K, int a, int b, int s) const {
    const int n = split;
    const bool outer =
        (s == 0 && b == 0) || (s == 1 && a == n - 1) || (s == 2 && b == n - 1) || (s == 3 && a == 0);
    const bool seam = (wrap == tqcurve::eWrapJ && ((s == 3 && J == 1) || (s == 1 && J == cellsJ - 2))) ||
                      (wrap == tqcurve::eWrapK && ((s == 0 && K == 1) || (s == 2 && K == cellsK - 2)));
    if (outer && seam && !Made(J + (s == 1) - (s == 3), K + (s == 2) - (s == 0))) return int(kNoEdge);
    return _StoredEdge(_LatticeEdge(int64_t(cellsJ) * n, int64_t(J) * n + a, int64_t(K) * n + b, s));
  }
  // Whether quadrangle (J, K) is an edge strip with a side along which the
  // level (as the finders move it) runs, as above.
  bool AlongStripSide(int J, int K, double level) const {
    if (!grid) return false;
    const bool acrossJ = (K == 0 || K == cellsK - 1) && J > 0 && J < cellsJ - 1;
    const bool acrossK = (J == 0 || J == cellsJ - 1) && K > 0 && K < cellsK - 1;
    if (!acrossJ && !acrossK) return false;
    // The values along the strip, i = 0 .. count - 1; the quadrangle lies between i - 1 and i.
    const int count = acrossJ ? grid->nj : grid->nk, i = acrossJ ? J : K;
    const bool wrapped = wrap == (acrossJ ? tqcurve::eWrapJ : tqcurve::eWrapK);
    auto value = [&](int at) -> double {
      if (at < 0 || at >= count) {
        if (!wrapped) return deleteValue;
        at = at < 0 ? at + count - 1 : at - count + 1;  // the last repeats the first
      }
      return acrossJ ? grid->Z(at, K == 0 ? 0 : grid->nk - 1) : grid->Z(J == 0 ? 0 : grid->nj - 1, at);
    };
    // The level at v, to rounding of the way to w: the crossing is the corner.
    auto on = [&](double v, double w) {
      return w != deleteValue && (level < v) != (level < w) &&
             std::fabs(level - v) <= 1e-12 * std::fabs(w - v);
    };
    const double before = value(i - 1), after = value(i);
    if (before == deleteValue || after == deleteValue) return false;
    // The strips across each side, where made (across a wrapped seam, at
    // the other end); a corner quadrangle there (of one value) cuts none.
    const int last = acrossJ ? cellsJ - 2 : cellsK - 2;
    const int down = i == 1 && wrapped ? last : i - 1, up = i == last && wrapped ? 1 : i + 1;
    auto made = [&](int at) { return acrossJ ? Made(at, K) : Made(J, at); };
    return (made(down) && on(before, after) && on(before, value(i - 2))) ||
           (made(up) && on(after, before) && on(after, value(i + 1)));
  }
};

void CTqIso2DCurveGridOverlay::AddElementIsolines(const CTqRectangle& view, const float* levels, int count,
                                                  CTqQuadrangle* quadrangle, const SSideNames& names, int J,
                                                  int K) {
  if (!quadrangle->IsVisible(view) || !quadrangle->HasZIntersections(levels, count)) return;
  int sides[5] = {int(kNoEdge), 0, 0, 0, 0};
  const int n = names.split;
  CTqTriNode** raw = quadrangle->GetRawData();
  if (n == 1) {
    double x[4], y[4], z[4];
    for (int i = 0; i < 4; ++i) {
      x[i] = raw[i]->x;
      y[i] = raw[i]->y;
      z[i] = raw[i]->z;
      sides[i + 1] = names.Name(J, K, 0, 0, i);
    }
    for (int first = 0; first < count;) {
      int end = first;
      while (end < count && !names.AlongStripSide(J, K, names.adjusted[size_t(end)])) ++end;
      if (end > first) _ContourNamedElement(4, x, y, z, names.adjusted.data(), first, end, sides, view);
      first = end + 1;
    }
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(quadrangle->GetSubQuadrangles(n, n));
  if (!sub) return;
  const double d = CTqVertexElement::GetDeleteValue();
  // A level at which a side of the quadrangle lies (both its nodes exactly
  // at the level): the split cells beside the side see the values inside
  // fall or rise from it and run the level along it as far as they do,
  // where the quadrangle on its other side may run it back (a line out
  // along the side and back, a ring of no area). The lattice cuts the
  // quadrangle whole, from its corners, and so does this at such a level
  // (see _ContourWhole); only a quadrangle with two equal nodes side by side
  // can have one.
  const double zq[4] = {raw[0]->z, raw[1]->z, raw[2]->z, raw[3]->z};
  const bool pairs = zq[0] != d && zq[1] != d && zq[2] != d && zq[3] != d &&
                     (zq[0] == zq[1] || zq[1] == zq[2] || zq[2] == zq[3] || zq[3] == zq[0]);
  std::vector<unsigned char> whole;  // per level, once one is: cut whole
  for (int l = 0; pairs && l < count; ++l) {
    const double level = double(levels[l]);
    bool atSide = false;
    for (int p = 0; p < 4; ++p) atSide |= zq[p] == level && zq[(p + 1) & 3] == level;
    if (!atSide || names.AlongStripSide(J, K, names.adjusted[size_t(l)])) continue;
    if (whole.empty()) whole.assign(size_t(count), 0);
    whole[size_t(l)] = _ContourWhole(*sub, names, J, K, l, view) ? 1 : 0;
  }
  auto cut = [&](int l) {
    return !names.AlongStripSide(J, K, names.adjusted[size_t(l)]) && (whole.empty() || !whole[size_t(l)]);
  };
  // The runs of levels [first, end) that the split cells are cut at.
  auto forEachRun = [&](auto contour) {
    for (int first = 0; first < count;) {
      int end = first;
      while (end < count && cut(end)) ++end;
      if (end > first) contour(first, end);
      first = end + 1;
    }
  };
  CQuadElement element;
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < n; ++a) {
      element.SetFromNodes(sub.get(), a, b);
      if (element.z[0] == d || element.z[1] == d || element.z[2] == d || element.z[3] == d) continue;
      for (int i = 0; i < 4; ++i) sides[i + 1] = names.Name(J, K, a, b, i);
      forEachRun([&](int first, int end) {
        _ContourNamedElement(4, element.x, element.y, element.z, names.adjusted.data(), first, end, sides,
                             view);
      });
    }
}

bool CTqIso2DCurveGridOverlay::_ContourWhole(const CTqArray2D<CTqTriNode>& sub, const SSideNames& names,
                                             int J, int K, int l, const CTqRectangle& view) {
  const int n = names.split;
  const double level = names.adjusted[size_t(l)];
  CQuadElement corners;
  const int cj[4] = {0, n, n, 0}, ck[4] = {0, 0, n, n};
  for (int c = 0; c < 4; ++c) {
    const CTqTriNode& node = sub(cj[c], ck[c]);
    corners.x[c] = node.x;
    corners.y[c] = node.y;
    corners.z[c] = node.z;
  }
  CIntersections cut;
  int on[4] = {-1, -1, -1, -1};
  const int crossed = tqcontour::CrossEdges(
      tqcontour::SCornerEdges<4, double>{corners.x, corners.y, corners.z}, level, &cut, on);
  if (!crossed) return true;
  const int points = crossed == kSaddleCrossing ? 4 : 2;
  int64_t name[4] = {kNoEdge, kNoEdge, kNoEdge, kNoEdge};
  for (int i = 0; i < points; ++i) {
    // The split cells along side p, each with its own side p on it: the
    // values along a side run from one node to the other, so the level
    // crosses one of them, unless rounding made them turn back.
    const int p = on[i];
    int found = 0;
    for (int m = 0; m < n; ++m) {
      const int a = p == 1 ? n - 1 : p == 3 ? 0 : m, b = p == 0 ? 0 : p == 2 ? n - 1 : m;
      CQuadElement e;
      e.SetFromNodes(&sub, a, b);
      unsigned above = 0;
      if (!(tqcontour::CrossedEdges<4, double>(e.z, level, above) & (1u << p))) continue;
      if (++found > 1) return false;
      tqcontour::CrossAt(tqcontour::SCornerEdges<4, double>{e.x, e.y, e.z}, level, p, cut.x[i], cut.y[i]);
      name[i] = names.Name(J, K, a, b, p);
    }
    if (found != 1) return false;
  }
  for (int i = 0; i < points; i += 2)
    AddLine(l, cut.x[i], cut.y[i], cut.x[i + 1], cut.y[i + 1], view, name[i], name[i + 1]);
  return true;
}

void CTqIso2DCurveGridOverlay::ComputeIsolines(const CTqRectangle& view, const float* levels, int count) {
  tqcurve::SGrid g;
  if (!levels || count < 1 || !g.Bind(m_pGridData)) return;
  const DeleteValueScope scope(g.deleteValue);
  CTqQuadrangle quadrangle(IsSmoothEdge() != 0);
  SSideNames names;
  names.cellsJ = g.nj + 1;
  names.cellsK = g.nk + 1;
  names.wrap = m_wrapAround;
  names.grid = &g;
  names.deleteValue = g.deleteValue;
  names.made.assign(size_t(names.cellsJ) * size_t(names.cellsK), 0);
  g.ForEachCentreAt(m_wrapAround, [&](CTqTriNode* nodes, int J, int K) {
    quadrangle.SetNodes(nodes);
    int nx = 1, ny = 1;
    _FindElementSubDimensionStatic(&quadrangle, nx, ny);
    names.made[size_t(K) * size_t(names.cellsJ) + size_t(J)] = 1;
    if (nx > 1 || ny > 1) names.split = SSideNames::kSplit;
  });
  names.adjusted.resize(size_t(count));
  for (int l = 0; l < count; ++l) names.adjusted[size_t(l)] = _ContourValueAdjust(double(levels[l]));
  g.ForEachCentreAt(m_wrapAround, [&](CTqTriNode* nodes, int J, int K) {
    quadrangle.SetNodes(nodes);
    AddElementIsolines(view, levels, count, &quadrangle, names, J, K);
  });
}

CTqIso2DCurveGridOverlayEx::CTqIso2DCurveGridOverlayEx(CTq2DCurveGridOverlayEx* source)
    : CTqIso2DCurveGridOverlay(source), m_finiteVolume(source && source->IsFiniteVolumeRendering()) {}

CTqIso2DCurveGridOverlayEx::~CTqIso2DCurveGridOverlayEx() { m_elements.Empty(); }

CString CTqIso2DCurveGridOverlayEx::GetOverlayType() {
  return "2-D Extended Curvilinear Grid Isoline Overlay";
}

void CTqIso2DCurveGridOverlayEx::ComputeIsolines(const CTqRectangle& view, const float* levels, int count) {
  if (!m_finiteVolume) {
    CTqIso2DCurveGridOverlay::ComputeIsolines(view, levels, count);
    return;
  }
  tqcurve::SGrid g;
  if (!levels || count < 1 || !g.Bind(m_pGridData)) return;
  const DeleteValueScope scope(g.deleteValue);
  const bool smooth = IsSmoothEdge() != 0;
  m_elements.CreateFromCurvilinearGrid(m_pGridData, smooth);
  CTqVertexElement::SetDeleteValue(g.deleteValue);
  const double d = CTqVertexElement::GetDeleteValue();
  // The elements are the grid's cells, row after row: a lattice whose sides
  // name the segment ends on them, as the centre quadrangles' do.
  LONG nx = 0, ny = 0;
  m_pGridData->GetXYAxisInfo(&nx, &ny, nullptr, nullptr);
  std::vector<CTqQuadrangle>& elements = *m_elements.GetElements();
  if (nx < 1 || ny < 1 || elements.size() != size_t(nx) * size_t(ny)) return;
  SSideNames names;
  names.cellsJ = int(nx);
  names.cellsK = int(ny);
  names.made.assign(elements.size(), 0);
  auto drawn = [&](CTqQuadrangle& q) {
    return FiniteNodes(q) && q.IsVisible(view) && (smooth || q.GetMassCenter()->z != d);
  };
  for (size_t e = 0; e < elements.size(); ++e) {
    if (!drawn(elements[e])) continue;
    names.made[e] = 1;
    int columns = 1, rows = 1;
    _FindElementSubDimensionStatic(&elements[e], columns, rows);
    if (columns > 1 || rows > 1) names.split = SSideNames::kSplit;
  }
  names.adjusted.resize(size_t(count));
  for (int l = 0; l < count; ++l) names.adjusted[size_t(l)] = _ContourValueAdjust(double(levels[l]));
  for (size_t e = 0; e < elements.size(); ++e)
    if (names.made[e])
      AddElementIsolines(view, levels, count, &elements[e], names, int(e % size_t(nx)), int(e / size_t(nx)));
}
