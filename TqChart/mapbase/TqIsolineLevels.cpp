#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqIsolineChainScratch.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

// ---------------------------------------------------------------------------
// Chaining levels: one level, and levels in groups on the threads

namespace {

using SPoint = CTqIsolineVertices::SPoint;

bool SamePoint(const SPoint& a, const SPoint& b) { return a.x == b.x && a.y == b.y; }

// Whether the arms from `at` to c and to d part the arms to a and to b: one
// of a and b lies in the turn counter-clockwise from c to d, the other not.
bool Parts(const SPoint& at, const SPoint& a, const SPoint& b, const SPoint& c, const SPoint& d) {
  auto angle = [&](const SPoint& t) { return std::atan2(t.y - at.y, t.x - at.x); };
  auto from = [&](double theta) {
    const double turn = theta - angle(c);
    return turn < 0 ? turn + 2 * M_PI : turn;
  };
  const double reach = from(angle(d));
  return (from(angle(a)) < reach) != (from(angle(b)) < reach);
}

// Cuts a line where it passes a point again (see
// _ConnectLevelsPassingPointsOnce). The line is read once, its points kept
// on a stack with a table from point to place: a point found on the stack
// ends a loop, which leaves as a closed line, and the point stays. A loop
// of two points (a line there and back, as a ring of two is given) is kept.
class CPassOnce {
 public:
  struct SPiece {
    size_t from, count;
    bool closed;
  };
  // False when the line passes no point twice; else the pieces, of points(),
  // the one holding the line's first point first.
  bool Cut(const SPoint* p, size_t n, bool closed) {
    m_points.clear();
    m_pieces.clear();
    m_stack.clear();
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    m_slots.assign(size, SSlot{});
    const size_t mask = size - 1;
    bool cut = false;
    size_t head = SIZE_MAX;  // the piece holding the first point, once cut off
    for (size_t k = 0; k < n; ++k) {
      const SPoint q = p[k];
      size_t h = Hash(q) & mask;
      while (m_slots[h].input != kEmpty && !SamePoint(p[m_slots[h].input], q)) h = (h + 1) & mask;
      SSlot& slot = m_slots[h];
      const bool held =
          slot.input != kEmpty && slot.place < m_stack.size() && SamePoint(m_stack[slot.place], q);
      if (held && m_stack.size() - slot.place >= 3) {
        const size_t i = slot.place;
        cut = true;
        // Running on from the arm before the loop to the one after it must
        // not cross the loop's arms; an open line ends here instead.
        const bool end = !closed && i > 0 && k + 1 < n &&
                         Parts(q, m_stack[i - 1], p[k + 1], m_stack[i + 1], m_stack.back());
        Keep(i, m_stack.size() - i, true);
        m_stack.resize(i + 1);
        if (end) {
          if (head == SIZE_MAX) head = m_pieces.size();
          Keep(0, i + 1, false);
          m_stack.assign(1, q);
          slot.place = 0;
        }
        continue;
      }
      if (!held) slot = SSlot{uint32_t(k), uint32_t(m_stack.size())};
      m_stack.push_back(q);
    }
    if (!cut) return false;
    if (head == SIZE_MAX) head = m_pieces.size();
    Keep(0, m_stack.size(), closed);
    std::rotate(m_pieces.begin(), m_pieces.begin() + ptrdiff_t(head), m_pieces.begin() + ptrdiff_t(head) + 1);
    return true;
  }
  const std::vector<SPiece>& Pieces() const { return m_pieces; }
  const SPoint* Points() const { return m_points.data(); }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct SSlot {
    uint32_t input = kEmpty;  // the point's index in the line
    uint32_t place = 0;       // its place on the stack, while it is there
  };
  static size_t Hash(const SPoint& q) {
    // -0 and 0 are one point.
    const double x = q.x + 0.0, y = q.y + 0.0;
    uint64_t a, b;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
  }
  void Keep(size_t from, size_t count, bool closed) {
    m_pieces.push_back({m_points.size(), count, closed});
    m_points.insert(m_points.end(), m_stack.begin() + ptrdiff_t(from),
                    m_stack.begin() + ptrdiff_t(from + count));
  }

  std::vector<SSlot> m_slots;
  std::vector<SPoint> m_stack;
  std::vector<SPoint> m_points;
  std::vector<SPiece> m_pieces;
};

}  // namespace

void CTqIsolineOverlay::CSegmentSearchGrid::_Chain(CLineList& lines, CTqBlockArena& arena,
                                                   SChainScratch& scratch) {
  if (m_chained) return;
  scratch.spare.GiveTo(arena);
  if (m_cells && !m_filed && m_segments.empty()) {
    // Ends without names go by their exact positions, which the finders make
    // the same for the two elements sharing a side.
    const bool named = m_ends.AnyNamed();
    if (_ChainByEdges(lines, arena, scratch, !named)) return;
    if (!named && _ChainByIndex(lines, arena, scratch)) return;
  }
  // The index met a point where two unused segments meet (only the cells'
  // own order decides there), or names that do not make a partition (an edge
  // named by three ends, unnamed ends that meet): this level is chained
  // again by search.
  lines.clear();
  arena.Release();
  _ChainBySearch(lines, arena);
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

void CTqIsolineOverlay::_DropSegments(int level) {
  if (level < 0 || size_t(level) >= m_searchGrids.size()) return;
  CSegmentSearchGrid& grid = m_searchGrids[size_t(level)];
  const double isoLevel = grid.m_level;
  const CTqRectangle area = grid.m_area;
  grid.Create(grid.m_columns, grid.m_rows, area);
  grid.SetIsoLevel(isoLevel);
}

void CTqIsolineOverlay::_ConnectLevels(int first, int end) {
  _ContourHeldLattice();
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

void CTqIsolineOverlay::_ConnectLevelsPassingPointsOnce(int first, int end) {
  _ConnectLevels(first, end);
  CPassOnce pass;
  const int levels = int(m_early.size());
  for (int k = std::max(first, 0); k < std::min(end, levels); ++k) {
    if (!m_early[size_t(k)] || !m_earlyArenas[size_t(k)]) continue;
    CTqBlockArena& arena = *m_earlyArenas[size_t(k)];
    CLineList& lines = m_earlyLines[size_t(k)];
    CLineList out;
    out.reserve(lines.size());
    for (CIsoPolyLine* line : lines) {
      if (!pass.Cut(line->m_vertices.data(), line->m_vertices.size(), line->m_closed)) {
        out.push_back(line);
        continue;
      }
      // The line left in the arena is not used again; its pieces take its place.
      for (const CPassOnce::SPiece& piece : pass.Pieces()) {
        const size_t room = std::max<size_t>(piece.count, 3);
        auto* points = static_cast<SPoint*>(arena.Allocate(room * sizeof(SPoint), alignof(SPoint)));
        std::copy(pass.Points() + piece.from, pass.Points() + piece.from + piece.count, points);
        size_t n = piece.count;
        bool closed = piece.closed;
        if (!CTqIsolineVertices::CloseEnds(points, n, closed)) continue;
        auto* made = arena.New<CIsoPolyLine>(&arena);
        made->m_level = line->m_level;
        made->m_vertices.Adopt(points, 0, n, room);
        made->m_closed = closed;
        out.push_back(made);
      }
    }
    lines.swap(out);
  }
}

void CTqIsolineOverlay::ConnectIsolines() {
  _deletePolylines();
  // A held lattice's lines take the memory just given back.
  _ContourHeldLattice();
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
