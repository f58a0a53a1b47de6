// A model beside a second program that holds its database past the wait:
// every call refused with 5 ("file already in use") changes nothing, and made
// again once the file is free it does what it would have done, so that the
// file ends as it would have without the hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TrackDBCApiUtil.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverDB/tests/DatabaseHolder.h"

namespace {

using namespace trkdbtest;
using namespace trkdbhold;

// Every row of every table of the file, as text, in a fixed order. The time
// a track row was written and the data tables' row ids (with the writer's
// record of them) are left out: they differ from run to run without a
// difference in the track.
std::vector<std::string> Dump(const std::string& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open"};
  }
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &stmt,
                     nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const std::string& table : tables) {
    if (table.rfind("PARTICLE_TIMESTEP_ROWS", 0) == 0) continue;
    std::vector<std::string> lines;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string line = table + ":";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const std::string column = sqlite3_column_name(stmt, c);
        if (column == "Created" || column == "_PTSD_ID") continue;
        const unsigned char* text = sqlite3_column_text(stmt, c);
        line += " " + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("null"));
      }
      lines.push_back(line);
    }
    sqlite3_finalize(stmt);
    std::sort(lines.begin(), lines.end());
    rows.push_back(table + " (" + std::to_string(lines.size()) + " rows)");
    rows.insert(rows.end(), lines.begin(), lines.end());
  }
  sqlite3_close(db);
  return rows;
}

// The handles of a model's life.
struct SModel {
  std::string file;
  int writeMode = 2;
  void* driver = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int classNo = 0;
  std::vector<void*> variables;
};

int Text(void* handle, int (*set)(void*, int, int, void*), int id, const std::string& text) {
  return set(handle, id, static_cast<int>(text.size()), const_cast<char*>(text.c_str()));
}

double Value(int number, int step, int k) { return number * 10.0 + step + k / 4.0; }

// A model's life after its file is created, call by call: a track of one
// class (x, y, depth), 3 steps of particles 1, 2 (and 3 from step 1),
// written as it goes or by a save after steps 0 and 2; at the end a header
// field and a value of the latest step change, and the track and the file
// are released.
std::vector<std::pair<std::string, std::function<int(SModel&)>>> Life() {
  std::vector<std::pair<std::string, std::function<int(SModel&)>>> calls;
  calls.emplace_back("trkAddTrack", [](SModel& m) {
    int trackNo = 0;
    return trkAddTrack(m.driver, &m.track, &trackNo);
  });
  calls.emplace_back("trkSetTrackDetail engine",
                     [](SModel& m) { return Text(m.track, trkSetTrackDetail, 0x10C00001, "model"); });
  calls.emplace_back("trkSetTrackDetail start", [](SModel& m) {
    return Text(m.track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00");
  });
  calls.emplace_back("trkSetTrackDetail length", [](SModel& m) {
    double length = 600.0;
    return trkSetTrackDetail(m.track, 0x10200006, 0, &length);
  });
  calls.emplace_back("trkSetTrackDetail count", [](SModel& m) {
    int count = 3;
    return trkSetTrackDetail(m.track, 0x10200007, 0, &count);
  });
  calls.emplace_back("trkAddParticleClass",
                     [](SModel& m) { return trkAddParticleClass(m.track, &m.cls, &m.classNo); });
  calls.emplace_back("trkSetParticleClassDetail",
                     [](SModel& m) { return trkSetParticleClassDetail(m.cls, 0x08C00001, 8, "Drifters"); });
  for (const char* code : {"x", "y", "depth"}) {
    calls.emplace_back(std::string("trkAddClassVariable ") + code, [](SModel& m) {
      void* variable = nullptr;
      int index = 0;
      const int rc = trkAddClassVariable(m.cls, &variable, &index);
      if (rc == trkOK) m.variables.push_back(variable);
      return rc;
    });
    calls.emplace_back(std::string("trkSetClassVariableDetail ") + code, [code](SModel& m) {
      return Text(m.variables.back(), trkSetClassVariableDetail, 0x04C0000D, code);
    });
  }
  calls.emplace_back("trkPrepareDataAccess", [](SModel& m) { return trkPrepareDataAccess(m.track); });
  for (int step = 0; step < 3; ++step) {
    const std::string at = " step " + std::to_string(step);
    calls.emplace_back("trkAddNextTimestep" + at, [](SModel& m) {
      int index = -1;
      return trkAddNextTimestep(m.track, &index);
    });
    for (int number = 1; number <= (step == 0 ? 2 : 3); ++number) {
      const std::string particle = " particle " + std::to_string(number) + at;
      calls.emplace_back("trkAddParticle" + particle, [number](SModel& m) {
        int pid = 0;
        return trkAddParticle(m.track, m.classNo, static_cast<unsigned>(number), 0, &pid);
      });
      calls.emplace_back("trkSetParticleTimestepValues" + particle, [number, step](SModel& m) {
        int pid = 0;
        trkGetPIDFromNumber(m.track, m.classNo, number, 0, &pid);
        const double values[] = {Value(number, step, 0), Value(number, step, 1), Value(number, step, 2)};
        return trkSetParticleTimestepValues(m.track, m.classNo, pid, step, 0, values);
      });
    }
    calls.emplace_back("trkFinaliseTimestep" + at, [](SModel& m) { return trkFinaliseTimestep(m.track); });
    if (step != 1)
      calls.emplace_back("trkSaveTrack after" + at,
                         [](SModel& m) { return m.writeMode == 0 ? trkSaveTrack(m.track) : trkOK; });
  }
  calls.emplace_back("trkSetTrackDetail engine again",
                     [](SModel& m) { return Text(m.track, trkSetTrackDetail, 0x10C00001, "model 2"); });
  calls.emplace_back("trkModifyParticleTimestepValue", [](SModel& m) {
    int pid = 0;
    trkGetPIDFromNumber(m.track, m.classNo, 2, 0, &pid);
    return trkModifyParticleTimestepValue(m.track, m.classNo, pid, 2, 2, -7.5);
  });
  calls.emplace_back("trkRelaseTrack", [](SModel& m) { return trkRelaseTrack(&m.track); });
  calls.emplace_back("trkReleaseFile", [](SModel& m) { return trkReleaseFile(&m.driver); });
  return calls;
}

// Creates the model's file in the write mode, with a short wait for the tests.
void CreateModelFile(SModel& m) {
  ASSERT_EQ(trkCreateFile(m.file.c_str(), static_cast<int>(m.file.size()), kDatabase, 0, &m.driver), trkOK);
  // Option 2: 1 writes as the track goes (write mode 2), 0 at its saves (write mode 0).
  int option = m.writeMode == 2 ? 1 : 0;
  ASSERT_EQ(trkSetFileOption(m.driver, 2, sizeof option, &option), trkOK);
  auto* database = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(m.driver));
  ASSERT_NE(database, nullptr);
  database->SetBusyWait(50);
}

