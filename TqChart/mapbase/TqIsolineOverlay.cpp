#include "TqChart/mapbase/TqIsolineOverlay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqParallel.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqEdgeWalk.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

CTqIsolineOverlay::CLineSegment::~CLineSegment() = default;
CTqIsolineOverlay::CPolyLine::~CPolyLine() = default;

// ---------------------------------------------------------------------------
// Search grid

namespace {

// CTqPoint equality on one coordinate, inline: the cheap bound rejects almost
// every other point before the division decides as TqNearlyEqual does.
inline bool Near(double a, double b) {
  if (a == b) return true;
  const double d = std::fabs(a - b), m = std::max(std::fabs(a), std::fabs(b));
  if (!(d <= 1.0000001e-12 * m)) return false;
  return d / m <= 1e-12;
}

// The cell of offset in count cells over extent, as GetIndex computes it.
inline int CellOf(double offset, int count, double extent) {
  const double f = offset * count / extent;
  if (!(f >= 0.0)) return 0;
  if (f >= count - 1) return std::max(count - 1, 0);
  return int(f);
}

}  // namespace

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid()
    : m_level(CTqVertexElement::GetDeleteValue()),
      m_chained(false),
      m_cells(nullptr),
      m_filed(false),
      m_columns(0),
      m_rows(0),
      m_cellWidth(1.0),
      m_cellHeight(1.0),
      m_firstUnused(0) {}

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid(const CSegmentSearchGrid& other)
    : CSegmentSearchGrid() {
  _copy(other);
}

CTqIsolineOverlay::CSegmentSearchGrid::CSegmentSearchGrid(CSegmentSearchGrid&& other) noexcept
    : CSegmentSearchGrid() {
  _take(other);
}

CTqIsolineOverlay::CSegmentSearchGrid& CTqIsolineOverlay::CSegmentSearchGrid::operator=(
    const CSegmentSearchGrid& other) {
  if (this != &other) {
    Deallocate();
    _copy(other);
  }
  return *this;
}

CTqIsolineOverlay::CSegmentSearchGrid& CTqIsolineOverlay::CSegmentSearchGrid::operator=(
    CSegmentSearchGrid&& other) noexcept {
  if (this != &other) {
    Deallocate();
    _take(other);
  }
  return *this;
}

CTqIsolineOverlay::CSegmentSearchGrid::~CSegmentSearchGrid() { Deallocate(); }

void CTqIsolineOverlay::CSegmentSearchGrid::_copy(const CSegmentSearchGrid& other) {
  m_level = other.m_level;
  m_area = other.m_area;
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_cellWidth = other.m_cellWidth;
  m_cellHeight = other.m_cellHeight;
  m_firstUnused = other.m_firstUnused;
  m_ends = other.m_ends;
  m_chained = other.m_chained;
  m_filed = other.m_filed;
  std::unordered_map<const CLineSegment*, CLineSegment*> copies;
  m_segments.reserve(other.m_segments.size());
  for (const CLineSegment* segment : other.m_segments) {
    m_segments.push_back(m_arena.New<CLineSegment>(*segment));
    copies[segment] = m_segments.back();
  }
  if (!other.m_cells) return;
  m_cells = new CTqArray2D<Cell*>;
  m_cells->Create(m_columns, m_rows, 0, 0);
  for (int k = 0; k < m_rows; ++k) {
    for (int j = 0; j < m_columns; ++j) {
      const Cell* cell = (*other.m_cells)(j, k);
      Cell* copy = nullptr;
      if (cell) {
        copy = new Cell;
        copy->reserve(cell->size());
        for (const CLineSegment* segment : *cell) copy->push_back(copies[segment]);
      }
      (*m_cells)(j, k) = copy;
    }
  }
}

void CTqIsolineOverlay::CSegmentSearchGrid::_take(CSegmentSearchGrid& other) {
  m_level = other.m_level;
  m_ends.clear();
  m_ends.Splice(other.m_ends);
  m_chained = std::exchange(other.m_chained, false);
  m_segments = std::move(other.m_segments);
  other.m_segments.clear();
  m_adopted = std::move(other.m_adopted);
  other.m_adopted.clear();
  m_arena = std::move(other.m_arena);
  m_cells = std::exchange(other.m_cells, nullptr);
  m_filed = std::exchange(other.m_filed, false);
  m_area = other.m_area;
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_cellWidth = other.m_cellWidth;
  m_cellHeight = other.m_cellHeight;
  m_firstUnused = std::exchange(other.m_firstUnused, 0);
}

void CTqIsolineOverlay::CSegmentSearchGrid::Create(int columns, int rows, const CTqRectangle& area) {
  Deallocate();
  // At least one cell each way: an empty cell array would leave GetIndex nowhere to point.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  m_columns = columns;
  m_rows = rows;
  m_cells = new CTqArray2D<Cell*>;
  if (m_cells->Create(columns, rows, 0, 0)) {
    for (int k = 0; k < rows; ++k)
      for (int j = 0; j < columns; ++j) (*m_cells)(j, k) = nullptr;
  } else {
    delete m_cells;
    m_cells = nullptr;
  }
  m_area = area;
  m_area.Sort();
  m_cellWidth = m_area.GetWidth() / columns;
  m_cellHeight = m_area.GetHeight() / rows;
}

void CTqIsolineOverlay::CSegmentSearchGrid::Deallocate() {
  if (m_cells) {
    for (int k = 0; k < m_rows; ++k)
      for (int j = 0; j < m_columns; ++j) delete (*m_cells)(j, k);
    delete m_cells;
    m_cells = nullptr;
  }
  for (CLineSegment* segment : m_adopted) delete segment;
  m_adopted.clear();
  m_segments.clear();
  m_arena.Release();
  m_ends.clear();
  m_chained = false;
  m_filed = false;
  m_firstUnused = 0;
}

void CTqIsolineOverlay::CSegmentSearchGrid::GetIndex(const CTqPoint& point, int& column, int& row) const {
  // Clamped in double before the conversion: a point far outside (or a
  // degenerate area) must not overflow the int.
  column = CellOf(point.x - m_area.x0, m_columns, m_area.GetWidth());
  row = CellOf(point.y - m_area.y0, m_rows, m_area.GetHeight());
}

void CTqIsolineOverlay::CSegmentSearchGrid::_fileInCell(int column, int row, CLineSegment* segment) {
  Cell*& cell = (*m_cells)(column, row);
  if (!cell) cell = new Cell;
  cell->push_back(segment);
}

void CTqIsolineOverlay::CSegmentSearchGrid::_fileAll() {
  m_filed = true;
  if (!m_cells) return;
  for (CLineSegment* segment : m_segments) {
    int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
    GetIndex(segment->begin, j0, k0);
    GetIndex(segment->end, j1, k1);
    _fileInCell(j0, k0, segment);
    if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
  }
}

void CTqIsolineOverlay::CSegmentSearchGrid::_Materialize() {
  if (m_ends.empty()) {
    // A chained grid whose compact segments went to its polylines: those were
    // all used, and a search never looks at used segments.
    m_chained = false;
    return;
  }
  m_segments.reserve(m_segments.size() + m_ends.size());
  m_ends.ForEach([&](const SSegmentEnds& e) {
    CLineSegment* segment = m_arena.New<CLineSegment>(e.x0, e.y0, e.x1, e.y1);
    segment->m_used = m_chained;
    m_segments.push_back(segment);
    if (m_filed && m_cells) {
      int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
      GetIndex(segment->begin, j0, k0);
      GetIndex(segment->end, j1, k1);
      _fileInCell(j0, k0, segment);
      if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
    }
  });
  m_ends.clear();
  m_chained = false;
}

void CTqIsolineOverlay::CSegmentSearchGrid::_AddEnds(const SSegmentEnds& ends) {
  // Compact only while nothing but compact, unused segments are held.
  if (m_segments.empty() && !m_chained) {
    m_ends.Add(ends);
    return;
  }
  _Materialize();
  CLineSegment* segment = m_arena.New<CLineSegment>(ends.x0, ends.y0, ends.x1, ends.y1);
  m_segments.push_back(segment);
  if (m_filed && m_cells) {
    int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
    GetIndex(segment->begin, j0, k0);
    GetIndex(segment->end, j1, k1);
    _fileInCell(j0, k0, segment);
    if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
  }
}

void CTqIsolineOverlay::CSegmentSearchGrid::_AddEnds(CEndBlocks& ends) {
  if (m_segments.empty() && !m_chained) {
    m_ends.Splice(ends);
    return;
  }
  ends.ForEach([&](const SSegmentEnds& e) { _AddEnds(e); });
  ends.clear();
}

