// A model that goes on writing the track database (or another format) after
// a merge of an earlier part or after a change to a step it has finalised:
// every step it sets reaches the file in every write mode, or the call that
// would lose it is refused. Through the C interface, as a model uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

using namespace trktest;

constexpr double kNoValue = -1e-35;

// The value a model sets for particle number n at step i, variable k.
double V(int n, int i, int k) { return n * 100.0 + i * 10.0 + k; }

std::string Hour(int i) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", i);
  return time;
}

// A new database of the writer (one of the database's write modes) with its track added.
void* CreateTrack(const std::string& file, void*& driver, const SWriter& writer) {
  void* track = nullptr;
  int trackNo = 0;
  int writeMode = writer.writeMode;
  EXPECT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  EXPECT_EQ(trkSetFileOption(driver, 2, 0, &writeMode), trkOK);
  EXPECT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  return track;
}

// Adds particles 10 and 20 of the class at step i with one value per variable
// of the class, variable k holding V(n, i, identity[k]).
void SetStep(void* track, int classNo, int i, const std::vector<int>& identity, double shift = 0.0) {
  for (int n : {10, 20}) {
    int pid = 0;
    ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(n), 0, &pid), trkOK);
    std::vector<double> values;
    for (int k : identity) values.push_back(V(n, i, k) + shift);
    ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, values.data()), trkOK);
  }
}

// Class 1 of two variables, expecting the steps given, prepared.
void Prepare(void* track, int steps) {
  void* cls = nullptr;
  int classNo = 0, index = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  for (int k = 0; k < 2; ++k) {
    void* variable = nullptr;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  }
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
}

