/*
 * Checks a width or precision against its bounds, answering with a refusal message or an empty
 * string, and prints one double through snprintf. PrintNumber applies neither bound itself, so it
 * measures the text and prints again when the first buffer is too small.
 */
#include "NumberFormat.h"

#include <cstdio>

#include "platform/core/TqNumericLocale.h"
#include "trk/trkBase/trkException.h"

namespace TRK {

std::string NumberWidthProblem(int width) {
  if (width >= -kMaxNumberWidth && width <= kMaxNumberWidth) return std::string();
  return "invalid width " + std::to_string(width) + " (from " + std::to_string(-kMaxNumberWidth) + " to " +
         std::to_string(kMaxNumberWidth) + ")";
}

std::string NumberPrecisionProblem(int precision) {
  // Only the upper side is tested, because C treats a negative precision argument as if none were
  // given.
  if (precision <= kMaxNumberPrecision) return std::string();
  return "invalid precision " + std::to_string(precision) + " (at most " +
         std::to_string(kMaxNumberPrecision) + ")";
}

std::string PrintNumber(const char* format, int stars, int first, int second, double value) {
  const CTqCNumericScope cNumbers;
  const auto print = [&](char* buffer, size_t size) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (stars == 0) return std::snprintf(buffer, size, format, value);
    if (stars == 1) return std::snprintf(buffer, size, format, first, value);
    return std::snprintf(buffer, size, format, first, second, value);
#pragma GCC diagnostic pop
  };
  char small[64];
  const int length = print(small, sizeof small);
  if (length < 0)
    throw trkException("number could not be printed", __FILE_NAME__, __LINE__, "TRK::PrintNumber", format);
  // snprintf returns the length without the terminating NUL: 63 characters fit the 64 bytes, 64
  // need the second print.
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
  // One byte more for the NUL that snprintf writes; the resize below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  print(text.data(), text.size());
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace TRK
