// The track database through the C interface of trkC: create, fill, save,
// open, load and merge, as programs of the suite use it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TrackDBCApiUtil.h"
#include "trk/trkC/tests/trkCRunUtil.h"
#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"

namespace {

using namespace trkdbtest;

double Value(int seed, int number, int timestep, int k) {
  return (number * 1000.0 + timestep) / 7.0 - k / 3.0 + seed * 0.5;
}

// Writes one byte to the descriptor, when one is given.
void Report(int fd) {
  const char byte = 1;
  if (fd >= 0) {
    EXPECT_EQ(write(fd, &byte, 1), 1);
  }
}

// Creates a database file and adds its track, track 1; reports to added when
// the track is added.
void CreateWithTrack(const std::string& file, void*& driver, void*& track, int added) {
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  Report(added);
  EXPECT_EQ(trackNo, 1);
}

// Adds a class of two variables (x, y) to the track.
void AddClassOfTwoVariables(void* track, int& classNo) {
  void* cls = nullptr;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  for (int k = 0; k < 2; ++k) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  }
}

// Fills the track added to driver with one class of variables x, y and
// particles 10, 20, ... (count of them) over 3 timesteps, saves it and
// releases the track and the file.
void FillTrack(void*& driver, void*& track, int particles, int seed) {
  int classNo = 0;
  ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < 3; ++i) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    ASSERT_EQ(index, i);
    for (int p = 1; p <= particles; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(10 * p), 0, &pid), trkOK);
      const double values[] = {Value(seed, 10 * p, i, 0), Value(seed, 10 * p, i, 1)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Writes a new file of the track of FillTrack. Reports to added when the
// track is added.
void WriteFile(const std::string& file, int particles, int seed, int added = -1) {
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateWithTrack(file, driver, track, added));
  FillTrack(driver, track, particles, seed);
}

TEST(TrackDBCApi, TrackRoundTripsThroughTheCInterface) {
  const std::string file = (TempDir() / "capi.track").string();
  WriteFile(file, 3, 0);
  ASSERT_EQ(Query(file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 9);

  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int timesteps = 0;
  ASSERT_EQ(trkCountTimesteps(track, &timesteps), trkOK);
  EXPECT_EQ(timesteps, 3);
  for (int number : {10, 20, 30}) {
    int pid = 0;
    ASSERT_EQ(trkGetPIDFromNumber(track, 1, number, 0, &pid), trkOK);
    for (int i = 0; i < 3; ++i) {
      std::vector<double> values(2);
      double* out = values.data();
      ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
      EXPECT_EQ(values[0], Value(0, number, i, 0));
      EXPECT_EQ(values[1], Value(0, number, i, 1));
    }
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

TEST(TrackDBCApi, MergeKindSelectsStatisticsRecalculation) {
  const std::filesystem::path dir = TempDir();
  const std::string source = (dir / "source.track").string();
  WriteFile(source, 5, 1);
  for (int kind : {1, 3}) {
    const std::string target = (dir / ("target" + std::to_string(kind) + ".track")).string();
    WriteFile(target, 3, 0);
    ASSERT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kDatabase, kind), trkOK);
    EXPECT_EQ(Query(target, "SELECT COUNT(*) FROM PARTICLES_T1_C1"), 5);
    EXPECT_EQ(Query(target, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 9 + 15);
    EXPECT_EQ(Query(target, "SELECT NValues FROM VARIABLES WHERE VarNumber=0"), kind == 3 ? 24 : 1);
    ASSERT_EQ(trkFinaliseMergeFiles(target.c_str(), 0, kDatabase, 0, 0), trkOK);
    EXPECT_EQ(Query(target, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 24);
  }
  EXPECT_EQ(trkMergeFiles((dir / "none.track").c_str(), 0, source.c_str(), 0, kDatabase, 1), trkUNDEFINED);
}

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one class with variables x, y: particles first, first + 1 ... (count
// of them) at hourly steps from hour firstHour of 2026-06-01, with the
// engine and projection given.
void WriteHourly(const std::string& file, int firstHour, int steps, unsigned first, int count,
                 const std::string& engine = "", const std::string& projection = "") {
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateWithTrack(file, driver, track, -1));
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, engine), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, projection), trkOK);
  int classNo = 0;
  ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < steps; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", firstHour + i);
    int index = -1;
    ASSERT_EQ(trkAddTimestep(track, time, firstHour + i, &index), trkOK);
    for (unsigned p = first; p < first + static_cast<unsigned>(count); ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, p, 0, &pid), trkOK);
      const double values[] = {Value(0, static_cast<int>(p), i, 0), Value(0, static_cast<int>(p), i, 1)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// A file merge files the source's rows under the target's timestep of the
// same position. It takes a part over the target's timesteps (other
// particles, or only the first timesteps) and refuses one that holds a
// timestep where the target holds another time or none, leaving the target
// byte for byte as it was.
TEST(TrackDBCApi, FileMergeTakesOnlyPartsOverTheTargetsTimesteps) {
  const struct {
    const char* name;
    int firstHour;
    int steps;
    bool merged;
  } cases[] = {
      {"the target's four steps", 0, 4, true},
      {"its first two steps", 0, 2, true},
      {"the next four hours", 4, 4, false},
      {"two steps more than the target", 0, 6, false},
      {"the target's steps an hour later", 1, 4, false},
  };
  const std::filesystem::path dir = TempDir();
  const std::string target = (dir / "target.track").string();
  const std::string source = (dir / "source.track").string();
  for (const auto& c : cases) {
    for (const int kind : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
      std::filesystem::remove(target);
      std::filesystem::remove(source);
      ASSERT_NO_FATAL_FAILURE(WriteHourly(target, 0, 4, 1, 3));
      ASSERT_NO_FATAL_FAILURE(WriteHourly(source, c.firstHour, c.steps, 101, 3));
      const std::string before = Bytes(target);
      const int rc = trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kDatabase, kind);
      if (!c.merged) {
        EXPECT_EQ(rc, trkUNDEFINED);
        EXPECT_TRUE(Bytes(target) == before) << "the target changed";
        continue;
      }
      EXPECT_EQ(rc, trkOK);
      EXPECT_EQ(Query(target, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 12 + 3 * c.steps);
      // The part's rows at each step are those it holds for the step's time.
      void* driver = nullptr;
      void* track = nullptr;
      ASSERT_EQ(trkOpenFile(target.c_str(), static_cast<int>(target.size()), kDatabase, 1, 0, &driver),
                trkOK);
      ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
      int steps = 0, pid = 0;
      EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
      EXPECT_EQ(steps, 4);
      ASSERT_EQ(trkGetPIDFromNumber(track, 1, 102, 0, &pid), trkOK);
      for (int t = 0; t < 4; ++t) {
        double values[2] = {};
        double* out = values;
        ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, t, 0, &out), trkOK);
        EXPECT_EQ(values[0], t < c.steps ? Value(0, 102, t, 0) : -1e-35) << t;
      }
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    }
  }
}

std::string TrackText(void* track, int id) {
  std::string text(64, '.');
  void* buffer = text.data();
  EXPECT_EQ(trkGetTrackDetail(track, id, static_cast<int>(text.size()), &buffer), trkOK);
  return text.c_str();
}

