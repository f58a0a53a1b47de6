/*
 * Exercises the base CFileDriver without a real file format: file name completion, default
 * answers, refused calls, and the passes that write and read a track. The pass tests share a
 * fixture that links a track of four timesteps to a driver. Progress reaches them through the
 * Record callback, which keeps its reports in globals that SetUp resets before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/FileDriver.h"

namespace {

TRK::CFileDriver MakeDriver(const char* extension, bool readEnabled = true) {
  return TRK::CFileDriver(2, "BINARY", 0, 100, "test", extension, readEnabled, 5);
}

TEST(FileDriver, CompleteFileNameLooksAtTheFileNameOnly) {
  const TRK::CFileDriver driver = MakeDriver("track");
  struct Case {
    const char* name;
    const char* expected;
  };
  // A present extension is kept, whatever its case or kind, and the dot in the directory "run.d"
  // does not count as one.
  const Case cases[] = {{"out", "out.track"},
                        {"out.TRACK", "out.TRACK"},
                        {"out.dat", "out.dat"},
                        {"/tmp/run.d/out", "/tmp/run.d/out.track"}};
  for (const Case& c : cases) EXPECT_EQ(driver.CompleteFileName(c.name), c.expected);
  EXPECT_EQ(MakeDriver("").CompleteFileName("out"), "out");
}

TEST(FileDriver, BaseDefaultsAndErrors) {
  TRK::CFileDriver driver = MakeDriver("track", false);
  // The smallest int, written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(driver.GetOptionType(7), -2147483647 - 1);
  EXPECT_EQ(driver.GetOptionDescription(7), "Unknown driver option");
  EXPECT_THROW(driver.PrepareDataAccess(), trkException);
  EXPECT_THROW(driver.DeleteTrack(1), trkException);
  TRK::CTrack track;
  unsigned n = 0;
  EXPECT_THROW(driver.ReadClass(1, 1, track.AddParticleClass(&n), nullptr), trkException);
}

std::vector<int> g_reports;
int g_pauses = 0;
// Asks for a pause g_pauses times, then lets the pass go on: the counter keeps falling below 0,
// which still gives false.
void Record(int permille, bool*, bool* pause) {
  g_reports.push_back(permille);
  *pause = g_pauses-- > 0;
}

class DriverWithTrack : public testing::Test {
 protected:
  void SetUp() override {
    track.m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
    // The expected reports and the index 3 in the tests depend on these four timesteps.
    for (int i = 0; i < 4; ++i) {
      tq::CDateTime time;
      track.AddTimestep(time, 0);
    }
    track.SetFileDriver(&driver);
    driver.AttachTrack(track);
    g_reports.clear();
    g_pauses = 0;
  }
  TRK::CTrack track;
  TRK::CFileDriver driver = MakeDriver("track");
};

TEST_F(DriverWithTrack, WriteAndReadPassesReportProgress) {
  driver.WriteTrack(&Record);
  // One report of -1 comes first, then one per timestep in steps of 1000 / 4 = 250.
  EXPECT_EQ(g_reports, (std::vector<int>{-1, 250, 500, 750, 1000}));
  EXPECT_EQ(driver.m_TimestepDataStates[3].write.count, 1u);
  g_reports.clear();
  driver.ReadData(&Record);
  EXPECT_EQ(g_reports, (std::vector<int>{250}));
}

TEST_F(DriverWithTrack, HeaderWritesOnlyPendingRecords) {
  driver.InitRecordStates(TRK::SRecordHalf{false, true, 0}, TRK::SRecordHalf{true, false, 0});
  // Marked as done already, this record must be skipped, so its count stays 0.
  driver.m_ClassInventoryState.write.done = true;
  driver.WriteHeader(nullptr);
  EXPECT_EQ(driver.m_TrackHeaderState.write.count, 1u);
  EXPECT_EQ(driver.m_ClassInventoryState.write.count, 0u);
  EXPECT_EQ(driver.m_DateTimeInventoryState.write.count, 1u);
  EXPECT_EQ(driver.m_TimestepDefinitionStates[3].write.count, 1u);  // through the date-time inventory
}

TEST_F(DriverWithTrack, PauseRepeatsTheReport) {
  g_pauses = 2;
  driver.ReadData(&Record);
  // The first report and one repeat for each of the two pauses.
  EXPECT_EQ(g_reports, (std::vector<int>{250, 250, 250}));
}

TEST_F(DriverWithTrack, WritingAnUnknownParticleThrows) {
  unsigned n = 0;
  // The class is known to the track but has no particles, so number 5 cannot be found in it.
  TRK::CParticleClass& cls = track.AddParticleClass(&n);
  const double v = 1.0;
  EXPECT_THROW(driver.WriteTimestepDataParticle(0, track.m_StartTime, 0, cls, n, 5, &v, nullptr),
               trkException);
}

}  // namespace
