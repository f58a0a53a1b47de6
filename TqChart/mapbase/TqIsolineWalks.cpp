#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

// ---------------------------------------------------------------------------
// Walks: segments filed as cells and elements are cut

namespace {

// The segments that AddLine receives on this thread while it walks one part
// of _WalkInParts, per level.
struct SPartSegments {
  const CTqIsolineOverlay* owner;
  std::vector<CTqIsolineOverlay::CEndBlocks> levels;
};
// No initial-exec model here: one such variable makes the loader place the
// library's whole thread storage in its small static room, and a host that
// loads the library late then fails to load it.
thread_local SPartSegments* t_part = nullptr;

}  // namespace

int CTqIsolineOverlay::AddLine(int level, double x1, double y1, double x2, double y2,
                               const CTqRectangle& clip) {
  return AddLine(level, x1, y1, x2, y2, clip, kNoEdge, kNoEdge);
}

int CTqIsolineOverlay::AddLine(int level, double x1, double y1, double x2, double y2,
                               const CTqRectangle& clip, int64_t edge1, int64_t edge2) {
  if (level < 0 || level >= int(m_searchGrids.size())) return 0;
  return _File(level, x1, y1, x2, y2, clip, edge1, edge2, false, _PartLists());
}

inline CTqIsolineOverlay::CEndBlocks* CTqIsolineOverlay::_PartLists() const {
  return t_part && t_part->owner == this ? t_part->levels.data() : nullptr;
}

[[gnu::always_inline]] inline int CTqIsolineOverlay::_File(int level, double x1, double y1, double x2,
                                                           double y2, const CTqRectangle& clip, int64_t edge1,
                                                           int64_t edge2, bool inside,
                                                           CEndBlocks* partLists) {
  int result = 0;
  if (inside || (m_parent && clip.x0 <= x1 && x1 <= clip.x1 && clip.x0 <= x2 && x2 <= clip.x1 &&
                 clip.y0 <= y1 && y1 <= clip.y1 && clip.y0 <= y2 && y2 <= clip.y1)) {
    // Wholly inside: what the clipping answers without moving a point.
    result = (x1 != x2 || y1 != y2) ? 1 : 0;
  } else {
    const double ax = x1, ay = y1, bx = x2, by = y2;
    result = ClipLine(&x1, &y1, &x2, &y2, clip);
    if (x1 != ax || y1 != ay) edge1 = kNoEdge;
    if (x2 != bx || y2 != by) edge2 = kNoEdge;
  }
  if (!result) return 0;
  if (CEndBlocks* list = _CompactList(level, partLists))
    list->Add(x1, y1, x2, y2, edge1, edge2);
  else
    m_searchGrids[size_t(level)]._AddEnds(
        SSegmentEnds{x1, y1, x2, y2, _StoredEdge(edge1), _StoredEdge(edge2)});
  return result;
}

template <typename T>
void CTqIsolineOverlay::_ContourCell(const double* x, const double* y, const T* z, const T* adjusted,
                                     int first, int end, int64_t columns, int j, int k, double margin,
                                     const CTqRectangle& clip) {
  // The names of the cell's sides, looked up by side + 1 rather than chosen
  // by a switch per end: which side an end lies on is a guess on noisy values.
  _ContourCorners<4, T>(x, y, z, adjusted, first, end, margin, clip, [&](int* names) {
    for (int side = 0; side < 4; ++side) names[side + 1] = _StoredEdge(_LatticeEdge(columns, j, k, side));
  });
}

