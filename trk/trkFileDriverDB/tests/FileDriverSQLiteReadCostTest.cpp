// What a read of a track database costs in bytes read from the file, counted
// by an SQLite file layer under every connection of the process: a read must
// cost a few times the table, never the table once per timestep, whether the
// file has its read indexes, gets them, or is held by a writer (and so gets
// none); and a read through the timestep runs must find rows that a writer
// moved or added after the runs were found.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileDriverSQLite.h"
#include "StatementCounter.h"
#include "TestFolder.h"
#include "TrackFixture.h"

namespace {

// Counts the bytes SQLite reads from main database files while registered as
// the default file layer.
class CReadCounter {
 public:
  CReadCounter() {
    s_base = sqlite3_vfs_find(nullptr);
    m_vfs = *s_base;
    m_vfs.zName = "trkReadCounter";
    m_vfs.szOsFile = static_cast<int>(sizeof(SFile)) + s_base->szOsFile;
    m_vfs.xOpen = Open;
    sqlite3_vfs_register(&m_vfs, 1);
    s_bytes = 0;
    s_room = -1;
  }
  ~CReadCounter() { sqlite3_vfs_unregister(&m_vfs); }
  CReadCounter(const CReadCounter&) = delete;
  CReadCounter& operator=(const CReadCounter&) = delete;

  // Room left on the disk: the bytes by which the main files and their
  // journals may grow from now on; past it a write that would grow one fails
  // as on a full disk. -1: no limit.
  static void SetRoom(long long bytes) { s_room = bytes; }

  // The bytes read since the last call.
  static long long Take() {
    const long long bytes = s_bytes;
    s_bytes = 0;
    return bytes;
  }

 private:
  struct SFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool main;
    bool onDisk;  // a main file or its journal: one a full disk refuses to grow
  };

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    SFile* own = reinterpret_cast<SFile*>(file);
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    const int rc = s_base->xOpen(s_base, name, own->real, flags, out);
    if (rc != SQLITE_OK || !own->real->pMethods) {
      own->base.pMethods = nullptr;
      return rc;
    }
    static sqlite3_io_methods methods;
    methods = *own->real->pMethods;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
      SFile* own = reinterpret_cast<SFile*>(f);
      sqlite3_file* real = own->real;
      sqlite3_int64 size = 0;
      if (own->onDisk && s_room >= 0 && real->pMethods->xFileSize(real, &size) == SQLITE_OK &&
          offset + amount > size) {
        if (offset + amount - size > s_room) return SQLITE_FULL;
        s_room -= offset + amount - size;
      }
      return real->pMethods->xWrite(real, data, amount, offset);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xTruncate(real, size);
    };
    methods.xSync = [](sqlite3_file* f, int flags) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xSync(real, flags);
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xFileSize(real, size);
    };
    methods.xLock = [](sqlite3_file* f, int lock) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xLock(real, lock);
    };
    methods.xUnlock = [](sqlite3_file* f, int lock) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xUnlock(real, lock);
    };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xCheckReservedLock(real, out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xFileControl(real, op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xSectorSize(real);
    };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
      sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
      return real->pMethods->xDeviceCharacteristics(real);
    };
    // Shared memory and mapping are for other journal modes: none here.
    methods.iVersion = 1;
    own->base.pMethods = &methods;
    own->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    own->onDisk = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    return rc;
  }
  static int Close(sqlite3_file* f) {
    sqlite3_file* real = reinterpret_cast<SFile*>(f)->real;
    return real->pMethods->xClose(real);
  }
  static int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    SFile* own = reinterpret_cast<SFile*>(f);
    if (own->main) s_bytes += amount;
    return own->real->pMethods->xRead(own->real, data, amount, offset);
  }

  sqlite3_vfs m_vfs;
  static inline sqlite3_vfs* s_base = nullptr;
  static inline long long s_bytes = 0;
  static inline long long s_room = -1;
};

// A data table larger than SQLite's page cache (2 MB by default), which a
// smaller one would stay in whatever the reads.
const std::size_t kParticles = 400, kSteps = 60, kVariables = 12;
const char kData[] = "PARTICLE_TIMESTEP_DATA_T1_C1";
// Makes a file as an earlier writer left it, without its record of where it
// wrote each timestep's rows.
const char kDropWritersRecord[] = "DROP TABLE PARTICLE_TIMESTEP_ROWS_T1_C1";