// A model file as a whole life without a hold leaves it.
void WriteWholeLife(SModel& m, const std::string& file) {
  m.file = file;
  ASSERT_NO_FATAL_FAILURE(CreateModelFile(m));
  for (const auto& call : Life()) ASSERT_EQ(call.second(m), trkOK) << call.first;
}

// The model's life with the file held by a second program at one call: that
// call answers 0 or 5; refused, it is made again once the file is free, and
// the life goes on. Whatever call the hold meets, the file ends as the life
// without a hold leaves it.
TEST(TrackDBCApiBusy, ACallRefusedWithInUseChangesNothingAndMadeAgainDoesItsWork) {
  const auto life = Life();
  const std::filesystem::path dir = TempDir();
  for (int writeMode : {2, 0}) {
    SModel reference;
    reference.writeMode = writeMode;
    ASSERT_NO_FATAL_FAILURE(
        WriteWholeLife(reference, (dir / ("reference" + std::to_string(writeMode) + ".track")).string()));
    const std::vector<std::string> expected = Dump(reference.file);
    ASSERT_GT(expected.size(), 20u);
    for (EHold hold : {EHold::kRead, EHold::kExclusive})
      for (std::size_t held = 0; held < life.size(); ++held) {
        SCOPED_TRACE("write mode " + std::to_string(writeMode) + ", held " + Name(hold) + " at " +
                     life[held].first);
        SModel m;
        m.file = (dir / "model.track").string();
        std::filesystem::remove(m.file);
        m.writeMode = writeMode;
        ASSERT_NO_FATAL_FAILURE(CreateModelFile(m));
        for (std::size_t i = 0; i < life.size(); ++i) {
          if (i != held) {
            ASSERT_EQ(life[i].second(m), trkOK)
                << life[i].first << ", location " << trkGetLastErrorLocation();
            continue;
          }
          const pid_t holder = Hold(m.file, hold);
          ASSERT_NE(holder, -1);
          const int rc = life[i].second(m);
          Free(holder);
          if (rc == trkOK) continue;
          ASSERT_EQ(rc, trkFILE_IN_USE) << life[i].first;
          ASSERT_EQ(life[i].second(m), trkOK) << life[i].first << " made again";
        }
        EXPECT_EQ(Dump(m.file), expected);
      }
  }
}