// names (int* names) fills names[1 .. corners] when the element crosses a level.
template <int corners, typename T, class Names>
void CTqIsolineOverlay::_ContourCorners(const double* x, const double* y, const T* z, const T* adjusted,
                                        int first, int end, double margin, const CTqRectangle& clip,
                                        Names&& nameSides) {
  static_assert(corners == 3 || corners == 4, "triangles and quadrangles");
  static_assert(sizeof(int) == sizeof(int32_t), "stored names are ints");
  end = std::min(end, int(m_searchGrids.size()));  // no segments for levels beyond the lists
  first = std::max(first, 0);
  if (first >= end) return;
  // Only levels from the least corner value up to (not including) the
  // greatest cross an edge. A value that compares with nothing leaves every
  // level to the crossing test.
  T lo = z[0], hi = z[0];
  bool unordered = z[0] != z[0];
  for (int c = 1; c < corners; ++c) {
    lo = std::min(lo, z[c]);
    hi = std::max(hi, z[c]);
    unordered |= z[c] != z[c];
  }
  if (unordered) {
    lo = -std::numeric_limits<T>::infinity();
    hi = std::numeric_limits<T>::infinity();
  }
  // Most cells of a smooth field cross no level: they end here.
  uint64_t levels = tqcontour::LevelsWithin(adjusted + first, std::min(end - first, 64), lo, hi);
  if (!levels && end - first <= 64) return;
  CEndBlocks* const partLists = _PartLists();
  int names[corners + 1] = {int(kNoEdge)};
  nameSides(names);
  CIntersections cut;
  int named[4] = {int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge)};
  // The segments of level l, from edges gathered one way or the other.
  auto contour = [&](const auto& edges, int l, bool inside) __attribute__((always_inline)) {
    const int crossed = tqcontour::CrossEdges(edges, adjusted[l], &cut, named, margin, names);
    if (!crossed) return;
    if (inside) {
      if (CEndBlocks* list = _CompactList(l, partLists)) {
        list->AddCut(cut.x, cut.y, named, crossed == kSaddleCrossing);
        return;
      }
    }
    _File(l, cut.x[0], cut.y[0], cut.x[1], cut.y[1], clip, named[0], named[1], inside, partLists);
    if (crossed == kSaddleCrossing)
      _File(l, cut.x[2], cut.y[2], cut.x[3], cut.y[3], clip, named[2], named[3], inside, partLists);
  };
  if (!(levels & (levels - 1)) && end - first <= 64) {
    // One level: only its crossed edges are looked at, and each segment is
    // tested against the clip itself.
    contour(tqcontour::SCornerEdges<corners, T>{x, y, z}, first + __builtin_ctzll(levels), false);
    return;
  }
  tqcontour::SEdges<corners, T> edges;
  tqcontour::PrepareEdges<corners, T>(x, y, z, edges);
  // Every crossing lies on an edge, within rounding of its corners: a cell
  // inside the clip by more than that needs no test per segment.
  double left = x[0], right = x[0], bottom = y[0], top = y[0];
  for (int c = 1; c < corners; ++c) {
    left = std::min(left, x[c]);
    right = std::max(right, x[c]);
    bottom = std::min(bottom, y[c]);
    top = std::max(top, y[c]);
  }
  const double mx = 1e-12 * std::max({std::fabs(left), std::fabs(right), 1.0});
  const double my = 1e-12 * std::max({std::fabs(bottom), std::fabs(top), 1.0});
  const bool inside =
      m_parent && clip.x0 < left - mx && right + mx < clip.x1 && clip.y0 < bottom - my && top + my < clip.y1;
  // The levels 64 at a time.
  for (int base = first;;) {
    for (; levels; levels &= levels - 1) contour(edges, base + __builtin_ctzll(levels), inside);
    base += 64;
    if (base >= end) return;
    levels = tqcontour::LevelsWithin(adjusted + base, std::min(end - base, 64), lo, hi);
  }
}

void CTqIsolineOverlay::_ContourLatticeCell(const double* x, const double* y, const double* z,
                                            const double* adjusted, int first, int end, int64_t columns,
                                            int j, int k, double margin, const CTqRectangle& clip) {
  _ContourCell(x, y, z, adjusted, first, end, columns, j, k, margin, clip);
}

void CTqIsolineOverlay::_ContourLatticeCell(const double* x, const double* y, const float* z,
                                            const float* adjusted, int first, int end, int64_t columns, int j,
                                            int k, double margin, const CTqRectangle& clip) {
  _ContourCell(x, y, z, adjusted, first, end, columns, j, k, margin, clip);
}

