// Isolines of a triangle mesh traced from triangle to triangle, without
// segments: the polylines the element walk and the chaining give, made
// directly.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqChart/meshes/TqMeshContour.h"
#include "TqChart/meshes/TqMeshWalk.h"

namespace {

using SPoint = CTqIsolineVertices::SPoint;
using CLineList = CTqIsolineOverlay::CLineList;

// The levels of one walk: at most this many at a time share a pass over the triangles.
constexpr int kGroup = 16;

// What the element walk files of a segment: it whole, it clipped to the
// view (an end moved onto the view's border), or nothing (its element
// outside the view, or the segment wholly outside).
enum EFiled : uint8_t { kWhole, kClipped, kDropped };

// One segment of a triangle at one level, as the intersection finder gives it.
struct SCut {
  SPoint p[2];  // from p[0] to p[1]
  int side[2];  // the element side each lies on
  EFiled filed;
  SPoint q[2];    // kClipped: the ends as clipped
  bool moved[2];  // kClipped: the end was moved
};

// A node's coordinates and value, packed; the side triangles' trace reads
// the nodes and the cells' centres so.
struct SPlace {
  double x, y, z;
};

// Points equal as the chaining compares ends the clipping moved: within
// 1e-12 of the larger, per coordinate.
inline bool Near(double a, double b) {
  if (a == b) return true;
  const double d = std::fabs(a - b), m = std::max(std::fabs(a), std::fabs(b));
  return d <= 1.0000001e-12 * m && d / m <= 1e-12;
}

// How the trace meets the view: with `test`, each segment is filed as the
// element walk files it (see EFiled); without, every node lies well inside.
struct SView {
  bool test = false;
  // Some place lies outside the view: elements may lie outside it, which
  // the element walk leaves out, and the trace starts no line in them and
  // ends a line where it meets one.
  bool cuts = false;
  CTqRectangle rect;
  const CTqOverlay* clipper = nullptr;  // its ClipLine, as the element walk's
};

// The trace's view of which elements the element walk leaves out: the
// cells a caller skips, triangles with two delete-valued corners or more;
// by element number, and for the trace by walk place. Empty: none.
using CLeftOut = std::vector<uint8_t>;

// The levels [first, end) of a mesh traced in one pass over its elements in
// walk order: each line is followed from the first of its segments the
// pass meets, forwards and, when it does not close, backwards; then it is
// turned and started as the chaining would give it, from its earliest
// segment (by element, and in a saddle the first segment before the
// second), and the lines are listed in the order of those segments. Where
// the view cuts a line (a segment clipped or left out), its pieces become
// polylines of their own, each turned and listed by its own earliest
// segment. Every end names the side it lies on, however close to a node,
// and a segment whose ends fall on one point (at a node at the level)
// links its two sides like any other; a vertex equal to the one before is
// dropped from what comes out, and a line left with one vertex (a closed
// one with two) is none. False where the chaining might not join as the
// trace does (the two ends of one side apart, where nodes at one place
// differ; an end moved by the clipping with another such end within the
// point tolerance).
template <class Cell, class Place>
class CMeshTrace {
  static constexpr int N = Cell::kCorners;
  // Per element, bit l - first for its first segment at level l, and with
  // quadrangles bit 16 + l - first for its second (a saddle's; set with
  // the first where there is none).
  using Seen = std::conditional_t<N == 3, uint16_t, uint32_t>;
  static_assert(kGroup <= 16, "seen bits per level");

 public:
  // places: the nodes (CTqTriNode or SPlace: x, y and the value z), by the
  // cells' node numbers; leftOut by walk place. The element walk contours
  // every element that a level, as the finders move it, crosses.
  CMeshTrace(const std::vector<Cell>& cells, const Place* places, const double* adjusted, const SView& view,
             const CLeftOut& leftOut)
      : m_t(cells), m_places(places), m_adjusted(adjusted), m_view(view), m_leftOut(leftOut) {}