// A program that sets its header and classes and ends before its first step
// leaves a track of no steps that states a new track's header. Joined first,
// then a part of three steps, into a new database: the joined file states the
// part's engine and projection, as the target of an empty projection takes
// them from a part.
TEST(TrackDBCApi, JoinOfACutFileAndAPartStatesThePartsHeader) {
  const std::filesystem::path dir = TempDir();
  const std::string cut = (dir / "cut.track").string();
  const trktest::SKilled run = trktest::KillAfterReports(1, [&](int fd) {
    void* driver = nullptr;
    void* track = nullptr;
    CreateWithTrack(cut, driver, track, -1);
    SetText(track, trkSetTrackDetail, 0x10C00001, "engine");
    SetText(track, trkSetTrackDetail, 0x10C0000A, "UTM-32");
    SetText(track, trkSetTrackDetail, 0x10040008, "2026-06-01 00:00:00");
    double length = 3600.0;
    trkSetTrackDetail(track, 0x10200006, 0, &length);
    for (int c = 0; c < 2; ++c) {
      void* cls = nullptr;
      int classNo = 0;
      trkAddParticleClass(track, &cls, &classNo);
    }
    Report(fd);
    pause();
  });
  ASSERT_TRUE(run.killed);
  ASSERT_EQ(run.reported, 1);
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteHourly(part, 0, 3, 1, 2, "engine", "UTM-32"));

  const std::string joined = (dir / "joined.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateWithTrack(joined, driver, track, -1));
  for (const std::string& file : {cut, part}) {
    SCOPED_TRACE(file);
    void* partDriver = nullptr;
    void* partTrack = nullptr;
    ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &partDriver), trkOK);
    ASSERT_EQ(trkOpenTrack(partDriver, 1, &partTrack), trkOK);
    EXPECT_EQ(trkMergeTracks(&track, &partTrack, nullptr), trkOK);
    EXPECT_EQ(trkRelaseTrack(&partTrack), trkOK);
    EXPECT_EQ(trkReleaseFile(&partDriver), trkOK);
  }
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);

  driver = track = nullptr;
  ASSERT_EQ(trkOpenFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 1, 0, &driver), trkOK);
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int steps = 0;
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(TrackText(track, 0x10C00001), "engine");
  EXPECT_EQ(TrackText(track, 0x10C0000A), "UTM-32");
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// Once its file is closed, a handle takes no more writes: the next time
// step, its finalisation and the save answer 100 and the file stays as the
// close left it.
TEST(TrackDBCApi, WritesAfterTheFileIsClosedFail) {
  const std::string file = (TempDir() / "closed.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateWithTrack(file, driver, track, -1));
  void* cls = nullptr;
  int classNo = 0, index = -1, pid = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  void* variable = nullptr;
  ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  const double value = 1.0;
  ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
  ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), trkOK);
  ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, &value), trkOK);
  ASSERT_EQ(trkCloseFile(driver), trkOK);
  const std::string closed = Bytes(file);
  EXPECT_EQ(trkFinaliseTimestep(track), trkUNDEFINED);
  EXPECT_EQ(trkAddNextTimestep(track, &index), trkUNDEFINED);
  EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  EXPECT_TRUE(Bytes(file) == closed) << "the file changed";
}

// The writer of a host that crashes: one class with variables x, y; timestep i
// holds particles 10, 20, ... 10 * (i + 2), so every step brings a new particle.
// After each finalised timestep it writes one byte to report; it stops after
// stopAfter timesteps (or at the expected count) and waits to be killed,
// never saving. Returns only when a call fails.
void WriteUntilKilled(const std::string& file, int stopAfter, int report) {
  void* driver = nullptr;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver) != trkOK) return;
  void* track = nullptr;
  int trackNo = 0;
  if (trkAddTrack(driver, &track, &trackNo) != trkOK) return;
  int expected = 64;
  if (trkSetTrackDetail(track, 0x10200007, sizeof expected, &expected) != trkOK) return;
  void* cls = nullptr;
  int classNo = 0;
  if (trkAddParticleClass(track, &cls, &classNo) != trkOK) return;
  for (int k = 0; k < 2; ++k) {
    void* variable = nullptr;
    int index = 0;
    if (trkAddClassVariable(cls, &variable, &index) != trkOK) return;
  }
  if (trkPrepareDataAccess(track) != trkOK) return;
  for (int i = 0; i < stopAfter && i < expected; ++i) {
    int index = -1;
    if (trkAddNextTimestep(track, &index) != trkOK || index != i) return;
    for (int p = 1; p <= i + 2; ++p) {
      int pid = 0;
      if (trkAddParticle(track, classNo, static_cast<unsigned>(10 * p), p % 3, &pid) != trkOK) return;
      const double values[] = {Value(0, 10 * p, i, 0), Value(0, 10 * p, i, 1)};
      if (trkSetParticleTimestepValues(track, classNo, pid, i, 0, values) != trkOK) return;
    }
    if (trkFinaliseTimestep(track) != trkOK) return;
    const char done = 1;
    if (write(report, &done, 1) != 1) return;
  }
  for (;;) pause();
}

// Reads the file left by a killed writer through the C interface: timesteps
// below finalised must hold all their particles and values; a later timestep
// (caught mid-write) holds either all of them or none.
void ExpectCommittedSteps(const std::string& file, int finalised) {
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int timesteps = 0;
  ASSERT_EQ(trkCountTimesteps(track, &timesteps), trkOK);
  EXPECT_GE(timesteps, finalised);
  for (int i = 0; i < timesteps; ++i) {
    SCOPED_TRACE("timestep " + std::to_string(i));
    int count = -1;
    ASSERT_EQ(trkCountParticles(track, i, 1, &count), trkOK);
    if (i >= finalised && count == 0) continue;
    ASSERT_EQ(count, i + 2);
    for (int p = 1; p <= i + 2; ++p) {
      int pid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10 * p, 0, &pid), trkOK);
      ASSERT_GT(pid, 0);
      std::vector<double> values(2);
      double* out = values.data();
      ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
      EXPECT_EQ(values[0], Value(0, 10 * p, i, 0));
      EXPECT_EQ(values[1], Value(0, 10 * p, i, 1));
    }
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

TEST(TrackDBCApi, WriterKilledBeforeSavingLeavesEveryFinalisedTimestepReadable) {
  struct Case {
    int killAfter;  // finalised timesteps reported before the kill
    bool busy;      // the writer goes on writing, so the kill lands mid-write
  };
  const Case cases[] = {{1, false}, {4, false}, {3, true}, {12, true}};
  const std::filesystem::path dir = TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE("kill after " + std::to_string(c.killAfter) + (c.busy ? " while writing" : " when idle"));
    const std::string file = (dir / ("killed" + std::to_string(c.killAfter) + ".track")).string();
    const trktest::SKilled run = trktest::KillAfterReports(
        c.killAfter, [&](int report) { WriteUntilKilled(file, c.busy ? 1 << 30 : c.killAfter, report); });
    ASSERT_TRUE(run.killed) << "the writer failed before it was killed";
    ASSERT_EQ(run.reported, c.killAfter);
    ExpectCommittedSteps(file, run.reported);
  }
}

// A process killed while trkCreateFile makes a new database: in the child,
// every connection it opens traces its statements, and the process kills
// itself as its n-th statement starts, so that each n ends it at another
// point between two statements.
int g_statementsLeft = 0;

int KillAtStatement(unsigned, void*, void*, void*) {
  if (--g_statementsLeft == 0) raise(SIGKILL);
  return 0;
}

int TraceStatements(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, KillAtStatement, nullptr);
  return SQLITE_OK;
}

struct SStatementKill {
  bool killed;    // the kill ended the child; false: it got through
  bool reported;  // the child wrote to its report descriptor before it ended
};

