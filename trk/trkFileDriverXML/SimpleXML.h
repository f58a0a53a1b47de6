// The element tree writer of the XML track files: typed values, nine element
// kinds and the layout rules that turn an element into text.
//
// A driver builds each piece of its output as a small tree and writes the
// text: start tag, content and end tag separately for elements whose children
// follow later (the root, TimeStep, ParticleClass), or the whole element at
// once (DataAttributes, Particle). Nothing here keeps state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace SimpleXML {

// Line break of the track files.
inline constexpr char kLineBreak[] = "\r\n";

struct FormatSettings {
  // Layout flag bits.
  enum ELayout : uint64_t {
    E_BREAK_AFTER_START = 1,
    E_BREAK_BEFORE_END = 2,
    E_BREAK_AFTER_END = 4,
    E_CLOSE_EMPTY = 8,
    E_INDENT = 16,
  };
  std::string intFormat = "%d";
  std::string realFormat = "%*.*g";
  int width = 1;
  int precision = 8;
  uint64_t layoutFlags = 0;
  uint64_t indentCount = 2;
  char indentChar = ' ';
};

// Whether format is one floating-point conversion and nothing else: "%",
// flags, a width ("*" or up to three digits), a precision ("." and "*" or up
// to three digits) and one of e, E, f, F, g, G, a, A. Only such a format may
// reach the print.
bool IsRealFormat(const std::string& format);

// A real printed with the settings' real format, in the C conventions and
// with the room the print needs, so that a wide field or a large number is
// never cut. The width and precision go to the print for each "*" the format
// holds.
std::string FormatReal(double value, const FormatSettings& settings);

// Escapes a text for an element or attribute value, in place: the five
// markup characters become entity references, except an ampersand that starts
// a well-formed character reference. Characters outside ASCII become
// character references, so that the text matches the files' US-ASCII
// declaration; the text is read as UTF-8, or as Windows-1252 when it is not
// valid UTF-8. A carriage return becomes "&#13;"; a text written as an
// attribute value also has its tabs and line feeds as references (XmlEscape.h).
void EscapeText(std::string& text);

class VariantValue {
 public:
  enum EType { E_TEXT = 0, E_INT = 1, E_REAL = 2, E_NONE = 3 };

  VariantValue();
  // The text is stored escaped.
  explicit VariantValue(std::string text);
  explicit VariantValue(const char* text);
  explicit VariantValue(int value);
  explicit VariantValue(double value);
  VariantValue(const VariantValue& other) = default;
  VariantValue& operator=(const VariantValue& other) = default;
  // The source keeps its type but loses its value.
  VariantValue(VariantValue&& other) noexcept;
  VariantValue& operator=(VariantValue&& other) noexcept;

  int GetType() const { return m_Type; }
  std::string str(const FormatSettings& settings) const;

 private:
  int m_Type;
  std::variant<std::monostate, std::string, int, double> m_Value;
};

class Element {
 public:
  enum EKind {
    E_CONTAINER = 1,
    E_EMPTY = 2,
    E_COMMENT = 3,
    E_PROCESSING_INSTRUCTION = 4,
    E_DOCTYPE = 5,
    E_CDATA = 6,
    E_TEXT = 7,
    E_INTEGER = 8,
    E_REAL = 9,
  };
  typedef std::vector<std::pair<std::string, VariantValue>> Attributes;

  Element(int kind, std::string name, Attributes attributes = Attributes(),
          std::vector<Element> children = std::vector<Element>());
  // A leaf whose kind follows from the value: text 7, integer or none 8, real 9.
  Element(std::string name, VariantValue value);
  // An element holding a text value (escaped), such as a CDATA section.
  Element(int kind, std::string name, const std::string& text);

  std::string StartTag(const FormatSettings& settings) const;
  std::string Content(size_t depth, const FormatSettings& settings) const;
  std::string EndTag(const FormatSettings& settings) const;
  std::string ToString(size_t depth, const FormatSettings& settings) const;

  int m_Kind;
  std::string m_Name;
  Attributes m_Attributes;
  VariantValue m_Value;
  std::vector<Element> m_Children;

 private:
  bool _IsEmpty() const;
};

}  // namespace SimpleXML
