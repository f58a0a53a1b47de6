// The running statistics of a variable (minimum, maximum, sum and count) count
// only the values that are numbers, as the database's own recalculation in SQL
// does: in every format that reads a track back, and through a merge.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
// NaN (w here): releasing the track answers 100, and the file holds only its
// title (and its time stamp), also where a report of an earlier run was.
TEST(trkCStatistics, ReportRefusesAVariableOfOnlyNaN) {
  const std::string name = (trktest::TempDir("statistics_report_nan") / "report.txt").string();
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier report" : "no file before");
    std::filesystem::remove(name);
    if (earlier) std::ofstream(name) << "# Statistics for particle track of an earlier run\n";
    WriteFile(name, 15, kY, trkUNDEFINED);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string title = "#  - Norhaven Particle Track Statistics - \n# file created ";
    EXPECT_EQ(text.str().compare(0, title.size(), title), 0) << text.str();
    EXPECT_EQ(text.str().find("Statistics for particle track"), std::string::npos) << text.str();
  }
}

// The none value (-1e-35, a row's value of a variable without data) is no
// value in any statistics either, as the recalculation in SQL has it. Class
// Drifters has the one variable v: particle 1 holds 10, 11 and 12 at steps 0
// to 2, particle 2 holds 30 and 32 at steps 0 and 1, and particle 3 has the
// none value in its three rows.
constexpr double kNone = -1e-35;
const struct {
  int step;
  unsigned particle;
  double v;
} kNoneRows[] = {{0, 1, 10}, {0, 2, 30},    {0, 3, kNone}, {1, 1, 11},
                 {1, 2, 32}, {1, 3, kNone}, {2, 1, 12},    {2, 3, kNone}};
// v as stored: minimum, maximum, sum and count.
const char kNoneStored[] = "10.0|32.0|95.0|5";
const char kNoneRead[] = "5: 10 .. 32, sum 95";

// Writes the rows above (with onlyNone, those of particle 3 alone) through
// the writer.
void WriteNoneTrack(const std::string& name, const SWriter& writer, bool onlyNone = false) {
  void* file = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0, classNo = 0;
  CreateFor(name, writer, file);
  ASSERT_NE(file, nullptr);
  if (writer.format == kStatistics.format) {
    int off = 0;
    ASSERT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
  }
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 60.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = 3;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  void* variable = nullptr;
  int index = 0;
  ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, "v"), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < 3; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2024-03-01 00:%02d:00", t);
    int step = -1;
    ASSERT_EQ(trkAddTimestep(track, time, t, &step), trkOK);
    for (const auto& row : kNoneRows) {
      if (row.step != t || (onlyNone && row.v != kNone)) continue;
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, row.particle, 0, &pid), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, step, 0, &row.v), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

std::string StoredStatistics(const std::string& name, const char* code = "v") {
  return QueryRow(
      name,
      std::string("SELECT MinValue, MaxValue, SumValue, NValues FROM VARIABLES WHERE Code='") + code + "'");
}

// Written as it goes, by saves and as XML; read back; merged into a new
// database. Minimum and maximum name the particles (ids) they come from.
TEST(trkCStatistics, TheNoneValueIsNoValueWrittenReadAndMerged) {
  const fs::path dir = trktest::TempDir("statistics_none");
  for (const SWriter& writer : {kDatabaseAsItGoes, kDatabaseWhole, kXML, kXMLCompact}) {
    SCOPED_TRACE(writer.name);
    const std::string name = (dir / (std::string("part_") + std::to_string(writer.format) + "_" +
                                     std::to_string(writer.writeMode) + "." + writer.extension))
                                 .string();
    WriteNoneTrack(name, writer);
    if (writer.format == kDatabase) {
      EXPECT_EQ(StoredStatistics(name), kNoneStored);
      EXPECT_EQ(QueryRow(name, "SELECT MinInfo, MaxInfo FROM VARIABLES"), "1|2");
    }
    WithStoredTrack(name, writer.format, [](void* track) { EXPECT_EQ(ReadStatistics(track, 0), kNoneRead); });

    const std::string joined = (dir / ("joined_" + fs::path(name).filename().string() + ".track")).string();
    void* file = nullptr;
    void* target = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &file), trkOK);
    ASSERT_EQ(trkAddTrack(file, &target, &trackNo), trkOK);
    ASSERT_EQ(MergeStored(target, name, nullptr, nullptr, writer.format), trkOK);
    EXPECT_EQ(ReadStatistics(target, 0), kNoneRead);
    ASSERT_EQ(trkRelaseTrack(&target), trkOK);
    ASSERT_EQ(trkReleaseFile(&file), trkOK);
    EXPECT_EQ(StoredStatistics(joined), kNoneStored);
  }
}