// Runs body (report descriptor) in a child killed at its n-th statement; the
// body fails through the test's assertions.
template <typename Body>
SStatementKill KilledAtStatement(int n, Body body) {
  // The child counts only its own failures, not those it inherits.
  const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  const int inherited = result.total_part_count();
  int report[2];
  if (pipe(report) != 0) {
    ADD_FAILURE() << "no pipe";
    return {false, false};
  }
  const pid_t child = trktest::LeanFork();
  if (child == 0) {
    close(report[0]);
    g_statementsLeft = n;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(TraceStatements));
    body(report[1]);
    for (int i = inherited; i < result.total_part_count(); ++i)
      if (result.GetTestPartResult(i).failed()) _exit(3);
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  waitpid(child, &status, 0);
  char byte = 0;
  const bool reported = read(report[0], &byte, 1) == 1;
  close(report[0]);
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "the child failed";
  return {WIFSIGNALED(status), reported};
}

// Runs trkCreateFile on file in a child killed at its n-th statement; true
// when the kill ended it, false when it got through.
bool CreateKilledAtStatement(const std::string& file, int n) {
  const auto create = [&](int) {
    void* driver = nullptr;
    ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  };
  return KilledAtStatement(n, create).killed;
}

// The base tables a file holds, or -1 when SQLite cannot read its schema.
int BaseTables(const std::string& file) {
  return static_cast<int>(Query(file,
                                "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                                "('TRACK','VARIABLES','CLASSES','TIMESTEPS')"));
}

// Wherever the kill lands, the new file has none of the schema (an empty
// file, which a reader refuses as no track database and a new create takes
// over) or all of it (a file that opens).
TEST(TrackDBCApi, CreateKilledLeavesNoSchemaOrAllOfIt) {
  const std::filesystem::path dir = TempDir();
  const std::string file = (dir / "new.track").string();
  int kills = 0;
  for (int n = 1; n < 100; ++n) {
    SCOPED_TRACE("killed at statement " + std::to_string(n));
    std::filesystem::remove(file);
    const bool killed = CreateKilledAtStatement(file, n);
    const int tables = BaseTables(file);
    EXPECT_TRUE(tables == 0 || tables == 4) << tables << " of the 4 base tables";
    void* driver = nullptr;
    const int opened = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
    EXPECT_EQ(opened, tables == 4 ? trkOK : trkUNDEFINED);
    if (driver) {
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    }
    if (tables != 4) {
      // A run again creates the file over what the kill left.
      ASSERT_NO_FATAL_FAILURE(WriteFile(file, 2, 0));
      EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 6);
    }
    if (!killed) break;
    ++kills;
  }
  EXPECT_GT(kills, 4);
}

// Merges the stored track of source into a track added to a new database
// file, and saves it. Reports to added when the track is added.
void MergeIntoNewFile(const std::string& file, const std::string& source, int added) {
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateWithTrack(file, driver, track, added));
  void* sourceDriver = nullptr;
  void* sourceTrack = nullptr;
  ASSERT_EQ(trkOpenFile(source.c_str(), static_cast<int>(source.size()), kDatabase, 1, 0, &sourceDriver),
            trkOK);
  ASSERT_EQ(trkOpenTrack(sourceDriver, 1, &sourceTrack), trkOK);
  ASSERT_EQ(trkMergeTracks(&track, &sourceTrack, nullptr), trkOK);
  EXPECT_EQ(trkRelaseTrack(&sourceTrack), trkOK);
  EXPECT_EQ(trkReleaseFile(&sourceDriver), trkOK);
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// A program killed at any statement once trkAddTrack has returned leaves a
// file that opens as the track it added, of no time steps or more: one that
// writes its track step by step and one that merges a stored track into its
// new one. A kill before leaves an empty file, which is refused, or the
// schema, which opens.
TEST(TrackDBCApi, KilledAfterAddingATrackLeavesAFileThatOpensAsTheTrack) {
  const std::filesystem::path dir = TempDir();
  const std::string source = (dir / "source.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(source, 2, 0));
  const std::string file = (dir / "new.track").string();
  const struct {
    const char* what;
    std::function<void(int added)> run;
  } programs[] = {
      {"writer", [&](int added) { WriteFile(file, 2, 0, added); }},
      {"first merge", [&](int added) { MergeIntoNewFile(file, source, added); }},
  };
  for (const auto& program : programs) {
    int kills = 0, added = 0;
    for (int n = 1; n < 2000; ++n) {
      SCOPED_TRACE(std::string(program.what) + " killed at statement " + std::to_string(n));
      std::filesystem::remove(file);
      const SStatementKill run = KilledAtStatement(n, program.run);
      const int tables = BaseTables(file);
      EXPECT_TRUE(tables == 0 || tables == 4) << tables << " of the 4 base tables";
      void* driver = nullptr;
      const int opened = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
      EXPECT_EQ(opened, tables == 4 ? trkOK : trkUNDEFINED);
      EXPECT_TRUE(tables == 4 || !run.reported);
      if (driver) {
        void* track = nullptr;
        const int rc = trkOpenTrack(driver, 1, &track);
        if (run.reported) {
          EXPECT_EQ(rc, trkOK) << "the track added does not open";
        } else {
          EXPECT_TRUE(rc == trkOK || rc == trkUNDEFINED) << rc;
        }
        if (track) {
          int steps = -1, classes = -1;
          EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
          EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
          EXPECT_TRUE(steps >= 0 && steps <= 3) << steps;
          EXPECT_EQ(classes, steps > 0 ? 1 : classes) << steps << " steps";
          EXPECT_TRUE(classes == 0 || classes == 1) << classes;
          EXPECT_EQ(trkRelaseTrack(&track), trkOK);
        }
        EXPECT_EQ(trkReleaseFile(&driver), trkOK);
      }
      if (!run.killed) break;
      ++kills;
      if (run.reported) ++added;
    }
    // Kills land before and after the track is added, and between its steps.
    EXPECT_GT(kills - added, 4) << program.what;
    EXPECT_GT(added, 10) << program.what;
  }
}

// Every value a writer takes reads back as itself: NaN as NaN, both
// infinities and -0.0 with their signs, in each format that is read back,
// written through the C interface as a host does and merged from an XML file
// into a database. One class with one variable per value; particle 7 holds
// the row of values at two steps.
const double kKinds[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, -0.0, 0.0, -1.5};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

void WriteKinds(const std::string& file, int format) {
  void* driver = nullptr;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver), trkOK);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  void* cls = nullptr;
  int classNo = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  for (int k = 0; k < kKindCount; ++k) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < 2; ++i) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    int pid = 0;
    ASSERT_EQ(trkAddParticle(track, classNo, 7, 0, &pid), trkOK);
    ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, kKinds), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// A value as "nan" or its bits: a NaN's payload is not kept, every other bit is.
std::string Kind(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return std::isnan(v) ? "nan" : std::to_string(bits);
}

// The values of particle 7 at both steps, each as its Kind.
std::vector<std::string> ReadKinds(const std::string& file, int format) {
  std::vector<std::string> kinds;
  void* driver = nullptr;
  EXPECT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
  void* track = nullptr;
  EXPECT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int pid = 0;
  EXPECT_EQ(trkGetPIDFromNumber(track, 1, 7, 0, &pid), trkOK);
  for (int i = 0; track && i < 2; ++i) {
    std::vector<double> values(kKindCount, 12345.0);
    double* out = values.data();
    EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
    for (double v : values) kinds.push_back(Kind(v));
  }
  if (track) trkRelaseTrack(&track);
  if (driver) trkReleaseFile(&driver);
  return kinds;
}

