// A later merge into a model's database that does not complete, cancelled
// through its progress callback or refused because another program holds the
// file: the track and the file keep the time steps the merge finished and
// nothing more of the part, in both write modes and at every end call, and
// the model's next steps are finalised, saved and released each at its own
// time, as they would be without the merge.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverDB/TrackDBSchema.h"
#include "trk/trkFileDriverDB/tests/DatabaseHolder.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

using namespace trktest;

constexpr int kExpected = 0x10200007;

std::string Hour(int t) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-03-01 %02d:00:00", t);
  return text;
}

// A class of the name with the variable codes given; answers its number.
int AddClass(void* track, const std::string& name, const std::vector<std::string>& codes) {
  void* cls = nullptr;
  int number = 0, index = 0;
  EXPECT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  EXPECT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), name.c_str()), trkOK);
  for (const std::string& code : codes) {
    void* variable = nullptr;
    EXPECT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  return number;
}

// A new database (write mode 2 or 0) with its track of hourly steps, expecting 8.
void* NewTrack(const std::string& name, int writeMode, void*& file) {
  void* track = nullptr;
  int trackNo = 0, eight = 8, option = writeMode == 2 ? 1 : 0;
  double hour = 3600.0;
  std::remove(name.c_str());
  EXPECT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file), trkOK);
  EXPECT_EQ(trkSetFileOption(file, 2, sizeof option, &option), trkOK);
  // A second program holding the file refuses a write after a short wait.
  if (auto* database = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(file)))
    database->SetBusyWait(50);
  EXPECT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &hour), trkOK);
  EXPECT_EQ(trkSetTrackDetail(track, kExpected, 0, &eight), trkOK);
  return track;
}

// Step t of class cls: particles 1..3 with x = base + 10 p + t and two more
// values after it; finalised when asked.
int Step(void* track, int t, int cls, int variables, double base, bool finalise) {
  int index = -1;
  int rc = trkAddTimestep(track, Hour(t).c_str(), t, &index);
  for (int p = 1; rc == trkOK && p <= 3; ++p) {
    int pid = 0;
    std::vector<double> values;
    for (int k = 0; k < variables; ++k) values.push_back(base + 10 * p + t + k / 8.0);
    rc = trkAddParticle(track, cls, static_cast<unsigned>(p), 0, &pid);
    if (rc == trkOK) rc = trkSetParticleTimestepValues(track, cls, pid, index, 0, values.data());
  }
  return rc == trkOK && finalise ? trkFinaliseTimestep(track) : rc;
}

