// Writer of the parameter-file text (syntax in FORMAT.md): two blanks of indent per level, a
// comment naming the section after each EndSect, a blank line between top-level sections.
#include <string>

#include "PsetTree.h"

namespace pset {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < ' ' || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);  // bytes from 0x80 are written as they are
        }
    }
  }
  out += '"';
}

void AppendParam(std::string& out, const Param& param) {
  switch (param.kind) {
    case ParamKind::String:
      AppendQuoted(out, param.text);
      break;
    case ParamKind::Filename:
      out += "file(";
      AppendQuoted(out, param.text);
      out += ')';
      break;
    default:
      out += param.text;
      break;
  }
}

void AppendSection(std::string& out, const Section& section, int indent) {
  const std::string pad(2 * indent, ' ');
  for (const Section::Item& item : section.items) {
    if (item.keyword) {
      out += pad + item.keyword->name + " =";
      const char* separator = " ";
      for (const auto& param : item.keyword->params) {
        out += separator;
        AppendParam(out, param);
        separator = ", ";
      }
      out += '\n';
    } else {
      const Section& child = *item.section;
      if (indent == 0 && &item != &section.items.front()) out += '\n';
      out += pad + "[" + child.name + "]\n";
      AppendSection(out, child, indent + 1);
      out += pad + "EndSect  // " + child.name + "\n";
    }
  }
}

}  // namespace

std::string FormatText(const Section& root) {
  std::string out;
  AppendSection(out, root, 0);
  return out;
}

}  // namespace pset
