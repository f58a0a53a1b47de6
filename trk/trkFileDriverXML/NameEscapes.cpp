/*
 * Tests whether a name survives being written as XML text, and converts names to and from a
 * backslash form when it does not. EscapeName doubles each backslash, so it also changes names the
 * test does not pick out. UnescapeName must get only text that was escaped: a plain C:\temp would
 * come back with a tab in place of \t.
 */
#include "NameEscapes.h"

#include "trk/trkFileDriver/TextEscapes.h"

namespace TRK {

namespace {

// A byte that XML 1.0 forbids everywhere, also as a reference.
bool Forbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// White space a reader trims from the ends of an element's text.
bool Trimmed(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the UTF-8 form of U+FFFE or U+FFFF starts at i.
bool Noncharacter(const std::string& text, size_t i) {
  // Both encode as EF BF plus BE or BF; masking the lowest bit matches either last byte in one
  // comparison.
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
         static_cast<unsigned char>(text[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool NameNeedsEscapes(const std::string& name) {
  if (name.empty()) return false;
  if (Trimmed(static_cast<unsigned char>(name.front())) || Trimmed(static_cast<unsigned char>(name.back())))
    return true;
  for (size_t i = 0; i < name.size(); ++i)
    if (Forbidden(static_cast<unsigned char>(name[i])) || Noncharacter(name, i)) return true;
  return false;
}

std::string EscapeName(const std::string& name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || (c == ' ' && (i == 0 || i + 1 == name.size()))) {
      // In the escaped form, tabs and line breaks inside the name are escaped too, though they
      // alone do not call for it.
      AppendByteEscape(out, c);
    } else if (Noncharacter(name, i)) {
      for (size_t k = 0; k < 3; ++k) AppendHexEscape(out, static_cast<unsigned char>(name[i + k]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string UnescapeName(const std::string& text) {
  static const char kLetters[] = "abtnvfr";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    if (next == '\\') {
      out += '\\';
      ++i;
    } else if (const char* letter = next ? std::char_traits<char>::find(kLetters, 7, next) : nullptr) {
      // The letters stand in code order from 7 (\a) to 13 (\r): n has index 3 and gives 10, a line
      // feed.
      out += static_cast<char>(7 + (letter - kLetters));
      ++i;
    } else if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
               HexDigit(text[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      // Only the backslash is taken here; the next character goes through the loop on its own, so
      // \q stays \q.
      out += '\\';
    }
  }
  return out;
}

}  // namespace TRK