// An earlier part: class 1 of two variables, particles 10 and 20 at steps 0
// and 1 (or up to the steps given).
void WritePart(const std::string& file, int steps = 2) {
  void* driver = nullptr;
  void* track = CreateTrack(file, driver, kDatabaseAsItGoes);
  ASSERT_NO_FATAL_FAILURE(Prepare(track, steps));
  for (int i = 0; i < steps; ++i) {
    int index = -1;
    ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
    ASSERT_NO_FATAL_FAILURE(SetStep(track, 1, i, {0, 1}));
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// The values of particle n of the class at step i, read back from the file.
std::vector<double> ReadValues(void* track, int classNo, int n, int i, int variables) {
  int pid = 0;
  EXPECT_EQ(trkGetPIDFromNumber(track, classNo, n, 0, &pid), trkOK);
  std::vector<double> values(static_cast<size_t>(variables), 12345.0);
  double* out = values.data();
  EXPECT_EQ(trkGetParticleTimestepValues(track, classNo, pid, i, 0, &out), trkOK);
  return values;
}

enum EChange { kNone, kAddClass, kAddVariable, kRemoveVariable };

// A model that merges the earlier part into its new file (prepared for 4
// steps before, or after the merge), changes its classes or not, and goes on
// with steps 2 and 3, saved once or after every step.
void GoOnAfterMerge(const std::filesystem::path& dir, const std::string& part, const SWriter& writer,
                    bool preparedFirst, bool everyStep, EChange change, std::vector<int> identity) {
  const std::string file = (dir / "model.track").string();
  void* driver = nullptr;
  void* track = CreateTrack(file, driver, writer);
  if (preparedFirst) {
    ASSERT_NO_FATAL_FAILURE(Prepare(track, 4));
  }
  ASSERT_EQ(MergeStored(track, part), trkOK);
  if (everyStep) {
    ASSERT_EQ(trkSaveTrack(track), trkOK);
  }
  int steps = 0, index = -1, added = 0;
  EXPECT_EQ(trkAddTimestep(track, Hour(2).c_str(), 2, &index), trkUNDEFINED);
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(steps, 2);
  steps = 4;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
  if (!preparedFirst) {
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  }
  void* cls = nullptr;
  ASSERT_EQ(trkGetParticleClassFromID(track, 1, &cls), trkOK);
  void* variable = nullptr;
  if (change == kAddClass) {
    void* second = nullptr;
    ASSERT_EQ(trkAddParticleClass(track, &second, &added), trkOK);
    ASSERT_EQ(trkAddClassVariable(second, &variable, &index), trkOK);
  } else if (change != kNone) {
    const int rc =
        change == kAddVariable ? trkAddClassVariable(cls, &variable, &index) : trkRemoveClassVariable(cls, 0);
    // A file that holds the class's rows already refuses to restate its
    // variables; the track then keeps them.
    if (rc != trkOK) {
      EXPECT_TRUE(writer.writeMode == 1 || everyStep) << "a change to a class not yet written is refused";
      ASSERT_EQ(rc, trkUNDEFINED);
      identity = {0, 1};
    }
  }
  for (int i = 2; i < 4; ++i) {
    ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
    ASSERT_EQ(index, i);
    ASSERT_NO_FATAL_FAILURE(SetStep(track, 1, i, identity));
    if (added) {
      ASSERT_NO_FATAL_FAILURE(SetStep(track, added, i, {0}, 0.5));
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    if (everyStep) {
      ASSERT_EQ(trkSaveTrack(track), trkOK);
    }
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);

  WithStoredTrack(file, kDatabase, [&](void* stored) {
    ASSERT_NE(stored, nullptr);
    int count = 0;
    EXPECT_EQ(trkCountTimesteps(stored, &count), trkOK);
    EXPECT_EQ(count, 4);
    const int variables = static_cast<int>(identity.size());
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(trkCountParticles(stored, i, 1, &count), trkOK);
      EXPECT_EQ(count, 2);
      for (int n : {10, 20}) {
        std::vector<double> expected;
        // The merged steps hold no value of a variable added after them.
        for (int k : identity) expected.push_back(i < 2 && k == 2 ? kNoValue : V(n, i, k));
        EXPECT_EQ(ReadValues(stored, 1, n, i, variables), expected) << "particle " << n;
      }
      if (!added) continue;
      EXPECT_EQ(trkCountParticles(stored, i, added, &count), trkOK);
      EXPECT_EQ(count, i < 2 ? 0 : 2);
      for (int n : {10, 20}) {
        if (i >= 2) {
          EXPECT_EQ(ReadValues(stored, added, n, i, 1), std::vector<double>{V(n, i, 0) + 0.5});
        }
      }
    }
  });
}

// A model that merges the earlier part (steps 0 and 1), changes its classes
// or not, and goes on with steps 2 and 3, saved once at its end or after
// every step: the file reads back every step as the model set it. A merge
// leaves the track expecting the steps it brought: a step more is refused
// until the model expects more (prepared before the merge, the track keeps
// room for them; else it is prepared again).
TEST(TrackDBCApiModelGoesOn, StepsAfterAMergeReachTheFile) {
  const std::filesystem::path dir = TempDir("model_after_merge");
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part));
  const struct {
    const char* name;
    EChange change;
    // By variable of class 1 after the change: the variable of the part it
    // is (0, 1), or 2 for the one added.
    std::vector<int> identity;
  } changes[] = {
      {"no change", kNone, {0, 1}},
      {"a class added", kAddClass, {0, 1}},
      {"a variable added", kAddVariable, {0, 1, 2}},
      {"the first variable removed", kRemoveVariable, {1}},
  };
  for (const SWriter* writer : {&kDatabaseWhole, &kDatabaseAsItGoes})
    for (const bool preparedFirst : {true, false})
      for (const bool everyStep : {false, true})
        for (const auto& change : changes) {
          SCOPED_TRACE(std::string(change.name) + ", " + writer->name +
                       (preparedFirst ? ", prepared before the merge" : ", prepared after it") +
                       (everyStep ? ", saved after every step" : ", saved once"));
          ASSERT_NO_FATAL_FAILURE(
              GoOnAfterMerge(dir, part, *writer, preparedFirst, everyStep, change.change, change.identity));
        }
}