// The calls of a model's life, written by saves, in a new file held by a
// second program at call `held`: that call answers 0 or 5; refused, it leaves
// the file as it was, and made again once the file is free it answers 0.
void LiveWrittenBySavesHeldAt(const std::string& file,
                              const std::vector<std::pair<std::string, std::function<int(SModel&)>>>& calls,
                              std::size_t held, EHold hold) {
  SModel m;
  m.writeMode = 0;
  m.file = file;
  std::filesystem::remove(m.file);
  ASSERT_NO_FATAL_FAILURE(CreateModelFile(m));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i != held) {
      ASSERT_EQ(calls[i].second(m), trkOK) << calls[i].first;
      continue;
    }
    const std::vector<std::string> before = Dump(m.file);
    const pid_t holder = Hold(m.file, hold);
    ASSERT_NE(holder, -1);
    const int rc = calls[i].second(m);
    Free(holder);
    if (rc == trkOK) continue;
    ASSERT_EQ(rc, trkFILE_IN_USE) << calls[i].first;
    EXPECT_EQ(Dump(m.file), before) << "refused, " << calls[i].first << " changed the file";
    ASSERT_EQ(calls[i].second(m), trkOK) << calls[i].first << " made again";
  }
}

// Written by saves, the model ends without its last save (steps 1 and 2
// finalised and a value of step 2 changed since): each call that ends the
// track or the file writes them, as a save before the end would. Refused
// with 5, it changes nothing and made again writes them.
TEST(TrackDBCApiBusy, AnEndWithoutALastSaveRefusedWithInUseWritesTheTrackWhenMadeAgain) {
  const std::filesystem::path dir = TempDir();
  auto life = Life();
  life.erase(std::remove_if(life.begin(), life.end(),
                            [](const auto& call) { return call.first == "trkSaveTrack after step 2"; }),
             life.end());
  const std::size_t ending = life.size() - 2;  // trkRelaseTrack, trkReleaseFile
  SModel reference;
  reference.writeMode = 0;
  reference.file = (dir / "reference.track").string();
  ASSERT_NO_FATAL_FAILURE(CreateModelFile(reference));
  for (std::size_t i = 0; i < life.size(); ++i) {
    if (i == ending) {
      ASSERT_EQ(trkSaveTrack(reference.track), trkOK);
    }
    ASSERT_EQ(life[i].second(reference), trkOK) << life[i].first;
  }
  const std::vector<std::string> expected = Dump(reference.file);
  ASSERT_NE(std::find(expected.begin(), expected.end(), "TIMESTEPS (3 rows)"), expected.end());
  const std::vector<std::pair<std::string, std::function<int(SModel&)>>> closeFirst = {
      {"trkCloseFile", [](SModel& m) { return trkCloseFile(m.driver); }}};
  for (bool closeFile : {false, true}) {
    auto calls = life;
    if (closeFile) calls.insert(calls.begin() + static_cast<std::ptrdiff_t>(ending), closeFirst.front());
    for (std::size_t held = ending; held < calls.size(); ++held)
      for (EHold hold : {EHold::kRead, EHold::kExclusive}) {
        SCOPED_TRACE(std::string("held ") + Name(hold) + " at " + calls[held].first);
        const std::string file = (dir / "model.track").string();
        ASSERT_NO_FATAL_FAILURE(LiveWrittenBySavesHeldAt(file, calls, held, hold));
        EXPECT_EQ(Dump(file), expected);
      }
  }
}