TEST(TrackDBCApi, EveryValueReadsBackAsItselfInEveryFormat) {
  std::vector<std::string> expected;
  for (int i = 0; i < 2; ++i)
    for (double v : kKinds) expected.push_back(Kind(v));
  const std::filesystem::path dir = TempDir();
  const struct {
    int format;
    const char* name;
  } formats[] = {{0, "kinds.xml"}, {1, "kinds.xmlz"}, {kDatabase, "kinds.track"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const std::string file = (dir / f.name).string();
    ASSERT_NO_FATAL_FAILURE(WriteKinds(file, f.format));
    EXPECT_EQ(ReadKinds(file, f.format), expected);
  }
  // The XML file merged into a new database, as the guide exports one.
  const std::string merged = (dir / "merged.track").string();
  ASSERT_EQ(trktest::ExportByMerge((dir / "kinds.xml").string(), 0, merged, kDatabase), trkOK);
  EXPECT_EQ(ReadKinds(merged, kDatabase), expected);
}

// A track saved whenever its writer likes: before its first step, between a
// step's trkAddTimestep and its trkFinaliseTimestep (values set on either
// side of the save), after a step, or twice in a row. Whatever the saves, the
// file holds the header and the classes once and reads back every step.
// Two classes (of x, y and of Mass) and three hourly steps, saved at the end
// as well; particle p of class c holds SavedValue(c, p, t, k), which every
// format writes exactly.
const char kSaveStart[] = "2026-06-01 00:00:00";
const int kSaveSteps = 3;

double SavedValue(int c, unsigned p, int t, int k) { return c * 1000.0 + p * 100.0 + t * 10.0 + k + 0.25; }

struct SSavePoints {
  int before;         // saves before the first step
  int between;        // saves between adding a step and finalising it
  int after;          // saves after each step
  bool finaliseLast;  // false: the last step is saved and released, never finalised
};

void WriteWithSaves(const std::string& file, int format, int writeMode, const SSavePoints& saves) {
  void* driver = nullptr;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver), trkOK);
  if (writeMode >= 0) {
    ASSERT_EQ(trkSetFileOption(driver, 2, sizeof writeMode, &writeMode), trkOK);
  }
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  std::string engine = "drift 2.1", projection = "UTM-32";
  double length = 3600.0;
  int expected = kSaveSteps;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10C00001, static_cast<int>(engine.size()), engine.data()), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10C0000A, static_cast<int>(projection.size()), projection.data()),
            trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10040008, static_cast<int>(std::strlen(kSaveStart)),
                              const_cast<char*>(kSaveStart)),
            trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  const std::vector<std::vector<std::string>> classes = {{"x", "y"}, {"Mass"}};
  for (const std::vector<std::string>& codes : classes) {
    void* cls = nullptr;
    int classNo = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
    for (const std::string& code : codes) {
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
      ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(code.size()),
                                          const_cast<char*>(code.c_str())),
                trkOK);
    }
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int s = 0; s < saves.before; ++s) ASSERT_EQ(trkSaveTrack(track), trkOK);
  for (int t = 0; t < kSaveSteps; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    int index = -1;
    ASSERT_EQ(trkAddTimestep(track, time, t, &index), trkOK);
    // Particle 1 of each class before the saves between, particle 2 after.
    for (unsigned p = 1; p <= 2; ++p) {
      for (int c = 1; c <= 2; ++c) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, c, p, 0, &pid), trkOK);
        const double values[] = {SavedValue(c, p, t, 0), SavedValue(c, p, t, 1)};
        ASSERT_EQ(trkSetParticleTimestepValues(track, c, pid, index, 0, values), trkOK);
      }
      for (int s = 0; p == 1 && s < saves.between; ++s) ASSERT_EQ(trkSaveTrack(track), trkOK);
    }
    if (t + 1 < kSaveSteps || saves.finaliseLast) {
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    }
    for (int s = 0; s < saves.after; ++s) ASSERT_EQ(trkSaveTrack(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Reads the track WriteWithSaves wrote, header, classes and every value.
void ExpectSavedTrack(const std::string& file, int format) {
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int steps = 0, classes = 0;
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
  EXPECT_EQ(steps, kSaveSteps);
  EXPECT_EQ(classes, 2);
  char text[33] = "................................";
  void* buffer = text;
  EXPECT_EQ(trkGetTrackDetail(track, 0x10C00001, 32, &buffer), trkOK);
  EXPECT_STREQ(text, "drift 2.1");
  std::memset(text, '.', 32);
  EXPECT_EQ(trkGetTrackDetail(track, 0x10C0000A, 32, &buffer), trkOK);
  EXPECT_STREQ(text, "UTM-32");
  std::memset(text, '.', 32);
  EXPECT_EQ(trkGetTrackDetail(track, 0x10040008, 32, &buffer), trkOK);
  EXPECT_STREQ(text, kSaveStart);
  double length = 0.0;
  void* lengthOut = &length;
  EXPECT_EQ(trkGetTrackDetail(track, 0x10200006, 0, &lengthOut), trkOK);
  EXPECT_EQ(length, 3600.0);
  for (int c = 1; c <= classes; ++c)
    for (unsigned p = 1; p <= 2; ++p) {
      SCOPED_TRACE("class " + std::to_string(c) + " particle " + std::to_string(p));
      int pid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, c, static_cast<int>(p), 0, &pid), trkOK);
      for (int t = 0; t < steps; ++t) {
        int count = 0;
        EXPECT_EQ(trkCountParticles(track, t, c, &count), trkOK);
        EXPECT_EQ(count, 2) << "step " << t;
        double values[2] = {-1.0, -1.0};
        double* out = values;
        ASSERT_EQ(trkGetParticleTimestepValues(track, c, pid, t, 0, &out), trkOK);
        EXPECT_EQ(values[0], SavedValue(c, p, t, 0)) << "step " << t;
        if (c == 1) {
          EXPECT_EQ(values[1], SavedValue(c, p, t, 1)) << "step " << t;
        }
      }
    }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

TEST(TrackDBCApi, SavesBeforeBetweenAndAfterStepsLeaveTheTrackOnce) {
  const SSavePoints saves[] = {{1, 0, 1, true}, {0, 1, 0, true},  {2, 2, 2, true},  {1, 1, 0, true},
                               {0, 0, 0, true}, {0, 1, 0, false}, {0, 0, 0, false}, {1, 0, 0, true}};
  const struct {
    int format;
    int writeMode;  // -1: the format's default
    const char* name;
  } formats[] = {{kDatabase, -1, "steps.track"},
                 {kDatabase, 0, "whole.track"},
                 {0, -1, "steps.xml"},
                 {1, -1, "steps.xmlz"}};
  const std::filesystem::path dir = TempDir();
  for (const auto& f : formats)
    for (const SSavePoints& s : saves) {
      SCOPED_TRACE(std::string(f.name) + ": saves " + std::to_string(s.before) + " before, " +
                   std::to_string(s.between) + " between, " + std::to_string(s.after) + " after" +
                   (s.finaliseLast ? "" : ", last step not finalised"));
      const std::string file = (dir / f.name).string();
      EXPECT_NO_FATAL_FAILURE(WriteWithSaves(file, f.format, f.writeMode, s));
      EXPECT_NO_FATAL_FAILURE(ExpectSavedTrack(file, f.format));
      if (f.format == kDatabase) {
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM TRACK"), 1);
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM CLASSES"), 2);
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM VARIABLES"), 3);
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM TIMESTEPS"), kSaveSteps);
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM PARTICLES_T1_C1"), 2);
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C2"), 2 * kSaveSteps);
      }
    }
}

// The row ids of the rows of step index (0-based) in class 1, in row order.
std::string StepRowIds(const std::string& file, int index) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::string ids;
  if (sqlite3_prepare_v2(db, "SELECT _PTSD_ID FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=?1", -1,
                         &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(stmt, 1, index + 1);
    while (sqlite3_step(stmt) == SQLITE_ROW) ids += std::to_string(sqlite3_column_int64(stmt, 0)) + " ";
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ids;
}

// A save after every step, in either write mode, with every step given one
// number (0): the file lists each step at its own time. Written by saves,
// each save writes the steps that changed since the last one: a step left
// alone keeps the rows the save that wrote it left, a step whose value
// changed or that took a particle after it was saved is written again, with
// each particle once.
TEST(TrackDBCApi, ASaveAfterEveryStepWritesTheStepsThatChanged) {
  const int kSteps = 5;
  const std::filesystem::path dir = TempDir();
  for (int writeMode : {2, 0}) {
    SCOPED_TRACE("write mode " + std::to_string(writeMode));
    const std::string file = (dir / ("saved" + std::to_string(writeMode) + ".track")).string();
    void* driver = nullptr;
    ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
    ASSERT_EQ(trkSetFileOption(driver, 2, sizeof writeMode, &writeMode), trkOK);
    void* track = nullptr;
    int trackNo = 0, classNo = 0;
    ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    std::string firstStepRows;
    for (int i = 0; i < kSteps; ++i) {
      const std::string time = "2026-06-01 0" + std::to_string(i) + ":00:00";
      int index = -1;
      ASSERT_EQ(trkAddTimestep(track, time.c_str(), 0, &index), trkOK);
      for (int p = 1; p <= 3; ++p) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(10 * p), 0, &pid), trkOK);
        const double values[] = {Value(0, 10 * p, i, 0), Value(0, 10 * p, i, 1)};
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
      }
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      if (writeMode == 0 && i == 3) {
        // Step 2 takes particle 40, step 1 a new value of particle 20.
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, classNo, 40, 0, &pid), trkOK);
        const double values[] = {Value(0, 40, 2, 0), Value(0, 40, 2, 1)};
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, 2, 0, values), trkOK);
        ASSERT_EQ(trkGetPIDFromNumber(track, classNo, 20, 0, &pid), trkOK);
        ASSERT_EQ(trkModifyParticleTimestepValue(track, classNo, pid, 1, 1, -5.5), trkOK);
      }
      ASSERT_EQ(trkSaveTrack(track), trkOK);
      if (i == 0) firstStepRows = StepRowIds(file, 0);
    }
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    ASSERT_EQ(trkReleaseFile(&driver), trkOK);
    if (writeMode == 0) {
      EXPECT_EQ(StepRowIds(file, 0), firstStepRows);
    }

    driver = nullptr;
    track = nullptr;
    ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
    ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
    int steps = 0;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, kSteps);
    for (int i = 0; i < kSteps; ++i) {
      const std::string time = "2026-06-01 0" + std::to_string(i) + ":00:00";
      int index = -1;
      EXPECT_EQ(trkFindTimestep(track, time.c_str(), 0, &index), trkOK);
      EXPECT_EQ(index, i) << time;
    }
    for (int i = 0; writeMode == 0 && i < kSteps; ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      int count = -1;
      ASSERT_EQ(trkCountParticles(track, i, 1, &count), trkOK);
      EXPECT_EQ(count, i == 2 ? 4 : 3);
      for (int p = 1; p <= count; ++p) {
        int pid = 0;
        ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10 * p, 0, &pid), trkOK);
        double values[2] = {0.0, 0.0};
        double* out = values;
        ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
        EXPECT_EQ(values[0], Value(0, 10 * p, i, 0));
        EXPECT_EQ(values[1], i == 1 && p == 2 ? -5.5 : Value(0, 10 * p, i, 1));
      }
    }
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  }
}

