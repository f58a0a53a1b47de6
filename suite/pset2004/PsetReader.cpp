// Reader of the parameter-file text (syntax in FORMAT.md). It works line by line, keeps the open
// sections on an explicit stack and stops at the first fault with "file:line: cause".
#include <algorithm>
#include <string>

#include "PsetTree.h"

namespace pset {
namespace {

class LineReader {
 public:
  LineReader(std::string_view line, const std::string& fileName, int lineNo)
      : m_line(line), m_fileName(fileName), m_lineNo(lineNo) {}

  void SkipBlanks() {
    while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) ++m_pos;
  }
  // True at the end of the line or at a comment (blanks skipped first).
  bool AtEnd() {
    SkipBlanks();
    return m_pos >= m_line.size() || m_line.substr(m_pos).starts_with("//");
  }
  bool Peek(char c) const { return m_pos < m_line.size() && m_line[m_pos] == c; }
  bool Consume(std::string_view s) {
    if (!m_line.substr(m_pos).starts_with(s)) return false;
    m_pos += s.size();
    return true;
  }

  // A run of characters up to a blank, '=', ',', ']' or a comment.
  std::string_view Token() {
    const size_t start = m_pos;
    while (m_pos < m_line.size()) {
      const char c = m_line[m_pos];
      if (c == ' ' || c == '\t' || c == '=' || c == ',' || c == ']') break;
      if (m_line.substr(m_pos).starts_with("//")) break;
      ++m_pos;
    }
    return m_line.substr(start, m_pos - start);
  }

  // A quoted string; the opening quote is the current character.
  bool QuotedString(std::string& out) {
    ++m_pos;
    out.clear();
    while (m_pos < m_line.size()) {
      const unsigned char c = static_cast<unsigned char>(m_line[m_pos++]);
      if (c == '"') return true;
      if (c == '\\') {
        if (m_pos >= m_line.size()) break;
        const char e = m_line[m_pos++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'x': {
            int value = 0;
            for (int i = 0; i < 2; ++i) {
              const int digit = m_pos < m_line.size() ? HexDigit(m_line[m_pos]) : -1;
              if (digit < 0) return Fail("\\x must be followed by two hexadecimal digits");
              value = value * 16 + digit;
              ++m_pos;
            }
            if (value == 0) return Fail("a string cannot hold the byte \\x00");
            out += static_cast<char>(value);
            break;
          }
          default:
            return Fail(std::string("unknown escape \\") + e + " in a string");
        }
      } else if (c < ' ' && c != '\t') {
        return Fail("control character in a string (write it as \\xHH)");
      } else {
        out += static_cast<char>(c);
      }
    }
    return Fail("string not closed by '\"' on its line");
  }

  bool Fail(const std::string& cause) {
    if (m_error.empty()) m_error = m_fileName + ":" + std::to_string(m_lineNo) + ": " + cause;
    return false;
  }
  const std::string& Error() const { return m_error; }
  std::string_view Rest() const { return m_line.substr(m_pos); }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view m_line;
  size_t m_pos = 0;
  const std::string& m_fileName;
  int m_lineNo;
  std::string m_error;
};

std::string Shown(std::string_view text) {
  constexpr size_t kMax = 40;
  // Appended piece by piece: GCC 12 warns (-Wrestrict) on a literal plus a temporary string.
  std::string shown = "'";
  shown.append(text.substr(0, kMax));
  shown += text.size() > kMax ? "...'" : "'";
  return shown;
}

// One parameter at the reader's position into keyword.
bool ReadParam(LineReader& in, Keyword& keyword) {
  std::string text;
  if (in.Peek('"')) {
    if (!in.QuotedString(text)) return false;
    keyword.params.push_back(MakeTextParam(ParamKind::String, text));
    return true;
  }
  if (in.Consume("file(")) {
    in.SkipBlanks();
    if (!in.Peek('"')) return in.Fail("expected a quoted path after file(");
    if (!in.QuotedString(text)) return false;
    in.SkipBlanks();
    if (!in.Consume(")")) return in.Fail("expected ')' after the path of file(");
    keyword.params.push_back(MakeTextParam(ParamKind::Filename, text));
    return true;
  }
  const std::string_view token = in.Token();
  if (token.empty()) return in.Fail("expected a parameter but found " + Shown(in.Rest()));
  auto param = ParseValueToken(token);
  if (!param) {
    return in.Fail("expected a number, true, false, a quoted string or file(\"...\") but found " +
                   Shown(token));
  }
  keyword.params.push_back(std::move(*param));
  return true;
}

// The parameters after '=': none, or a comma-separated list.
bool ReadParams(LineReader& in, Keyword& keyword) {
  if (in.AtEnd()) return true;
  // One allocation for the list: a comma parts two parameters, unless it is text in a string or
  // a comment, where a slot too many is reserved.
  const std::string_view rest = in.Rest();
  keyword.params.reserve(1 + static_cast<size_t>(std::count(rest.begin(), rest.end(), ',')));
  for (;;) {
    if (!ReadParam(in, keyword)) return false;
    if (in.AtEnd()) return true;
    if (!in.Consume(",")) return in.Fail("expected ',' or the end of the line but found " + Shown(in.Rest()));
    if (in.AtEnd()) return in.Fail("expected a parameter after ','");
  }
}

// One line; `current` is the innermost open section.
bool ReadLine(LineReader& in, Section*& current, std::vector<int>& openedAt, int lineNo) {
  if (in.AtEnd()) return true;
  if (in.Consume("[")) {
    in.SkipBlanks();
    const std::string_view name = in.Token();
    in.SkipBlanks();
    if (!in.Consume("]")) return in.Fail("expected ']' after the section name");
    if (!IsValidName(name)) return in.Fail("invalid section name " + Shown(name));
    if (!in.AtEnd()) return in.Fail("unexpected text after the section name: " + Shown(in.Rest()));
    if (current->depth + 1 > kMaxDepth) return in.Fail("sections nested too deeply");
    current = current->AddSection(std::string(name));
    openedAt.push_back(lineNo);
    return true;
  }
  const std::string_view name = in.Token();
  if (name.empty()) return in.Fail("expected a keyword, a section or EndSect but found " + Shown(in.Rest()));
  // "EndSect" followed by '=' is a keyword of that name.
  if (name == "EndSect" && in.AtEnd()) {
    if (current->tag == Tag::File) return in.Fail("EndSect without an open section");
    current = current->parent;
    openedAt.pop_back();
    return true;
  }
  if (!IsValidName(name)) return in.Fail("invalid keyword name " + Shown(name));
  in.SkipBlanks();
  if (!in.Consume("=")) return in.Fail("expected '=' after the keyword " + Shown(name));
  Keyword* keyword = current->AddKeyword(std::string(name));
  return ReadParams(in, *keyword);
}

}  // namespace

std::unique_ptr<Section> ParseText(std::string_view text, const std::string& fileName, std::string& error) {
  auto root = std::make_unique<Section>(Tag::File);
  Section* current = root.get();
  std::vector<int> openedAt;  // line of each open section's header
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    ++lineNo;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    LineReader in(line, fileName, lineNo);
    if (line.find('\0') != std::string_view::npos) {
      in.Fail("the byte 0 is not allowed in a parameter file");
    } else if (ReadLine(in, current, openedAt, lineNo)) {
      continue;
    }
    error = in.Error();
    return nullptr;
  }
  if (!openedAt.empty()) {
    error = fileName + ":" + std::to_string(openedAt.back()) + ": section [" + current->name +
            "] is not closed by EndSect";
    return nullptr;
  }
  return root;
}

}  // namespace pset