// A part of the model's last step (step 2): particle 2 of class Drifters
// with other values, in a database of its own.
void WritePartOfLastStep(const std::string& file) {
  void* driver = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0, classNo = 0, index = -1, pid = 0;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  ASSERT_EQ(Text(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:20:00"), trkOK);
  int count = 1;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &count), trkOK);
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  for (const char* code : {"x", "y", "depth"}) {
    void* variable = nullptr;
    int k = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &k), trkOK);
    ASSERT_EQ(Text(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
  ASSERT_EQ(trkAddParticle(track, classNo, 2, 0, &pid), trkOK);
  const double values[] = {1000 + Value(2, 2, 0), 1000 + Value(2, 2, 1), 1000 + Value(2, 2, 2)};
  ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
  ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Written by saves, the model saves its last step and then merges a part of
// that step with other values (the part's row replaces the model's): the
// step changed since it was written. Each call that ends the track or the
// file writes it again, as a save would; refused with 5 while a second
// program holds the file, it changes nothing, and made again it writes the
// change.
TEST(TrackDBCApiBusy, AStepChangedByAMergeAfterItsSaveIsWrittenByAnEndMadeAgain) {
  const std::filesystem::path dir = TempDir();
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WritePartOfLastStep(part));
  auto life = Life();
  // The model's own change at its end is the merge here.
  life.erase(life.end() - 4, life.end() - 2);
  const std::size_t ending = life.size() - 2;  // trkRelaseTrack, trkReleaseFile
  life.insert(life.begin() + static_cast<std::ptrdiff_t>(ending),
              {"trkMergeTracks", [part](SModel& m) {
                 void* driver = nullptr;
                 void* source = nullptr;
                 int rc = trkOpenFile(part.c_str(), static_cast<int>(part.size()), kDatabase, 1, 0, &driver);
                 if (rc == trkOK) rc = trkOpenTrack(driver, 1, &source);
                 if (rc == trkOK) rc = trkMergeTracks(&m.track, &source, nullptr);
                 if (source) trkRelaseTrack(&source);
                 if (driver) trkReleaseFile(&driver);
                 return rc;
               }});
  SModel reference;
  reference.writeMode = 0;
  reference.file = (dir / "reference.track").string();
  ASSERT_NO_FATAL_FAILURE(CreateModelFile(reference));
  for (std::size_t i = 0; i < life.size(); ++i) {
    if (i == ending + 1) {
      ASSERT_EQ(trkSaveTrack(reference.track), trkOK);
    }
    ASSERT_EQ(life[i].second(reference), trkOK) << life[i].first;
  }
  const std::vector<std::string> expected = Dump(reference.file);
  ASSERT_EQ(Query(reference.file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE V0>1000"), 1);
  for (bool closeFile : {false, true}) {
    auto calls = life;
    if (closeFile)
      calls.insert(calls.end() - 2, {"trkCloseFile", [](SModel& m) { return trkCloseFile(m.driver); }});
    for (std::size_t held = ending + 1; held < calls.size(); ++held)
      for (EHold hold : {EHold::kRead, EHold::kExclusive}) {
        SCOPED_TRACE(std::string("held ") + Name(hold) + " at " + calls[held].first);
        const std::string file = (dir / "model.track").string();
        ASSERT_NO_FATAL_FAILURE(LiveWrittenBySavesHeldAt(file, calls, held, hold));
        EXPECT_EQ(Dump(file), expected);
      }
  }
}

// What the jobs beside a model hold: the files they work on and the handles.
struct SJobFiles {
  std::string target, source;
  int writeMode = 2;
  void* targetDriver = nullptr;
  void* sourceDriver = nullptr;
  void* targetTrack = nullptr;
  void* sourceTrack = nullptr;
  // What the reading calls read, call by call.
  std::vector<std::string> read;
};

void ShortWait(void* driver) {
  if (auto* database = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(driver)))
    database->SetBusyWait(50);
}

// What a track holds in memory, asked without reading a step from its file
// (a step read before the held call would not be read at it).
std::vector<std::string> TrackShape(void* track) {
  if (!track) return {"no track"};
  int classes = 0, steps = 0;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  std::string line = "classes " + std::to_string(classes) + ", steps " + std::to_string(steps);
  for (int c = 1; c <= classes; ++c) {
    void* cls = nullptr;
    int variables = -1;
    if (trkGetParticleClassFromID(track, c, &cls) == trkOK) trkCountClassVariables(cls, &variables);
    line += ", class " + std::to_string(c) + ": " + std::to_string(variables) + " variables";
  }
  return {line};
}

int OpenForReading(const std::string& file, void*& driver) {
  const int rc = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
  ShortWait(driver);
  return rc;
}

int OpenFirstTrack(void* driver, void*& track) {
  const int rc = trkOpenTrack(driver, 1, &track);
  // The first read of a track sets the driver's wait back (so does a load).
  ShortWait(driver);
  return rc;
}

using JobCall = std::function<int(SJobFiles&)>;
struct SJob {
  std::string name;
  std::vector<std::pair<std::string, JobCall>> calls;
  // The call whose refusal keeps what it did so far (a track merge).
  std::string keepsPart;
};

std::vector<SJob> Jobs() {
  std::vector<SJob> jobs;
  // A reader opens the file's track, or adds one and loads it; then reads
  // every step and releases the track and the file.
  for (bool load : {false, true}) {
    jobs.push_back({load ? "reader, track loaded" : "reader, track opened", {}, ""});
    auto& reader = jobs.back().calls;
    reader.emplace_back("trkOpenFile", [](SJobFiles& f) { return OpenForReading(f.target, f.targetDriver); });
    if (load) {
      reader.emplace_back("trkAddTrack", [](SJobFiles& f) {
        int trackNo = 0;
        return trkAddTrack(f.targetDriver, &f.targetTrack, &trackNo);
      });
      reader.emplace_back("trkLoadTrack", [](SJobFiles& f) {
        const int rc = trkLoadTrack(f.targetTrack);
        ShortWait(f.targetDriver);
        return rc;
      });
    } else {
      reader.emplace_back("trkOpenTrack",
                          [](SJobFiles& f) { return OpenFirstTrack(f.targetDriver, f.targetTrack); });
    }
    for (int step = 0; step < 3; ++step)
      reader.emplace_back("trkCountParticles and trkGetParticleTimestepValues step " + std::to_string(step),
                          [step](SJobFiles& f) -> int {
                            int count = 0;
                            int rc = trkCountParticles(f.targetTrack, step, 1, &count);
                            if (rc != trkOK) return rc;
                            std::string line = std::to_string(count) + ":";
                            for (int number = 1; number <= count; ++number) {
                              int pid = 0;
                              rc = trkGetPIDFromNumber(f.targetTrack, 1, number, 0, &pid);
                              double buffer[3] = {0, 0, 0};
                              double* values = buffer;
                              if (rc == trkOK)
                                rc = trkGetParticleTimestepValues(f.targetTrack, 1, pid, step, 0, &values);
                              if (rc != trkOK) return rc;
                              line += " " + std::to_string(values[0]) + "/" + std::to_string(values[2]);
                            }
                            f.read.push_back(line);
                            return trkOK;
                          });
    reader.emplace_back("trkRelaseTrack", [](SJobFiles& f) { return trkRelaseTrack(&f.targetTrack); });
    reader.emplace_back("trkReleaseFile", [](SJobFiles& f) { return trkReleaseFile(&f.targetDriver); });
  }

  jobs.push_back({"track deleted", {}, ""});
  auto& deleted = jobs.back().calls;
  deleted.emplace_back("trkOpenFile", [](SJobFiles& f) { return OpenForReading(f.target, f.targetDriver); });
  deleted.emplace_back("trkDeleteTrack", [](SJobFiles& f) { return trkDeleteTrack(f.targetDriver, 1); });
  deleted.emplace_back("trkCloseFile", [](SJobFiles& f) { return trkCloseFile(f.targetDriver); });
  deleted.emplace_back("trkReleaseFile", [](SJobFiles& f) { return trkReleaseFile(&f.targetDriver); });

  jobs.push_back({"file merge", {}, ""});
  auto& merge = jobs.back().calls;
  merge.emplace_back("trkInitMergeFiles",
                     [](SJobFiles& f) { return trkInitMergeFiles(f.target.c_str(), 0, kDatabase, 0); });
  for (int kind : {1, 3})
    merge.emplace_back("trkMergeFiles kind " + std::to_string(kind), [kind](SJobFiles& f) {
      return trkMergeFiles(f.target.c_str(), 0, f.source.c_str(), 0, kDatabase, kind);
    });
  merge.emplace_back("trkFinaliseMergeFiles", [](SJobFiles& f) {
    return trkFinaliseMergeFiles(f.target.c_str(), 0, kDatabase, 0, 0);
  });

  for (int writeMode : {2, 0}) {
    jobs.push_back({"track merge, write mode " + std::to_string(writeMode), {}, "trkMergeTracks"});
    auto& calls = jobs.back().calls;
    calls.emplace_back("trkOpenFile source", [writeMode](SJobFiles& f) {
      f.writeMode = writeMode;
      return OpenForReading(f.source, f.sourceDriver);
    });
    calls.emplace_back("trkOpenTrack source",
                       [](SJobFiles& f) { return OpenFirstTrack(f.sourceDriver, f.sourceTrack); });
    calls.emplace_back("trkCreateFile", [](SJobFiles& f) {
      const int rc =
          trkCreateFile(f.target.c_str(), static_cast<int>(f.target.size()), kDatabase, 0, &f.targetDriver);
      if (rc != trkOK) return rc;
      ShortWait(f.targetDriver);
      int option = f.writeMode == 2 ? 1 : 0;
      return trkSetFileOption(f.targetDriver, 2, sizeof option, &option);
    });
    calls.emplace_back("trkAddTrack", [](SJobFiles& f) {
      int trackNo = 0;
      return trkAddTrack(f.targetDriver, &f.targetTrack, &trackNo);
    });
    calls.emplace_back("trkMergeTracks",
                       [](SJobFiles& f) { return trkMergeTracks(&f.targetTrack, &f.sourceTrack, nullptr); });
    calls.emplace_back("trkSaveTrack", [](SJobFiles& f) { return trkSaveTrack(f.targetTrack); });
    calls.emplace_back("trkRelaseTrack", [](SJobFiles& f) { return trkRelaseTrack(&f.targetTrack); });
    calls.emplace_back("trkReleaseFile", [](SJobFiles& f) { return trkReleaseFile(&f.targetDriver); });
    calls.emplace_back("trkRelaseTrack source", [](SJobFiles& f) { return trkRelaseTrack(&f.sourceTrack); });
    calls.emplace_back("trkReleaseFile source", [](SJobFiles& f) { return trkReleaseFile(&f.sourceDriver); });
  }
  return jobs;
}

// What a refused call must leave as it was: both files row for row, the
// tracks in memory and what was read so far.
std::vector<std::string> JobState(SJobFiles& f) {
  std::vector<std::string> state = Dump(f.target);
  const std::vector<std::string> source = Dump(f.source);
  state.insert(state.end(), source.begin(), source.end());
  for (void* track : {f.targetTrack, f.sourceTrack}) {
    const std::vector<std::string> shape = TrackShape(track);
    state.insert(state.end(), shape.begin(), shape.end());
  }
  state.insert(state.end(), f.read.begin(), f.read.end());
  return state;
}

// The file merges of the database run on clones of the registered driver: the
// test registers one that waits briefly, and puts the default back after.
struct SShortWaitMerges {
  SShortWaitMerges() {
    auto* prototype = new CFileDriverSQLite();
    prototype->SetBusyWait(50);
    TRK::CFileDriverFactory::GetInstance().RegisterFormat(kDatabase, prototype, true);
  }
  ~SShortWaitMerges() {
    TRK::CFileDriverFactory::GetInstance().RegisterFormat(kDatabase, new CFileDriverSQLite(), true);
  }
};

// Reading, file merges and track merges beside a second program that holds
// one of their files at one call: the call answers 0 or 5; refused, it leaves
// the files and the tracks as they were (a track merge keeps what it merged),
// and made again once the file is free it does its whole work, so that the
// job ends as it ends without a hold.
TEST(TrackDBCApiBusy, ReadsAndMergesRefusedWithInUseChangeNothingAndMadeAgainDoTheirWork) {
  const SShortWaitMerges shortWait;
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  const auto fresh = [&](SJobFiles& f) {
    f = SJobFiles();
    f.target = (dir / "target.track").string();
    f.source = (dir / "source.track").string();
    for (const std::string* file : {&f.target, &f.source})
      std::filesystem::copy_file(model.file, *file, std::filesystem::copy_options::overwrite_existing);
  };
  for (const SJob& job : Jobs()) {
    SJobFiles reference;
    fresh(reference);
    for (const auto& call : job.calls)
      ASSERT_EQ(call.second(reference), trkOK) << job.name << ", " << call.first;
    const std::vector<std::string> expected = JobState(reference);
    for (EHold hold : {EHold::kRead, EHold::kExclusive})
      for (bool holdSource : {false, true})
        for (std::size_t held = 0; held < job.calls.size(); ++held) {
          SCOPED_TRACE(job.name + ", " + (holdSource ? "source" : "target") + " held " + Name(hold) + " at " +
                       job.calls[held].first);
          SJobFiles f;
          fresh(f);
          for (std::size_t i = 0; i < job.calls.size(); ++i) {
            const auto& call = job.calls[i];
            if (i != held) {
              ASSERT_EQ(call.second(f), trkOK) << call.first << ", location " << trkGetLastErrorLocation();
              continue;
            }
            const std::vector<std::string> before = JobState(f);
            const pid_t holder = Hold(holdSource ? f.source : f.target, hold);
            ASSERT_NE(holder, -1);
            const int rc = call.second(f);
            Free(holder);
            if (rc == trkOK) continue;
            ASSERT_EQ(rc, trkFILE_IN_USE) << call.first << ", location " << trkGetLastErrorLocation();
            if (call.first != job.keepsPart) {
              EXPECT_EQ(JobState(f), before) << call.first << " refused";
            }
            ASSERT_EQ(call.second(f), trkOK)
                << call.first << " made again, location " << trkGetLastErrorLocation();
          }
          EXPECT_EQ(JobState(f), expected);
        }
  }
}

// A merge that recalculates the statistics beside a second program that
// takes the target just before the recalculation: refused, the target is as
// it was (the merge's rows are not in it), and made again the rows are merged
// once.
TEST(TrackDBCApiBusy, MergeHeldAtItsRecalculationChangesNothingAndMadeAgainMergesOnce) {
  const SShortWaitMerges shortWait;
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  const std::string target = (dir / "target.track").string();
  const std::string source = (dir / "source.track").string();
  const auto merge = [&] { return trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kDatabase, 3); };
  const auto fresh = [&] {
    for (const std::string* file : {&target, &source})
      std::filesystem::copy_file(model.file, *file, std::filesystem::copy_options::overwrite_existing);
    return trkInitMergeFiles(target.c_str(), 0, kDatabase, 0);
  };
  ASSERT_EQ(fresh(), trkOK);
  ASSERT_EQ(merge(), trkOK);
  const std::vector<std::string> expected = Dump(target);

  ASSERT_EQ(fresh(), trkOK);
  const std::vector<std::string> before = Dump(target);
  CLaterHolder holder(target, EHold::kRead);
  bool held = false;
  CFileDriverSQLite::s_BeforeRecalculation = [&](const std::string&) { held = holder.Take(); };
  const int rc = merge();
  CFileDriverSQLite::s_BeforeRecalculation = nullptr;
  holder.Free();
  ASSERT_TRUE(held);
  ASSERT_EQ(rc, trkFILE_IN_USE);
  EXPECT_EQ(Dump(target), before);
  ASSERT_EQ(merge(), trkOK) << "made again";
  EXPECT_EQ(Dump(target), expected);
}

// A file merge and its finalisation beside a second program that holds the
// target briefly, in any way (a first reader making its read indexes, a
// connection in a transaction begun IMMEDIATE, a writer in an exclusive one),
// wait for it, as every call that finds the file busy does, and then merge.
TEST(TrackDBCApiBusy, FileMergesWaitForATargetHeldBriefly) {
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  const std::string target = (dir / "target.track").string();
  const std::string source = (dir / "source.track").string();
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"trkMergeFiles", [&] { return trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kDatabase, 1); }},
      {"trkFinaliseMergeFiles", [&] { return trkFinaliseMergeFiles(target.c_str(), 0, kDatabase, 0, 0); }},
  };
  const auto fresh = [&] {
    for (const std::string* file : {&target, &source})
      std::filesystem::copy_file(model.file, *file, std::filesystem::copy_options::overwrite_existing);
    return trkInitMergeFiles(target.c_str(), 0, kDatabase, 0);
  };
  ASSERT_EQ(fresh(), trkOK);
  for (const auto& call : calls) ASSERT_EQ(call.second(), trkOK) << call.first;
  const std::vector<std::string> expected = Dump(target);
  for (EHold hold : {EHold::kIndexing, EHold::kImmediate, EHold::kExclusive}) {
    SCOPED_TRACE(std::string("held ") + Name(hold));
    ASSERT_EQ(fresh(), trkOK);
    for (const auto& call : calls) {
      const pid_t holder = Hold(target, hold);
      ASSERT_NE(holder, -1);
      std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Free(holder);
      });
      const int rc = call.second();
      release.join();
      EXPECT_EQ(rc, trkOK) << call.first << ", location " << trkGetLastErrorLocation();
    }
    EXPECT_EQ(Dump(target), expected);
  }
}

