// CTqNodeGroups: the nodes of a mesh that lie at one place.
//
// Meshes joined from several parts often keep a node of each part along the
// line where the parts meet, so that two elements share a side without
// sharing its nodes. Whatever names a side after its nodes must name such
// sides alike: Representatives turns the two nodes of a side into two node
// numbers that only the places of the nodes decide.
//
// Only copies of one node group, and which are copies is decided in the
// frame of the elements at them: two nodes group when, for every element
// at either, the other lies off the line of each side of the element by at
// most a thousandth of the element's extent across that side (the largest
// distance of a corner from the side's line). A measure of the elements
// around the nodes alone, which no move, turn, stretch or shear of the
// mesh (nor their products) changes: the same mesh groups alike wherever it
// lies, however it is turned and however far an axis is stretched, a gap
// the mesh leaves between its elements (a slit or a narrow island left
// out) keeps the nodes on its two sides apart, however large the mesh, and
// nodes across a thin element stay apart whatever its direction. The
// search for such nodes takes, per node and axis, the reach of those
// offsets (the box that every element's offsets lie in). Copies at one
// point join first, then places nearer each other (by the inverse of the
// covariance of the mesh's nodes, a distance no affine map changes) before
// those farther apart, each only where every node of the two is within
// reach of every other: a place never takes in a node that one of its own
// nodes keeps apart. So copies of one node join however their elements
// differ (one of them a sliver), and two corners of one element never lie
// at one place. An element of no area (its corners on one line) has no
// frame: its corners reach a thousandth of their distance, each axis
// measured in the element's box. A node an element names twice (a
// triangle written with four corners) is one corner of it, and so are two
// neighbouring corners of a quadrangle at one point (the same triangle
// written element-wise, its corner given again as a node of its own). Nodes
// of no element, those with another corner of their own elements at their
// place, and the elements with a corner whose coordinates are not finite
// (left out, as the drawing leaves them out) stand alone. Element-wise
// copies need not lie at one point: a neighbouring corner apart from it by
// rounding alone (TqOneCorner) is the corner it repeats; the two ends of a
// real side, however short, are two corners.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "TqChart/foundation/TqTriNode.h"

class CTqVertexElement;

// How near copies of a node lie, in shares of their elements' extent
// across each side.
inline constexpr double kTqNodeCopyShare = 1e-3;

// How far apart rounding alone leaves copies of one point: 16 units in the
// last place of their largest coordinate (a coordinate written out and read
// back, moved, turned or stretched), or a billionth of their distance to
// the other corners of their element (copies rounded at larger coordinates
// and moved since: an ulp at 10,000 km is 2e-9 m, a billionth of a side of
// 2 m). Far below any real side: a boundary-layer element of 1:500
// stretched 100,000 times along its length has its short sides at 2e-8.
inline constexpr double kTqRoundingUlps = 16;
inline constexpr double kTqRoundingShare = 1e-9;

// How far a corner that is its neighbour rounded to single precision may
// lie off it and still be that corner: within kTqNodeCopyShare of the size
// of the triangle of the other corners (the larger of its box's width and
// height: single precision rounds in the coordinates, by their size, not in
// the element's frame), and across each side of that triangle within
// kTqSingleAcross of the triangle's extent across it. An end of a real side
// lies farther across: the short side of a thin element spans the element's
// width, however thin it is. A thin boundary layer at a few thousand metres
// is a few float steps across: its rounded corner lies some percent of the
// layer off, and is still that corner.
inline constexpr double kTqSingleAcross = 0.25;

// Whether a is b rounded to single precision, coordinate by coordinate (a
// copy written out as float and read back).
inline bool TqSingleOf(const CTqTriNode& a, const CTqTriNode& b) {
  constexpr double kMost = std::numeric_limits<float>::max();
  return std::fabs(b.x) <= kMost && std::fabs(b.y) <= kMost && a.x == double(float(b.x)) &&
         a.y == double(float(b.y));
}

