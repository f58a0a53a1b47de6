// The contouring buffers of one mesh element, shared by the mesh overlays
// and their isoline overlays.
//
// A triangle is contoured as a plane; one with a single delete-valued corner
// through the quadrangle that remains of it. So is a quadrangle with a
// repeated corner (a triangle written with four corners), contoured whole or
// with a delete-valued corner. A quadrangle is contoured whole,
// on its four corners whatever they hold, or cut into sub-quadrangles
// (subdivide(quadrangle, columns, rows) decides), those with a delete-valued
// corner being left out. A side triangle of a
// cell (two corners and the cell centre) is contoured like any triangle.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqNodeGroups.h"

namespace tqmesh_contour {

// A hash of the element's corners (their addresses) that takes no note of
// their order: alike for an element and every copy of it.
inline uint64_t CornersHash(const CTqVertexElement& e) {
  uint64_t h = 0;
  for (int k = 0, m = e.VertexCount(); k < m; ++k) {
    uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(&e.Vertex(k)));
    v = (v ^ v >> 31) * 0x9e3779b97f4a7c15ull;
    h += v ^ v >> 29;
  }
  return h;
}

// Whether a value lies in the lists twice or more. Two bits a slot of a
// table of about eight slots a value tell the slots met more than once;
// only the values on those (copies, and a share that fell together) are
// sorted and compared.
inline bool AnyTwice(const std::vector<std::vector<uint64_t>>& lists) {
  size_t total = 0;
  for (const auto& list : lists) total += list.size();
  if (total < 2) return false;
  int bits = 12;
  while (bits < 40 && (uint64_t(1) << bits) < uint64_t(total) * 8) ++bits;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  auto slot = [mask](uint64_t v) { return (v ^ v >> 29) * 0xbf58476d1ce4e5b9ull >> 20 & mask; };
  std::vector<uint64_t> met(size_t((mask >> 5) + 1), 0);  // met once, met again, side by side
  for (const auto& list : lists)
    for (uint64_t v : list) {
      const uint64_t h = slot(v), once = uint64_t(1) << ((h & 31) * 2);
      uint64_t& word = met[size_t(h >> 5)];
      word |= (word & once) << 1 | once;
    }
  std::vector<uint64_t> shared;
  for (const auto& list : lists)
    for (uint64_t v : list) {
      const uint64_t h = slot(v);
      if (met[size_t(h >> 5)] & uint64_t(2) << ((h & 31) * 2)) shared.push_back(v);
    }
  std::sort(shared.begin(), shared.end());
  return std::adjacent_find(shared.begin(), shared.end()) != shared.end();
}

inline void FillQuad(CTqIMapOverlay::CQuadElement& q, CTqTriNode* const* nodes) {
  for (int k = 0; k < 4; ++k) {
    q.x[k] = nodes[k]->x;
    q.y[k] = nodes[k]->y;
    q.z[k] = nodes[k]->z;
  }
}

// The corner k of quadrangle q whose next corner (k + 1, mod 4) repeats it:
// the same node, or a node of its own that is one corner with it
// (TqOneCorner: at its point, or a rounding off) with its value (or, like
// it, none); -1 where no corner is repeated.
inline int RepeatedCorner(const CTqVertexElement* q) {
  if (q->GetNoVertices() != 4) return -1;
  const double d = CTqVertexElement::GetDeleteValue();
  for (int k = 0; k < 4; ++k) {
    const CTqTriNode &p = q->Vertex(k), &n = q->Vertex((k + 1) & 3);
    const bool alike = p.z == n.z || (TqIsDeleteValue(p.z, d) && TqIsDeleteValue(n.z, d));
    if (alike && TqOneCorner(p, n, q->Vertex((k + 2) & 3), q->Vertex((k + 3) & 3))) return k;
  }
  return -1;
}

// A quadrangle with a repeated corner is a triangle written with four
// corners, and the subdivisions contour it whole. Sets a x b to 1 x 1 for
// such a one whose corners all hold values.
inline void WholeIfTriangle(const CTqQuadrangle* q, int& a, int& b) {
  if (q->GetNoDeleteValues() == 0 && RepeatedCorner(q) >= 0) a = b = 1;
}

