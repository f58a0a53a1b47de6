// The running statistics of a variable (minimum, maximum, sum and count) count
// only the values that are numbers, as the database's own recalculation in SQL
// does: in every format that reads a track back, and through a merge.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "trk/trkCore/Track.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;

using namespace trktest;
const double kNaN = std::nan("");

// Particle 1 of class Drifters over four steps: y is NaN, 5, NaN, 9 and w
// never a number.
const double kY[] = {kNaN, 5.0, kNaN, 9.0};

// released: what releasing the track answers (the file closes then).
void WriteFile(const std::string& name, int format, const double* y = kY, int released = trkOK) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0, classNo = 0;
  void* cls = nullptr;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 60.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = 4;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  for (const char* code : {"x", "y", "w"}) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < 4; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2024-03-01 00:%02d:00", t);
    int index = -1, pid = 0;
    ASSERT_EQ(trkAddTimestep(track, time, t, &index), trkOK);
    ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), trkOK);
    double values[] = {static_cast<double>(t), y[t], kNaN};
    ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), released);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}

// y: 5 .. 9, sum 14 from 2 values; w: no value.
void ExpectStatistics(void* handle) {
  ASSERT_NE(handle, nullptr);
  const TRK::CTrack& track = *static_cast<const TRK::CTrack*>(handle);
  ASSERT_EQ(track.CountParticleClasses(), 1u);
  const TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  ASSERT_EQ(cls.CountVariables(), 3u);
  const auto& y = cls.GetVariable(1).m_Statistics;
  ASSERT_EQ(y.Count(), 2u);
  EXPECT_EQ(y.Min(), 5.0);
  EXPECT_EQ(y.Max(), 9.0);
  EXPECT_EQ(y.Sum(), 14.0);
  EXPECT_EQ(cls.GetVariable(2).m_Statistics.Count(), 0u);
}

// The statistics columns of y as written, and as the recalculation in SQL
// gives them from the stored values (a NaN is stored as null).
void ExpectDatabaseRows(const std::string& name) {
  EXPECT_EQ(QueryRow(name, "SELECT MinValue, MaxValue, SumValue, NValues FROM VARIABLES WHERE Code='y'"),
            "5.0|9.0|14.0|2");
  EXPECT_EQ(QueryRow(name,
                     "SELECT min(V1), max(V1), sum(V1), count(V1) FROM PARTICLE_TIMESTEP_DATA_T1_C1 "
                     "WHERE V1 > -1e-35"),
            "5.0|9.0|14.0|2");
  EXPECT_EQ(QueryRow(name, "SELECT NValues FROM VARIABLES WHERE Code='w'"), "0");
}

