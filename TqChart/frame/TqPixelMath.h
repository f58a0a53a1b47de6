// Conversions of computed pixel values to int that stay defined for points far
// outside the view (and for NaN).
#pragma once

#include <climits>

// int(v) truncating toward zero, held inside the int range; 0 for NaN.
inline int TqTruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