void CTqIsolineOverlay::_ContourNamedElement(int corners, const double* x, const double* y, const double* z,
                                             const double* adjusted, int first, int end, const int* names,
                                             double margin, const CTqRectangle& clip) {
  auto given = [names, corners](int* to) { std::copy(names + 1, names + 1 + corners, to + 1); };
  if (corners == 3)
    _ContourCorners<3, double>(x, y, z, adjusted, first, end, margin, clip, given);
  else if (corners == 4)
    _ContourCorners<4, double>(x, y, z, adjusted, first, end, margin, clip, given);
}

// ---------------------------------------------------------------------------
// Lattices traced line by line

namespace {

// Bit i for each of the n values (at most 64) at or below the level, compared
// in the level's type.
inline uint64_t BelowBits(const double* v, int n, double level) {
  uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128d l = _mm_set1_pd(level);
  for (; i + 2 <= n; i += 2)
    bits |= uint64_t(unsigned(_mm_movemask_pd(_mm_cmple_pd(_mm_loadu_pd(v + i), l)))) << i;
#endif
  for (; i < n; ++i) bits |= uint64_t(v[i] <= level) << i;
  return bits;
}

inline uint64_t BelowBits(const float* v, int n, float level) {
  uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128 l = _mm_set1_ps(level);
  for (; i + 4 <= n; i += 4)
    bits |= uint64_t(unsigned(_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(v + i), l)))) << i;
#endif
  for (; i < n; ++i) bits |= uint64_t(v[i] <= level) << i;
  return bits;
}

// Floats against a double level: a float is at or below the level exactly
// when it is at or below the greatest float that is (finite values).
inline uint64_t BelowBits(const float* v, int n, double level) {
  if (!(level == level)) return 0;
  float below = float(level);
  if (double(below) > level) below = std::nextafter(below, -HUGE_VALF);
  return BelowBits(v, n, below);
}

// Working memory of tracing one level, kept from call to call on a thread.
struct STraceScratch {
  using SPoint = CTqIsolineVertices::SPoint;
  // Bit j of a row: edge j of the lattice row has been passed by a line.
  // Horizontal edges (j, k) from node (j, k) to (j + 1, k) in rows 0 .. rows,
  // vertical edges (j, k) from node (j, k) to (j, k + 1) in rows 0 .. rows - 1.
  std::vector<uint64_t> across, up;
  std::vector<uint64_t> below[2];  // bit j: node j of a row at or below the level
  std::vector<uint64_t> valid[2];  // bit j: node j of a row has a value (with delete values)
  std::vector<SPoint> forward, backward;

  // What one level left larger than ordinary is given back.
  void EndCall() {
    constexpr size_t kKeep = size_t(64) << 20;
    const size_t held = (across.capacity() + up.capacity()) * sizeof(uint64_t) +
                        (forward.capacity() + backward.capacity()) * sizeof(SPoint);
    if (held <= kKeep) return;
    std::vector<uint64_t>().swap(across);
    std::vector<uint64_t>().swap(up);
    std::vector<SPoint>().swap(forward);
    std::vector<SPoint>().swap(backward);
  }
};

// This thread's working memory of tracing. Only a pointer lives in thread
// storage: the library's thread variables must fit the little static room a
// library loaded later by a host gets.
STraceScratch& TraceScratch() {
  static thread_local std::unique_ptr<STraceScratch> scratch;
  if (!scratch) scratch = std::make_unique<STraceScratch>();
  return *scratch;
}

// One level of a lattice traced: every line is followed through the cells
// from the first of its segments that a walk row after row, cell after cell,
// meets, forwards and (when it does not close) backwards, so the polylines
// come out in the order of their first segments and run from that segment's
// begin to its end, as the chaining gives them. Every cell is cut by the
// same finder as the cell walk; false where the chaining would not join by
// edge names (an end near a node, two crossings of one edge that are not the
// same point, a point outside the clip, a segment that is a point).
template <class SLattice, typename T>
class CLevelTrace {
 public:
  using SPoint = CTqIsolineVertices::SPoint;
  using V = std::remove_cv_t<std::remove_pointer_t<decltype(SLattice::values)>>;