double Value(uint64_t number, std::size_t step, std::size_t k) {
  return static_cast<double>(number) * 0.5 + static_cast<double>(step) / 4.0 + static_cast<double>(k);
}

// A track of one class of kVariables variables, written as it goes.
void WriteSteps(const std::string& file, std::size_t steps = kSteps) {
  std::vector<std::string> codes;
  for (std::size_t k = 0; k < kVariables; ++k) codes.push_back("v" + std::to_string(k));
  WriteEveryParticleTrack(file, codes, kParticles, steps, Value);
}

// What a writer does to rows already in the file: timestep 5's rows move to
// the end of the table with values 1000 higher, into the row ids the last
// timestep's rows took, which come again after them 2000 higher.
void MoveRows(CSQL_DB& db) {
  const std::string d = kData;
  const std::string last = std::to_string(kSteps);
  db.Exec("BEGIN");
  db.Exec("CREATE TEMP TABLE lastRows AS SELECT * FROM " + d + " WHERE _TimestepID=" + last);
  db.Exec("DELETE FROM " + d + " WHERE _TimestepID=" + last);
  db.Exec("CREATE TEMP TABLE moved AS SELECT * FROM " + d + " WHERE _TimestepID=6");
  db.Exec("DELETE FROM " + d + " WHERE _TimestepID=6");
  const auto shifted = [](const char* from, const char* shift) {
    std::string columns = "NULL,_TimestepID,_ParticleID";
    for (std::size_t k = 0; k < kVariables; ++k) columns += ",V" + std::to_string(k) + "+" + shift;
    return " SELECT " + columns + " FROM " + from + " ORDER BY _PTSD_ID";
  };
  db.Exec("INSERT INTO " + d + shifted("temp.moved", "1000"));
  db.Exec("INSERT INTO " + d + shifted("temp.lastRows", "2000"));
  db.Exec("DROP TABLE temp.lastRows");
  db.Exec("DROP TABLE temp.moved");
  db.Exec("COMMIT");
}

double Shift(std::size_t step, bool moved) {
  if (!moved) return 0.0;
  if (step == 5) return 1000.0;
  return step == kSteps - 1 ? 2000.0 : 0.0;
}

// Reads every value of every timestep in time order, checking each.
void ReadPass(TRK::CTrack& track, bool moved) {
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  double values[kVariables];
  for (std::size_t i = 0; i < kSteps; ++i) {
    for (uint64_t p = 1; p <= kParticles; ++p) {
      uint64_t pid = 0;
      ASSERT_TRUE(cls.m_Particles.FindPID(p, pid)) << p;
      cls.GetTimestepValues(i, pid, values);
      for (std::size_t k = 0; k < kVariables; ++k)
        ASSERT_EQ(values[k], Value(p, i, k) + Shift(i, moved)) << "step " << i << " particle " << p;
    }
  }
}

TEST(FileDriverSQLiteReadCost, AReadCostsTheTableAFewTimesNotOncePerTimestep) {
  struct Case {
    const char* what;
    int readOption;  // 1 on demand, 0 whole
    bool besideWriter, movedBefore, movedBetween;
    bool keepsRecord = false;  // the writer's record of its rows, which moved rows leave behind
  };
  const Case cases[] = {
      {"whole, the first read adds the read indexes", 0, false, false, false},
      {"whole, beside a writer", 0, true, false, false},
      {"whole, beside a writer that moved rows", 0, true, true, false},
      {"on demand, the first read adds the read indexes", 1, false, false, false},
      {"on demand, beside a writer that moves rows between the passes", 1, true, false, true},
      {"on demand, beside a writer that moves rows its record does not cover", 1, true, false, true, true},
  };
  TestFolder folder;
  const std::string written = folder.File("written.track");
  WriteSteps(written);
  const auto table = static_cast<long long>(std::filesystem::file_size(written));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = folder.File("cost.track");
    std::filesystem::copy_file(written, file, std::filesystem::copy_options::overwrite_existing);
    // Beside a writer, a file written before its writer recorded where it
    // wrote each timestep's rows: read through the runs one pass finds.
    if (c.besideWriter && !c.keepsRecord) RawDB(file).Exec(kDropWritersRecord);
    CReadCounter counter;
    CSQL_DB writer;
    if (c.besideWriter) writer.OpenForWriting(file);
    if (c.movedBefore) MoveRows(writer);
    CReadCounter::Take();
    CFileDriverSQLite driver;
    driver.SetOptionInt(1, c.readOption);
    driver.Open(file, 1);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    track.LoadTrack(1, nullptr);
    const bool onDemand = c.readOption == 1;
    // A reader moving through time keeps a few timesteps: a later pass reads
    // each again.
    track.m_ReadBudget = 0;
    track.GetnthParticleClass(0).m_TimestepData.m_ReadWindow = 2;
    ReadPass(track, c.movedBefore);
    const long long first = CReadCounter::Take();
    EXPECT_LE(first, 5 * table) << "the opening and the first pass read " << first << " bytes of a file of "
                                << table;
    if (!onDemand) continue;
    if (c.movedBetween) MoveRows(writer);
    CReadCounter::Take();
    ReadPass(track, c.movedBetween);
    const long long later = CReadCounter::Take();
    // Rows a writer moved are found again by a pass over the table.
    const long long bound = c.movedBetween ? 5 * table / 2 : 3 * table / 2;
    EXPECT_LE(later, bound) << "a later pass read " << later << " bytes of a file of " << table;
  }
}

