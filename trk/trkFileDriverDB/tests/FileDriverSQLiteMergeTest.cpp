#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "FileDriverSQLite.h"
#include "StatementCounter.h"
#include "TestFolder.h"
#include "TrackFixture.h"

namespace {

// Destination particles 10, 20, 30; the source has 10 .. 50, so 40 and 50 are new.
const TrackSpec kDestination = {{{"a", {"x", "y"}, 3}}, 3, 0};
const TrackSpec kSource = {{{"a", {"x", "y"}, 5}}, 3, 1};

long long DataRows(const TrackSpec& spec) {
  long long rows = 0;
  for (int i = 0; i < spec.timesteps; ++i)
    for (int p = 1; p <= spec.classes[0].particles; ++p)
      rows += Present(10u * static_cast<uint64_t>(p), static_cast<std::size_t>(i)) ? 1 : 0;
  return rows;
}

// The values of variable k in a track written from spec, in file order.
std::vector<double> AllValues(const TrackSpec& spec, std::size_t k) {
  std::vector<double> values;
  for (int i = 0; i < spec.timesteps; ++i)
    for (int p = 1; p <= spec.classes[0].particles; ++p) {
      const uint64_t number = 10u * static_cast<uint64_t>(p);
      if (Present(number, static_cast<std::size_t>(i)))
        values.push_back(SampleValue(spec.seed, 0, number, static_cast<std::size_t>(i), k));
    }
  return values;
}

TEST(FileDriverSQLiteMerge, MergeRemapsParticleIdsAndLeavesTheSourceAlone) {
  for (const char* name : {"dest.track", "it's dest.track"}) {
    SCOPED_TRACE(name);
    TestFolder folder;
    const std::string destination = folder.File(name);
    const std::string source = folder.File("source.track");
    WriteTrackFile(destination, kDestination);
    WriteTrackFile(source, kSource);
    const std::string before = Bytes(source);

    for (int merge = 1; merge <= 2; ++merge) {
      CFileDriverSQLite driver;
      ASSERT_TRUE(driver.MergeFiles(destination, source, 1, nullptr)) << merge;
      EXPECT_EQ(Bytes(source), before) << merge;
      RawDB db(destination);
      EXPECT_EQ(db.Text("SELECT group_concat(_ParticleID || ':' || ParticleNumber, ' ') FROM (SELECT * FROM "
                        "PARTICLES_T1_C1 ORDER BY _ParticleID)"),
                "1:10 2:20 3:30 7:40 8:50");
      EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1"),
                DataRows(kDestination) + merge * DataRows(kSource));
      // Rows of the common particle 20 carry the destination's id, rows of the
      // new particle 40 the mapped one, with the source's values.
      EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _ParticleID=2"),
                3 * (1 + merge));
      EXPECT_EQ(
          db.Double("SELECT V1 FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _ParticleID=7 AND _TimestepID=3"),
          SampleValue(1, 0, 40, 2, 1));
      EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
      EXPECT_EQ(db.Text("SELECT name FROM sqlite_master WHERE name LIKE '%tmp%' OR name LIKE 'Main%'"), "");
    }
  }
}

TEST(FileDriverSQLiteMerge, StatisticsAreCombinedOrRecalculated) {
  TestFolder folder;
  const std::string source = folder.File("source.track");
  WriteTrackFile(source, kSource);
  std::vector<double> all = AllValues(kDestination, 1);
  const std::vector<double> fromSource = AllValues(kSource, 1);
  all.insert(all.end(), fromSource.begin(), fromSource.end());
  ASSERT_LT(*std::min_element(all.begin(), all.end()), 0.0);  // negative values must count

  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    const std::string destination = folder.File("dest" + std::to_string(mode) + ".track");
    WriteTrackFile(destination, kDestination);
    double destinationMin, sourceMin;
    {
      RawDB d(destination), s(source);
      destinationMin = d.Double("SELECT MinValue FROM VARIABLES WHERE VarNumber=1");
      sourceMin = s.Double("SELECT MinValue FROM VARIABLES WHERE VarNumber=1");
    }
    CFileDriverSQLite driver;
    ASSERT_TRUE(driver.MergeFiles(destination, source, mode, nullptr));
    RawDB db(destination);
    const std::string where = " FROM VARIABLES WHERE _ClassID=1 AND VarNumber=1";
    if (mode == 1) {
      EXPECT_EQ(db.Double("SELECT MinValue" + where), std::min(destinationMin, sourceMin));
      EXPECT_EQ(db.Double("SELECT SumValue" + where), 0.0);
      EXPECT_EQ(db.Int("SELECT NValues" + where), 1);
    } else {
      double sum = 0;
      for (double v : all) sum += v;
      EXPECT_EQ(db.Double("SELECT MinValue" + where), *std::min_element(all.begin(), all.end()));
      EXPECT_EQ(db.Double("SELECT MaxValue" + where), *std::max_element(all.begin(), all.end()));
      EXPECT_NEAR(db.Double("SELECT SumValue" + where), sum, 1e-9 * std::abs(sum) + 1e-9);
      EXPECT_EQ(db.Int("SELECT NValues" + where), static_cast<long long>(all.size()));
    }
    EXPECT_EQ(db.Int("SELECT MinInfo" + where), -1);
    EXPECT_EQ(db.Int("SELECT MaxInfo" + where), -1);
  }
}

