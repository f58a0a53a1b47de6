/*
 * Builds XML text from a tree of elements by recursion: ToString joins a node's start tag, content
 * and end tag, and a container's children pass through ToString again one level deeper. Text is
 * escaped when it enters a VariantValue, while numbers stay typed until str prints them with the
 * settings of that call. A real's format is parsed before use, since the format string itself goes
 * to the print. StartTag and EndTag can also be called on their own, and then need the same
 * settings and an unchanged element for the tags to pair up.
 */
#include "SimpleXML.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "trk/trkBase/trkException.h"
#include "trk/trkFileDriver/NumberFormat.h"
#include "trk/trkFileDriver/XmlEscape.h"

namespace SimpleXML {

namespace {

const char kModule[] = "SimpleXML";

// A field of a conversion: "*" (true in star) or digits, or nothing.
size_t ScanField(const std::string& format, size_t i, bool& star) {
  star = false;
  if (i < format.size() && format[i] == '*') {
    star = true;
    return i + 1;
  }
  // A bounded number of digits: more makes the format invalid.
  size_t digits = 0;
  // A digit beyond the limit stays unread and then stands where ParseRealFormat expects the single
  // conversion letter.
  while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) &&
         digits < static_cast<size_t>(TRK::kMaxNumberFormatDigits))
    ++i, ++digits;
  return i;
}

struct SRealFormat {
  bool valid = false;
  bool widthStar = false;
  bool precisionStar = false;
};

SRealFormat ParseRealFormat(const std::string& format) {
  SRealFormat result;
  size_t i = 0;
  if (format.empty() || format[i++] != '%') return result;
  while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
  i = ScanField(format, i, result.widthStar);
  if (i < format.size() && format[i] == '.') i = ScanField(format, i + 1, result.precisionStar);
  // Exactly one character may be left, the conversion letter. For %*.*g the scan stops at i = 4 of
  // 5 characters, so g is accepted; %g%d leaves three characters and is refused.
  if (i + 1 != format.size() || !std::strchr("eEfFgGaA", format[i])) return result;
  result.valid = true;
  return result;
}

}  // namespace

bool IsRealFormat(const std::string& format) { return ParseRealFormat(format).valid; }

std::string FormatReal(double value, const FormatSettings& settings) {
  const SRealFormat format = ParseRealFormat(settings.realFormat);
  if (!format.valid) throw trkException("invalid real format", kModule, __LINE__, "SimpleXML::FormatReal");
  const char* f = settings.realFormat.c_str();
  // The second argument counts the stars, whose values follow in order; a lone precision star
  // therefore takes the first place below.
  if (format.widthStar && format.precisionStar)
    return TRK::PrintNumber(f, 2, settings.width, settings.precision, value);
  if (format.widthStar) return TRK::PrintNumber(f, 1, settings.width, 0, value);
  if (format.precisionStar) return TRK::PrintNumber(f, 1, settings.precision, 0, value);
  return TRK::PrintNumber(f, 0, 0, 0, value);
}

void EscapeText(std::string& text) {
  text = TRK::EscapeXmlText(text, TRK::EXmlNonAscii::References, TRK::EXmlPlace::Content);
}

// ---------------------------------------------------------------- VariantValue

VariantValue::VariantValue() : m_Type(E_NONE) {}
// Escaping once, here, lets str return the text as it stands; a second pass on output would escape
// the ampersands of the entities.
VariantValue::VariantValue(std::string text) : m_Type(E_TEXT) {
  EscapeText(text);
  m_Value = std::move(text);
}
// A null pointer gives an empty text, which still has type E_TEXT and so does not count as empty
// in _IsEmpty.
VariantValue::VariantValue(const char* text) : VariantValue(std::string(text ? text : "")) {}
VariantValue::VariantValue(int value) : m_Type(E_INT), m_Value(value) {}
VariantValue::VariantValue(double value) : m_Type(E_REAL), m_Value(value) {}

