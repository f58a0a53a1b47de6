// Changes a track takes after it was saved, through the C interface: every
// writer either states the change in its file (at the next save) or refuses
// it where it is made, so that no call answers 0 for a change that never
// reaches the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverPCount/tests/Grd0Reader.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

constexpr double kChanged = 123.5;

// A new file of the writer with its track added.
struct SFile {
  SFile(const fs::path& dir, const SWriter& writer) : name((dir / "out.").string() + writer.extension) {
    fs::remove(name);
    EXPECT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), writer.format, 0, &file), trkOK);
    if (writer.writeMode >= 0) {
      int mode = writer.writeMode;
      EXPECT_EQ(trkSetFileOption(file, 2, sizeof mode, &mode), trkOK);
    }
    if (writer.format == 10 || writer.format == 13) {
      int off = 0;
      EXPECT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
    }
    int number = 0;
    EXPECT_EQ(trkAddTrack(file, &track, &number), trkOK);
  }
  ~SFile() {
    if (track) trkRelaseTrack(&track);
    if (file) trkReleaseFile(&file);
  }
  void Release() {
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    track = file = nullptr;
  }
  std::string name;
  void* file = nullptr;
  void* track = nullptr;
};

// Header and class "Drifters" of the variables x, y and v, prepared unless
// told otherwise.
void WriteHeader(void* track, bool prepare = true) {
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "engine one"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 600.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = 4;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  void* cls = nullptr;
  int number = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  for (const char* code : {"x", "y", "v"}) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, std::string("first ") + code), trkOK);
  }
  if (prepare) {
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  }
}

// Steps 0 and 1 of particles 1 and 2, each finalised.
void WriteSteps(void* track) {
  for (int t = 0; t < 2; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (unsigned p = 1; p <= 2; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, 1, p, 0, &pid), trkOK);
      const double values[] = {9.0 + 0.01 * p + 0.002 * t, 55.0 + 0.001 * t, 10.25 * p + t};
      ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
}

// A file of the writer holding the header and both steps, saved and released.
void WriteFile(const fs::path& dir, const SWriter& writer, std::string& name) {
  SFile f(dir, writer);
  name = f.name;
  ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
  ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
  ASSERT_EQ(trkSaveTrack(f.track), trkOK);
  f.Release();
}

// Value v of particle 1 at step 1, as the track holds it.
double HeldValue(void* track) {
  double values[3] = {};
  double* out = values;
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, 1, 1, 0, &out), trkOK);
  return values[2];
}

double StoredValue(const std::string& name) {
  double value = 0.0;
  WithStoredTrack(name, kDatabase, [&](void* track) {
    if (track) value = HeldValue(track);
  });
  return value;
}

// A database saved before the track was prepared (its header and class, no
// step yet) and written on after the preparation reads back whole and step
// by step, every value where it was set.
TEST(trkCChangesAfterSave, ASaveBeforeThePreparation) {
  const fs::path dir = TempDir("save_before_prepare");
  for (const SWriter& writer : {kDatabaseAsItGoes, kDatabaseWhole}) {
    SCOPED_TRACE(writer.name);
    std::string name;
    {
      SFile f(dir, writer);
      name = f.name;
      ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track, false));
      ASSERT_EQ(trkSaveTrack(f.track), trkOK);
      ASSERT_EQ(trkPrepareDataAccess(f.track), trkOK);
      ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
      ASSERT_EQ(trkSaveTrack(f.track), trkOK);
      f.Release();
    }
    for (int whole : {0, 1}) {
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 1, 0, &file), trkOK);
      int option = whole ? 0 : 1;
      ASSERT_EQ(trkSetFileOption(file, 1, sizeof option, &option), trkOK);
      EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK) << "read " << (whole ? "whole" : "on demand");
      if (track) {
        EXPECT_EQ(HeldValue(track), 10.25 + 1);
        trkRelaseTrack(&track);
      }
      trkReleaseFile(&file);
    }
  }
}