TEST(FileDriverSQLiteMerge, RecalculationSkipsDeleteValuesOnly) {
  TestFolder folder;
  const std::string file = folder.File("stats.track");
  WriteTrackFile(file, {{{"a", {"x"}, 1}, {"b", {"y"}, 1}}, 1});
  {
    RawDB db(file);
    db.Exec("DELETE FROM PARTICLE_TIMESTEP_DATA_T1_C1; DELETE FROM PARTICLE_TIMESTEP_DATA_T1_C2;");
    db.Exec(
        "INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,1,1,1.0),(NULL,1,1,2.0),(NULL,1,1,-5.0),"
        "(NULL,1,1,-1e-35),(NULL,1,1,NULL)");
    db.Exec("INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C2 VALUES (NULL,1,1,-1e-35)");
  }
  CFileDriverSQLite driver;
  driver.RecalculateVariableStatistics(1);  // no connection: nothing happens
  driver.Open(file, 1);
  driver.RecalculateVariableStatistics(1);
  driver.Close();
  RawDB db(file);
  EXPECT_EQ(
      db.Text("SELECT MinValue || ' ' || MaxValue || ' ' || SumValue || ' ' || NValues || ' ' || MinInfo "
              "FROM VARIABLES WHERE _ClassID=1"),
      "-5.0 2.0 -2.0 3 -1");
  EXPECT_EQ(db.Text("SELECT coalesce(MinValue, 'null') || ' ' || NValues FROM VARIABLES WHERE _ClassID=2"),
            "null 0");
}

TEST(FileDriverSQLiteMerge, FinaliseRebuildsSortedTables) {
  TestFolder folder;
  const std::string destination = folder.File("dest.track");
  const std::string source = folder.File("source.track");
  const TrackSpec two = {{{"a", {"x"}, 3}, {"b", {"y", "z"}, 2}}, 2};
  TrackSpec other = two;
  other.seed = 1;
  other.classes[0].particles = 4;
  WriteTrackFile(destination, two);
  WriteTrackFile(source, other);
  CFileDriverSQLite driver;
  ASSERT_TRUE(driver.MergeFiles(destination, source, 1, nullptr));
  ASSERT_TRUE(driver.FinaliseMergeFiles(destination, 0, false));
  {
    RawDB db(destination);
    EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.Text("SELECT name FROM sqlite_master WHERE name LIKE 'N\\_%' ESCAPE '\\'"), "");
    for (const char* table : {"PARTICLE_TIMESTEP_DATA_T1_C1", "PARTICLE_TIMESTEP_DATA_T1_C2"}) {
      const std::string t = table;
      EXPECT_EQ(
          db.Int("SELECT COUNT(*) FROM (SELECT _TimestepID, _ParticleID, LAG(_TimestepID) OVER () AS pt, "
                 "LAG(_ParticleID) OVER () AS pp FROM " +
                 t + ") WHERE pt > _TimestepID OR (pt = _TimestepID AND pp > _ParticleID)"),
          0)
          << t;
    }
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLES_T1_C1"), 4);
  }
  // The reorganised file still reads; particle 40 came from the source.
  CFileDriverSQLite reader;
  reader.Open(destination, 1);
  TRK::CTrack track;
  track.SetFileDriver(&reader);
  track.LoadTrack(1, nullptr);
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  uint64_t pid = 0;
  ASSERT_TRUE(cls.m_Particles.FindPID(40, pid));
  double value = 0;
  cls.GetTimestepValues(0, pid, &value);
  EXPECT_EQ(value, SampleValue(1, 0, 40, 0, 0));
}