void CTqIsolineOverlay::CSegmentSearchGrid::AddSegment(CLineSegment* segment) {
  _Materialize();
  m_segments.push_back(segment);
  m_adopted.push_back(segment);
  if (!m_cells || !m_filed) return;
  int j0 = 0, k0 = 0, j1 = 0, k1 = 0;
  GetIndex(segment->begin, j0, k0);
  GetIndex(segment->end, j1, k1);
  _fileInCell(j0, k0, segment);
  if (j1 != j0 || k1 != k0) _fileInCell(j1, k1, segment);
}

CTqIsolineOverlay::CLineSegment* CTqIsolineOverlay::CSegmentSearchGrid::GetFirstUnusedSegment() {
  _Materialize();
  for (; m_firstUnused < m_segments.size(); ++m_firstUnused) {
    CLineSegment* segment = m_segments[m_firstUnused];
    if (!segment->m_used) {
      segment->m_used = true;
      ++m_firstUnused;
      return segment;
    }
  }
  return nullptr;
}

bool CTqIsolineOverlay::CSegmentSearchGrid::FindNextPoint(const CTqPoint& point, CTqPoint& next) {
  if (!m_cells) return false;
  _Materialize();
  if (!m_filed) _fileAll();
  int column = 0, row = 0;
  GetIndex(point, column, row);
  Cell* cell = (*m_cells)(column, row);
  if (!cell) return false;

  // A segment starting at the point is preferred over one ending there.
  auto found = cell->end();
  for (auto it = cell->begin(); it != cell->end(); ++it) {
    if (!(*it)->m_used && (*it)->begin == point) {
      found = it;
      next = (*it)->end;
      break;
    }
  }
  if (found == cell->end()) {
    for (auto it = cell->begin(); it != cell->end(); ++it) {
      if (!(*it)->m_used && (*it)->end == point) {
        found = it;
        next = (*it)->begin;
        break;
      }
    }
  }
  const bool result = found != cell->end();
  if (result) {
    (*found)->m_used = true;
    std::iter_swap(found, cell->end() - 1);
  }
  // Used entries are dropped from the back so that the cell shrinks as the chaining proceeds.
  if (!cell->empty() && cell->back()->m_used) cell->pop_back();
  return result;
}

// One end point of a segment in the index: its place, the node of the
// segment's other end (twin) and the one node that a search at its point
// finds (link).
struct CTqIsolineOverlay::CSegmentSearchGrid::SChainScratch {
  struct SNode {
    double x, y;
    uint32_t twin, link;
  };
  std::vector<uint32_t> start;      // first node of each index cell, and the end
  std::vector<SNode> nodes;         // cell by cell, within a cell in the order added
  std::vector<uint32_t> beginNode;  // the node of each segment's begin, in the order added
  std::vector<unsigned char> used;  // per node
  std::vector<uint32_t> fill;       // the next free node of each index cell

  // Chaining through named edges. The ends without a name (nodes 2 slot + end):
  std::vector<uint32_t> unnamed;
  std::vector<uint32_t> cellStart;  // the unnamed nodes by cell of a coarse grid
  std::vector<uint32_t> cellNodes;
  // Segment blocks of a level chained before, whose pages are in use already.
  CEndBlocks spare;
  // Chaining by exact positions: the small squares of the plane that ends
  // arrived in so far, each with how many (1 to 3, where it stays), kept
  // exactly. A square is filed in the bucket of the coarse cell it lies in
  // (8 places, one cache line), or, when that is full, in one of the next
  // buckets: a walk that moves through the plane in order stays in few
  // cache lines. A filed square never moves, so its place is the name its
  // ends go by, and `open` holds the piece end waiting there.
  struct SSquares {
    std::vector<uint64_t> table;  // 0 for a free place
    std::vector<uint32_t> open;   // per place: piece * 2 + side, or kNone
    int64_t j0 = 0, k0 = 0;       // the first square of the box, each way
    int64_t nx = 1;               // coarse cells to a row
    size_t cells = 1;
    double cx = 1, cy = 1;               // coarse cells per square, each way
    static constexpr int kBuckets = 16;  // looked at from the home one on (4 bits)
    static constexpr int kUnknown = 4;   // more than any count
    // Squares [j0, j0 + w) x [k0, k0 + h), both under 2^34; about `target`
    // cells, and enough that none is 2^28 squares wide (up to 64 x 64 for
    // the widest box): a square's place within its cell is kept in 29 bits
    // each way.
    void Reset(int64_t first, int64_t firstRow, int64_t w, int64_t h, double target) {
      j0 = first;
      k0 = firstRow;
      const double fw = double(w), fh = double(h), most = double(1 << 28);
      // A flat box (a level on one straight line) gets one row, not more cells.
      nx = int64_t(std::ceil(std::max(std::min(std::sqrt(target * fw / fh), target), fw / most)));
      const int64_t ny = int64_t(std::ceil(std::max(target / double(nx), fh / most)));
      cx = double(nx) / fw;
      cy = double(ny) / fh;
      cells = size_t(nx * ny);
      table.assign(cells * 8, 0);
      open.resize(cells * 8);
    }
    // The ends counted in square (a, b) before this call, and with `add`
    // one more, the square filed at `place` when new; kUnknown when the
    // square is not filed and no place is left for it near its cell.
    template <bool add>
    [[gnu::always_inline]] int Count(int64_t a, int64_t b, size_t* place = nullptr) {
      const uint64_t ra = uint64_t(a - j0), rb = uint64_t(b - k0);
      const int64_t j = std::min(int64_t(double(ra) * cx), nx - 1);
      size_t c = std::min(size_t(int64_t(double(rb) * cy) * nx + j), cells - 1);
      // The place within the cell (the low bits tell the squares of one
      // cell apart), the distance of the bucket from the home one (so that
      // squares of different cells never match), and the count.
      constexpr uint64_t kLow = (uint64_t(1) << 29) - 1;
      const uint64_t key = (ra & kLow) << 35 | (rb & kLow) << 6;
      for (uint64_t d = 0; d < kBuckets; ++d) {
        uint64_t* bucket = table.data() + c * 8;
        const uint64_t want = key | d << 2;
        // Places fill in order, so the first that holds the square or is
        // free is the one: found without a branch per place (whether a
        // square is new is a guess on noise).
        if (const unsigned found = _Matches(bucket, want)) {
          const unsigned i = unsigned(__builtin_ctz(found));
          const uint64_t at = bucket[i];
          const int n = int(at & 3);
          if (add) {
            bucket[i] = at ? at + (n < 3) : want | 1;
            *place = c * 8 + i;
          }
          return n;
        }
        if (++c == cells) c = 0;
      }
      return kUnknown;
    }
    // Whether the squares that the reach around (u, v) touches besides its
    // own hold no end. Out of line: few ends lie near a square's border.
    [[gnu::noinline]] bool Around(double u, double v, double reach) {
      const int64_t a = int64_t(u), b = int64_t(v);
      const int64_t a0 = int64_t(u - reach), a1 = int64_t(u + reach);
      const int64_t b0 = int64_t(v - reach), b1 = int64_t(v + reach);
      int seen = 0;
      for (int64_t q = b0; q <= b1; ++q)
        for (int64_t p = a0; p <= a1; ++p)
          if (p != a || q != b) seen += Count<false>(p, q);
      return seen == 0;
    }
    // Bit i for each place i of the bucket that holds `want` (apart from the
    // count) or is free.
    [[gnu::always_inline]] static unsigned _Matches(const uint64_t* bucket, uint64_t want) {
#if defined(__SSE2__)
      const __m128i key = _mm_set1_epi64x(int64_t(want)), count = _mm_set1_epi64x(3);
      const __m128i zero = _mm_setzero_si128();
      unsigned bits = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bucket) + i);
        // 64-bit equality from 32-bit halves.
        __m128i same = _mm_cmpeq_epi32(_mm_andnot_si128(count, v), key);
        same = _mm_and_si128(same, _mm_shuffle_epi32(same, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i free = _mm_cmpeq_epi32(v, zero);
        free = _mm_and_si128(free, _mm_shuffle_epi32(free, _MM_SHUFFLE(2, 3, 0, 1)));
        bits |= unsigned(_mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(same, free)))) << (2 * i);
      }
      return bits;
#else
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i)
        bits |= unsigned(((bucket[i] & ~uint64_t(3)) == want) | (bucket[i] == 0)) << i;
      return bits;
