#include "TqChart/meshes/TqMeshWalk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "TqChart/meshes/TqNodeGroups.h"

namespace {

// Bits of v spread to the even places of the result.
uint32_t Spread(uint32_t v) {
  v &= 0xFFFFu;
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

}  // namespace

void CTqMeshWalk::Clear() {
  std::vector<STriangle>().swap(m_triangles);
  std::vector<SQuadCell>().swap(m_cells);
  m_built = false;
  m_elements = nullptr;
  m_count = 0;
  m_nodes = nullptr;
  m_nodeCount = 0;
}

void CTqMeshWalk::Build(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes, int nodeCount,
                        const CTqNodeGroups* groups) {
  Clear();
  m_built = true;
  m_elements = elements;
  m_count = count;
  m_nodes = nodes;
  m_nodeCount = nodeCount;
  if (!elements || !nodes || count <= 0 || nodeCount <= 0 || count > (INT32_MAX >> 2)) return;
  if (groups && (groups->Empty() || !groups->IsFor(nodes, nodeCount))) groups = nullptr;
  bool quadrangles = false;
  for (int i = 0; i < count && !quadrangles; ++i)
    quadrangles = elements[i] && elements[i]->GetNoVertices() == 4;
  const bool built = quadrangles ? _Build(m_cells, groups) : _Build(m_triangles, groups);
  if (!built) {
    std::vector<STriangle>().swap(m_triangles);
    std::vector<SQuadCell>().swap(m_cells);
  }
}

template <int N>
bool CTqMeshWalk::_Build(std::vector<SCell<N>>& cells, const CTqNodeGroups* groups) {
  CTqVertexElement* const* elements = m_elements;
  const CTqTriNode* nodes = m_nodes;
  const int nodeCount = m_nodeCount;
  const size_t n = size_t(m_count);
  // Element i's corners as node numbers (a triangle's fourth -1); false
  // where the walk is left empty: an element of another shape, or with a
  // corner outside the node array or twice. Read again where needed rather
  // than kept: the walk's memory at its peak is what a contouring costs
  // beyond the mesh.
  auto corners = [&](size_t i, int32_t* c) {
    CTqVertexElement* e = elements[i];
    const int m = e ? e->GetNoVertices() : 0;
    if (m != 3 && !(N == 4 && m == 4 && dynamic_cast<CTqQuadrangle*>(e))) return false;
    CTqTriNode** raw = e->GetRawData();
    for (int k = 0; k < m; ++k) {
      const uintptr_t offset = uintptr_t(raw[k]) - uintptr_t(nodes);
      const uintptr_t index = offset / sizeof(CTqTriNode);
      if (offset % sizeof(CTqTriNode) != 0 || index >= uintptr_t(nodeCount)) return false;
      c[k] = int32_t(index);
      for (int j = 0; j < k; ++j)
        if (c[j] == c[k]) return false;
    }
    if constexpr (N == 4)
      if (m == 3) c[3] = -1;
    return true;
  };
  // The order of the plane: the centres on a Z curve of 2^16 x 2^16 squares
  // over the nodes' extent (coordinates that compare with nothing go first).
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (int i = 0; i < nodeCount; ++i) {
    if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y)) continue;
    x0 = std::min(x0, nodes[i].x);
    x1 = std::max(x1, nodes[i].x);
    y0 = std::min(y0, nodes[i].y);
    y1 = std::max(y1, nodes[i].y);
  }
  const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
  std::vector<uint64_t> keyed;
  TqResizeLargePages(keyed, n);
  for (size_t i = 0; i < n; ++i) {
    int32_t c[N];
    if (!corners(i, c)) return false;
    const int m = N == 4 && c[N - 1] >= 0 ? 4 : 3;
    double cx = 0, cy = 0;
    for (int k = 0; k < m; ++k) {
      cx += nodes[c[k]].x;
      cy += nodes[c[k]].y;
    }
    const double u = (cx / m - x0) * sx, v = (cy / m - y0) * sy;
    const uint32_t a = u >= 0 && u <= 65535.0 ? uint32_t(u) : 0u,
                   b = v >= 0 && v <= 65535.0 ? uint32_t(v) : 0u;
    keyed[i] = uint64_t(Spread(a) | (Spread(b) << 1)) << 32 | uint64_t(i);
  }
  {
    // Sorted by key, 16 bits a pass; equal keys keep the elements' order.
    std::vector<uint64_t> sorted;
    TqResizeLargePages(sorted, n);
    std::vector<uint32_t> start(65537);
    for (int shift = 32; shift < 64; shift += 16) {
      std::fill(start.begin(), start.end(), 0u);
      for (uint64_t k : keyed) ++start[((k >> shift) & 0xFFFFu) + 1];
      for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
      for (uint64_t k : keyed) sorted[start[(k >> shift) & 0xFFFFu]++] = k;
      keyed.swap(sorted);
    }
  }
  // Each element's walk place; the cells then filled in the elements' own
  // order, which reads them from memory in turn.
  std::vector<uint32_t> place(n);
  for (size_t s = 0; s < n; ++s) place[size_t(uint32_t(keyed[s]))] = uint32_t(s);
  std::vector<uint64_t>().swap(keyed);
  TqResizeLargePages(cells, n);
  for (size_t i = 0; i < n; ++i) {
    SCell<N>& t = cells[place[i]];
    t.element = int32_t(i);
    corners(i, t.node);
    for (int k = 0; k < N; ++k) t.next[k] = -1;
  }
  std::vector<uint32_t>().swap(place);
  // The sides by their lower node: a side met twice joins two elements;
  // one met more often leaves the walk empty. A side is kept as its code
  // (4 x walk place + side), its nodes read from its element; nodes at one
  // place go by the pair their places give.
  auto nodesOf = [&cells, groups](int32_t code) {
    const SCell<N>& t = cells[size_t(code >> 2)];
    const int p = code & 3;
    int64_t a = t.node[p], b = t.node[p + 1 == t.Corners() ? 0 : p + 1];
    if (groups) groups->Representatives(a, b);
    return a < b ? std::pair<int32_t, int32_t>(int32_t(a), int32_t(b))
                 : std::pair<int32_t, int32_t>(int32_t(b), int32_t(a));
  };
  // Each side once: code 4 s + p for p below the element's corners.
  auto forEachSide = [&cells, n](auto visit) {
    for (size_t s = 0; s < n; ++s) {
      const int m = cells[s].Corners();
      for (int p = 0; p < m; ++p) visit(int32_t(4 * s + size_t(p)));
    }
  };
  bool apart = true;
  if (groups)
    forEachSide([&](int32_t code) {
      const auto [a, b] = nodesOf(code);
      apart &= a != b;
    });
  if (!apart) return false;
  auto low = [&nodesOf](int32_t code) { return nodesOf(code).first; };
  auto high = [&nodesOf](int32_t code) { return nodesOf(code).second; };
  std::vector<uint32_t> end(size_t(nodeCount) + 1, 0);
  size_t sideCount = 0;
  forEachSide([&](int32_t code) {
    ++end[size_t(low(code)) + 1];
    ++sideCount;
  });
  for (size_t d = 1; d < end.size(); ++d) end[d] += end[d - 1];
  // Each node's sides are placed from its start on; `end` then holds where they end.
  std::vector<int32_t> sides;
  TqResizeLargePages(sides, sideCount);
  forEachSide([&](int32_t code) { sides[end[size_t(low(code))]++] = code; });
  // Whether u, across its side p, has the corners of t: its corner after
  // that side's end is the first asked, which for two elements on either
  // side of it is mostly enough.
  auto sameCorners = [](const SCell<N>& u, int p, const SCell<N>& t) {
    const int m = u.Corners();
    if (t.Corners() != m) return false;
    for (int k = 0; k < m; ++k) {
      const int32_t c = u.node[(p + 2 + k) % m];
      if (std::find(t.node, t.node + m, c) == t.node + m) return false;
    }
    return true;
  };
  // A node's sides by their higher node, each read once from its element.
  std::vector<std::pair<int32_t, int32_t>> around;
  for (int node = 0; node < nodeCount; ++node) {
    const int32_t* first = sides.data() + (node ? end[size_t(node) - 1] : 0);
    const int32_t* last = sides.data() + end[size_t(node)];
    around.clear();
    for (const int32_t* code = first; code < last; ++code) around.emplace_back(high(*code), *code);
    std::sort(around.begin(), around.end());
    for (size_t a = 0; a < around.size();) {
      size_t b = a + 1;
      while (b < around.size() && around[b].first == around[a].first) ++b;
      if (b - a > 2) return false;
      if (b - a == 2) {
        const int32_t one = around[a].second, other = around[a + 1].second;
        // An element and its copy (written again) are no neighbours: a line
        // followed across would turn back into it. Such meshes are walked.
        if (sameCorners(cells[size_t(one >> 2)], one & 3, cells[size_t(other >> 2)])) return false;
        cells[size_t(one >> 2)].next[one & 3] = other;
        cells[size_t(other >> 2)].next[other & 3] = one;
      }
      a = b;
    }
  }
  return true;
}