TEST(FileDriverSQLiteMerge, MissingFilesFail) {
  TestFolder folder;
  const std::string existing = folder.File("dest.track");
  WriteTrackFile(existing, kDestination);
  CFileDriverSQLite driver;
  EXPECT_THROW(driver.MergeFiles(existing, folder.File("none.track"), 1, nullptr), trkException);
  EXPECT_THROW(driver.MergeFiles(folder.File("none.track"), existing, 1, nullptr), trkException);
  EXPECT_THROW(driver.FinaliseMergeFiles(folder.File("none.track"), 0, false), trkException);
  EXPECT_FALSE(std::filesystem::exists(folder.File("none.track")));
}

// A source that lists a timestep the destination does not hold at its
// position is refused with a message that names it; the destination is left
// as it was.
TEST(FileDriverSQLiteMerge, SourceTimestepsOutsideTheDestinationsAreRefused) {
  TestFolder folder;
  const std::string destination = folder.File("dest.track");
  const std::string source = folder.File("source.track");
  WriteTrackFile(destination, kDestination);
  WriteTrackFile(source, {{{"a", {"x", "y"}, 5}}, 5, 1});
  const std::string before = Bytes(destination);
  CFileDriverSQLite driver;
  try {
    driver.MergeFiles(destination, source, 3, nullptr);
    ADD_FAILURE() << "merged";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "timestep 4 of the source is 2020-02-01 00:02:30, where the target holds 3 "
                  "timesteps"),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(Bytes(destination) == before) << "the destination changed";
}

}  // namespace

namespace {

// A run joined from parts: part k holds particle k % particles + 1 of the
// class "a" (one variable) at the same 2 timesteps, with the value
// k + timestep / 4.
// A part's one class "a" of one variable "x", the part prepared for its
// timesteps of the given length.
TRK::CParticleClass& StartPart(TRK::CTrack& part, double timestepLength, std::size_t steps) {
  unsigned classNo = 0;
  TRK::CParticleClass& cls = part.AddParticleClass(&classNo);
  cls.m_Name = "a";
  cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = "x";
  cls.PrepareDataAccess();
  part.m_StartTime = SampleStart();
  part.m_TimestepLength = timestepLength;
  part.m_ExpectedTimestepCount = static_cast<int>(steps);
  part.PrepareDataAccess();
  return cls;
}

void FillPart(TRK::CTrack& part, uint64_t k, uint64_t particles) {
  TRK::CParticleClass& cls = StartPart(part, 600.0, 2);
  const uint64_t pid = cls.m_Particles.Insert(k % particles + 1, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = part.AddTimestep(time, 0);
    const double value = static_cast<double>(k) + static_cast<double>(index) / 4.0;
    cls.SetTimestepValues(index, pid, &value);
  }
}

// Every particle of parts 1 .. parts (as FillPart) reads back from the file
// once at each timestep, with the value of the last part that held it.
void ExpectParts(const std::string& file, uint64_t parts, uint64_t particles) {
  CFileDriverSQLite driver;
  driver.Open(file, 1);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  track.LoadTrack(1, nullptr);
  ASSERT_EQ(track.CountParticleClasses(), 1u);
  ASSERT_EQ(track.CountTimesteps(), 2u);
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  for (std::size_t i = 0; i < 2; ++i) {
    cls.m_TimestepData.Prepare(i);
    ASSERT_EQ(cls.m_TimestepData[i].CountRows(), particles) << "timestep " << i;
    for (uint64_t k = parts - particles + 1; k <= parts; ++k) {
      uint64_t pid = 0;
      ASSERT_TRUE(cls.m_Particles.FindPID(k % particles + 1, pid)) << k;
      double value = 0.0;
      cls.GetTimestepValues(i, pid, &value);
      ASSERT_EQ(value, static_cast<double>(k) + static_cast<double>(i) / 4.0)
          << "particle " << k % particles + 1 << " timestep " << i;
    }
  }
}

}  // namespace

// However many parts came before, a part merges into a file written as the
// track goes, each merge writing both timesteps again (a part's particle new,
// or one an earlier part held): a write must not add without end to what a
// later write of the timestep searches. A thousand parts pass the thousand
// terms a statement's expression takes. (By saves, the save after each merge
// is the road of AStepChangedAndSavedAgainAnyNumberOfTimesKeepsItsLastValue.)
TEST(FileDriverSQLiteMerge, AnyNumberOfPartsJoins) {
  constexpr uint64_t kParts = 1000, kParticles = 50;
  TestFolder folder(true);
  const std::string file = folder.File("joined.track");
  {
    CFileDriverSQLite driver;
    driver.SetOptionInt(2, 1);
    driver.Create(file);
    TRK::CTrack target;
    target.SetFileDriver(&driver);
    driver.AttachTrack(target);
    for (uint64_t k = 1; k <= kParts; ++k) {
      TRK::CTrack part;
      FillPart(part, k, kParticles);
      ASSERT_NO_THROW(target.ImportTrack(part, nullptr)) << "part " << k;
    }
    target.SaveTrack(nullptr);
    target.CloseTrack();
  }
  ExpectParts(file, kParts, kParticles);
  EXPECT_EQ(IntegrityCheck(file), "ok");
}