// What a reader sees of a track: its shape, header and every value of every
// step.
std::vector<std::string> Seen(void* track) {
  std::vector<std::string> seen = TrackShape(track);
  std::string engine(64, '.');
  void* buffer = engine.data();
  const int engineRc = trkGetTrackDetail(track, 0x10C00001, static_cast<int>(engine.size()), &buffer);
  seen.push_back(std::to_string(engineRc) + " " + engine.c_str());
  int count = -1;
  void* countValue = &count;
  const int countRc = trkGetTrackDetail(track, 0x10200007, 0, &countValue);
  seen.push_back(std::to_string(countRc) + " " + std::to_string(count));
  int classes = 0, steps = 0;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  for (int c = 1; c <= classes; ++c)
    for (int step = 0; step < steps; ++step) {
      int particles = -1;
      const int rc = trkCountParticles(track, step, c, &particles);
      std::string line = std::to_string(rc) + " " + std::to_string(particles) + ":";
      for (int number = 1; number <= particles; ++number) {
        int pid = 0;
        double read[3] = {0, 0, 0};
        double* values = read;
        int valuesRc = trkGetPIDFromNumber(track, c, number, 0, &pid);
        if (valuesRc == trkOK) valuesRc = trkGetParticleTimestepValues(track, c, pid, step, 0, &values);
        line += " " + std::to_string(valuesRc) + "/" + std::to_string(values[0]) + "/" +
                std::to_string(values[2]);
      }
      seen.push_back(line);
    }
  return seen;
}

