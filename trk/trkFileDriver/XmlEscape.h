// XML escaping shared by the track writers that write XML (the XML track
// driver and the KML driver): the five special characters become entities,
// except that an ampersand starting a character reference XML accepts passes
// unchanged, so that a reference a caller wrote stays one.
#pragma once

#include <cstddef>
#include <string>

namespace TRK {

// Appends c, the character at i of text, escaped.
void AppendXmlEscaped(std::string& out, char c, const std::string& text, size_t i);

}  // namespace TRK
