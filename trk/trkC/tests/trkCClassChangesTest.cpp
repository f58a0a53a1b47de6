// Classes and variables added or removed after a writer may have stated them,
// through the C interface: each change is written whole (the file states it
// and reads back as set) or refused where it is made (100, the track as it
// was), and values are always read by the class's present number of
// variables, never past the caller's array.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverDB/tests/DatabaseHolder.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

enum EChange { E_REMOVE_VARIABLE, E_ADD_VARIABLE, E_REMOVE_CLASS, E_ADD_CLASS };
const char* const kChangeNames[] = {"a variable removed", "a variable added", "a class removed",
                                    "a class added"};
// When the change comes: before anything is written, after a save of no
// timestep, after the first timestep and a save.
enum EMoment { E_BEFORE, E_SAVED_BEFORE, E_AFTER };
const char* const kMomentNames[] = {"before the first step", "after a save before it",
                                    "after the first step and a save"};

// The value every variable takes, by its code: the file shows where it went.
double ValueOf(const std::string& code) {
  if (code == "x") return 9.01;
  if (code == "y") return 55.02;
  if (code == "d") return 111.5;
  if (code == "s") return 222.5;
  return 333.5;  // "w", the variable added
}

std::string Text(void* handle, int (*get)(void*, int, int, void**), int id) {
  TextBuffer buffer;
  void* text = buffer.ptr();
  EXPECT_EQ(get(handle, id, buffer.length(), &text), trkOK);
  return buffer.value();
}

int Variables(void* cls) {
  int n = -1;
  EXPECT_EQ(trkCountClassVariables(cls, &n), trkOK);
  return n;
}

// Adds class `name` with the variables of the codes, described "<code> of
// <name>"; the answer of trkAddParticleClass (nothing more is done unless 0).
int AddClass(void* track, const std::string& name, const std::vector<std::string>& codes) {
  void* cls = nullptr;
  int number = 0;
  const int rc = trkAddParticleClass(track, &cls, &number);
  if (rc != trkOK) return rc;
  EXPECT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), name.c_str()), trkOK);
  for (const std::string& code : codes) {
    void* variable = nullptr;
    int index = 0;
    EXPECT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
    EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, code + " of " + name), trkOK);
  }
  return rc;
}

// Particle 1 of every class at a new timestep, each value by its variable's
// code, from an array of exactly the class's number of variables.
void WriteStep(void* track) {
  int index = -1, classes = 0;
  ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
  ASSERT_EQ(trkCountParticleClass(track, &classes), trkOK);
  for (int position = 0; position < classes; ++position) {
    void* cls = nullptr;
    int number = 0, pid = 0;
    ASSERT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
    ASSERT_EQ(trkAddParticle(track, number, 1, 0, &pid), trkOK);
    const int n = Variables(cls);
    std::unique_ptr<double[]> values(new double[static_cast<size_t>(n)]);
    for (int k = 0; k < n; ++k) {
      void* variable = nullptr;
      ASSERT_EQ(trkGetClassVariableFromID(cls, k, &variable), trkOK);
      values[static_cast<size_t>(k)] = ValueOf(Text(variable, trkGetClassVariableDetail, 0x04C0000D));
    }
    ASSERT_EQ(trkSetParticleTimestepValues(track, number, pid, index, 0, values.get()), trkOK);
  }
  ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
}

// The classes and variables of a track, with the values of particle 1 at the
// last timestep: "Gas: x=9.01 y=55.02 ...; Oil: ...".
std::string Shape(void* track, bool withValues = true) {
  std::ostringstream out;
  int classes = 0, steps = 0;
  EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  for (int position = 0; position < classes; ++position) {
    void* cls = nullptr;
    int number = 0, pid = 0;
    EXPECT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
    out << Text(cls, reinterpret_cast<int (*)(void*, int, int, void**)>(trkGetParticleClassDetail),
                0x08C00001)
        << ":";
    const int n = Variables(cls);
    std::vector<double> values(static_cast<size_t>(n) + 1);
    double* address = values.data();
    EXPECT_EQ(trkGetPIDFromNumber(track, number, 1, 0, &pid), trkOK);
    if (steps > 0) {
      EXPECT_EQ(trkGetParticleTimestepValues(track, number, pid, steps - 1, 0, &address), trkOK);
    }
    for (int k = 0; k < n; ++k) {
      void* variable = nullptr;
      EXPECT_EQ(trkGetClassVariableFromID(cls, k, &variable), trkOK);
      out << " " << Text(variable, trkGetClassVariableDetail, 0x04C0000D);
      if (steps > 0 && withValues) out << "=" << values[static_cast<size_t>(k)];
    }
    out << "; ";
  }
  return out.str();
}