// Merges the stored track of source (a file of the format) into the new
// database joined; the target's statistics are checked before it is saved.
void JoinIntoNewDatabase(const std::string& joined, const std::string& source, int format) {
  void* file = nullptr;
  void* target = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &target, &trackNo), trkOK);
  WithStoredTrack(source, format, [&target](void* part) {
    ASSERT_EQ(trkMergeTracks(&target, &part, nullptr), trkOK);
    ExpectStatistics(target);
  });
  ASSERT_EQ(trkSaveTrack(target), trkOK);
  ASSERT_EQ(trkRelaseTrack(&target), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

TEST(trkCStatistics, ValuesThatAreNotNumbersAreNoValuesInEveryFormatAndMerge) {
  const fs::path dir = trktest::TempDir("statistics_nan");
  const struct {
    int id;
    const char* name;
    const char* extension;
  } formats[] = {{0, "XML", "xml"}, {1, "compressed XML", "xml"}, {kDatabase, "database", "track"}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string name =
        (dir / (std::string("part_") + std::to_string(format.id) + "." + format.extension)).string();
    WriteFile(name, format.id);
    if (format.id == kDatabase) ExpectDatabaseRows(name);
    WithStoredTrack(name, format.id, ExpectStatistics);

    // Merged into a new database: the target's statistics, and the file's.
    const std::string joined =
        (dir / (std::string("joined_") + std::to_string(format.id) + ".track")).string();
    JoinIntoNewDatabase(joined, name, format.id);
    ExpectDatabaseRows(joined);
    WithStoredTrack(joined, kDatabase, ExpectStatistics);
  }
}

// Runs SQL on a database file.
void Exec(const std::string& name, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(name.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The statistics of a variable as read: count, minimum, maximum and sum.
std::string ReadStatistics(void* handle, size_t variable) {
  if (!handle) return "no track";
  const auto& s =
      static_cast<const TRK::CTrack*>(handle)->GetnthParticleClass(0).GetVariable(variable).m_Statistics;
  auto text = [](double v) {
    std::ostringstream out;
    if (std::isnan(v))
      out << "nan";  // whatever its sign
    else
      out << v;
    return out.str();
  };
  return std::to_string(s.m_Count) + ": " + text(s.m_Min) + " .. " + text(s.m_Max) + ", sum " + text(s.m_Sum);
}

// A minimum, maximum or sum that a database stores as null is no value (NaN),
// never 0: as an earlier writer stored a variable whose first value was NaN
// (null statistics, NaN counted), and as a sum of both infinities is stored.
// A merge into a new database counts the statistics again from the values,
// and so does a file merge of kind 3 for its target.
TEST(trkCStatistics, StatisticsStoredAsNullAreNoValues) {
  const fs::path dir = trktest::TempDir("statistics_null");
  const std::string nulls = (dir / "nulls.track").string();
  const std::string part = (dir / "part.track").string();
  WriteFile(nulls, kDatabase);
  fs::copy_file(nulls, part);
  Exec(nulls, "UPDATE VARIABLES SET MinValue=NULL, MaxValue=NULL, SumValue=NULL, NValues=4 WHERE Code<>'x'");
  WithStoredTrack(nulls, kDatabase, [](void* track) {
    EXPECT_EQ(ReadStatistics(track, 0), "4: 0 .. 3, sum 6");
    EXPECT_EQ(ReadStatistics(track, 1), "4: nan .. nan, sum nan");
    EXPECT_EQ(ReadStatistics(track, 2), "4: nan .. nan, sum nan");
  });

  // y is +Inf, 5, -Inf, 9: the sum is NaN in the track written, stored as
  // null, and read back as NaN from the database as from XML.
  const double inf = std::numeric_limits<double>::infinity();
  const double infinities[] = {inf, 5.0, -inf, 9.0};
  for (const int format : {0, kDatabase}) {
    SCOPED_TRACE(format);
    const std::string name = (dir / (format == kDatabase ? "infinities.track" : "infinities.xml")).string();
    WriteFile(name, format, infinities);
    WithStoredTrack(name, format,
                    [](void* track) { EXPECT_EQ(ReadStatistics(track, 1), "4: -inf .. inf, sum nan"); });
  }
  EXPECT_EQ(
      QueryRow((dir / "infinities.track").string(), "SELECT SumValue, NValues FROM VARIABLES WHERE Code='y'"),
      "null|4");

  // Mended by a merge into a new database.
  const std::string joined = (dir / "joined.track").string();
  JoinIntoNewDatabase(joined, nulls, kDatabase);
  ExpectDatabaseRows(joined);

  // A file merge of kind 3 counts its target's statistics again, from all
  // its rows: y twice over.
  ASSERT_EQ(trkMergeFiles(nulls.c_str(), 0, part.c_str(), 0, kDatabase, 3), trkOK);
  EXPECT_EQ(QueryRow(nulls, "SELECT MinValue, MaxValue, SumValue, NValues FROM VARIABLES WHERE Code='y'"),
            "5.0|9.0|28.0|4");
  EXPECT_EQ(QueryRow(nulls, "SELECT NValues FROM VARIABLES WHERE Code='w'"), "0");
}

// The statistics report refuses a particle whose values of a variable are all
// NaN (w here): releasing the track answers 100, and the file stays as it was
// (here: not made).
TEST(trkCStatistics, ReportRefusesAVariableOfOnlyNaN) {
  const std::string name = (trktest::TempDir("statistics_report_nan") / "report.txt").string();
  WriteFile(name, 15, kY, trkUNDEFINED);
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
