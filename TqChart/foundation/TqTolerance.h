// The relative tolerance shared by point and node equality.
#pragma once

#include <algorithm>
#include <cmath>

// True when a and b are equal or differ by at most 1e-12 of the larger
// magnitude. Relative, so 0 and any non-zero value never match; NaN never does.
inline bool TqNearlyEqual(double a, double b) {
  if (a == b) return true;
  return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)) <= 1e-12;
}
