/*
 * Builds the nodes of the parameter tree and the typed values they hold. A section owns its
 * children through one ordered list and indexes the same objects by kind and by name through raw
 * pointers, so an addition has to update all three. Number and boolean values go through
 * MakeNumber, which keeps the text beside its double and int forms, so later reads need no
 * parsing. Conversions use from_chars and to_chars, which ignore the locale.
 */
#include "PsetTree.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pset {

// Refuses nothing: the caller checks the name and the depth limit first, as ReadLine does.
Section* Section::AddSection(std::string sectionName) {
  auto child = std::make_unique<Section>(Tag::Section);
  child->name = std::move(sectionName);
  child->parent = this;
  child->depth = depth + 1;
  Section* raw = child.get();
  // The raw pointer is taken before this move empties child. It stays valid when items grows,
  // because the vector relocates the unique_ptr and not the section.
  items.push_back(Item{nullptr, std::move(child)});
  sections.push_back(raw);
  sectionsByName.try_emplace(raw->name).first->second.push_back(raw);
  return raw;
}

Keyword* Section::AddKeyword(std::string keywordName) {
  auto keyword = std::make_unique<Keyword>();
  keyword->name = std::move(keywordName);
  keyword->parent = this;
  Keyword* raw = keyword.get();
  items.push_back(Item{std::move(keyword), nullptr});
  keywords.push_back(raw);
  // try_emplace leaves an existing entry alone, so a repeated name appends to its list and the
  // instances keep their order of appearance.
  keywordsByName.try_emplace(raw->name).first->second.push_back(raw);
  return raw;
}

namespace {

// Truncates towards zero and clamps into the int range; NaN gives 0.
int ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast, since converting an out-of-range double to int is
  // undefined. 3e9 gives 2147483647 and -2.9 gives -2.
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

Param MakeNumber(ParamKind kind, std::string text, double real, int integer) {
  Param param;
  param.kind = kind;
  param.text = std::move(text);
  param.real = real;
  param.integer = integer;
  return param;
}

// Parses a whole token as a double, locale-independent. A value beyond the double range becomes
// infinity or zero as strtod would give.
bool ParseDouble(std::string_view token, double& value) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // from_chars does not accept a leading plus, so one is skipped here; a second one is refused.
  if (first != last && *first == '+') ++first;
  if (first == last || *first == '+') return false;
  auto [end, ec] = std::from_chars(first, last, value);
  if (end != last) return false;
  if (ec == std::errc::result_out_of_range) {
    // On a range error from_chars leaves value unset, so the exponent's sign decides: "1e-400"
    // gives 0 and "-1e400" gives minus infinity.
    const bool negative = *first == '-';
    const size_t e = token.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
    return true;
  }
  return ec == std::errc();
}

}  // namespace

Param MakeTextParam(ParamKind kind, std::string_view text) {
  Param param;
  param.kind = kind;
  param.text = std::string(text);
  return param;
}

Param MakeBoolParam(bool value) {
  return MakeNumber(ParamKind::Bool, value ? "true" : "false", value ? 1.0 : 0.0, value ? 1 : 0);
}

Param MakeIntParam(int value) { return MakeNumber(ParamKind::Int, std::to_string(value), value, value); }

Param MakeFloatParam(float value) {
  // Nine significant digits identify every float exactly.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
  const double real = value;
  return MakeNumber(ParamKind::Real, std::string(buffer, result.ptr), real, ClampToInt(real));
}

Param MakeDoubleParam(double value) {
  // Seventeen significant digits identify every double exactly.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return MakeNumber(ParamKind::Real, std::string(buffer, result.ptr), value, ClampToInt(value));
}

std::optional<Param> ParseValueToken(std::string_view token) {
  if (token.empty()) return std::nullopt;
  if (token == "true") return MakeBoolParam(true);
  if (token == "false") return MakeBoolParam(false);
  std::string_view digits = token;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int integer = 0;
  // Only a token consumed to its end counts as an int. "1.5" stops at the point and "3000000000"
  // overflows, so both go on to the double parser; the latter's int form is then clamped.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
  // "-0" stays a real, so that a negative zero keeps its sign.
  const bool negativeZero = integer == 0 && token.front() == '-';
  if (!digits.empty() && digits.front() != '+' && ec == std::errc() && end == digits.data() + digits.size() &&
      !negativeZero) {
    return MakeNumber(ParamKind::Int, std::string(token), integer, integer);
  }
  double real = 0.0;
  if (!ParseDouble(token, real)) return std::nullopt;
  return MakeNumber(ParamKind::Real, std::string(token), real, ClampToInt(real));
}

bool IsValidName(std::string_view name) {
  if (name.empty() || name.find("//") != std::string_view::npos) return false;
  // The unsigned type matters: bytes from 0x80 would be negative in a signed char and fail the
  // comparison with the blank.
  for (unsigned char c : name) {
    if (c <= ' ' || c == 0x7F || c == '[' || c == ']' || c == '=' || c == ',' || c == '"') return false;
  }
  return true;
}

}  // namespace pset