#endif
    }
  };
  // On the heap: a thread's own storage is scarce for a library loaded late.
  std::unique_ptr<SSquares> squares;
  SSquares& Squares() {
    if (!squares) squares = std::make_unique<SSquares>();
    return *squares;
  }

  // The open ends of the pieces of line assembled so far, by edge name:
  // an entry leaves when the edge's second end arrives, so for an ordered
  // walk only about two rows of edges wait at a time. A name goes to the
  // place its low bits give in a direct table (names from a lattice walk
  // follow each other, so they rarely meet there). A name found there
  // already is one whose partner never came (an edge on the border, or one
  // whose other end is unnamed): it moves to an open-addressed table, and a
  // bit filter over that table spares nearly every lookup a probe there.
  // kNoEdge marks an empty place.
  std::vector<int64_t> directKeys;  // a power of two long, at most 2^14
  size_t directMask = 0;
  std::vector<uint32_t> directValues;
  std::vector<int64_t> keys;
  std::vector<uint32_t> values;
  size_t open = 0;  // entries in the open-addressed table
  static constexpr size_t kFilterBits = size_t(1) << 16;
  std::vector<uint64_t> filter;  // kFilterBits bits

  // For a level of n segments.
  void ResetEdges(size_t n) {
    size_t direct = 256;
    while (direct < n && direct < (size_t(1) << 14)) direct *= 2;
    directKeys.assign(direct, kNoEdge);
    directValues.resize(direct);
    directMask = direct - 1;
    if (keys.size() != 4096) {
      keys.assign(4096, kNoEdge);
      values.resize(4096);
    } else if (open) {
      std::fill(keys.begin(), keys.end(), kNoEdge);
    }
    filter.assign(kFilterBits / 64, 0);
    open = 0;
  }
  size_t Home(int64_t key) const {
    return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & (keys.size() - 1);
  }
  static size_t FilterBit(int64_t key) { return size_t((uint64_t(key) * 0xC2B2AE3D27D4EB4Full) >> 48); }
  bool MayBeOpen(int64_t key) const {
    const size_t bit = FilterBit(key);
    return open && (filter[bit >> 6] >> (bit & 63) & 1u);
  }
  size_t Find(int64_t key) const {
    const size_t mask = keys.size() - 1;
    size_t i = Home(key);
    while (keys[i] != kNoEdge && keys[i] != key) i = (i + 1) & mask;
    return i;
  }
  // The value filed for key, which leaves the tables.
  bool Take(int64_t key, uint32_t& value) {
    const size_t d = size_t(key) & directMask;
    if (directKeys[d] == key) {
      value = directValues[d];
      directKeys[d] = kNoEdge;
      return true;
    }
    if (!MayBeOpen(key)) return false;
    const size_t mask = keys.size() - 1;
    const size_t i = Find(key);
    if (keys[i] == kNoEdge) return false;
    value = values[i];
    // Backward-shift deletion keeps every probe run unbroken.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; keys[j] != kNoEdge; j = (j + 1) & mask) {
      const size_t home = Home(keys[j]);
      // Move j into the hole unless its home lies cyclically in (hole, j].
      if (((j - home) & mask) >= ((j - hole) & mask)) {
        keys[hole] = keys[j];
        values[hole] = values[j];
        hole = j;
      }
    }
    keys[hole] = kNoEdge;
    --open;
    return true;
  }
  // Files a key not filed yet; one in its direct place moves to the open table.
  void Put(int64_t key, uint32_t value) {
    const size_t d = size_t(key) & directMask;
    if (directKeys[d] != kNoEdge) _Evict(d);
    directKeys[d] = key;
    directValues[d] = value;
  }
  // Gives a filed key a new value.
  void Refile(int64_t key, uint32_t value) {
    const size_t d = size_t(key) & directMask;
    if (directKeys[d] == key)
      directValues[d] = value;
    else
      values[Find(key)] = value;
  }
  [[gnu::noinline]] void _Evict(size_t d) {
    const int64_t key = directKeys[d];
    const size_t i = Find(key);
    keys[i] = key;
    values[i] = directValues[d];
    const size_t bit = FilterBit(key);
    filter[bit >> 6] |= uint64_t(1) << (bit & 63);
    if (++open * 2 > keys.size()) _Grow();
  }
  void _Grow() {
    std::vector<int64_t> oldKeys(keys.size() * 2, kNoEdge);
    std::vector<uint32_t> oldValues(values.size() * 2);
    oldKeys.swap(keys);
    oldValues.swap(values);
    for (size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldKeys[i] == kNoEdge) continue;
      const size_t j = Find(oldKeys[i]);
      keys[j] = oldKeys[i];
      values[j] = oldValues[i];
    }
  }

  using SPoint = CTqIsolineVertices::SPoint;
  // Pieces of line, each a run of points in a chunk that grows at both ends.
  // Chunks hold 2^size class points; they come from the arena of the level's
  // polylines, so that a finished piece's chunk becomes its polyline's
  // vertices, and chunks given up are reused within the level.
  struct SPiece {
    SPoint* chunk;
    uint32_t sizeClass;
    uint32_t lo, hi;  // the points in use: chunk + [lo, hi)
    int64_t edge[2];  // the names of the open front (0) and back (1) ends; kNoEdge for a dead end
    uint32_t first;   // the piece holding the first segment in the order added
    uint32_t anchor;  // the first segment's begin point, chunk + anchor
    bool forward;     // its end point follows at anchor + 1 (else anchor - 1)
    bool closed;
    bool alive;  // not taken into another piece
    uint32_t Size() const { return hi - lo; }
  };
  CTqBlockArena* chunks = nullptr;
  std::vector<SPoint*> freeChunks[40];
  // Large ones lie on huge pages: they are read all over, and small pages
  // would cost a TLB miss on nearly every access.
  std::vector<SPiece, CTqPooledAllocator<SPiece>> pieces;
  std::vector<CIsoPolyLine*, CTqPooledAllocator<CIsoPolyLine*>> made;

  // After a call: segment blocks go back. The buffers stay for the next
  // call unless together they exceed kKeep (a result far larger than
  // ordinary): contouring the same field again then takes no fresh pages.
  void EndCall() {
    spare.clear();
    chunks = nullptr;
    constexpr size_t kKeep = size_t(64) << 20;
    size_t held = 0;
    auto bytes = [&](auto& v) { held += v.capacity() * sizeof(v[0]); };
    auto trim = [&](auto& v) { std::decay_t<decltype(v)>().swap(v); };
    auto all = [&](auto&& f) {
      f(start);
      f(nodes);
      f(beginNode);
      f(used);
      f(fill);
      f(unnamed);
      f(cellStart);
      f(cellNodes);
      f(pieces);
      f(made);
    };
    all(bytes);
    if (held > kKeep) all(trim);
    // The squares of chaining by position are held on their own terms.
    if (squares) {
      held = 0;
      bytes(squares->table);
      bytes(squares->open);
      if (held > kKeep) squares.reset();
    }
    for (auto& list : freeChunks) list.clear();
  }
  void ResetPieces(CTqBlockArena& arena) {
    pieces.clear();
    for (auto& list : freeChunks) list.clear();
    chunks = &arena;
  }
  SPoint* NewChunk(uint32_t sizeClass) {
    std::vector<SPoint*>& list = freeChunks[sizeClass];
    if (!list.empty()) {
      SPoint* chunk = list.back();
      list.pop_back();
      return chunk;
    }
    return static_cast<SPoint*>(chunks->Allocate(sizeof(SPoint) << sizeClass, alignof(SPoint)));
  }
  // Room for `front` more points before and `back` more after the piece's
  // points, which move into a larger chunk, centred, when needed.
  void MakeRoom(SPiece& piece, uint32_t front, uint32_t back) {
    const uint32_t capacity = uint32_t(1) << piece.sizeClass;
    if (piece.lo >= front && capacity - piece.hi >= back) return;
    const uint32_t size = piece.Size();
    uint32_t sizeClass = piece.sizeClass;
    while ((uint64_t(1) << sizeClass) < 2 * (uint64_t(size) + front + back)) ++sizeClass;
    SPoint* chunk = NewChunk(sizeClass);
    const uint32_t lo = front + (uint32_t((uint64_t(1) << sizeClass) - size - front - back)) / 2;
    std::copy(piece.chunk + piece.lo, piece.chunk + piece.hi, chunk + lo);
    freeChunks[piece.sizeClass].push_back(piece.chunk);
    piece.anchor = piece.anchor - piece.lo + lo;
    piece.chunk = chunk;
    piece.sizeClass = sizeClass;
    piece.lo = lo;
    piece.hi = lo + size;
  }
  SPoint& At(const SPiece& piece, uint32_t i) { return piece.chunk[i]; }
  // The point at the front (side 0) or back (side 1) end.
  SPoint& End(const SPiece& piece, int side) { return At(piece, side ? piece.hi - 1 : piece.lo); }
  void Push(SPiece& piece, int side, SPoint point) {
    MakeRoom(piece, side ? 0 : 1, side ? 1 : 0);
    if (side)
      At(piece, piece.hi++) = point;
    else
      At(piece, --piece.lo) = point;
  }
};

