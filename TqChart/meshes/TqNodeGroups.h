// CTqNodeGroups: the nodes of a mesh that lie at one place.
//
// Meshes joined from several parts often keep a node of each part along the
// line where the parts meet, so that two elements share a side without
// sharing its nodes. Whatever names a side after its nodes must name such
// sides alike: Representatives turns the two nodes of a side into two node
// numbers that only the places of the nodes decide.
//
// Nodes group when each coordinate differs by at most 1e-6 of the mesh's
// extent (the larger side of the box around its nodes): a measure of the
// mesh, not of its coordinates' size, so that the same nodes group wherever
// the mesh lies. It takes in the copies of a mesh written part by part in
// single precision (off by up to some 1.2e-7 of the extent) and stays far
// below the sides of any element a drawing can show. A node near either of
// two grouped nodes joins their group. Nodes with a coordinate that is not
// finite stand alone.
#pragma once

#include <cstdint>
#include <vector>

#include "TqChart/foundation/TqTriNode.h"

class CTqNodeGroups {
 public:
  // Groups the count nodes from nodes on.
  void Build(const CTqTriNode* nodes, int count);
  void Clear();
  // Whether it was built for these nodes.
  bool IsFor(const CTqTriNode* nodes, int count) const { return nodes == m_nodes && count == m_count; }
  // No two nodes lie at one place: then nothing is kept but the array built for.
  bool Empty() const { return m_group.empty(); }
  // Replaces the numbers of nodes a and b (0 <= a, b < the count built
  // for) by the pair of nodes at their two places whose numbers lie
  // closest together (ties go to the smallest numbers); where a place holds
  // many nodes, by the smallest number there. The same places give the same
  // pair, in either order.
  void Representatives(int64_t& a, int64_t& b) const;

 private:
  const CTqTriNode* m_nodes = nullptr;
  int m_count = 0;
  std::vector<int32_t> m_group;    // per node: its group, -1 when alone
  std::vector<int32_t> m_start;    // group g: m_members[m_start[g]] .. before m_members[m_start[g + 1]]
  std::vector<int32_t> m_members;  // ascending within a group
};