// A writer that has the whole track written at its saves (write mode 0): the
// steps of WriteUntilKilled, 12 of them, saved after step 6 when saves is 2,
// after every step when saves is 12 (a value of step 1 set again, to itself,
// before each save from step 3 on: that step is written again each time),
// and at the end; it reports once the last save has returned.
void SaveWhole(const std::string& file, int saves, int report) {
  void* driver = nullptr;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int whole = 0;
  ASSERT_EQ(trkSetFileOption(driver, 2, sizeof whole, &whole), trkOK);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  int expected = 12;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, sizeof expected, &expected), trkOK);
  int classNo = 0;
  ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < expected; ++i) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (int p = 1; p <= i + 2; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(10 * p), p % 3, &pid), trkOK);
      const double values[] = {Value(0, 10 * p, i, 0), Value(0, 10 * p, i, 1)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    if (saves == 12 && i >= 2) {
      int pid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, classNo, 20, 0, &pid), trkOK);
      ASSERT_EQ(trkModifyParticleTimestepValue(track, classNo, pid, 1, 0, Value(0, 20, 1, 0)), trkOK);
    }
    if (i + 1 == expected || saves == 12 || (saves == 2 && i + 1 == expected / 2)) {
      ASSERT_EQ(trkSaveTrack(track), trkOK);
    }
  }
  Report(report);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// Killed at any statement, a save leaves the file as it was before it (no
// steps, the 6 steps of the first save, or the steps of the saves before) or
// whole, never steps listed without their rows, nor a step written again
// without its rows. A suite of its own: its two thousand kills run beside the
// rest.
TEST(TrackDBCApiKilledSave, SaveOfTheWholeTrackKilledLeavesTheFileAsBeforeOrWhole) {
  const std::filesystem::path dir = TempDir();
  const std::string file = (dir / "whole.track").string();
  for (int saves : {1, 2, 12}) {
    int kills = 0;
    std::vector<int> seen(13, 0);  // kills that left that many steps
    for (int n = 1; n < 2000; ++n) {
      SCOPED_TRACE(std::to_string(saves) + " saves, killed at statement " + std::to_string(n));
      std::filesystem::remove(file);
      const SStatementKill run = KilledAtStatement(n, [&](int report) { SaveWhole(file, saves, report); });
      // Before the track is added, the file holds no track to open.
      if (BaseTables(file) == 4 && Query(file, "SELECT COUNT(*) FROM TRACK") == 1) {
        void* driver = nullptr;
        ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
        void* track = nullptr;
        ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
        int steps = -1;
        EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
        EXPECT_EQ(trkRelaseTrack(&track), trkOK);
        EXPECT_EQ(trkReleaseFile(&driver), trkOK);
        EXPECT_TRUE(steps == 0 || steps == 12 || (saves == 2 && steps == 6) || (saves == 12 && steps < 12))
            << steps << " steps";
        EXPECT_TRUE(steps == 12 || !run.reported) << steps << " steps after the save returned";
        ASSERT_NO_FATAL_FAILURE(ExpectCommittedSteps(file, steps));
        if (run.killed && steps >= 0 && steps <= 12) ++seen[steps];
      }
      if (!run.killed) break;
      ++kills;
    }
    // Kills land before every save, within it and after it.
    EXPECT_GT(kills, 20);
    EXPECT_GT(seen[0], 2);
    EXPECT_GT(seen[12], 0);
    if (saves == 2) {
      EXPECT_GT(seen[6], 2);
    }
    if (saves == 12) {
      EXPECT_GT(seen[3], 2);
      EXPECT_GT(seen[11], 2);
    }
  }
}

