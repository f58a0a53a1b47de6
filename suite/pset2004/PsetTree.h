// The in-memory tree behind the handles of pset2004, shared by the reader, the builder and the
// getters. Every handle points at one of these objects; its first member is a tag, so a getter
// can refuse a handle of the wrong kind instead of misreading it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pset {

enum class Tag : uint32_t {
  File = 0x50534631,  // root of a loaded file
  Section = 0x50534632,
  Keyword = 0x50534633,
  Param = 0x50534634,
  Builder = 0x50534635,
};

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

struct Keyword {
  Tag tag = Tag::Keyword;
  std::string name;
  Section* parent = nullptr;
  std::vector<std::unique_ptr<Param>> params;
};

// A section, or the root of a file (tag File). Keywords and sub-sections keep their order of
// appearance in `items`; `keywords` and `sections` index them by kind for the lookups.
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

  Section* AddSection(std::string sectionName);
  Keyword* AddKeyword(std::string keywordName);
};

// Parameter constructors used by both the reader and the builder.
std::unique_ptr<Param> MakeTextParam(ParamKind kind, std::string_view text);
std::unique_ptr<Param> MakeBoolParam(bool value);
std::unique_ptr<Param> MakeIntParam(int value);
std::unique_ptr<Param> MakeFloatParam(float value);
std::unique_ptr<Param> MakeDoubleParam(double value);
// A numeric or boolean token as found in a file; null when it is none of them.
std::unique_ptr<Param> ParseValueToken(std::string_view token);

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
