// A track written by saves and ended without a last save: the release or
// close writes what the track holds that the file lacks (steps finalised
// since the last save, values changed), so that the file ends as a save
// before the end would leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "trk/trkC/trkC.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

struct SModel {
  void* file = nullptr;
  void* track = nullptr;
};

// Header and class "Drifters" (x, y, v); steps 0 and 1 of particles 1 and 2,
// saved; step 2 finalised and v of particle 1 at step 1 changed, unsaved.
void Live(const std::string& name, const SWriter& writer, SModel& m) {
  ASSERT_NO_FATAL_FAILURE(CreateFor(name, writer, m.file));
  int number = 0;
  ASSERT_EQ(trkAddTrack(m.file, &m.track, &number), trkOK);
  ASSERT_EQ(SetText(m.track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), trkOK);
  ASSERT_EQ(SetText(m.track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 600.0;
  ASSERT_EQ(trkSetTrackDetail(m.track, 0x10200006, 0, &length), trkOK);
  void* cls = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddDrifters(m.track, cls));
  ASSERT_EQ(trkPrepareDataAccess(m.track), trkOK);
  for (int t = 0; t < 3; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(m.track, &index), trkOK);
    for (unsigned p = 1; p <= 2; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(m.track, 1, p, 0, &pid), trkOK);
      const double values[] = {9.0 + 0.01 * p + 0.002 * t, 55.0 + 0.001 * t, 10.25 * p + t};
      ASSERT_EQ(trkSetParticleTimestepValues(m.track, 1, pid, index, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(m.track), trkOK);
    if (t == 1) {
      ASSERT_EQ(trkSaveTrack(m.track), trkOK);
    }
  }
  ASSERT_EQ(trkModifyParticleTimestepValue(m.track, 1, 1, 1, 2, 123.5), trkOK);
}

// What the file holds: the track read back, or the bytes of a file that
// cannot be read.
std::string Held(const std::string& name, const SWriter& writer) {
  if (writer.format != kDatabase) return ReadBytes(name);
  std::string held = "(no track)";
  WithStoredTrack(name, kDatabase, [&](void* track) {
    if (track) held = Dump(track);
  });
  return held;
}

// Each way a host ends its track and file, with the file released last.
struct SEnding {
  const char* name;
  std::function<void(SModel&)> end;
};

const SEnding kEndings[] = {
    {"release the track",
     [](SModel& m) {
       EXPECT_EQ(trkRelaseTrack(&m.track), trkOK);
       m.track = nullptr;
     }},
    {"close the track", [](SModel& m) { EXPECT_EQ(trkCloseTrack(m.track), trkOK); }},
    {"close the file", [](SModel& m) { EXPECT_EQ(trkCloseFile(m.file), trkOK); }},
    {"release the file",
     [](SModel& m) {
       EXPECT_EQ(trkReleaseFile(&m.file), trkOK);
       m.file = nullptr;
     }},
};

TEST(trkCUnsavedEnd, AnEndWithoutASaveWritesWhatASaveWould) {
  const fs::path dir = TempDir("unsaved_end");
  for (const SWriter& writer : {kDatabaseWhole, kKML}) {
    const std::string name = (dir / "out.").string() + writer.extension;
    std::string expected;
    {
      SModel m;
      ASSERT_NO_FATAL_FAILURE(Live(name, writer, m));
      ASSERT_EQ(trkSaveTrack(m.track), trkOK);
      ASSERT_EQ(trkRelaseTrack(&m.track), trkOK);
      ASSERT_EQ(trkReleaseFile(&m.file), trkOK);
      expected = Held(name, writer);
    }
    ASSERT_NE(expected.find(writer.format == kDatabase ? "3 steps" : "123.5"), std::string::npos);
    for (const SEnding& ending : kEndings) {
      SCOPED_TRACE(std::string(writer.name) + ", " + ending.name);
      fs::remove(name);
      SModel m;
      ASSERT_NO_FATAL_FAILURE(Live(name, writer, m));
      ending.end(m);
      if (m.track) {
        EXPECT_EQ(trkRelaseTrack(&m.track), trkOK);
      }
      if (m.file) {
        EXPECT_EQ(trkReleaseFile(&m.file), trkOK);
      }
      EXPECT_EQ(Held(name, writer), expected);
    }
  }
}

}  // namespace
