#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TqChart/mapbase/TqIsolineChainScratch.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

// ---------------------------------------------------------------------------
// Chaining by position: by search, and through an index of the end points

void CTqIsolineOverlay::CSegmentSearchGrid::_ChainBySearch(CLineList& lines, CTqBlockArena& arena) {
  while (CLineSegment* segment = GetFirstUnusedSegment()) {
    auto* line = arena.New<CIsoPolyLine>(&arena);
    line->m_level = GetIsoLevel();
    CPolyLine::VertexList& vertices = line->m_vertices;
    vertices.push_back(segment->begin);
    vertices.push_back(segment->end);
    // A line never turns back along a segment: where two elements share a
    // side at the level, each gives one along it, and the two are the ends
    // of two lines, not a ring of two vertices.
    CTqPoint next;
    for (CTqPoint back = vertices.end()[-2]; _FindNextPoint(vertices.back(), &back, next);
         back = vertices.end()[-2])
      vertices.push_back(next);
    if (vertices.front() != vertices.back()) {
      for (CTqPoint back = vertices.begin()[1]; _FindNextPoint(vertices.front(), &back, next);
           back = vertices.begin()[1])
        vertices.push_front(next);
    }
    if (vertices.front() == vertices.back()) {
      vertices.pop_back();
      line->m_closed = true;
    }
    // Pieces shorter than the point tolerance may repeat a vertex, or make a
    // ring of two or a line of one.
    if (vertices.KeepAsLine(line->m_closed)) lines.push_back(line);
  }
}

// The chaining of _ChainBySearch on the compact segments, with the candidates
// of a point found through a fine index over their end points instead of by
// scanning a whole search cell. While every point offers at most one unused
// segment in its search cell, the cells' order cannot matter and both give the
// same polylines; the first point that offers two ends the attempt (false),
// leaving the grid as it was.
bool CTqIsolineOverlay::CSegmentSearchGrid::_ChainByIndex(CLineList& lines, CTqBlockArena& arena,
                                                          SChainScratch& scratch) {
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
          // Its own segment turned, as two elements give it along a side they
          // share at the level: the search, which does not turn back, decides.
          const SNode &far = nodes[b.twin], &own = nodes[a.twin];
          if (Near(far.x, own.x) && Near(far.y, own.y)) return false;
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
    if (vertices.KeepAsLine(line->m_closed)) lines.push_back(line);
  }
  m_chained = true;
  m_firstUnused = n;
  return true;
}
