/*
 * Streams markup straight to the borrowed output stream, so calls must come in document order and
 * nothing written can be taken back. Text and attribute values go through EscapeXMLText, while
 * names are written as given.
 */
#include "SimpleXMLWriter.h"

#include "trk/trkFileDriver/XmlEscape.h"

namespace TRK {

CSimpleXMLWriter::~CSimpleXMLWriter() = default;

void CSimpleXMLWriter::WriteDeclaration(const std::string& version, const std::string& encoding) {
  *m_pStream << "<?xml";
  WriteAttribute("version", version);
  WriteAttribute("encoding", encoding);
  *m_pStream << "?>";
}

void CSimpleXMLWriter::NewLine() {
  *m_pStream << '\n';
  if (m_Indent)
    for (size_t i = 0; i < m_Depth * m_IndentWidth; ++i) *m_pStream << m_IndentCharacter;
}

void CSimpleXMLWriter::WriteText(const std::string& text) { *m_pStream << EscapeXMLText(text); }

void CSimpleXMLWriter::WriteAttribute(const std::string& name, const std::string& value) {
  *m_pStream << ' ' << name << "=\"" << EscapeXMLText(value, EXmlPlace::Attribute) << '"';
}

std::string EscapeXMLText(const std::string& text, EXmlPlace place) {
  return EscapeXmlText(text, EXmlNonAscii::Utf8, place);
}

}  // namespace TRK
