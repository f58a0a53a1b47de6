#include "TqChart/grids/TqIso2DCurveGridOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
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
// The levels are taken as given, and a node at a level counts as below it,
// at every level (as the finders count it): each quadrangle has one surface,
// split or whole, at every level, so that the lines of two levels never
// cross, and a line that passes a node at its level passes it exactly. Where
// a side between two quadrangles lies at a level and the values on both
// sides rise from it, both would run the level along it, there and back:
// neither does, and a line that reaches an end of that side from either
// cell passes the node there as one line (see _FileHeldSides).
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
  std::vector<double> adjusted;  // the levels as the finders take them: as given
  // Segments along a side on a quadrangle's edge, held back until every cell
  // is cut (see _ContourCell).
  struct SHeld {
    int level;
    int side;  // the name of the side it runs along
    double x[2], y[2];
    int named[2];
  };
  mutable std::vector<SHeld> held;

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

template <class Cut>
void CTqIso2DCurveGridOverlay::_ContourCell(const double* x, const double* y, const double* z,
                                            const int* sides, unsigned outer, int first, int end, Cut cut,
                                            const SSideNames& names, const CTqRectangle& view) {
  auto runs = [&](auto keep) {
    for (int from = first; from < end;) {
      int to = from;
      while (to < end && keep(to)) ++to;
      if (to > from) _ContourNamedElement(4, x, y, z, names.adjusted.data(), from, to, sides, view);
      from = to + 1;
    }
  };
  // Sides on the quadrangle's edge, named, whose two corners are equal.
  unsigned flat = 0;
  for (int p = 0; p < 4; ++p)
    if ((outer >> p & 1u) && sides[p + 1] != int(kNoEdge) && z[p] == z[(p + 1) & 3]) flat |= 1u << p;
  if (!flat) {
    runs(cut);
    return;
  }
  // The side along which level l's one segment runs: its corners at the
  // level (below it, as every node at a level is), the other two above.
  auto along = [&](int l) {
    const double level = names.adjusted[size_t(l)];
    for (int p = 0; p < 4; ++p)
      if ((flat >> p & 1u) && z[p] == level && z[(p + 2) & 3] > level && z[(p + 3) & 3] > level) return p;
    return -1;
  };
  runs([&](int l) { return cut(l) && along(l) < 0; });
  for (int l = first; l < end; ++l) {
    const int p = cut(l) ? along(l) : -1;
    if (p < 0) continue;
    CIntersections c;
    int named[4] = {int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge)};
    if (!tqcontour::CrossEdges(tqcontour::SCornerEdges<4, double>{x, y, z}, names.adjusted[size_t(l)], &c,
                               named, sides))
      continue;
    names.held.push_back({l, sides[p + 1], {c.x[0], c.x[1]}, {c.y[0], c.y[1]}, {named[0], named[1]}});
  }
}

void CTqIso2DCurveGridOverlay::_FileHeldSides(const SSideNames& names, const CTqRectangle& view) {
  std::vector<SSideNames::SHeld>& held = names.held;
  std::sort(held.begin(), held.end(), [](const SSideNames::SHeld& a, const SSideNames::SHeld& b) {
    return a.level != b.level ? a.level < b.level : a.side < b.side;
  });
  // A line there and back: at each end of the side, a segment that is a
  // point links the two cells' names there, so that a line reaching that
  // node from either side passes it once, as one line. Two such sides in a
  // row give the node between them the same link twice, once enough.
  struct SLink {
    int level;
    int named[2];
    double x, y;
  };
  std::vector<SLink> links;
  for (size_t i = 0; i < held.size();) {
    size_t j = i + 1;
    while (j < held.size() && held[j].level == held[i].level && held[j].side == held[i].side) ++j;
    if (j == i + 1) {
      const SSideNames::SHeld& h = held[i];
      AddLine(h.level, h.x[0], h.y[0], h.x[1], h.y[1], view, h.named[0], h.named[1]);
    } else if (j == i + 2) {
      const SSideNames::SHeld &a = held[i], &b = held[i + 1];
      for (int e = 0; e < 2; ++e) {
        auto far = [&](int f) { return std::hypot(b.x[f] - a.x[e], b.y[f] - a.y[e]); };
        const int f = far(1) < far(0) ? 1 : 0;
        links.push_back(
            {a.level, {std::min(a.named[e], b.named[f]), std::max(a.named[e], b.named[f])}, a.x[e], a.y[e]});
      }
    }
    i = j;
  }
  auto key = [](const SLink& a) { return std::make_tuple(a.level, a.named[0], a.named[1]); };
  std::sort(links.begin(), links.end(), [&](const SLink& a, const SLink& b) { return key(a) < key(b); });
  for (size_t i = 0; i < links.size(); ++i)
    if (i == 0 || key(links[i]) != key(links[i - 1]))
      AddLine(links[i].level, links[i].x, links[i].y, links[i].x, links[i].y, view, links[i].named[0],
              links[i].named[1]);
  held.clear();
}

void CTqIso2DCurveGridOverlay::AddElementIsolines(const CTqRectangle& view, const float* levels, int count,
                                                  CTqQuadrangle* quadrangle, const SSideNames& names, int J,
                                                  int K) {
  if (!quadrangle->IsVisible(view) || !quadrangle->HasZIntersections(levels, count)) return;
  auto cut = [&](int l) { return !names.AlongStripSide(J, K, names.adjusted[size_t(l)]); };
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
    _ContourCell(x, y, z, sides, 15u, 0, count, cut, names, view);
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(quadrangle->GetSubQuadrangles(n, n));
  if (!sub) return;
  const double d = CTqVertexElement::GetDeleteValue();
  CQuadElement element;
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < n; ++a) {
      element.SetFromNodes(sub.get(), a, b);
      if (element.z[0] == d || element.z[1] == d || element.z[2] == d || element.z[3] == d) continue;
      for (int i = 0; i < 4; ++i) sides[i + 1] = names.Name(J, K, a, b, i);
      const unsigned outer =
          unsigned(b == 0) | unsigned(a == n - 1) << 1 | unsigned(b == n - 1) << 2 | unsigned(a == 0) << 3;
      _ContourCell(element.x, element.y, element.z, sides, outer, 0, count, cut, names, view);
    }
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
  for (int l = 0; l < count; ++l) names.adjusted[size_t(l)] = double(levels[l]);
  g.ForEachCentreAt(m_wrapAround, [&](CTqTriNode* nodes, int J, int K) {
    quadrangle.SetNodes(nodes);
    AddElementIsolines(view, levels, count, &quadrangle, names, J, K);
  });
  _FileHeldSides(names, view);
  _ConnectLevelsPassingPointsOnce(0, count);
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
  for (int l = 0; l < count; ++l) names.adjusted[size_t(l)] = double(levels[l]);
  for (size_t e = 0; e < elements.size(); ++e)
    if (names.made[e])
      AddElementIsolines(view, levels, count, &elements[e], names, int(e % size_t(nx)), int(e / size_t(nx)));
  _FileHeldSides(names, view);
  _ConnectLevelsPassingPointsOnce(0, count);
}