// A quadrangle with a repeated corner and a corner without a value, as the
// triangle it is: on the mesh's own nodes (so that its sides keep their
// names), cut back from that corner as a triangle is, not as a quadrangle.
// Of a corner given twice it keeps the one that is not the other rounded to
// single precision, the point its neighbours share. Any other element stays
// as it is.
// wet: also where every corner holds a value (shading takes its values
// inside the element, where a side of no length leaves a quadrangle none;
// the contouring of it whole, whose crossings then lie on its neighbours').
class CAsTriangle {
 public:
  explicit CAsTriangle(CTqVertexElement* e, bool wet = false) : m_element(e) {
    if (e->GetNoVertices() != 4 || (!wet && e->GetNoDeleteValues() == 0)) return;
    int k = RepeatedCorner(e);
    if (k < 0) return;
    CTqTriNode** raw = e->GetRawData();
    if (TqSingleOf(*raw[(k + 1) & 3], *raw[k]) && !TqSingleOf(*raw[k], *raw[(k + 1) & 3])) k = (k + 1) & 3;
    m_triangle.emplace(raw[(k + 1) & 3], raw[(k + 2) & 3], raw[(k + 3) & 3]);
    m_element = &*m_triangle;
  }
  CTqVertexElement* Element() const { return m_element; }

 private:
  std::optional<CTqTriangle> m_triangle;
  CTqVertexElement* m_element;
};

// The least parts a quadrangle with a corner without a value is cut into a
// way, however small it is on the device (the finite-element isolines'
// parts): the parts touching that corner are then left out, where the whole
// quadrangle would take the delete value for a value.
inline void PartsIfDry(const CTqQuadrangle* q, int& a, int& b) {
  constexpr int kDryParts = 6;
  if (q->GetNoDeleteValues() == 0) return;
  a = std::max(a, kDryParts);
  b = std::max(b, kDryParts);
}

// Calls visit(buffer) with a CTriangleElement or a CQuadElement for each part of e to contour.
template <class Subdivide, class Visit>
void ContourElement(CTqVertexElement* element, Subdivide subdivide, Visit visit) {
  const CAsTriangle as(element);
  CTqVertexElement* const e = as.Element();
  const double d = CTqVertexElement::GetDeleteValue();
  const int deleted = e->GetNoDeleteValues();
  CTqTriNode** raw = e->GetRawData();
  if (e->GetNoVertices() == 3) {
    if (deleted == 0) {
      CTqIMapOverlay::CTriangleElement t;
      for (int k = 0; k < 3; ++k) {
        t.x[k] = raw[k]->x;
        t.y[k] = raw[k]->y;
        t.z[k] = raw[k]->z;
      }
      visit(t);
    } else if (deleted == 1) {
      const auto* triangle = dynamic_cast<const CTqTriangle*>(e);
      if (CTqQuadrangle* part = triangle ? triangle->GetQuadrangle() : nullptr) {
        CTqIMapOverlay::CQuadElement q;
        FillQuad(q, part->GetRawData());
        visit(q);
      }
    }
    return;
  }
  auto* quadrangle = dynamic_cast<CTqQuadrangle*>(e);
  if (!quadrangle) return;
  int a = 1, b = 1;
  subdivide(quadrangle, a, b);
  if (a <= 1 && b <= 1) {
    // A triangle written with four corners: as that triangle.
    if (deleted == 0) {
      const CAsTriangle triangle(e, true);
      if (triangle.Element() != e) {
        ContourElement(triangle.Element(), subdivide, visit);
        return;
      }
    }
    // Small on the device: contoured whole, its corners as they are.
    CTqIMapOverlay::CQuadElement q;
    FillQuad(q, raw);
    visit(q);
    return;
  }
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(quadrangle->GetSubQuadrangles(a, b));
  if (!sub) return;
  for (int j = 0; j < b; ++j) {
    for (int k = 0; k < a; ++k) {
      CTqIMapOverlay::CQuadElement q;
      q.SetFromNodes(sub.get(), k, j);
      if (q.z[0] == d || q.z[1] == d || q.z[2] == d || q.z[3] == d) continue;
      visit(q);
    }
  }
}

