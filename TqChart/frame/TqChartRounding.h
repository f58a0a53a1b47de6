// Shared constants of the chart's primitives.
#pragma once

#include "TqPixelMath.h"

namespace tq_primitives {

constexpr double kPi = 3.141592653589793;

// Rounding of the primitives: add 0.5 and truncate toward zero, saturated to
// the int range (a far-off world point gives a far-off pixel, not an
// undefined conversion).
inline int Round(double v) { return TqTruncToInt(v + 0.5); }

}  // namespace tq_primitives