  CLevelTrace(const SLattice& lattice, T level, double margin, const CTqRectangle& clip, STraceScratch& s)
      : m_l(lattice), m_level(level), m_margin(margin), m_clip(clip), m_s(s) {
    m_words = size_t(lattice.columns + 1 + 63) / 64 + 1;  // one spare word reads as zero
  }

  bool Run(double isoLevel, CTqIsolineOverlay::CLineList& lines, CTqBlockArena& arena) {
    const int C = m_l.columns, R = m_l.rows;
    m_s.across.assign(m_words * size_t(R + 1), 0);
    m_s.up.assign(m_words * size_t(R), 0);
    for (auto& b : m_s.below) b.assign(m_words, 0);
    for (auto& b : m_s.valid) b.assign(m_words, 0);
    _RowBits(0, m_s.below[0], m_s.valid[0]);
    const size_t cellWords = size_t(C + 63) / 64;
    const unsigned tail = unsigned(C & 63);
    for (int k = 0; k < R; ++k) {
      const std::vector<uint64_t>& b0 = m_s.below[k & 1];
      std::vector<uint64_t>& b1 = m_s.below[(k + 1) & 1];
      const std::vector<uint64_t>& a0 = m_s.valid[k & 1];
      std::vector<uint64_t>& a1 = m_s.valid[(k + 1) & 1];
      _RowBits(k + 1, b1, a1);
      const uint64_t* h0 = &m_s.across[size_t(k) * m_words];
      const uint64_t* h1 = h0 + m_words;
      const uint64_t* v = &m_s.up[size_t(k) * m_words];
      for (size_t w = 0; w < cellWords; ++w) {
        // The cells of the word with a crossed edge that no line passed yet.
        auto fresh = [&] {
          const uint64_t c0 = b0[w] ^ ((b0[w] >> 1) | (b0[w + 1] << 63));
          const uint64_t c1 = b1[w] ^ ((b1[w] >> 1) | (b1[w + 1] << 63));
          const uint64_t u = (b0[w] ^ b1[w]) & ~v[w], un = (b0[w + 1] ^ b1[w + 1]) & ~v[w + 1];
          uint64_t f = (c0 & ~h0[w]) | (c1 & ~h1[w]) | u | ((u >> 1) | (un << 63));
          if (w + 1 == cellWords && tail) f &= (uint64_t(1) << tail) - 1;
          // Only cells whose four corners have values.
          if (m_l.hasDelete)
            f &= a0[w] & ((a0[w] >> 1) | (a0[w + 1] << 63)) & a1[w] & ((a1[w] >> 1) | (a1[w + 1] << 63));
          return f;
        };
        for (uint64_t f = fresh(); f;) {
          const int i = __builtin_ctzll(f);
          if (!_Start(int(w * 64) + i, k, isoLevel, lines, arena)) return false;
          f = fresh() & ((~uint64_t(0) << i) << 1);
        }
      }
    }
    return true;
  }

 private:
  // Row k's nodes at or below the level and, with delete values, those with a value.
  void _RowBits(int k, std::vector<uint64_t>& bits, std::vector<uint64_t>& valid) const {
    const V* row = m_l.values + size_t(k) * m_l.stride;
    const int n = m_l.columns + 1;
    for (size_t w = 0; w * 64 < size_t(n); ++w) {
      const int j0 = int(w * 64), count = std::min(n - j0, 64);
      bits[w] = BelowBits(row + j0, count, m_level);
      if (!m_l.hasDelete) continue;
      uint64_t word = 0;
      for (int i = 0; i < count; ++i) word |= uint64_t(!TqIsDeleteValue(row[j0 + i], m_l.deleteValue)) << i;
      valid[w] = word;
    }
  }
  bool _Present(int j, int k) const {
    const V* row = m_l.values + size_t(k) * m_l.stride;
    const V* next = row + m_l.stride;
    const V d = m_l.deleteValue;
    return !(TqIsDeleteValue(row[j], d) || TqIsDeleteValue(row[j + 1], d) || TqIsDeleteValue(next[j], d) ||
             TqIsDeleteValue(next[j + 1], d));
  }