void CTqIsolineOverlay::CSegmentSearchGrid::_Chain(CLineList& lines, CTqBlockArena& arena,
                                                   SChainScratch& scratch) {
  if (m_chained) return;
  scratch.spare.GiveTo(arena);
  if (m_cells && !m_filed && m_segments.empty()) {
    // Ends without names go by their exact positions, which the finders make
    // the same for the two elements sharing a side.
    if (_ChainByEdges(lines, arena, scratch, !m_ends.AnyNamed())) return;
    if (_ChainByIndex(lines, arena, scratch)) return;
  }
  // The index met a point where two unused segments meet: only the cells'
  // own order decides there, so the level is chained again by search.
  lines.clear();
  arena.Release();
  _ChainBySearch(lines, arena);
}

void CTqIsolineOverlay::CSegmentSearchGrid::_ChainBySearch(CLineList& lines,
                                                           CTqBlockArena& arena) {
  while (CLineSegment* segment = GetFirstUnusedSegment()) {
    auto* line = arena.New<CIsoPolyLine>(&arena);
    line->m_level = GetIsoLevel();
    CPolyLine::VertexList& vertices = line->m_vertices;
    vertices.push_back(segment->begin);
    vertices.push_back(segment->end);
    CTqPoint next;
    while (FindNextPoint(vertices.back(), next)) vertices.push_back(next);
    if (vertices.front() != vertices.back()) {
      while (FindNextPoint(vertices.front(), next)) vertices.push_front(next);
    }
    if (vertices.front() == vertices.back()) {
      vertices.pop_back();
      line->m_closed = true;
    }
    lines.push_back(line);
  }
}

