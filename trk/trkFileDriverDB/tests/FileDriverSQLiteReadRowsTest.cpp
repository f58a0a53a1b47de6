// How a read of a track database finds the particles of each timestep's rows
// and in what order a whole first read indexes and reads: a particle table
// that lists a _ParticleID twice gives each of its numbers the rows of that
// id, as the join of the two tables gives them, whether the table is matched
// in memory or joined; and a whole read that may index the file makes its
// read indexes before it reads any value, so that no value is found by a
// pass over the data table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileDriverSQLite.h"
#include "StatementCounter.h"
#include "TestFolder.h"
#include "TrackFixture.h"

namespace {

const char kParticleTable[] = "PARTICLES_T1_C1";
const char kDataTable[] = "PARTICLE_TIMESTEP_DATA_T1_C1";

// A track of one class of two variables, particles 1 to `particles` at
// every timestep, written as it goes.
void WriteTrack(const std::string& file, std::size_t particles, std::size_t steps) {
  WriteEveryParticleTrack(file, {"a", "b"}, particles, steps, [](uint64_t p, std::size_t i, std::size_t k) {
    return k == 0 ? static_cast<double>(p) + static_cast<double>(i) / 8.0 : static_cast<double>(p * 100 + i);
  });
}

// "step number a b" for each row of the join of the data and particle tables.
std::vector<std::string> JoinedRows(const std::string& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return rows;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = std::string("SELECT _TimestepID - 1, ParticleNumber, V0, V1 FROM ") + kDataTable +
                          " JOIN " + kParticleTable + " USING (_ParticleID)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW)
      rows.push_back(std::to_string(sqlite3_column_int64(stmt, 0)) + " " +
                     std::to_string(sqlite3_column_int64(stmt, 1)) + " " +
                     std::to_string(sqlite3_column_double(stmt, 2)) + " " +
                     std::to_string(sqlite3_column_double(stmt, 3)));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The same for the rows the track read holds.
std::vector<std::string> ReadRows(TRK::CTrack& track) {
  std::vector<std::string> rows;
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  for (std::size_t i = 0; i < track.CountTimesteps(); ++i) {
    cls.m_TimestepData.Prepare(i);
    const TRK::CParticleClassHorizontalData& data = cls.m_TimestepData[i];
    for (const TRK::CParticleClassHorizontalData::SRow& row : data.m_Rows) {
      uint64_t number = 0;
      int source = 0;
      if (!cls.m_Particles.FindNumber(row.pid, number, source)) continue;
      double values[2];
      cls.GetTimestepValues(i, row.pid, values);
      rows.push_back(std::to_string(i) + " " + std::to_string(number) + " " + std::to_string(values[0]) +
                     " " + std::to_string(values[1]));
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(FileDriverSQLiteReadRows, AParticleIdListedTwiceGivesBothNumbersItsRows) {
  struct Case {
    const char* what;
    int readOption;  // 1 on demand, 0 whole
    bool textId;     // a particle row whose _ParticleID is text: the tables are joined
  };
  const Case cases[] = {
      {"whole, matched in memory", 0, false},
      {"on demand, matched in memory", 1, false},
      {"whole, joined", 0, true},
      {"on demand, joined", 1, true},
  };
  TestFolder folder;
  const std::string written = folder.File("written.track");
  WriteTrack(written, 3, 3);
  // Particle 9 shares particle 2's _ParticleID, listed after it.
  RawDB(written).Exec(std::string("INSERT INTO ") + kParticleTable + " SELECT _ParticleID, 9, 0 FROM " +
                      kParticleTable + " WHERE ParticleNumber=2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = folder.File("twice.track");
    std::filesystem::copy_file(written, file, std::filesystem::copy_options::overwrite_existing);
    if (c.textId) RawDB(file).Exec(std::string("INSERT INTO ") + kParticleTable + " VALUES ('none', 77, 0)");
    const std::vector<std::string> joined = JoinedRows(file);
    ASSERT_EQ(joined.size(), 12u) << "3 particles and particle 9 at 3 timesteps";
    CFileDriverSQLite driver;
    driver.SetOptionInt(1, c.readOption);
    driver.Open(file, 1);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    track.LoadTrack(1, nullptr);
    EXPECT_EQ(ReadRows(track), joined);
    // Particle 9 holds particle 2's values at every timestep.
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    uint64_t two = 0, nine = 0;
    ASSERT_TRUE(cls.m_Particles.FindPID(2, two));
    ASSERT_TRUE(cls.m_Particles.FindPID(9, nine));
    for (std::size_t i = 0; i < 3; ++i) {
      double a[2], b[2];
      cls.GetTimestepValues(i, two, a);
      cls.GetTimestepValues(i, nine, b);
      EXPECT_EQ(a[1], static_cast<double>(200 + i));
      EXPECT_EQ(b[1], a[1]) << "timestep " << i;
    }
  }
}

// The steps of full passes over a table, other than those that make an index.
using CFullScanCounter = CStatementCounter<SQLITE_STMTSTATUS_FULLSCAN_STEP, true>;

TEST(FileDriverSQLiteReadRows, AWholeFirstReadIndexesBeforeItReadsValues) {
  // Read whole, the first read of a file it may write makes the read indexes
  // first and finds each timestep's rows through them: besides the small
  // tables (particles, timesteps) nothing is read by a pass over a table.
  const std::size_t particles = 40, steps = 30;
  TestFolder folder;
  const std::string file = folder.File("whole.track");
  WriteTrack(file, particles, steps);
  CFullScanCounter counter;
  CFileDriverSQLite driver;
  driver.SetOptionInt(1, 0);
  driver.Open(file, 1);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  track.LoadTrack(1, nullptr);
  EXPECT_EQ(ReadRows(track).size(), particles * steps);
  EXPECT_LT(CFullScanCounter::Count(), static_cast<long long>(particles * steps / 4))
      << "the values were found by a pass over the data table of " << particles * steps << " rows";
}

}  // namespace
