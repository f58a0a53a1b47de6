#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstring>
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
  _ContourHeldLattice();
  if (level < 0 || level >= int(m_searchGrids.size())) return 0;
  // A host's names are numbers >= 0; the library's own forms below kNoEdge are not its to give.
  return _File(level, x1, y1, x2, y2, clip, edge1 < 0 ? kNoEdge : edge1, edge2 < 0 ? kNoEdge : edge2, false,
               _PartLists());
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
    // Wholly inside: what the clipping answers without moving a point; a
    // point that links two named edges is kept.
    result = (x1 != x2 || y1 != y2 || ((edge1 | edge2) >= 0 && edge1 != edge2)) ? 1 : 0;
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
                                     int first, int end, int64_t columns, int j, int k,
                                     const CTqRectangle& clip) {
  // The names of the cell's sides, looked up by side + 1 rather than chosen
  // by a switch per end: which side an end lies on is a guess on noisy values.
  _ContourCorners<4, T>(x, y, z, adjusted, first, end, clip, [&](int* names) {
    for (int side = 0; side < 4; ++side) names[side + 1] = _StoredEdge(_LatticeEdge(columns, j, k, side));
  });
}

// names (int* names) fills names[1 .. corners] when the element crosses a level.
template <int corners, typename T, class Names>
void CTqIsolineOverlay::_ContourCorners(const double* x, const double* y, const T* z, const T* adjusted,
                                        int first, int end, const CTqRectangle& clip, Names&& nameSides) {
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
  int names[corners + 1];
  std::fill(names, names + corners + 1, int(kNoEdge));
  nameSides(names);
  CIntersections cut;
  int named[4] = {int(kNoEdge), int(kNoEdge), int(kNoEdge), int(kNoEdge)};
  // The segments of level l, from edges gathered one way or the other.
  auto contour = [&](const auto& edges, int l, bool inside) __attribute__((always_inline)) {
    const int crossed = tqcontour::CrossEdges(edges, adjusted[l], &cut, named, names);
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
  const auto [left, right, bottom, top] = tqcontour::CornerBox<corners>(x, y);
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
                                            int j, int k, const CTqRectangle& clip) {
  _ContourHeldLattice();
  _ContourCell(x, y, z, adjusted, first, end, columns, j, k, clip);
}

void CTqIsolineOverlay::_ContourLatticeCell(const double* x, const double* y, const float* z,
                                            const float* adjusted, int first, int end, int64_t columns, int j,
                                            int k, const CTqRectangle& clip) {
  _ContourHeldLattice();
  _ContourCell(x, y, z, adjusted, first, end, columns, j, k, clip);
}

void CTqIsolineOverlay::_ContourNamedElement(int corners, const double* x, const double* y, const double* z,
                                             const double* adjusted, int first, int end, const int* names,
                                             const CTqRectangle& clip) {
  _ContourHeldLattice();
  // The caller's names are numbers >= 0 or none.
  auto given = [names, corners](int* to) {
    for (int p = 1; p <= corners; ++p) to[p] = names[p] < 0 ? int(kNoEdge) : names[p];
  };
  if (corners == 3)
    _ContourCorners<3, double>(x, y, z, adjusted, first, end, clip, given);
  else if (corners == 4)
    _ContourCorners<4, double>(x, y, z, adjusted, first, end, clip, given);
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
  // The edges a line has passed, row after row: bit j of a row's first
  // words the edge from node (j, k) to (j + 1, k), of its second words the
  // edge from (j, k) to (j, k + 1).
  std::vector<uint64_t> marks;
  // Row after row, bit j: node j of the row at or below the level.
  std::vector<uint64_t> below;
  // Points of one run of a line, in room that grows and is never cleared.
  struct SRun {
    std::unique_ptr<SPoint[]> points;
    size_t size = 0, room = 0;
    // Room for at least twice the points held.
    [[gnu::noinline]] void Grow() {
      const size_t more = std::max<size_t>(2 * room, 256);
      std::unique_ptr<SPoint[]> bigger(new SPoint[more]);
      std::copy(points.get(), points.get() + size, bigger.get());
      points = std::move(bigger);
      room = more;
    }
    void Push(SPoint p) {
      if (size == room) Grow();
      points[size++] = p;
    }
    const SPoint* begin() const { return points.get(); }
    const SPoint* end() const { return points.get() + size; }
  };
  SRun forward, backward;

  // What one level left larger than ordinary is given back.
  void EndCall() {
    constexpr size_t kKeep = size_t(64) << 20;
    const size_t held = (marks.capacity() + below.capacity()) * sizeof(uint64_t) +
                        (forward.room + backward.room) * sizeof(SPoint);
    if (held <= kKeep) return;
    std::vector<uint64_t>().swap(marks);
    std::vector<uint64_t>().swap(below);
    forward = SRun();
    backward = SRun();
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

// The finder's number of the point on crossed edge p of a cell whose corners
// at or below the level are `below` (bit i: corner i), `saddle` 2 where the
// finder swaps the points of a saddle, else 0: the segments run from point 0
// to 1 and from 2 to 3.
constexpr int FinderNumber(unsigned below, int saddle, int p) {
  const unsigned crossed = below ^ ((below >> 1) | ((below & 1u) << 3));
  const int flip = int(!(below & 1u));  // corner 0 above the level
  if (crossed != unsigned(CTqIMapOverlay::kSaddleCrossing)) return int(p != __builtin_ctz(crossed)) ^ flip;
  const int n = p ^ flip;
  return n ^ (saddle & -(n & 1));
}

// Bits j and j + 1 of a row of node bits (the row's spare word keeps the read inside it).
[[gnu::always_inline]] inline unsigned NodePair(const unsigned char* row, int j) {
  static_assert(std::endian::native == std::endian::little, "bit j of a row lies in its byte j / 8");
  uint64_t word = 0;
  std::memcpy(&word, row + (j >> 3), sizeof word);
  return unsigned(word >> (j & 7)) & 3u;
}

// A cell's shape as the walk reads it from two rows of node bits: bits 0 and
// 1 its lower nodes (j, j + 1), bits 2 and 3 its upper ones, then whether the
// finder swaps the points of a saddle. The two saddles: lower 01 upper 10,
// and lower 10 upper 01.
constexpr unsigned kSaddleShapes = (1u << 9) | (1u << 6);
// The finder's corners (counter-clockwise from (j, k)) below the level.
constexpr unsigned CornersOfShape(unsigned shape) {
  return (shape & 3u) | (shape >> 1 & 4u) | (shape << 1 & 8u);
}

// What the walk looks up by shape: where a line entering through a side
// leaves (-1 where that side is not crossed), and the segments a cell starts,
// each as the sides of its first and second point.
struct SShapeTables {
  signed char exit[16][2][4];
  signed char segments[16][2];
  signed char ends[16][2][4];
  constexpr SShapeTables() : exit{}, segments{}, ends{} {
    for (unsigned shape = 0; shape < 16; ++shape) {
      const unsigned below = CornersOfShape(shape);
      const unsigned crossed = below ^ ((below >> 1) | ((below & 1u) << 3));
      for (int s = 0; s < 2; ++s) {
        for (int entry = 0; entry < 4; ++entry) {
          exit[shape][s][entry] = -1;
          if (!(crossed >> entry & 1u)) continue;
          const int want = FinderNumber(below, 2 * s, entry) ^ 1;
          for (int p = 0; p < 4; ++p)
            if (p != entry && (crossed >> p & 1u) && FinderNumber(below, 2 * s, p) == want)
              exit[shape][s][entry] = static_cast<signed char>(p);
        }
        for (int n = 0; n < 4; ++n) ends[shape][s][n] = -1;
        for (int p = 0; p < 4; ++p)
          if (crossed >> p & 1u) ends[shape][s][FinderNumber(below, 2 * s, p)] = static_cast<signed char>(p);
        segments[shape][s] = static_cast<signed char>(crossed == 15u ? 2 : crossed ? 1 : 0);
      }
    }
  }
};
constexpr SShapeTables kShapes;

// The words of a row of node bits for a lattice of `columns` cells to a row:
// one spare word reads as zero.
inline size_t RowWords(int columns) { return size_t(columns + 1 + 63) / 64 + 1; }

// Row after row (RowWords apart), bit j: node j of the row has a value (no
// delete value); the same for every level, so found once.
template <class SLattice>
std::vector<uint64_t> ValidBits(const SLattice& l) {
  const size_t words = RowWords(l.columns);
  std::vector<uint64_t> bits(words * (size_t(l.rows) + 1), 0);
  const int n = l.columns + 1;
  for (int k = 0; k <= l.rows; ++k) {
    const auto* row = l.values + size_t(k) * l.stride;
    uint64_t* out = bits.data() + size_t(k) * words;
    for (int j = 0; j < n; ++j) out[j >> 6] |= uint64_t(!TqIsDeleteValue(row[j], l.deleteValue)) << (j & 63);
  }
  return bits;
}

// One level of a lattice traced: every line is followed through the cells
// from the first of its segments that a walk row after row, cell after cell,
// meets, forwards and (when it does not close) backwards, so the polylines
// come out in the order of their first segments and run from that segment's
// begin to its end, as the chaining gives them. Every cell is cut as the
// finder of the cell walk cuts it, and a line goes on through the side its
// segment ends on, as the chaining joins ends by the name of their side;
// false where a line leaves the clip.
template <class SLattice, typename T>
class CLevelTrace {
 public:
  using SPoint = CTqIsolineVertices::SPoint;
  using V = std::remove_cv_t<std::remove_pointer_t<decltype(SLattice::values)>>;

  // valid: with delete values, ValidBits of the lattice.
  CLevelTrace(const SLattice& lattice, T level, const CTqRectangle& clip, STraceScratch& s,
              const uint64_t* valid)
      : m_l(lattice), m_level(level), m_s(s), m_valid(valid) {
    m_words = RowWords(lattice.columns);
    // Each side of a cell: its corners (walked from the left or lower node,
    // with rising axes, as the finder walks them), its axes, and its mark:
    // across (even sides) or up (odd) of the node this far from the cell's own.
    static constexpr int kA[4] = {0, 1, 3, 0}, kB[4] = {1, 2, 2, 3};
    static constexpr int kCornerJ[4] = {0, 1, 1, 0}, kCornerK[4] = {0, 0, 1, 1};
    static constexpr int kMarkJ[4] = {0, 1, 0, 0}, kMarkK[4] = {0, 0, 1, 0};
    const ptrdiff_t stride = ptrdiff_t(lattice.stride);
    auto offset = [stride](int corner) { return kCornerK[corner] * stride + kCornerJ[corner]; };
    for (int p = 0; p < 4; ++p) {
      SSide& side = m_sides[p];
      side.from = int(offset(kA[p]));
      side.to = int(offset(kB[p]));
      // Even sides run along x at row k or k + 1, odd ones along y at column j + 1 or j.
      side.fixed = (p & 1) ? kCornerJ[kA[p]] : kCornerK[kA[p]];
      side.along = (p & 1) ? lattice.ys : lattice.xs;
      side.across = (p & 1) ? lattice.xs : lattice.ys;
      side.markJ = kMarkJ[p];
      side.markWord = int(size_t(kMarkK[p]) * 2 * m_words + size_t(p & 1) * m_words);
    }
    m_inClip.x0 = clip.x0;
    m_inClip.x1 = clip.x1;
    m_inClip.y0 = clip.y0;
    m_inClip.y1 = clip.y1;
    if (lattice.mapped) {
      // The lattice lies in the clip where its four corners do, to within
      // rounding; else every mapped point is tested.
      bool all = true;
      for (const int j : {0, lattice.columns})
        for (const int k : {0, lattice.rows}) {
          double x = j, y = k;
          _Map(lattice, x, y);
          const double mx = 1e-12 * std::max({std::fabs(clip.x0), std::fabs(clip.x1), 1.0});
          const double my = 1e-12 * std::max({std::fabs(clip.y0), std::fabs(clip.y1), 1.0});
          all = all && clip.x0 - mx <= x && x <= clip.x1 + mx && clip.y0 - my <= y && y <= clip.y1 + my;
        }
      m_inClip.all = all;
      return;
    }
    // Every crossing lies on an edge, within rounding of its nodes: the
    // cells inside the clip by more than that need no test per point.
    const double left = lattice.xs[0], right = lattice.xs[lattice.columns];
    const double bottom = lattice.ys[0], top = lattice.ys[lattice.rows];
    const double mx = 1e-12 * std::max({std::fabs(left), std::fabs(right), 1.0});
    const double my = 1e-12 * std::max({std::fabs(bottom), std::fabs(top), 1.0});
    _Inner(lattice.xs, lattice.columns, clip.x0, clip.x1, mx, m_inClip.innerJ, m_inClip.innerColumns);
    _Inner(lattice.ys, lattice.rows, clip.y0, clip.y1, my, m_inClip.innerK, m_inClip.innerRows);
  }

  bool Run(double isoLevel, CTqIsolineOverlay::CLineList& lines, CTqBlockArena& arena) {
    const int C = m_l.columns, R = m_l.rows;
    // Row k of the marks: the across edges of its nodes, then the up edges.
    m_s.marks.assign(2 * m_words * size_t(R + 1), 0);
    m_marks = m_s.marks.data();
    // The rows' nodes below the level (and with a value), found as the scan
    // or a line reaches them: while the values are at hand.
    m_s.below.resize(m_words * size_t(R + 1));
    m_ready = 0;
    m_below = m_s.below.data();
    const size_t cellWords = size_t(C + 63) / 64;
    const unsigned tail = unsigned(C & 63);
    for (int k = 0; k < R; ++k) {
      _Reach(k + 1);
      const uint64_t* b0 = m_below + size_t(k) * m_words;
      const uint64_t* b1 = b0 + m_words;
      const uint64_t* a0 = m_l.hasDelete ? m_valid + size_t(k) * m_words : b0;
      const uint64_t* a1 = a0 + m_words;
      const uint64_t* h0 = m_marks + 2 * size_t(k) * m_words;
      const uint64_t* v = h0 + m_words;
      const uint64_t* h1 = v + m_words;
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
  struct SSide {
    // Only ints and pointers: the walk's stores of marks (uint64_t) and
    // points (double) then cannot change them, and it reads them in place.
    int from, to;         // the side's corners among the cell's values
    const double* along;  // the axis along the side (x for even sides, y for odd)
    const double* across; // ... and the other
    int fixed;            // the node of `across` at the side, from the cell's
    int markJ;            // the column of the side's mark
    int markWord;         // the words of its row and kind from the cell's row of marks
  };

  // The bits of every row up to `row`.
  [[gnu::always_inline]] void _Reach(int row) const {
    if (row >= m_ready) [[unlikely]]
      for (; m_ready <= row; ++m_ready) _RowBits(m_ready);
  }
  // Row k's nodes at or below the level; the spare word of the row reads as zero.
  void _RowBits(int k) const {
    const V* row = m_l.values + size_t(k) * m_l.stride;
    uint64_t* bits = m_s.below.data() + size_t(k) * m_words;
    const int n = m_l.columns + 1;
    bits[m_words - 1] = 0;
    for (size_t w = 0; w * 64 < size_t(n); ++w) {
      const int j0 = int(w * 64), count = std::min(n - j0, 64);
      bits[w] = BelowBits(row + j0, count, m_level);
    }
  }
  // Cell (j, k)'s nodes of the rows of bits `rows`, `rowBytes` apart: bits 0
  // and 1 the lower, 2 and 3 the upper.
  [[gnu::always_inline]] static unsigned _Nodes(const unsigned char* rows, ptrdiff_t rowBytes, int j, int k) {
    return NodePair(rows + k * rowBytes, j) | NodePair(rows + (k + 1) * rowBytes, j) << 2;
  }
  // 1 where the finder swaps the points of a saddle cell, else 0.
  [[gnu::always_inline]] static unsigned _SaddleSwap(const V* cell, ptrdiff_t stride, T level) {
    return unsigned(
        tqcontour::SaddleSwaps(T(cell[0]), T(cell[1]), T(cell[stride + 1]), T(cell[stride]), level));
  }
  // The cell's shape (see kSaddleShapes) with the finder's saddle swap in bit 4.
  [[gnu::always_inline]] unsigned _Shape(int j, int k, const V* cell) const {
    const unsigned shape =
        _Nodes(reinterpret_cast<const unsigned char*>(m_below), ptrdiff_t(m_words * sizeof(uint64_t)), j, k);
    if (kSaddleShapes >> shape & 1u) [[unlikely]]  // every edge crossed
      return shape | _SaddleSwap(cell, ptrdiff_t(m_l.stride), m_level) << 4;
    return shape;
  }
  const V* _Cell(int j, int k) const { return m_l.values + size_t(k) * m_l.stride + size_t(j); }
  // The cells [first, first + count) of an axis of n cells whose nodes lie
  // inside (lo, hi) by more than `margin`.
  static void _Inner(const double* axis, int n, double lo, double hi, double margin, int& first, unsigned& count) {
    int a = 0, b = n;
    while (a < n && !(lo < axis[a] - margin)) ++a;
    while (b > a && !(axis[b] + margin < hi)) --b;
    first = a;
    count = unsigned(b - a);
  }
  // The point on side p of cell (j, k) at t along it, as the finder computes
  // it: the coordinate along the side from its nodes (a node itself within
  // a rounding of it), the other the side's own (plus t times a zero
  // difference, which for t > 0 adds +0). Without a branch: which axis runs
  // along the side is a guess on noisy values.
  [[gnu::always_inline]] static void _PointAt(int j, int k, int p, const SSide& side, T t, double& x,
                                              double& y) {
    const int odd = p & 1;
    const int mask = -odd;
    const double* along = side.along + (j ^ ((j ^ k) & mask));
    const double a = along[0];
    double xy[2];
    const double b = along[1];
    const T share = T(tqcontour::kCornerShare);
    xy[odd] = T(1) - t < share ? b : a + (t < share ? T(0) : t) * (b - a);
    xy[odd ^ 1] = side.across[(k ^ ((j ^ k) & mask)) + side.fixed] + 0.0;
    x = xy[0];
    y = xy[1];
  }
  // The point on side p of cell (j, k) as the finder computes it for the level.
  [[gnu::always_inline]] static void _PointOn(int j, int k, const V* cell, int p, const SSide& side, T level,
                                              double& x, double& y) {
    const T za = T(cell[side.from]), zb = T(cell[side.to]);
    const T t = (level - za) / (zb - za);
    _PointAt(j, k, p, side, t, x, y);
  }
  // The mark of a side of cell (j, k) among `marks`, rows `markRow` words
  // apart: its word and bit.
  [[gnu::always_inline]] static uint64_t* _Mark(uint64_t* marks, ptrdiff_t markRow, int j, int k,
                                                const SSide& side, uint64_t& bit) {
    const int column = j + side.markJ;
    bit = uint64_t(1) << (column & 63);
    return marks + k * markRow + side.markWord + (column >> 6);
  }
  // One number per edge of the lattice.
  int64_t _Edge(int j, int k, int p) const {
    if (p == 1) ++j;
    if (p == 2) ++k;
    return ((int64_t(k) * (m_l.columns + 1) + j) << 1) | (p & 1);
  }
  // Whether a point on a side of cell (j, k) lies in the clip: without a
  // test in the cells inside it by more than rounding.
  struct SClipTest {
    int innerJ = 0, innerK = 0;  // the cells inside the clip: first column and row,
    unsigned innerColumns = 0, innerRows = 0;  // ... and how many
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool all = false;  // a mapped lattice lies in the clip whole
    [[gnu::always_inline]] bool Holds(int j, int k, double x, double y) const {
      return ((unsigned(j - innerJ) < innerColumns) & (unsigned(k - innerK) < innerRows)) ||
             (x0 <= x && x <= x1 && y0 <= y && y <= y1);
    }
  };
  // A mapped lattice's point at node numbers (x, y), on the map.
  [[gnu::always_inline]] static void _Map(const SLattice& l, double& x, double& y) {
    const double u = x, v = y;
    x = l.map[0] + u * l.map[1] + v * l.map[2];
    y = l.map[3] + u * l.map[4] + v * l.map[5];
  }
  // The same, and whether it lies in the clip: where the whole lattice does,
  // every point, one that rounding puts outside going back to the clip's edge.
  [[gnu::always_inline]] static bool _MapInto(const SLattice& l, const SClipTest& clip, double& x,
                                              double& y) {
    _Map(l, x, y);
    if (clip.all) {
      x = std::min(std::max(x, clip.x0), clip.x1);
      y = std::min(std::max(y, clip.y0), clip.y1);
      return true;
    }
    return clip.x0 <= x && x <= clip.x1 && clip.y0 <= y && y <= clip.y1;
  }
  // The point on side p of cell (j, k) for the level; whether it lies in the clip.
  [[gnu::always_inline]] bool _Point(int j, int k, const V* cell, int p, double& x, double& y) const {
    _PointOn(j, k, cell, p, m_sides[p], m_level, x, y);
    if (m_l.mapped) return _MapInto(m_l, m_inClip, x, y);
    return m_inClip.Holds(j, k, x, y);
  }
  // Starts the lines of the cell's segments that no line passed yet.
  bool _Start(int j, int k, double isoLevel, CTqIsolineOverlay::CLineList& lines, CTqBlockArena& arena) {
    const V* cell = _Cell(j, k);
    const unsigned shape = _Shape(j, k, cell);
    const int segments = kShapes.segments[shape & 15u][shape >> 4];
    if (!segments) return false;
    const signed char* ends = kShapes.ends[shape & 15u][shape >> 4];
    for (int s = 0; s < segments; ++s) {
      const int sa = ends[2 * s], sb = ends[2 * s + 1];
      if (sa < 0 || sb < 0) return false;
      uint64_t bitA = 0, bitB = 0;
      uint64_t* markA = _Mark(m_marks, 2 * ptrdiff_t(m_words), j, k, m_sides[sa], bitA);
      uint64_t* markB = _Mark(m_marks, 2 * ptrdiff_t(m_words), j, k, m_sides[sb], bitB);
      const bool pa = *markA & bitA, pb = *markB & bitB;
      if (pa != pb) return false;
      if (pa) continue;
      double ax = 0, ay = 0, bx = 0, by = 0;
      const bool inA = _Point(j, k, cell, sa, ax, ay);
      const bool inB = _Point(j, k, cell, sb, bx, by);
      if (!inA || !inB) return false;
      *markA |= bitA;
      *markB |= bitB;
      STraceScratch::SRun& forward = m_s.forward;
      STraceScratch::SRun& backward = m_s.backward;
      forward.size = backward.size = 0;
      // A segment that is a point (through a node at the level) still links
      // its two sides; a point equal to the one before is not repeated.
      forward.Push({ax, ay});
      if ((bx != ax) | (by != ay)) forward.Push({bx, by});
      const int ahead = _Follow(j, k, sb, {bx, by}, forward, _Edge(j, k, sa));
      if (ahead < 0) return false;
      bool closed = ahead == 1;
      if (!closed && _Follow(j, k, sa, {ax, ay}, backward, CTqIsolineOverlay::kNoEdge) != 0) return false;
      // The vertices in room of their own size: the backward run turned, then
      // the forward one, as they come out.
      size_t n = backward.size + forward.size;
      auto* points =
          static_cast<SPoint*>(arena.Allocate(std::max<size_t>(n, 3) * sizeof(SPoint), alignof(SPoint)));
      std::reverse_copy(backward.begin(), backward.end(), points);
      std::copy(forward.begin(), forward.end(), points + backward.size);
      // The runs hold no point equal to the one before.
      if (!CTqIsolineVertices::CloseEnds(points, n, closed)) continue;
      auto* line = arena.New<CTqIsolineOverlay::CIsoPolyLine>(&arena);
      line->m_level = isoLevel;
      line->m_vertices.Adopt(points, 0, n, n);
      line->m_closed = closed;
      lines.push_back(line);
    }
    return true;
  }

  int _Follow(int j, int k, int side, SPoint at, STraceScratch::SRun& out, int64_t close) const {
    if (m_l.mapped) {
      if (m_l.hasDelete) return _FollowIn<true, true>(j, k, side, at, out, close);
      return _FollowIn<false, true>(j, k, side, at, out, close);
    }
    if (m_l.hasDelete) return _FollowIn<true, false>(j, k, side, at, out, close);
    return _FollowIn<false, false>(j, k, side, at, out, close);
  }

  // Follows the line leaving cell (j, k) through side `p` at point `at`,
  // appending the points it passes to `out` (but one equal to the point
  // before): 1 when it comes back to the edge `close` (the line is a ring),
  // 0 when it leaves the lattice, -1 where it leaves the clip. What the walk
  // reads is held in locals: its stores of points and marks then make the
  // compiler reload nothing.
  template <bool kDelete, bool kMapped>
  int _FollowIn(int j, int k, int p, SPoint at, STraceScratch::SRun& out, int64_t close) const {
    const unsigned C = unsigned(m_l.columns), R = unsigned(m_l.rows);
    const ptrdiff_t stride = ptrdiff_t(m_l.stride);
    const T level = m_level;
    const SClipTest inClip = m_inClip;
    const auto* const below = reinterpret_cast<const unsigned char*>(m_below);
    const auto* const valid = reinterpret_cast<const unsigned char*>(m_valid);
    const ptrdiff_t rowBytes = ptrdiff_t(m_words * sizeof(uint64_t));
    uint64_t* const marks = m_marks;
    const ptrdiff_t markRow = 2 * ptrdiff_t(m_words);
    const SSide* const sides = m_sides;
    // The points go straight into the room `out` has; it grows when full.
    if (out.size == out.room) out.Grow();
    SPoint* o = out.points.get() + out.size;
    SPoint* room = out.points.get() + out.room;
    auto end = [&](int result) {
      out.size = size_t(o - out.points.get());
      return result;
    };
    const V* cell = _Cell(j, k);
    for (;;) {
      // The cell beyond side p, from constants rather than a load: this
      // step is the one the next depends on.
      const int dj = int(int8_t(uint32_t(0xFF000100u) >> (8 * p)));
      const int dk = int(int8_t(uint32_t(0x000100FFu) >> (8 * p)));
      j += dj;
      k += dk;
      if ((unsigned(j) >= C) | (unsigned(k) >= R)) return end(0);
      _Reach(k + 1);
      cell += dk * stride + dj;
      // A cell with a missing corner is not contoured: the line ends.
      if (kDelete && _Nodes(valid, rowBytes, j, k) != 15u) return end(0);
      const unsigned nodes = _Nodes(below, rowBytes, j, k);
      unsigned swap = 0;
      if (kSaddleShapes >> nodes & 1u) [[unlikely]]  // every edge crossed
        swap = _SaddleSwap(cell, stride, level);
      const int exit = kShapes.exit[nodes][swap][p ^ 2];
      if (exit < 0) return end(-1);
      const SSide& side = sides[exit];
      // The point as the finder computes it.
      double x = 0, y = 0;
      _PointOn(j, k, cell, exit, side, level, x, y);
      bool inside = true;
      if constexpr (kMapped) inside = _MapInto(m_l, inClip, x, y);
      uint64_t bit = 0;
      uint64_t* const mark = _Mark(marks, markRow, j, k, side, bit);
      // Back at a side passed: the line's first, which closes the ring.
      if (*mark & bit) return end(_Edge(j, k, exit) == close ? 1 : -1);
      if constexpr (!kMapped) inside = inClip.Holds(j, k, x, y);
      if (!inside) return end(-1);
      *mark |= bit;
      if (o == room) [[unlikely]] {
        out.size = size_t(o - out.points.get());
        out.Grow();
        o = out.points.get() + out.size;
        room = out.points.get() + out.room;
      }
      // A segment that is a point adds none.
      const bool moved = (x != at.x) | (y != at.y);
      *o = {x, y};
      o += moved;
      at = {x, y};
      p = exit;
    }
  }

  const SLattice& m_l;
  const T m_level;
  STraceScratch& m_s;
  size_t m_words = 0;
  SSide m_sides[4] = {};
  uint64_t* m_marks = nullptr;        // the rows of m_s.marks
  const uint64_t* m_below = nullptr;  // the rows of m_s.below
  const uint64_t* m_valid = nullptr;  // the rows of ValidBits
  mutable int m_ready = 0;            // the rows with bits
  SClipTest m_inClip;
};

}  // namespace

template <typename V>
bool CTqIsolineOverlay::_TraceMayServe(const SLattice<V>& lattice, int count) const {
  const int C = lattice.columns, R = lattice.rows;
  // Without a chart every segment goes through the clipping; names beyond 32
  // bits are not kept, and the chaining then goes by position. The walk
  // keeps a cell's corners as int offsets.
  if (!_TraceAllowed(count) || 2 * ((int64_t(R) + 1) * (int64_t(C) + 1)) + 1 > INT32_MAX ||
      lattice.stride > size_t(INT32_MAX / 2))
    return false;
  // Rising axes, so that every cell walks its edges as the finder does.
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
  return true;
}

template <typename V, typename T>
bool CTqIsolineOverlay::_TraceLattice(const SLattice<V>& lattice, const T* adjusted, int count,
                                      const CTqRectangle& clip, std::vector<unsigned char>& traced) {
  traced.assign(static_cast<size_t>(count), 0);
  if (!_TraceMayServe(lattice, count)) return false;
  const int C = lattice.columns, R = lattice.rows;
  std::vector<CLineList> lines(static_cast<size_t>(count));
  std::vector<std::unique_ptr<CTqBlockArena>> arenas(static_cast<size_t>(count));
  // A level costs about a pass over the cells plus its lines: levels go to
  // the threads as they come free.
  const int threads = count > 1 ? TqThreadsFor(size_t(C) * size_t(R) * size_t(count), size_t(1) << 20) : 1;
  const std::vector<uint64_t> valid = lattice.hasDelete ? ValidBits(lattice) : std::vector<uint64_t>();
  TqParallelFor(count, threads, [&](int l) {
    STraceScratch& scratch = TraceScratch();
    arenas[size_t(l)] = std::make_unique<CTqBlockArena>();
    CLevelTrace<SLattice<V>, T> trace(lattice, adjusted[l], clip, scratch, valid.data());
    traced[size_t(l)] =
        trace.Run(m_searchGrids[size_t(l)].GetIsoLevel(), lines[size_t(l)], *arenas[size_t(l)]);
    scratch.EndCall();
  });
  // A level that could not be traced gives back its lines and is walked.
  bool all = true;
  for (size_t l = 0; l < traced.size(); ++l) {
    if (traced[l]) continue;
    all = false;
    std::vector<CLineList> failed(1);
    std::vector<std::unique_ptr<CTqBlockArena>> failedArena(1);
    failed[0] = std::move(lines[l]);
    failedArena[0] = std::move(arenas[l]);
    _DeleteLines(failed, failedArena);
  }
  _KeepTraced(lines, arenas, all ? nullptr : &traced);
  return all;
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
                                    std::vector<std::unique_ptr<CTqBlockArena>>& arenas,
                                    const std::vector<unsigned char>* kept) {
  const size_t levels = m_searchGrids.size();
  if (m_early.size() != levels) {
    m_early.assign(levels, false);
    m_earlyLines.resize(levels);
    m_earlyArenas.resize(levels);
  }
  for (size_t l = 0; l < std::min(lines.size(), levels); ++l) {
    if (kept && !(*kept)[l]) continue;
    m_early[l] = true;
    m_earlyLines[l] = std::move(lines[l]);
    m_earlyArenas[l] = l < arenas.size() ? std::move(arenas[l]) : nullptr;
  }
}

// A lattice held for ConnectIsolines: its axes, levels and values (a copy,
// or the caller's own handed over), the values' rows one after the other.
template <typename V, typename T>
struct CTqIsolineOverlay::SHeldLatticeOf final : CTqIsolineOverlay::SHeldLattice {
  SLattice<V> lattice;
  std::vector<V> values;
  std::vector<double> xs, ys;
  std::vector<T> adjusted;
  int count = 0;
  CTqRectangle clip;
  bool copied = false;

  void Hold(const SLattice<V>& from, const T* levels, int levelCount, const CTqRectangle& clipTo,
            std::vector<V>* owned) {
    lattice = from;
    const size_t columns = size_t(from.columns) + 1, rows = size_t(from.rows) + 1;
    copied = !owned;
    if (owned) {
      values = std::move(*owned);
    } else {
      values.resize(columns * rows);
      for (size_t k = 0; k < rows; ++k)
        std::copy(from.values + k * from.stride, from.values + k * from.stride + columns,
                  values.data() + k * columns);
      lattice.values = values.data();
      lattice.stride = columns;
    }
    xs.assign(from.xs, from.xs + columns);
    ys.assign(from.ys, from.ys + rows);
    lattice.xs = xs.data();
    lattice.ys = ys.data();
    adjusted.assign(levels, levels + levelCount);
    count = levelCount;
    clip = clipTo;
  }
  std::unique_ptr<SHeldLattice> Clone() const override {
    auto copy = std::make_unique<SHeldLatticeOf>();
    copy->Hold(lattice, adjusted.data(), count, clip, nullptr);
    return copy;
  }
  void Contour(CTqIsolineOverlay& overlay) const override {
    overlay._ContourLatticeNow(lattice, adjusted.data(), count, clip);
  }
  bool Copied() const override { return copied; }
};

void CTqIsolineOverlay::_ContourHeldLatticeNow() {
  std::unique_ptr<SHeldLattice> held = std::move(m_heldLattice);
  held->Contour(*this);
  // Handed-over values go now; a copy's room is kept for the next drawing.
  if (held->Copied()) m_spareLattice = std::move(held);
}

template <typename V, typename T>
void CTqIsolineOverlay::_ContourLatticeAny(const SLattice<V>& lattice, const T* adjusted, int count,
                                           const CTqRectangle& clip, std::vector<V>* owned) {
  _ContourHeldLattice();
  count = std::min(count, int(m_searchGrids.size()));
  const int C = lattice.columns, R = lattice.rows;
  if (count <= 0 || C < 1 || R < 1) return;
  // A mapped lattice is traced, or walked, in its node numbers.
  std::vector<double> numbers;
  SLattice<V> numbered;
  if (lattice.mapped) {
    numbers.resize(size_t(std::max(C, R)) + 1);
    for (size_t n = 0; n < numbers.size(); ++n) numbers[n] = double(n);
    numbered = lattice;
    numbered.xs = numbered.ys = numbers.data();
  }
  const SLattice<V>& walked = lattice.mapped ? numbered : lattice;
  if (_TraceMayServe(walked, count)) {
    // Traced by ConnectIsolines; the room of the last copy serves again.
    std::unique_ptr<SHeldLattice> held;
    if (dynamic_cast<SHeldLatticeOf<V, T>*>(m_spareLattice.get())) held = std::move(m_spareLattice);
    if (!held) held = std::make_unique<SHeldLatticeOf<V, T>>();
    static_cast<SHeldLatticeOf<V, T>&>(*held).Hold(walked, adjusted, count, clip, owned);
    m_heldLattice = std::move(held);
    return;
  }
  _ContourLatticeNow(walked, adjusted, count, clip);
}

template <typename V, typename T>
void CTqIsolineOverlay::_ContourLatticeNow(const SLattice<V>& lattice, const T* adjusted, int count,
                                           const CTqRectangle& clip) {
  count = std::min(count, int(m_searchGrids.size()));
  const int C = lattice.columns, R = lattice.rows;
  if (count <= 0 || C < 1 || R < 1) return;
  std::vector<unsigned char> traced;
  if (_TraceLattice(lattice, adjusted, count, clip, traced)) return;
  // Cell by cell, rows in parts on the threads, at the levels not traced:
  // the others are no number there, which crosses no edge.
  std::vector<T> rest(adjusted, adjusted + count);
  for (int l = 0; l < count; ++l)
    if (traced[size_t(l)]) rest[size_t(l)] = std::numeric_limits<T>::quiet_NaN();
  adjusted = rest.data();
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
            double x[4] = {lattice.xs[j], lattice.xs[j + 1], lattice.xs[j + 1], lattice.xs[j]};
            double y[4] = {lattice.ys[k], lattice.ys[k], lattice.ys[k + 1], lattice.ys[k + 1]};
            if (lattice.mapped)
              for (int c = 0; c < 4; ++c) {
                const double u = x[c], v = y[c];
                x[c] = lattice.map[0] + u * lattice.map[1] + v * lattice.map[2];
                y[c] = lattice.map[3] + u * lattice.map[4] + v * lattice.map[5];
              }
            const T z[4] = {T(v[0]), T(v[1]), T(v[2]), T(v[3])};
            _ContourCell<T>(x, y, z, adjusted, 0, count, C, j, k, clip);
          }
        }
      },
      size_t(C));
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<double>& lattice, const double* adjusted, int count,
                                        const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, clip);
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<float>& lattice, const float* adjusted, int count,
                                        const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, clip);
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<float>& lattice, const double* adjusted, int count,
                                        const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, clip);
}

void CTqIsolineOverlay::_ContourLattice(const SLattice<float>& lattice, std::vector<float>&& values,
                                        const float* adjusted, int count, const CTqRectangle& clip) {
  _ContourLatticeAny(lattice, adjusted, count, clip, &values);
}

void CTqIsolineOverlay::_WalkInParts(int count, const std::function<void(int first, int last)>& walk,
                                     size_t itemWork) {
  // Before the threads: they add segments.
  _ContourHeldLattice();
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