// A value changed after its step was saved: the formats that rewrite what
// they wrote (the database's rows, KML's document) write it at the next save,
// and the formats that write a step once refuse it. After the file is closed,
// the save answers 100.
TEST(trkCChangesAfterSave, AValueChangedAfterItsStepWasSaved) {
  struct Case {
    SWriter writer;
    bool closeBetween;
    int modify, save;
    bool stated;  // the file holds the changed value
  };
  const Case cases[] = {
      {kDatabaseAsItGoes, false, trkOK, trkOK, true},
      {kDatabaseWhole, false, trkOK, trkOK, true},
      {kKML, false, trkOK, trkOK, true},
      {kDatabaseAsItGoes, true, trkOK, 100, false},
      {kDatabaseWhole, true, trkOK, 100, false},
      {kKML, true, trkOK, 100, false},
      {kXML, false, 100, trkOK, false},
      {kXMLCompact, false, 100, trkOK, false},
      {kTextTable, false, 100, trkOK, false},
  };
  const fs::path dir = TempDir("value_after_save");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.writer.name) + (c.closeBetween ? ", file closed between" : ""));
    SFile f(dir, c.writer);
    ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
    ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
    ASSERT_EQ(trkSaveTrack(f.track), trkOK);
    if (c.closeBetween) {
      ASSERT_EQ(trkCloseFile(f.file), trkOK);
    }
    const double before = HeldValue(f.track);
    EXPECT_EQ(trkModifyParticleTimestepValue(f.track, 1, 1, 1, 2, kChanged), c.modify);
    // A refused change leaves the value as it was.
    EXPECT_EQ(HeldValue(f.track), c.modify == trkOK ? kChanged : before);
    EXPECT_EQ(trkSaveTrack(f.track), c.save);
    // A database states it with the save: another connection reads it before the release.
    if (c.writer.format == kDatabase && c.stated) {
      EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE V2 = 123.5"), "1");
    }
    f.Release();
    if (c.writer.format == kDatabase) {
      EXPECT_EQ(StoredValue(f.name), c.stated ? kChanged : before);
    } else {
      EXPECT_EQ(ReadBytes(f.name).find("123.5") != std::string::npos, c.stated);
    }
  }
}

// Values set again into a timestep already written take the way of a value
// changed there: the formats that rewrite what they wrote state them at the
// next save, the formats that write a timestep once refuse them where they
// are set, and the track keeps what it had; also once the track is prepared
// again (as a model does that expects more steps), which keeps what its file
// holds.
TEST(trkCChangesAfterSave, ValuesSetIntoAWrittenTimestep) {
  struct Case {
    SWriter writer;
    int set;
  };
  // The counts (and grd0's particle files, named from them) state the
  // particles of a step once, at its finalise.
  const Case cases[] = {{kDatabaseAsItGoes, trkOK},
                        {kDatabaseWhole, trkOK},
                        {kKML, trkOK},
                        {kXML, 100},
                        {kXMLCompact, 100},
                        {kTextTable, 100},
                        {kCounts, 100},
                        {kCountsGrd0, 100},
                        {kGrd0, 100}};
  const fs::path dir = TempDir("values_after_save");
  for (const bool preparedAgain : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.writer.name) + (preparedAgain ? ", prepared again" : ""));
      SFile f(dir, c.writer);
      ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
      ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
      ASSERT_EQ(trkSaveTrack(f.track), trkOK);
      if (preparedAgain) {
        ASSERT_EQ(trkPrepareDataAccess(f.track), trkOK);
      }
      const double before = HeldValue(f.track);
      // Particle 3 is new at step 1: a refused set must not add it either.
      int pid = 0;
      ASSERT_EQ(trkAddParticle(f.track, 1, 3, 0, &pid), trkOK);
      const double values[] = {9.5, 55.5, kChanged};
      EXPECT_EQ(trkSetParticleTimestepValues(f.track, 1, pid, 1, 0, values), c.set);
      int count = 0;
      EXPECT_EQ(trkCountParticles(f.track, 1, 1, &count), trkOK);
      EXPECT_EQ(count, c.set == trkOK ? 3 : 2);
      EXPECT_EQ(HeldValue(f.track), before);
      EXPECT_EQ(trkSaveTrack(f.track), trkOK);
      f.Release();
      if (c.writer.format == kDatabase) {
        WithStoredTrack(f.name, kDatabase, [&](void* track) {
          ASSERT_NE(track, nullptr);
          double held[3] = {};
          double* out = held;
          EXPECT_EQ(trkGetParticleTimestepValues(track, 1, 3, 1, 0, &out), trkOK);
          EXPECT_EQ(held[2], kChanged);
        });
      } else if (c.set == trkOK) {
        EXPECT_NE(ReadBytes(f.name).find("123.5"), std::string::npos);
      } else {
        EXPECT_EQ(ReadBytes(f.name).find("123.5"), std::string::npos);
      }
      if (c.writer.format == kCounts.format) {
        EXPECT_NE(ReadBytes(f.name).find("\n1, 2024-03-01 00:10:00, 2\n"), std::string::npos)
            << ReadBytes(f.name);
      }
      if (c.writer.format == kCountsGrd0.format) {
        const Grd0Content counts = ReadGrd0(f.name);
        ASSERT_EQ(counts.values.size(), 2u);
        EXPECT_EQ(counts.values[1], std::vector<float>{2.0f});
      }
      if (c.writer.format == kGrd0.format) {
        // Particle 3 was added to the class, and has no value at any step.
        const Grd0Content third = ReadGrd0((dir / "out_Drifters_N3.grd0").string());
        ASSERT_EQ(third.values.size(), 2u);
        for (const std::vector<float>& step : third.values)
          EXPECT_EQ(step, std::vector<float>(3, static_cast<float>(1e-35)));
      }
    }
}