  // A cell's values and which of its edges the level crosses, as the finder
  // takes them; `saddle` as the finder's point swap when all four are.
  struct SCell {
    T z[4];
    unsigned below, crossed;
    int saddle;
  };
  [[gnu::always_inline]] void _Load(int j, int k, SCell& c) const {
    const V* row = m_l.values + size_t(k) * m_l.stride;
    const V* next = row + m_l.stride;
    c.z[0] = T(row[j]);
    c.z[1] = T(row[j + 1]);
    c.z[2] = T(next[j + 1]);
    c.z[3] = T(next[j]);
    const T level = m_level;
    c.below = unsigned(c.z[0] <= level) | unsigned(c.z[1] <= level) << 1 | unsigned(c.z[2] <= level) << 2 |
              unsigned(c.z[3] <= level) << 3;
    c.crossed = c.below ^ ((c.below >> 1) | ((c.below & 1u) << 3));
    c.saddle = 0;
    if (c.crossed == unsigned(CTqIMapOverlay::kSaddleCrossing)) {
      const T mean = (c.z[0] + c.z[1] + c.z[2] + c.z[3]) / T(4);
      c.saddle = 2 * int((mean - level) * (c.z[0] - level) < T(0));
    }
  }
  // The finder's number of the point on crossed edge p: the segments run
  // from point 0 to 1 and from 2 to 3.
  [[gnu::always_inline]] static int _Number(const SCell& c, int p) {
    const int flip = int(!(c.below & 1u));  // corner 0 above the level
    if (c.crossed != unsigned(CTqIMapOverlay::kSaddleCrossing))
      return int(p != __builtin_ctz(c.crossed)) ^ flip;
    const int n = p ^ flip;
    return n ^ (c.saddle & -(n & 1));
  }
  // The point on crossed edge p as the finder computes it (with rising axes
  // it walks each edge from its left or lower node); false where the finder
  // names no side (the point lies within the margin of a node).
  [[gnu::always_inline]] bool _Point(int j, int k, const SCell& c, int p, double& x, double& y) const {
    static constexpr int kA[4] = {0, 1, 3, 0}, kB[4] = {1, 2, 2, 3};
    const int a = kA[p], b = kB[p];
    const T t = (m_level - c.z[a]) / (c.z[b] - c.z[a]);
    const double cx[4] = {m_l.xs[j], m_l.xs[j + 1], m_l.xs[j + 1], m_l.xs[j]};
    const double cy[4] = {m_l.ys[k], m_l.ys[k], m_l.ys[k + 1], m_l.ys[k + 1]};
    x = cx[a] + t * (cx[b] - cx[a]);
    y = cy[a] + t * (cy[b] - cy[a]);
    return (t > m_margin) & (t < 1 - m_margin);
  }
  // Where the line entering cell (j, k) through side `entry` leaves it: the
  // side and the point; -1 where the cell is not crossed there or the finder
  // would name no side.
  [[gnu::always_inline]] int _Exit(int j, int k, int entry, double& x, double& y) const {
    SCell c;
    _Load(j, k, c);
    if (!(c.crossed >> entry & 1u)) return -1;
    int exit = 0;
    if (c.crossed != unsigned(CTqIMapOverlay::kSaddleCrossing)) {
      exit = __builtin_ctz(c.crossed & ~(1u << entry));
    } else {
      const int want = _Number(c, entry) ^ 1;
      while (_Number(c, exit) != want) ++exit;
    }
    return _Point(j, k, c, exit, x, y) ? exit : -1;
  }