// The other formats that take a merge into a track they write. One that
// writes the whole track at a save (KML, statistics) takes steps 2 and 3
// after a merge of the earlier part (steps 0 and 1), saved once or after
// every step, and writes what the same track merged whole (steps 0 to 3)
// writes: the track read back where the format reads, else every file byte
// for byte. One that writes as it goes has written its header with the
// merged steps and refuses to expect more, and its file holds the part.
TEST(TrackCApiModelGoesOn, StepsAfterAMergeReachEveryFormat) {
  const std::filesystem::path dir = TempDir("model_after_merge_formats");
  const std::string part = (dir / "part.track").string();
  const std::string whole = (dir / "whole.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part));
  ASSERT_NO_FATAL_FAILURE(WritePart(whole, 4));
  std::vector<SFormat> formats;
  for (const SFormat& format : kFormats)
    if (format.id != kDatabase) formats.push_back(format);
  formats.push_back(SFormat{1, "XML, compact layout", "xml", false, true});
  for (const SFormat& format : formats) {
    SCOPED_TRACE(format.name);
    const bool goesOn = format.id == 3 || format.id == 15;
    const auto expected = WriteFormat(
        dir, format, [&](void* track) { EXPECT_EQ(MergeStored(track, goesOn ? whole : part), trkOK); });
    if (format.readable) {
      EXPECT_NE(expected.at("track").find("step 1 particle 20: 2010 2011"), std::string::npos)
          << expected.at("track");
    }
    for (const bool preparedFirst : {true, false})
      for (const bool everyStep : {false, true}) {
        SCOPED_TRACE(std::string(preparedFirst ? "prepared before the merge" : "prepared after it") +
                     (everyStep ? ", saved after every step" : ", saved once"));
        const auto written = WriteFormat(dir, format, [&](void* track) {
          if (preparedFirst) {
            ASSERT_NO_FATAL_FAILURE(Prepare(track, 4));
          }
          ASSERT_EQ(MergeStored(track, part), trkOK);
          if (everyStep) {
            ASSERT_EQ(trkSaveTrack(track), trkOK);
          }
          int steps = 4, index = -1;
          if (!goesOn) {
            EXPECT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkUNDEFINED);
            EXPECT_EQ(trkAddTimestep(track, Hour(2).c_str(), 2, &index), trkUNDEFINED);
            return;
          }
          ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
          if (!preparedFirst) {
            ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
          }
          for (int i = 2; i < 4; ++i) {
            ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
            ASSERT_EQ(index, i);
            ASSERT_NO_FATAL_FAILURE(SetStep(track, 1, i, {0, 1}));
            ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
            if (everyStep) {
              ASSERT_EQ(trkSaveTrack(track), trkOK);
            }
          }
        });
        EXPECT_EQ(written, expected);
      }
  }
}

// Write mode 2: after step 1 is finalised, a change to it (a value modified,
// its values set again, a new particle's values) answers 0 and reaches the
// file, whether the model releases the track at once or goes on with steps 2
// and 3 and a save first. A change to step 0, which the track no longer
// holds, is refused and the file keeps its values.
TEST(TrackDBCApiModelGoesOn, ChangesToTheLatestFinalisedStepReachTheFile) {
  const std::filesystem::path dir = TempDir("model_changes_latest");
  const struct {
    const char* name;
    int (*change)(void* track);
    int particle;                  // whose values change
    std::vector<double> at0, at1;  // its values at steps 0 and 1 read back
  } changes[] = {
      {"a value modified",
       [](void* track) { return trkModifyParticleTimestepValue(track, 1, 1, 1, 0, -5.0); },
       10,
       {V(10, 0, 0), V(10, 0, 1)},
       {-5.0, V(10, 1, 1)}},
      {"values set again",
       [](void* track) {
         const double values[] = {-7.0, -8.0};
         return trkSetParticleTimestepValues(track, 1, 1, 1, 0, values);
       },
       10,
       {V(10, 0, 0), V(10, 0, 1)},
       {-7.0, -8.0}},
      {"a new particle",
       [](void* track) {
         int pid = 0;
         const double values[] = {-9.0, -10.0};
         const int rc = trkAddParticle(track, 1, 30, 0, &pid);
         return rc != trkOK ? rc : trkSetParticleTimestepValues(track, 1, pid, 1, 0, values);
       },
       30,
       {kNoValue, kNoValue},
       {-9.0, -10.0}},
  };
  for (const auto& change : changes)
    for (const bool goOn : {false, true}) {
      SCOPED_TRACE(std::string(change.name) + (goOn ? ", the model goes on" : ", released at once"));
      const std::string file = (dir / "model.track").string();
      void* driver = nullptr;
      void* track = CreateTrack(file, driver, kDatabaseAsItGoes);
      ASSERT_NO_FATAL_FAILURE(Prepare(track, 4));
      int index = -1;
      for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
        ASSERT_NO_FATAL_FAILURE(SetStep(track, 1, i, {0, 1}));
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      EXPECT_EQ(change.change(track), trkOK);
      const double older[] = {-1.0, -2.0};
      EXPECT_EQ(trkSetParticleTimestepValues(track, 1, 1, 0, 0, older), trkUNDEFINED);
      EXPECT_EQ(trkModifyParticleTimestepValue(track, 1, 1, 0, 0, -1.0), trkUNDEFINED);
      for (int i = 2; goOn && i < 4; ++i) {
        ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
        ASSERT_NO_FATAL_FAILURE(SetStep(track, 1, i, {0, 1}));
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      if (goOn) {
        EXPECT_EQ(trkSaveTrack(track), trkOK);
      }
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);

      WithStoredTrack(file, kDatabase, [&](void* stored) {
        ASSERT_NE(stored, nullptr);
        int count = 0;
        EXPECT_EQ(trkCountTimesteps(stored, &count), trkOK);
        EXPECT_EQ(count, goOn ? 4 : 2);
        EXPECT_EQ(ReadValues(stored, 1, change.particle, 0, 2), change.at0);
        EXPECT_EQ(ReadValues(stored, 1, change.particle, 1, 2), change.at1);
        const int other = change.particle == 10 ? 20 : 10;
        EXPECT_EQ(ReadValues(stored, 1, other, 1, 2), (std::vector<double>{V(other, 1, 0), V(other, 1, 1)}));
        for (int i = 2; goOn && i < 4; ++i)
          EXPECT_EQ(ReadValues(stored, 1, 10, i, 2), (std::vector<double>{V(10, i, 0), V(10, i, 1)}));
      });
    }
}

