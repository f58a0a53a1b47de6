// Working memory and small helpers shared by the isoline overlay's segment
// store and its chainings (TqIsolineSegmentStore.cpp, TqIsolineChainByEdges.cpp,
// TqIsolineChainByPosition.cpp, TqIsolineLevels.cpp). Private to them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TqChart/mapbase/TqIsolineOverlay.h"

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
  size_t open = 0;     // entries in the open-addressed table
  size_t waiting = 0;  // entries in both tables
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
    waiting = 0;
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
      --waiting;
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
    --waiting;
    return true;
  }
  // Files a key not filed yet; one in its direct place moves to the open table.
  void Put(int64_t key, uint32_t value) {
    const size_t d = size_t(key) & directMask;
    if (directKeys[d] != kNoEdge) _Evict(d);
    directKeys[d] = key;
    directValues[d] = value;
    ++waiting;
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
    uint32_t lo, hi;     // the points in use: chunk + [lo, hi)
    int64_t edge[2];     // the names of the open front (0) and back (1) ends; kNoEdge for a dead end
    uint32_t first;      // the piece holding the first segment in the order added
    uint32_t firstSlot;  // that segment's slot
    uint32_t anchor;     // the first segment's begin point, chunk + anchor
    bool forward;        // its end point follows at anchor + 1 (else anchor - 1)
    bool closed;
    bool alive;  // not taken into another piece
    uint32_t Size() const { return hi - lo; }
  };
  CTqBlockArena* chunks = nullptr;
  std::vector<SPoint*> freeChunks[40];
  std::vector<uint32_t> freePieces;  // pieces taken into others, to be reused
  // Large ones lie on huge pages: they are read all over, and small pages
  // would cost a TLB miss on nearly every access.
  std::vector<SPiece, CTqPooledAllocator<SPiece>> pieces;
  std::vector<CIsoPolyLine*, CTqPooledAllocator<CIsoPolyLine*>> made;
  std::vector<uint32_t> madeSlot;  // per entry of made, the slot of its first segment
  // Keys in the high half, a slot or an index in the low half.
  std::vector<uint64_t> order, sortBuffer;
  std::vector<uint32_t> buckets;

  // Sorts v by bits 32 .. 32 + bits of its entries, keeping the order of
  // equal keys.
  void SortByHigh(std::vector<uint64_t>& v, unsigned bits) {
    const unsigned passes = (bits + 10) / 11;
    if (passes == 0 || v.size() < 2) return;
    const unsigned width = (bits + passes - 1) / passes;
    const uint64_t mask = (uint64_t(1) << width) - 1;
    sortBuffer.resize(v.size());
    for (unsigned pass = 0; pass < passes; ++pass) {
      const unsigned shift = 32 + pass * width;
      buckets.assign(size_t(mask) + 2, 0);
      for (const uint64_t key : v) ++buckets[((key >> shift) & mask) + 1];
      for (size_t b = 1; b < buckets.size(); ++b) buckets[b] += buckets[b - 1];
      for (const uint64_t key : v) sortBuffer[buckets[(key >> shift) & mask]++] = key;
      v.swap(sortBuffer);
    }
  }
  // The slots of the segments in an order of the plane: by the band across
  // the longer side of their begin points' box that holds their begin (some
  // kPerBand segments to a band), within a band in the order added.
  // Neighbouring segments, whose ends are partners, then come close
  // together, and the ends waiting for a partner stay about a band's worth.
  // The box is that of the sample SampleBegins took: a begin outside it
  // goes to the first or last band.
  std::vector<uint32_t> slots, bandOf;
  const std::vector<uint32_t>& PlaneOrder(const CEndBlocks& ends) {
    constexpr size_t kPerBand = 1024;
    const size_t n = ends.size();
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (size_t k = 0; k < sampleX.size(); ++k) {
      x0 = std::min(x0, sampleX[k]);
      x1 = std::max(x1, sampleX[k]);
      y0 = std::min(y0, sampleY[k]);
      y1 = std::max(y1, sampleY[k]);
    }
    const bool alongX = x1 - x0 > y1 - y0;
    const double SSegmentEnds::*along = alongX ? &SSegmentEnds::x0 : &SSegmentEnds::y0;
    const double lo = alongX ? x0 : y0, hi = alongX ? x1 : y1;
    const uint32_t last = uint32_t(std::clamp<size_t>(n / kPerBand, 1, size_t(1) << 20) - 1);
    // A box that is a point, or not finite, puts everything in one band.
    const double scale = hi > lo && std::isfinite(hi - lo) ? double(last + 1) / (hi - lo) : 0.0;
    auto band = [&](const SSegmentEnds& e) -> uint32_t {
      const double f = (e.*along - lo) * scale;
      if (!(f >= 0.0)) return 0;
      if (f >= double(last)) return last;
      return uint32_t(f);
    };
    buckets.assign(size_t(last) + 2, 0);
    bandOf.resize(n);
    size_t i = 0;
    ends.ForEach([&](const SSegmentEnds& e) {
      const uint32_t b = band(e);
      bandOf[i++] = b;
      ++buckets[b + 1];
    });
    for (size_t b = 1; b < buckets.size(); ++b) buckets[b] += buckets[b - 1];
    slots.resize(n);
    i = 0;
    ends.ForEachSlot(
        [&](size_t slot, const SSegmentEnds&) { slots[buckets[bandOf[i++]]++] = uint32_t(slot); });
    return slots;
  }

  // The begin points of some 4096 segments spread over the order added, and
  // their slots: what FewRuns and PlaneOrder go by.
  std::vector<size_t> sampleSlot;
  std::vector<double> sampleX, sampleY;
  void SampleBegins(const CEndBlocks& ends) {
    constexpr size_t kSamples = 4096;
    sampleSlot.clear();
    sampleX.clear();
    sampleY.clear();
    ends.ForEachSampled(std::max<size_t>(1, ends.size() / kSamples), [&](size_t slot, const SSegmentEnds& e) {
      sampleSlot.push_back(slot);
      sampleX.push_back(e.x0);
      sampleY.push_back(e.y0);
    });
  }

  // Whether the segments, in the order added, come in a few long runs (at
  // most kRuns) that each sweep the plane the same way along an axis, as the
  // elements do when all of one kind come first: then `runs` holds the
  // first slot of each, and `runAlong` and `runSign` the coordinate of the begin
  // points that grows (times sign) along a run. Told from the sample of
  // SampleBegins: a run ends where the coordinate falls back by more than an
  // eighth of the sample's extent.
  static constexpr size_t kRuns = 16;
  std::vector<size_t> runs;
  const double SSegmentEnds::*runAlong = &SSegmentEnds::y0;
  double runSign = 1;
  bool FewRuns() {
    if (sampleSlot.size() < 64) return false;
    size_t best = kRuns;
    double runFall = 0;
    for (const bool alongX : {false, true}) {
      const std::vector<double>& v = alongX ? sampleX : sampleY;
      const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      const double fall = (*hi - *lo) / 8;
      if (!(fall > 0) || !std::isfinite(fall)) continue;
      // The way the small steps lead, which must cross the extent at least
      // once; against it, a large step back starts a run.
      double drift = 0;
      for (size_t k = 1; k < v.size(); ++k)
        if (std::fabs(v[k] - v[k - 1]) <= fall) drift += v[k] - v[k - 1];
      if (!(std::fabs(drift) >= 8 * fall)) continue;
      const double s = drift > 0 ? 1.0 : -1.0;
      size_t breaks = 0;
      for (size_t k = 1; k < v.size() && breaks < best; ++k) breaks += s * (v[k] - v[k - 1]) < -fall;
      if (breaks >= best) continue;
      best = breaks;
      runAlong = alongX ? &SSegmentEnds::x0 : &SSegmentEnds::y0;
      runSign = s;
      runFall = fall;
    }
    if (best >= kRuns) return false;
    const std::vector<double>& v = runAlong == &SSegmentEnds::x0 ? sampleX : sampleY;
    runs.assign(1, sampleSlot[0]);
    for (size_t k = 1; k < v.size(); ++k)
      if (runSign * (v[k] - v[k - 1]) < -runFall) runs.push_back(sampleSlot[k]);
    return true;
  }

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
      f(madeSlot);
      f(order);
      f(sortBuffer);
      f(slots);
      f(bandOf);
      f(buckets);
      f(freePieces);
      f(runs);
      f(sampleSlot);
      f(sampleX);
      f(sampleY);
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
    freePieces.clear();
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
