#include "TqChart/meshes/TqMeshWalk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "TqChart/meshes/TqMeshContour.h"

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
  m_built = false;
  m_margin = 0.0;
  m_elements = nullptr;
  m_count = 0;
  m_nodes = nullptr;
  m_nodeCount = 0;
}

void CTqMeshWalk::Build(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes,
                        int nodeCount) {
  Clear();
  m_built = true;
  m_elements = elements;
  m_count = count;
  m_nodes = nodes;
  m_nodeCount = nodeCount;
  if (!elements || !nodes || count <= 0 || nodeCount <= 0 || count > (INT32_MAX >> 2)) return;
  const size_t n = size_t(count);
  // Corner node numbers in element order; the walk is left empty for an
  // element that is no triangle or has a corner outside the node array.
  std::vector<int32_t> corners(3 * n);
  double margin = 0.0;
  for (size_t i = 0; i < n; ++i) {
    CTqVertexElement* e = elements[i];
    if (!e || e->GetNoVertices() != 3) return;
    CTqTriNode** raw = e->GetRawData();
    for (int k = 0; k < 3; ++k) {
      const uintptr_t offset = uintptr_t(raw[k]) - uintptr_t(nodes);
      const uintptr_t index = offset / sizeof(CTqTriNode);
      if (offset % sizeof(CTqTriNode) != 0 || index >= uintptr_t(nodeCount)) return;
      corners[3 * i + size_t(k)] = int32_t(index);
    }
    const int32_t* c = &corners[3 * i];
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return;
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = nodes[c[k]].x;
      y[k] = nodes[c[k]].y;
    }
    margin = std::max(margin, tqmesh_contour::CSideNames::Margin<3>(x, y));
  }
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
  std::vector<uint64_t> keyed(n), sorted(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t* c = &corners[3 * i];
    const double cx = (nodes[c[0]].x + nodes[c[1]].x + nodes[c[2]].x) / 3;
    const double cy = (nodes[c[0]].y + nodes[c[1]].y + nodes[c[2]].y) / 3;
    const double u = (cx - x0) * sx, v = (cy - y0) * sy;
    const uint32_t a = u >= 0 && u <= 65535.0 ? uint32_t(u) : 0u,
                   b = v >= 0 && v <= 65535.0 ? uint32_t(v) : 0u;
    keyed[i] = uint64_t(Spread(a) | (Spread(b) << 1)) << 32 | uint64_t(i);
  }
  // Sorted by key, 16 bits a pass; equal keys keep the elements' order.
  for (int shift = 32; shift < 64; shift += 16) {
    std::vector<uint32_t> start(65537, 0);
    for (uint64_t k : keyed) ++start[((k >> shift) & 0xFFFFu) + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (uint64_t k : keyed) sorted[start[(k >> shift) & 0xFFFFu]++] = k;
    keyed.swap(sorted);
  }
  std::vector<uint64_t>().swap(sorted);
  m_triangles.resize(n);
  m_margin = margin;
  for (size_t s = 0; s < n; ++s) {
    const size_t i = size_t(uint32_t(keyed[s]));
    STriangle& t = m_triangles[s];
    t.element = int32_t(i);
    for (int k = 0; k < 3; ++k) {
      t.node[k] = corners[3 * i + size_t(k)];
      t.next[k] = -1;
    }
  }
  std::vector<uint64_t>().swap(keyed);
  std::vector<int32_t>().swap(corners);
  // The sides by their lower node: a side met twice joins two triangles;
  // one met more often leaves the walk empty.
  std::vector<uint32_t> start(size_t(nodeCount) + 1, 0);
  for (const STriangle& t : m_triangles)
    for (int p = 0; p < 3; ++p) ++start[size_t(std::min(t.node[p], t.node[p == 2 ? 0 : p + 1])) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  struct SSide {
    int32_t high, code;
  };
  std::vector<SSide> sides(3 * n);
  {
    std::vector<uint32_t> at(start.begin(), start.end() - 1);
    for (size_t s = 0; s < n; ++s) {
      const STriangle& t = m_triangles[s];
      for (int p = 0; p < 3; ++p) {
        const int32_t a = t.node[p], b = t.node[p == 2 ? 0 : p + 1];
        sides[at[size_t(std::min(a, b))]++] = {std::max(a, b), int32_t(4 * s + size_t(p))};
      }
    }
  }
  for (int node = 0; node < nodeCount; ++node) {
    SSide* first = sides.data() + start[size_t(node)];
    SSide* end = sides.data() + start[size_t(node) + 1];
    std::sort(first, end, [](const SSide& a, const SSide& b) { return a.high < b.high; });
    for (SSide* a = first; a < end;) {
      SSide* b = a + 1;
      while (b < end && b->high == a->high) ++b;
      if (b - a > 2) {
        std::vector<STriangle>().swap(m_triangles);
        return;
      }
      if (b - a == 2) {
        m_triangles[size_t(a[0].code >> 2)].next[a[0].code & 3] = a[1].code;
        m_triangles[size_t(a[1].code >> 2)].next[a[1].code & 3] = a[0].code;
      }
      a = b;
    }
  }
}