// Whether another connection could take the file for writing now (no reader
// holds a lock on it); it writes nothing.
bool Writable(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  const bool taken = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return taken;
}

// A program that opens a database and only reads it never changes it: a
// track it adds and never writes leaves no trace, and a track it read is not
// written back (its save and its new steps are refused, a merge into it stays
// in memory, and releasing it writes nothing, whatever changed in memory).
TEST(TrackDBCApi, AProgramThatOnlyReadsLeavesTheFileAsItWas) {
  const std::filesystem::path dir = TempDir();
  const std::string file = (dir / "read.track").string();
  ASSERT_NO_FATAL_FAILURE(SaveWhole(file, 1, -1));
  // A first read adds the file's read indexes; the file as every later reader finds it:
  ASSERT_NO_FATAL_FAILURE(ExpectCommittedSteps(file, 12));
  const std::string before = Bytes(file);
  const std::string part = (dir / "part.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(part, 2, 1));
  // Each runs on a handle opened for reading and holding no track.
  const struct {
    const char* what;
    std::function<void(void* driver)> run;
  } readers[] = {
      {"add a track and release it unwritten",
       [](void* driver) {
         void* track = nullptr;
         int trackNo = 0;
         EXPECT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
         EXPECT_EQ(trkRelaseTrack(&track), trkOK);
       }},
      {"change the track read, save and release it",
       [](void* driver) {
         void* track = nullptr;
         ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
         std::string engine = "changed";
         EXPECT_EQ(trkSetTrackDetail(track, 0x10C00001, static_cast<int>(engine.size()), engine.data()),
                   trkOK);
         int pid = 0;
         ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10, 0, &pid), trkOK);
         const double values[] = {-7.0, -8.0};
         EXPECT_EQ(trkSetParticleTimestepValues(track, 1, pid, 0, 0, values), trkOK);
         EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
         EXPECT_EQ(trkRelaseTrack(&track), trkOK);
       }},
      {"merge a part into the track read",
       [&part](void* driver) {
         void* track = nullptr;
         ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
         void* partFile = nullptr;
         void* partTrack = nullptr;
         ASSERT_EQ(trkOpenFile(part.c_str(), static_cast<int>(part.size()), kDatabase, 1, 0, &partFile),
                   trkOK);
         ASSERT_EQ(trkOpenTrack(partFile, 1, &partTrack), trkOK);
         // Into memory only: the track read is not written.
         EXPECT_EQ(trkMergeTracks(&track, &partTrack, nullptr), trkOK);
         EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
         EXPECT_EQ(trkRelaseTrack(&partTrack), trkOK);
         EXPECT_EQ(trkReleaseFile(&partFile), trkOK);
         EXPECT_EQ(trkRelaseTrack(&track), trkOK);
       }},
      {"add a step to the track read",
       [&file](void* driver) {
         void* track = nullptr;
         ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
         int index = -1;
         EXPECT_EQ(trkAddNextTimestep(track, &index), trkUNDEFINED);
         // The reader goes on reading, and holds the file no longer than a read.
         int count = 0;
         EXPECT_EQ(trkCountParticles(track, 5, 1, &count), trkOK);
         EXPECT_EQ(count, 7);
         EXPECT_TRUE(Writable(file));
         EXPECT_EQ(trkRelaseTrack(&track), trkOK);
       }},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.what);
    void* driver = nullptr;
    ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
    reader.run(driver);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
    // The file holds its one track, as it did.
    driver = nullptr;
    ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
    void* track = nullptr;
    EXPECT_EQ(trkOpenTrack(driver, 2, &track), trkUNDEFINED);
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    ASSERT_NO_FATAL_FAILURE(ExpectCommittedSteps(file, 12));
  }
  // A track added there and written goes in beside the file's own.
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  int index = -1;
  ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
  ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  driver = nullptr;
  track = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  ASSERT_EQ(trkOpenTrack(driver, 2, &track), trkOK);
  int steps = 0;
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  ASSERT_NO_FATAL_FAILURE(ExpectCommittedSteps(file, 12));
}

// ------------------------------------------------- a viewer beside a running model

// Runs body(fd) in a child process; fd is the child's end of a pipe whose
// other end comes back in fd. The child ends with 0, or 3 when an assertion of
// its own failed.
template <typename Body>
pid_t Child(Body body, int& fd) {
  const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  const int inherited = result.total_part_count();
  int channel[2];
  fd = -1;
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    body(channel[1]);
    for (int i = inherited; i < result.total_part_count(); ++i)
      if (result.GetTestPartResult(i).failed()) _exit(3);
    _exit(0);
  }
  close(channel[1]);
  fd = channel[0];
  return child;
}

// The exit code of a child, or -1 when a signal ended it.
int ExitOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

const int kModelSteps = 200;

// Particles 10, 20, ... of step i of the model.
int ModelParticles(int i) { return i % 3 + 2; }

// A model: one class (x, y), kModelSteps steps, written as each is finalised
// (write mode 2) or by a save after every step (write mode 0). Reports once
// its track is added; every call must answer 0.
void RunModel(const std::string& file, int writeMode, int seed, int added) {
  void* driver = nullptr;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  ASSERT_EQ(trkSetFileOption(driver, 2, sizeof writeMode, &writeMode), trkOK);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "model"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "UTM-32"), trkOK);
  int expected = kModelSteps;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, sizeof expected, &expected), trkOK);
  int classNo = 0;
  ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  Report(added);
  for (int i = 0; i < kModelSteps; ++i) {
    SCOPED_TRACE("model step " + std::to_string(i));
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (int p = 1; p <= ModelParticles(i); ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(10 * p), 0, &pid), trkOK);
      const double values[] = {Value(seed, 10 * p, i, 0), Value(seed, 10 * p, i, 1)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    if (writeMode == 0) {
      ASSERT_EQ(trkSaveTrack(track), trkOK);
    }
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Checks that the track read is a state a commit of the model made: no steps
// yet, or steps of which every one holds its particles and values whole, the
// last one possibly none (added, not finalised yet). Gives the step count.
void ExpectModelState(void* track, int seed, int& steps) {
  steps = -1;
  ASSERT_EQ(trkCountTimesteps(track, &steps), trkOK);
  ASSERT_LE(steps, kModelSteps);
  if (steps == 0) return;
  EXPECT_EQ(TrackText(track, 0x10C00001), "model");
  EXPECT_EQ(TrackText(track, 0x10C0000A), "UTM-32");
  int classes = 0;
  ASSERT_EQ(trkCountParticleClass(track, &classes), trkOK);
  ASSERT_EQ(classes, 1);
  for (int i = 0; i < steps; ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + " of " + std::to_string(steps));
    int count = -1;
    ASSERT_EQ(trkCountParticles(track, i, 1, &count), trkOK);
    if (i == steps - 1 && count == 0) continue;
    ASSERT_EQ(count, ModelParticles(i));
    for (int p = 1; p <= count; ++p) {
      int pid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10 * p, 0, &pid), trkOK);
      std::vector<double> values(2);
      double* out = values.data();
      ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
      ASSERT_EQ(values[0], Value(seed, 10 * p, i, 0));
      ASSERT_EQ(values[1], Value(seed, 10 * p, i, 1));
    }
  }
}