// The particle files of format 14 are written when the file closes: a value
// changed in a step already written reaches them, and so do values set again
// into it, which replace the particle's values there and leave the count.
TEST(trkCChangesAfterSave, Grd0ParticleFilesAfterAChangeToAWrittenStep) {
  const fs::path dir = TempDir("grd0_after_save");
  SFile f(dir, kGrd0);
  ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
  ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
  ASSERT_EQ(trkSaveTrack(f.track), trkOK);
  EXPECT_EQ(trkModifyParticleTimestepValue(f.track, 1, 1, 1, 2, kChanged), trkOK);
  const double again[] = {9.5, 55.5, 77.5};
  EXPECT_EQ(trkSetParticleTimestepValues(f.track, 1, 2, 1, 0, again), trkOK);
  EXPECT_EQ(trkSetParticleTimestepValues(f.track, 1, 2, 0, 0, again), trkOK);
  int count = 0;
  EXPECT_EQ(trkCountParticles(f.track, 1, 1, &count), trkOK);
  EXPECT_EQ(count, 2);
  f.Release();
  const Grd0Content first = ReadGrd0((dir / "out_Drifters_N1.grd0").string());
  const Grd0Content second = ReadGrd0((dir / "out_Drifters_N2.grd0").string());
  ASSERT_EQ(first.values.size(), 2u);
  ASSERT_EQ(second.values.size(), 2u);
  EXPECT_EQ(first.values[1][2], static_cast<float>(kChanged));
  EXPECT_EQ(second.values[0], (std::vector<float>{9.5f, 55.5f, 77.5f}));
  EXPECT_EQ(second.values[1], (std::vector<float>{9.5f, 55.5f, 77.5f}));
}

// A database written as it goes writes the timestep a change reopened when
// the track is released, as it writes every timestep without a save.
TEST(trkCChangesAfterSave, ADatabaseReleasedWithoutASaveWritesTheChangedStep) {
  const fs::path dir = TempDir("value_release");
  SFile f(dir, kDatabaseAsItGoes);
  ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
  ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
  ASSERT_EQ(trkModifyParticleTimestepValue(f.track, 1, 1, 1, 2, kChanged), trkOK);
  f.Release();
  EXPECT_EQ(StoredValue(f.name), kChanged);
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), "4");
}

// A track read from its file is never written back: its save answers 100 as
// soon as it holds a change, and a timestep the file refuses leaves it as it was.
TEST(trkCChangesAfterSave, ATrackReadFromItsFile) {
  const fs::path dir = TempDir("read_track");
  for (const SWriter& writer : {kDatabaseAsItGoes, kXML}) {
    SCOPED_TRACE(writer.name);
    std::string name;
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir, writer, name));
    const std::string written = ReadBytes(name);
    WithStoredTrack(name, writer.format, [&](void* track) {
      ASSERT_NE(track, nullptr);
      EXPECT_EQ(trkSaveTrack(track), trkOK);  // nothing changed
      EXPECT_EQ(trkModifyParticleTimestepValue(track, 1, 1, 1, 2, kChanged), trkOK);
      EXPECT_EQ(trkSaveTrack(track), 100);
      if (writer.format != kDatabase) return;
      int index = -1, count = 0;
      EXPECT_EQ(trkAddTimestep(track, "2024-03-01 05:00:00", 7, &index), 100);
      EXPECT_EQ(trkAddNextTimestep(track, &index), 100);
      EXPECT_EQ(trkCountTimesteps(track, &count), trkOK);
      EXPECT_EQ(count, 2);
      char time[] = "2024-03-01 05:00:00";
      index = -1;
      EXPECT_EQ(trkFindTimestep(track, time, 0, &index), trkOK);
      EXPECT_EQ(index, -1);
    });
    if (writer.format == kDatabase) {
      EXPECT_NE(StoredValue(name), kChanged);
    } else {
      EXPECT_EQ(ReadBytes(name), written);
    }
  }
}

