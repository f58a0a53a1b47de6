// XML escaping shared by the track writers that write XML (the XML track
// driver and the KML driver), so that whatever a class name, description or
// variable text holds, the document stays well-formed:
// - the five special characters become entities, except that an ampersand
//   starting a character reference XML accepts passes unchanged, so that a
//   reference a caller wrote stays one;
// - the text is read as UTF-8 when it is valid UTF-8, and otherwise as the
//   host's 8-bit code page, Windows-1252 (a superset of Latin-1 in its
//   printable range), so that a Latin-1 "é" stays an "é" (the platform's
//   rule for narrow texts, TqNarrowToUtf16);
// - a character that XML 1.0 cannot hold (a control character other than tab,
//   line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate) becomes
//   U+FFFD REPLACEMENT CHARACTER, which cannot be taken for a character the
//   text really held;
// - white space that a parser would not hand back as written goes as a
//   character reference: a carriage return everywhere (a parser reads it, and
//   CR LF, as a line feed), and in an attribute value also tab and line feed
//   (a parser reads each as a blank there).
#pragma once

#include <string>

namespace TRK {

// How the characters outside ASCII are written.
enum class EXmlNonAscii {
  References,  // as character references ("&#233;"): for a US-ASCII document
  Utf8,        // as UTF-8: for a UTF-8 document; valid UTF-8 passes unchanged
};

// Where an escaped text stands.
enum class EXmlPlace {
  Content,    // element content: tab and line feed stay as they are
  Attribute,  // an attribute value in quotes
};

// The text escaped for element content or an attribute value.
std::string EscapeXmlText(const std::string& text, EXmlNonAscii nonAscii, EXmlPlace place);

// A text escaped for content made fit for an attribute value: its tabs and
// line feeds as references (the only characters the two places treat apart).
std::string XmlAttributeFromContent(const std::string& escaped);

}  // namespace TRK
