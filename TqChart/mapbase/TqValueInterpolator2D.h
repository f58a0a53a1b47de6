// CTqValueInterpolator2D: a value at a point from scattered (x, y, z) points.
//
// Pseudo-Laplacian weights (which reproduce linear fields exactly) clamped to
// [0, 2], with inverse-distance weights as the fallback when no clamped weight
// is left; weights of rounding noise (two points, or points on one line beside
// the query) count as none (TqLaplaceWeights.h). Angles (qty units radian and degree) are unwrapped towards the
// largest value before averaging, so 359 and 1 degrees average to 0, not 180.
// Missing values are the process-wide element delete value.
#pragma once

#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "platform/core/WinTypes.h"

class CTqValueInterpolator2D {
 public:
  explicit CTqValueInterpolator2D(LONG unit);
  CTqValueInterpolator2D(const CTqValueInterpolator2D& other) = default;
  CTqValueInterpolator2D& operator=(const CTqValueInterpolator2D& other) = default;
  virtual ~CTqValueInterpolator2D();

  void AddPoint(const CTqZPoint& p);
  void Empty();
  void SetUnit(LONG unit);
  // For angles the smallest multiple of the half period (pi or 180) not below v;
  // v itself for other units.
  double GetUpperLimit(double v) const;
  // The delete value when there are no points or no usable weights.
  double GetValue(double x, double y) const;

 private:
  std::vector<CTqZPoint> m_points;
  LONG m_unit;
  double m_largestValue;  // largest z added; 0 when empty
};
