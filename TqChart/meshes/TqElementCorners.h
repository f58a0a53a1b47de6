// CTqElementCorners: a compact copy of what painting a mesh reads of its
// elements: per element its corners as node numbers and its centre node's
// position and value.
//
// The elements are separate objects reached through pointers; visiting a
// million of them costs more than painting their pixels. Painters walk this
// copy instead and read the corners from the node array. The copy is built
// with the element search (each time the mesh's derived data are renewed,
// which hosts do after changing elements or node values) and holds only for
// the node and element arrays it was built over: Holds tells. An element
// that is not a plain triangle or quadrangle of the node array, or whose
// place in the array now holds another object, is left to its own object
// (Plain is false).
#pragma once

#include <cstdint>
#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqTriNode.h"

class CTqVertexElement;

class CTqElementCorners {
 public:
  struct SCentre {
    double x, y, z;
  };

  // deleteValue: the mesh's delete value, with which the elements' derived data were renewed.
  void Build(const CTqArray1D<CTqTriNode>* nodes, const CTqArray1D<CTqVertexElement*>* elements,
             double deleteValue);
  void Clear();
  // Whether the copy was built over these arrays (their storage and sizes)
  // and this delete value.
  bool Holds(const CTqArray1D<CTqTriNode>* nodes, const CTqArray1D<CTqVertexElement*>* elements,
             double deleteValue) const {
    return m_built && nodes && elements && nodes->data == m_nodes && nodes->count == m_nodeCount &&
           elements->data == m_elements && elements->count == int(m_entries.size()) &&
           deleteValue == m_deleteValue;
  }
  // Whether element i (at object) is a plain triangle or quadrangle of the
  // node array as built: its corners are then Corners(i), its centre Centre(i).
  bool Plain(int i, const CTqVertexElement* object) const {
    const SEntry& e = m_entries[size_t(i)];
    return e.object == object && e.node[0] >= 0;
  }
  // The corner count (3 or 4) and the node numbers of a plain element.
  int Corners(int i, int32_t node[4]) const {
    const SEntry& e = m_entries[size_t(i)];
    for (int k = 0; k < 4; ++k) node[k] = e.node[k];
    return e.node[3] < 0 ? 3 : 4;
  }
  const SCentre& Centre(int i) const { return m_centres[size_t(i)]; }

 private:
  struct SEntry {
    const CTqVertexElement* object;
    int32_t node[4];  // node[0] < 0: not plain; node[3] < 0: a triangle
  };
  bool m_built = false;
  const CTqTriNode* m_nodes = nullptr;
  int m_nodeCount = 0;
  double m_deleteValue = 0.0;
  CTqVertexElement* const* m_elements = nullptr;
  std::vector<SEntry> m_entries;
  std::vector<SCentre> m_centres;
};