// A model that wrote steps 0 and 1 of classes 1 and 2 (prepared for 10
// steps) merges a later part of class 1 at steps 0 to 2. The merge leaves the
// track expecting the three steps it holds: step 3 is refused until the
// model expects more. Written as it goes, every class then holds the merge's
// latest step only: class 2, which the part lacks, lets step 1 go as class 1
// does, and a value set there is refused while the file keeps its rows.
TEST(TrackDBCApiModelGoesOn, ALaterMergeLeavesTheTrackExpectingItsSteps) {
  const std::filesystem::path dir = TempDir("model_later_merge");
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part, 3));
  for (const SWriter* writer : {&kDatabaseWhole, &kDatabaseAsItGoes}) {
    SCOPED_TRACE(writer->name);
    const bool asItGoes = writer->writeMode == 1;
    const std::string file = (dir / "model.track").string();
    std::filesystem::remove(file);
    void* driver = nullptr;
    void* track = CreateTrack(file, driver, *writer);
    void* second = nullptr;
    void* variable = nullptr;
    int added = 0, index = -1;
    ASSERT_NO_FATAL_FAILURE(Prepare(track, 10));
    ASSERT_EQ(trkAddParticleClass(track, &second, &added), trkOK);
    ASSERT_EQ(trkSetParticleClassDetail(second, 0x08C00001, 3, "Oil"), trkOK);
    ASSERT_EQ(trkAddClassVariable(second, &variable, &index), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(trkAddTimestep(track, Hour(i).c_str(), i, &index), trkOK);
      ASSERT_NO_FATAL_FAILURE(SetStep(track, 2, i, {0}, 0.5));
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    }
    ASSERT_EQ(MergeStored(track, part), trkOK);

    int steps = 0, count = -1, pid = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(trkAddTimestep(track, Hour(3).c_str(), 3, &index), trkUNDEFINED);
    const struct {
      int classNo, step, answer, count;
    } counts[] = {{1, 1, asItGoes ? trkUNDEFINED : trkOK, 2},
                  {2, 1, asItGoes ? trkUNDEFINED : trkOK, 2},
                  {1, 2, trkOK, 2},
                  {2, 2, trkOK, 0}};
    for (const auto& c : counts) {
      count = -1;
      EXPECT_EQ(trkCountParticles(track, c.step, c.classNo, &count), c.answer)
          << "class " << c.classNo << ", step " << c.step;
      if (c.answer == trkOK) {
        EXPECT_EQ(count, c.count) << "class " << c.classNo << ", step " << c.step;
      }
    }
    const double changed[] = {-1.0};
    ASSERT_EQ(trkGetPIDFromNumber(track, 2, 10, 0, &pid), trkOK);
    EXPECT_EQ(trkSetParticleTimestepValues(track, 2, pid, 1, 0, changed), asItGoes ? trkUNDEFINED : trkOK);

    steps = 4;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
    EXPECT_EQ(trkAddTimestep(track, Hour(3).c_str(), 3, &index), trkOK);
    EXPECT_EQ(index, 3);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    ASSERT_EQ(trkReleaseFile(&driver), trkOK);

    WithStoredTrack(file, kDatabase, [&](void* stored) {
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(trkCountTimesteps(stored, &steps), trkOK);
      EXPECT_EQ(steps, 4);
      EXPECT_EQ(ReadValues(stored, 2, 10, 1, 1), std::vector<double>{asItGoes ? V(10, 1, 0) + 0.5 : -1.0});
      EXPECT_EQ(ReadValues(stored, 2, 20, 0, 1), std::vector<double>{V(20, 0, 0) + 0.5});
      EXPECT_EQ(ReadValues(stored, 1, 20, 2, 2), (std::vector<double>{V(20, 2, 0), V(20, 2, 1)}));
    });
  }
}

}  // namespace
