// Isolines of a triangle mesh traced from triangle to triangle, without
// segments: the polylines the element walk and the chaining give, made
// directly.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"
#include "TqChart/meshes/TqMeshWalk.h"

namespace {

using STriangle = CTqMeshWalk::STriangle;
using SPoint = CTqIsolineVertices::SPoint;
using CLineList = CTqIsolineOverlay::CLineList;

// The levels of one walk: at most this many at a time share a pass over the triangles.
constexpr int kGroup = 16;

// One segment of a triangle at one level, as the intersection finder gives it.
struct SCut {
  SPoint p[2];  // from p[0] to p[1]
  int side[2];  // the triangle side each lies on
};

// The levels [first, end) of a mesh traced in one pass over its triangles in
// walk order: each line is followed from the first of its triangles the
// pass meets, forwards and, when it does not close, backwards; then it is
// turned and started as the chaining would give it, from the segment of its
// earliest element, and the lines are listed in the order of those
// elements. False where the chaining might not join as the trace does (an
// end within its margin of a corner, two ends of one side apart).
class CMeshTrace {
 public:
  CMeshTrace(const std::vector<STriangle>& triangles, const CTqTriNode* nodes, const float* levels,
             const double* adjusted, int count, double margin)
      : m_t(triangles),
        m_nodes(nodes),
        m_levels(levels),
        m_adjusted(adjusted),
        m_count(count),
        m_margin(margin) {}