// The chaining of _ChainBySearch on the compact segments, with the candidates
// of a point found through a fine index over their end points instead of by
// scanning a whole search cell. While every point offers at most one unused
// segment in its search cell, the cells' order cannot matter and both give the
// same polylines; the first point that offers two ends the attempt (false),
// leaving the grid as it was.
bool CTqIsolineOverlay::CSegmentSearchGrid::_ChainByIndex(CLineList& lines,
                                                          CTqBlockArena& arena, SChainScratch& scratch) {
  const size_t n = m_ends.size();
  if (n == 0) {
    m_chained = true;
    m_firstUnused = 0;
    return true;
  }
  if (n > (size_t(1) << 30)) return false;

  // Index cells over the box of the end points, about two per segment.
  double bx0 = m_ends.front().x0, by0 = m_ends.front().y0, bx1 = bx0, by1 = by0;
  m_ends.ForEach([&](const SSegmentEnds& e) {
    bx0 = std::min({bx0, e.x0, e.x1});
    bx1 = std::max({bx1, e.x0, e.x1});
    by0 = std::min({by0, e.y0, e.y1});
    by1 = std::max({by1, e.y0, e.y1});
  });
  const double bw = bx1 - bx0, bh = by1 - by0;
  int nx = 1, ny = 1;
  if (std::isfinite(bw) && std::isfinite(bh)) {
    const double cells = 2.0 * double(n);
    if (bw > 0 && bh > 0) {
      nx = int(std::clamp(std::sqrt(cells * bw / bh), 1.0, 32768.0));
      ny = int(std::clamp(cells / nx, 1.0, 32768.0));
    } else if (bw > 0) {
      nx = int(std::clamp(cells, 1.0, 1048576.0));
    } else if (bh > 0) {
      ny = int(std::clamp(cells, 1.0, 1048576.0));
    }
  }
  auto column = [&](double x) { return CellOf(x - bx0, nx, bw); };
  auto row = [&](double y) { return CellOf(y - by0, ny, bh); };
  auto cellOf = [&](double x, double y) { return size_t(row(y)) * size_t(nx) + size_t(column(x)); };

  // Every end point in one node, cell by cell and within a cell in the order
  // added: a chain that runs through a neighbourhood stays in a small stretch
  // of memory.
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  using SNode = SChainScratch::SNode;
  std::vector<uint32_t>& start = scratch.start;
  auto count = [&] {
    start.assign(size_t(nx) * ny + 1, 0);
    m_ends.ForEach([&](const SSegmentEnds& e) {
      ++start[cellOf(e.x0, e.y0) + 1];
      ++start[cellOf(e.x1, e.y1) + 1];
    });
  };
  count();
  // Lines that fill only a narrow part of the box (smooth fields) crowd the
  // cells they pass: finer cells, once, bring them back to a few points each.
  size_t filled = 0;
  for (size_t c = 1; c < start.size(); ++c) filled += start[c] != 0;
  const double crowding = double(2 * n) / double(std::max<size_t>(filled, 1));
  if (crowding > 6 && nx > 1 && ny > 1) {
    const double refine = std::sqrt(std::min(crowding / 2, 64.0));
    nx = int(std::min(nx * refine, 32768.0));
    ny = int(std::min(ny * refine, 32768.0));
    count();
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<SNode>& nodes = scratch.nodes;
  nodes.resize(2 * n);
  std::vector<uint32_t>& beginNode = scratch.beginNode;
  beginNode.resize(n);
  {
    std::vector<uint32_t>& fill = scratch.fill;
    fill.assign(start.begin(), start.end() - 1);
    size_t i = 0;
    m_ends.ForEach([&](const SSegmentEnds& e) {
      const uint32_t b = fill[cellOf(e.x0, e.y0)]++;
      const uint32_t f = fill[cellOf(e.x1, e.y1)]++;
      nodes[b] = {e.x0, e.y0, f, kNone};
      nodes[f] = {e.x1, e.y1, b, kNone};
      beginNode[i++] = b;
    });
  }

  // Whether the segment of node t is filed in the search cell of (x, y):
  // through the cell of either of its ends.
  auto inSearchCell = [&](uint32_t t, double x, double y) {
    const SNode& a = nodes[t];
    const SNode& b = nodes[a.twin];
    const int j = CellOf(x - m_area.x0, m_columns, m_area.GetWidth());
    const int k = CellOf(y - m_area.y0, m_rows, m_area.GetHeight());
    return (CellOf(a.x - m_area.x0, m_columns, m_area.GetWidth()) == j &&
            CellOf(a.y - m_area.y0, m_rows, m_area.GetHeight()) == k) ||
           (CellOf(b.x - m_area.x0, m_columns, m_area.GetWidth()) == j &&
            CellOf(b.y - m_area.y0, m_rows, m_area.GetHeight()) == k);
  };

  // The links, in one pass over the nodes. A search at a point looks at the
  // other segments with an end point equal to it and filed in its search
  // cell; when there are two, the order of the cell decides, and the index
  // gives up.
  for (uint32_t q = 0; q < 2 * n; ++q) {
    SNode& a = nodes[q];
    const double dx = 2e-12 * std::fabs(a.x), dy = 2e-12 * std::fabs(a.y);
    // Points within the tolerance may lie in a neighbouring cell; a tolerance
    // wider than a few cells (huge coordinates in a small box) is left to the search.
    const int j0 = column(a.x - dx), j1 = column(a.x + dx), k0 = row(a.y - dy), k1 = row(a.y + dy);
    if (j1 - j0 > 2 || k1 - k0 > 2) return false;
    for (int k = k0; k <= k1; ++k) {
      for (int j = j0; j <= j1; ++j) {
        const size_t c = size_t(k) * size_t(nx) + size_t(j);
        for (uint32_t r = start[c]; r < start[c + 1]; ++r) {
          const SNode& b = nodes[r];
          if (r == q || !Near(b.x, a.x) || !Near(b.y, a.y)) continue;
          if (r == a.twin) return false;
          // An exact copy of the point lies in the point's search cell.
          if ((b.x != a.x || b.y != a.y) && !inSearchCell(r, a.x, a.y)) continue;
          if (a.link != kNone) return false;
          a.link = r;
        }
      }
    }
  }
  std::vector<unsigned char>& used = scratch.used;
  used.assign(2 * n, 0);
  // From here on the nodes hold every point; the compact segments are no
  // longer read (a chained grid offers only used segments, whose points no
  // search looks at), and their memory takes the polylines.
  m_ends.GiveTo(arena);

  // From the far end `at` of the last segment to the far end of the next.
  auto step = [&](uint32_t at) {
    const uint32_t p = nodes[at].link;
    if (p == kNone || used[p]) return kNone;
    const uint32_t t = nodes[p].twin;
    used[p] = used[t] = 1;
    return t;
  };
  auto point = [&](uint32_t q) { return CTqPoint(nodes[q].x, nodes[q].y); };

  for (size_t first = m_firstUnused; first < n; ++first) {
    const uint32_t b = beginNode[first];
    if (used[b]) continue;
    const uint32_t f = nodes[b].twin;
    used[b] = used[f] = 1;
    auto* line = arena.New<CIsoPolyLine>(&arena);
    line->m_level = m_level;
    CPolyLine::VertexList& vertices = line->m_vertices;
    vertices.push_back(point(b));
    vertices.push_back(point(f));
    for (uint32_t at = step(f); at != kNone; at = step(at)) vertices.push_back(point(at));
    if (vertices.front() != vertices.back()) {
      for (uint32_t at = step(b); at != kNone; at = step(at)) vertices.push_front(point(at));
    }
    if (vertices.front() == vertices.back()) {
      vertices.pop_back();
      line->m_closed = true;
    }
    lines.push_back(line);
  }
  m_chained = true;
  m_firstUnused = n;
  return true;
}

// The chaining of _ChainByIndex for segments whose ends name the element
// edges they lie on: the ends of one edge are partners. Ends without a name
// must stand alone (no other end within the point tolerance); then the
// partners are exactly those a search by position finds, and so are the
// polylines. By points, an end's name is the small square of the plane it
// lies in (64 tolerances wide), and its partner is the one other end there,
// which must be the same point bit for bit; every end must have no other
// end within the tolerance but that exact copy. A square holding a third
// end, or a second that is not the same point, ends the attempt; an end
// whose tolerance reaches into a square holding an end is suspect, and only
// suspects are checked against every end at the end. Read in order, the
// segments are assembled into pieces of line whose open ends wait in a small
// table by edge name (by points, at their squares); each finished piece is
// one polyline, listed in the order of its first segment and turned to run
// from that segment's begin to its end, as the search gives them. Anything
// else (partners that are not the same point, an unnamed end with a
// neighbour) ends the attempt (false), leaving the grid as it was.
bool CTqIsolineOverlay::CSegmentSearchGrid::_ChainByEdges(CLineList& lines, CTqBlockArena& arena,
                                                          SChainScratch& scratch, bool byPoints) {
  using SPiece = SChainScratch::SPiece;
  using SPoint = SChainScratch::SPoint;
  constexpr unsigned kShift = CEndBlocks::kShift;
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  const size_t blocks = m_ends.Blocks();
  const size_t slots = blocks << kShift;
  if (slots == 0 || slots >= (size_t(1) << 31)) return false;

  std::vector<uint32_t>& unnamed = scratch.unnamed;
  unnamed.clear();
  auto& pieces = scratch.pieces;
  // By points: squares 64 tolerances wide (a tolerance here is twice that of
  // the largest coordinate), so that nearly every end's tolerance lies in its
  // own square; coordinates from -maxAbs on, in squares, counted in
  // scratch.Squares().
  double ux = 0, uy = 0, ox = 0, oy = 0;
  auto& squares = scratch.Squares();
  if (byPoints) {
    double mx = 0, my = 0;
    double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
    bool unordered = false;  // a coordinate that compares with nothing (NaN)
    m_ends.ForEach([&](const SSegmentEnds& e) {
      unordered |= (e.x0 != e.x0) | (e.y0 != e.y0) | (e.x1 != e.x1) | (e.y1 != e.y1);
      bx0 = std::min({bx0, e.x0, e.x1});
      bx1 = std::max({bx1, e.x0, e.x1});
      by0 = std::min({by0, e.y0, e.y1});
      by1 = std::max({by1, e.y0, e.y1});
    });
    // Points that compare with nothing, or a plane too large to count squares on, go by the index.
    if (unordered || !(bx0 > -1e300 && bx1 < 1e300 && by0 > -1e300 && by1 < 1e300)) return false;
    for (double value : {bx0, bx1, by0, by1})
      if (!std::isfinite(value)) return false;
    mx = std::max(std::fabs(bx0), std::fabs(bx1));
    my = std::max(std::fabs(by0), std::fabs(by1));
    ux = mx > 0 ? 1.0 / (128e-12 * mx) : 1.0;
    uy = my > 0 ? 1.0 / (128e-12 * my) : 1.0;
    if (!std::isfinite(ux) || !std::isfinite(uy)) return false;
    ox = mx;
    oy = my;
    // The squares the box spans, one more each way (under 2^34 each way:
    // the box is at most 2 maxAbs wide); some 4 filed squares to a coarse
    // cell of 8 places, as the ends of a level mostly meet in pairs.
    const int64_t j0 = int64_t((bx0 + ox) * ux) - 1, k0 = int64_t((by0 + oy) * uy) - 1;
    squares.Reset(j0, k0, int64_t((bx1 + ox) * ux) + 2 - j0, int64_t((by1 + oy) * uy) + 2 - k0,
                  std::clamp(double(m_ends.size()) / 4, 1.0, double(size_t(1) << 21)));
  }
  // By points: the name of the end at (x, y), the place of its square, and
  // whether it stands alone as far as the squares tell: no other end in the
  // squares within its tolerance but one in its own (its partner, then
  // compared in full). False when its square holds two ends already or
  // cannot be filed: the attempt ends.
  auto named = [&](double x, double y, int64_t& name, bool& alone) __attribute__((always_inline)) {
    const double u = (x + ox) * ux, v = (y + oy) * uy;
    constexpr double kReach = 1.0 / 64;  // the tolerance, in squares
    const int64_t a = int64_t(u), b = int64_t(v);
    size_t place = 0;
    const int held = squares.Count<true>(a, b, &place);
    if (held > 1) return false;
    squares.open[place] = held ? squares.open[place] : kNone;
    name = int64_t(place);
    // Most ends lie well inside their square; the others look at the
    // squares their tolerance reaches into.
    const double fu = u - double(a), fv = v - double(b), edge = kReach * 1.001;
    const bool border = (fu <= edge) | (fu >= 1 - edge) | (fv <= edge) | (fv >= 1 - edge);
    alone = !border || squares.Around(u, v, kReach);
    return true;
  };

  scratch.ResetPieces(arena);
  scratch.ResetEdges(m_ends.size());
  // An open end in the table: piece * 2 + side.
  auto file = [&](int64_t edge, uint32_t piece, int side) {
    if (edge < 0) return;
    if (byPoints)
      squares.open[size_t(edge)] = piece * 2 + uint32_t(side);
    else
      scratch.Put(edge, piece * 2 + uint32_t(side));
  };
  // Takes piece `from` into piece `into`: the end of `from` at fromSide joins
  // the end of `into` at intoSide.
  auto join = [&](uint32_t into, int intoSide, uint32_t from, int fromSide) {
    SPiece& a = pieces[from];
    SPiece& h = pieces[into];
    const uint32_t n = a.Size();
    scratch.MakeRoom(h, intoSide ? 0 : n, intoSide ? n : 0);
    // From the joining end of `from` inwards, k = 0 .. n - 1, onto `into`.
    auto source = [&](uint32_t k) { return fromSide ? a.hi - 1 - k : a.lo + k; };
    auto target = [&](uint32_t k) { return intoSide ? h.hi + k : h.lo - 1 - k; };
    for (uint32_t k = 0; k < n; ++k) scratch.At(h, target(k)) = scratch.At(a, source(k));
    if (a.first < h.first) {
      const uint32_t k = fromSide ? a.hi - 1 - a.anchor : a.anchor - a.lo;
      h.anchor = target(k);
      h.forward = (a.forward != (fromSide == 1)) != (intoSide == 0);
      h.first = a.first;
    }
    if (intoSide)
      h.hi += n;
    else
      h.lo -= n;
    h.edge[intoSide] = a.edge[1 - fromSide];
    if (h.edge[intoSide] < 0) {
    } else if (byPoints) {
      squares.open[size_t(h.edge[intoSide])] = into * 2 + uint32_t(intoSide);
    } else {
      scratch.Refile(h.edge[intoSide], into * 2 + uint32_t(intoSide));
    }
    scratch.freeChunks[a.sizeClass].push_back(a.chunk);
    a.alive = false;
  };
  // The piece end waiting at edge, if its point is the given one; false
  // when the partner is not the same point.
  auto take = [&](int64_t edge, double x, double y, uint32_t& piece, int& side) {
    uint32_t value = kNone;
    if (byPoints) std::swap(value, squares.open[size_t(edge)]);
    if (byPoints ? value == kNone : edge < 0 || !scratch.Take(edge, value)) {
      piece = kNone;
      return true;
    }
    piece = value >> 1;
    side = int(value & 1);
    const SPoint& p = scratch.End(pieces[piece], side);
    // By points, bit for bit: a zero of the other sign is left to the index.
    if (byPoints)
      return std::bit_cast<uint64_t>(p.x) == std::bit_cast<uint64_t>(x) &&
             std::bit_cast<uint64_t>(p.y) == std::bit_cast<uint64_t>(y);
    return p.x == x && p.y == y;
  };

  // The polyline of a finished piece: its points become the vertices,
  // turned and rotated in place into the order of the search.
  auto& made = scratch.made;  // by first segment
  made.clear();
  auto finish = [&](uint32_t i) {
    const SPiece& piece = pieces[i];
    auto* line = arena.New<CIsoPolyLine>(&arena);
    line->m_level = m_level;
    CPolyLine::VertexList& vertices = line->m_vertices;
    SPoint* const p = piece.chunk;
    const size_t capacity = size_t(1) << piece.sizeClass;
    size_t lo = piece.lo, hi = piece.hi;
    if (piece.closed) {
      // The ring from the first segment's begin, towards its end: [a, hi)
      // then [lo, a) running forward, else the reverse of [a + 1, hi) then
      // [lo, a + 1). The shorter part moves into the free room beside the
      // other where there is room.
      const size_t a = piece.forward ? piece.anchor : piece.anchor + 1;
      if (a == lo || a == hi) {
        // Already in order.
      } else if (capacity - hi >= a - lo) {
        std::copy(p + lo, p + a, p + hi);
        hi += a - lo;
        lo = a;
      } else if (lo >= hi - a) {
        std::copy(p + a, p + hi, p + lo - (hi - a));
        const size_t moved = hi - a;
        hi = a;
        lo -= moved;
      } else {
        std::rotate(p + lo, p + a, p + hi);
      }
      if (!piece.forward) std::reverse(p + lo, p + hi);
    } else if (!piece.forward) {
      std::reverse(p + lo, p + hi);
    }
    // The vertices move into room of their own size, and the chunk serves
    // the pieces to come: chunks are up to four times their points (a
    // result of many short lines would hold twice its size or more).
    auto* tight = static_cast<SPoint*>(arena.Allocate((hi - lo) * sizeof(SPoint), alignof(SPoint)));
    std::copy(p + lo, p + hi, tight);
    vertices.Adopt(tight, 0, hi - lo, hi - lo);
    scratch.freeChunks[piece.sizeClass].push_back(p);
    if (piece.closed) {
      line->m_closed = true;
    } else if (vertices.front() == vertices.back()) {
      vertices.pop_back();
      line->m_closed = true;
    }
    made[piece.first] = line;
  };

  bool consistent = true;
  m_ends.ForEachSlot([&](size_t slot, const SSegmentEnds& e) {
    if (!consistent) return;
    int64_t edge0 = e.edge0, edge1 = e.edge1;
    if (byPoints) {
      bool alone0 = true, alone1 = true;
      if (!named(e.x0, e.y0, edge0, alone0) || !named(e.x1, e.y1, edge1, alone1)) {
        consistent = false;
        return;
      }
      if (!alone0) unnamed.push_back(uint32_t(2 * slot));
      if (!alone1) unnamed.push_back(uint32_t(2 * slot + 1));
    }
    if (edge0 < 0) unnamed.push_back(uint32_t(2 * slot));
    if (edge1 < 0) unnamed.push_back(uint32_t(2 * slot + 1));
    if (edge0 >= 0 && edge0 == edge1) {
      consistent = false;
      return;
    }
    uint32_t f = kNone, g = kNone;
    int fs = 0, gs = 0;
    if (!take(edge0, e.x0, e.y0, f, fs) || !take(edge1, e.x1, e.y1, g, gs)) {
      consistent = false;
      return;
    }
    if (f == kNone && g == kNone) {
      // A new piece: begin, end.
      const uint32_t id = uint32_t(pieces.size());
      SPiece piece{};
      piece.sizeClass = 3;
      piece.chunk = scratch.NewChunk(piece.sizeClass);
      piece.lo = 3;
      piece.hi = 5;
      piece.edge[0] = edge0;
      piece.edge[1] = edge1;
      piece.first = id;
      piece.anchor = 3;
      piece.forward = true;
      piece.alive = true;
      pieces.push_back(piece);
      made.push_back(nullptr);
      scratch.At(pieces.back(), 3) = {e.x0, e.y0};
      scratch.At(pieces.back(), 4) = {e.x1, e.y1};
      file(edge0, id, 0);
      file(edge1, id, 1);
    } else if (g == kNone) {
      // The begin continues a piece: the end goes on there.
      scratch.Push(pieces[f], fs, {e.x1, e.y1});
      pieces[f].edge[fs] = edge1;
      file(edge1, f, fs);
    } else if (f == kNone) {
      scratch.Push(pieces[g], gs, {e.x0, e.y0});
      pieces[g].edge[gs] = edge0;
      file(edge0, g, gs);
    } else if (f == g) {
      // The segment closes the piece into a ring.
      pieces[f].closed = true;
      pieces[f].edge[0] = pieces[f].edge[1] = kNoEdge;
      finish(f);  // while its points are at hand
    } else if (pieces[f].Size() >= pieces[g].Size()) {
      join(f, fs, g, gs);
    } else {
      join(g, gs, f, fs);
    }
  });
  if (!consistent || (!unnamed.empty() && !_UnnamedStandAlone(unnamed, scratch, byPoints))) {
    arena.Recycle();
    return false;
  }
  // Open pieces become polylines now; then all go out in the order of their
  // first segments.
  for (uint32_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].alive && !pieces[i].closed) finish(i);
  for (CIsoPolyLine* line : made)
    if (line) lines.push_back(line);
  const size_t n = m_ends.size();
  // The blocks serve the polylines of the next level chained on this thread.
  scratch.spare.Splice(m_ends);
  m_chained = true;
  m_firstUnused = n;
  return true;
}

