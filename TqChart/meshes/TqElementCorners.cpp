/*
 * Builds and releases the per-element table of corner numbers and centres. Build clears first and
 * sets m_built last, so an early return leaves a table that Holds rejects. Elements failing a test
 * keep their slot, so table indices match the element array.
 */
#include "TqChart/meshes/TqElementCorners.h"

#include <typeinfo>

#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"

void CTqElementCorners::Clear() {
  m_built = false;
  m_nodes = nullptr;
  m_nodeCount = 0;
  m_elements = nullptr;
  m_entries.clear();
  // clear alone would keep the capacity allocated.
  m_entries.shrink_to_fit();
  m_centres.clear();
  m_centres.shrink_to_fit();
}

void CTqElementCorners::Build(const CTqArray1D<CTqTriNode>* nodes, const CTqArray1D<CTqVertexElement*>* elements,
                              double deleteValue) {
  Clear();
  if (!nodes || !elements || elements->count < 0) return;
  const int n = elements->count;
  m_entries.resize(size_t(n));
  m_centres.resize(size_t(n));
  const CTqTriNode* base = nodes->data;
  const uintptr_t count = uintptr_t(nodes->count > 0 ? nodes->count : 0);
  // The node's number in the array, -1 for a node elsewhere.
  auto number = [&](const CTqTriNode* node) -> int32_t {
    // Integer arithmetic allows nodes outside the array: an address below base wraps to a huge
    // offset and fails the index test.
    const uintptr_t offset = uintptr_t(node) - uintptr_t(base);
    const uintptr_t index = offset / sizeof(CTqTriNode);
    return base && offset % sizeof(CTqTriNode) == 0 && index < count ? int32_t(index) : -1;
  };
  for (int i = 0; i < n; ++i) {
    CTqVertexElement* e = elements->data[i];
    SEntry& entry = m_entries[size_t(i)];
    // All numbers start at -1, so every continue below leaves the element not plain.
    entry = {e, {-1, -1, -1, -1}};
    // typeid on a dereferenced null pointer would throw.
    if (!e) continue;
    // Classes of their own may paint otherwise: they keep their objects.
    const std::type_info& type = typeid(*e);
    const int corners = type == typeid(CTqTriangle) ? 3 : type == typeid(CTqQuadrangle) ? 4 : 0;
    if (corners == 0 || e->GetNoVertices() != corners) continue;
    // Numbers are collected locally because a partly filled entry would pass Plain, which looks at
    // node[0] alone. A triangle leaves node[3] at -1.
    int32_t node[4] = {-1, -1, -1, -1};
    bool inside = true;
    for (int k = 0; k < corners && inside; ++k) inside = (node[k] = number(&e->Vertex(k))) >= 0;
    if (!inside) continue;
    for (int k = 0; k < 4; ++k) entry.node[k] = node[k];
    // The centre is copied as it stands, so derived data must be renewed before Build.
    const CTqTriNode* centre = e->GetMassCenter();
    m_centres[size_t(i)] = {centre->x, centre->y, centre->z};
  }
  m_nodes = base;
  m_nodeCount = nodes->count;
  m_elements = elements->data;
  m_deleteValue = deleteValue;
  m_built = true;
}