// The ways a track comes to hold classes: read by an open or a load, or added
// in memory.
std::vector<std::pair<std::string, std::function<int(void*, void*&)>>> TracksHoldingClasses() {
  return {
      {"opened", [](void* driver, void*& track) { return trkOpenTrack(driver, 1, &track); }},
      {"added and loaded",
       [](void* driver, void*& track) {
         int trackNo = 0;
         const int rc = trkAddTrack(driver, &track, &trackNo);
         return rc != trkOK ? rc : trkLoadTrack(track);
       }},
      {"added with a class in memory",
       [](void* driver, void*& track) {
         int trackNo = 0, classNo = 0;
         void* cls = nullptr;
         const int rc = trkAddTrack(driver, &track, &trackNo);
         return rc != trkOK ? rc : trkAddParticleClass(track, &cls, &classNo);
       }},
  };
}

// A track database is loaded into a track without classes: a load into one
// that holds classes is refused (100) and leaves the track as it was, its
// values reading as before and nothing to save.
TEST(TrackDBCApiLoad, ALoadIntoATrackHoldingClassesIsRefusedAndChangesNothing) {
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  for (const auto& [name, make] : TracksHoldingClasses()) {
    SCOPED_TRACE(name);
    void* driver = nullptr;
    void* track = nullptr;
    ASSERT_EQ(OpenForReading(model.file, driver), trkOK);
    ASSERT_EQ(make(driver, track), trkOK);
    const std::vector<std::string> before = Seen(track);
    EXPECT_EQ(trkLoadTrack(track), trkUNDEFINED);
    EXPECT_EQ(Seen(track), before);
    if (name != "added with a class in memory") {
      EXPECT_EQ(trkSaveTrack(track), trkOK) << "nothing to save";
    }
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  }
}

