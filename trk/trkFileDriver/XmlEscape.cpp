#include "XmlEscape.h"

#include <cctype>
#include <cstdint>

namespace TRK {

namespace {

// A character XML 1.0 allows in a document.
bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether text at i (an ampersand) starts "&#digits;" or "&#xhex;" naming a
// character XML allows.
bool IsCharacterReference(const std::string& text, size_t i) {
  if (i + 1 >= text.size() || text[i + 1] != '#') return false;
  size_t j = i + 2;
  const bool hex = j < text.size() && text[j] == 'x';
  if (hex) ++j;
  uint32_t value = 0;
  size_t digits = 0;
  for (; j < text.size() && digits < 8; ++j, ++digits) {
    const unsigned char c = static_cast<unsigned char>(text[j]);
    if (hex && std::isxdigit(c))
      value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    else if (!hex && std::isdigit(c))
      value = value * 10 + static_cast<uint32_t>(c - '0');
    else
      break;
  }
  return digits > 0 && j < text.size() && text[j] == ';' && IsXmlChar(value);
}

}  // namespace

void AppendXmlEscaped(std::string& out, char c, const std::string& text, size_t i) {
  switch (c) {
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += IsCharacterReference(text, i) ? "&" : "&amp;";
      break;
    default:
      out += c;
  }
}

}  // namespace TRK