// Makes the change on the track; its answer.
int Change(void* track, EChange change) {
  void* gas = nullptr;
  EXPECT_EQ(trkGetParticleClassFromID(track, 1, &gas), trkOK);
  switch (change) {
    case E_REMOVE_VARIABLE:
      return trkRemoveClassVariable(gas, 2);  // "d", between y and s
    case E_ADD_VARIABLE: {
      void* variable = nullptr;
      int index = 0;
      const int rc = trkAddClassVariable(gas, &variable, &index);
      if (rc == trkOK) {
        EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, "w"), trkOK);
        EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, "w of Gas"), trkOK);
      }
      return rc;
    }
    case E_REMOVE_CLASS:
      return trkRemoveParticleClass(track, 2);
    case E_ADD_CLASS:
      return AddClass(track, "Ice", {"x", "y", "s"});
  }
  return -1;
}

// What the track holds once the change is taken, before the steps after it.
std::string Changed(EChange change) {
  switch (change) {
    case E_REMOVE_VARIABLE:
      return "Gas: x y s; Oil: x y d; ";
    case E_ADD_VARIABLE:
      return "Gas: x y d s w; Oil: x y d; ";
    case E_REMOVE_CLASS:
      return "Gas: x y d s; ";
    case E_ADD_CLASS:
      return "Gas: x y d s; Oil: x y d; Ice: x y s; ";
  }
  return "";
}

TEST(trkCClassChanges, WrittenWholeOrRefusedWhereMade) {
  struct Case {
    SWriter writer;
    // The answer of each change (by EChange) at each moment (by EMoment).
    int answers[3][4];
  };
  constexpr int Y = trkOK, N = 100;
  const Case cases[] = {
      // A class the database holds cannot change its variables nor go; a
      // new class goes in with the next step or save.
      {kDatabaseAsItGoes, {{Y, Y, Y, Y}, {N, N, N, Y}, {N, N, N, Y}}},
      {kDatabaseWhole, {{Y, Y, Y, Y}, {N, N, N, Y}, {N, N, N, Y}}},
      // The header is written with the first step or a save.
      {kXML, {{Y, Y, Y, Y}, {N, N, N, N}, {N, N, N, N}}},
      {kXMLCompact, {{Y, Y, Y, Y}, {N, N, N, N}, {N, N, N, N}}},
      {kCounts, {{Y, Y, Y, Y}, {N, N, N, N}, {N, N, N, N}}},
      {kCountsGrd0, {{Y, Y, Y, Y}, {N, N, N, N}, {N, N, N, N}}},
      {kGrd0, {{Y, Y, Y, Y}, {N, N, N, N}, {N, N, N, N}}},
      // The header is written with the first step.
      {kTextTable, {{Y, Y, Y, Y}, {Y, Y, Y, Y}, {N, N, N, N}}},
      {kInfoReport, {{Y, Y, Y, Y}, {Y, Y, Y, Y}, {N, N, N, N}}},
      // Written whole at each save or at the close.
      {kKML, {{Y, Y, Y, Y}, {Y, Y, Y, Y}, {Y, Y, Y, Y}}},
      {kStatistics, {{Y, Y, Y, Y}, {Y, Y, Y, Y}, {Y, Y, Y, Y}}},
  };
  const fs::path dir = TempDir("class_changes");
  for (const Case& c : cases) {
    for (const EMoment moment : {E_BEFORE, E_SAVED_BEFORE, E_AFTER}) {
      for (const EChange change : {E_REMOVE_VARIABLE, E_ADD_VARIABLE, E_REMOVE_CLASS, E_ADD_CLASS}) {
        const int answer = c.answers[moment][change];
        SCOPED_TRACE(std::string(c.writer.name) + ", " + kChangeNames[change] + " " + kMomentNames[moment]);
        const std::string name = (dir / "out.").string() + c.writer.extension;
        fs::remove_all(dir);
        fs::create_directories(dir);
        void* file = nullptr;
        void* track = nullptr;
        int number = 0;
        ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), c.writer.format, 0, &file),
                  trkOK);
        if (c.writer.writeMode >= 0) {
          int mode = c.writer.writeMode;
          ASSERT_EQ(trkSetFileOption(file, 2, sizeof mode, &mode), trkOK);
        }
        ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
        ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), trkOK);
        ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
        double length = 600.0;
        ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
        int expected = 4;
        ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
        ASSERT_EQ(AddClass(track, "Gas", {"x", "y", "d", "s"}), trkOK);
        ASSERT_EQ(AddClass(track, "Oil", {"x", "y", "d"}), trkOK);
        ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
        if (moment == E_AFTER) {
          ASSERT_NO_FATAL_FAILURE(WriteStep(track));
        }
        if (moment != E_BEFORE) {
          ASSERT_EQ(trkSaveTrack(track), trkOK);
        }
        const std::string before = Shape(track);
        EXPECT_EQ(Change(track, change), answer);
        if (answer != trkOK) {
          EXPECT_EQ(Shape(track), before);  // the track as it was
          EXPECT_EQ(trkGetLastErrorLocation() != 0, true);
        }
        // The steps after the change, with the class's present number of
        // values (an array of that length: a read past it is caught).
        ASSERT_NO_FATAL_FAILURE(WriteStep(track));
        ASSERT_NO_FATAL_FAILURE(WriteStep(track));
        const std::string held = Shape(track);
        // The track holds the change where it was taken, and the values
        // of the steps after it under their variables.
        EXPECT_EQ(Shape(track, false), answer == trkOK ? Changed(change) : "Gas: x y d s; Oil: x y d; ");
        EXPECT_NE(held.find(std::string("Gas: x=9.01 y=55.02")), std::string::npos);
        EXPECT_NE(held.find("s=222.5"), std::string::npos);
        EXPECT_EQ(trkSaveTrack(track), trkOK);
        EXPECT_EQ(trkRelaseTrack(&track), trkOK);
        EXPECT_EQ(trkReleaseFile(&file), trkOK);
        // The file states what the track holds.
        if (c.writer.format == kDatabase || c.writer.format == 0 || c.writer.format == 1) {
          WithStoredTrack(name, c.writer.format, [&](void* stored) {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(Shape(stored), held);
          });
          continue;
        }
        if (c.writer.format == 12 || c.writer.format == 14) continue;
        const std::string bytes = ReadBytes(name);
        // The counts name the classes only; the other formats their variables.
        const bool variables = c.writer.format != 11;
        const bool taken = answer == trkOK;
        if (change == E_REMOVE_CLASS) {
          EXPECT_EQ(bytes.find("Oil") == std::string::npos, taken);
        }
        if (change == E_ADD_CLASS) {
          EXPECT_EQ(bytes.find("Ice") != std::string::npos, taken);
        }
        if (variables && change == E_REMOVE_VARIABLE) {
          EXPECT_EQ(bytes.find("d of Gas") == std::string::npos, taken);
        }
        if (variables && change == E_ADD_VARIABLE) {
          EXPECT_EQ(bytes.find("w of Gas") != std::string::npos, taken);
        }
        // The values stand under their variables: s keeps its value, and the
        // value of a removed d is nowhere (the Oil class has its own d).
        if (c.writer.format == 3 || c.writer.format == 10 || c.writer.format == 15) {
          EXPECT_NE(bytes.find("222.5"), std::string::npos);
          if (change == E_ADD_VARIABLE) {
            EXPECT_EQ(bytes.find("333.5") != std::string::npos, taken);
          }
        }
      }
    }
  }
}

