// Names that hold line breaks and other control characters, in the text
// formats through the C interface: each name stays on its line, its control
// characters written as escape sequences, so that no reader of the file finds
// a line that is neither a comment nor a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "trkCTrackFiles.h"

namespace {

using trktest::SetText;

struct SNames {
  std::string engine, projection, className, code, description;
};

// Creates the file of the format (times of writing off, and each further
// int option), writes a track of one class of one variable under the names,
// two particles over two steps, saves and releases it; answers the file's bytes.
std::string WriteTrack(const std::string& name, int format, const SNames& names,
                       const std::vector<std::pair<int, int>>& options = {}) {
  void* file = nullptr;
  void* track = nullptr;
  int number = 0;
  EXPECT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), trkOK);
  std::vector<std::pair<int, int>> all = {{5, 0}};
  all.insert(all.end(), options.begin(), options.end());
  for (auto& option : all) EXPECT_EQ(trkSetFileOption(file, option.first, 0, &option.second), trkOK);
  EXPECT_EQ(trkAddTrack(file, &track, &number), trkOK);
  EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, names.engine), trkOK);
  EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, names.projection), trkOK);
  EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 600.0;
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  void* cls = nullptr;
  EXPECT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  EXPECT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(names.className.size()),
                                      names.className.c_str()),
            trkOK);
  void* variable = nullptr;
  int index = 0;
  EXPECT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, names.code), trkOK);
  EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, names.description), trkOK);
  EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (unsigned p = 1; p <= 2; ++p) {
      int pid = 0;
      EXPECT_EQ(trkAddParticle(track, 1, p, 0, &pid), trkOK);
      const double value = 10.0 * p + t;
      EXPECT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, &value), trkOK);
    }
    EXPECT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
  return ReadBytes(name);
}

bool HoldsControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\n') || c == 0x7f;
  });
}

}  // namespace

// Every text format writes a name's control characters as the escape
// sequences \a \b \t \n \v \f \r, or \x and two hexadecimal digits: its file
// is the one written for names that hold those sequences as text.
TEST(trkCTextLines, ControlCharactersInNamesAreWrittenAsEscapeSequences) {
  const SNames controls{"eng\r\nine", "PROJ\nCS", "one\ntwo", "c\x1b", "tab\there\x7f\v\f\a\b\x01 end"};
  const SNames escaped{"eng\\r\\nine", "PROJ\\nCS", "one\\ntwo", "c\\x1b",
                       "tab\\there\\x7f\\v\\f\\a\\b\\x01 end"};
  const struct {
    const char* name;
    int format;
    std::vector<std::pair<int, int>> options;
    const char* line;  // a line of the file
  } cases[] = {
      {"text table", 10, {}, "# ClassID : 1, Name : one\\ntwo, NrVariables : 1\n"},
      {"counts", 11, {}, "# Timestep, Date/Time, one\\ntwo\n"},
      {"info report", 13, {}, "# 1, c\\x1b, tab\\there\\x7f\\v\\f\\a\\b\\x01 end, "},
      {"info report, variable list",
       13,
       {{1, 0}},
       "1, one\\ntwo, c\\x1b, tab\\there\\x7f\\v\\f\\a\\b\\x01 end\n"},
      {"statistics", 15, {{9, 1}}, "Class 1, 'one\\ntwo'\n"},
  };
  TestTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.file("out.txt");
    const std::string written = WriteTrack(name, c.format, controls, c.options);
    EXPECT_EQ(written, WriteTrack(name, c.format, escaped, c.options));
    EXPECT_FALSE(HoldsControlCharacters(written)) << written;
    EXPECT_NE(written.find(c.line), std::string::npos) << written;
  }
}

// The statistics name their file: a line break in its name stays on the line.
TEST(trkCTextLines, AStatisticsFileNamedWithALineBreak) {
  TestTempDir dir;
  const std::string name = dir.file("run\nstatistics.txt");
  const SNames names{"engine", "UTM-32", "Drifters", "v", "speed"};
  const std::string written = WriteTrack(name, 15, names);
  EXPECT_FALSE(HoldsControlCharacters(written)) << written;
  EXPECT_NE(written.find("\n# Statistics for particle track '" + dir.path() + "/run\\nstatistics.txt'\n"),
            std::string::npos)
      << written;
}

namespace {

// A text detail of a handle read back through the C interface.
std::string GetText(void* handle, int (*get)(void*, int, int, void**), int id) {
  trktest::TextBuffer buffer(256);
  void* text = buffer.ptr();
  EXPECT_EQ(get(handle, id, buffer.length(), &text), trkOK);
  return buffer.value();
}

}  // namespace

// Both XML layouts write every name in a form their reader gives back
// exactly: a character XML allows as a reference (tab, line feed, carriage
// return) as one, a control character XML forbids even so as its escape
// sequence, and the track is written whatever its names hold.
TEST(trkCTextLines, NamesWithControlCharactersReadBackFromXML) {
  const std::string cases[] = {
      "a\x01z", "a\vz",        "a\fz",         "a\x1bz", "a\az",           "a\bz", "a\rz",
      "a\r\nz", "\ra\tz\n",    " a ",          "\tz",    "a\x7fz",         "a\\z", "a\\x01\\az",
      "\\",     "a\x1f\\\x01", "&#1;\\v&amp;", "\x01",   "a\xEF\xBF\xBFz",
  };
  TestTempDir dir;
  for (const int format : {0, 1}) {
    for (const std::string& text : cases) {
      SCOPED_TRACE("format " + std::to_string(format) + ", name '" + text + "'");
      const std::string name = dir.file("out.xml");
      // A code is an element name in the layout of format 0, text in that of format 1.
      const SNames names{"engine " + text, text + " proj", text, format == 1 ? "v" + text : "v", "d" + text};
      WriteTrack(name, format, names);
      trktest::WithStoredTrack(name, format, [&](void* track) {
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10C00001), names.engine);
        EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10C0000A), names.projection);
        void* cls = nullptr;
        ASSERT_EQ(trkGetParticleClassFromID(track, 1, &cls), trkOK);
        EXPECT_EQ(GetText(cls, reinterpret_cast<int (*)(void*, int, int, void**)>(trkGetParticleClassDetail),
                          0x08C00001),
                  names.className);
        void* variable = nullptr;
        ASSERT_EQ(trkGetClassVariableFromID(cls, 0, &variable), trkOK);
        EXPECT_EQ(GetText(variable, trkGetClassVariableDetail, 0x04C0000D), names.code);
        EXPECT_EQ(GetText(variable, trkGetClassVariableDetail, 0x04C0000E), names.description);
        int steps = 0;
        EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
        EXPECT_EQ(steps, 2);
      });
    }
  }
}