// The rows SQLite puts into automatic indexes (an index a statement makes of
// a table it joins without one, made again by every run of the statement).
using CAutoIndexCounter = CStatementCounter<SQLITE_STMTSTATUS_AUTOINDEX>;

TEST(FileDriverSQLiteReadCost, AReadWithoutReadIndexesIndexesNoTableForEachTimestep) {
  // Held by a writer, the file gets no read indexes: each timestep's rows
  // must still find their particles without indexing the particle table
  // again for every timestep.
  struct Case {
    const char* what;
    int readOption;  // 1 on demand, 0 whole
    bool movedBetween;
  };
  const Case cases[] = {
      {"whole, beside a writer", 0, false},
      {"on demand, beside a writer that moves rows between the passes", 1, true},
  };
  TestFolder folder;
  const std::string written = folder.File("written.track");
  WriteSteps(written);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = folder.File("autoindex.track");
    std::filesystem::copy_file(written, file, std::filesystem::copy_options::overwrite_existing);
    RawDB(file).Exec(kDropWritersRecord);
    CSQL_DB writer;
    writer.OpenForWriting(file);
    CAutoIndexCounter counter;
    CFileDriverSQLite driver;
    driver.SetOptionInt(1, c.readOption);
    driver.Open(file, 1);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    track.LoadTrack(1, nullptr);
    track.m_ReadBudget = 0;
    track.GetnthParticleClass(0).m_TimestepData.m_ReadWindow = 2;
    ReadPass(track, false);
    if (c.readOption == 1) {
      if (c.movedBetween) MoveRows(writer);
      ReadPass(track, c.movedBetween);
    }
    // The particle table once per pass at most, never once per timestep.
    EXPECT_LE(CAutoIndexCounter::Count(), static_cast<long long>(2 * kParticles));
  }
}

// The bytes a bare connection reads for what a read of one timestep needs
// at least: the header tables (track, classes, variables, timesteps,
// particles) and the timestep's rows, found by their row ids as the writer
// wrote them.
long long FloorBytes(const std::string& file, std::size_t step) {
  CReadCounter::Take();
  RawDB db(file);
  const std::string first = std::to_string(step * kParticles + 1);
  const std::string last = std::to_string((step + 1) * kParticles);
  for (const char* table : {"TRACK", "CLASSES", "VARIABLES", "TIMESTEPS", "PARTICLES_T1_C1"})
    db.Int("SELECT COUNT(*) FROM (SELECT * FROM " + std::string(table) + ")");
  EXPECT_EQ(db.Int("SELECT COUNT(V0) FROM " + std::string(kData) + " WHERE rowid BETWEEN " + first + " AND " +
                   last),
            static_cast<long long>(kParticles));
  return CReadCounter::Take();
}

