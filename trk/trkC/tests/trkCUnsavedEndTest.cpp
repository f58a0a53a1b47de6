// A track written by saves and ended without a last save: the release or
// close writes what the track holds that the file lacks (steps finalised
// since the last save, values changed), so that the file ends as a save
// before the end would leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// Releases what an ending left open.
void ReleaseWhatIsLeft(SModel& m) {
  if (m.track) {
    EXPECT_EQ(trkRelaseTrack(&m.track), trkOK);
  }
  if (m.file) {
    EXPECT_EQ(trkReleaseFile(&m.file), trkOK);
  }
}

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
      ReleaseWhatIsLeft(m);
      EXPECT_EQ(Held(name, writer), expected);
    }
  }
}

// Written as it goes, a class added after the last timestep was written
// reaches the file at the end of the track, as the next timestep would have
// written it.
TEST(trkCUnsavedEnd, AClassAddedSinceTheLastStepWrittenAsItGoesReachesTheFile) {
  const fs::path dir = TempDir("unsaved_end_class");
  const std::string name = (dir / "out.track").string();
  for (const SEnding& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    fs::remove(name);
    SModel m;
    ASSERT_NO_FATAL_FAILURE(CreateFor(name, kDatabaseAsItGoes, m.file));
    int number = 0;
    ASSERT_EQ(trkAddTrack(m.file, &m.track, &number), trkOK);
    ASSERT_EQ(SetText(m.track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
    double length = 600.0;
    ASSERT_EQ(trkSetTrackDetail(m.track, 0x10200006, 0, &length), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(m.track), trkOK);
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(m.track, &index), trkOK);
    void* cls = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddDrifters(m.track, cls));
    ASSERT_EQ(trkPrepareDataAccess(m.track), trkOK);
    ending.end(m);
    ReleaseWhatIsLeft(m);
    const std::string held = Held(name, kDatabaseAsItGoes);
    EXPECT_NE(held.find("1 classes"), std::string::npos) << held;
    EXPECT_NE(held.find("Drifters"), std::string::npos) << held;
  }
}

// Adds a class of the name with the variables x, y and v.
void AddNamedClass(void* track, const std::string& name) {
  void* cls = nullptr;
  int number = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), name.c_str()), trkOK);
  for (const char* code : {"x", "y", "v"}) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
}

// Writes a track of the classes, one finalised step at 2024-03-01 00:00 with
// particle 1 in each.
void WriteOneStep(void* track, const std::vector<std::string>& classes) {
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 600.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  for (const std::string& name : classes) ASSERT_NO_FATAL_FAILURE(AddNamedClass(track, name));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  int index = -1;
  ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
  for (int number = 1; number <= static_cast<int>(classes.size()); ++number) {
    int pid = 0;
    ASSERT_EQ(trkAddParticle(track, number, 1, 0, &pid), trkOK);
    const double values[] = {9.0, 55.0, 1.5 * number};
    ASSERT_EQ(trkSetParticleTimestepValues(track, number, pid, index, 0, values), trkOK);
  }
  ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
}

// Cancels a merge at its first report after the start.
void CancelAtFirstReport(int permille, bool* cancel, bool*) {
  if (permille >= 0) *cancel = true;
}

// Written as it goes, the end of the track writes the class the program added
// since the last timestep, and not a class that a merge cut short before its
// first timestep brought: the file lists that one only with its rows.
TEST(trkCUnsavedEnd, TheEndWritesTheProgramsNewClassNotOneOfACancelledMerge) {
  const fs::path dir = TempDir("unsaved_end_merge");
  const std::string part = (dir / "part.track").string();
  {
    SModel p;
    ASSERT_NO_FATAL_FAILURE(CreateFor(part, kDatabaseAsItGoes, p.file));
    int number = 0;
    ASSERT_EQ(trkAddTrack(p.file, &p.track, &number), trkOK);
    ASSERT_NO_FATAL_FAILURE(WriteOneStep(p.track, {"Drifters", "Others"}));
    ASSERT_EQ(trkRelaseTrack(&p.track), trkOK);
    ASSERT_EQ(trkReleaseFile(&p.file), trkOK);
  }
  const struct {
    const char* what;
    bool removeOwn;  // the program's class is removed after the merge
    const char* classes;
  } cases[] = {{"the program's class kept", false, "2 classes"},
               {"the program's class removed", true, "1 classes"}};
  const std::string name = (dir / "out.track").string();
  for (const auto& c : cases)
    for (const SEnding& ending : kEndings) {
      SCOPED_TRACE(std::string(c.what) + ", " + ending.name);
      fs::remove(name);
      SModel m;
      ASSERT_NO_FATAL_FAILURE(CreateFor(name, kDatabaseAsItGoes, m.file));
      int number = 0;
      ASSERT_EQ(trkAddTrack(m.file, &m.track, &number), trkOK);
      ASSERT_NO_FATAL_FAILURE(WriteOneStep(m.track, {"Drifters"}));
      ASSERT_NO_FATAL_FAILURE(AddNamedClass(m.track, "Own"));
      // Cancelled after the part's first class at the first step, before the
      // step is written again with the class the part brings.
      EXPECT_EQ(MergeStored(m.track, part, &CancelAtFirstReport), trkUNDEFINED);
      // Prepared again after the merge, as a model going on does.
      ASSERT_EQ(trkPrepareDataAccess(m.track), trkOK);
      if (c.removeOwn) {
        ASSERT_EQ(trkRemoveParticleClass(m.track, 2), trkOK);
      }
      ending.end(m);
      ReleaseWhatIsLeft(m);
      const std::string held = Held(name, kDatabaseAsItGoes);
      EXPECT_NE(held.find(c.classes), std::string::npos) << held;
      EXPECT_EQ(held.find(" Own,") != std::string::npos, !c.removeOwn) << held;
      EXPECT_EQ(held.find("Others"), std::string::npos) << held;
    }
}

}  // namespace
