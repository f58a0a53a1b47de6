// What a host reads back and must tell apart by itself: the expected end of a
// track read from a file, a handle after its release, and the PID of a
// particle number the class does not hold.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

using namespace trktest;

// A track that expects 12 hourly steps from 2026-06-01 00:00 and holds the
// first 3, each with particle 1.
void WriteThreeOfTwelve(const std::string& name, const SWriter& writer) {
  void* file = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0;
  CreateFor(name, writer, file);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2026-06-01 00:00:00"), trkOK);
  double length = 3600.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = 12;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  AddDrifters(track, cls);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < 3; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    int index = -1, pid = 0;
    ASSERT_EQ(trkAddTimestep(track, time, t, &index), trkOK);
    ASSERT_EQ(trkAddParticle(track, 1, 1, 0, &pid), trkOK);
    const double values[] = {1.0, 2.0, static_cast<double>(t)};
    ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, values), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

std::string ExpectedEnd(void* track) {
  TextBuffer end(19);
  void* text = end.ptr();
  EXPECT_EQ(trkGetTrackDetail(track, 0x10040009, end.length(), &text), trkOK);
  return end.value();
}

// Written, every format states the end the track expects (11:00). Read back,
// XML takes it from its header; a database expects the steps it holds, its
// expected end the last of them (02:00), whatever its TRACK row states.
TEST(trkCHostAnswers, TheExpectedEndReadBackIsTheXmlHeadersAndTheDatabasesLastStep) {
  const auto dir = TempDir("host_expected_end");
  const struct {
    const SWriter& writer;
    const char* end;
  } cases[] = {
      {kDatabaseAsItGoes, "2026-06-01 02:00:00"},
      {kDatabaseWhole, "2026-06-01 02:00:00"},
      {kXML, "2026-06-01 11:00:00"},
      {kXMLCompact, "2026-06-01 11:00:00"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer.name);
    const std::string name = (dir / ("three" + std::to_string(++n) + "." + c.writer.extension)).string();
    WriteThreeOfTwelve(name, c.writer);
    if (c.writer.format == kDatabase) {
      EXPECT_EQ(QueryRow(name, "SELECT Timesteps, ExpectedEndTime FROM TRACK"), "12|2026-06-01 11:00:00");
    }
    WithStoredTrack(name, c.writer.format, [&](void* track) {
      ASSERT_NE(track, nullptr);
      EXPECT_EQ(ExpectedEnd(track), c.end);
      int steps = 0;
      EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
      EXPECT_EQ(steps, 3);
    });
  }
}

// Releasing a handle leaves the host's variable as it was: a file opened
// into it again is refused with 8, a track with 3, until the host sets it
// to null.
TEST(trkCHostAnswers, AReleasedHandleKeepsItsValueUntilTheHostClearsIt) {
  const auto dir = TempDir("host_released_handle");
  const std::string name = (dir / "run.track").string();
  WriteThreeOfTwelve(name, kDatabaseWhole);
  const int length = static_cast<int>(name.size());
  void* file = nullptr;
  void* track = nullptr;
  ASSERT_EQ(trkOpenFile(name.c_str(), length, kDatabase, 1, 0, &file), trkOK);
  ASSERT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  void* const released = track;
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(track, released);
  track = nullptr;
  void* const releasedFile = file;
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
  EXPECT_EQ(file, releasedFile);
  EXPECT_EQ(trkOpenFile(name.c_str(), length, kDatabase, 1, 0, &file), trkINVALID_DRIVER);
  EXPECT_EQ(file, releasedFile);
  file = nullptr;
  ASSERT_EQ(trkOpenFile(name.c_str(), length, kDatabase, 1, 0, &file), trkOK);
  // So is a track opened or added into the variable of a released track.
  track = released;
  int trackNo = 0;
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkINVALID_TRACK);
  EXPECT_EQ(trkAddTrack(file, &track, &trackNo), trkINVALID_TRACK);
  EXPECT_EQ(track, released);
  track = nullptr;
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  if (track) {
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  }
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}

// A particle number the class does not hold answers 0 and leaves the PID as
// it was: a host that sets it to -1 first tells by the -1.
TEST(trkCHostAnswers, AnUnknownParticleNumberLeavesThePidAsItWas) {
  const auto dir = TempDir("host_unknown_number");
  const std::string name = (dir / "run.track").string();
  WriteThreeOfTwelve(name, kDatabaseWhole);
  WithStoredTrack(name, kDatabase, [](void* track) {
    ASSERT_NE(track, nullptr);
    int pid = -1;
    EXPECT_EQ(trkGetPIDFromNumber(track, 1, 2, 0, &pid), trkOK);
    EXPECT_EQ(pid, -1);
    EXPECT_EQ(trkGetPIDFromNumber(track, 1, 1, 0, &pid), trkOK);
    EXPECT_GE(pid, 0);
  });
}

}  // namespace