bool CTqIsolineOverlay::CSegmentSearchGrid::_UnnamedStandAlone(const std::vector<uint32_t>& unnamed,
                                                               SChainScratch& scratch, bool copy) const {
  // Mostly unnamed ends: the position index serves better.
  if (unnamed.size() * 4 > m_ends.size() * 2) return false;
  auto coordinates = [&](uint32_t q, double& x, double& y) {
    const SSegmentEnds& e = m_ends.AtSlot(q >> 1);
    x = (q & 1) ? e.x1 : e.x0;
    y = (q & 1) ? e.y1 : e.y0;
  };
  // The box of the unnamed points, widened by the tolerance of any point
  // close enough to one of them.
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (uint32_t q : unnamed) {
    double x = 0, y = 0;
    coordinates(q, x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  const double tx = 2e-12 * std::max(std::fabs(x0), std::fabs(x1));
  const double ty = 2e-12 * std::max(std::fabs(y0), std::fabs(y1));
  x0 -= tx;
  x1 += tx;
  y0 -= ty;
  y1 += ty;
  // A coarse grid over the box; each unnamed point is filed in every cell
  // its tolerance reaches.
  const int side = int(std::clamp(std::sqrt(double(unnamed.size())), 1.0, 1024.0));
  const double w = x1 - x0, h = y1 - y0;
  // Cells by multiplying: every point goes through the same steps, filed or looked up.
  const double sw = double(side) / w, sh = double(side) / h;
  auto cell = [side](double f) {
    if (!(f >= 0.0)) return 0;
    if (f >= side - 1) return side - 1;
    return int(f);
  };
  auto column = [&](double x) { return cell((x - x0) * sw); };
  auto row = [&](double y) { return cell((y - y0) * sh); };
  std::vector<uint32_t>& start = scratch.cellStart;
  std::vector<uint32_t>& filed = scratch.cellNodes;
  start.assign(size_t(side) * side + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (const uint32_t& q : unnamed) {
      double x = 0, y = 0;
      coordinates(q, x, y);
      const int j0 = column(x - tx), j1 = column(x + tx), k0 = row(y - ty), k1 = row(y + ty);
      if (j1 - j0 > 1 || k1 - k0 > 1) return false;
      for (int k = k0; k <= k1; ++k)
        for (int j = j0; j <= j1; ++j) {
          const size_t c = size_t(k) * size_t(side) + size_t(j);
          if (pass == 0)
            ++start[c + 1];
          else
            filed[start[c]++] = uint32_t(&q - unnamed.data());
        }
    }
    if (pass == 0) {
      for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
      filed.resize(start.back());
    }
  }
  // Filing moved each cell's start to the next cell's: one place back.
  std::copy_backward(start.begin(), start.end() - 1, start.end());
  start[0] = 0;
  // Exact copies met per listed point (bit for bit: a zero of the other sign
  // is another point).
  std::vector<unsigned char>& copies = scratch.used;
  copies.assign(unnamed.size(), 0);
  bool alone = true;
  m_ends.ForEachSlot([&](size_t slot, const SSegmentEnds& e) {
    for (uint32_t end = 0; end < 2 && alone; ++end) {
      const double x = end ? e.x1 : e.x0, y = end ? e.y1 : e.y0;
      if (!(x >= x0 && x <= x1 && y >= y0 && y <= y1)) continue;
      const size_t c = size_t(row(y)) * size_t(side) + size_t(column(x));
      const uint32_t q = uint32_t(slot * 2 + end);
      for (uint32_t r = start[c]; r < start[c + 1]; ++r) {
        const uint32_t i = filed[r], u = unnamed[i];
        if (u == q) continue;
        double ux = 0, uy = 0;
        coordinates(u, ux, uy);
        if (!Near(ux, x) || !Near(uy, y)) continue;
        const bool same = std::bit_cast<uint64_t>(ux) == std::bit_cast<uint64_t>(x) &&
                          std::bit_cast<uint64_t>(uy) == std::bit_cast<uint64_t>(y);
        if (!copy || !same || copies[i]++) alone = false;
      }
    }
  });
  return alone;
}

// ---------------------------------------------------------------------------
// Overlay

CTqIsolineOverlay::CTqIsolineOverlay() : m_searchGridColumns(100), m_searchGridRows(100) {}

CTqIsolineOverlay::CTqIsolineOverlay(const CTqIsolineOverlay& other)
    : CTqIMapOverlay(other), m_searchGridColumns(100), m_searchGridRows(100) {
  _copy(other);
}

CTqIsolineOverlay& CTqIsolineOverlay::operator=(const CTqIsolineOverlay& other) {
  if (this != &other) {
    CTqIMapOverlay::operator=(other);
    _dealloc();
    _copy(other);
  }
  return *this;
}

CTqIsolineOverlay::~CTqIsolineOverlay() { _dealloc(); }

void CTqIsolineOverlay::_copy(const CTqIsolineOverlay& other) {
  auto copyLines = [](const std::vector<CLineList>& from, std::vector<CLineList>& to) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i)
      for (const CIsoPolyLine* line : from[i]) to[i].push_back(new CIsoPolyLine(*line));
  };
  copyLines(other.m_polylines, m_polylines);
  copyLines(other.m_earlyLines, m_earlyLines);
  m_earlyArenas.resize(other.m_earlyLines.size());
  m_early = other.m_early;
  m_searchGrids = other.m_searchGrids;
  m_searchGridColumns = other.m_searchGridColumns;
  m_searchGridRows = other.m_searchGridRows;
}

