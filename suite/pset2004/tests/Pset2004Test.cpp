/*
 * Exercises the parameter-file interface through real files in a temporary folder. Trees are
 * built, written, loaded again and compared, or hand-made text is loaded and its values, counts
 * and error messages are checked. The fixture supplies the folder and starts from an empty error
 * queue; small guards release handles when an assertion leaves a test early. Since taking an error
 * removes it, the order in which a test takes errors is part of what it checks. The last tests
 * make writes fail and verify that the earlier file survives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/tests/SaveFailureSupport.h"
#include "suite/pset2004/PsetTree.h"
#include "suite/pset2004/pset2004.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// A fresh folder under TQ_TEST_TMP (or /tmp), removed afterwards.
class PsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TQ_TEST_TMP");
    // An empty TQ_TEST_TMP counts as unset, otherwise the folder would be made relative to the
    // working directory.
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "pset2004-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path is valid for m_dir only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    // The queue belongs to the thread and outlives a test. An error left by an earlier one would
    // be taken first and mistaken for this test's own. Each call removes one entry, so the loop
    // ends.
    while (psetGetErrorGlb(nullptr, 0) != PSET_OK) {
    }
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(m_dir, ec);
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  // Returns the path so that a call can be nested in psetLoadFile.
  std::string WriteText(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    // Binary mode keeps CRLF and control bytes as given. The temporary stream is closed at the end
    // of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Takes the oldest error off and returns its text, cut to 511 characters. With nothing queued
  // the text is empty and the code PSET_OK, because psetGetErrorGlb terminates the buffer first.
  static std::string TakeError(int* code = nullptr) {
    char message[512];
    const int c = psetGetErrorGlb(message, sizeof message);
    if (code) *code = c;
    return message;
  }

  fs::path m_dir;
};

// Closes a loaded file at the end of a test, also when an assertion fails.
struct FileGuard {
  explicit FileGuard(void* f) : file(f) {}
  // psetClose ignores null, so a guard may hold the result of a failed load. A copied guard would
  // close the same file twice.
  ~FileGuard() { psetClose(file); }
  void* file;
};

// Owns a builder for the length of a scope, so a failed assertion does not leak it.
struct BuilderGuard {
  BuilderGuard() : builder(psetCreateBuilder()) {}
  ~BuilderGuard() { psetDeleteBuilder(builder); }
  void* builder;
};

// Shortcut from a section to one parameter. A missing keyword comes out as a null handle, which
// the getters read as 0 or an empty text; a test expecting such a value has to check elsewhere
// that the parameter exists.
void* Param(void* section, const char* keyword, int instance, int k) {
  return psetParamByNum(psetKeywordByNameNum(section, keyword, instance), k);
}

// Writes extreme values of each parameter kind, loads the file and expects the same values back,
// doubles down to the last bit.
TEST_F(PsetTest, EveryParameterKindRoundTripsExactly) {
  // Values that a careless number format would lose: 0.1 and 1/3 need many digits, denorm_min is
  // the smallest positive double, and -0.0 differs from 0.0 only in its sign bit.
  const double doubles[] = {
      0.1,  1.0 / 3.0, -2.5e-300,           std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX,
      1e20, -0.0,      12345678901234567.0, std::numeric_limits<double>::infinity()};
  const float floats[] = {0.1f,  1.0f / 3.0f, FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                          -7.25f};
  const int ints[] = {0, -1, INT_MAX, INT_MIN, 42};
  // Quotes, a comma, a comment mark, escapes, control bytes and Windows-1252 bytes
  // (degree sign, e acute, superscript two).
  const std::string texts[] = {"",
                               "plain",
                               "say \"hi\", then // not a comment",
                               "C:\\data\\file.xf",
                               "line1\nline2\r\ttab \x01\x7f",
                               "25\xB0"
                               "C caf\xE9 m\xB2"};

  BuilderGuard b;
  psetAddSection(b.builder, "Top");
  psetAddKeyword(b.builder, "Doubles");
  for (double d : doubles) psetAddDouble(b.builder, d);
  psetAddKeyword(b.builder, "Floats");
  for (float f : floats) psetAddFloat(b.builder, f);
  psetAddKeyword(b.builder, "Ints");
  for (int i : ints) psetAddInt(b.builder, i);
  psetAddKeyword(b.builder, "Bools");
  psetAddBool(b.builder, 1);
  psetAddBool(b.builder, 0);
  // Any non-zero int is stored as true, so this one must read back as 1 and not as -5.
  psetAddBool(b.builder, -5);
  psetAddKeyword(b.builder, "Texts");
  // Passed as C strings, so the texts must not contain a zero byte; the rest would be cut off.
  for (const std::string& t : texts) psetAddString(b.builder, t.c_str());
  psetAddKeyword(b.builder, "Files");
  psetAddFilename(b.builder, "../data/bathy \"v2\".xf");
  psetAddFilename(b.builder, "C:\\models\\run.xf");
  // A keyword without parameters must still be found after loading, with a count of 0.
  psetAddKeyword(b.builder, "Empty");
  psetEndSection(b.builder);
  ASSERT_EQ(psetWriteFile(b.builder, Path("all.pset").c_str()), 1) << TakeError();

  FileGuard file(psetLoadFile(Path("all.pset").c_str(), 1));
  ASSERT_NE(file.file, nullptr) << TakeError();
  void* top = psetTargetByNameNum(file.file, "Top", 1);
  ASSERT_NE(top, nullptr);

  // The count is asserted before the loop: a lost parameter would otherwise show up as a series of
  // wrong zeros.
  ASSERT_EQ(psetGetNoParams(psetKeywordByNameNum(top, "Doubles", 1)), static_cast<int>(std::size(doubles)));
  for (size_t i = 0; i < std::size(doubles); ++i) {
    const double got = psetGetDouble(Param(top, "Doubles", 1, static_cast<int>(i) + 1));
    // Compares the bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&got, &doubles[i], sizeof got), 0) << "double " << i << ": " << got;
  }
  ASSERT_EQ(psetGetNoParams(psetKeywordByNameNum(top, "Floats", 1)), static_cast<int>(std::size(floats)));
  for (size_t i = 0; i < std::size(floats); ++i) {
    // Exact equality is meant here: psetGetFloat parses the written digits as a float, so no
    // tolerance is needed.
    EXPECT_EQ(psetGetFloat(Param(top, "Floats", 1, static_cast<int>(i) + 1)), floats[i]) << "float " << i;
  }
  for (size_t i = 0; i < std::size(ints); ++i) {
    EXPECT_EQ(psetGetInt(Param(top, "Ints", 1, static_cast<int>(i) + 1)), ints[i]) << "int " << i;
  }
  EXPECT_EQ(psetGetBool(Param(top, "Bools", 1, 1)), 1);
  EXPECT_EQ(psetGetBool(Param(top, "Bools", 1, 2)), 0);
  EXPECT_EQ(psetGetBool(Param(top, "Bools", 1, 3)), 1);
  ASSERT_EQ(psetGetNoParams(psetKeywordByNameNum(top, "Texts", 1)), static_cast<int>(std::size(texts)));
  for (size_t i = 0; i < std::size(texts); ++i) {
    // One side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(psetGetString(Param(top, "Texts", 1, static_cast<int>(i) + 1)), texts[i]) << "text " << i;
  }
  EXPECT_STREQ(psetGetFilename(Param(top, "Files", 1, 1)), "../data/bathy \"v2\".xf");
  EXPECT_STREQ(psetGetFilename(Param(top, "Files", 1, 2)), "C:\\models\\run.xf");
  ASSERT_NE(psetKeywordByNameNum(top, "Empty", 1), nullptr);
  EXPECT_EQ(psetGetNoParams(psetKeywordByNameNum(top, "Empty", 1)), 0);
}

// Builds two targets of the same name, the first with repeated keywords and nested sections, and
// checks that lookups count direct children of one parent only.
TEST_F(PsetTest, NestedSectionsAndRepeatedNamesKeepOrderAndCount) {
  BuilderGuard b;
  psetAddSection(b.builder, "Riverline_Network_editor");
  psetAddSection(b.builder, "POINTS");
  // Point i holds 10 * i, i + 0.5 and -i, so the second one is 20, 2.5, -2 and a value from a
  // wrong instance or position is noticed.
  for (int i = 1; i <= 3; ++i) {
    psetAddKeyword(b.builder, "point");
    psetAddInt(b.builder, 10 * i);
    psetAddDouble(b.builder, i + 0.5);
    psetAddDouble(b.builder, -i);
  }
  psetEndSection(b.builder);
  psetAddSection(b.builder, "BRANCHES");
  for (const char* name : {"north", "south"}) {
    psetAddSection(b.builder, "branch");
    psetAddKeyword(b.builder, "definitions");
    psetAddString(b.builder, name);
    psetAddSection(b.builder, "branch");  // same name one level deeper: not a sibling
    psetEndSection(b.builder);
    psetEndSection(b.builder);
  }
  psetAddSection(b.builder, "other");
  // The three calls close "other", "BRANCHES" and the first target, so the next section starts at
  // the top level again.
  psetEndSection(b.builder);
  psetEndSection(b.builder);
  psetEndSection(b.builder);
  psetAddSection(b.builder, "Riverline_Network_editor");
  psetAddKeyword(b.builder, "second");
  psetEndSection(b.builder);
  ASSERT_EQ(psetWriteFile(b.builder, Path("river.pset").c_str()), 1) << TakeError();

  FileGuard file(psetLoadFile(Path("river.pset").c_str(), 1));
  ASSERT_NE(file.file, nullptr) << TakeError();
  void* target = psetTargetByNameNum(file.file, "Riverline_Network_editor", 1);
  // Two targets share this name. Asking either of them gives the size of the whole group.
  EXPECT_EQ(psetGetNoInstances(target), 2);
  EXPECT_NE(psetKeywordByNameNum(psetTargetByNameNum(file.file, "Riverline_Network_editor", 2), "second", 1),
            nullptr);
  EXPECT_EQ(psetTargetByNameNum(file.file, "Riverline_Network_editor", 3), nullptr);

  void* points = psetSectionByNameNum(target, "POINTS", 1);
  ASSERT_EQ(psetGetNoKeywords(points), 3);
  EXPECT_EQ(psetGetNoInstances(psetKeywordByNameNum(points, "point", 1)), 3);
  // Reading by position and with the shortcut, as the river reader loops until a parameter is missing.
  int k = 1;
  for (;; ++k) {
    int number = 0;
    double x = 0, y = 0;
    // The shortcut returns 0 at the first missing instance, which ends the loop at k = 4.
    if (!psetGetParam(points, "point", y, k, 3)) break;
    ASSERT_TRUE(psetGetParam(points, "point", x, k, 2));
    // Position and instance number agree here because POINTS holds no keywords other than "point".
    number = psetGetInt(psetParamByNum(psetKeywordByNum(points, k), 1));
    EXPECT_EQ(number, 10 * k);
    EXPECT_EQ(x, k + 0.5);
    EXPECT_EQ(y, -k);
  }
  // Proves that the loop really saw three points; had the first read failed, none of its checks
  // would have run.
  EXPECT_EQ(k, 4);
  EXPECT_EQ(psetKeywordByNum(points, 0), nullptr);
  EXPECT_EQ(psetKeywordByNum(points, 4), nullptr);

  void* branches = psetSectionByNameNum(target, "BRANCHES", 1);
  // The direct children are two "branch" sections and "other". The "branch" nested inside each
  // branch is not counted, which also makes the instance count 2 and not 4.
  EXPECT_EQ(psetGetNoSections(branches), 3);
  void* first = psetSectionByNameNum(branches, "branch", 1);
  EXPECT_EQ(psetGetNoInstances(first), 2);
  CString name;
  // The CString form is chosen by the type of name; the second branch was given "south".
  ASSERT_TRUE(psetGetParam(psetSectionByNameNum(branches, "branch", 2), "definitions", name, 1, 1));
  EXPECT_STREQ(name, "south");
  EXPECT_EQ(psetGetNoSections(first), 1);
  EXPECT_EQ(psetSectionByNameNum(branches, "branch", 3), nullptr);
  EXPECT_STREQ(psetGetName(psetSectionByNameNum(branches, "other", 1)), "other");
  // A file root is a node too: sections are found under it like under a section.
  EXPECT_EQ(psetSectionByNameNum(file.file, "Riverline_Network_editor", 1), target);
}

// Readers of long lists (the points of a river network, thousands of them) take the instances of
// a name one by one: each lookup must cost the same whatever the list's length, not walk the
// section from its first keyword.
TEST_F(PsetTest, LookupsByNameAndNumberDoNotWalkTheSection) {
  // The text built from this has 2000 "point" keywords in one section and 2000 "branch" sections
  // beside it, so both indexes are tested with long groups.
  constexpr int kCount = 2000;
  std::string text = "[Net]\n  [POINTS]\n";
  for (int i = 1; i <= kCount; ++i) text += "    point = " + std::to_string(i) + ", 1.5\n";
  text += "  EndSect\n";
  for (int i = 1; i <= kCount; ++i) text += "  [branch]\n    id = " + std::to_string(i) + "\n  EndSect\n";
  text += "EndSect\n";
  void* file = psetLoadFile(WriteText("long.cfg", text).c_str(), 1);
  ASSERT_NE(file, nullptr);
  void* net = psetTargetByNameNum(file, "Net", 1);
  void* points = psetSectionByNameNum(net, "POINTS", 1);
  // Reset after the load and the first lookups, so that comparisons made while parsing are not
  // counted.
  pset::t_nameComparisons = 0;
  for (int k = 1; k <= kCount; ++k) {
    int number = 0, id = 0;
    ASSERT_EQ(psetGetParam(points, "point", number, k, 1), 1);
    ASSERT_EQ(number, k);
    ASSERT_EQ(psetGetParam(psetSectionByNameNum(net, "branch", k), "id", id, 1, 1), 1);
    ASSERT_EQ(id, k);
    // The last two of the round's lookups: one finds the keyword, the other counts its group.
    ASSERT_EQ(psetGetNoInstances(psetKeywordByNameNum(points, "point", k)), kCount);
  }
  // Five lookups a round; a walk would make some ten million comparisons.
  EXPECT_LE(pset::t_nameComparisons, 10u * kCount);
  EXPECT_EQ(psetKeywordByNameNum(points, "point", kCount + 1), nullptr);
  EXPECT_EQ(psetSectionByNameNum(net, "branch", kCount + 1), nullptr);
  // Names are case-sensitive: "Point" does not find "point".
  EXPECT_EQ(psetKeywordByNameNum(points, "Point", 1), nullptr);
  psetClose(file);
}

TEST_F(PsetTest, ReadsHandWrittenFiles) {
  // Comments, CRLF, a byte-order mark, free blanks, a '+' sign, top-level keywords, a keyword
  // named EndSect and numbers read as text and across kinds.
  const std::string text =
      "\xEF\xBB\xBF// theme list\r\n"
      "Version = 3   // top-level keyword\r\n"
      "\r\n"
      "[ MAP_TILER_THEMES ]\r\n"
      "\t[MAP_THEME_LIST]\r\n"
      "    DefaultTheme=+2\r\n"
      "    CopyRightURL = \"https://a.example/x//y\" , 7.5e0 ,true\r\n"
      "    EndSect = 1\r\n"
      "    Big = 3000000000, -2.9, nan\r\n"
      "  EndSect// list\r\n"
      "EndSect\r\n";
  FileGuard file(psetLoadFile(WriteText("themes.cfg", text).c_str(), 1));
  ASSERT_NE(file.file, nullptr) << TakeError();
  // A successful load must leave the queue empty even with reportErrors set.
  EXPECT_EQ(psetPeekErrorGlb(), PSET_OK);
  // A file's top level can hold keywords directly, so the file handle itself serves as the
  // section.
  EXPECT_EQ(psetGetInt(psetParamByNum(psetKeywordByNameNum(file.file, "Version", 1), 1)), 3);
  void* list =
      psetSectionByNameNum(psetTargetByNameNum(file.file, "MAP_TILER_THEMES", 1), "MAP_THEME_LIST", 1);
  ASSERT_NE(list, nullptr);
  LONG defaultTheme = -1;  // a Windows long of the chart's code
  // The overloads take references, so this compiles only where LONG is the same type as int.
  EXPECT_TRUE(psetGetParam(list, "DefaultTheme", defaultTheme, 1, 1));
  EXPECT_EQ(defaultTheme, 2);
  // Inside quotes the two slashes are part of the text and do not start a comment.
  EXPECT_STREQ(psetGetString(Param(list, "CopyRightURL", 1, 1)), "https://a.example/x//y");
  // The text of a number is kept as written, not reformatted to 7.5.
  EXPECT_STREQ(psetGetString(Param(list, "CopyRightURL", 1, 2)), "7.5e0");
  EXPECT_EQ(psetGetInt(Param(list, "CopyRightURL", 1, 2)), 7);
  // The word true is stored as a number and reads as 1.0 through the double getter.
  EXPECT_EQ(psetGetDouble(Param(list, "CopyRightURL", 1, 3)), 1.0);
  // The name followed by '=' makes this line a keyword and does not close the section.
  EXPECT_EQ(psetGetInt(Param(list, "EndSect", 1, 1)), 1);
  // 3000000000 is above INT_MAX (2147483647), so the int getter gives the limit while the double
  // getter keeps the full value.
  EXPECT_EQ(psetGetInt(Param(list, "Big", 1, 1)), INT_MAX);
  EXPECT_EQ(psetGetDouble(Param(list, "Big", 1, 1)), 3e9);
  // Truncated towards zero: -2.9 becomes -2, where rounding down would give -3.
  EXPECT_EQ(psetGetInt(Param(list, "Big", 1, 2)), -2);
  EXPECT_TRUE(std::isnan(psetGetDouble(Param(list, "Big", 1, 3))));
  // A nan has no int value and reads as 0, although it counts as a number.
  EXPECT_EQ(psetGetInt(Param(list, "Big", 1, 3)), 0);
}

// Each broken text must fail to load and queue a single syntax error that names the file, the line
// and the cause.
TEST_F(PsetTest, SyntaxErrorsNameFileAndLine) {
  struct Case {
    std::string_view text;  // may hold a NUL byte
    int line;
    const char* cause;  // part of the message
  };
  const Case cases[] = {
      {"[A]\n  k = 1,\nEndSect\n"sv, 2, "expected a parameter after ','"},
      {"[A]\n  k = 1 2\nEndSect\n"sv, 2, "expected ','"},
      {"[A]\n\n  k = \"open\nEndSect\n"sv, 3, "not closed"},
      {"[A]\n  k = \"bad \\q escape\"\nEndSect\n"sv, 2, "unknown escape"},
      {"[A]\n  k = \"\\x4\"\nEndSect\n"sv, 2, "two hexadecimal digits"},
      {"[A]\n  k = \"\\x00\"\nEndSect\n"sv, 2, "\\x00"},
      {"[A]\n  k = 1.2.3\nEndSect\n"sv, 2, "expected a number"},
      {"[A]\n  k = yes\nEndSect\n"sv, 2, "'yes'"},
      {"[A]\n  k = file(plain)\nEndSect\n"sv, 2, "quoted path"},
      {"[A]\n  k = file(\"x\"\nEndSect\n"sv, 2, "')'"},
      {"[A]\n  just words\nEndSect\n"sv, 2, "expected '='"},
      {"[A]\n  = 1\nEndSect\n"sv, 2, "expected a keyword"},
      {"[A\nEndSect\n"sv, 1, "']'"},
      {"[]\nEndSect\n"sv, 1, "invalid section name"},
      {"[A] trailing\nEndSect\n"sv, 1, "unexpected text"},
      {"k = 1\nEndSect\n"sv, 2, "EndSect without an open section"},
      {"[A]\n  [B]\n  EndSect\n  k = 1\n"sv, 1, "[A] is not closed"},
      {"[A]\n  k = \"tab\x01\"\nEndSect\n"sv, 2, "control character"},
      {"[A]\n  k = 1\x00\nEndSect\n"sv, 2, "byte 0"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string text(c.text);
    SCOPED_TRACE(text);
    // The running number gives each case a file of its own, so the path searched for below belongs
    // to this case.
    const std::string path = WriteText("bad" + std::to_string(i++) + ".pset", text);
    EXPECT_EQ(psetLoadFile(path.c_str(), 1), nullptr);
    int code = 0;
    const std::string message = TakeError(&code);
    EXPECT_EQ(code, PSET_ERR_SYNTAX);
    EXPECT_NE(message.find(path + ":" + std::to_string(c.line) + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    // One failed load queues one error. A second one would be taken by the next case as its own.
    EXPECT_EQ(psetPeekErrorGlb(), PSET_OK);
  }
}

TEST_F(PsetTest, LoadFailuresAreQueuedOnlyWhenAsked) {
  const std::string missing = Path("missing.cfg");
  EXPECT_EQ(psetLoadFile(missing.c_str(), 0), nullptr);
  EXPECT_EQ(psetPeekErrorGlb(), PSET_OK);
  // The open section makes this a syntax error, so the switch is tested for both kinds of failure.
  EXPECT_EQ(psetLoadFile(WriteText("bad.cfg", "[A]\n").c_str(), 0), nullptr);
  EXPECT_EQ(psetPeekErrorGlb(), PSET_OK);

  EXPECT_EQ(psetLoadFile(missing.c_str(), 1), nullptr);
  EXPECT_EQ(psetLoadFile(m_dir.c_str(), 1), nullptr);  // a folder is no file
  EXPECT_EQ(psetLoadFile(nullptr, 1), nullptr);
  // Oldest first; peeking does not remove.
  EXPECT_EQ(psetPeekErrorGlb(), PSET_ERR_OPEN);
  // The second peek shows that the first one did not remove the error.
  EXPECT_EQ(psetPeekErrorGlb(), PSET_ERR_OPEN);
  // The errors must come out in the order of the failed loads: missing file, folder, null path.
  EXPECT_NE(TakeError().find(missing), std::string::npos);
  EXPECT_NE(TakeError().find(m_dir.string()), std::string::npos);
  EXPECT_EQ(psetGetErrorGlb(nullptr, 0), PSET_ERR_OPEN);
  EXPECT_EQ(psetPeekErrorGlb(), PSET_OK);
  EXPECT_EQ(psetGetErrorGlb(nullptr, 0), PSET_OK);
  // A small buffer gets a truncated, terminated message.
  psetLoadFile(missing.c_str(), 1);
  // The message begins with the path. Given a size of 3, the call stores two characters and the
  // terminating zero.
  char small[5] = "xxxx";
  psetGetErrorGlb(small, 3);
  EXPECT_EQ(std::string(small), missing.substr(0, 2));
}

// Passes null and handles of the wrong kind to lookups and getters and expects empty results.
TEST_F(PsetTest, NullAndWrongHandlesGiveEmptyValues) {
  FileGuard file(psetLoadFile(WriteText("f.pset", "[S]\n  k = 5, \"t\"\nEndSect\n").c_str(), 1));
  ASSERT_NE(file.file, nullptr);
  void* section = psetSectionByNameNum(file.file, "S", 1);
  void* keyword = psetKeywordByNameNum(section, "k", 1);
  void* text = psetParamByNum(keyword, 2);

  // A section and a keyword are real handles but not parameters, so the tag check has to refuse
  // them.
  for (void* bad : {static_cast<void*>(nullptr), section, keyword}) {
    EXPECT_EQ(psetGetInt(bad), 0);
    EXPECT_EQ(psetGetBool(bad), 0);
    EXPECT_EQ(psetGetFloat(bad), 0.0f);
    EXPECT_EQ(psetGetDouble(bad), 0.0);
    EXPECT_STREQ(psetGetString(bad), "");
    EXPECT_STREQ(psetGetFilename(bad), "");
  }
  // A parameter is neither a node nor a keyword, so the lookups must find nothing under it.
  for (void* bad : {static_cast<void*>(nullptr), text}) {
    EXPECT_EQ(psetTargetByNameNum(bad, "S", 1), nullptr);
    EXPECT_EQ(psetSectionByNameNum(bad, "S", 1), nullptr);
    EXPECT_EQ(psetKeywordByNameNum(bad, "k", 1), nullptr);
    EXPECT_EQ(psetKeywordByNum(bad, 1), nullptr);
    EXPECT_EQ(psetParamByNum(bad, 1), nullptr);
    EXPECT_EQ(psetGetNoSections(bad), 0);
    EXPECT_EQ(psetGetNoKeywords(bad), 0);
    EXPECT_EQ(psetGetNoInstances(bad), 0);
    EXPECT_EQ(psetGetNoParams(bad), 0);
    EXPECT_STREQ(psetGetName(bad), "");
  }
  // A section is not a target, instance 0 and null names find nothing.
  EXPECT_EQ(psetTargetByNameNum(section, "S", 1), nullptr);
  EXPECT_EQ(psetSectionByNameNum(file.file, "S", 0), nullptr);
  EXPECT_EQ(psetSectionByNameNum(file.file, nullptr, 1), nullptr);
  EXPECT_EQ(psetParamByNum(keyword, 0), nullptr);
  EXPECT_EQ(psetParamByNum(keyword, 3), nullptr);
  // Texts read as 0 through number getters, and the shortcut refuses them, leaving the value.
  EXPECT_EQ(psetGetInt(text), 0);
  // 99 occurs nowhere in the file, so any write by the three refused calls would show.
  int value = 99;
  EXPECT_EQ(psetGetParam(section, "k", value, 1, 2), 0);
  EXPECT_EQ(psetGetParam(section, "missing", value, 1, 1), 0);
  EXPECT_EQ(psetGetParam(nullptr, "k", value, 1, 1), 0);
  EXPECT_EQ(value, 99);
  CString s = "kept";
  EXPECT_EQ(psetGetParam(section, "k", s, 1, 3), 0);
  EXPECT_STREQ(s, "kept");
  psetClose(nullptr);
  // Must not free the section: the guard closes the whole file afterwards and the node would be
  // released twice.
  psetClose(section);  // not a file: ignored
  psetDeleteBuilder(nullptr);
}

// Commits one builder mistake per case and expects the write to fail with the matching cause while
// the existing file keeps its content.
TEST_F(PsetTest, BuilderMisuseFailsTheWriteWithoutTouchingTheFile) {
  struct Case {
    const char* what;
    // The lambdas below capture nothing, which is what lets them convert to this plain function
    // pointer.
    void (*misuse)(void* builder);
    const char* cause;
  };
  const Case cases[] = {
      {"parameter before keyword",
       [](void* b) {
         psetAddSection(b, "S");
         psetAddInt(b, 1);
       },
       "before any keyword"},
      {"parameter after a new section",
       [](void* b) {
         psetAddSection(b, "S");
         psetAddKeyword(b, "k");
         // Opening T ends the use of k, so the int has no keyword to go to.
         psetAddSection(b, "T");
         psetAddInt(b, 1);
       },
       "before any keyword"},
      {"too many EndSection", [](void* b) { psetEndSection(b); }, "without an open section"},
      {"section name with blank", [](void* b) { psetAddSection(b, "two words"); }, "invalid section name"},
      {"keyword name with '='", [](void* b) { psetAddKeyword(b, "a=b"); }, "invalid keyword name"},
      {"null text",
       [](void* b) {
         // The keyword is valid and sits at the top level; just the null text is the mistake.
         psetAddKeyword(b, "k");
         psetAddString(b, nullptr);
       },
       "null text"},
  };
  const std::string path = WriteText("keep.pset", "k = 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuilderGuard b;
    c.misuse(b.builder);
    EXPECT_EQ(psetWriteFile(b.builder, path.c_str()), 0);
    int code = 0;
    const std::string message = TakeError(&code);
    EXPECT_EQ(code, PSET_ERR_USAGE);
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    FileGuard file(psetLoadFile(path.c_str(), 0));
    // A file that had been lost or replaced would give 0 here, since a failed load makes every
    // handle null.
    EXPECT_EQ(psetGetInt(Param(file.file, "k", 1, 1)), 1);
  }
  // Without a builder there is nowhere to remember the misuse: the add functions return 0 and
  // queue nothing. The write below does queue an error.
  EXPECT_EQ(psetAddKeyword(nullptr, "k"), 0);
  EXPECT_EQ(psetAddInt(nullptr, 1), 0);
  EXPECT_EQ(psetWriteFile(nullptr, path.c_str()), 0);
  EXPECT_EQ(psetGetErrorGlb(nullptr, 0), PSET_ERR_USAGE);
}

TEST_F(PsetTest, WriteReplacesWholeFileAndReportsUnwritablePaths) {
  BuilderGuard b;
  psetAddSection(b.builder, "Open");  // left open: written closed
  psetAddKeyword(b.builder, "k");
  psetAddInt(b.builder, 2);
  // The old content is longer than the new and is not valid syntax, so leftover bytes after the
  // new text would make the load fail.
  const std::string path = WriteText("out.pset", std::string(1000, 'x'));
  ASSERT_EQ(psetWriteFile(b.builder, path.c_str()), 1) << TakeError();
  {
    FileGuard file(psetLoadFile(path.c_str(), 1));
    ASSERT_NE(file.file, nullptr) << TakeError();
    EXPECT_EQ(psetGetInt(Param(psetSectionByNameNum(file.file, "Open", 1), "k", 1, 1)), 2);
  }
  // out.pset must be the one entry; a helper file left behind would make the distance 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "no stray files";

  // A path below a regular file cannot be written, even as root.
  const std::string blocked = path + "/sub.pset";
  // The same builder is written a second time, so this failure comes from the path and not from
  // the builder.
  EXPECT_EQ(psetWriteFile(b.builder, blocked.c_str()), 0);
  int code = 0;
  EXPECT_NE(TakeError(&code).find(blocked), std::string::npos);
  EXPECT_EQ(code, PSET_ERR_OPEN);
}

}  // namespace

namespace {

// A write that fails part way (a full disk), or whose path is a device, leaves
// what was at the path as it was and nothing of its own beside it.
TEST_F(PsetTest, AFailedWriteLeavesWhatWasThere) {
  BuilderGuard b;
  psetAddSection(b.builder, "Section");
  psetAddKeyword(b.builder, "keyword");
  psetAddInt(b.builder, 2);
  psetEndSection(b.builder);
  const std::string old = std::string(100, 'x');
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a device" : "a full disk");
    const std::string path = device ? FailingDevice(m_dir.string()) : WriteText("out.pset", old);
    // An empty path means there is no device to test with, so this round is skipped.
    if (path.empty()) continue;  // no device node can be made here
    const std::vector<std::string> before = FolderNames(m_dir.string());
    {
      // The device refuses the bytes itself.
      const std::unique_ptr<FileSizeLimit> full(device ? nullptr : new FileSizeLimit(8));
      EXPECT_EQ(psetWriteFile(b.builder, path.c_str()), 0);
    }
    int code = 0;
    EXPECT_NE(TakeError(&code).find(path), std::string::npos);
    EXPECT_EQ(code, PSET_ERR_OPEN);
    // The same names as before the write: no helper file stays behind and nothing has vanished.
    EXPECT_EQ(FolderNames(m_dir.string()), before);
    // For the device just the file type is checked; the regular file must still hold its 100 old
    // characters.
    EXPECT_TRUE(device ? IsCharDevice(path) : ReadBytes(path) == old);
  }
}

}  // namespace