// A part of classes Oil (x y d) and, when asked, Ice (x y) at the steps
// given, the same particles as the model's with values 1000 higher.
void WritePart(const std::string& name, const std::vector<int>& steps, bool ice, double base = 1000) {
  void* file = nullptr;
  void* track = NewTrack(name, 2, file);
  const int oil = AddClass(track, "Oil", {"x", "y", "d"});
  const int iceNo = ice ? AddClass(track, "Ice", {"x", "y"}) : 0;
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t : steps) {
    ASSERT_EQ(Step(track, t, oil, 3, base, false), trkOK);
    for (int p = 1; ice && p <= 3; ++p) {
      int pid = 0;
      const double values[] = {500.0 + p, 600.0 + t};
      ASSERT_EQ(trkAddParticle(track, iceNo, static_cast<unsigned>(p), 0, &pid), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, iceNo, pid, t, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// A part of class Oil whose only particle is the model's particle 3, at
// the steps given: x = 2000 + t, y 2000.5, d 2000.75.
void WriteThirdParticle(const std::string& name, const std::vector<int>& steps) {
  void* file = nullptr;
  void* track = NewTrack(name, 2, file);
  const int oil = AddClass(track, "Oil", {"x", "y", "d"});
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t : steps) {
    int index = -1, pid = 0;
    const double values[] = {2000.0 + t, 2000.5, 2000.75};
    ASSERT_EQ(trkAddTimestep(track, Hour(t).c_str(), t, &index), trkOK);
    ASSERT_EQ(trkAddParticle(track, oil, 3, 0, &pid), trkOK);
    ASSERT_EQ(trkSetParticleTimestepValues(track, oil, pid, index, 0, values), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// What a file holds by time: its classes and, for every hour it lists, the
// values of each class's particles there.
std::string ByTime(const std::string& name) {
  std::ostringstream out;
  WithStoredTrack(name, kDatabase, [&](void* track) {
    if (!track) return;
    int classes = 0, steps = 0;
    EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    out << steps << " steps\n";
    for (int position = 0; position < classes; ++position) {
      int number = 0, variables = 0;
      void* cls = nullptr;
      EXPECT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
      EXPECT_EQ(trkCountClassVariables(cls, &variables), trkOK);
      out << "class " << number << ", " << variables << " variables\n";
      for (int hour = 0; hour < 10; ++hour) {
        int index = -1;
        EXPECT_EQ(trkFindTimestep(track, Hour(hour).c_str(), 0, &index), trkOK);
        if (index < 0) continue;
        for (int p = 1; p <= 3; ++p) {
          int pid = -1;
          EXPECT_EQ(trkGetPIDFromNumber(track, number, p, 0, &pid), trkOK);
          std::vector<double> values(static_cast<size_t>(variables), 0.0);
          double* address = values.data();
          if (pid > 0) {
            EXPECT_EQ(trkGetParticleTimestepValues(track, number, pid, index, 0, &address), trkOK);
          }
          out << Hour(hour) << " particle " << p << ":";
          for (double v : values) out << " " << v;
          out << "\n";
        }
      }
    }
  });
  out << "statistics "
      << QueryRow(name,
                  "SELECT group_concat(MinValue||'/'||MaxValue||'/'||NValues) FROM "
                  "(SELECT * FROM VARIABLES ORDER BY _ClassID, VarNumber)");
  return out.str();
}

// How a merge ends, and the model's calls after it.
using Then = std::function<void(void* track, int oil)>;

struct SModelFiles {
  std::string model, part;
};

// The model (class Oil, steps 0 up to `held`) merges the part (cancelled at
// report cancelAt, or refused while a second program holds the file when
// cancelAt is -1, or whole when -2), then goes on with then and ends with the
// end call; answers the merge's code.
int RunModel(const SModelFiles& f, int writeMode, int held, int cancelAt, const Then& then,
             const std::function<void(void*&, void*&)>& end) {
  void* file = nullptr;
  void* track = NewTrack(f.model, writeMode, file);
  const int oil = AddClass(track, "Oil", {"x", "y", "d"});
  EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < held; ++t) EXPECT_EQ(Step(track, t, oil, 3, 0, true), trkOK);
  if (writeMode == 0) {
    EXPECT_EQ(trkSaveTrack(track), trkOK);
  }
  int rc = trkOK;
  if (cancelAt == -1) {
    const pid_t holder = trkdbhold::Hold(f.model, trkdbhold::EHold::kExclusive);
    EXPECT_NE(holder, -1);
    rc = MergeStored(track, f.part);
    trkdbhold::Free(holder);
  } else if (cancelAt >= 0) {
    g_cancelAt = cancelAt;
    g_report = 0;
    rc = MergeStored(track, f.part, &CancelAt);
  } else if (!f.part.empty()) {
    rc = MergeStored(track, f.part);
  }
  then(track, oil);
  end(track, file);
  if (track) {
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  }
  if (file) {
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  }
  return rc;
}

// The model's next step after the merge: the expected count set again, the
// track prepared again, step 5 finalised.
void NextStep(void* track, int oil) {
  int eight = 8;
  EXPECT_EQ(trkSetTrackDetail(track, kExpected, 0, &eight), trkOK);
  EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
  EXPECT_EQ(Step(track, 5, oil, 3, 0, true), trkOK) << "location " << trkGetLastErrorLocation();
}

// The end calls of a track: each writes what the file lacks, then the
// handles go.
const struct {
  const char* name;
  std::function<void(void*&, void*&)> call;
} kEnds[] = {
    {"trkRelaseTrack",
     [](void*& track, void*&) {
       EXPECT_EQ(trkRelaseTrack(&track), trkOK);
       track = nullptr;
     }},
    {"trkCloseTrack", [](void*& track, void*&) { EXPECT_EQ(trkCloseTrack(track), trkOK); }},
    {"trkCloseFile", [](void*&, void*& file) { EXPECT_EQ(trkCloseFile(file), trkOK); }},
    {"trkReleaseFile",
     [](void*&, void*& file) {
       EXPECT_EQ(trkReleaseFile(&file), trkOK);
       file = nullptr;
     }},
    {"trkSaveTrack", [](void*& track, void*&) { EXPECT_EQ(trkSaveTrack(track), trkOK); }},
};

// The reproducers' sequences: a model written as it goes (steps 0-3, or 0-2
// and by saves) merges a part of steps 3 and 4 that is refused with 5 or
// cancelled at its first report, and goes on with its steps 5 and 6 (step 5
// finalised three times as a model that saw it refused would), a save and the
// release: the file holds the model's own values, each at its own time, as
// without the merge.
TEST(trkCMergeCutShort, RefusedOrCancelledLaterMergeThenTheModelsNextSteps) {
  const std::filesystem::path dir = TempDir("merge_cut_short_next");
  const std::string parts[] = {(dir / "oil.track").string(), (dir / "oil_ice.track").string()};
  ASSERT_NO_FATAL_FAILURE(WritePart(parts[0], {3, 4}, false));
  ASSERT_NO_FATAL_FAILURE(WritePart(parts[1], {3, 4}, true));
  const SModelFiles alone{(dir / "alone.track").string(), ""};
  const struct {
    const char* file;
    int writeMode;
    int held;
    int cancelAt;
    bool ice;
    const char* then;
  } cases[] = {
      {"refused_merge_then_step_lost.c", 2, 4, -1, false, "steps-save"},
      {"cancelled_merge_reaches_file.c", 2, 3, 1, true, "step"},
      {"cancelled_merge_reaches_file.c", 2, 3, 1, true, "steps-save"},
      {"cancelled_merge_reaches_file.c", 2, 3, 1, true, "release"},
      {"cancelled_merge_reaches_file.c", 2, 3, 1, true, "save-step"},
      {"cancelled_merge_reaches_file.c", 0, 3, 1, true, "step"},
      {"cancelled_merge_reaches_file.c", 0, 3, 1, true, "steps-save"},
      {"cancelled_merge_reaches_file.c", 0, 3, 1, true, "release"},
      {"cancelled_merge_reaches_file.c", 0, 3, 1, true, "save-step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", write mode " + std::to_string(c.writeMode) + ", " + c.then);
    const SModelFiles merged{(dir / "model.track").string(), parts[c.ice]};
    const std::string then = c.then;
    const Then goOn = [&](void* track, int oil) {
      if (then == "release") return;
      if (then == "save-step") {
        EXPECT_EQ(trkSaveTrack(track), trkOK);
      }
      int eight = 8;
      EXPECT_EQ(trkSetTrackDetail(track, kExpected, 0, &eight), trkOK);
      EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
      EXPECT_EQ(Step(track, 5, oil, 3, 0, false), trkOK);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trkFinaliseTimestep(track), trkOK) << "location " << trkGetLastErrorLocation();
      if (then != "steps-save") return;
      EXPECT_EQ(Step(track, 6, oil, 3, 0, true), trkOK) << "location " << trkGetLastErrorLocation();
      EXPECT_EQ(trkSaveTrack(track), trkOK);
    };
    const auto release = [](void*&, void*&) {};
    EXPECT_EQ(RunModel(merged, c.writeMode, c.held, c.cancelAt, goOn, release),
              c.cancelAt == -1 ? trkFILE_IN_USE : trkUNDEFINED);
    RunModel(alone, c.writeMode, c.held, -2, goOn, release);
    EXPECT_EQ(ByTime(merged.model), ByTime(alone.model));
  }
}

// A later merge of a part of steps 3 and 4 (classes Oil and Ice) cut short
// at each point of it, in both write modes, then the model's next step and an
// end call: the file holds what a whole merge of the steps the merge finished
// gives (no merge at all when it finished none). Every end call after a merge
// that kept a step and dropped the step it was in.
TEST(trkCMergeCutShort, TheFileKeepsTheStepsFinishedInBothWriteModesAtEveryEnd) {
  const std::filesystem::path dir = TempDir("merge_cut_short_ends");
  const std::string part = (dir / "part.track").string();
  const std::string finished = (dir / "finished.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part, {3, 4}, true));
  ASSERT_NO_FATAL_FAILURE(WritePart(finished, {3}, true));
  const struct {
    const char* what;
    int held;      // the model's steps before the merge
    int cancelAt;  // report (one per class and step; 0 the start report; -1 a second program holds the file)
    bool finishedStep;
    bool everyEnd;
  } cases[] = {
      {"cancelled at its start report", 3, 0, false, false},
      {"cancelled inside its first step", 3, 1, false, false},
      {"cancelled after its first step", 3, 2, true, false},
      {"cancelled inside its second step", 3, 3, true, true},
      {"refused with 5 at its first step", 3, -1, false, false},
      {"a first merge cancelled inside its second step", 0, 3, true, false},
  };
  const auto release = [](void*&, void*&) {};
  for (int writeMode : {2, 0}) {
    // The file as a whole merge of the steps finished leaves it.
    std::map<std::pair<int, bool>, std::string> reference;
    for (const auto& c : cases) {
      std::string& file = reference[{c.held, c.finishedStep}];
      if (!file.empty()) continue;
      const SModelFiles whole{(dir / "whole.track").string(), c.finishedStep ? finished : ""};
      EXPECT_EQ(RunModel(whole, writeMode, c.held, -2, NextStep, release), trkOK);
      file = ByTime(whole.model);
    }
    for (const auto& c : cases)
      for (const auto& end : kEnds) {
        // A merge by saves writes nothing that a second program could refuse.
        if ((c.cancelAt == -1 && writeMode == 0) || (!c.everyEnd && end.name != kEnds[0].name)) continue;
        SCOPED_TRACE(std::string(c.what) + ", write mode " + std::to_string(writeMode) + ", " + end.name);
        const SModelFiles cut{(dir / "cut.track").string(), part};
        EXPECT_EQ(RunModel(cut, writeMode, c.held, c.cancelAt, NextStep, end.call),
                  c.cancelAt == -1 ? trkFILE_IN_USE : trkUNDEFINED);
        EXPECT_EQ(ByTime(cut.model), (reference[{c.held, c.finishedStep}]));
      }
  }
}

// A model written as it goes merges a part of steps 1 and 2 whole, then a
// part of those steps without particle 1, cancelled after step 1, and changes
// a value: at step 1, which the track had let go of and the cancelled merge
// wrote again, the change reaches the file or the call refuses it; at step 2,
// the step the track holds, whose earlier change the cancelled merge wrote,
// the change reaches the file.
TEST(trkCMergeCutShort, ValueChangedAfterACancelledMergeIsNotLost) {
  const std::filesystem::path dir = TempDir("merge_cut_short_again");
  const std::string first = (dir / "first.track").string(), second = (dir / "second.track").string();
  const std::string model = (dir / "model.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(first, {1, 2}, false));
  ASSERT_NO_FATAL_FAILURE(WriteThirdParticle(second, {1, 2}));
  const struct {
    int step;
    bool mayRefuse;
    const char* changed;  // the line of the file after the change
    const char* kept;     // the line without it
  } cases[] = {
      {1, true, "01:00:00 particle 1: 395.25 1011.12 1011.25", "01:00:00 particle 1: 1011 1011.12 1011.25"},
      {2, false, "02:00:00 particle 1: 395.25 1012.12 1012.25", ""},
  };
  for (const auto& c : cases)
    for (const auto& end : {kEnds[0], kEnds[4]}) {
      SCOPED_TRACE("step " + std::to_string(c.step) + ", " + end.name);
      int rc = trkOK;
      const auto again = [&](void* track, int oil) {
        int one = 0, two = 0;
        ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
        ASSERT_EQ(trkGetPIDFromNumber(track, oil, 2, 0, &two), trkOK);
        // A change at the step the track holds waits for the next step's write.
        EXPECT_EQ(trkModifyParticleTimestepValue(track, oil, two, 2, 0, 77.5), trkOK);
        g_cancelAt = 1;
        g_report = 0;
        EXPECT_EQ(MergeStored(track, second, &CancelAt), trkUNDEFINED);
        rc = trkModifyParticleTimestepValue(track, oil, one, c.step, 0, 395.25);
      };
      EXPECT_EQ(RunModel({model, first}, 2, 1, -2, again, end.call), trkOK);
      const std::string stored = ByTime(model);
      if (rc == trkOK || !c.mayRefuse) {
        EXPECT_EQ(rc, trkOK);
        EXPECT_NE(stored.find(c.changed), std::string::npos) << stored;
      } else {
        EXPECT_EQ(rc, trkUNDEFINED);
        EXPECT_NE(stored.find(c.kept), std::string::npos) << stored;
      }
      EXPECT_NE(stored.find("01:00:00 particle 3: 2001 2000.5 2000.75"), std::string::npos) << stored;
      EXPECT_NE(stored.find("02:00:00 particle 2: 77.5 1022.12 1022.25"), std::string::npos) << stored;
    }
}

// A model written as it goes (steps 0-3, the earlier ones let go of) merges
// a part that holds particle 3 alone at step 1, the merge whole and ending
// there, cancelled after it, or refused with 5 there (the step's rows read
// back while a second program holds the file), then changes particle 1 there,
// whose row only the file holds, and goes on with its next step: the change
// reaches the file or the call refuses it, and the statistics count each row
// the file holds once.
TEST(trkCMergeCutShort, AMergeIntoAStepLetGoOfKeepsItsRowsAndCountsThemOnce) {
  const std::filesystem::path dir = TempDir("merge_let_go");
  const std::string model = (dir / "model.track").string();
  const struct {
    const char* what;
    std::vector<int> steps;
    int cancelAt;
    const char* third;  // particle 3's line at step 1
  } cases[] = {
      {"whole, ending on step 1", {1}, -2, "01:00:00 particle 3: 2001 2000.5 2000.75"},
      {"cancelled after step 1", {1, 4}, 1, "01:00:00 particle 3: 2001 2000.5 2000.75"},
      {"refused with 5 at step 1", {1}, -1, "01:00:00 particle 3: 31 31.125 31.25"},
  };
  for (const auto& c : cases) {
    const std::string part = (dir / "part.track").string();
    ASSERT_NO_FATAL_FAILURE(WriteThirdParticle(part, c.steps));
    for (const auto& end : {kEnds[0], kEnds[4]}) {
      SCOPED_TRACE(std::string(c.what) + ", " + end.name);
      int rc = trkOK;
      const auto change = [&](void* track, int oil) {
        int one = 0;
        ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
        rc = trkModifyParticleTimestepValue(track, oil, one, 1, 0, 395.25);
        NextStep(track, oil);
      };
      EXPECT_EQ(RunModel({model, part}, 2, 4, c.cancelAt, change, end.call), c.cancelAt == -2 ? trkOK
                                                                             : c.cancelAt == -1
                                                                                 ? trkFILE_IN_USE
                                                                                 : trkUNDEFINED);
      const std::string stored = ByTime(model);
      if (rc == trkOK) {
        EXPECT_NE(stored.find("01:00:00 particle 1: 395.25 11.125 11.25"), std::string::npos) << stored;
      } else {
        EXPECT_EQ(rc, trkUNDEFINED);
        EXPECT_NE(stored.find("01:00:00 particle 1: 11 11.125 11.25"), std::string::npos) << stored;
      }
      EXPECT_NE(stored.find(c.third), std::string::npos) << stored;
      EXPECT_NE(stored.find("05:00:00 particle 2: 25 25.125 25.25"), std::string::npos) << stored;
      // Steps 0-3 and 5, three rows each; a row replaced leaves them as they were.
      EXPECT_EQ(stored.substr(stored.find("statistics")),
                "statistics 10.0/35.0/15,10.125/35.125/15,10.25/35.25/15");
    }
  }
}

// A model written as it goes (steps 0-3) merges a part of steps 2 and 3,
// cancelled after step 2, so that the step it holds (3) was reopened and not
// reached, then goes on with its next step: the track lets step 3 go as
// without the merge, and a change there is refused (100) where it is made.
TEST(trkCMergeCutShort, AStepHeldAndNotReachedIsLetGoAsWithoutTheMerge) {
  const std::filesystem::path dir = TempDir("merge_held_not_reached");
  const std::string part = (dir / "part.track").string(), model = (dir / "model.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part, {2, 3}, false));
  int rc = trkOK;
  const auto change = [&](void* track, int oil) {
    NextStep(track, oil);
    int one = 0;
    ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
    rc = trkModifyParticleTimestepValue(track, oil, one, 3, 0, 395.25);
  };
  const auto release = [](void*&, void*&) {};
  EXPECT_EQ(RunModel({model, part}, 2, 4, 1, change, release), trkUNDEFINED);
  EXPECT_EQ(rc, trkUNDEFINED);
  const std::string stored = ByTime(model);
  EXPECT_NE(stored.find("03:00:00 particle 1: 13 13.125 13.25"), std::string::npos) << stored;
}

// A model written as it goes holds step 0 with no class, then class Oil and
// step 1; a part of Oil at steps 0 and 1 is merged and cancelled at each of
// its reports, so that the merge may finish step 0 for Oil, which the track
// never held. The model's steps 2 and 3 then leave step 3 held alone, as
// without the merge: a change at step 2 is refused (100) where it is made.
TEST(trkCMergeCutShort, AStepFinishedForAClassAddedLaterKeepsTheWindow) {
  const std::filesystem::path dir = TempDir("merge_class_added_later");
  const std::string part = (dir / "part.track").string(), model = (dir / "model.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part, {0, 1}, false));
  for (int cancelAt = 0; cancelAt <= 3; ++cancelAt) {
    SCOPED_TRACE(testing::Message() << "cancelled at report " << cancelAt);
    void* file = nullptr;
    void* track = NewTrack(model, 2, file);
    int index = -1, six = 6, one = 0;
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    ASSERT_EQ(trkAddTimestep(track, Hour(0).c_str(), 0, &index), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    const int oil = AddClass(track, "Oil", {"x", "y", "d"});
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    ASSERT_EQ(Step(track, 1, oil, 3, 0, true), trkOK);
    g_cancelAt = cancelAt;
    g_report = 0;
    const int merged = MergeStored(track, part, &CancelAt);
    EXPECT_TRUE(merged == trkUNDEFINED || merged == trkOK) << merged;
    EXPECT_EQ(trkSetTrackDetail(track, kExpected, 0, &six), trkOK);
    EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
    EXPECT_EQ(Step(track, 2, oil, 3, 0, true), trkOK);
    EXPECT_EQ(Step(track, 3, oil, 3, 0, true), trkOK);
    ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
    EXPECT_EQ(trkModifyParticleTimestepValue(track, oil, one, 2, 0, 395.25), trkUNDEFINED);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  }
}

// A model written as it goes (steps 0-3, step 3 held) merges a part of step
// 1, which the track had let go of, cancelled once step 1 is finished: the
// step the track held stays held, as the merge never reached it, and a change
// there answers 0 and reaches the file with the model's next step.
TEST(trkCMergeCutShort, AStepHeldAfterTheStepsAMergeFinishedStaysHeld) {
  const std::filesystem::path dir = TempDir("merge_held_after_finished");
  const std::string part = (dir / "part.track").string(), model = (dir / "model.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteThirdParticle(part, {1}));
  int rc = trkUNDEFINED;
  const auto change = [&](void* track, int oil) {
    int one = 0;
    ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
    rc = trkModifyParticleTimestepValue(track, oil, one, 3, 0, 395.25);
    NextStep(track, oil);
  };
  EXPECT_EQ(RunModel({model, part}, 2, 4, 1, change, kEnds[0].call), trkUNDEFINED);
  EXPECT_EQ(rc, trkOK);
  const std::string stored = ByTime(model);
  EXPECT_NE(stored.find("01:00:00 particle 3: 2001 2000.5 2000.75"), std::string::npos) << stored;
  EXPECT_NE(stored.find("03:00:00 particle 1: 395.25 13.125 13.25"), std::string::npos) << stored;
}

}  // namespace

// A variable's statistics as the track holds them, class by class.
std::string MemoryStatistics(void* track) {
  const TRK::CTrack& t = *static_cast<const TRK::CTrack*>(track);
  std::ostringstream out;
  for (size_t n = 0; n < t.CountParticleClasses(); ++n)
    for (size_t k = 0; k < t.GetnthParticleClass(n).CountVariables(); ++k) {
      const auto& s = t.GetnthParticleClass(n).GetVariable(k).m_Statistics;
      out << s.m_Count << " values, " << s.m_Min << " .. " << s.m_Max << ", sum " << s.m_Sum << "\n";
    }
  return out.str();
}

// A model written as it goes (steps 0-3, so that step 1 is let go of)
// merges a part bringing particle 3 to step 1, refused with 5 while a second
// program holds the file (reading it, or wholly) and then made again: the
// track and the file are as after the merge made at once. The file's rows of
// step 1 are read back before the merge writes the step again; a refused
// write of it must not make the driver forget where they are, or the merge
// made again counts them as new and the file lists them twice.
TEST(trkCMergeCutShort, AMergeRefusedWithFiveAndMadeAgainIsTheMergeMadeAtOnce) {
  const std::filesystem::path dir = TempDir("merge_refused_again");
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteThirdParticle(part, {1}));
  // hold: the second program's hold, none when null.
  const auto run = [&](const std::string& model, const trkdbhold::EHold* hold, std::string& memory) {
    void* file = nullptr;
    void* track = NewTrack(model, 2, file);
    const int oil = AddClass(track, "Oil", {"x", "y", "d"});
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int t = 0; t < 4; ++t) ASSERT_EQ(Step(track, t, oil, 3, 0, true), trkOK);
    if (hold) {
      const pid_t holder = trkdbhold::Hold(model, *hold);
      ASSERT_NE(holder, -1);
      EXPECT_EQ(MergeStored(track, part), trkFILE_IN_USE);
      trkdbhold::Free(holder);
    }
    EXPECT_EQ(MergeStored(track, part), trkOK) << "location " << trkGetLastErrorLocation();
    memory = MemoryStatistics(track);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  };
  std::string atOnce;
  ASSERT_NO_FATAL_FAILURE(run((dir / "at_once.track").string(), nullptr, atOnce));
  const std::string expected = ByTime((dir / "at_once.track").string());
  ASSERT_NE(expected.find("01:00:00 particle 3: 2001 2000.5 2000.75"), std::string::npos) << expected;
  for (const trkdbhold::EHold hold : {trkdbhold::EHold::kRead, trkdbhold::EHold::kExclusive}) {
    SCOPED_TRACE(hold == trkdbhold::EHold::kRead ? "held for reading" : "held wholly");
    const std::string model = (dir / "model.track").string();
    std::string memory;
    ASSERT_NO_FATAL_FAILURE(run(model, &hold, memory));
    EXPECT_EQ(memory, atOnce);
    EXPECT_EQ(ByTime(model), expected);
    // Each particle once at step 1.
    EXPECT_EQ(
        QueryRow(model, "SELECT COUNT(*) FROM " + TrackDB::DataTableName(1, 1) + " WHERE _TimestepID=2"),
        "3");
  }
}

// A model written by saves prepared its class for 3 steps, then raised the
// expected count to 4 without preparing again: step 3 has no room in the
// class, and a change there answers 100. A later merge cancelled before it
// finished a step leaves the class's room as it was: the change still
// answers 100, and the next step still exceeds the expected count.
TEST(trkCMergeCutShort, ACancelledLaterMergeLeavesEachClassItsRoom) {
  const std::filesystem::path dir = TempDir("merge_cancel_room");
  const std::string part = (dir / "part.track").string(), model = (dir / "model.track").string();
  // Two classes: the first report comes before the merge finishes a step.
  ASSERT_NO_FATAL_FAILURE(WritePart(part, {3, 4}, true));
  for (const int cancelAt : {0, 1}) {
    SCOPED_TRACE("cancelled at report " + std::to_string(cancelAt));
    void* file = nullptr;
    void* track = NewTrack(model, 0, file);
    int three = 3, four = 4;
    ASSERT_EQ(trkSetTrackDetail(track, kExpected, 0, &three), trkOK);
    const int oil = AddClass(track, "Oil", {"x", "y", "d"});
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int t = 0; t < 3; ++t) ASSERT_EQ(Step(track, t, oil, 3, 0, true), trkOK);
    ASSERT_EQ(trkSetTrackDetail(track, kExpected, 0, &four), trkOK);
    int index = -1, one = 0;
    ASSERT_EQ(trkAddTimestep(track, Hour(3).c_str(), 3, &index), trkOK);
    ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &one), trkOK);
    ASSERT_EQ(trkModifyParticleTimestepValue(track, oil, one, 3, 0, 395.25), trkUNDEFINED);
    ASSERT_EQ(trkSaveTrack(track), trkOK);
    g_cancelAt = cancelAt;
    g_report = 0;
    EXPECT_EQ(MergeStored(track, part, &CancelAt), trkUNDEFINED);
    EXPECT_EQ(trkModifyParticleTimestepValue(track, oil, one, 3, 0, 395.25), trkUNDEFINED);
    const double values[] = {1.0, 2.0, 3.0};
    EXPECT_EQ(trkSetParticleTimestepValues(track, oil, one, 3, 0, values), trkUNDEFINED);
    EXPECT_EQ(trkAddTimestep(track, Hour(4).c_str(), 4, &index), trkUNDEFINED);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    const std::string stored = ByTime(model);
    // Step 3 holds no value of the model's (a class without room there has none).
    EXPECT_NE(stored.find("03:00:00 particle 1: -1e-35 -1e-35 -1e-35\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("395.25"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("04:00:00"), std::string::npos) << stored;
  }
}

// A model prepared for 3 steps and holding steps 0-2 merges a part of Oil
// and Ice that adds steps 3 and 4, cancelled before it finished a step or
// once it finished the step the model held. The track has room then for the
// steps it holds and nothing more of the part: after a class added, the
// expected count raised to 5 without preparing again and steps 3 and 4
// added, a value of any class at steps 3 and 4 answers 100, as without the
// merge, until the track is prepared again.
TEST(trkCMergeCutShort, ACancelledLaterMergeGivesBackTheRoomOfTheStepsItDidNotKeep) {
  const std::filesystem::path dir = TempDir("merge_cancel_room_back");
  const std::string model = (dir / "model.track").string();
  const struct {
    const char* name;
    std::vector<int> steps;
    int cancelAt;
  } kCases[] = {{"no step finished", {3, 4}, 1}, {"the held step finished", {2, 3, 4}, 2}};
  for (const auto& c : kCases)
    for (const int writeMode : {2, 0}) {
      SCOPED_TRACE(std::string(c.name) + ", write mode " + std::to_string(writeMode));
      const std::string part = (dir / "part.track").string();
      ASSERT_NO_FATAL_FAILURE(WritePart(part, c.steps, true));
      void* file = nullptr;
      void* track = NewTrack(model, writeMode, file);
      int three = 3, five = 5;
      ASSERT_EQ(trkSetTrackDetail(track, kExpected, 0, &three), trkOK);
      const int oil = AddClass(track, "Oil", {"x", "y", "d"});
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      for (int t = 0; t < 3; ++t) ASSERT_EQ(Step(track, t, oil, 3, 0, true), trkOK);
      g_cancelAt = c.cancelAt;
      g_report = 0;
      EXPECT_EQ(MergeStored(track, part, &CancelAt), trkUNDEFINED);
      int steps = 0;
      EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
      EXPECT_EQ(steps, 3);
      const int gas = AddClass(track, "Gas", {"x", "y", "d"});
      ASSERT_EQ(trkSetTrackDetail(track, kExpected, 0, &five), trkOK);
      int oilPid = 0, gasPid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, oil, 1, 0, &oilPid), trkOK);
      ASSERT_EQ(trkAddParticle(track, gas, 1, 0, &gasPid), trkOK);
      const double values[] = {1.0, 2.0, 3.0};
      for (int t = 3; t < 5; ++t) {
        int index = -1;
        ASSERT_EQ(trkAddTimestep(track, Hour(t).c_str(), t, &index), trkOK);
        EXPECT_EQ(trkSetParticleTimestepValues(track, oil, oilPid, t, 0, values), trkUNDEFINED)
            << "step " << t;
        EXPECT_EQ(trkSetParticleTimestepValues(track, gas, gasPid, t, 0, values), trkUNDEFINED)
            << "step " << t;
      }
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      EXPECT_EQ(trkSetParticleTimestepValues(track, oil, oilPid, 4, 0, values), trkOK);
      EXPECT_EQ(trkSetParticleTimestepValues(track, gas, gasPid, 4, 0, values), trkOK);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
    }
}

// A model written as it goes finalises step 0 before it has classes, then
// takes classes Oil and Ice, which have no part in step 0. A later merge of
// Oil and Ice at steps 1 and 2, cancelled once it finished step 1, keeps
// step 1 as a whole merge of it would: the finalise made again is that of
// step 1, the latest step inserted that the track keeps. The classes still
// have no particles at step 0, looked at after the merge, once step 2 is
// finalised, where a finalise of step 0 again made them take it and let it go.
TEST(trkCMergeCutShort, AFinaliseMadeAgainAfterACutShortMergeIsThatOfTheLastStepKept) {
  const std::filesystem::path dir = TempDir("merge_cut_finalise_again");
  const std::string part = (dir / "part.track").string(), model = (dir / "model.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePart(part, {1, 2}, true));
  void* file = nullptr;
  void* track = NewTrack(model, 2, file);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  int index = -1;
  ASSERT_EQ(trkAddTimestep(track, Hour(0).c_str(), 0, &index), trkOK);
  ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  const int oil = AddClass(track, "Oil", {"x", "y", "d"});
  const int ice = AddClass(track, "Ice", {"x", "y"});
  g_cancelAt = 2;
  g_report = 0;
  EXPECT_EQ(MergeStored(track, part, &CancelAt), trkUNDEFINED);
  int steps = 0;
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(steps, 2);
  const auto countsNoneAtStep0 = [&](const char* when) {
    for (const int cls : {oil, ice}) {
      int particles = -1;
      EXPECT_EQ(trkCountParticles(track, 0, cls, &particles), trkOK) << when << ", class " << cls;
      EXPECT_EQ(particles, 0) << when << ", class " << cls;
    }
  };
  countsNoneAtStep0("after the merge");
  EXPECT_EQ(trkFinaliseTimestep(track), trkOK);
  // The database expects the steps it holds after the merge: the model sets
  // its count again and prepares the track for it.
  int eight = 8;
  EXPECT_EQ(trkSetTrackDetail(track, kExpected, 0, &eight), trkOK);
  EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
  EXPECT_EQ(Step(track, 2, oil, 3, 0, true), trkOK);
  countsNoneAtStep0("after step 2");
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}
