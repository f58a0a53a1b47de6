#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TqChart/mapbase/TqIsolineChainScratch.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

// ---------------------------------------------------------------------------
// Chaining by edge names

// The chaining of segments whose ends name the element edges they lie on:
// the two ends of one edge are partners, by name alone, wherever their points
// lie. Which ends join is the partition's topology, not their positions: two
// ends on different edges stay apart even on one point, and a segment that
// is a point links its two edges. Ends without a name (moved by the clip)
// are joined by position among themselves only; where none lies within the
// point tolerance of another, none joins. By points (a level without names,
// as a host may give it), an end's name is the small square of the plane it
// lies in (64 tolerances wide), and its partner is the one other end there,
// which must be the same point bit for bit; every end must have no other
// end within the tolerance but that exact copy, and then the partners are
// those a search by position finds. A square holding a third end, or a
// second that is not the same point, ends the attempt; an end whose
// tolerance reaches into a square holding an end is suspect, and only
// suspects are checked against every end at the end. Read in order, the
// segments are assembled into pieces of line whose open ends wait in a small
// table by edge name (by points, at their squares); each finished piece is
// one polyline, listed in the order of its first segment and turned to run
// from that segment's begin to its end, as the search gives them; a vertex
// equal to the one before it is dropped. Anything else (an edge named by
// three ends, unnamed ends that meet) ends the attempt (false), leaving the
// grid as it was.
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
  // Whether pieces taken into others, and rings finished, are reused. In
  // the order added, a piece's number orders its polyline; in an order of
  // the plane the polylines are sorted, and reuse keeps the pieces few.
  bool reuse = false;
  // An open end in the table: piece * 2 + side.
  auto file = [&](int64_t edge, uint32_t piece, int side) {
    if (edge < 0) return;
    if (byPoints)
      squares.open[size_t(edge)] = piece * 2 + uint32_t(side);
    else
      scratch.Put(edge, piece * 2 + uint32_t(side));
  };
  // Takes piece `from` into piece `into`: the end of `from` at fromSide joins
  // the end of `into` at intoSide. With `skip`, the joining point of `from`
  // is left out: it lies within the point tolerance of that of `into`, as a
  // search by position takes it.
  auto join = [&](uint32_t into, int intoSide, uint32_t from, int fromSide, uint32_t skip = 0) {
    SPiece& a = pieces[from];
    SPiece& h = pieces[into];
    const uint32_t n = a.Size() - skip;
    scratch.MakeRoom(h, intoSide ? 0 : n, intoSide ? n : 0);
    // From the joining end of `from` inwards, k = skip .. size - 1, onto `into`.
    auto source = [&](uint32_t k) { return fromSide ? a.hi - 1 - k : a.lo + k; };
    auto target = [&](uint32_t k) { return intoSide ? h.hi + k - skip : h.lo - 1 - k + skip; };
    for (uint32_t k = skip; k < n + skip; ++k) scratch.At(h, target(k)) = scratch.At(a, source(k));
    if (a.firstSlot < h.firstSlot) {
      const uint32_t k = fromSide ? a.hi - 1 - a.anchor : a.anchor - a.lo;
      // A first segment that begins at the point left out begins at the other.
      h.anchor = k >= skip ? target(k) : intoSide ? h.hi - 1 : h.lo;
      h.forward = (a.forward != (fromSide == 1)) != (intoSide == 0);
      h.first = a.first;
      h.firstSlot = a.firstSlot;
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
    if (reuse) scratch.freePieces.push_back(from);
  };
  // The piece end waiting at edge; by points, false when the partner is not
  // the same point.
  auto take = [&](int64_t edge, double x, double y, uint32_t& piece, int& side) {
    uint32_t value = kNone;
    if (byPoints) std::swap(value, squares.open[size_t(edge)]);
    if (byPoints ? value == kNone : edge < 0 || !scratch.Take(edge, value)) {
      piece = kNone;
      return true;
    }
    piece = value >> 1;
    side = int(value & 1);
    if (!byPoints) return true;
    // Bit for bit: a zero of the other sign is left to the index.
    const SPoint& p = scratch.End(pieces[piece], side);
    return std::bit_cast<uint64_t>(p.x) == std::bit_cast<uint64_t>(x) &&
           std::bit_cast<uint64_t>(p.y) == std::bit_cast<uint64_t>(y);
  };

  // The polyline of a finished piece: its points become the vertices,
  // turned and rotated in place into the order of the search.
  auto& made = scratch.made;  // by first piece
  auto& madeSlot = scratch.madeSlot;
  made.clear();
  madeSlot.clear();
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
    // The vertices move into room of their own size, as they come out (see
    // CTqIsolineVertices::DropRepeats), and the chunk serves the pieces to come: chunks are up
    // to four times their points (a result of many short lines would hold
    // twice its size or more).
    auto* tight =
        static_cast<SPoint*>(arena.Allocate(std::max<size_t>(hi - lo, 3) * sizeof(SPoint), alignof(SPoint)));
    std::copy(p + lo, p + hi, tight);
    scratch.freeChunks[piece.sizeClass].push_back(p);
    size_t n = hi - lo;
    bool closed = piece.closed;
    // Ends without names meet by position, as the search closes a line.
    if (!closed && n > 3 && (byPoints || (piece.edge[0] < 0 && piece.edge[1] < 0)) &&
        CTqPoint(tight[0].x, tight[0].y) == CTqPoint(tight[n - 1].x, tight[n - 1].y)) {
      --n;
      closed = true;
    }
    if (CTqIsolineVertices::DropRepeats(tight, n, closed)) {
      vertices.Adopt(tight, 0, n, n);
      line->m_closed = closed;
    } else {
      line = nullptr;
    }
    if (reuse) {
      if (!line) return;
      made.push_back(line);
      madeSlot.push_back(piece.firstSlot);
    } else {
      made[piece.first] = line;
      madeSlot[piece.first] = piece.firstSlot;
    }
  };

  // Makes the segment at slot, whose begin is at `at`, the piece's first.
  auto anchor = [](SPiece& piece, size_t slot, uint32_t at, bool forward) {
    piece.firstSlot = uint32_t(slot);
    piece.anchor = at;
    piece.forward = forward;
  };
  bool consistent = true;
  auto add = [&](size_t slot, const SSegmentEnds& e) {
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
      uint32_t id = uint32_t(pieces.size());
      if (reuse && !scratch.freePieces.empty()) {
        id = scratch.freePieces.back();
        scratch.freePieces.pop_back();
      }
      SPiece piece{};
      piece.sizeClass = 3;
      piece.chunk = scratch.NewChunk(piece.sizeClass);
      piece.lo = 3;
      piece.hi = 5;
      piece.edge[0] = edge0;
      piece.edge[1] = edge1;
      piece.first = id;
      piece.firstSlot = uint32_t(slot);
      piece.anchor = 3;
      piece.forward = true;
      piece.alive = true;
      if (id < pieces.size()) {
        pieces[id] = piece;
      } else {
        pieces.push_back(piece);
        if (!reuse) {
          made.push_back(nullptr);
          madeSlot.push_back(0);
        }
      }
      scratch.At(pieces[id], 3) = {e.x0, e.y0};
      scratch.At(pieces[id], 4) = {e.x1, e.y1};
      file(edge0, id, 0);
      file(edge1, id, 1);
    } else if (g == kNone) {
      // The begin continues a piece: the end goes on there.
      scratch.Push(pieces[f], fs, {e.x1, e.y1});
      pieces[f].edge[fs] = edge1;
      file(edge1, f, fs);
      // Out of the order added, the segment may be the piece's first.
      if (slot < pieces[f].firstSlot)
        anchor(pieces[f], slot, fs ? pieces[f].hi - 2 : pieces[f].lo + 1, fs == 1);
    } else if (f == kNone) {
      scratch.Push(pieces[g], gs, {e.x0, e.y0});
      pieces[g].edge[gs] = edge0;
      file(edge0, g, gs);
      if (slot < pieces[g].firstSlot) anchor(pieces[g], slot, gs ? pieces[g].hi - 1 : pieces[g].lo, gs == 0);
    } else if (f == g) {
      // A piece of one segment and the same turned (two elements along a
      // side they share at the level) make no ring of two vertices: left to
      // the search.
      if (pieces[f].Size() == 2) {
        consistent = false;
        return;
      }
      // The segment closes the piece into a ring; its begin is the end at
      // fs, and the ring runs on from the back end to the front one.
      if (slot < pieces[f].firstSlot) anchor(pieces[f], slot, fs ? pieces[f].hi - 1 : pieces[f].lo, fs == 1);
      pieces[f].closed = true;
      pieces[f].edge[0] = pieces[f].edge[1] = kNoEdge;
      finish(f);  // while its points are at hand
      if (reuse) {
        pieces[f].alive = false;
        scratch.freePieces.push_back(f);
      }
    } else {
      // The segment joins two pieces: from the end of f at fs (its begin) to
      // the end of g at gs. The larger piece takes the other.
      const bool intoF = pieces[f].Size() >= pieces[g].Size();
      const uint32_t into = intoF ? f : g, n = intoF ? pieces[g].Size() : pieces[f].Size();
      const int side = intoF ? fs : gs;
      const bool earliest = slot < std::min(pieces[f].firstSlot, pieces[g].firstSlot);
      if (intoF)
        join(f, fs, g, gs);
      else
        join(g, gs, f, fs);
      if (earliest) {
        SPiece& h = pieces[into];
        const uint32_t at = side ? h.hi - n - 1 : h.lo + n;  // the joining end of `into`
        if (intoF)
          anchor(h, slot, at, side == 1);
        else
          anchor(h, slot, side ? at + 1 : at - 1, side == 0);
      }
    }
  };
  auto restart = [&] {
    arena.Recycle();
    unnamed.clear();
    made.clear();
    madeSlot.clear();
    scratch.ResetPieces(arena);
    scratch.ResetEdges(m_ends.size());
    consistent = true;
  };
  // In the order added, while the open ends stay few. Elements that come in
  // no order of the plane (all of one kind first, or shuffled) leave most
  // ends waiting for partners far ahead: the tables and the pieces would
  // grow with the level. In a large level that shows early (more than three
  // ends waiting for every two segments read, where a walk in order leaves
  // one end or so), else as a crowd of waiting ends. Then the segments are
  // taken again in an order of the plane instead (runs that sweep the plane
  // side by side, else bands across it); where that meets an inconsistency,
  // once more in the order added, in full.
  const size_t crowd = std::max<size_t>(size_t(1) << 13, m_ends.size() / 16);
  constexpr size_t kEarly = 4096;
  const bool large = m_ends.size() >= (size_t(1) << 16);
  bool scattered = false;
  size_t read = 0;
  m_ends.ForEachSlot([&](size_t slot, const SSegmentEnds& e) {
    if (!consistent || scattered) return;
    add(slot, e);
    ++read;
    scattered = !byPoints &&
                (scratch.waiting > crowd || (large && read >= kEarly && scratch.waiting > read + read / 2));
  });
  bool byPlace = false;
  if (scattered && consistent) {
    restart();
    byPlace = true;
    reuse = true;
    scratch.SampleBegins(m_ends);
    if (scratch.FewRuns()) {
      // The runs merged by the coordinate they sweep: each is read in order,
      // and they move through the plane side by side.
      struct SHead {
        size_t slot, end;
        double key;
      };
      std::vector<SHead> heads;
      const auto along = scratch.runAlong;
      const double sign = scratch.runSign;
      for (size_t k = 0; k < scratch.runs.size(); ++k) {
        const size_t first = scratch.runs[k];
        const size_t end = k + 1 < scratch.runs.size() ? scratch.runs[k + 1] : m_ends.EndSlot();
        heads.push_back({first, end, sign * (m_ends.AtSlot(first).*along)});
      }
      while (!heads.empty() && consistent) {
        // The head furthest behind; one that compares with nothing when first.
        size_t k = 0;
        for (size_t j = 1; j < heads.size(); ++j)
          if (heads[j].key < heads[k].key) k = j;
        SHead& head = heads[k];
        add(head.slot, m_ends.AtSlot(head.slot));
        head.slot = m_ends.NextSlot(head.slot);
        if (head.slot == head.end)
          heads.erase(heads.begin() + std::ptrdiff_t(k));
        else
          head.key = sign * (m_ends.AtSlot(head.slot).*along);
      }
    } else {
      const std::vector<uint32_t>& order = scratch.PlaneOrder(m_ends);
      constexpr size_t kAhead = 16;
      for (size_t i = 0; i < order.size() && consistent; ++i) {
        if (i + kAhead < order.size()) __builtin_prefetch(&m_ends.AtSlot(order[i + kAhead]));
        add(order[i], m_ends.AtSlot(order[i]));
      }
    }
    if (!consistent) {
      restart();
      byPlace = false;
      reuse = false;
      m_ends.ForEachSlot([&](size_t slot, const SSegmentEnds& e) {
        if (consistent) add(slot, e);
      });
    }
  }
  // Ends without names (moved by the clip) join by position, among
  // themselves only: two within the point tolerance of each other, the
  // later piece taken into the earlier at its end. Three within it are
  // left to the search, as by points are ends with a neighbour.
  auto pairUnnamed = [&] {
    struct SEnd {
      double x, y;
      uint32_t piece;
      int side;
    };
    std::vector<SEnd> ends;
    for (uint32_t i = 0; i < pieces.size(); ++i) {
      const SPiece& piece = pieces[i];
      if (!piece.alive || piece.closed) continue;
      for (int side = 0; side < 2; ++side) {
        if (piece.edge[side] >= 0) continue;
        const SPoint& q = scratch.End(piece, side);
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
        ends.push_back({q.x, q.y, i, side});
      }
    }
    if (ends.size() < 2) return true;
    std::sort(ends.begin(), ends.end(), [](const SEnd& a, const SEnd& b) { return a.x < b.x; });
    std::vector<uint32_t> partner(ends.size(), kNone);
    for (size_t a = 0; a < ends.size(); ++a) {
      for (size_t b = a + 1; b < ends.size() && Near(ends[a].x, ends[b].x); ++b) {
        if (!Near(ends[a].y, ends[b].y)) continue;
        if (partner[a] != kNone || partner[b] != kNone) return false;
        partner[a] = uint32_t(b);
        partner[b] = uint32_t(a);
      }
    }
    // The end entry of each piece's side, followed as pieces are taken into others.
    std::vector<uint32_t> entry(2 * pieces.size(), kNone);
    for (size_t e = 0; e < ends.size(); ++e) entry[2 * ends[e].piece + uint32_t(ends[e].side)] = uint32_t(e);
    for (size_t e = 0; e < ends.size(); ++e) {
      const uint32_t f = partner[e];
      if (f == kNone || f < e) continue;
      const SEnd &a = ends[e], &b = ends[f];
      // A piece whose two ends meet closes when it is finished.
      if (a.piece == b.piece) continue;
      const bool aFirst = pieces[a.piece].firstSlot < pieces[b.piece].firstSlot;
      const SEnd& keep = aFirst ? a : b;
      const SEnd& taken = aFirst ? b : a;
      const uint32_t into = keep.piece, from = taken.piece;
      const int intoSide = keep.side, fromSide = taken.side;
      const uint32_t other = entry[2 * from + uint32_t(1 - fromSide)];
      join(into, intoSide, from, fromSide, 1);
      if (other != kNone) {
        ends[other].piece = into;
        ends[other].side = intoSide;
        entry[2 * into + uint32_t(intoSide)] = other;
      }
    }
    return true;
  };
  if (!consistent || (byPoints && !unnamed.empty() && !_UnnamedApart(unnamed, scratch)) ||
      (!byPoints && !unnamed.empty() && !pairUnnamed())) {
    arena.Recycle();
    return false;
  }
  // Open pieces become polylines now; then all go out in the order of their
  // first segments (in the order added, that of the pieces).
  for (uint32_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].alive && !pieces[i].closed) finish(i);
  if (byPlace) {
    std::vector<uint64_t>& order = scratch.order;
    order.clear();
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i]) order.push_back(uint64_t(madeSlot[i]) << 32 | i);
    scratch.SortByHigh(order, 31);
    for (uint64_t key : order) lines.push_back(made[uint32_t(key)]);
  } else {
    for (CIsoPolyLine* line : made)
      if (line) lines.push_back(line);
  }
  const size_t n = m_ends.size();
  // The blocks serve the polylines of the next level chained on this thread.
  scratch.spare.Splice(m_ends);
  m_chained = true;
  m_firstUnused = n;
  return true;
}

bool CTqIsolineOverlay::CSegmentSearchGrid::_UnnamedApart(const std::vector<uint32_t>& unnamed,
                                                          SChainScratch& scratch) const {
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
      // Named ends join by name only, whatever lies near them.
      if ((end ? e.edge1 : e.edge0) >= 0) continue;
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
        if (!same || copies[i]++) alone = false;
      }
    }
  });
  return alone;
}