// A track read on demand reads its steps from the file when first asked for
// them: after a refused load, none read before it, each step comes with its
// particles and values, as in a track made the same way and never asked to
// load again.
TEST(TrackDBCApiLoad, AfterARefusedLoadEveryStepIsReadOnDemandWithItsParticles) {
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  for (const auto& [name, make] : TracksHoldingClasses()) {
    SCOPED_TRACE(name);
    // What a reader sees of the track, asked to load again first or not.
    const auto seen = [&make = make, &model](bool loadAgain) {
      void* driver = nullptr;
      void* track = nullptr;
      std::vector<std::string> lines = {"cannot open"};
      if (OpenForReading(model.file, driver) == trkOK && make(driver, track) == trkOK) {
        if (loadAgain) {
          EXPECT_EQ(trkLoadTrack(track), trkUNDEFINED);
        }
        lines = Seen(track);
        EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      }
      trkReleaseFile(&driver);
      return lines;
    };
    const std::vector<std::string> expected = seen(false);
    EXPECT_EQ(seen(true), expected);
  }
}

// A load gives the file's classes the numbers the file gives them, whatever
// classes the track added and removed before.
TEST(TrackDBCApiLoad, ALoadNumbersTheClassesAsTheFileDoesAfterClassesWereAddedAndRemoved) {
  const std::filesystem::path dir = TempDir();
  SModel model;
  ASSERT_NO_FATAL_FAILURE(WriteWholeLife(model, (dir / "model.track").string()));
  for (int added : {1, 2}) {
    SCOPED_TRACE(std::to_string(added) + " classes added and removed");
    void* driver = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(OpenForReading(model.file, driver), trkOK);
    ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    for (int c = 1; c <= added; ++c) {
      void* cls = nullptr;
      int number = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    }
    for (int c = 1; c <= added; ++c) {
      ASSERT_EQ(trkRemoveParticleClass(track, c), trkOK);
    }
    ASSERT_EQ(trkLoadTrack(track), trkOK);
    void* cls = nullptr;
    ASSERT_EQ(trkGetParticleClassFromID(track, 1, &cls), trkOK);
    std::string name(64, '.');
    void* text = name.data();
    EXPECT_EQ(trkGetParticleClassDetail(cls, 0x08C00001, 64, &text), trkOK);
    EXPECT_STREQ(name.c_str(), "Drifters");
    cls = nullptr;
    EXPECT_EQ(trkGetParticleClassFromID(track, 2, &cls), trkUNDEFINED);
    int count = 0;
    EXPECT_EQ(trkCountParticles(track, 2, 1, &count), trkOK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  }
}

}  // namespace
