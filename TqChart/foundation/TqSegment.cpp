/*
 * Puts the two node pointers of an edge in order once, in the constructor, so that equality and
 * set or map order come down to comparing node1 and then node2. The lengths and the crossing test
 * read coordinates through those pointers at each call. The nodes must therefore outlive the
 * segment, and moving a node changes the measurements but not the key.
 */
#include "TqChart/foundation/TqSegment.h"

#include <cmath>
#include <functional>

#include "TqChart/foundation/TqContinuousLine.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/foundation/TqTriNode.h"

CTqSegment::CTqSegment(const CTqTriNode* first, const CTqTriNode* second) {
  // std::less gives a total order on pointers to unrelated objects.
  if (std::less<const CTqTriNode*>()(second, first)) {
    node1 = second;
    node2 = first;
  } else {
    node1 = first;
    node2 = second;
  }
}

CTqSegment::~CTqSegment() = default;

bool CTqSegment::operator==(const CTqSegment& other) const {
  return node1 == other.node1 && node2 == other.node2;
}

bool CTqSegment::operator<(const CTqSegment& other) const {
  std::less<const CTqTriNode*> less;
  if (less(node1, other.node1)) return true;
  if (node1 != other.node1) return false;
  return less(node2, other.node2);
}

double CTqSegment::GetLengthXY() const {
  const double dx = node2->x - node1->x;
  const double dy = node2->y - node1->y;
  return std::sqrt(dx * dx + dy * dy);
}

double CTqSegment::GetLengthXYZ() const {
  const double dx = node2->x - node1->x;
  const double dy = node2->y - node1->y;
  const double dz = node2->z - node1->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CTqSegment::EIntersectType CTqSegment::IntersectXY(const CTqSegment& other, CTqPoint& p) const {
  const CTqTriNode& p1 = *node1;
  const CTqTriNode& p2 = *node2;
  const CTqTriNode& q1 = *other.node1;
  const CTqTriNode& q2 = *other.node2;
  // Zero when the directions are parallel or a segment has no length. With p (0,0)-(2,2) and q
  // (0,2)-(2,0), d is -8, ua and ub are both 0.5, and the crossing is (1,1).
  const double d = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
  if (d != 0.0) {
    const double ub = ((p1.y - q1.y) * (p2.x - p1.x) - (p1.x - q1.x) * (p2.y - p1.y)) / d;
    if (ub < 0.0 || ub > 1.0) return E_INTERSECT_NONE;
    const double ua = ((p1.y - q1.y) * (q2.x - q1.x) - (p1.x - q1.x) * (q2.y - q1.y)) / d;
    if (ua < 0.0 || ua > 1.0) return E_INTERSECT_NONE;
    p = CTqPoint(p1.x + ua * (p2.x - p1.x), p1.y + ua * (p2.y - p1.y));
    return E_INTERSECT_POINT;
  }
  const CTqContinuousLine line(p1.x, p1.y, p2.x, p2.y);
  const CTqRectangle mine(p1.x, p1.y, p2.x, p2.y);
  const CTqRectangle theirs(q1.x, q1.y, q2.x, q2.y);
  // Parallel segments overlap when q1 lies on this line and the bounding boxes meet, so collinear
  // segments sharing just an end give OVERLAP and leave p alone.
  if (line.IsInside(q1.x, q1.y) && mine.IsOverlapping(theirs, true)) return E_INTERSECT_OVERLAP;
  return E_INTERSECT_NONE;
}
