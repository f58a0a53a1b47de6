#include <algorithm>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqIsolineChainScratch.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

// ---------------------------------------------------------------------------
// Chaining levels: one level, and levels in groups on the threads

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