  // The word and bit of side `side` of cell (j, k) among the marks.
  [[gnu::always_inline]] uint64_t& _Word(int j, int k, int side, uint64_t& bit) const {
    if (side == 1) ++j;
    if (side == 2) ++k;
    bit = uint64_t(1) << (j & 63);
    std::vector<uint64_t>& marks = (side & 1) ? m_s.up : m_s.across;
    return marks[size_t(k) * m_words + size_t(j >> 6)];
  }
  [[gnu::always_inline]] bool _Passed(int j, int k, int side) const {
    uint64_t bit = 0;
    return _Word(j, k, side, bit) & bit;
  }
  [[gnu::always_inline]] void _Pass(int j, int k, int side) const {
    uint64_t bit = 0;
    _Word(j, k, side, bit) |= bit;
  }
  // One number per edge of the lattice.
  int64_t _Edge(int j, int k, int side) const {
    if (side == 1) ++j;
    if (side == 2) ++k;
    return ((int64_t(k) * (m_l.columns + 1) + j) << 1) | (side & 1);
  }
  bool _InClip(double x, double y) const {
    return m_clip.x0 <= x && x <= m_clip.x1 && m_clip.y0 <= y && y <= m_clip.y1;
  }
  static bool _Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

  // Starts the lines of the cell's segments that no line passed yet.
  bool _Start(int j, int k, double isoLevel, CTqIsolineOverlay::CLineList& lines, CTqBlockArena& arena) {
    SCell c;
    _Load(j, k, c);
    if (!c.crossed) return false;
    // The crossed edges by the finder's number of their points.
    int byNumber[4] = {-1, -1, -1, -1};
    for (int p = 0; p < 4; ++p)
      if (c.crossed >> p & 1u) byNumber[_Number(c, p)] = p;
    const int segments = c.crossed == unsigned(CTqIMapOverlay::kSaddleCrossing) ? 2 : 1;
    for (int s = 0; s < segments; ++s) {
      const int sa = byNumber[2 * s], sb = byNumber[2 * s + 1];
      if (sa < 0 || sb < 0) return false;
      const bool pa = _Passed(j, k, sa), pb = _Passed(j, k, sb);
      if (pa != pb) return false;
      if (pa) continue;
      double ax = 0, ay = 0, bx = 0, by = 0;
      if (!_Point(j, k, c, sa, ax, ay) || !_Point(j, k, c, sb, bx, by)) return false;
      if ((ax == bx && ay == by) || !_InClip(ax, ay) || !_InClip(bx, by)) return false;
      _Pass(j, k, sa);
      _Pass(j, k, sb);
      std::vector<SPoint>& forward = m_s.forward;
      std::vector<SPoint>& backward = m_s.backward;
      forward.clear();
      backward.clear();
      forward.push_back({ax, ay});
      forward.push_back({bx, by});
      const int ahead = _Follow(j, k, sb, {bx, by}, forward, _Edge(j, k, sa), {ax, ay});
      if (ahead < 0) return false;
      const bool closed = ahead == 1;
      if (!closed && _Follow(j, k, sa, {ax, ay}, backward, CTqIsolineOverlay::kNoEdge, {}) != 0) return false;
      // The vertices in room of their own size: the backward run turned, then the forward one.
      const size_t n = backward.size() + forward.size();
      auto* points = static_cast<SPoint*>(arena.Allocate(n * sizeof(SPoint), alignof(SPoint)));
      std::reverse_copy(backward.begin(), backward.end(), points);
      std::copy(forward.begin(), forward.end(), points + backward.size());
      auto* line = arena.New<CTqIsolineOverlay::CIsoPolyLine>(&arena);
      line->m_level = isoLevel;
      line->m_vertices.Adopt(points, 0, n, n);
      line->m_closed = closed;
      lines.push_back(line);
    }
    return true;
  }