// File merges: kind 1 keeps the range of the values of both files (a file
// whose v holds no value stores the none value as its minimum and maximum),
// kind 3 counts again (no value: null minimum, maximum and sum), kind 2
// copies the part.
TEST(trkCStatistics, FileMergesLeaveTheNoneValueOut) {
  const fs::path dir = trktest::TempDir("statistics_none_merge");
  const std::string values = (dir / "values.track").string();
  const std::string none = (dir / "none.track").string();
  WriteNoneTrack(values, kDatabaseWhole);
  WriteNoneTrack(none, kDatabaseWhole, true);
  EXPECT_EQ(StoredStatistics(none), "-1.0e-35|-1.0e-35|-1.0e-35|0");
  const struct {
    int kind;
    const std::string& target;
    const std::string& part;
    const char* stored;
  } cases[] = {
      {1, values, none, "10.0|32.0|0.0|1"},
      {1, none, values, "10.0|32.0|0.0|1"},
      {1, none, none, "-1.0e-35|-1.0e-35|-1.0e-35|0"},
      {3, values, none, kNoneStored},
      {3, none, values, kNoneStored},
      {3, none, none, "null|null|null|0"},
      {2, none, values, kNoneStored},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + ": " + fs::path(c.target).stem().string() + " + " +
                 fs::path(c.part).stem().string());
    const std::string target = (dir / ("target" + std::to_string(++n) + ".track")).string();
    const std::string part = (dir / ("part" + std::to_string(n) + ".track")).string();
    fs::copy_file(c.target, target);
    fs::copy_file(c.part, part);
    ASSERT_EQ(trkMergeFiles(target.c_str(), 0, part.c_str(), 0, kDatabase, c.kind), trkOK);
    EXPECT_EQ(StoredStatistics(target), c.stored);
    EXPECT_EQ(QueryRow(target, "SELECT MinInfo, MaxInfo FROM VARIABLES"), c.kind == 2 ? "1|2" : "-1|-1");
  }
}

// A variable added to a track read from a database has the none value in
// every row; given one value, 7.5, and merged into a new database, it has
// that one value.
TEST(trkCStatistics, AVariableAddedToATrackReadCountsOnlyItsValues) {
  const fs::path dir = trktest::TempDir("statistics_none_added");
  const std::string name = (dir / "read.track").string();
  const std::string joined = (dir / "joined.track").string();
  WriteNoneTrack(name, kDatabaseWhole);
  void* target = nullptr;
  void* targetFile = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &targetFile), trkOK);
  ASSERT_EQ(trkAddTrack(targetFile, &target, &trackNo), trkOK);
  WithStoredTrack(name, kDatabase, [&target](void* track) {
    ASSERT_NE(track, nullptr);
    int number = 0, index = 0, pid = 0;
    void* cls = nullptr;
    void* variable = nullptr;
    ASSERT_EQ(trkGetnthParticleClass(track, 0, &number, &cls), trkOK);
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, "w"), trkOK);
    ASSERT_EQ(trkGetPIDFromNumber(track, number, 2, 0, &pid), trkOK);
    ASSERT_EQ(trkModifyParticleTimestepValue(track, number, pid, 1, index, 7.5), trkOK);
    ASSERT_EQ(trkMergeTracks(&target, &track, nullptr), trkOK);
    EXPECT_EQ(ReadStatistics(target, 1), "1: 7.5 .. 7.5, sum 7.5");
  });
  ASSERT_EQ(trkRelaseTrack(&target), trkOK);
  ASSERT_EQ(trkReleaseFile(&targetFile), trkOK);
  EXPECT_EQ(StoredStatistics(joined), kNoneStored);
  EXPECT_EQ(StoredStatistics(joined, "w"), "7.5|7.5|7.5|1");
}

// The statistics report: the class totals of v (average 19, standard
// deviation 11) and each particle's line; particle 3 has no values.
TEST(trkCStatistics, TheReportLeavesTheNoneValueOut) {
  const std::string name = (trktest::TempDir("statistics_none_report") / "report.txt").string();
  WriteNoneTrack(name, kStatistics);
  const std::string report = ReadBytes(name);
  const std::string block = report.substr(std::min(report.find("Class 1"), report.size()));
  EXPECT_EQ(block.substr(0, block.rfind("# ---")),
            "Class 1, 'Drifters'\n"
            " +-Particle Count: 3\n"
            " +-Variables (Class total)\n"
            "    +-v (Description Variable 1),  *,  *, 10,  1, 32,  2, 19, 11, 95,  5\n"
            " +-Particle statistics\n"
            "    +-Particle #1,  Nr. 1\n"
            "    |  +-v (Description Variable 1), 10, 12, 10,  0, 12,  2, 11, 1, 33,  3\n"
            "    +-Particle #2,  Nr. 2\n"
            "    |  +-v (Description Variable 1), 30, 32, 30,  0, 32,  1, 31, 1.4142136, 62,  2\n"
            "    +-Particle #3,  Nr. 3\n"
            "    |  +-v (Description Variable 1),  *,  *,  *,  *,  *,  *,  *,  *,  *,  0\n")
      << report;
}

}  // namespace