namespace {

// Counts, while it lives, the rows inserted into and deleted from the data
// tables (PARTICLE_TIMESTEP_DATA_...) by every connection the process opens.
class CDataRowCounter {
 public:
  CDataRowCounter() {
    s_inserted = s_deleted = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(Hook));
  }
  ~CDataRowCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(Hook)); }
  CDataRowCounter(const CDataRowCounter&) = delete;
  CDataRowCounter& operator=(const CDataRowCounter&) = delete;
  // The rows inserted and deleted since the last take.
  static std::pair<long long, long long> Take() {
    const std::pair<long long, long long> taken(s_inserted, s_deleted);
    s_inserted = s_deleted = 0;
    return taken;
  }

 private:
  static int Hook(sqlite3* db, char**, const void*) {
    sqlite3_update_hook(db, Changed, nullptr);
    return SQLITE_OK;
  }
  static void Changed(void*, int operation, const char*, const char* table, sqlite3_int64) {
    if (std::string(table).rfind("PARTICLE_TIMESTEP_DATA_", 0) != 0) return;
    if (operation == SQLITE_INSERT) ++s_inserted;
    if (operation == SQLITE_DELETE) ++s_deleted;
  }
  static inline long long s_inserted = 0, s_deleted = 0;
};

using CFullScanSteps = CStatementCounter<SQLITE_STMTSTATUS_FULLSCAN_STEP, true>;

constexpr std::size_t kJoinSteps = 6;

// Part k (from 0) of a join: particles first .. first + particles - 1 of the
// class "a" (one variable) at the first steps of kJoinSteps, a minute apart;
// each value tells particle, step and part apart.
double JoinValue(uint64_t number, std::size_t step, std::size_t part) {
  return static_cast<double>(number) + static_cast<double>(step) / 8.0 + 100.0 * static_cast<double>(part);
}

void FillJoinPart(TRK::CTrack& part, std::size_t k, uint64_t first, uint64_t particles,
                  std::size_t steps = kJoinSteps) {
  TRK::CParticleClass& cls = StartPart(part, 60.0, steps);
  for (std::size_t i = 0; i < steps; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = part.AddTimestep(time, 0);
    for (uint64_t number = first; number < first + particles; ++number) {
      const double value = JoinValue(number, i, k);
      cls.SetTimestepValues(index, cls.m_Particles.Insert(number, 0), &value);
    }
  }
}

}  // namespace