  // Follows the line leaving cell (j, k) through `side` at point `at`,
  // appending the points it passes to `out`: 1 when it comes back to the
  // edge `close` at point `first` (the line is a ring), 0 when it leaves the
  // lattice, -1 where the chaining would not join by names.
  int _Follow(int j, int k, int side, SPoint at, std::vector<SPoint>& out, int64_t close,
              SPoint first) const {
    for (;;) {
      int entry = 0;
      switch (side) {
        case 0:
          if (k == 0) return 0;
          --k;
          entry = 2;
          break;
        case 1:
          if (j + 1 == m_l.columns) return 0;
          ++j;
          entry = 3;
          break;
        case 2:
          if (k + 1 == m_l.rows) return 0;
          ++k;
          entry = 0;
          break;
        default:
          if (j == 0) return 0;
          --j;
          entry = 1;
          break;
      }
      // A cell with a missing corner is not contoured: the line ends.
      if (m_l.hasDelete && !_Present(j, k)) return 0;
      double x = 0, y = 0;
      const int exit = _Exit(j, k, entry, x, y);
      if (exit < 0 || (x == at.x && y == at.y)) return -1;
      if (_Passed(j, k, exit)) {
        if (_Edge(j, k, exit) != close) return -1;
        return _Same(x, first.x) && _Same(y, first.y) ? 1 : -1;
      }
      if (!_InClip(x, y)) return -1;
      _Pass(j, k, exit);
      out.push_back({x, y});
      at = {x, y};
      side = exit;
    }
  }

  const SLattice& m_l;
  const T m_level;
  const double m_margin;
  const CTqRectangle& m_clip;
  STraceScratch& m_s;
  size_t m_words = 0;
};

}  // namespace

template <typename V, typename T>
bool CTqIsolineOverlay::_TraceLattice(const SLattice<V>& lattice, const T* adjusted, int count, double margin,
                                      const CTqRectangle& clip) {
  const int C = lattice.columns, R = lattice.rows;
  // Without a chart every segment goes through the clipping; names beyond 32
  // bits are not kept, and the chaining then goes by position.
  if (!_TraceAllowed(count) || 2 * ((int64_t(R) + 1) * (int64_t(C) + 1)) + 1 > INT32_MAX) return false;
  // Rising axes, so that every cell walks its edges as _Exit does.
  for (int j = 0; j < C; ++j)
    if (!(lattice.xs[j] < lattice.xs[j + 1])) return false;
  for (int k = 0; k < R; ++k)
    if (!(lattice.ys[k] < lattice.ys[k + 1])) return false;
  // Without delete values, every value a number (with them, others leave their cells out).
  for (int k = 0; k <= R && !lattice.hasDelete; ++k) {
    const V* row = lattice.values + size_t(k) * lattice.stride;
    bool finite = true;
    for (int j = 0; j <= C; ++j) finite &= bool(std::isfinite(row[j]));
    if (!finite) return false;
  }
  std::vector<CLineList> lines(static_cast<size_t>(count));
  std::vector<std::unique_ptr<CTqBlockArena>> arenas(static_cast<size_t>(count));
  std::vector<unsigned char> traced(static_cast<size_t>(count), 0);
  // A level costs about a pass over the cells plus its lines: levels go to
  // the threads as they come free.
  const int threads = count > 1 ? TqThreadsFor(size_t(C) * size_t(R) * size_t(count), size_t(1) << 20) : 1;
  TqParallelFor(count, threads, [&](int l) {
    STraceScratch& scratch = TraceScratch();
    arenas[size_t(l)] = std::make_unique<CTqBlockArena>();
    CLevelTrace<SLattice<V>, T> trace(lattice, adjusted[l], margin, clip, scratch);
    traced[size_t(l)] =
        trace.Run(m_searchGrids[size_t(l)].GetIsoLevel(), lines[size_t(l)], *arenas[size_t(l)]);
    scratch.EndCall();
  });
  for (unsigned char ok : traced) {
    if (!ok) {
      _DeleteLines(lines, arenas);
      return false;
    }
  }
  _KeepTraced(lines, arenas);
  return true;
}

bool CTqIsolineOverlay::_TraceAllowed(int count) const {
  if (!m_parent || count > int(m_searchGrids.size())) return false;
  for (int l = 0; l < count; ++l) {
    const CSegmentSearchGrid& grid = m_searchGrids[size_t(l)];
    if (!grid.m_cells || !grid.m_ends.empty() || !grid.m_segments.empty() || grid.m_chained ||
        (size_t(l) < m_early.size() && m_early[size_t(l)]))
      return false;
  }
  return true;
}