// Engine, projection, class name and variable description changed after a
// save, before the first step and after it: a save states what was set last
// where the format can, and a format that has written its header refuses the
// change (the track keeps what it had).
TEST(trkCChangesAfterSave, HeaderFieldsChangedAfterASave) {
  struct Case {
    SWriter writer;
    bool afterFirstStep;
    int answer;  // of each change
  };
  const Case cases[] = {
      {kDatabaseAsItGoes, false, trkOK},
      {kDatabaseAsItGoes, true, trkOK},
      {kDatabaseWhole, false, trkOK},
      {kDatabaseWhole, true, trkOK},
      {kKML, true, trkOK},
      {kTextTable, false, trkOK},
      {kInfoReport, false, trkOK},
      {kTextTable, true, 100},
      {kInfoReport, true, 100},
      {kXML, false, 100},
      {kXML, true, 100},
      {kXMLCompact, true, 100},
  };
  const fs::path dir = TempDir("header_after_save");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.writer.name) + (c.afterFirstStep ? ", after the first step" : ", before it"));
    SFile f(dir, c.writer);
    ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
    if (c.afterFirstStep) {
      ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
    }
    ASSERT_EQ(trkSaveTrack(f.track), trkOK);
    void* cls = nullptr;
    void* variable = nullptr;
    ASSERT_EQ(trkGetParticleClassFromID(f.track, 1, &cls), trkOK);
    ASSERT_EQ(trkGetClassVariableFromID(cls, 2, &variable), trkOK);
    EXPECT_EQ(SetText(f.track, trkSetTrackDetail, 0x10C00001, "engine two"), c.answer);
    EXPECT_EQ(SetText(f.track, trkSetTrackDetail, 0x10C0000A, "UTM-32"), c.answer);
    EXPECT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 7, "Floats2"), c.answer);
    EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, "second v"), c.answer);
    const bool taken = c.answer == trkOK;
    TextBuffer engine;
    void* text = engine.ptr();
    EXPECT_EQ(trkGetTrackDetail(f.track, 0x10C00001, engine.length(), &text), trkOK);
    EXPECT_EQ(engine.value(), taken ? "engine two" : "engine one");
    void* found = nullptr;
    EXPECT_EQ(trkGetParticleClassFromName(f.track, "Drifters", 8, &found), taken ? 100 : trkOK);
    if (!c.afterFirstStep) {
      ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
    }
    EXPECT_EQ(trkSaveTrack(f.track), trkOK);
    if (c.writer.format == kDatabase) {
      // Stated by the save, before the release.
      EXPECT_EQ(QueryRow(f.name, "SELECT EngineName, Projection FROM TRACK"), "engine two|UTM-32");
      EXPECT_EQ(QueryRow(f.name, "SELECT ClassName FROM CLASSES"), "Floats2");
    }
    f.Release();
    if (c.writer.format == kDatabase) {
      EXPECT_EQ(QueryRow(f.name, "SELECT EngineName, Projection FROM TRACK"), "engine two|UTM-32");
      EXPECT_EQ(QueryRow(f.name, "SELECT ClassName FROM CLASSES"), "Floats2");
      EXPECT_EQ(QueryRow(f.name, "SELECT Description FROM VARIABLES WHERE VarNumber=2"), "second v");
      WithStoredTrack(f.name, kDatabase, [](void* track) {
        void* named = nullptr;
        EXPECT_EQ(trkGetParticleClassFromName(track, "Floats2", 7, &named), trkOK);
      });
      continue;
    }
    const std::string bytes = ReadBytes(f.name);
    for (const char* text : {"engine", "LONG/LAT", "Drifters", "first v"}) {
      const std::string now = std::string(text) == "engine"     ? "engine two"
                              : std::string(text) == "LONG/LAT" ? "UTM-32"
                              : std::string(text) == "Drifters" ? "Floats2"
                                                                : "second v";
      const std::string old = std::string(text) == "engine" ? "engine one" : text;
      // KML names the class only; the text formats state every field.
      if (c.writer.format == 3 && old != "Drifters") continue;
      SCOPED_TRACE(old);
      EXPECT_EQ(bytes.find(taken ? now : old) != std::string::npos, true);
      EXPECT_EQ(bytes.find(taken ? old : now) != std::string::npos, false);
    }
  }
}