  // The levels [first, end): traced[l] 1 for each level traced (its lines
  // in lines[l], made in arenas[l]), 0 where the trace cannot serve it.
  void Run(int first, int end, const double* isoLevels, std::vector<CLineList>& lines,
           std::vector<std::unique_ptr<CTqBlockArena>>& arenas, unsigned char* traced) {
    const int n = end - first;
    m_first = first;
    m_seen.assign(m_t.size(), 0);
    m_found.assign(size_t(n), {});
    m_moved.assign(size_t(n), {});
    for (int l = first; l < end; ++l) arenas[size_t(l)] = std::make_unique<CTqBlockArena>();
    const bool leftOut = !m_leftOut.empty();
    uint32_t failed = 0;  // bit l - first: level l cannot be traced
    for (size_t s = 0; s < m_t.size(); ++s) {
      if (leftOut && m_leftOut[s]) continue;
      if (m_view.cuts && _Outside(s)) continue;
      const Cell& t = m_t[s];
      const double z0 = m_places[t.node[0]].z, z1 = m_places[t.node[1]].z, z2 = m_places[t.node[2]].z;
      double lo = std::min({z0, z1, z2}), hi = std::max({z0, z1, z2});
      if constexpr (N == 4) {
        if (t.node[3] >= 0) {
          lo = std::min(lo, m_places[t.node[3]].z);
          hi = std::max(hi, m_places[t.node[3]].z);
        }
      }
      uint32_t levels =
          uint32_t(tqcontour::LevelsWithin(m_adjusted + first, n, lo, hi)) & ~_Done(s) & ~failed;
      for (; levels; levels &= levels - 1) {
        const int bit = std::countr_zero(levels), l = first + bit;
        if (!_Start(s, l, isoLevels[l], *arenas[size_t(l)])) failed |= 1u << bit;
      }
    }
    for (int l = first; l < end; ++l) {
      auto& f = m_found[size_t(l - first)];
      if (!m_moved[size_t(l - first)].empty() && !_MovedStandAlone(l)) failed |= 1u << (l - first);
      traced[l] = !(failed >> (l - first) & 1u);
      if (!traced[l]) {
        // Its lines go with their arena; the level is walked.
        arenas[size_t(l)].reset();
        continue;
      }
      if (!std::is_sorted(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::sort(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      CLineList& list = lines[size_t(l)];
      list.reserve(f.size());
      for (const auto& [key, line] : f) list.push_back(line);
    }
  }

 private:
  // The segments of element s at level l, in the order the element walk
  // files them: their count (0 when the walk gives none, 2 in a saddle).
  [[gnu::noinline]] int _Cut(size_t s, int l, SCut* cuts) const {
    if (!m_leftOut.empty() && m_leftOut[s]) return 0;
    return _Corners(s, [&]<int M>(const double* x, const double* y, const double* z) {
      return _CutCorners<M>(x, y, z, l, cuts);
    });
  }
  // work.operator()<M>(x, y, z) with the M corners of element s.
  template <class Work>
  [[gnu::always_inline]] auto _Corners(size_t s, Work work) const {
    const Cell& t = m_t[s];
    double x[N], y[N], z[N];
    const int m = t.Corners();
    for (int k = 0; k < m; ++k) {
      const Place& node = m_places[t.node[k]];
      x[k] = node.x;
      y[k] = node.y;
      z[k] = node.z;
    }
    if constexpr (N == 4)
      if (m == 4) return work.template operator()<4>(x, y, z);
    return work.template operator()<3>(x, y, z);
  }
  template <int M>
  [[gnu::always_inline]] int _CutCorners(const double* x, const double* y, const double* z, int l,
                                         SCut* cuts) const {
    CTqIMapOverlay::CIntersections found;
    int sides[4] = {-1, -1, -1, -1};
    const tqcontour::SCornerEdges<M, double> edges{x, y, z};
    const int crossed = tqcontour::CrossEdges(edges, m_adjusted[l], &found, sides);
    if (!crossed) return 0;
    const int count = M == 4 && crossed == CTqIMapOverlay::kSaddleCrossing ? 2 : 1;
    for (int c = 0; c < count; ++c) {
      SCut& cut = cuts[c];
      for (int i = 0; i < 2; ++i) {
        cut.p[i] = {found.x[2 * c + i], found.y[2 * c + i]};
        cut.side[i] = sides[2 * c + i];
      }
      cut.filed = kWhole;
      if (m_view.test) _File<M>(x, y, cut);
    }
    return count;
  }
  // A line entering element u through side `entry` at level l, where it
  // crosses two sides only: the cut as _Cut gives it, from those two sides
  // alone, and the end `in` on the entry side. False where _Cut must
  // decide. `known`: the line's last point, where the step before left
  // through this side's two nodes: the entry's crossing, bit for bit, as the
  // crossing of a side is computed from its corners in one order, whichever
  // element asks.
  bool _Step(size_t u, int entry, int l, SCut& cut, int& in, const SPoint* known) const {
    if (!m_leftOut.empty() && m_leftOut[u]) return false;
    return _Corners(u, [&]<int M>(const double* x, const double* y, const double* z) {
      return _StepCorners<M>(x, y, z, entry, l, cut, in, known);
    });
  }
  // As tqcontour::CrossEdges gives one segment: the crossing of the lower
  // side is end 0, or end 1 where corner 0 lies above the level.
  template <int M>
  [[gnu::always_inline]] bool _StepCorners(const double* x, const double* y, const double* z, int entry,
                                           int l, SCut& cut, int& in, const SPoint* known) const {
    const double level = m_adjusted[l];
    unsigned above;
    const unsigned crossed = tqcontour::CrossedEdges<M, double>(z, level, above);
    const unsigned rest = crossed & (crossed - 1);  // two sides crossed: rest holds one
    if (!(crossed >> entry & 1u) || !rest || (rest & (rest - 1))) return false;
    const int exit = __builtin_ctz(crossed & ~(1u << entry));
    const int flip = int(above & 1u);
    const tqcontour::SCornerEdges<M, double> e{x, y, z};
    // Crossing n on side p.
    auto cross = [&](int n, int p) __attribute__((always_inline)) {
      const int at = n ^ flip;
      tqcontour::CrossAt(e, level, p, cut.p[at].x, cut.p[at].y);
      cut.side[at] = p;
    };
    if (known) {
      // The entry's crossing, as the step before computed it.
      const int n = int(entry > exit);
      cut.p[n ^ flip] = *known;
      cut.side[n ^ flip] = entry;
      cross(1 - n, exit);
    } else {
      cross(0, std::min(entry, exit));
      cross(1, std::max(entry, exit));
    }
    in = cut.side[0] == entry ? 0 : 1;
    cut.filed = kWhole;
    if (m_view.test) _File<M>(x, y, cut);
    return true;
  }
  // What the element walk files of the cut (its element visible, the
  // segment inside the view or clipped to it).
  template <int M>
  void _File(const double* x, const double* y, SCut& cut) const {
    const CTqRectangle& r = m_view.rect;
    if (_OutsideCorners<M>(x, y)) {
      cut.filed = kDropped;
      return;
    }
    const SPoint a = cut.p[0], b = cut.p[1];
    if (r.x0 <= a.x && a.x <= r.x1 && r.x0 <= b.x && b.x <= r.x1 && r.y0 <= a.y && a.y <= r.y1 &&
        r.y0 <= b.y && b.y <= r.y1)
      return;
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    if (!m_view.clipper->ClipLine(&x0, &y0, &x1, &y1, r)) {
      cut.filed = kDropped;
      return;
    }
    cut.filed = kClipped;
    cut.q[0] = {x0, y0};
    cut.q[1] = {x1, y1};
    cut.moved[0] = x0 != a.x || y0 != a.y;
    cut.moved[1] = x1 != b.x || y1 != b.y;
  }
  // Whether element s lies outside the view, as _File finds it.
  bool _Outside(size_t s) const {
    return _Corners(
        s, [&]<int M>(const double* x, const double* y, const double*) { return _OutsideCorners<M>(x, y); });
  }
  template <int M>
  [[gnu::always_inline]] bool _OutsideCorners(const double* x, const double* y) const {
    return tqcontour::CornerBox<M>(x, y).Outside(m_view.rect);
  }
  static bool _Same(const SPoint& a, const SPoint& b) {
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
  }
  // The levels whose every segment of element s was passed.
  uint32_t _Done(size_t s) const {
    if constexpr (N == 3)
      return m_seen[s];
    else
      return m_seen[s] & (m_seen[s] >> 16);
  }
  bool _Seen(size_t s, int c, int l) const { return m_seen[s] >> (l - m_first + 16 * c) & 1u; }
  // Segment c of `count` passed.
  void _See(size_t s, int c, int count, int l) {
    const uint32_t bit = 1u << (l - m_first);
    if constexpr (N == 3)
      m_seen[s] = Seen(m_seen[s] | bit);
    else
      m_seen[s] |= count == 2 ? bit << (16 * c) : bit * 0x10001u;
  }
  // The order the chaining gives segment c of element s: by element, a
  // saddle's first before its second.
  int32_t _Key(size_t s, int c) const { return 2 * m_t[s].element + c; }

  // The earliest segment of a line so far: its first point is vertex `at`
  // of the run it was found in, and it runs along the run or not.
  struct SEarliest {
    int32_t key;
    bool backwardRun;
    size_t at;
    bool along;
  };
  // With a view to test: a run's segments in order, by 2 x walk place +
  // segment, and those the view cuts (segment `at` of the backward run or not).
  struct SRunCut {
    bool backwardRun;
    size_t at;
    SCut cut;
  };
  // A segment of a run r as filed (see _Pieces).
  struct SRunSegment {
    int32_t place;      // 2 x walk place + segment
    bool along = true;  // it runs from its first end to its second along r
    EFiled filed = kWhole;
    SPoint from, to;  // as filed, along the run
    bool movedFrom = false, movedTo = false;
  };
  // Segment c of element s, passed from its end `in` on.
  void _Note(size_t s, int c, const SCut& cut, int in, bool backwardRun, size_t at) {
    if (!m_view.test) return;
    (backwardRun ? m_backwardPlaces : m_forwardPlaces).push_back(int32_t(2 * s + size_t(c)));
    // The backward run is turned to make r.
    (backwardRun ? m_backwardAlong : m_forwardAlong).push_back(uint8_t((in == 0) != backwardRun));
    if (cut.filed != kWhole) m_runCuts.push_back({backwardRun, at, cut});
  }

  // Follows the line leaving element s through `side` at `point`,
  // appending what it passes to `out`: 1 when it comes back to segment
  // `startSegment` of the start element through its side `closeSide` at
  // `closePoint`, 0 when it ends, -1 where the trace cannot serve.
  int _Follow(size_t start, int startSegment, size_t s, int side, SPoint point, int l,
              std::vector<SPoint>& out, int closeSide, SPoint closePoint, bool backwardRun,
              SEarliest& earliest) {
    for (;;) {
      const int32_t code = m_t[s].next[side];
      if (code < 0) return 0;
      const size_t u = size_t(code >> 2);
      const int entry = code & 3;
      if constexpr (N == 3) {
        // A triangle has one segment: passed, the line is back at its start.
        if (_Seen(u, 0, l)) return u == start && entry == closeSide && _Same(point, closePoint) ? 1 : -1;
      }
      SCut cuts[2];
      int count = 1, c = 0, in = 0;
      // The side just left, by its nodes as the element before names them:
      // the neighbour walks it the other way where both elements turn alike,
      // the same way where one is clockwise and the other not.
      const Cell& t = m_t[s];
      const Cell& v = m_t[u];
      const int after = side + 1 == t.Corners() ? 0 : side + 1;
      const int entryAfter = entry + 1 == v.Corners() ? 0 : entry + 1;
      const int32_t a = t.node[side], b = t.node[after], va = v.node[entry], vb = v.node[entryAfter];
      const bool same = (va == b && vb == a) || (va == a && vb == b);
      // Nodes at one place whose values differ cut the side at other
      // points: as the side names part them, the line ends here.
      if (!same) {
        const bool along = _Along(a, b, va, vb);
        if (m_places[va].z != m_places[along ? a : b].z || m_places[vb].z != m_places[along ? b : a].z)
          return 0;
      }
      if (!_Step(u, entry, l, cuts[0], in, same ? &point : nullptr)) {
        count = _Cut(u, l, cuts);
        if (count == 0) return 0;
        // The segment with an end on the entry side, and that end.
        if (cuts[0].side[0] == entry) {
        } else if (cuts[0].side[1] == entry) {
          in = 1;
        } else if constexpr (N == 3) {
          return -1;
        } else if (count == 2 && cuts[1].side[0] == entry) {
          c = 1;
        } else if (count == 2 && cuts[1].side[1] == entry) {
          c = 1;
          in = 1;
        } else {
          return -1;
        }
      }
      // The line goes on into one of the other neighbours: fetched while this one is worked on.
      for (int k = 0; k < N; ++k) {
        const int32_t ahead = m_t[u].next[k];
        if (k != entry && ahead >= 0) __builtin_prefetch(&m_t[size_t(ahead >> 2)]);
      }
      if (N == 4 && _Seen(u, c, l)) {
        // Back at the start: the point last appended is its first.
        if (u == start && c == startSegment && entry == closeSide && _Same(point, closePoint)) return 1;
        return -1;
      }
      const SCut& cut = cuts[c];
      // The side's crossing as this element computes it: another where
      // nodes at one place differ, which the chaining joins otherwise.
      if (!_Same(cut.p[in], point)) return -1;
      // Left out by the walk: the line's part in the view ends here.
      if (m_view.cuts && cut.filed == kDropped) return 0;
      _See(u, c, count, l);
      const int32_t key = _Key(u, c);
      if (key < earliest.key) {
        // Its first point: the one just passed when entered there.
        earliest = {key, backwardRun, out.size() - 1, in == 0};
      }
      _Note(u, c, cut, in, backwardRun, out.size() - 1);
      point = cut.p[1 - in];
      out.push_back(point);
      s = u;
      side = cut.side[1 - in];
    }
  }

  // Whether the neighbour's side va-vb (its nodes at the places of the
  // side a-b, some other nodes there) runs from a's place to b's, not the
  // other way: by a node shared, else by the nearer pairing.
  bool _Along(int32_t a, int32_t b, int32_t va, int32_t vb) const {
    if (va == a || vb == b) return true;
    if (va == b || vb == a) return false;
    auto apart = [this](int32_t i, int32_t j) {
      const double dx = m_places[i].x - m_places[j].x, dy = m_places[i].y - m_places[j].y;
      return dx * dx + dy * dy;
    };
    return apart(va, a) + apart(vb, b) <= apart(va, b) + apart(vb, a);
  }

  // The lines of element s at level l not passed yet.
  bool _Start(size_t s, int l, double isoLevel, CTqBlockArena& arena) {
    SCut cuts[2];
    const int count = _Cut(s, l, cuts);
    for (int c = 0; c < count; ++c)
      if (!_Seen(s, c, l) && !_StartAt(s, c, count, cuts[c], l, isoLevel, arena)) return false;
    return true;
  }

  // The line through segment c (of `count`) of element s.
  bool _StartAt(size_t s, int c, int count, const SCut& cut, int l, double isoLevel, CTqBlockArena& arena) {
    // Left out by the walk: not passed, so that the lines through it end there.
    if (m_view.cuts && cut.filed == kDropped) return true;
    _See(s, c, count, l);
    m_forward.clear();
    m_backward.clear();
    m_forwardPlaces.clear();
    m_backwardPlaces.clear();
    m_forwardAlong.clear();
    m_backwardAlong.clear();
    m_runCuts.clear();
    m_forward.push_back(cut.p[0]);
    m_forward.push_back(cut.p[1]);
    _Note(s, c, cut, 0, false, 0);
    SEarliest earliest{_Key(s, c), false, 0, true};
    const int ahead =
        _Follow(s, c, s, cut.side[1], cut.p[1], l, m_forward, cut.side[0], cut.p[0], false, earliest);
    if (ahead < 0) return false;
    const bool closed = ahead == 1;
    // A ring came back to its first point: not repeated at its end.
    if (closed) m_forward.pop_back();
    if (!closed) {
      // Backwards from the first point: the run starts there.
      m_backward.push_back(cut.p[0]);
      if (_Follow(s, c, s, cut.side[0], cut.p[0], l, m_backward, -1, {}, true, earliest) != 0) return false;
    }
    // The line as one run r: the backward run turned, then the forward one
    // (the start point once). The earliest segment from r[a] to r[a + 1]
    // or from r[a + 1] to r[a] (along).
    const size_t nb = closed ? 0 : m_backward.size() - 1;
    const size_t n = nb + m_forward.size();
    if (!m_runCuts.empty()) return _Pieces(closed, nb, n, l, isoLevel, arena);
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
    auto* points =
        static_cast<SPoint*>(arena.Allocate(std::max<size_t>(n, 3) * sizeof(SPoint), alignof(SPoint)));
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
    _Keep(l, isoLevel, arena, points, n, closed, earliest.key);
    return true;
  }

  // Keeps the polyline of points[0 .. n) (in the arena, room for at least
  // three) as the chaining gives its vertices (CTqIsolineVertices::
  // DropRepeats); nothing where that leaves no line.
  void _Keep(int l, double isoLevel, CTqBlockArena& arena, SPoint* points, size_t n, bool closed,
             int32_t key) {
    if (!CTqIsolineVertices::DropRepeats(points, n, closed)) return;
    auto* line = arena.New<CTqIsolineOverlay::CIsoPolyLine>(&arena);
    line->m_level = isoLevel;
    line->m_vertices.Adopt(points, 0, n, n);
    line->m_closed = closed;
    m_found[size_t(l - m_first)].emplace_back(key, line);
  }

  // The line of run r (n points; closed or not, nb points before the start
  // point), some of whose segments the view cuts: each stretch of
  // segments that the chaining joins (neither left out nor moved where
  // they meet) becomes a polyline, running as its earliest segment runs.
  bool _Pieces(bool closed, size_t nb, size_t n, int l, double isoLevel, CTqBlockArena& arena) {
    auto at = [&](size_t i) -> const SPoint& { return i < nb ? m_backward[nb - i] : m_forward[i - nb]; };
    // Segment i runs from r[i] to r[(i + 1) % n].
    const size_t count = closed ? n : n - 1;
    std::vector<SRunSegment>& run = m_run;
    run.assign(count, {});
    auto segmentOf = [&](bool backwardRun, size_t k) { return backwardRun ? nb - 1 - k : nb + k; };
    for (size_t k = 0; k < m_backwardPlaces.size(); ++k) {
      run[segmentOf(true, k)].place = m_backwardPlaces[k];
      run[segmentOf(true, k)].along = m_backwardAlong[k] != 0;
    }
    for (size_t k = 0; k < m_forwardPlaces.size(); ++k) {
      run[segmentOf(false, k)].place = m_forwardPlaces[k];
      run[segmentOf(false, k)].along = m_forwardAlong[k] != 0;
    }
    for (const SRunCut& c : m_runCuts) {
      SRunSegment& g = run[segmentOf(c.backwardRun, c.at)];
      g.filed = c.cut.filed;
      if (g.filed != kClipped) continue;
      const int f = g.along ? 0 : 1;
      g.from = c.cut.q[f];
      g.to = c.cut.q[1 - f];
      g.movedFrom = c.cut.moved[f];
      g.movedTo = c.cut.moved[1 - f];
    }
    for (size_t i = 0; i < count; ++i)
      if (run[i].filed == kWhole) {
        run[i].from = at(i);
        run[i].to = at((i + 1) % n);
      }
    // Whether the chaining joins segment i to the next one.
    auto joined = [&](size_t i) {
      const SRunSegment &g = run[i], &h = run[(i + 1) % count];
      return g.filed != kDropped && h.filed != kDropped && !g.movedTo && !h.movedFrom;
    };
    auto keyOf = [&](const SRunSegment& g) { return _Key(size_t(g.place >> 1), g.place & 1); };
    size_t first = 0;
    if (closed) {
      // From a cut on: a ring the view cuts nowhere is no piece of this.
      while (first < count && joined(first)) ++first;
      if (first == count) return false;
      first = (first + 1) % count;
    }
    std::vector<SPoint>& points = m_points;
    for (size_t done = 0; done < count;) {
      const size_t i = (first + done) % count;
      if (run[i].filed == kDropped) {
        ++done;
        continue;
      }
      // The piece from segment i on.
      points.clear();
      points.push_back(run[i].from);
      size_t earliest = i;
      for (size_t j = i;;) {
        points.push_back(run[j].to);
        if (keyOf(run[j]) < keyOf(run[earliest])) earliest = j;
        ++done;
        if (done == count || !joined(j)) break;
        j = (j + 1) % count;
      }
      const size_t last = (first + done - 1) % count;
      // Along the run where its earliest segment runs so.
      if (!run[earliest].along) std::reverse(points.begin(), points.end());
      auto* kept = static_cast<SPoint*>(
          arena.Allocate(std::max<size_t>(points.size(), 3) * sizeof(SPoint), alignof(SPoint)));
      std::copy(points.begin(), points.end(), kept);
      _Keep(l, isoLevel, arena, kept, points.size(), false, keyOf(run[earliest]));
      auto& moved = m_moved[size_t(l - m_first)];
      if (run[i].movedFrom) moved.push_back(run[i].from);
      if (run[last].movedTo) moved.push_back(run[last].to);
    }
    return true;
  }

  // Whether the ends the clipping moved at level l lie apart: no two within
  // the point tolerance of each other. Such ends name no side, and the
  // chaining joins them by position among themselves only; apart, they end
  // their pieces as the trace does.
  bool _MovedStandAlone(int l) const {
    std::vector<SPoint> moved = m_moved[size_t(l - m_first)];
    std::sort(moved.begin(), moved.end(), [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
    for (size_t i = 0; i < moved.size(); ++i) {
      if (!std::isfinite(moved[i].x) || !std::isfinite(moved[i].y)) return false;
      const double reach = 2e-12 * std::fabs(moved[i].x);
      for (size_t j = i + 1; j < moved.size() && moved[j].x <= moved[i].x + reach; ++j)
        if (Near(moved[i].x, moved[j].x) && Near(moved[i].y, moved[j].y)) return false;
    }
    return true;
  }

  const std::vector<Cell>& m_t;
  const Place* m_places;
  const double* m_adjusted;
  const SView& m_view;
  const CLeftOut& m_leftOut;
  int m_first = 0;
  std::vector<Seen> m_seen;  // see Seen
  std::vector<SPoint> m_forward, m_backward;
  // Per level of the pass: the polylines by key, and the ends the clipping moved.
  std::vector<std::vector<std::pair<int32_t, CTqIsolineOverlay::CIsoPolyLine*>>> m_found;
  std::vector<std::vector<SPoint>> m_moved;
  // With a view to test: see SRunCut; the pieces' working memory.
  std::vector<int32_t> m_forwardPlaces, m_backwardPlaces;
  std::vector<uint8_t> m_forwardAlong, m_backwardAlong;  // see SRunSegment::along
  std::vector<SRunCut> m_runCuts;
  std::vector<SPoint> m_points;
  std::vector<SRunSegment> m_run;
};

}  // namespace

namespace {

// What every trace of a mesh reads beside its elements.
struct SPrepared {
  const CTqTriNode* nodes = nullptr;
  int nodeCount = 0;
  bool present = true;  // no node holds the delete value
  SView view;
  std::vector<double> adjusted;  // the levels as the finders move them
  // The nodes' extent.
  double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;

  // Whether the view must be tested: not every place (x, y) lies well inside it.
  bool ViewTest() const {
    const CTqRectangle& r = view.rect;
    const double mx = 1e-12 * std::max({std::fabs(left), std::fabs(right), 1.0});
    const double my = 1e-12 * std::max({std::fabs(bottom), std::fabs(top), 1.0});
    return !(r.x0 < left - mx && right + mx < r.x1 && r.y0 < bottom - my && top + my < r.y1);
  }
  // Whether some place lies outside the view.
  bool ViewCuts() const {
    const CTqRectangle& r = view.rect;
    return !(r.x0 <= left && right <= r.x1 && r.y0 <= bottom && top <= r.y1);
  }
  void Extend(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
  }
};

// The levels [0, count) of these cells traced, a pass over them per group
// of levels; as many groups as threads to run them. traced[l]: 1 where
// level l was traced, 0 where the trace cannot serve it (or it was 0, a
// level not to trace, on the way in).
template <class Cell, class Place>
void TraceCells(const std::vector<Cell>& cells, const Place* places, const SPrepared& p, const float* levels,
                int count, const CLeftOut& byPlace, std::vector<CLineList>& lines,
                std::vector<std::unique_ptr<CTqBlockArena>>& arenas, std::vector<unsigned char>& traced) {
  std::vector<double> isoLevels(levels, levels + count);
  // A level not to trace compares with nothing.
  SPrepared q = p;
  for (int l = 0; l < count; ++l)
    if (!traced[size_t(l)]) q.adjusted[size_t(l)] = std::numeric_limits<double>::quiet_NaN();
  const int threads = count > 1 ? TqThreadsFor(cells.size() * size_t(count), size_t(1) << 21) : 1;
  const int size = std::min(kGroup, (count + threads - 1) / threads);
  const int groups = (count + size - 1) / size;
  std::vector<unsigned char> ran(size_t(count), 0);
  TqParallelFor(groups, std::min(threads, groups), [&](int g) {
    CMeshTrace<Cell, Place> tracer(cells, places, q.adjusted.data(), q.view, byPlace);
    tracer.Run(g * size, std::min(count, (g + 1) * size), isoLevels.data(), lines, arenas, ran.data());
  });
  for (int l = 0; l < count; ++l) {
    traced[size_t(l)] &= ran[size_t(l)];
    if (!traced[size_t(l)]) {
      lines[size_t(l)].clear();
      arenas[size_t(l)].reset();
    }
  }
}

// The nodes and view of a trace of `mesh` over `rect`, clipped by
// `clipper`'s ClipLine. False where a coordinate is not finite (one that
// compares with nothing would pass a test of the extent). The view is
// tested where some node does not lie well inside it, so that no segment
// is clipped and no element left out.
bool Prepare(CTqFemGridData& mesh, const CTqOverlay* clipper, const CTqRectangle& rect, SPrepared& p) {
  const CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  if (!nodes || nodes->count <= 0) return false;
  p.nodes = nodes->data;
  p.nodeCount = nodes->count;
  const double d = mesh.GetElementDeleteValue();
  bool finite = true;
  for (int i = 0; i < nodes->count; ++i) {
    const CTqTriNode& node = nodes->data[i];
    p.present &= !TqIsDeleteValue(node.z, d);
    finite &= std::isfinite(node.x) & std::isfinite(node.y);
    p.Extend(node.x, node.y);
  }
  if (!finite) return false;
  p.view.rect = rect;
  p.view.clipper = clipper;
  p.view.test = p.ViewTest();
  p.view.cuts = p.ViewCuts();
  return true;
}

}  // namespace

bool CTqIsoFemGridOverlay::_TraceWanted(const float* levels, int count) const {
  if (!m_pGridData || !levels || count <= 0 || !_TraceAllowed(count)) return false;
  for (int l = 0; l < count; ++l)
    if (!std::isfinite(levels[l])) return false;
  return _ManySegments(levels, count) && !m_pGridData->GetContourWalk().Empty();
}

bool CTqIsoFemGridOverlay::_KeepLevels(std::vector<CLineList>& lines,
                                       std::vector<std::unique_ptr<CTqBlockArena>>& arenas,
                                       const std::vector<unsigned char>& traced) {
  const bool all = std::all_of(traced.begin(), traced.end(), [](unsigned char t) { return t != 0; });
  _KeepTraced(lines, arenas, all ? nullptr : &traced);
  m_traced = traced;
  return all;
}

bool CTqIsoFemGridOverlay::_TraceMesh(const CTqRectangle& rect, const float* levels, int count,
                                      const std::function<bool(CTqVertexElement*)>& skip,
                                      const std::function<void(CTqQuadrangle*, int&, int&)>& subdivide) {
  m_traced.clear();
  SPrepared p;
  if (!_TraceWanted(levels, count) || !Prepare(*m_pGridData, this, rect, p)) return false;
  p.adjusted = _AdjustedLevels(levels, count);
  const CTqMeshWalk& walk = m_pGridData->GetContourWalk();
  CLeftOut leftOut;
  std::vector<unsigned char> traced(size_t(count), 1);
  if (!_TraceableElements(rect, levels, p.adjusted.data(), count, skip, subdivide, !p.present, p.view.cuts,
                          leftOut, traced))
    return false;
  std::vector<CLineList> lines(static_cast<size_t>(count));
  std::vector<std::unique_ptr<CTqBlockArena>> arenas(static_cast<size_t>(count));
  auto trace = [&](const auto& cells) {
    CLeftOut byPlace;
    if (!leftOut.empty()) {
      byPlace.resize(cells.size());
      for (size_t s = 0; s < cells.size(); ++s) byPlace[s] = leftOut[size_t(cells[s].element)];
    }
    TraceCells(cells, p.nodes, p, levels, count, byPlace, lines, arenas, traced);
  };
  if (walk.Triangles().empty())
    trace(walk.Cells());
  else
    trace(walk.Triangles());
  return _KeepLevels(lines, arenas, traced);
}

bool CTqIsoFemGridOverlay::_TraceSideTriangles(const CTqRectangle& rect, const float* levels, int count) {
  m_traced.clear();
  SPrepared p;
  if (!_TraceWanted(levels, count) || !Prepare(*m_pGridData, this, rect, p)) return false;
  p.adjusted = _AdjustedLevels(levels, count);
  const CTqMeshWalk& walk = m_pGridData->GetContourWalk();
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  const int64_t elementCount = elements ? elements->size : 0;
  // Side triangle k of a cell is element 4 x cell + k, its segment keys twice that.
  if (elementCount <= 0 || elementCount >= (int64_t(1) << 28)) return false;
  const double d = m_pGridData->GetElementDeleteValue();
  const CTqElementDeleteValueScope scope(d);
  std::vector<CLineList> lines(static_cast<size_t>(count));
  std::vector<std::unique_ptr<CTqBlockArena>> arenas(static_cast<size_t>(count));
  std::vector<unsigned char> traced(size_t(count), 1);
  // The side triangles of the cells the walk may contour, in walk order:
  // those wet, with a level within their nodes' values, and not wholly
  // outside the view (their corners' and centre's box outside it, so each
  // side triangle's too). Side triangle k of kept cell c is place
  // first[c] + k, its corners k and k + 1 of the cell and the cell's centre
  // (a place after the nodes', with the cell value). A line ends where it
  // meets a cell not kept, as the walk's segments end there.
  auto trace = [&](const auto& cells) {
    std::vector<int32_t> kept(cells.size(), -1);  // by walk place: the kept cell's number, or -1
    std::vector<SPlace> centre;                   // by kept cell
    TqReserveLargePages(centre, cells.size());
    std::vector<uint32_t> first(1, 0);
    CLeftOut leftOut;  // by side triangle, once some cell has a corner without a value
    for (size_t s = 0; s < cells.size(); ++s) {
      const auto& t = cells[s];
      CTqVertexElement* e = elements->data[t.element];
      const CTqTriNode* c = e->GetMassCenter();
      if (!std::isfinite(c->x) || !std::isfinite(c->y)) return false;
      p.Extend(c->x, c->y);
      if (c->z == d || !_CellCrossed(e, c->z, levels, p.adjusted.data(), count)) continue;
      // The corners, then the centre.
      const int m = t.Corners();
      double x[5], y[5];
      for (int k = 0; k < m; ++k) {
        x[k] = p.nodes[t.node[k]].x;
        y[k] = p.nodes[t.node[k]].y;
      }
      x[m] = c->x;
      y[m] = c->y;
      if ((m == 4 ? tqcontour::CornerBox<5>(x, y) : tqcontour::CornerBox<4>(x, y)).Outside(p.view.rect))
        continue;
      // A side triangle with one corner without a value is contoured
      // through what remains of it (its corner with a value and the centre,
      // up to the cut halfway to the other), which the trace cannot follow:
      // it is left out, and a level that may cross it is walked. One with
      // two such corners is contoured nowhere.
      unsigned out = 0;
      for (int k = 0; k < m; ++k) {
        const double a = p.nodes[t.node[k]].z, b = p.nodes[t.node[k + 1 == m ? 0 : k + 1]].z;
        const bool noA = TqIsDeleteValue(a, d), noB = TqIsDeleteValue(b, d);
        if (!noA && !noB) continue;
        out |= 1u << k;
        if (noA && noB) continue;
        const double v = noA ? b : a, lo = std::min(v, c->z), hi = std::max(v, c->z);
        for (int l = 0; l < count; ++l)
          if (std::min<double>(levels[l], p.adjusted[size_t(l)]) <= hi &&
              lo <= std::max<double>(levels[l], p.adjusted[size_t(l)]))
            traced[size_t(l)] = 0;
      }
      kept[s] = int32_t(centre.size());
      centre.push_back({c->x, c->y, c->z});
      if (out) {
        if (leftOut.empty()) leftOut.resize(first.back() + 4 * (cells.size() - s));
        for (int k = 0; k < m; ++k) leftOut[first.back() + uint32_t(k)] = uint8_t(out >> k & 1u);
      }
      first.push_back(first.back() + uint32_t(m));
      if (first.back() > uint32_t(INT32_MAX >> 2)) return false;
    }
    // The nodes' places and values, then the kept centres'.
    const int32_t centres = p.nodeCount;
    std::vector<SPlace> places;
    TqResizeLargePages(places, size_t(p.nodeCount) + centre.size());
    for (int i = 0; i < p.nodeCount; ++i) places[size_t(i)] = {p.nodes[i].x, p.nodes[i].y, p.nodes[i].z};
    std::copy(centre.begin(), centre.end(), places.begin() + centres);
    std::vector<CTqMeshWalk::STriangle> sides;
    TqResizeLargePages(sides, first.back());
    for (size_t s = 0; s < cells.size(); ++s) {
      if (kept[s] < 0) continue;
      const auto& t = cells[s];
      const size_t c = size_t(kept[s]);
      const int m = t.Corners();
      for (int k = 0; k < m; ++k) {
        const int next = k + 1 == m ? 0 : k + 1, before = k ? k - 1 : m - 1;
        CTqMeshWalk::STriangle& side = sides[first[c] + uint32_t(k)];
        side.node[0] = t.node[k];
        side.node[1] = t.node[next];
        side.node[2] = centres + int32_t(c);
        const int32_t across = t.next[k];
        const int32_t there = across < 0 ? -1 : kept[size_t(across >> 2)];
        side.next[0] = there < 0 ? -1 : int32_t(4 * (first[size_t(there)] + uint32_t(across & 3)));
        side.next[1] = int32_t(4 * (first[c] + uint32_t(next)) + 2);
        side.next[2] = int32_t(4 * (first[c] + uint32_t(before)) + 1);
        side.element = 4 * t.element + k;
      }
    }
    p.view.test = p.ViewTest();
    p.view.cuts = p.ViewCuts();
    if (std::none_of(traced.begin(), traced.end(), [](unsigned char t) { return t != 0; })) return false;
    if (!leftOut.empty()) leftOut.resize(first.back());
    TraceCells(sides, places.data(), p, levels, count, leftOut, lines, arenas, traced);
    return true;
  };
  if (!(walk.Triangles().empty() ? trace(walk.Cells()) : trace(walk.Triangles()))) return false;
  return _KeepLevels(lines, arenas, traced);
}

bool CTqIsoFemGridOverlay::_TraceableElements(
    const CTqRectangle& rect, const float* levels, const double* adjusted, int count,
    const std::function<bool(CTqVertexElement*)>& skip,
    const std::function<void(CTqQuadrangle*, int&, int&)>& subdivide, bool deleteValues, bool viewCuts,
    std::vector<uint8_t>& leftOut, std::vector<unsigned char>& traceable) {
  CTqArray1D<CTqVertexElement*>* elements = m_pGridData->GetElements();
  const int64_t n = elements ? elements->size : 0;
  const bool quadrangles = !m_pGridData->GetContourWalk().Cells().empty();
  if (!skip && !deleteValues && !quadrangles) return true;
  const double d = m_pGridData->GetElementDeleteValue();
  const CTqElementDeleteValueScope scope(d);
  // The levels that cross element e (as given or as moved) cannot be traced.
  auto untraceable = [&](const CTqVertexElement* e) {
    const double lo = e->GetZMin(), hi = e->GetZMax();
    for (int l = 0; l < count; ++l)
      if (std::min<double>(levels[l], adjusted[l]) <= hi && lo <= std::max<double>(levels[l], adjusted[l]))
        traceable[size_t(l)] = 0;
  };
  // Whether a quadrangle the walk contours is cut into parts.
  auto cutIntoParts = [&](CTqVertexElement* e) {
    int a = 1, b = 1;
    auto* quadrangle = static_cast<CTqQuadrangle*>(e);  // the walk holds quadrangles only
    if (subdivide)
      subdivide(quadrangle, a, b);
    else
      _FindElementSubDimensionStatic(quadrangle, a, b);
    return a > 1 || b > 1;
  };
  // Where quadrangles are large on the device (a view zoomed in), some
  // spread over the mesh tell so before the whole mesh is read (those with
  // a delete value, walked in any case, tell nothing).
  if (quadrangles) {
    const int64_t stride = std::max<int64_t>(1, n / 4096);
    for (int64_t i = 0; i < n; i += stride) {
      CTqVertexElement* e = elements->data[i];
      if (e->GetNoVertices() == 3 || (deleteValues && e->GetNoDeleteValues() > 0) || !e->IsVisible(rect) ||
          !_Crossed(e, levels, adjusted, count))
        continue;
      if (!(skip && skip(e)) && cutIntoParts(e)) return false;
    }
  }
  if (skip || deleteValues) leftOut.assign(size_t(n), 0);
  for (int64_t i = 0; i < n; ++i) {
    CTqVertexElement* e = elements->data[i];
    // Outside the view the walk contours nothing, whatever the element holds.
    if (viewCuts && !leftOut.empty() && !e->IsVisible(rect)) {
      leftOut[size_t(i)] = 1;
      continue;
    }
    if (skip && skip(e)) {
      leftOut[size_t(i)] = 1;
      continue;
    }
    const int m = e->GetNoVertices();
    // The element walk goes by the element's count of delete values too.
    const int deleted = deleteValues ? e->GetNoDeleteValues() : 0;
    if (m == 3) {
      // Triangles with two delete-valued corners or more are left out; one
      // with a single such corner is contoured through what remains of it,
      // which the trace cannot follow: a level that may cross that is walked.
      if (deleted == 0) continue;
      leftOut[size_t(i)] = 1;
      if (deleted >= 2) continue;
      CTqTriNode** raw = e->GetRawData();
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (int k = 0; k < 3; ++k) {
        if (TqIsDeleteValue(raw[k]->z, d)) continue;
        lo = std::min(lo, raw[k]->z);
        hi = std::max(hi, raw[k]->z);
      }
      for (int l = 0; l < count; ++l)
        if (std::min<double>(levels[l], adjusted[l]) <= hi && lo <= std::max<double>(levels[l], adjusted[l]))
          traceable[size_t(l)] = 0;
      continue;
    }
    // A quadrangle is contoured whole only without delete values and where
    // it is not cut into parts: a level that crosses one that is not is walked.
    // So is one that is a triangle written with four corners, its repeated
    // corner a node of its own a rounding off: the walk takes its side to
    // that node for a side, which no neighbour shares.
    const bool walked = e->IsVisible(rect) && _Crossed(e, levels, adjusted, count);
    if (deleted) {
      if (walked) untraceable(e);
      leftOut[size_t(i)] = 1;
      continue;
    }
    if (walked && (cutIntoParts(e) || tqmesh_contour::RepeatedCorner(e) >= 0)) untraceable(e);
  }
  return true;
}

bool CTqIsoFemGridOverlay::_ManySegments(const float* levels, int count) const {
  const CTqArray1D<CTqVertexElement*>* elements = m_pGridData ? m_pGridData->GetElements() : nullptr;
  const int64_t n = elements ? elements->size : 0;
  if (n < kTraceAlways) return true;
  // The segments, about: for each of some 16k elements spread over the
  // mesh, the levels its value range holds, scaled up.
  const int64_t stride = std::max<int64_t>(1, n / 16384);
  int64_t segments = 0;
  for (int64_t i = 0; i < n; i += stride) {
    const CTqVertexElement* e = elements->data[i];
    const double lo = e->GetZMin(), hi = e->GetZMax();
    for (int l = 0; l < count; ++l) segments += lo <= levels[l] && levels[l] <= hi;
  }
  return segments * stride >= n;
}
