// A small streaming XML writer: every element on a line of its own, indented
// by its depth. It knows no vocabulary and validates nothing.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "trk/trkFileDriver/XmlEscape.h"

namespace TRK {

class CSimpleXMLWriter {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Attributes;

  CSimpleXMLWriter(std::ostream& stream, size_t depth = 0, bool indent = true, char indentCharacter = '\t',
                   size_t indentWidth = 1)
      : m_pStream(&stream),
        m_Depth(depth),
        m_Indent(indent),
        m_IndentCharacter(indentCharacter),
        m_IndentWidth(indentWidth) {}
  virtual ~CSimpleXMLWriter();

  void WriteDeclaration(const std::string& version, const std::string& encoding);
  void NewLine();
  void WriteText(const std::string& text);
  void WriteAttribute(const std::string& name, const std::string& value);

  void StartElement(const std::string& name, const Attributes& attributes = Attributes()) {
    NewLine();
    *m_pStream << '<' << name;
    ++m_Depth;
    for (const auto& attribute : attributes) WriteAttribute(attribute.first, attribute.second);
    *m_pStream << '>';
  }
  void EndElement(const std::string& name) {
    --m_Depth;
    NewLine();
    *m_pStream << "</" << name << '>';
  }
  void WriteTextElement(const std::string& name, const std::string& text) {
    NewLine();
    *m_pStream << '<' << name << '>';
    WriteText(text);
    *m_pStream << "</" << name << '>';
  }

  size_t GetDepth() const { return m_Depth; }

 private:
  std::ostream* m_pStream;  // not owned
  size_t m_Depth;
  bool m_Indent;
  char m_IndentCharacter;
  size_t m_IndentWidth;
};

// The text with " & ' < > replaced by their entities (an & that starts a
// valid character reference stays) and written as UTF-8, whatever it holds:
// valid UTF-8 passes unchanged, other bytes are read as Windows-1252 (the
// host's 8-bit code page; a Latin-1 "\xe9" becomes "\xc3\xa9"), and what XML 1.0
// cannot hold (control characters but tab, line feed and carriage return)
// becomes U+FFFD, so that the document stays well-formed UTF-8; white space
// that a parser would change goes as a reference (XmlEscape.h).
std::string EscapeXMLText(const std::string& text, EXmlPlace place = EXmlPlace::Content);

}  // namespace TRK