// A database written as it goes keeps one finalised step of every class in
// memory, of a class added after the first step as of the others: a value of
// an earlier step of either can no longer be read (100), the latest one can.
TEST(trkCClassChanges, ALateClassKeepsOneFinalisedStepInMemoryAsTheOthers) {
  const fs::path dir = TempDir("late_class_window");
  const std::string name = (dir / "out.track").string();
  void* file = nullptr;
  void* track = nullptr;
  int number = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file), trkOK);
  int asItGoes = kDatabaseAsItGoes.writeMode;
  ASSERT_EQ(trkSetFileOption(file, 2, sizeof asItGoes, &asItGoes), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
  int expected = 4;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  ASSERT_EQ(AddClass(track, "Gas", {"x", "y"}), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  ASSERT_NO_FATAL_FAILURE(WriteStep(track));
  ASSERT_EQ(AddClass(track, "Ice", {"x", "y"}), trkOK);
  for (int step = 1; step < 4; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
  for (const int cls : {1, 2}) {
    SCOPED_TRACE(cls == 1 ? "a class from the start" : "a class added after the first step");
    double values[2] = {0, 0};
    double* address = values;
    EXPECT_EQ(trkGetParticleTimestepValues(track, cls, 1, 1, 0, &address), trkUNDEFINED);
    EXPECT_EQ(trkGetParticleTimestepValues(track, cls, 1, 3, 0, &address), trkOK);
    EXPECT_EQ(values[1], 55.02);
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
  WithStoredTrack(name, kDatabase, [](void* stored) {
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Shape(stored), "Gas: x=9.01 y=55.02; Ice: x=9.01 y=55.02; ");
  });
}

// A new file `name` (any earlier one removed) of the writer, holding a new track.
void NewTrack(const std::string& name, const SWriter& writer, void*& file, void*& track) {
  fs::remove(name);
  ASSERT_NO_FATAL_FAILURE(CreateFor(name, writer, file));
  int number = 0;
  ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
}

// The numbers of a track's classes, in class order: "1 3".
std::string Numbers(void* track) {
  std::string numbers;
  int classes = 0;
  EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
  for (int position = 0; position < classes; ++position) {
    void* cls = nullptr;
    int number = 0;
    EXPECT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
    numbers += (numbers.empty() ? "" : " ") + std::to_string(number);
  }
  return numbers;
}

// A class removed before it is written, whatever its place and whether the
// track was prepared before: the classes left are prepared (their numbers
// keep the gap), take values, are written and read back with them. The
// database numbers the classes it reads from 1; an XML file states the
// writer's numbers, and a class added to the track read takes a new one.
TEST(trkCClassChanges, AClassRemovedBeforeItIsWrittenLeavesTheOthersWorking) {
  struct SRemoval {
    const char* name;
    bool preparedBefore;
    int removed;
    const char* held;     // what the track holds and the file reads back
    const char* numbers;  // the numbers the writer's track gives them
  };
  const SRemoval removals[] = {
      {"the middle class removed before the preparation", false, 2,
       "Oil: x=9.01 y=55.02 d=111.5; Ice: x=9.01 y=55.02 s=222.5; ", "1 3"},
      {"the first class removed before the preparation", false, 1,
       "Gas: x=9.01 y=55.02 s=222.5; Ice: x=9.01 y=55.02 s=222.5; ", "2 3"},
      {"the middle class removed between two preparations", true, 2,
       "Oil: x=9.01 y=55.02 d=111.5; Ice: x=9.01 y=55.02 s=222.5; ", "1 3"},
  };
  const fs::path dir = TempDir("class_removed_early");
  for (const SWriter& writer : {kDatabaseAsItGoes, kDatabaseWhole, kXML, kXMLCompact}) {
    for (const SRemoval& removal : removals) {
      SCOPED_TRACE(std::string(writer.name) + ", " + removal.name);
      const std::string name = (dir / "out.").string() + writer.extension;
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_NO_FATAL_FAILURE(NewTrack(name, writer, file, track));
      int expected = 3;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
      ASSERT_EQ(AddClass(track, "Oil", {"x", "y", "d"}), trkOK);
      ASSERT_EQ(AddClass(track, "Gas", {"x", "y", "s"}), trkOK);
      ASSERT_EQ(AddClass(track, "Ice", {"x", "y", "s"}), trkOK);
      if (removal.preparedBefore) {
        ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      }
      ASSERT_EQ(trkRemoveParticleClass(track, removal.removed), trkOK);
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      EXPECT_EQ(Numbers(track), removal.numbers);
      for (int step = 0; step < 2; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
      EXPECT_EQ(Shape(track), removal.held);
      EXPECT_EQ(trkSaveTrack(track), trkOK);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
      const bool database = writer.format == kDatabase;
      WithStoredTrack(name, writer.format, [&](void* stored) {
        ASSERT_NE(stored, nullptr);
        int steps = 0;
        EXPECT_EQ(trkCountTimesteps(stored, &steps), trkOK);
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(Shape(stored), removal.held);
        EXPECT_EQ(Numbers(stored), database ? "1 2" : removal.numbers);
        // The track read goes on: prepared, given a class of a number of its own.
        EXPECT_EQ(trkPrepareDataAccess(stored), trkOK);
        EXPECT_EQ(AddClass(stored, "Tar", {"x"}), trkOK);
        const int next = database ? 3 : 4;
        EXPECT_EQ(Numbers(stored),
                  std::string(database ? "1 2" : removal.numbers) + " " + std::to_string(next));
        void* tar = nullptr;
        EXPECT_EQ(trkGetParticleClassFromID(stored, next, &tar), trkOK);
      });
    }
  }
}

// A class added and prepared, the step's finalise refused (5) while a second
// program holds the file, then the class removed: the finalise made again
// answers 5 while the file is held (also in the way that lets no statement
// read the schema the refused one began to change) and then writes the step's
// rows of the classes left, as does the next step.
TEST(trkCClassChanges, AClassRemovedAfterARefusedFinaliseLeavesTheStepToWrite) {
  using trkdbhold::EHold;
  const fs::path dir = TempDir("finalise_refused_late_class");
  const std::string name = (dir / "out.track").string();
  // The finalise made again once more while the file is held (exclusively),
  // before it is made free, or at once free.
  for (const bool heldAgain : {false, true}) {
    SCOPED_TRACE(heldAgain ? "held again" : "free at once");
    fs::remove(name);
    // Started before the file is opened: one forked later would take this
    // program's own locks on it.
    trkdbhold::CLaterHolder first(name, EHold::kRead);
    trkdbhold::CLaterHolder again(name, EHold::kExclusive);
    void* file = nullptr;
    void* track = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewTrack(name, kDatabaseAsItGoes, file, track));
    int expected = 3, index = -1;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    ASSERT_EQ(AddClass(track, "Gas", {"x", "y"}), trkOK);
    ASSERT_EQ(AddClass(track, "Oil", {"x", "y"}), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    ASSERT_EQ(AddClass(track, "Ice", {"x", "y", "s"}), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    const double values[] = {1.5, 2.5, 3.5};
    for (const int cls : {1, 2, 3}) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, cls, 7, 0, &pid), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, cls, pid, index, 0, values), trkOK);
    }
    ASSERT_TRUE(first.Take());
    EXPECT_EQ(trkFinaliseTimestep(track), trkFILE_IN_USE);
    first.Free();
    ASSERT_EQ(trkRemoveParticleClass(track, 3), trkOK);
    if (heldAgain) {
      ASSERT_TRUE(again.Take());
      EXPECT_EQ(trkFinaliseTimestep(track), trkFILE_IN_USE) << "location " << trkGetLastErrorLocation();
      again.Free();
    }
    EXPECT_EQ(trkFinaliseTimestep(track), trkOK) << "location " << trkGetLastErrorLocation();
    ASSERT_NO_FATAL_FAILURE(WriteStep(track));
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    WithStoredTrack(name, kDatabase, [](void* stored) {
      ASSERT_NE(stored, nullptr);
      const std::string held = Dump(stored);
      EXPECT_EQ(held.rfind("2 classes, 2 steps\n", 0), 0u) << held;
      for (const char* row : {"class 1 Gas, 2 variables\n  step 0 particle 7: 1.5 2.5\n",
                              "class 2 Oil, 2 variables\n  step 0 particle 7: 1.5 2.5\n"})
        EXPECT_NE(held.find(row), std::string::npos) << held;
    });
  }
}

