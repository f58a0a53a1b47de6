// CTqMeshWalk: what tracing isolines through a triangle mesh needs of its
// elements, kept with the mesh's derived data.
//
// The triangles are listed in an order that follows the plane (a Z curve
// over their centres), so that a walk over them, and a line followed from
// triangle to triangle, reads memory in order whatever order the mesh gives
// its elements in. Each triangle keeps its three node numbers, its element
// number in the mesh and, per side, the triangle across it (and that
// triangle's side). Where nodes lie at one place (CTqNodeGroups), sides are
// matched by the pair their places give, as the isoline names them. Only
// meshes made of triangles whose corners lie in the mesh's node array, each
// side shared by at most two triangles and between two places, are held;
// others leave the walk empty, and their isolines go the general way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTqNodeGroups;
class CTqTriNode;
class CTqVertexElement;

class CTqMeshWalk {
 public:
  // One triangle in walk order.
  struct STriangle {
    int32_t node[3];  // corners, in the element's order
    // Across side p (corner p to p + 1): 4 x the walk place of the
    // neighbour + its side, or -1 on the mesh's border.
    int32_t next[3];
    int32_t element;  // the element's number in the mesh
  };

  // Builds the walk over elements[0 .. count) whose corners lie in
  // nodes[0 .. nodeCount); `groups`, when not empty, built for these nodes.
  void Build(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes, int nodeCount,
             const CTqNodeGroups* groups = nullptr);
  void Clear();
  bool IsFor(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes, int nodeCount) const {
    return m_built && elements == m_elements && count == m_count && nodes == m_nodes &&
           nodeCount == m_nodeCount;
  }
  bool Empty() const { return m_triangles.empty(); }
  const std::vector<STriangle>& Triangles() const { return m_triangles; }
  // The widest margin of a corner within which an end of a segment names
  // no side, over the triangles (CSideNames::Margin).
  double Margin() const { return m_margin; }
  // Bytes held.
  size_t Bytes() const { return m_triangles.capacity() * sizeof(STriangle); }

 private:
  std::vector<STriangle> m_triangles;
  double m_margin = 0.0;
  bool m_built = false;
  CTqVertexElement* const* m_elements = nullptr;
  int m_count = 0;
  const CTqTriNode* m_nodes = nullptr;
  int m_nodeCount = 0;
};
