// A particle's values set again into a timestep through the C interface: a
// particle has one row per timestep, so the values set again replace its
// values, a modify after them reaches the file, and counts count it once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "trk/trkC/trkC.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

double Value(unsigned particle, int step, int k) { return 10.0 * particle + step + k / 4.0; }

// Values of particle 1 at step 1 as first set, set again and then modified.
constexpr double kFirst[] = {1.5, 2.5, 3.5};
constexpr double kAgain[] = {-4.25, 7.75, 9.5};
constexpr double kModified = 123.5;

enum class EAgain { kFirstOnly, kFinalOnce, kBeforeFinalise, kAfterFinalise };

// Header and class "Drifters" (x, y, v); steps 0 and 1 of particles 1 and 2,
// particle 1 at step 1 set to kFirst. Its values are then set again to
// kAgain (before or after step 1 is finalised) and its v modified, or set
// once to what those calls leave (final once), or left (first only).
// Answers the codes of the set again and the modify.
void Live(const std::string& name, const SWriter& writer, EAgain again, int& setAgain, int& modify) {
  void* file = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateFor(name, writer, file));
  if (writer.format == 11) {
    int off = 0;
    ASSERT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
  }
  int number = 0;
  ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  void* cls = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddDrifters(track, cls));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  const auto setAgainAndModify = [&] {
    setAgain = trkSetParticleTimestepValues(track, 1, 1, 1, 0, kAgain);
    modify = trkModifyParticleTimestepValue(track, 1, 1, 1, 2, kModified);
  };
  for (int t = 0; t < 2; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (unsigned p = 1; p <= 2; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, 1, p, 0, &pid), trkOK);
      double values[] = {Value(p, t, 0), Value(p, t, 1), Value(p, t, 2)};
      if (t == 1 && p == 1) {
        std::copy(kFirst, kFirst + 3, values);
        if (again == EAgain::kFinalOnce) {
          std::copy(kAgain, kAgain + 3, values);
          values[2] = kModified;
        }
      }
      ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, values), trkOK);
    }
    if (t == 1 && again == EAgain::kBeforeFinalise) setAgainAndModify();
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  if (again == EAgain::kAfterFinalise) setAgainAndModify();
  int count = 0;
  EXPECT_EQ(trkCountParticles(track, 1, 1, &count), trkOK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// What the file holds: the track read back, or the bytes of a file that
// cannot be read.
std::string Held(const std::string& name, const SWriter& writer) {
  if (writer.format != kDatabase && writer.format > 1) return ReadBytes(name);
  std::string held = "(no track)";
  WithStoredTrack(name, writer.format, [&](void* track) {
    if (track) held = Dump(track);
  });
  return held;
}

// The file equals the one of a particle set once with the values the set
// again and the modify leave; a format that has written the finalised step
// and cannot rewrite it refuses both (100), and the file holds the values
// first set.
TEST(trkCValuesSetAgain, ValuesSetAgainReplaceTheParticlesRowInMemoryAndInTheFile) {
  struct Case {
    SWriter writer;
    EAgain again;
    int code;
  };
  const Case cases[] = {
      {kDatabaseAsItGoes, EAgain::kBeforeFinalise, trkOK},
      {kDatabaseAsItGoes, EAgain::kAfterFinalise, trkOK},
      {kDatabaseWhole, EAgain::kBeforeFinalise, trkOK},
      {kDatabaseWhole, EAgain::kAfterFinalise, trkOK},
      {kXML, EAgain::kBeforeFinalise, trkOK},
      {kXML, EAgain::kAfterFinalise, 100},
      {kXMLCompact, EAgain::kBeforeFinalise, trkOK},
      {kXMLCompact, EAgain::kAfterFinalise, 100},
      {kCounts, EAgain::kBeforeFinalise, trkOK},
      {kCounts, EAgain::kAfterFinalise, trkOK},
  };
  const fs::path dir = TempDir("values_set_again");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.writer.name) +
                 (c.again == EAgain::kBeforeFinalise ? ", before the finalise" : ", after the finalise"));
    const std::string name = (dir / "out.").string() + c.writer.extension;
    int setAgain = -1, modify = -1;
    fs::remove(name);
    ASSERT_NO_FATAL_FAILURE(
        Live(name, c.writer, c.code == trkOK ? EAgain::kFinalOnce : EAgain::kFirstOnly, setAgain, modify));
    const std::string expected = Held(name, c.writer);
    fs::remove(name);
    ASSERT_NO_FATAL_FAILURE(Live(name, c.writer, c.again, setAgain, modify));
    EXPECT_EQ(setAgain, c.code);
    EXPECT_EQ(modify, c.code);
    EXPECT_EQ(Held(name, c.writer), expected);
  }
}

}  // namespace
