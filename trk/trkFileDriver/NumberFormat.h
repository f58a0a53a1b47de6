// The numbers of the text and XML track formats: the bounds of the width and
// precision a user gives their number formats, and the print of one number.
#pragma once

#include <string>

namespace TRK {

// Bounds of the width and precision options of the text and XML formats. With
// the default format "%*.*g" a number's text then holds at most 63 characters:
// the widest field, or sign, digit, point, 54 more digits and "e-308" at the
// largest precision. Without them a width of 2147483647 costs seconds (and as
// many bytes) a number, and a precision of 2147483647 makes the print fail. A
// precision of 0 or less (the format's default) and a negative width
// (left-aligned) are valid.
inline constexpr int kMaxNumberPrecision = 55;
inline constexpr int kMaxNumberWidth = 63;
// Digits of a width or precision written in a format itself ("%100.3f"): at
// most three, so that its text holds at most some 1300 characters.
inline constexpr int kMaxNumberFormatDigits = 3;

// Empty when the width (precision) is within the bounds, else the message that
// refuses it: "invalid width 64 (from -63 to 63)", "invalid precision 56 (at most 55)".
std::string NumberWidthProblem(int width);
std::string NumberPrecisionProblem(int precision);

// value printed with format, one floating-point conversion that takes stars
// int arguments (0, 1 or 2: first, then second) before the value, in the C
// conventions whatever the host's locale. The text has the room it needs, so
// that no number is cut; a print that fails throws trkException.
std::string PrintNumber(const char* format, int stars, int first, int second, double value);

}  // namespace TRK
