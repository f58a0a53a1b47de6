// CTqStrip: the band between the two lines through a segment's ends that are
// perpendicular to it; segment tests use it to ask whether a point projects
// onto the closed segment.
#pragma once

#include "TqChart/foundation/TqPoint.h"

class CTqStrip {
 public:
  CTqStrip(const CTqPoint& a, const CTqPoint& b);
  CTqStrip(double x0, double y0, double x1, double y1);
  CTqStrip(const CTqStrip& other);
  CTqStrip& operator=(const CTqStrip& other);
  virtual ~CTqStrip();

  // Both boundary lines count as inside; a strip of coincident ends holds every point.
  bool IsInside(double x, double y) const;

  double x0;
  double y0;
  double x1;
  double y1;

 protected:
  void _copy(const CTqStrip& other);
};
