// Track files at their edges, through the C interface: a stored track of no
// time steps is a track like any other (merged, exported and joined as the
// same track written directly), and a track number the file does not hold is
// an error rather than an empty track.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trkCRunUtil.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;

using namespace trktest;

// Fills a track just added to a file: a header stating `expected` steps of
// 900 s from 2024-03-01, class Drifters of x and y, and the first `steps`
// steps with particles 1 .. step + 1.
void Fill(void* track, int steps, int expected) {
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "edge test"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 900.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  void* cls = nullptr;
  int classNo = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  for (const char* code : {"x", "y"}) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < steps; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (int p = 1; p <= t + 1; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(p), 0, &pid), trkOK);
      const double values[] = {9.0 + 0.01 * t + 0.001 * p, 55.0 - 0.01 * t};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
}

void WriteDatabase(const std::string& name, int steps, int expected, int format = kDatabase) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  Fill(track, steps, expected);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

class trkCEmptyTrack : public testing::Test {
 protected:
  void SetUp() override {
    dir = trktest::TempDir("empty_track");
    empty = (dir / "empty.track").string();
    four = (dir / "four.track").string();
    six = (dir / "six.track").string();
    WriteDatabase(empty, 0, 4);
    WriteDatabase(four, 4, 4);
    WriteDatabase(six, 6, 6);
  }

  fs::path dir;
  std::string empty, four, six;
};

// A database that holds a track of no steps (its header and classes) gives,
// merged into a new file of any format, what that track written directly
// gives: the classes, no steps.
TEST_F(trkCEmptyTrack, ExportsInEveryFormatAsTheTrackWrittenDirectly) {
  for (const SFormat& format : kFormats) {
    SCOPED_TRACE(format.name);
    const auto expected = WriteFormat(dir, format, [](void* track) { Fill(track, 0, 4); });
    const auto files =
        WriteFormat(dir, format, [&](void* track) { EXPECT_EQ(MergeStored(track, empty), trkOK); });
    EXPECT_EQ(files, expected);
  }
  const auto read = WriteFormat(dir, kFormats[1], [&](void* track) { MergeStored(track, empty); });
  EXPECT_EQ(read.at("track"), "1 classes, 0 steps\nclass 1 Drifters, 2 variables\n");
}

// Steps merged after the track of no steps join it up to the steps the file
// has stated in what it has written; beyond them the merge is refused and the
// file is the track of no steps. No save answers success for a file that
// holds less than the track.
TEST_F(trkCEmptyTrack, LaterMergeJoinsWhatTheWrittenFileStatesOrIsRefused) {
  for (const SFormat& format : kFormats) {
    SCOPED_TRACE(format.name);
    const auto whole = WriteFormat(dir, format, [](void* track) { Fill(track, 4, 4); });
    const auto joined = WriteFormat(dir, format, [&](void* track) {
      EXPECT_EQ(MergeStored(track, empty), trkOK);
      EXPECT_EQ(MergeStored(track, four), trkOK);
    });
    EXPECT_EQ(joined, whole);

    int code = trkOK;
    const auto files = WriteFormat(dir, format, [&](void* track) {
      EXPECT_EQ(MergeStored(track, empty), trkOK);
      code = MergeStored(track, six);
    });
    if (code == trkOK) {
      EXPECT_EQ(files, WriteFormat(dir, format, [](void* track) { Fill(track, 6, 6); }));
    } else {
      EXPECT_EQ(code, trkUNDEFINED);
      EXPECT_EQ(files, WriteFormat(dir, format, [](void* track) { Fill(track, 0, 4); }));
    }
  }
}

// A track number the database does not hold is refused: the caller is not
// handed an empty track of default values, and the file handle opens the
// track it holds afterwards. A track of no steps is a track and opens, and so
// does one whose steps are listed without its TRACK row (the header then
// keeps its default values).
TEST(trkCOpenTrack, TrackNumberTheFileDoesNotHoldIsRefused) {
  const fs::path dir = trktest::TempDir("open_track_number");
  const std::string four = (dir / "four.track").string();
  const std::string empty = (dir / "empty.track").string();
  const std::string headless = (dir / "headless.track").string();
  WriteDatabase(four, 4, 4);
  WriteDatabase(empty, 0, 4);
  fs::copy_file(four, headless);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(headless.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA foreign_keys=OFF; DELETE FROM TRACK;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  for (const std::string& name : {four, empty, headless}) {
    for (const int number : {2, 99, 0, -1}) {
      SCOPED_TRACE(name + ", track " + std::to_string(number));
      void* file = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 1, 0, &file), trkOK);
      void* track = nullptr;
      EXPECT_EQ(trkOpenTrack(file, number, &track), trkUNDEFINED);
      EXPECT_EQ(track, nullptr);
      EXPECT_EQ(trkGetLastError(), trkUNDEFINED);
      ASSERT_EQ(trkOpenTrack(file, 1, &track), trkOK);
      int steps = -1, classes = -1;
      EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
      EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
      EXPECT_EQ(steps, name == empty ? 0 : 4);
      EXPECT_EQ(classes, 1);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
    }
  }
}

// Every format that reads a track hands out the one track it holds, whole, or
// none: a track number the file does not hold is refused, and so is a second
// open of the track on the same file handle (the first track's release closed
// the file), never answered with an empty track. The handle still opens its
// track after a refused number.
TEST(trkCOpenTrack, EveryReadFormatRefusesWhatItCannotHandOutWhole) {
  const fs::path dir = trktest::TempDir("open_track_formats");
  const struct {
    int format;
    const char* name;
  } formats[] = {{0, "one.xml"}, {1, "one_compressed.xml"}, {kDatabase, "one.track"}};
  for (const auto& f : formats) {
    const std::string name = (dir / f.name).string();
    WriteDatabase(name, 2, 2, f.format);
    void* file = nullptr;
    ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), f.format, 1, 0, &file), trkOK);
    for (const int number : {2, 0, -1, 101}) {
      SCOPED_TRACE(std::string(f.name) + ", track " + std::to_string(number));
      void* track = nullptr;
      EXPECT_EQ(trkOpenTrack(file, number, &track), trkUNDEFINED);
      EXPECT_EQ(track, nullptr);
      if (track) trkRelaseTrack(&track);
    }
    SCOPED_TRACE(f.name);
    void* track = nullptr;
    ASSERT_EQ(trkOpenTrack(file, 1, &track), trkOK);
    int steps = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    track = nullptr;
    EXPECT_EQ(trkOpenTrack(file, 1, &track), trkUNDEFINED);
    EXPECT_EQ(track, nullptr);
    if (track) trkRelaseTrack(&track);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  }
}

}  // namespace
