#include "XmlEscape.h"

#include <cctype>
#include <cstdint>

#include "platform/core/TqTextCodec.h"

namespace TRK {

namespace {

const uint32_t kReplacement = 0xFFFD;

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

// Appends the ASCII character c, the character at i of text, escaped.
void AppendEscaped(std::string& out, char c, const std::string& text, size_t i, EXmlPlace place) {
  switch (c) {
    case '\r':
      out += "&#13;";
      break;
    case '\t':
      out += place == EXmlPlace::Attribute ? "&#9;" : "\t";
      break;
    case '\n':
      out += place == EXmlPlace::Attribute ? "&#10;" : "\n";
      break;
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

// Appends the character c (outside ASCII, allowed by XML) as asked.
void AppendNonAscii(std::string& out, uint32_t c, EXmlNonAscii nonAscii) {
  if (nonAscii == EXmlNonAscii::References) {
    out += "&#" + std::to_string(c) + ";";
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends the character c: an ASCII one escaped, one XML cannot hold replaced.
// plain holds the text's ASCII characters at the positions of i, for the
// reference test.
void AppendCharacter(std::string& out, uint32_t c, const std::string& plain, size_t i, EXmlNonAscii nonAscii,
                     EXmlPlace place) {
  if (!IsXmlChar(c))
    AppendNonAscii(out, kReplacement, nonAscii);
  else if (c < 0x80)
    AppendEscaped(out, static_cast<char>(c), plain, i, place);
  else
    AppendNonAscii(out, c, nonAscii);
}

}  // namespace

std::string EscapeXmlText(const std::string& text, EXmlNonAscii nonAscii, EXmlPlace place) {
  std::string out;
  out.reserve(text.size() + 8);
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) {
    for (size_t i = 0; i < text.size(); ++i)
      AppendCharacter(out, static_cast<unsigned char>(text[i]), text, i, nonAscii, place);
    return out;
  }
  const std::basic_string<uint16_t> units = TqNarrowToUtf16(text);
  // The ASCII characters again as a text of their own, for the reference test.
  std::string plain;
  plain.reserve(units.size());
  for (uint16_t u : units) plain += u < 0x80 ? static_cast<char>(u) : '?';
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    AppendCharacter(out, c, plain, i, nonAscii, place);
  }
  return out;
}

std::string XmlAttributeFromContent(const std::string& escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '\t')
      out += "&#9;";
    else if (c == '\n')
      out += "&#10;";
    else
      out += c;
  }
  return out;
}

}  // namespace TRK