// A run joined per source (each part new particles at the steps the target
// holds) or per domain (half of each part's particles held by the part
// before, their rows replaced) into a database written as it goes: each
// merge writes the rows it brings and deletes only those it replaces,
// whatever the file holds already; the table's row ids stay within twice its
// rows and its row record within the steps; a viewer beside the writer reads
// a step's rows, not the table. Read back, every particle has at every step
// the value of the last part that held it, and the statistics count each
// row once, with the value it first had (a replaced row leaves them as they
// were). The track holds its last step with every row, also after a merge
// that ends at a step it had let go of.
TEST(FileDriverSQLiteMerge, AJoinPerSourceOrDomainWritesWhatEachPartBrings) {
  struct Case {
    const char* split;
    uint64_t shift;  // the first particle of part k is 1 + k * shift
  };
  constexpr uint64_t kParticles = 4;
  constexpr std::size_t kParts = 12;
  const Case cases[] = {{"per source", kParticles}, {"per domain", kParticles / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    TestFolder folder;
    const std::string file = folder.File("joined.track");
    // Of each particle and step: the value it was first given, and its last.
    std::map<std::pair<uint64_t, std::size_t>, std::pair<double, double>> expected;
    CDataRowCounter rows;
    CFileDriverSQLite driver;
    driver.SetOptionInt(2, 1);
    driver.Create(file);
    TRK::CTrack target;
    target.SetFileDriver(&driver);
    driver.AttachTrack(target);
    for (std::size_t k = 0; k < kParts; ++k) {
      const uint64_t first = 1 + k * c.shift;
      TRK::CTrack part;
      FillJoinPart(part, k, first, kParticles);
      std::size_t replaced = 0;
      for (uint64_t number = first; number < first + kParticles; ++number)
        for (std::size_t i = 0; i < kJoinSteps; ++i) {
          const double value = JoinValue(number, i, k);
          const auto [at, added] = expected.emplace(std::make_pair(number, i), std::make_pair(value, value));
          if (!added) ++replaced;
          at->second.second = value;
        }
      CDataRowCounter::Take();
      ASSERT_NO_THROW(target.ImportTrack(part, nullptr)) << "part " << k;
      const auto [inserted, deleted] = CDataRowCounter::Take();
      EXPECT_EQ(inserted, static_cast<long long>(kParticles * kJoinSteps)) << "part " << k;
      EXPECT_EQ(deleted, static_cast<long long>(replaced)) << "part " << k;
      if (k == kParts / 2) {
        // A viewer beside the writer, which holds the file: a step read
        // costs that step's rows, not a pass over the table.
        CFullScanSteps scans;
        CFileDriverSQLite viewer;
        viewer.Open(file, 1);
        TRK::CTrack viewed;
        viewed.SetFileDriver(&viewer);
        viewed.LoadTrack(1, nullptr);
        TRK::CParticleClass& cls = viewed.GetnthParticleClass(0);
        cls.m_TimestepData.Prepare(2);
        EXPECT_EQ(cls.m_TimestepData[2].CountRows(), static_cast<std::size_t>(expected.size() / kJoinSteps));
        const long long table = RawDB(file).Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1");
        EXPECT_LT(CFullScanSteps::Count(), table / 2) << "a table of " << table << " rows";
      }
    }
    const std::size_t particles = expected.size() / kJoinSteps;
    // Held with every row: its last step, and one a last merge ended at.
    const auto expectHeld = [&](std::size_t step) {
      TRK::CParticleClass& cls = target.GetnthParticleClass(0);
      ASSERT_TRUE(cls.m_TimestepData.IsActive(step)) << "step " << step;
      EXPECT_EQ(cls.m_TimestepData[step].CountRows(), particles) << "step " << step;
      for (const auto& [key, values] : expected) {
        if (key.second != step) continue;
        uint64_t pid = 0;
        ASSERT_TRUE(cls.m_Particles.FindPID(key.first, pid));
        double value = 0.0;
        cls.GetTimestepValues(step, pid, &value);
        EXPECT_EQ(value, values.second) << "particle " << key.first << " step " << step;
      }
    };
    expectHeld(kJoinSteps - 1);
    {
      TRK::CTrack part;
      FillJoinPart(part, kParts, 1, 2, 2);
      for (uint64_t number = 1; number < 3; ++number)
        for (std::size_t i = 0; i < 2; ++i) expected[{number, i}].second = JoinValue(number, i, kParts);
      ASSERT_NO_THROW(target.ImportTrack(part, nullptr));
      expectHeld(1);
    }
    target.SaveTrack(nullptr);
    target.CloseTrack();

    RawDB db(file);
    const long long stored = db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1");
    EXPECT_EQ(stored, static_cast<long long>(expected.size()));
    EXPECT_LE(db.Int("SELECT MAX(rowid) FROM PARTICLE_TIMESTEP_DATA_T1_C1"), 2 * stored);
    EXPECT_LE(db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_ROWS_T1_C1"), static_cast<long long>(kJoinSteps));
    double least = std::numeric_limits<double>::max(), most = -least, sum = 0.0;
    for (const auto& [key, values] : expected) {
      least = std::min(least, values.first);
      most = std::max(most, values.first);
      sum += values.first;
    }
    EXPECT_EQ(db.Int("SELECT NValues FROM VARIABLES"), static_cast<long long>(expected.size()));
    EXPECT_EQ(db.Double("SELECT MinValue FROM VARIABLES"), least);
    EXPECT_EQ(db.Double("SELECT MaxValue FROM VARIABLES"), most);
    EXPECT_DOUBLE_EQ(db.Double("SELECT SumValue FROM VARIABLES"), sum);
    EXPECT_EQ(IntegrityCheck(file), "ok");

    CFileDriverSQLite reader;
    reader.Open(file, 1);
    TRK::CTrack track;
    track.SetFileDriver(&reader);
    track.LoadTrack(1, nullptr);
    ASSERT_EQ(track.CountTimesteps(), kJoinSteps);
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    for (std::size_t i = 0; i < kJoinSteps; ++i) {
      cls.m_TimestepData.Prepare(i);
      EXPECT_EQ(cls.m_TimestepData[i].CountRows(), particles) << "step " << i;
    }
    for (const auto& [key, values] : expected) {
      uint64_t pid = 0;
      ASSERT_TRUE(cls.m_Particles.FindPID(key.first, pid));
      double value = 0.0;
      cls.GetTimestepValues(key.second, pid, &value);
      EXPECT_EQ(value, values.second) << "particle " << key.first << " step " << key.second;
    }
  }
}
