// CTqContinuousLine: the infinite line a*x + b*y + c = 0.
//
// Built from two distinct points; one of a and b is then exactly 1. The
// on-line and half-plane tests use an absolute tolerance of 1e-12.
#pragma once

#include "TqChart/foundation/TqPoint.h"

class CTqLineSegment;

class CTqContinuousLine {
 public:
  CTqContinuousLine(double x0, double y0, double x1, double y1);
  CTqContinuousLine(const CTqPoint& p0, const CTqPoint& p1);
  explicit CTqContinuousLine(const CTqLineSegment& s);
  CTqContinuousLine(const CTqContinuousLine& other);
  CTqContinuousLine& operator=(const CTqContinuousLine& other);
  virtual ~CTqContinuousLine();

  void GetCoefficients(double& a, double& b, double& c) const;
  // Non-negative distance of (x, y) from the line.
  double GetDistance(double x, double y) const;
  // The foot of the perpendicular from (x, y).
  CTqPoint GetProjectedPoint(double x, double y) const;
  // The crossing of two lines; false (p unchanged) for parallel lines and for the line itself.
  bool Intersect(const CTqContinuousLine& other, CTqPoint& p) const;
  // The crossings with the closed polygon of n vertices, in edge order, at most
  // two; `points` must have room for two. True when at least one was stored.
  bool Intersect(double* const x, double* const y, int n, CTqPoint* const points) const;
  // A point on the line counts as positive.
  bool IsInPositiveHalfPlane(double x, double y) const;
  bool IsInside(double x, double y) const;
  // Swaps the half planes; the line stays.
  void ToggleHalfPlanes();

  double a;
  double b;
  double c;

 protected:
  void ComputeCoefficients(double x0, double y0, double x1, double y1);
  void _copy(const CTqContinuousLine& other);
};