// A file opened for reading takes no writer in XML; the database takes one,
// and hands out the number under which the track is written.
TEST(trkCChangesAfterSave, AFileOpenedForReadingTakesAWriter) {
  const fs::path dir = TempDir("writer_on_read");
  for (const SWriter& writer : {kXML, kXMLCompact, kDatabaseAsItGoes}) {
    SCOPED_TRACE(writer.name);
    std::string name;
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir, writer, name));
    const std::string written = ReadBytes(name);
    void* file = nullptr;
    void* track = nullptr;
    int number = 0;
    ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), writer.format, 1, 0, &file), trkOK);
    if (writer.format != kDatabase) {
      EXPECT_EQ(trkAddTrack(file, &track, &number), 100);
      EXPECT_EQ(track, nullptr);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
      file = nullptr;
      EXPECT_EQ(ReadBytes(name), written);
      continue;
    }
    ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
    EXPECT_EQ(number, 2);
    ASSERT_NO_FATAL_FAILURE(WriteHeader(track));
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "engine two"), trkOK);
    ASSERT_NO_FATAL_FAILURE(WriteSteps(track));
    ASSERT_EQ(trkSaveTrack(track), trkOK);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    for (const int stored : {1, 2}) {
      file = track = nullptr;
      SCOPED_TRACE(stored);
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 1, 0, &file), trkOK);
      ASSERT_EQ(trkOpenTrack(file, stored, &track), trkOK);
      TextBuffer engine;
      void* text = engine.ptr();
      EXPECT_EQ(trkGetTrackDetail(track, 0x10C00001, engine.length(), &text), trkOK);
      EXPECT_EQ(engine.value(), stored == 1 ? "engine one" : "engine two");
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&file), trkOK);
    }
  }
}

// Runs a statement on the database through a connection of its own.
void Exec(const std::string& name, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(name.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A whole-track save (write mode 0) that fails part way is rolled back, and
// the driver forgets what the rollback took: the next save writes the whole
// track again.
TEST(trkCChangesAfterSave, AWholeTrackSaveAfterAFailedOne) {
  const fs::path dir = TempDir("failed_whole_save");
  SFile f(dir, kDatabaseWhole);
  ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
  ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
  Exec(f.name,
       "CREATE TRIGGER refuse BEFORE INSERT ON TIMESTEPS WHEN (SELECT COUNT(*) FROM TIMESTEPS) >= 1 "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(trkSaveTrack(f.track), 100);
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM CLASSES"), "0");
  Exec(f.name, "DROP TRIGGER refuse");
  EXPECT_EQ(trkSaveTrack(f.track), trkOK);
  f.Release();
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM TIMESTEPS"), "2");
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM CLASSES"), "1");
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM VARIABLES"), "3");
  EXPECT_EQ(QueryRow(f.name, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), "4");
  WithStoredTrack(f.name, kDatabase, [](void* track) {
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(HeldValue(track), 10.25 + 1);
  });
}

// A particle added after a save, with no values yet, is a change: the next
// save writes it, as the release does. The KML document then lists its
// placemark.
TEST(trkCChangesAfterSave, AParticleAddedAfterASave) {
  const fs::path dir = TempDir("changes_after_save_particle");
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "then released" : "then saved");
    SFile f(dir, kKML);
    ASSERT_NO_FATAL_FAILURE(WriteHeader(f.track));
    ASSERT_NO_FATAL_FAILURE(WriteSteps(f.track));
    ASSERT_EQ(trkSaveTrack(f.track), trkOK);
    int pid = 0;
    ASSERT_EQ(trkAddParticle(f.track, 1, 7, 0, &pid), trkOK);
    if (!release) {
      ASSERT_EQ(trkSaveTrack(f.track), trkOK);
      EXPECT_NE(ReadBytes(f.name).find("<name>Particle #7</name>"), std::string::npos);
    }
    f.Release();
    EXPECT_NE(ReadBytes(f.name).find("<name>Particle #7</name>"), std::string::npos);
  }
}

}  // namespace