// Whether p and q, neighbouring corners of a quadrangle whose other corners
// are r and s, are one corner given twice (a triangle written with four
// corners): at one point; or apart by a few units in the last place
// (kTqRoundingUlps, kTqRoundingShare of their distance to r and s) and no
// farther off q than copies of one node lie in the frame of the triangle
// q, r, s: across each of its sides, within kTqNodeCopyShare of the
// triangle's extent across it, a measure no turn, stretch or shear changes;
// or the one the other rounded to single precision, that near or within the
// bounds of kTqSingleAcross. Never the two ends of a real side, however
// short beside the others, nor the short side of a thin element however thin.
inline bool TqOneCorner(const CTqTriNode& p, const CTqTriNode& q, const CTqTriNode& r, const CTqTriNode& s) {
  if (p.x == q.x && p.y == q.y) return true;
  auto apart = [](const CTqTriNode& a, const CTqTriNode& b) {
    return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
  };
  const double shortest = std::min({apart(p, r), apart(p, s), apart(q, r), apart(q, s)});
  const double largest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y)});
  const double rounding = std::max(kTqRoundingUlps * std::numeric_limits<double>::epsilon() * largest,
                                   kTqRoundingShare * shortest);
  const bool ulps = apart(p, q) <= rounding, single = TqSingleOf(p, q) || TqSingleOf(q, p);
  if (!ulps && !single) return false;
  // The offset across each side of the triangle q, r, s, against the
  // triangle's twice area (its extent across every side times the side).
  const double dx = p.x - q.x, dy = p.y - q.y;
  const double rx = r.x - q.x, ry = r.y - q.y, sx = s.x - q.x, sy = s.y - q.y;
  const double area = std::fabs(rx * sy - ry * sx);
  const double across = std::max({std::fabs(rx * dy - ry * dx), std::fabs(sx * dy - sy * dx),
                                  std::fabs((sx - rx) * dy - (sy - ry) * dx)});
  if (across <= kTqNodeCopyShare * area) return true;
  const double size = std::max({apart(q, r), apart(q, s), apart(r, s)});
  return single && apart(p, q) <= kTqNodeCopyShare * size && across <= kTqSingleAcross * area;
}

class CTqNodeGroups {
 public:
  // Groups the count nodes from nodes on, by the elementCount elements
  // from elements on (corners outside the nodes are left out).
  void Build(const CTqTriNode* nodes, int count, CTqVertexElement* const* elements, int elementCount);
  void Clear();
  // Whether it was built for these nodes (and elements).
  bool IsFor(const CTqTriNode* nodes, int count) const { return nodes == m_nodes && count == m_count; }
  bool IsFor(const CTqTriNode* nodes, int count, CTqVertexElement* const* elements, int elementCount) const {
    return IsFor(nodes, count) && elements == m_elements && elementCount == m_elementCount;
  }
  // No two nodes lie at one place: then nothing is kept but the arrays built for.
  bool Empty() const { return m_group.empty(); }
  // Replaces the numbers of nodes a and b (0 <= a, b < the count built
  // for) by the pair of nodes at their two places whose numbers lie
  // closest together (ties go to the smallest numbers); where a place holds
  // many nodes, by the smallest number there. The same places give the same
  // pair, in either order. With `alike`, only the nodes at each place whose
  // value is that of the node given there count (a node always counts for
  // itself): the same places and values give the same pair.
  void Representatives(int64_t& a, int64_t& b, bool alike = false) const;
  // The smallest number of the nodes at node a's place (a itself where it
  // stands alone; 0 <= a < the count built for).
  int64_t First(int64_t a) const {
    const int32_t g = m_group.empty() ? -1 : m_group[size_t(a)];
    return g < 0 ? a : m_members[size_t(m_start[size_t(g)])];
  }

 private:
  const CTqTriNode* m_nodes = nullptr;
  int m_count = 0;
  CTqVertexElement* const* m_elements = nullptr;
  int m_elementCount = 0;
  std::vector<int32_t> m_group;    // per node: its group, -1 when alone
  std::vector<int32_t> m_start;    // group g: m_members[m_start[g]] .. before m_members[m_start[g + 1]]
  std::vector<int32_t> m_members;  // ascending within a group
};
