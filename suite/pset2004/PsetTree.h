// The in-memory tree behind the handles of pset2004, shared by the reader, the builder and the
// getters. Every handle points at one of these objects; its first member is a tag, so a getter
// can refuse a handle of the wrong kind instead of misreading it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pset {

enum class Tag : uint32_t {
  File = 0x50534631,  // root of a loaded file
  Section = 0x50534632,
  Keyword = 0x50534633,
  Param = 0x50534634,
  Builder = 0x50534635,
};

// Name comparisons made by the lookups by name on the calling thread: tests read it to see that a
// lookup's work does not grow with the number of keywords or sections.
inline thread_local uint64_t t_nameComparisons = 0;

// Deeper nesting is refused on reading and writing: the tree is freed and written recursively.
constexpr int kMaxDepth = 256;

enum class ParamKind { String, Filename, Int, Real, Bool };

struct Param {
  Tag tag = Tag::Param;
  ParamKind kind = ParamKind::String;
  // String and file name: the text itself. Numbers: the token as written, so that a float is read
  // back from its own digits and psetGetString shows what the file says. Bool: "true"/"false".
  std::string text;
  double real = 0.0;  // numeric value of Int, Real and Bool
  int integer = 0;    // Int: exact value; Real: truncated and clamped; Bool: 0 or 1

  bool IsNumber() const {
    return kind == ParamKind::Int || kind == ParamKind::Real || kind == ParamKind::Bool;
  }
};

struct Section;

// Names as keys of the lookups: a C text is looked up as a string_view, without a std::string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    ++t_nameComparisons;
    return a == b;
  }
};
// The instances of each name in their order.
template <typename T>
using NameIndex = std::unordered_map<std::string, std::vector<T*>, NameHash, NameEqual>;

struct Keyword {
  Tag tag = Tag::Keyword;
  std::string name;
  Section* parent = nullptr;
  // By value: a loaded file's lists no longer change, so a parameter's handle stays valid.
  std::vector<Param> params;
};

// A section, or the root of a file (tag File). Keywords and sub-sections keep their order of
// appearance in `items`; `keywords` and `sections` index them by kind, `keywordsByName` and
// `sectionsByName` by name, so that the n-th instance of a name is found at once however many
// keywords the section holds (a river network lists its points as thousands of one keyword).
struct Section {
  explicit Section(Tag t) : tag(t) {}
  Tag tag;
  std::string name;
  Section* parent = nullptr;
  int depth = 0;  // 0 for the root

  struct Item {
    std::unique_ptr<Keyword> keyword;
    std::unique_ptr<Section> section;
  };
  std::vector<Item> items;
  std::vector<Keyword*> keywords;
  std::vector<Section*> sections;
  NameIndex<Keyword> keywordsByName;
  NameIndex<Section> sectionsByName;

  Section* AddSection(std::string sectionName);
  Keyword* AddKeyword(std::string keywordName);
};

// Parameter constructors used by both the reader and the builder.
Param MakeTextParam(ParamKind kind, std::string_view text);
Param MakeBoolParam(bool value);
Param MakeIntParam(int value);
Param MakeFloatParam(float value);
Param MakeDoubleParam(double value);
// A numeric or boolean token as found in a file; none when it is none of them.
std::optional<Param> ParseValueToken(std::string_view token);

// A name is usable when it is non-empty and holds no blank, control character or one of
// [ ] = , " and no comment mark //; anything else could not be read back.
bool IsValidName(std::string_view name);

// Reads a parameter file's text; on failure returns null and sets `error` to "file:line: cause".
std::unique_ptr<Section> ParseText(std::string_view text, const std::string& fileName, std::string& error);
// The text of a tree in the file syntax.
std::string FormatText(const Section& root);

// Queues an error of the calling thread (see psetPeekErrorGlb).
void PushError(int code, std::string message);

}  // namespace pset