// A database written as it goes: a class added after some steps were written
// has no particles at them (it counts 0 there), and takes values there as a
// change to a written step, which reaches the file; the classes that held
// those steps have let them go (100).
TEST(trkCClassChanges, ALateClassTakesValuesAtTheStepsWrittenBeforeIt) {
  const fs::path dir = TempDir("late_class_earlier_steps");
  const std::string name = (dir / "out.track").string();
  const struct {
    const char* what;
    int stepsAfter;  // steps written after the class came, before its values
  } cases[] = {{"before a step writes the class", 0}, {"after a step wrote the class", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    void* file = nullptr;
    void* track = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewTrack(name, kDatabaseAsItGoes, file, track));
    ASSERT_EQ(AddClass(track, "Gas", {"x", "y"}), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int step = 0; step < 3; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
    ASSERT_EQ(AddClass(track, "Ice", {"x", "y"}), trkOK);
    for (int step = 0; step < c.stepsAfter; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
    int pid = 0, count = -1;
    ASSERT_EQ(trkAddParticle(track, 2, 7, 0, &pid), trkOK);
    EXPECT_EQ(trkCountParticles(track, 0, 2, &count), trkOK);
    EXPECT_EQ(count, 0);
    const double values[] = {1.5, 2.5};
    EXPECT_EQ(trkSetParticleTimestepValues(track, 2, pid, 0, 0, values), trkOK);
    EXPECT_EQ(trkCountParticles(track, 0, 2, &count), trkOK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(trkModifyParticleTimestepValue(track, 2, pid, 0, 1, 3.5), trkOK);
    EXPECT_EQ(trkSetParticleTimestepValues(track, 1, 1, 0, 0, values), trkUNDEFINED);
    EXPECT_EQ(trkCountParticles(track, 0, 1, &count), trkUNDEFINED);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    WithStoredTrack(name, kDatabase, [](void* stored) {
      ASSERT_NE(stored, nullptr);
      const std::string held = Dump(stored);
      EXPECT_NE(held.find("class 2 Ice, 2 variables\n  step 0 particle 7: 1.5 3.5\n"), std::string::npos)
          << held;
      EXPECT_NE(held.find("class 1 Gas, 2 variables\n  step 0 particle 1: 9.01 55.02\n"), std::string::npos)
          << held;
    });
  }
}

// A class added to a prepared track has room for the steps the track was
// prepared for, as the classes prepared with it have, also once the expected
// count was lowered (as a merge leaves it) and raised again within that room,
// and also when the classes prepared with it are gone.
TEST(trkCClassChanges, AClassAddedLaterHasTheRoomTheTrackWasPreparedWith) {
  const fs::path dir = TempDir("late_class_room");
  const std::string name = (dir / "out.track").string();
  const struct {
    const char* what;
    bool removeFirst;
  } cases[] = {{"beside the class prepared with the track", false},
               {"in place of the class prepared with the track", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    void* file = nullptr;
    void* track = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewTrack(name, kDatabaseWhole, file, track));
    int expected = 10;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    ASSERT_EQ(AddClass(track, "Gas", {"x", "y"}), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    ASSERT_NO_FATAL_FAILURE(WriteStep(track));
    expected = 2;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    if (c.removeFirst) {
      ASSERT_EQ(trkRemoveParticleClass(track, 1), trkOK);
    }
    ASSERT_EQ(AddClass(track, "Ice", {"x", "y"}), trkOK);
    expected = 5;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    for (int step = 1; step < 5; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
    EXPECT_EQ(trkSaveTrack(track), trkOK);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    WithStoredTrack(name, kDatabase, [](void* stored) {
      ASSERT_NE(stored, nullptr);
      const std::string held = Dump(stored);
      EXPECT_NE(held.find("Ice, 2 variables\n  step 1 particle 1: 9.01 55.02\n"
                          "  step 2 particle 1: 9.01 55.02\n  step 3 particle 1: 9.01 55.02\n"
                          "  step 4 particle 1: 9.01 55.02\n"),
                std::string::npos)
          << held;
    });
  }
}

// A class added once the expected count was raised past the count the track
// was prepared for, with no preparation since, has room for the raised count:
// its values at a step past the prepared count reach the file also where the
// file takes the whole track at a save or at its end, as they do in a track
// prepared for that count from the start.
TEST(trkCClassChanges, ALateClassStepPastThePreparedCountReachesAWholeTrackWrite) {
  const fs::path dir = TempDir("late_class_past_prepared");
  const struct {
    const SWriter& writer;
    bool early;     // the count raised and the class added before the first step (the
                    // formats whose header lists the classes take no class after it)
    bool finalise;  // the step past the prepared count before the end
    bool save;      // a save before the end
  } cases[] = {{kDatabaseWhole, false, true, true},
               {kDatabaseWhole, false, false, false},
               {kDatabaseAsItGoes, false, false, true},
               {kStatistics, false, true, false},
               {kKML, false, true, false},
               {kKML, false, false, false},
               {kTextTable, true, true, false},
               {kTextTable, true, false, false},
               {kCounts, true, true, false},
               {kCounts, true, false, false},
               {kCountsGrd0, true, true, false},
               {kCountsGrd0, true, false, false},
               {kGrd0, true, true, false},
               {kGrd0, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer.name) + (c.early ? ", early" : "") +
                 (c.finalise ? ", finalised" : ", not finalised") + (c.save ? ", saved" : ", not saved"));
    std::map<std::string, std::string> written[2];
    for (const bool raised : {false, true}) {
      // One folder for both: the statistics name their file.
      const fs::path folder = dir / "out";
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::string name = (folder / ("out." + std::string(c.writer.extension))).string();
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_NO_FATAL_FAILURE(NewTrack(name, c.writer, file, track));
      if (c.writer.format == kStatistics.format || c.writer.format == kTextTable.format ||
          c.writer.format == kCounts.format) {
        int off = 0;
        ASSERT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
      }
      ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
      int expected = raised ? 2 : 3;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
      ASSERT_EQ(AddClass(track, "Gas", {"x", "y"}), trkOK);
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      for (int step = 0; step < 2 && !c.early; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
      expected = 3;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
      ASSERT_EQ(AddClass(track, "Ice", {"x", "y"}), trkOK);
      for (int step = 0; step < 2 && c.early; ++step) ASSERT_NO_FATAL_FAILURE(WriteStep(track));
      int index = -1, pid = 0;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      ASSERT_EQ(trkAddParticle(track, 2, 1, 0, &pid), trkOK);
      const double values[] = {ValueOf("x"), ValueOf("y")};
      ASSERT_EQ(trkSetParticleTimestepValues(track, 2, pid, index, 0, values), trkOK);
      if (c.finalise) {
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      if (c.save) {
        ASSERT_EQ(trkSaveTrack(track), trkOK);
      }
      ASSERT_EQ(trkRelaseTrack(&track), trkOK);
      ASSERT_EQ(trkReleaseFile(&file), trkOK);
      if (c.writer.format != kDatabase) {
        written[raised] = Files(folder);
        continue;
      }
      WithStoredTrack(name, kDatabase, [&](void* stored) {
        ASSERT_NE(stored, nullptr);
        written[raised]["track"] = Dump(stored);
      });
      EXPECT_NE(written[raised]["track"].find("Ice, 2 variables\n  step 2 particle 1: 9.01 55.02\n"),
                std::string::npos)
          << written[raised]["track"];
    }
    EXPECT_EQ(written[true], written[false]);
  }
}

// A class of a track read from a file of no steps stores a variable added to
// it at once, as it does in a file with steps, also when it was read without
// variables or had them all removed.
TEST(trkCClassChanges, AReadClassOfAFileOfNoStepsStoresAVariableAddedAtOnce) {
  const fs::path dir = TempDir("read_class_no_steps");
  const struct {
    const char* what;
    std::vector<std::string> codes;  // the class's variables in the file, all removed once read
  } cases[] = {{"read without variables", {}}, {"its variables removed once read", {"x", "y"}}};
  for (const SWriter* writer : {&kDatabaseWhole, &kXML}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(writer->name) + ", " + c.what);
      const std::string name = (dir / ("out." + std::string(writer->extension))).string();
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_NO_FATAL_FAILURE(NewTrack(name, *writer, file, track));
      ASSERT_EQ(AddClass(track, "Gas", c.codes), trkOK);
      ASSERT_EQ(trkSaveTrack(track), trkOK);
      ASSERT_EQ(trkRelaseTrack(&track), trkOK);
      ASSERT_EQ(trkReleaseFile(&file), trkOK);
      WithStoredTrack(name, writer->format, [&](void* read) {
        ASSERT_NE(read, nullptr);
        void* cls = nullptr;
        int number = 0;
        ASSERT_EQ(trkGetnthParticleClass(read, 0, &number, &cls), trkOK);
        for (size_t k = 0; k < c.codes.size(); ++k) ASSERT_EQ(trkRemoveClassVariable(cls, 0), trkOK);
        void* variable = nullptr;
        int index = -1;
        ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
        EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, "speed"), trkOK);
        EXPECT_EQ(Variables(cls), 1);
      });
    }
  }
}

// A track read from its file, its classes or variables changed in memory:
// every step read afterwards, on demand or read before, holds the file's
// values under the track's present classes and variables, each variable by
// the file's variable it came from (renamed or not), never by position or
// code. A variable added has no value, a class removed gives its rows to no
// other, and a class added takes its variables and reads no rows.
namespace readchange {

struct SFileClass {
  const char* name;
  std::vector<std::string> codes;
  std::vector<unsigned> particles;
};
const SFileClass kFileClasses[] = {{"Gas", {"x", "y", "d", "s"}, {1, 2, 3}},
                                   {"Oil", {"x", "y", "d"}, {4, 5}}};
constexpr int kSteps = 3;

double FileValue(size_t cls, const std::string& code, unsigned particle, int step) {
  const double base = code == "x" ? 0.25 : code == "y" ? 0.5 : code == "d" ? 0.75 : 0.125;
  return base + 100.0 * static_cast<double>(cls) + 10.0 * particle + step;
}

void WriteFile(const std::string& name, int format) {
  void* file = nullptr;
  void* track = nullptr;
  int number = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  int expected = kSteps;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  for (const SFileClass& c : kFileClasses) ASSERT_EQ(AddClass(track, c.name, c.codes), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int step = 0; step < kSteps; ++step) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (size_t c = 0; c < std::size(kFileClasses); ++c) {
      for (const unsigned particle : kFileClasses[c].particles) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, static_cast<int>(c + 1), particle, 0, &pid), trkOK);
        std::vector<double> values;
        for (const std::string& code : kFileClasses[c].codes)
          values.push_back(FileValue(c, code, particle, step));
        ASSERT_EQ(trkSetParticleTimestepValues(track, static_cast<int>(c + 1), pid, index, 0, values.data()),
                  trkOK);
      }
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// A class the track holds after the change: its number and name, the file's
// class it was read from (-1: none) and, per variable, the file's variable
// code its values come from ("": none).
struct SPresent {
  int number;
  const char* name;
  int fileClass;
  std::vector<std::string> from;
};

// What Dump (trkCTrackFiles.h) reads of such a track.
std::string Expected(const std::vector<SPresent>& classes) {
  std::ostringstream out;
  out << classes.size() << " classes, " << kSteps << " steps\n";
  for (const SPresent& c : classes) {
    out << "class " << c.number << " " << c.name << ", " << c.from.size() << " variables\n";
    if (c.fileClass < 0) continue;
    const size_t f = static_cast<size_t>(c.fileClass);
    for (int step = 0; step < kSteps; ++step)
      for (const unsigned particle : kFileClasses[f].particles) {
        out << "  step " << step << " particle " << particle << ":";
        for (const std::string& code : c.from)
          out << " " << (code.empty() ? -1e-35 : FileValue(f, code, particle, step));
        out << "\n";
      }
  }
  return out.str();
}

void* Class(void* track, int number) {
  void* cls = nullptr;
  EXPECT_EQ(trkGetParticleClassFromID(track, number, &cls), trkOK);
  return cls;
}

void* Variable(void* cls, int index) {
  void* variable = nullptr;
  EXPECT_EQ(trkGetClassVariableFromID(cls, index, &variable), trkOK);
  return variable;
}

int AddVariable(void* cls, const std::string& code) {
  void* variable = nullptr;
  int index = 0;
  const int rc = trkAddClassVariable(cls, &variable, &index);
  if (rc == trkOK) {
    EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  return rc;
}

struct SChange {
  const char* name;
  std::function<std::vector<int>(void* track)> make;  // the answer of each call
  std::vector<SPresent> after;
};

const std::vector<SChange>& Changes() {
  static const std::vector<SChange> changes = {
      {"a variable removed",
       [](void* t) { return std::vector<int>{trkRemoveClassVariable(Class(t, 1), 0)}; },
       {{1, "Gas", 0, {"y", "d", "s"}}, {2, "Oil", 1, {"x", "y", "d"}}}},
      {"a variable added",
       [](void* t) { return std::vector<int>{AddVariable(Class(t, 1), "w")}; },
       {{1, "Gas", 0, {"x", "y", "d", "s", ""}}, {2, "Oil", 1, {"x", "y", "d"}}}},
      {"the first class removed",
       [](void* t) { return std::vector<int>{trkRemoveParticleClass(t, 1)}; },
       {{2, "Oil", 1, {"x", "y", "d"}}}},
      {"a class added",
       [](void* t) {
         return std::vector<int>{AddClass(t, "Ice", {"x", "y", "s"})};
       },
       {{1, "Gas", 0, {"x", "y", "d", "s"}}, {2, "Oil", 1, {"x", "y", "d"}}, {3, "Ice", -1, {"", "", ""}}}},
      // d renamed, y removed and a new variable given the old code d: the
      // values follow the variable, not its code or place.
      {"a variable renamed, one removed and one added under the old code",
       [](void* t) {
         return std::vector<int>{
             SetText(Variable(Class(t, 1), 2), trkSetClassVariableDetail, 0x04C0000D, "depth"),
             trkRemoveClassVariable(Class(t, 1), 1), AddVariable(Class(t, 1), "d"),
             trkRemoveClassVariable(Class(t, 2), 2)};
       },
       {{1, "Gas", 0, {"x", "d", "s", ""}}, {2, "Oil", 1, {"x", "y"}}}},
  };
  return changes;
}

}  // namespace readchange

TEST(trkCClassChanges, ATrackReadAndChangedInMemoryReadsEveryStepAsTheFileHoldsIt) {
  using namespace readchange;
  struct SReader {
    const char* name;
    int format;
    const char* extension;
    int readMode;  // file option 1: 1 on demand, 0 whole, -1 the format's own
  };
  const SReader readers[] = {{"database, read on demand", kDatabase, "track", 1},
                             {"database, read whole", kDatabase, "track", 0},
                             {"XML", 0, "xml", -1}};
  const fs::path dir = TempDir("read_changes");
  for (const SReader& reader : readers) {
    const std::string name = (dir / "in.").string() + reader.extension;
    ASSERT_NO_FATAL_FAILURE(WriteFile(name, reader.format));
    for (const SChange& change : Changes()) {
      SCOPED_TRACE(std::string(reader.name) + ", " + change.name);
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), reader.format, 1, 0, &file), trkOK);
      if (reader.readMode >= 0) {
        int mode = reader.readMode;
        ASSERT_EQ(trkSetFileOption(file, 1, sizeof mode, &mode), trkOK);
      }
      ASSERT_EQ(trkOpenTrack(file, 1, &track), trkOK);
      // The first step is read before the change, the later ones after it.
      for (int number = 1; number <= 2; ++number) {
        int count = 0;
        EXPECT_EQ(trkCountParticles(track, 0, number, &count), trkOK);
      }
      for (const int answer : change.make(track)) EXPECT_EQ(answer, trkOK);
      EXPECT_EQ(Dump(track), Expected(change.after));
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
    }
  }
}

}  // namespace