void CTqIsolineOverlay::_DeleteLines(std::vector<CLineList>& lines,
                                     std::vector<std::unique_ptr<CTqBlockArena>>& arenas) {
  // Polylines in arenas go with their arenas, all at once.
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k >= arenas.size() || !arenas[k])
      for (CIsoPolyLine* line : lines[k]) delete line;
    lines[k].clear();
  }
  arenas.clear();
}

void CTqIsolineOverlay::_deletePolylines() { _DeleteLines(m_polylines, m_polylineArenas); }

void CTqIsolineOverlay::_dealloc() {
  _deletePolylines();
  m_polylines.clear();
  _DeleteLines(m_earlyLines, m_earlyArenas);
  m_earlyLines.clear();
  m_early.clear();
  m_searchGrids.clear();
}

void CTqIsolineOverlay::Init(CTqIMapOverlay* source) {
  SetParent(source->GetParent());
  double minimum = 0.0, maximum = 0.0;
  source->GetHorizontalRange(&minimum, &maximum);
  SetHorizontalRange(minimum, maximum);
  source->GetVerticalRange(&minimum, &maximum);
  SetVerticalRange(minimum, maximum);
  SetSmoothEdge(source->IsSmoothEdge());
  if (CTqPalette* palette = source->GetCurrentPalette()) delete SwapCurrentPalette(new CTqPalette(*palette));
  SetDataValid(1);
}

void CTqIsolineOverlay::CreateIsolines(const CTqRectangle& view, const float* levels, int count) {
  _DeleteLines(m_earlyLines, m_earlyArenas);
  m_earlyLines.clear();
  m_early.clear();
  m_searchGrids.clear();
  if (count < 0) count = 0;
  m_searchGrids.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    m_searchGrids[i].Create(m_searchGridColumns, m_searchGridRows, view);
    m_searchGrids[i].SetIsoLevel(levels[i]);
  }
  CTqRectangle saved;
  GetView(&saved);
  SetView(&view);
  ComputeIsolines(view, levels, count);
  SetView(&saved);
}

void CTqIsolineOverlay::CreateIsolines(const CTqRectangle& view, const std::vector<float>& levels) {
  CreateIsolines(view, levels.data(), int(levels.size()));
}

void CTqIsolineOverlay::CreateIsolines() {
  CTqRectangle view;
  GetView(&view);
  CreateIsolines(view, m_pValues, m_pValues ? m_nColors : 0);
}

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

[[gnu::always_inline]] inline int CTqIsolineOverlay::_File(int level, double x1, double y1, double x2, double y2,
                                    const CTqRectangle& clip, int64_t edge1, int64_t edge2,
                                    bool inside, CEndBlocks* partLists) {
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
    m_searchGrids[size_t(level)]._AddEnds(SSegmentEnds{x1, y1, x2, y2, _StoredEdge(edge1), _StoredEdge(edge2)});
  return result;
}

template <typename T>
void CTqIsolineOverlay::_ContourCell(const double* x, const double* y, const T* z, const T* adjusted, int first,
                                     int end, int64_t columns, int j, int k, double margin,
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
  const bool inside = m_parent && clip.x0 < left - mx && right + mx < clip.x1 && clip.y0 < bottom - my &&
                      top + my < clip.y1;
  // The levels 64 at a time.
  for (int base = first;;) {
    for (; levels; levels &= levels - 1) contour(edges, base + __builtin_ctzll(levels), inside);
    base += 64;
    if (base >= end) return;
    levels = tqcontour::LevelsWithin(adjusted + base, std::min(end - base, 64), lo, hi);
  }
}

void CTqIsolineOverlay::_ContourLatticeCell(const double* x, const double* y, const double* z,
                                            const double* adjusted, int first, int end, int64_t columns, int j,
                                            int k, double margin, const CTqRectangle& clip) {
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
  for (; i + 2 <= n; i += 2) bits |= uint64_t(unsigned(_mm_movemask_pd(_mm_cmple_pd(_mm_loadu_pd(v + i), l)))) << i;
#endif
  for (; i < n; ++i) bits |= uint64_t(v[i] <= level) << i;
  return bits;
}

inline uint64_t BelowBits(const float* v, int n, float level) {
  uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128 l = _mm_set1_ps(level);
  for (; i + 4 <= n; i += 4) bits |= uint64_t(unsigned(_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(v + i), l)))) << i;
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
  int _Follow(int j, int k, int side, SPoint at, std::vector<SPoint>& out, int64_t close, SPoint first) const {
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
  if (!m_parent || 2 * ((int64_t(R) + 1) * (int64_t(C) + 1)) + 1 > INT32_MAX) return false;
  for (int l = 0; l < count; ++l) {
    const CSegmentSearchGrid& grid = m_searchGrids[size_t(l)];
    if (!grid.m_cells || !grid.m_ends.empty() || !grid.m_segments.empty() || grid.m_chained ||
        (size_t(l) < m_early.size() && m_early[size_t(l)]))
      return false;
  }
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
    traced[size_t(l)] = trace.Run(m_searchGrids[size_t(l)].GetIsoLevel(), lines[size_t(l)], *arenas[size_t(l)]);
    scratch.EndCall();
  });
  for (unsigned char ok : traced) {
    if (!ok) {
      _DeleteLines(lines, arenas);
      return false;
    }
  }
  const size_t levels = m_searchGrids.size();
  if (m_early.size() != levels) {
    m_early.assign(levels, false);
    m_earlyLines.resize(levels);
    m_earlyArenas.resize(levels);
  }
  for (size_t l = 0; l < size_t(count); ++l) {
    m_early[l] = true;
    m_earlyLines[l] = std::move(lines[l]);
    m_earlyArenas[l] = std::move(arenas[l]);
  }
  return true;
}