// Calls corners(nodes, k) for each side triangle of cell e with copies of its
// three nodes: corners k and k + 1 with their node values and the cell centre
// with the cell value. The copies live only during the call.
template <class Corners>
void ForEachSideCorners(CTqVertexElement* e, Corners corners) {
  CTqTriNode** raw = e->GetRawData();
  const int m = e->GetNoVertices();
  const CTqTriNode* centre = e->GetMassCenter();
  CTqTriNode scratch[3];
  for (int k = 0; k < m; ++k) {
    scratch[0] = *raw[k];
    scratch[1] = *raw[(k + 1) % m];
    scratch[2] = *centre;
    corners(scratch, k);
  }
}

// Calls side(triangle) for each side triangle of cell e (see
// ForEachSideCorners). The triangle lives only during the call.
// side(triangle, k) is called instead when it takes the corner number too.
template <class Side>
void ForEachSideTriangle(CTqVertexElement* e, Side side) {
  ForEachSideCorners(e, [&](CTqTriNode* scratch, int k) {
    CTqTriangle triangle(&scratch[0], &scratch[1], &scratch[2]);
    if constexpr (std::is_invocable_v<Side&, CTqTriangle&, int>)
      side(triangle, k);
    else
      side(triangle);
  });
}

// Names for the sides of mesh elements, for the isoline base's chaining by
// edges. A side between two nodes is their node pair: (a, b) with node
// numbers a < b is a * span + (b - a), which names each pair once while
// b - a < span; the span is as large as the node count lets the names stay
// below 2^31, after room for the inner sides of `cells` cells (a corner to
// the cell's centre), named after every pair. Where nodes lie at one place
// (`groups`, when not empty, built for these nodes), a side goes by the pair
// its places and its own nodes' values give (CTqNodeGroups::Representatives
// alike), so that elements meeting along a line without sharing their nodes
// there name their common sides alike where their copies agree in value,
// whatever other copies share the places; where the copies' values differ,
// they cut the side at other points and name it otherwise: the lines on
// either side end there, as the search by position leaves them.
// Every end of a segment names its side, wherever on the side it
// lies: at a node too, where the crossings of the sides meeting there are
// one point but not one end. A side that cannot be named so (a node outside
// the mesh's array, too wide a pair, a node with itself) gets no name: its
// ends are then joined by position, as ever.
class CSideNames {
 public:
  CSideNames(const CTqTriNode* nodes, int64_t nodeCount, int64_t cells, const CTqNodeGroups* groups = nullptr)
      : m_nodes(nodes), m_count(nodeCount) {
    const int64_t room = int64_t(INT32_MAX) - 4 * std::max<int64_t>(cells, 0);
    m_span = nodes && nodeCount > 0 && room > 0 ? room / nodeCount : 0;
    m_inner = m_span * nodeCount;
    if (groups && !groups->Empty() && nodeCount <= INT32_MAX && groups->IsFor(nodes, int(nodeCount)))
      m_groups = groups;
  }
  // The name of the side from node p to node q.
  int Pair(const CTqTriNode* p, const CTqTriNode* q) const {
    int64_t a = _Index(p), b = _Index(q);
    if (m_groups && (a | b) >= 0) {
      m_groups->Representatives(a, b, true);
    }
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    if (lo < 0 || hi >= m_count || hi == lo || hi - lo >= m_span) return int(kNone);
    return int(lo * m_span + (hi - lo));
  }
  // The name of the side from corner `corner` (0 .. 3) of cell `cell` to the cell's centre.
  int Inner(int64_t cell, int corner) const {
    const int64_t name = m_inner + 4 * cell + corner;
    return cell >= 0 && name <= INT32_MAX ? int(name) : int(kNone);
  }

  static constexpr int64_t kNone = -1;

 private:
  // The node's number in the mesh's array; -1 for a node elsewhere.
  int64_t _Index(const CTqTriNode* node) const {
    const uintptr_t offset = uintptr_t(node) - uintptr_t(m_nodes);
    const uintptr_t index = offset / sizeof(CTqTriNode);
    return offset % sizeof(CTqTriNode) == 0 && index < uintptr_t(m_count) ? int64_t(index) : -1;
  }

  const CTqTriNode* m_nodes;
  int64_t m_count;
  const CTqNodeGroups* m_groups = nullptr;
  int64_t m_span;
  int64_t m_inner;
};

}  // namespace tqmesh_contour
