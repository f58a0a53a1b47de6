// Values that stand for "no data".
//
// Besides the data's own delete value, a value that is not finite (NaN or an
// infinity, as a failed computation or a double narrowed to float leaves it)
// has no colour class, cannot be interpolated or contoured and has no place in
// a value range, so every layer treats it exactly like the delete value.
#pragma once

#include <cmath>

inline bool TqIsDeleteValue(float value, float deleteValue) {
  return value == deleteValue || !std::isfinite(value);
}

inline bool TqIsDeleteValue(double value, double deleteValue) {
  return value == deleteValue || !std::isfinite(value);
}
