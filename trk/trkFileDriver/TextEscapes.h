// The escape sequences in which the track writers put a byte that a line of
// text or an XML name cannot carry as it is: \a \b \t \n \v \f \r for codes 7
// to 13, \x and two lowercase hexadecimal digits for any other.
#pragma once

#include <string>

namespace TRK {

// Appends \x and the byte's two hexadecimal digits.
inline void AppendHexEscape(std::string& out, unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  out += {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

// Appends the escape sequence of a byte: its letter for codes 7 to 13, else \xNN.
inline void AppendByteEscape(std::string& out, unsigned char c) {
  static const char kLetters[] = "abtnvfr";  // codes 7 to 13
  if (c >= 7 && c <= 13)
    out += {'\\', kLetters[c - 7]};
  else
    AppendHexEscape(out, c);
}

}  // namespace TRK