// Checks every value of one timestep of the track.
void ExpectStep(TRK::CTrack& track, std::size_t step) {
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  double values[kVariables];
  for (uint64_t p = 1; p <= kParticles; ++p) {
    uint64_t pid = 0;
    ASSERT_TRUE(cls.m_Particles.FindPID(p, pid)) << p;
    cls.GetTimestepValues(step, pid, values);
    for (std::size_t k = 0; k < kVariables; ++k)
      ASSERT_EQ(values[k], Value(p, step, k)) << "step " << step << " particle " << p;
  }
}

// A viewer beside a running model, which holds the file (so the viewer makes
// no read indexes) and commits again and again: a step read costs that step's
// rows and the header tables, not a pass over the table, whichever step,
// whether the viewer opens the file for each step (a poll) or keeps it open
// while the model commits, to the track read or to another.
TEST(FileDriverSQLiteReadCost, AViewerBesideItsWriterReadsAStepNotTheTable) {
  TestFolder folder;
  const std::string file = folder.File("viewed.track");
  // A third of the track: still 20 times a step's rows.
  const std::size_t written = kSteps / 3;
  WriteSteps(file, written);
  const long long table = static_cast<long long>(std::filesystem::file_size(file));
  CReadCounter counter;
  CSQL_DB writer;
  writer.OpenForWriting(file);
  // A commit of the model to another track: the file's data version changes.
  int commits = 0;
  const auto commit = [&] {
    writer.Exec("INSERT INTO TRACK (Dataformat, EngineName) VALUES (1, 'model " + std::to_string(commits++) +
                "')");
  };
  const std::size_t steps[] = {0, written / 2, written - 2, written - 1};
  for (const std::size_t step : steps) {
    SCOPED_TRACE("a poll of step " + std::to_string(step));
    commit();
    CReadCounter::Take();
    {
      CFileDriverSQLite driver;
      driver.Open(file, 1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      track.LoadTrack(1, nullptr);
      ExpectStep(track, step);
    }
    const long long poll = CReadCounter::Take();
    const long long floor = FloorBytes(file, step);
    EXPECT_LE(poll, 4 * floor) << "the poll read " << poll << " bytes, its floor " << floor << ", the file "
                               << table;
  }
  CFileDriverSQLite driver;
  driver.Open(file, 1);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  track.LoadTrack(1, nullptr);
  track.m_ReadBudget = 0;
  track.GetnthParticleClass(0).m_TimestepData.m_ReadWindow = 1;
  for (const std::size_t step : steps) {
    SCOPED_TRACE("kept open, step " + std::to_string(step));
    commit();
    CReadCounter::Take();
    ExpectStep(track, step);
    const long long read = CReadCounter::Take();
    const long long floor = FloorBytes(file, step);
    EXPECT_LE(read, 4 * floor) << "the step read " << read << " bytes, its floor " << floor << ", the file "
                               << table;
  }
}

// A disk without room for the read indexes: the first read of the file, whole
// or on demand, reads the track without them (as beside a writer) and leaves
// the file whole; a later read with room makes them.
TEST(FileDriverSQLiteReadCost, AReadWithoutRoomForItsIndexesReadsWithoutThem) {
  TestFolder folder;
  const std::string written = folder.File("written.track");
  WriteSteps(written);
  const std::string indexes = "SELECT COUNT(*) FROM sqlite_master WHERE type='index'";
  const long long writersIndexes = RawDB(written).Int(indexes);
  for (const int readOption : {0, 1}) {
    SCOPED_TRACE(readOption == 1 ? "on demand" : "whole");
    const std::string file = folder.File("full.track");
    std::filesystem::copy_file(written, file, std::filesystem::copy_options::overwrite_existing);
    {
      CReadCounter counter;
      // Room for a journal of a few pages, none for the indexes.
      CReadCounter::SetRoom(64 * 1024);
      CFileDriverSQLite driver;
      driver.SetOptionInt(1, readOption);
      driver.Open(file, 1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      ASSERT_NO_THROW(track.LoadTrack(1, nullptr));
      track.m_ReadBudget = 0;
      ReadPass(track, false);
    }
    EXPECT_EQ(IntegrityCheck(file), "ok");
    EXPECT_EQ(RawDB(file).Int(indexes), writersIndexes);
    {
      CFileDriverSQLite driver;
      driver.SetOptionInt(1, readOption);
      driver.Open(file, 1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      track.LoadTrack(1, nullptr);
    }
    EXPECT_EQ(RawDB(file).Int(indexes), 4LL);
  }
}

}  // namespace