VariantValue::VariantValue(VariantValue&& other) noexcept
    : m_Type(other.m_Type), m_Value(std::move(other.m_Value)) {
  // Without the reset a moved-from text would still hold a string in an unspecified state; with
  // it, str on the source throws.
  other.m_Value = std::monostate();
}

VariantValue& VariantValue::operator=(VariantValue&& other) noexcept {
  // Self-assignment must skip the reset below, which would wipe the value.
  if (this != &other) {
    m_Type = other.m_Type;
    m_Value = std::move(other.m_Value);
    other.m_Value = std::monostate();
  }
  return *this;
}

std::string VariantValue::str(const FormatSettings& settings) const {
  static const char kFunction[] = "SimpleXML::VariantValue::str";
  switch (m_Type) {
    case E_TEXT:
      if (const std::string* text = std::get_if<std::string>(&m_Value)) return *text;
      throw trkException("no string data present", kModule, __LINE__, kFunction);
    case E_INT:
      if (const int* value = std::get_if<int>(&m_Value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d", *value);
        return buffer;
      }
      throw trkException("no int data present", kModule, __LINE__, kFunction);
    case E_REAL:
      if (const double* value = std::get_if<double>(&m_Value)) return FormatReal(*value, settings);
      throw trkException("no double data present", kModule, __LINE__, kFunction);
    default:
      return std::string();
  }
}

// --------------------------------------------------------------------- Element

Element::Element(int kind, std::string name, Attributes attributes, std::vector<Element> children)
    : m_Kind(kind),
      m_Name(std::move(name)),
      m_Attributes(std::move(attributes)),
      m_Children(std::move(children)) {}

Element::Element(std::string name, VariantValue value) : m_Name(std::move(name)), m_Value(std::move(value)) {
  switch (m_Value.GetType()) {
    case VariantValue::E_TEXT:
      m_Kind = E_TEXT;
      break;
    case VariantValue::E_INT:
    case VariantValue::E_NONE:
      m_Kind = E_INTEGER;
      break;
    case VariantValue::E_REAL:
      m_Kind = E_REAL;
      break;
    default:
      throw trkException("illegal value type", kModule, __LINE__, "SimpleXML::Element::Element");
  }
}

Element::Element(int kind, std::string name, const std::string& text)
    : m_Kind(kind), m_Name(std::move(name)), m_Value(text) {}

// Attributes do not count: an element with attributes but no children or value is still empty and
// may be self-closed.
bool Element::_IsEmpty() const {
  return m_Kind == E_CONTAINER ? m_Children.empty() : m_Value.GetType() == VariantValue::E_NONE;
}

std::string Element::StartTag(const FormatSettings& settings) const {
  switch (m_Kind) {
    case E_COMMENT:
      return "<!-- ";
    case E_DOCTYPE:
      return "<!DOCTYPE ";
    case E_CDATA:
      return "<![CDATA[";
    default:
      break;
  }
  if (m_Kind != E_PROCESSING_INSTRUCTION && m_Name.empty()) return std::string();
  std::string tag = m_Kind == E_PROCESSING_INSTRUCTION ? "<?" : "<";
  tag += m_Name;
  for (const auto& attribute : m_Attributes) {
    tag += ' ';
    tag += attribute.first;
    tag += "=\"";
    // A text value is stored escaped for content.
    tag += attribute.second.GetType() == VariantValue::E_TEXT
               ? TRK::XmlAttributeFromContent(attribute.second.str(settings))
               : attribute.second.str(settings);
    tag += '"';
  }
  // The instruction stays open here, so that its value can follow before EndTag closes it.
  if (m_Kind == E_PROCESSING_INSTRUCTION) return tag;
  if (m_Kind == E_EMPTY || ((settings.layoutFlags & FormatSettings::E_CLOSE_EMPTY) && _IsEmpty()))
    tag += "/>";
  else
    tag += '>';
  return tag;
}

std::string Element::Content(size_t depth, const FormatSettings& settings) const {
  if (m_Kind == E_CONTAINER) {
    std::string content;
    for (const Element& child : m_Children) content += child.ToString(depth + 1, settings);
    return content;
  }
  if (m_Kind == E_EMPTY) return std::string();
  return m_Value.str(settings);
}

std::string Element::EndTag(const FormatSettings& settings) const {
  switch (m_Kind) {
    case E_COMMENT:
      return " -->";
    case E_PROCESSING_INSTRUCTION:
      return " ?>";
    case E_DOCTYPE:
      return ">";
    case E_CDATA:
      return "]]>";
    default:
      break;
  }
  // The same test as in StartTag, since a self-closed element has no end tag. A container whose
  // children the caller writes separately looks empty here, so it needs settings without
  // E_CLOSE_EMPTY to get a pair of tags.
  if (m_Name.empty() || m_Kind == E_EMPTY ||
      ((settings.layoutFlags & FormatSettings::E_CLOSE_EMPTY) && _IsEmpty()))
    return std::string();
  return "</" + m_Name + ">";
}

std::string Element::ToString(size_t depth, const FormatSettings& settings) const {
  const std::string prefix = (settings.layoutFlags & FormatSettings::E_INDENT)
                                 ? std::string(depth * settings.indentCount, settings.indentChar)
                                 : std::string();
  FormatSettings local = settings;
  // A reference into local: bits cleared below also reach the tags and the children, while the
  // caller's settings stay as they were. The prefix is already made, so a text element loses its
  // breaks but keeps its indent.
  uint64_t& flags = local.layoutFlags;
  if (m_Kind == E_EMPTY && m_Children.empty())
    flags &= ~uint64_t(FormatSettings::E_BREAK_AFTER_START | FormatSettings::E_BREAK_BEFORE_END);
  else if (m_Kind == E_COMMENT || m_Kind == E_PROCESSING_INSTRUCTION || m_Kind == E_DOCTYPE)
    flags = FormatSettings::E_BREAK_AFTER_END;
  else if (m_Kind == E_TEXT)
    flags = 0;
  const bool breakAfterStart = flags & FormatSettings::E_BREAK_AFTER_START;
  const bool breakBeforeEnd = flags & FormatSettings::E_BREAK_BEFORE_END;
  const bool breakAfterEnd = flags & FormatSettings::E_BREAK_AFTER_END;

  // A leaf spreads over several lines only with all three break flags set. With fewer it goes out
  // on one line, and the break after its end tag is dropped too; comments, instructions, doctypes
  // and texts always end up here.
  if (!(breakAfterStart && breakBeforeEnd && breakAfterEnd) && m_Kind != E_CONTAINER)
    return prefix + StartTag(local) + Content(depth, local) + EndTag(local);

  std::string out = prefix + StartTag(local);
  if (m_Kind != E_EMPTY && breakAfterStart) out += kLineBreak;
  if (m_Kind == E_CONTAINER) {
    // Children start on a new line even without E_BREAK_AFTER_START. With that flag an empty
    // container gets two breaks.
    if (!breakAfterStart || m_Children.empty()) out += kLineBreak;
    FormatSettings childSettings = local;
    // The loop adds the break after each child itself; with the flag left set, a nested container
    // would be followed by two. Clearing it also keeps leaf children on one line, as they never
    // have all three flags.
    childSettings.layoutFlags &= ~uint64_t(FormatSettings::E_BREAK_AFTER_END);
    for (const Element& child : m_Children) {
      out += child.ToString(depth + 1, childSettings);
      out += kLineBreak;
    }
    out += prefix;
  } else {
    // The content goes one indent step deeper than the tags, even when E_INDENT is off and the
    // prefix is empty.
    if (m_Kind != E_EMPTY && breakAfterStart)
      out += std::string(local.indentCount, local.indentChar) + prefix;
    out += Content(depth + 1, local);
  }
  // A container already has a break after its last child or its start tag, so it gets none here.
  if (breakBeforeEnd && m_Kind != E_CONTAINER && m_Kind != E_EMPTY) out += kLineBreak + prefix;
  out += EndTag(local);
  if (breakAfterEnd) out += kLineBreak;
  return out;
}

}  // namespace SimpleXML
