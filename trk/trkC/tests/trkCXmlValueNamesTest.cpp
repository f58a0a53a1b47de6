// Variable codes of an XML track: the layout of format 0 names each value
// element by its variable's code, so a code that is no XML element name is
// refused where it is set or merged in, and the track goes on; format 1
// holds any code and reads it back exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "trk/trkC/trkC.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

// A track of class "Drifters" (x, y and a third variable) on a new file.
struct STrack {
  STrack(const std::string& file, int format) {
    EXPECT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver), trkOK);
    int number = 0;
    EXPECT_EQ(trkAddTrack(driver, &track, &number), trkOK);
  }
  ~STrack() {
    if (track) trkRelaseTrack(&track);
    if (driver) trkReleaseFile(&driver);
  }
  void AddClass() { ASSERT_NO_FATAL_FAILURE(AddDrifters(track, cls, &variable)); }
  // Two steps of particle 7, finalised; the track and the file released.
  void WriteSteps() {
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int t = 0; t < 2; ++t) {
      int index = -1, pid = 0;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      ASSERT_EQ(trkAddParticle(track, 1, 7, 0, &pid), trkOK);
      const double values[] = {1.0 + t, 2.0, 3.5};
      ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, values), trkOK);
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    }
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    ASSERT_EQ(trkReleaseFile(&driver), trkOK);
    track = driver = nullptr;
  }
  void* driver = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  void* variable = nullptr;  // the third
};

std::string Code(void* variable) {
  TextBuffer code;
  void* text = code.ptr();
  EXPECT_EQ(trkGetClassVariableDetail(variable, 0x04C0000D, code.length(), &text), trkOK);
  return code.value();
}

// The third variable's code and the steps read back from the file.
std::string ReadBack(const std::string& file, int format) {
  std::string held = "(no track)";
  WithStoredTrack(file, format, [&](void* track) {
    void* cls = nullptr;
    void* variable = nullptr;
    if (!track || trkGetParticleClassFromID(track, 1, &cls) != trkOK ||
        trkGetClassVariableFromID(cls, 2, &variable) != trkOK)
      return;
    held = Code(variable) + "\n" + Dump(track);
  });
  return held;
}

// Letters are ASCII ones: the document is US-ASCII, and a name cannot be
// written as character references ("\xc3\xa9t\xc3\xa9" is "été" in UTF-8).
const char* const kNoElementNames[] = {"a\vb", "a\fb", "depth m",           "1x",
                                       "x(m)", "",     "\xc3\xa9t\xc3\xa9", "x\xc3\xa9"};

TEST(trkCXmlValueNames, ACodeThatIsNoElementNameIsRefusedWhereItIsSetInLayoutZeroAndHeldInLayoutOne) {
  const fs::path dir = TempDir("xml_value_names");
  const std::string file = (dir / "track.xml").string();
  for (const char* code : kNoElementNames) {
    for (int format : {0, 1}) {
      SCOPED_TRACE("format " + std::to_string(format) + ", code '" + code + "'");
      fs::remove(file);
      STrack t(file, format);
      ASSERT_NO_FATAL_FAILURE(t.AddClass());
      const int expected = format == 0 ? 100 : trkOK;
      EXPECT_EQ(SetText(t.variable, trkSetClassVariableDetail, 0x04C0000D, code), expected);
      const std::string held = format == 0 ? "v" : code;
      EXPECT_EQ(Code(t.variable), held);
      ASSERT_NO_FATAL_FAILURE(t.WriteSteps());
      const std::string back = ReadBack(file, format);
      EXPECT_EQ(back.substr(0, back.find('\n')), held);
      EXPECT_NE(back.find("2 steps"), std::string::npos) << back;
    }
  }
}

// A merge that would bring such a code into a track of layout 0 is refused
// before anything changes: the track then takes a class of its own and is
// written whole.
TEST(trkCXmlValueNames, AMergeBringingSuchACodeIntoLayoutZeroIsRefusedAndTheTrackGoesOn) {
  const fs::path dir = TempDir("xml_value_names_merge");
  const std::string part = (dir / "part.track").string();
  {
    STrack source(part, kDatabase);
    ASSERT_NO_FATAL_FAILURE(source.AddClass());
    ASSERT_EQ(SetText(source.variable, trkSetClassVariableDetail, 0x04C0000D, "depth m"), trkOK);
    ASSERT_NO_FATAL_FAILURE(source.WriteSteps());
  }
  const std::string file = (dir / "track.xml").string();
  STrack t(file, 0);
  EXPECT_EQ(MergeStored(t.track, part), 100);
  int classes = -1, steps = -1;
  EXPECT_EQ(trkCountParticleClass(t.track, &classes), trkOK);
  EXPECT_EQ(trkCountTimesteps(t.track, &steps), trkOK);
  EXPECT_EQ(classes, 0);
  EXPECT_EQ(steps, 0);
  ASSERT_NO_FATAL_FAILURE(t.AddClass());
  ASSERT_NO_FATAL_FAILURE(t.WriteSteps());
  const std::string back = ReadBack(file, 0);
  EXPECT_EQ(back.substr(0, back.find('\n')), "v");
  EXPECT_NE(back.find("2 steps"), std::string::npos) << back;
}

}  // namespace