// Opens the file and reads its track whole (read mode 0) or a step at a time
// (read mode 1, the values of a step when first asked for). Answers what
// opening answered (5: the file was in use past the wait) and the steps read.
int ReadModel(const std::string& file, int readMode, int seed, int& steps) {
  steps = -1;
  void* driver = nullptr;
  int rc = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
  if (rc != trkOK) return rc;
  EXPECT_EQ(trkSetFileOption(driver, 1, sizeof readMode, &readMode), trkOK);
  void* track = nullptr;
  rc = trkOpenTrack(driver, 1, &track);
  if (rc == trkOK) {
    ExpectModelState(track, seed, steps);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  }
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  return rc;
}

// A viewer: opens and reads the file as fast as it can until it finds the
// model's last step, each read a committed state or a refusal with 5.
void RunViewer(const std::string& file, int readMode, int seed) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int reads = 0, refused = 0, steps = -1;
  while (steps < kModelSteps && std::chrono::steady_clock::now() < end) {
    const int rc = ReadModel(file, readMode, seed, steps);
    if (rc == trkFILE_IN_USE) {
      ++refused;
      continue;
    }
    ASSERT_EQ(rc, trkOK) << "after " << reads << " reads";
    if (testing::Test::HasFailure()) return;
    ++reads;
  }
  EXPECT_EQ(steps, kModelSteps) << "the viewer never found the model's last step";
  std::printf("viewer (read mode %d): %d reads, %d refused\n", readMode, reads, refused);
  std::fflush(stdout);
}

// A model writes 200 steps while a viewer opens and reads the file over and
// over: the model is told no error, the viewer finds only states the model
// committed (or is refused with 5), and the file reads back whole.
TEST(TrackDBCApi, AViewerBesideARunningModelReadsCommittedStatesAndNeverStopsIt) {
  const struct {
    int writeMode;
    int readMode;
  } cases[] = {{2, 0}, {2, 1}, {0, 0}, {0, 1}};
  const std::filesystem::path dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE("write mode " + std::to_string(c.writeMode) + ", read mode " + std::to_string(c.readMode));
    const std::string file = (dir / "viewed.track").string();
    std::filesystem::remove(file);
    int added = -1;
    const pid_t model = Child([&](int fd) { RunModel(file, c.writeMode, 4, fd); }, added);
    ASSERT_GT(model, 0);
    char byte = 0;
    const bool started = read(added, &byte, 1) == 1;
    close(added);
    int unused = -1;
    const pid_t viewer = started ? Child([&](int) { RunViewer(file, c.readMode, 4); }, unused) : -1;
    if (unused >= 0) close(unused);
    EXPECT_EQ(ExitOf(model), 0) << "the model was told an error";
    if (viewer > 0) {
      EXPECT_EQ(ExitOf(viewer), 0) << "the viewer found a state the model never committed";
    }
    int steps = -1;
    EXPECT_EQ(ReadModel(file, 1, 4, steps), trkOK);
    EXPECT_EQ(steps, kModelSteps);
  }
}

// What a read's first progress report does (once): a model's call made
// while the read is under way, between the reading of two steps.
std::function<void()> g_atFirstReport;

void OnReadReport(int permille, bool*, bool*) {
  if (permille < 0 || !g_atFirstReport) return;
  const std::function<void()> call = std::move(g_atFirstReport);
  g_atFirstReport = nullptr;
  call();
}

// A model writing as it goes has finalised steps 0 and 1, changed a value of
// step 1 since (written with the next step) and added step 2 with its
// values. A viewer reads the file, and the model finalises step 2 at the
// read's first progress report: its commit waits for the read, here in the
// read's own thread past the model's wait, and is refused with 5. The read
// gets the file as it was when the read began, whole or step by step; the
// finalise made again once the read is done goes in.
TEST(TrackDBCApi, AReadGetsTheCommitItBeganOnWhileTheModelWrites) {
  const std::string file = (TempDir() / "read_while_written.track").string();
  for (const int readMode : {0, 1}) {
    SCOPED_TRACE("read mode " + std::to_string(readMode));
    std::filesystem::remove(file);
    void* driver = nullptr;
    void* track = nullptr;
    int trackNo = 0, classNo = 0;
    ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
    dynamic_cast<CFileDriverSQLite&>(*static_cast<TRK::IFileDriver*>(driver)).SetBusyWait(50);
    ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    int expected = 3;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    ASSERT_NO_FATAL_FAILURE(AddClassOfTwoVariables(track, classNo));
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int i = 0; i < 3; ++i) {
      int index = -1;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      for (int number : {10, 20}) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, classNo, static_cast<unsigned>(number), 0, &pid), trkOK);
        const double values[] = {Value(1, number, i, 0), Value(1, number, i, 1)};
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, i, 0, values), trkOK);
      }
      if (i < 2) {
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      if (i == 1) {
        int pid = 0;
        ASSERT_EQ(trkGetPIDFromNumber(track, classNo, 20, 0, &pid), trkOK);
        ASSERT_EQ(trkModifyParticleTimestepValue(track, classNo, pid, 1, 0, -7.5), trkOK);
      }
    }

    int finalised = -1;
    g_atFirstReport = [&] { finalised = trkFinaliseTimestep(track); };
    {
      CFileDriverSQLite reader;
      reader.SetOptionInt(1, readMode);
      reader.Open(file, 1);
      TRK::CTrack read;
      read.SetFileDriver(&reader);
      read.LoadTrack(1, &OnReadReport);
      EXPECT_EQ(finalised, trkFILE_IN_USE) << "the model committed inside the read";
      ASSERT_EQ(read.CountTimesteps(), 3u);
      TRK::CParticleClass& cls = read.GetnthParticleClass(0);
      for (std::size_t i = 0; i < 3; ++i) {
        for (const uint64_t number : {10u, 20u}) {
          SCOPED_TRACE("step " + std::to_string(i) + ", particle " + std::to_string(number));
          uint64_t pid = 0;
          ASSERT_TRUE(cls.m_Particles.FindPID(number, pid));
          double values[2] = {};
          cls.GetTimestepValues(i, pid, values);
          const int step = static_cast<int>(i), n = static_cast<int>(number);
          // Step 2's rows go in with its finalise.
          EXPECT_EQ(values[0], i < 2 ? Value(1, n, step, 0) : -1e-35);
          EXPECT_EQ(values[1], i < 2 ? Value(1, n, step, 1) : -1e-35);
        }
      }
    }
    g_atFirstReport = nullptr;

    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    ASSERT_EQ(trkReleaseFile(&driver), trkOK);
    EXPECT_EQ(
        Query(file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=2 AND V0=-7.5"), 1);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=3"), 2);
  }
}

// Two programs create one file at once; once both have tried, each told
// success writes its track. Never are both told success, and the one told
// success finds its track whole.
void CreateAndWrite(const std::string& file, int format, int seed, int tried, int go) {
  void* driver = nullptr;
  const int created = trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver);
  const char byte = created == trkOK ? 1 : 0;
  ASSERT_EQ(write(tried, &byte, 1), 1);
  char wait = 0;
  ASSERT_EQ(read(go, &wait, 1), 0);  // the parent closes it
  if (created != trkOK) _exit(2);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  FillTrack(driver, track, 3, seed);
}

// The values of the track written by CreateAndWrite with seed, in format.
void ExpectWrittenBy(const std::string& file, int format, int seed) {
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  int steps = 0;
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  EXPECT_EQ(steps, 3);
  for (int i = 0; i < steps; ++i) {
    int count = -1;
    ASSERT_EQ(trkCountParticles(track, i, 1, &count), trkOK);
    ASSERT_EQ(count, 3);
    for (int p = 1; p <= count; ++p) {
      int pid = 0;
      ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10 * p, 0, &pid), trkOK);
      std::vector<double> values(2);
      double* out = values.data();
      ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, i, 0, &out), trkOK);
      // XML writes numbers to its default precision.
      EXPECT_NEAR(values[0], Value(seed, 10 * p, i, 0), 1e-3);
    }
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

