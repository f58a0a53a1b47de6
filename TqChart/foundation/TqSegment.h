// CTqSegment: an edge between two mesh nodes, used as the key of edge sets
// and maps and for edge crossings.
//
// The nodes are held by pointer (not owned), the lower address first, so the
// segment is the same whichever order its nodes were given in; equality and
// order are by identity, not by coordinates.
#pragma once

#include "TqChart/foundation/TqPoint.h"

class CTqTriNode;

class CTqSegment {
 public:
  enum EIntersectType { E_INTERSECT_NONE = 0, E_INTERSECT_POINT = 1, E_INTERSECT_OVERLAP = 2 };

  CTqSegment(const CTqTriNode* first, const CTqTriNode* second);
  CTqSegment(const CTqSegment& other) = default;
  CTqSegment& operator=(const CTqSegment& other) = default;
  virtual ~CTqSegment();

  bool operator==(const CTqSegment& other) const;
  bool operator<(const CTqSegment& other) const;

  double GetLengthXY() const;
  double GetLengthXYZ() const;
  // Crossing in x and y; touching at an end counts. p is written only for E_INTERSECT_POINT.
  EIntersectType IntersectXY(const CTqSegment& other, CTqPoint& p) const;

  const CTqTriNode* node1;
  const CTqTriNode* node2;
};
