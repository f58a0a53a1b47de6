// Calls on a track database whose answer must say what they did: a count of
// a step the track no longer holds, and the delete of a track the file does
// not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TrackDBCApiUtil.h"
#include "trk/trkC/trkC.h"

namespace {

using namespace trkdbtest;

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes steps 0 to 2 of particles 1 and 2 of one class as it goes (write
// mode 2, the default), each finalised; the track is left open.
void WriteThreeSteps(const std::string& file, void*& driver, void*& track) {
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int trackNo = 0, classNo = 0, index = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  void* cls = nullptr;
  void* variable = nullptr;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  int steps = 4;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (unsigned n = 1; n <= 2; ++n) {
      int pid = 0;
      const double value = n + i / 10.0;
      ASSERT_EQ(trkAddParticle(track, classNo, n, 0, &pid), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, &value), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
}

// Written as it goes, the track keeps the latest finalised step in memory:
// an older one is refused by its count as by its values, where the count
// answered 0 with a count of 0, as for a step without particles. A step
// beyond the track's slots counts 0.
TEST(TrackDBCApiAnswers, ACountOfADroppedStepIsRefusedAsItsValuesAre) {
  const std::string file = (TempDir() / "dropped.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(WriteThreeSteps(file, driver, track));
  const struct {
    int step;
    int answer;
    int count;  // -1: untouched
  } cases[] = {{2, trkOK, 2}, {0, trkUNDEFINED, -1}, {1, trkUNDEFINED, -1}, {9, trkOK, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    int count = -1;
    EXPECT_EQ(trkCountParticles(track, c.step, 1, &count), c.answer);
    EXPECT_EQ(count, c.count);
    if (c.step < 3) {
      double value = -1.0;
      double* out = &value;
      EXPECT_EQ(trkGetParticleTimestepValues(track, 1, 1, c.step, 0, &out), c.answer);
    }
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// trkDeleteTrack deletes a track the file holds and refuses a number it does
// not hold (100), leaving the file byte for byte as it was.
TEST(TrackDBCApiAnswers, DeleteOfATrackTheFileDoesNotHoldIsRefused) {
  const std::string file = (TempDir() / "delete.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(WriteThreeSteps(file, driver, track));
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);

  driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  const std::string before = Bytes(file);
  for (const int number : {2, 0, -1}) {
    SCOPED_TRACE("track " + std::to_string(number));
    EXPECT_EQ(trkDeleteTrack(driver, number), trkUNDEFINED);
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
  }
  EXPECT_EQ(trkDeleteTrack(driver, 1), trkOK);
  EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM TRACK"), 0);
  EXPECT_EQ(trkDeleteTrack(driver, 1), trkUNDEFINED);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

}  // namespace
