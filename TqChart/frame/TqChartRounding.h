// Shared constants of the chart's primitives.
#pragma once

namespace tq_primitives {

constexpr double kPi = 3.141592653589793;

// Rounding of the primitives: add 0.5 and truncate toward zero.
inline int Round(double v) { return static_cast<int>(v + 0.5); }

}  // namespace tq_primitives