void CTqIsolineOverlay::_KeepTraced(std::vector<CLineList>& lines,
                                    std::vector<std::unique_ptr<CTqBlockArena>>& arenas) {
  const size_t levels = m_searchGrids.size();
  if (m_early.size() != levels) {
    m_early.assign(levels, false);
    m_earlyLines.resize(levels);
    m_earlyArenas.resize(levels);
  }
  for (size_t l = 0; l < std::min(lines.size(), levels); ++l) {
    m_early[l] = true;
    m_earlyLines[l] = std::move(lines[l]);
    m_earlyArenas[l] = l < arenas.size() ? std::move(arenas[l]) : nullptr;
  }
}

template <typename V, typename T>
void CTqIsolineOverlay::_ContourLatticeAny(const SLattice<V>& lattice, const T* adjusted, int count,
                                           double margin, const CTqRectangle& clip) {
  count = std::min(count, int(m_searchGrids.size()));
  const int C = lattice.columns, R = lattice.rows;
  if (count <= 0 || C < 1 || R < 1) return;
  if (_TraceLattice(lattice, adjusted, count, margin, clip)) return;
  // Cell by cell, rows in parts on the threads.
  _WalkInParts(
      R,
      [&](int firstRow, int lastRow) {
        for (int k = firstRow; k < lastRow; ++k) {
          const V* row = lattice.values + size_t(k) * lattice.stride;
          const V* next = row + lattice.stride;
          for (int j = 0; j < C; ++j) {
            const V v[4] = {row[j], row[j + 1], next[j + 1], next[j]};
            if (lattice.hasDelete &&
                (TqIsDeleteValue(v[0], lattice.deleteValue) || TqIsDeleteValue(v[1], lattice.deleteValue) ||
                 TqIsDeleteValue(v[2], lattice.deleteValue) || TqIsDeleteValue(v[3], lattice.deleteValue)))
              continue;
            const double x[4] = {lattice.xs[j], lattice.xs[j + 1], lattice.xs[j + 1], lattice.xs[j]};
            const double y[4] = {lattice.ys[k], lattice.ys[k], lattice.ys[k + 1], lattice.ys[k + 1]};
            const T z[4] = {T(v[0]), T(v[1]), T(v[2]), T(v[3])};
            _ContourCell<T>(x, y, z, adjusted, 0, count, C, j, k, margin, clip);
          }
        }
      },
      size_t(C));
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<double>& lattice, const double* adjusted, int count,
                                        double margin, const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, margin, clip);
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<float>& lattice, const float* adjusted, int count,
                                        double margin, const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, margin, clip);
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<float>& lattice, const double* adjusted, int count,
                                        double margin, const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, margin, clip);
}

void CTqIsolineOverlay::_WalkInParts(int count, const std::function<void(int first, int last)>& walk,
                                     size_t itemWork) {
  if (count <= 0) return;
  // A thread's share is worth the hand-over from about 32k cells on.
  const int threads = count > 1 ? TqThreadsFor(size_t(count) * std::max<size_t>(itemWork, 1), 32768) : 1;
  if (threads <= 1) {
    walk(0, count);
    return;
  }
  // Several parts per thread, handed out as threads come free: the parts of
  // a field rarely cost the same, and a thread that other work holds off its
  // core delays only its part.
  const int parts = std::min(count, 4 * threads);
  std::vector<SPartSegments> collected(size_t(parts), SPartSegments{this, {}});
  TqParallelFor(parts, threads, [&](int p) {
    SPartSegments& part = collected[size_t(p)];
    part.levels.resize(m_searchGrids.size());
    SPartSegments* const outer = t_part;
    t_part = &part;
    try {
      walk(int(int64_t(count) * p / parts), int(int64_t(count) * (p + 1) / parts));
    } catch (...) {
      t_part = outer;
      throw;
    }
    t_part = outer;
  });
  // Handing the blocks over copies only their addresses.
  for (size_t k = 0; k < m_searchGrids.size(); ++k)
    for (SPartSegments& part : collected) m_searchGrids[k]._AddEnds(part.levels[k]);
}