TEST(TrackDBCApi, TwoProgramsCreatingOneFileAtOnceAreNeverBothToldSuccess) {
  const struct {
    int format;
    const char* name;
  } formats[] = {{kDatabase, "twice.track"}, {0, "twice.xml"}};
  const std::filesystem::path dir = TempDir();
  for (const auto& f : formats) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(f.name) + ", round " + std::to_string(round));
      const std::string file = (dir / f.name).string();
      // A file left by the round before: each creator finds one to take over.
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      pid_t writers[2];
      int tried[2];
      for (int w = 0; w < 2; ++w)
        writers[w] = Child(
            [&](int fd) {
              close(go[1]);
              CreateAndWrite(file, f.format, w + 1, fd, go[0]);
            },
            tried[w]);
      close(go[0]);
      char created[2] = {0, 0};
      for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(read(tried[w], &created[w], 1), 1);
        close(tried[w]);
      }
      close(go[1]);
      const int exits[2] = {ExitOf(writers[0]), ExitOf(writers[1])};
      EXPECT_FALSE(created[0] && created[1]) << "both creators were told success";
      EXPECT_TRUE(created[0] || created[1]) << "neither creator was told success";
      for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(exits[w], created[w] ? 0 : 2) << "writer " << w;
        if (created[w] && !created[1 - w]) {
          ASSERT_NO_FATAL_FAILURE(ExpectWrittenBy(file, f.format, w + 1));
        }
      }
    }
  }
}

// A step read on demand while another connection holds the file locked for
// 300 ms waits for it and reads the step whole, also after the first read
// added the file's read indexes (which it tries without waiting).
TEST(TrackDBCApi, AStepReadOnDemandWaitsForAFileLockedBriefly) {
  const std::string file = (TempDir() / "held.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(file, 3, 0));
  ASSERT_EQ(Query(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'I_T_TID'"), 0);
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'I_T_TID'"), 1);
  std::promise<void> locked;
  std::atomic<bool> released{false};
  std::thread holder([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    if (held) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  locked.get_future().wait();
  int count = -1;
  EXPECT_EQ(trkCountParticles(track, 2, 1, &count), trkOK);
  EXPECT_TRUE(released) << "the read did not wait for the lock";
  EXPECT_EQ(count, 3);
  for (int p = 1; p <= 3; ++p) {
    int pid = 0;
    ASSERT_EQ(trkGetPIDFromNumber(track, 1, 10 * p, 0, &pid), trkOK);
    double values[2] = {};
    double* out = values;
    EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, 2, 0, &out), trkOK);
    EXPECT_EQ(values[1], Value(0, 10 * p, 2, 1));
  }
  holder.join();
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// A second program that holds the file in an exclusive transaction until it
// is killed: its pid once the lock is taken, or -1 (the child is then gone).
pid_t HoldExclusive(const std::string& file) {
  int locked = -1;
  const pid_t holder = Child(
      [&](int fd) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        Report(fd);
        pause();
      },
      locked);
  if (holder == -1) return -1;
  char byte = 0;
  const bool held = read(locked, &byte, 1) == 1;
  close(locked);
  if (held) return holder;
  kill(holder, SIGKILL);
  ExitOf(holder);
  return -1;
}

// A reader that finds the file held locked by another program longer than
// it waits is refused with 5, "file already in use".
TEST(TrackDBCApi, AReaderOfAFileLockedPastTheWaitIsToldTheFileIsInUse) {
  const std::string file = (TempDir() / "locked.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(file, 2, 0));
  const pid_t holder = HoldExclusive(file);
  ASSERT_NE(holder, -1);
  void* driver = nullptr;
  const int rc = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
  kill(holder, SIGKILL);
  ExitOf(holder);
  EXPECT_EQ(rc, trkFILE_IN_USE);
  EXPECT_EQ(driver, nullptr);
  char text[64] = {};
  char* out = text;
  ASSERT_EQ(trkGetErrorMessage(rc, sizeof text, &out), trkOK);
  EXPECT_STREQ(text, "file already in use");
}

// The wait a program set on its connection holds after the track is opened,
// where the read's indexes are made without waiting.
TEST(TrackDBCApi, TheWaitSetForAFileHoldsAfterItsTrackIsOpened) {
  const std::string file = (TempDir() / "wait.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(file, 2, 0));
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  auto* database = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(driver));
  ASSERT_NE(database, nullptr);
  database->SetBusyWait(100);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  EXPECT_EQ(database->BusyWait(), 100);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// A track read on demand (the default) whose file another program holds
// locked past the wait: every call that reads a step not read yet answers 5,
// "file already in use", sets nothing, and leaves the step unread, so that
// asked again it reads the step again; once the file is free the step reads
// whole. The wait is shortened for the test.
TEST(TrackDBCApi, AStepReadOnDemandFromAFileHeldPastTheWaitAnswersInUseAndStaysUnread) {
  const std::string file = (TempDir() / "held.track").string();
  ASSERT_NO_FATAL_FAILURE(WriteFile(file, 5, 0));
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  auto* database = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(driver));
  ASSERT_NE(database, nullptr);
  database->SetBusyWait(100);
  int pid = 0;
  ASSERT_EQ(trkGetPIDFromNumber(track, 1, 20, 0, &pid), trkOK);

  // Each call on step 1; check tells whether what it gave is step 1 whole,
  // or (the file held) that it gave nothing.
  const struct {
    const char* name;
    std::function<int(bool held)> call;
  } calls[] = {
      {"trkCountParticles",
       [&](bool held) {
         int count = -1;
         const int rc = trkCountParticles(track, 1, 1, &count);
         EXPECT_EQ(count, held ? -1 : 5);
         return rc;
       }},
      {"trkGetnthParticleInTimestep",
       [&](bool held) {
         int number = -1, source = -1;
         const int rc = trkGetnthParticleInTimestep(track, 1, 1, 1, &number, &source);
         EXPECT_EQ(number, held ? -1 : 20);
         return rc;
       }},
      {"trkGetParticleTimestepValues",
       [&](bool held) {
         double values[2] = {-1.0, -1.0};
         double* out = values;
         const int rc = trkGetParticleTimestepValues(track, 1, pid, 1, 0, &out);
         EXPECT_EQ(values[0], held ? -1.0 : Value(0, 20, 1, 0));
         EXPECT_EQ(values[1], held ? -1.0 : Value(0, 20, 1, 1));
         return rc;
       }},
      {"trkModifyParticleTimestepValue",
       [&](bool) { return trkModifyParticleTimestepValue(track, 1, pid, 1, 0, Value(0, 20, 1, 0)); }},
  };

  const pid_t holder = HoldExclusive(file);
  ASSERT_NE(holder, -1);
  // Twice each: a call that failed left the step to be read again.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : calls) {
      SCOPED_TRACE(std::string(c.name) + ", file held, round " + std::to_string(round));
      EXPECT_EQ(c.call(true), trkFILE_IN_USE);
    }
  kill(holder, SIGKILL);
  ExitOf(holder);
  for (const auto& c : calls) {
    SCOPED_TRACE(std::string(c.name) + ", file free");
    EXPECT_EQ(c.call(false), trkOK);
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

}  // namespace