template <typename V, typename T>
void CTqIsolineOverlay::_ContourLatticeAny(const SLattice<V>& lattice, const T* adjusted, int count,
                                           double margin, const CTqRectangle& clip) {
  count = std::min(count, int(m_searchGrids.size()));
  const int C = lattice.columns, R = lattice.rows;
  if (count <= 0 || C < 1 || R < 1) return;
  if (_TraceLattice(lattice, adjusted, count, margin, clip)) return;
  // Cell by cell, rows in parts on the threads.
  _WalkInParts(R, [&](int firstRow, int lastRow) {
    for (int k = firstRow; k < lastRow; ++k) {
      const V* row = lattice.values + size_t(k) * lattice.stride;
      const V* next = row + lattice.stride;
      for (int j = 0; j < C; ++j) {
        const V v[4] = {row[j], row[j + 1], next[j + 1], next[j]};
        if (lattice.hasDelete && (TqIsDeleteValue(v[0], lattice.deleteValue) ||
                                  TqIsDeleteValue(v[1], lattice.deleteValue) ||
                                  TqIsDeleteValue(v[2], lattice.deleteValue) ||
                                  TqIsDeleteValue(v[3], lattice.deleteValue)))
          continue;
        const double x[4] = {lattice.xs[j], lattice.xs[j + 1], lattice.xs[j + 1], lattice.xs[j]};
        const double y[4] = {lattice.ys[k], lattice.ys[k], lattice.ys[k + 1], lattice.ys[k + 1]};
        const T z[4] = {T(v[0]), T(v[1]), T(v[2]), T(v[3])};
        _ContourCell<T>(x, y, z, adjusted, 0, count, C, j, k, margin, clip);
      }
    }
  }, size_t(C));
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

void CTqIsolineOverlay::_ChainLevels(const std::vector<int>& levels, std::vector<CLineList>& lines,
                                     std::vector<std::unique_ptr<CTqBlockArena>>& arenas) {
  for (int k : levels) arenas[size_t(k)] = std::make_unique<CTqBlockArena>();
  // A level chains in about 20 ns a segment: fewer than some 64k segments a
  // thread are not worth another thread.
  size_t segments = 0;
  for (int k : levels)
    segments += m_searchGrids[size_t(k)].m_ends.size() + m_searchGrids[size_t(k)].m_segments.size();
  const int count = int(levels.size());
  const int threads = count > 1 ? TqThreadsFor(segments, size_t(64) << 10) : 1;
  // Levels differ widely in their number of segments: each thread takes the
  // next level when it is done with one. Working memory stays with the
  // thread from call to call: no fresh pages for the tables of every
  // drawing; what one level left larger than ordinary is given back.
  TqParallelFor(count, threads, [&](int i) {
    static thread_local CSegmentSearchGrid::SChainScratch scratch;
    const size_t k = size_t(levels[size_t(i)]);
    m_searchGrids[k]._Chain(lines[k], *arenas[k], scratch);
    scratch.EndCall();
  });
}

void CTqIsolineOverlay::_ConnectLevels(int first, int end) {
  const size_t levels = m_searchGrids.size();
  first = std::max(first, 0);
  end = std::min(end, int(levels));
  if (m_early.size() != levels) {
    m_early.assign(levels, false);
    m_earlyLines.resize(levels);
    m_earlyArenas.resize(levels);
  }
  std::vector<int> todo;
  for (int k = first; k < end; ++k)
    if (!m_early[size_t(k)]) todo.push_back(k);
  _ChainLevels(todo, m_earlyLines, m_earlyArenas);
  for (int k : todo) m_early[size_t(k)] = true;
}

void CTqIsolineOverlay::ConnectIsolines() {
  _deletePolylines();
  const int levels = int(m_searchGrids.size());
  m_polylines.resize(size_t(levels));
  m_polylineArenas.resize(size_t(levels));
  // Levels chained already are taken as they are.
  std::vector<int> todo;
  for (int k = 0; k < levels; ++k) {
    if (size_t(k) < m_early.size() && m_early[size_t(k)]) {
      m_polylines[size_t(k)] = std::move(m_earlyLines[size_t(k)]);
      m_earlyLines[size_t(k)].clear();
      // A copy's early polylines are heap objects: no arena.
      if (size_t(k) < m_earlyArenas.size()) m_polylineArenas[size_t(k)] = std::move(m_earlyArenas[size_t(k)]);
    } else {
      todo.push_back(k);
    }
  }
  _DeleteLines(m_earlyLines, m_earlyArenas);
  m_earlyLines.clear();
  m_early.clear();
  _ChainLevels(todo, m_polylines, m_polylineArenas);
}

int CTqIsolineOverlay::GetIsoLevelCount() const { return int(m_polylines.size()); }

int CTqIsolineOverlay::GetPolylineCount(int level) const {
  if (level < 0 || level >= int(m_polylines.size())) return -1;
  return int(m_polylines[level].size());
}

CTqIsolineOverlay::CIsoPolyLine* CTqIsolineOverlay::GetPolyline(int level, int index) const {
  if (level < 0 || level >= int(m_polylines.size())) return nullptr;
  if (index < 0 || index >= int(m_polylines[level].size())) return nullptr;
  return m_polylines[level][index];
}

double CTqIsolineOverlay::GetPolylineIsoLevel(CIsoPolyLine* line) const {
  return line ? line->m_level : -1e-35;
}

int CTqIsolineOverlay::GetPolylineVertexCount(CIsoPolyLine* line) const {
  return line ? int(line->m_vertices.size()) : -1;
}

void CTqIsolineOverlay::GetPolylineVertices(CIsoPolyLine* line, double* const x, double* const y) const {
  if (!line) return;
  int i = 0;
  for (const CTqPoint& p : line->m_vertices) {
    x[i] = p.x;
    y[i] = p.y;
    ++i;
  }
}

void CTqIsolineOverlay::GetPolylineVertices(CIsoPolyLine* line, CTqPoint* const points) const {
  if (!line) return;
  std::copy(line->m_vertices.begin(), line->m_vertices.end(), points);
}

bool CTqIsolineOverlay::IsPolylineClosed(CIsoPolyLine* line) const { return line && line->m_closed; }

bool CTqIsolineOverlay::IsPolylineCounterClockwise(CIsoPolyLine* line) const {
  return line && line->IsCounterClockwise();
}

void CTqIsolineOverlay::SetNumberOfSearchGridCells(int columns, int rows) {
  m_searchGridColumns = columns;
  m_searchGridRows = rows;
}

void CTqIsolineOverlay::GetNumberOfSearchGridCells(int& columns, int& rows) const {
  columns = m_searchGridColumns;
  rows = m_searchGridRows;
}

void CTqIsolineOverlay::_FindElementSubDimensionStatic(CTqQuadrangle* quadrangle, int& columns,
                                                       int& rows) const {
  auto equal = [](double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)) <= 1e-6;
  };
  CTqTriNode** nodes = quadrangle->GetRawData();
  const double z0 = nodes[0]->z, z1 = nodes[1]->z, z2 = nodes[2]->z, z3 = nodes[3]->z;
  const bool oneDirection = (equal(z0, z1) && equal(z2, z3)) || (equal(z1, z2) && equal(z3, z0));
  columns = rows = (oneDirection && quadrangle->GetNoDeleteValues() == 0) ? 1 : 6;
}

// ---------------------------------------------------------------------------
// Drawing

void CTqIsolineOverlay::_drawPolyline(CDC* dc, CIsoPolyLine* line) {
  const int n = int(line->m_vertices.size());
  if (n == 0) return;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  GetPolylineVertices(line, x.data(), y.data());
  if (line->m_closed) {
    std::vector<CTqPoint> points(line->m_vertices.begin(), line->m_vertices.end());
    DrawPolygon(dc, points.data(), n, 1);
  } else {
    DrawPolyLine(dc, x.data(), y.data(), n, -1e-255);
  }
  DrawPoint(dc, x[0], y[0], 0.7f, line->m_closed ? E_CIRCLE : E_SQUARE, 1);
  if (n >= 2) DrawArrow(dc, x[0], y[0], (x[0] + x[1]) / 2, (y[0] + y[1]) / 2, 1);
}

void CTqIsolineOverlay::Draw(CDC* dc) {
  CTqSegmentPresentation presentation(0.3f, 0, CString(), CString(), COLORREF(0), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  for (auto& level : m_polylines)
    for (CIsoPolyLine* line : level) _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTqIsolineOverlay::DrawIsoline(CDC* dc, CIsoPolyLine* line, float thicknessMm, COLORREF color) {
  if (!line) return;
  CTqSegmentPresentation presentation(thicknessMm, 0, CString(), CString(), COLORREF(color), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _drawPolyline(dc, line);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
