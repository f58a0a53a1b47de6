// CTqMeshWalk: what tracing isolines through a mesh of triangles and
// quadrangles needs of its elements, kept with the mesh's derived data.
//
// The elements are listed in an order that follows the plane (a Z curve
// over their centres), so that a walk over them, and a line followed from
// element to element, reads memory in order whatever order the mesh gives
// its elements in. Each element keeps its node numbers, its element number
// in the mesh and, per side, the element across it (and that element's
// side). Where nodes lie at one place (CTqNodeGroups), sides are matched by
// the pair their places give, as the isoline names them. Only meshes made
// of triangles and quadrangles whose corners lie in the mesh's node array,
// each side shared by at most two elements and between two places, are
// held; others leave the walk empty, and their isolines go the general way.
// A mesh of triangles only is held as triangles (Triangles()); one with a
// quadrangle as four-cornered places (Cells()), a triangle's fourth node -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTqNodeGroups;
class CTqTriNode;
class CTqVertexElement;

class CTqMeshWalk {
 public:
  // One element in walk order, of at most N corners.
  template <int N>
  struct SCell {
    static constexpr int kCorners = N;
    int32_t node[N];  // corners, in the element's order; node[3] -1 for a triangle
    // Across side p (corner p to p + 1): 4 x the walk place of the
    // neighbour + its side, or -1 on the mesh's border.
    int32_t next[N];
    int32_t element;  // the element's number in the mesh
    int Corners() const {
      if constexpr (N == 3)
        return 3;
      else
        return node[3] < 0 ? 3 : 4;
    }
  };
  using STriangle = SCell<3>;
  using SQuadCell = SCell<4>;

  // Builds the walk over elements[0 .. count) whose corners lie in
  // nodes[0 .. nodeCount); `groups`, when not empty, built for these nodes.
  void Build(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes, int nodeCount,
             const CTqNodeGroups* groups = nullptr);
  void Clear();
  bool IsFor(CTqVertexElement* const* elements, int count, const CTqTriNode* nodes, int nodeCount) const {
    return m_built && elements == m_elements && count == m_count && nodes == m_nodes &&
           nodeCount == m_nodeCount;
  }
  bool Empty() const { return m_triangles.empty() && m_cells.empty(); }
  // A mesh of triangles only; else empty.
  const std::vector<STriangle>& Triangles() const { return m_triangles; }
  // A mesh with a quadrangle; else empty.
  const std::vector<SQuadCell>& Cells() const { return m_cells; }
  // Bytes held.
  size_t Bytes() const {
    return m_triangles.capacity() * sizeof(STriangle) + m_cells.capacity() * sizeof(SQuadCell);
  }

 private:
  template <int N>
  bool _Build(std::vector<SCell<N>>& cells, const CTqNodeGroups* groups);

  std::vector<STriangle> m_triangles;
  std::vector<SQuadCell> m_cells;
  bool m_built = false;
  CTqVertexElement* const* m_elements = nullptr;
  int m_count = 0;
  const CTqTriNode* m_nodes = nullptr;
  int m_nodeCount = 0;
};