  bool Run(int first, int end, const double* isoLevels, std::vector<CLineList>& lines,
           std::vector<std::unique_ptr<CTqBlockArena>>& arenas) {
    const int n = end - first;
    m_first = first;
    m_seen.assign(m_t.size(), 0);
    std::vector<std::vector<std::pair<int32_t, CTqIsolineOverlay::CIsoPolyLine*>>> found(
        static_cast<size_t>(n));
    for (int l = first; l < end; ++l) arenas[size_t(l)] = std::make_unique<CTqBlockArena>();
    for (size_t s = 0; s < m_t.size(); ++s) {
      double z[3];
      _Values(m_t[s], z);
      const double lo = std::min({z[0], z[1], z[2]}), hi = std::max({z[0], z[1], z[2]});
      uint32_t levels =
          uint32_t(tqcontour::LevelsWithin(m_adjusted + first, n, lo, hi)) & ~uint32_t(m_seen[s]);
      for (; levels; levels &= levels - 1) {
        const int l = first + std::countr_zero(levels);
        CTqIsolineOverlay::CIsoPolyLine* line = nullptr;
        int32_t key = 0;
        if (!_Start(s, l, isoLevels[l], *arenas[size_t(l)], line, key)) return false;
        if (line) found[size_t(l - first)].emplace_back(key, line);
      }
    }
    for (int l = first; l < end; ++l) {
      auto& f = found[size_t(l - first)];
      if (!std::is_sorted(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::sort(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      CLineList& list = lines[size_t(l)];
      list.reserve(f.size());
      for (const auto& [key, line] : f) list.push_back(line);
    }
    return true;
  }

 private:
  void _Values(const STriangle& t, double* z) const {
    for (int k = 0; k < 3; ++k) z[k] = m_nodes[t.node[k]].z;
  }
  // The segment of triangle s at level l: 0 when the walk gives it none, 1
  // when cut, -1 when an end names no side.
  int _Cut(size_t s, int l, SCut& cut) const {
    const STriangle& t = m_t[s];
    double x[3], y[3], z[3];
    for (int k = 0; k < 3; ++k) {
      const CTqTriNode& node = m_nodes[t.node[k]];
      x[k] = node.x;
      y[k] = node.y;
      z[k] = node.z;
    }
    CTqIMapOverlay::CIntersections found;
    int sides[4] = {-1, -1, -1, -1};
    const tqcontour::SCornerEdges<3, double> edges{x, y, z};
    if (!tqcontour::CrossEdges(edges, m_adjusted[l], &found, sides, m_margin)) return 0;
    if (!_Walked(z, l)) return 0;
    if ((sides[0] | sides[1]) < 0) {
      // Within the widest margin of a corner: this triangle's own decides.
      const double own = tqmesh_contour::CSideNames::Margin<3>(x, y);
      tqcontour::CrossEdges(edges, m_adjusted[l], &found, sides, own);
      if ((sides[0] | sides[1]) < 0) return -1;
    }
    for (int i = 0; i < 2; ++i) {
      cut.p[i] = {found.x[i], found.y[i]};
      cut.side[i] = sides[i];
    }
    return 1;
  }
  // Whether the element walk contours a triangle with these values at all:
  // one of the levels as given lies within their range.
  bool _Walked(const double* z, int l) const {
    const double lo = std::min({z[0], z[1], z[2]}), hi = std::max({z[0], z[1], z[2]});
    if (lo <= m_levels[l] && m_levels[l] <= hi) return true;
    for (int k = 0; k < m_count; ++k)
      if (lo <= m_levels[k] && m_levels[k] <= hi) return true;
    return false;
  }
  static bool _Same(const SPoint& a, const SPoint& b) {
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
  }
  bool _Seen(size_t s, int l) const { return m_seen[s] >> (l - m_first) & 1u; }
  void _See(size_t s, int l) { m_seen[s] = uint16_t(m_seen[s] | (1u << (l - m_first))); }

  // The earliest element of a line so far: its segment's first point is
  // vertex `at` of the run it was found in, and it runs along the run or not.
  struct SEarliest {
    int32_t element;
    bool backwardRun;
    size_t at;
    bool along;
  };

  // Follows the line leaving triangle s through `side` at `point`,
  // appending what it passes to `out`: 1 when it comes back to the start
  // triangle's side `closeSide` at `closePoint`, 0 when it ends, -1 where
  // the trace cannot serve.
  int _Follow(size_t start, size_t s, int side, SPoint point, int l, std::vector<SPoint>& out, int closeSide,
              SPoint closePoint, bool backwardRun, SEarliest& earliest) {
    for (;;) {
      const int32_t code = m_t[s].next[side];
      if (code < 0) return 0;
      const size_t u = size_t(code >> 2);
      const int entry = code & 3;
      if (_Seen(u, l)) {
        // Back at the start: the point last appended is its first.
        if (u == start && entry == closeSide && _Same(point, closePoint)) return 1;
        return -1;
      }
      SCut cut;
      const int cutResult = _Cut(u, l, cut);
      if (cutResult < 0) return -1;
      if (cutResult == 0) return 0;
      int in = 0;
      if (cut.side[0] == entry)
        in = 0;
      else if (cut.side[1] == entry)
        in = 1;
      else
        return -1;
      if (!_Same(cut.p[in], point) || _Same(cut.p[0], cut.p[1])) return -1;
      _See(u, l);
      const int32_t element = m_t[u].element;
      if (element < earliest.element) {
        // Its first point: the one just passed when entered there.
        earliest = {element, backwardRun, out.size() - 1, in == 0};
      }
      point = cut.p[1 - in];
      out.push_back(point);
      s = u;
      side = cut.side[1 - in];
    }
  }

  bool _Start(size_t s, int l, double isoLevel, CTqBlockArena& arena, CTqIsolineOverlay::CIsoPolyLine*& line,
              int32_t& key) {
    SCut cut;
    const int cutResult = _Cut(s, l, cut);
    if (cutResult < 0) return false;
    if (cutResult == 0) return true;
    if (_Same(cut.p[0], cut.p[1])) return false;
    _See(s, l);
    m_forward.clear();
    m_backward.clear();
    m_forward.push_back(cut.p[0]);
    m_forward.push_back(cut.p[1]);
    SEarliest earliest{m_t[s].element, false, 0, true};
    const int ahead =
        _Follow(s, s, cut.side[1], cut.p[1], l, m_forward, cut.side[0], cut.p[0], false, earliest);
    if (ahead < 0) return false;
    const bool closed = ahead == 1;
    // A ring came back to its first point: not repeated at its end.
    if (closed) m_forward.pop_back();
    if (!closed) {
      // Backwards from the first point: the run starts there.
      m_backward.push_back(cut.p[0]);
      if (_Follow(s, s, cut.side[0], cut.p[0], l, m_backward, -1, {}, true, earliest) != 0) return false;
    }
    // The line as one run r: the backward run turned, then the forward one
    // (the start point once). The earliest segment from r[a] to r[a + 1]
    // or from r[a + 1] to r[a] (along).
    const size_t nb = closed ? 0 : m_backward.size() - 1;
    const size_t n = nb + m_forward.size();
    auto at = [&](size_t i) -> const SPoint& { return i < nb ? m_backward[nb - i] : m_forward[i - nb]; };
    size_t a = 0;
    bool along = earliest.along;
    if (earliest.backwardRun) {
      // Backward vertex v lies at nb - v; its segment runs from it outwards.
      a = nb - earliest.at - 1;
      along = !along;
    } else {
      a = nb + earliest.at;
    }
    auto* points = static_cast<SPoint*>(arena.Allocate(n * sizeof(SPoint), alignof(SPoint)));
    if (!closed) {
      if (along)
        for (size_t i = 0; i < n; ++i) points[i] = at(i);
      else
        for (size_t i = 0; i < n; ++i) points[i] = at(n - 1 - i);
    } else if (along) {
      for (size_t i = 0; i < n; ++i) points[i] = at((a + i) % n);
    } else {
      for (size_t i = 0; i < n; ++i) points[i] = at((a + 1 + n - i) % n);
    }
    line = arena.New<CTqIsolineOverlay::CIsoPolyLine>(&arena);
    line->m_level = isoLevel;
    line->m_vertices.Adopt(points, 0, n, n);
    line->m_closed = closed;
    key = earliest.element;
    return true;
  }

  const std::vector<STriangle>& m_t;
  const CTqTriNode* m_nodes;
  const float* m_levels;
  const double* m_adjusted;
  const int m_count;
  const double m_margin;
  int m_first = 0;
  std::vector<uint16_t> m_seen;  // per triangle, bit l - first: level l passed it
  std::vector<SPoint> m_forward, m_backward;
};

}  // namespace

bool CTqIsoFemGridOverlay::_TraceMesh(const CTqRectangle& rect, const float* levels, int count) {
  if (!m_pGridData || !levels || count <= 0 || !_TraceAllowed(count)) return false;
  const CTqArray1D<CTqTriNode>* nodes = m_pGridData->GetNodes(nullptr, nullptr);
  if (!nodes || nodes->count <= 0) return false;
  // Nodes at one place join sides by place, not by node.
  if (!m_pGridData->GetNodeGroups().Empty()) return false;
  const CTqMeshWalk& walk = m_pGridData->GetContourWalk();
  if (walk.Empty()) return false;
  // Every value present, and every node well inside the view: no element
  // is left out and no segment clipped.
  const double d = m_pGridData->GetElementDeleteValue();
  double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
  bool present = true;
  for (int i = 0; i < nodes->count; ++i) {
    const CTqTriNode& node = nodes->data[i];
    present &= !TqIsDeleteValue(node.z, d);
    left = std::min(left, node.x);
    right = std::max(right, node.x);
    bottom = std::min(bottom, node.y);
    top = std::max(top, node.y);
  }
  if (!present || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) ||
      !std::isfinite(top))
    return false;
  const double mx = 1e-12 * std::max({std::fabs(left), std::fabs(right), 1.0});
  const double my = 1e-12 * std::max({std::fabs(bottom), std::fabs(top), 1.0});
  if (!(rect.x0 < left - mx && right + mx < rect.x1 && rect.y0 < bottom - my && top + my < rect.y1))
    return false;
  for (int l = 0; l < count; ++l)
    if (!std::isfinite(levels[l])) return false;
  const std::vector<double> adjusted = _AdjustedLevels(levels, count);
  std::vector<double> isoLevels(static_cast<size_t>(count));
  for (int l = 0; l < count; ++l) isoLevels[size_t(l)] = levels[l];
  const double margin = walk.Margin();
  std::vector<CLineList> lines(static_cast<size_t>(count));
  std::vector<std::unique_ptr<CTqBlockArena>> arenas(static_cast<size_t>(count));
  // Levels in groups, a pass over the triangles each; as many groups as
  // threads to run them.
  const size_t triangles = walk.Triangles().size();
  const int threads = count > 1 ? TqThreadsFor(triangles * size_t(count), size_t(1) << 21) : 1;
  const int size = std::min(kGroup, (count + threads - 1) / threads);
  const int groups = (count + size - 1) / size;
  std::vector<unsigned char> traced(size_t(groups), 0);
  TqParallelFor(groups, std::min(threads, groups), [&](int g) {
    CMeshTrace trace(walk.Triangles(), nodes->data, levels, adjusted.data(), count, margin);
    traced[size_t(g)] = trace.Run(g * size, std::min(count, (g + 1) * size), isoLevels.data(), lines, arenas);
  });
  for (unsigned char ok : traced)
    if (!ok) return false;
  _KeepTraced(lines, arenas);
  return true;
}
