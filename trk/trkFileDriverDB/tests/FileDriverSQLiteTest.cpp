#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "FileDriverSQLite.h"
#include "TestFolder.h"
#include "TrackFixture.h"
#include "trk/trkBase/trkException.h"

namespace {

const TrackSpec kThreeClasses = {{{"drops", {"x", "y", "z"}, 5}, {"oil", {"depth"}, 3}, {"bare", {}, 2}}, 4};

// A driver and the track it reads.
struct Reader {
  CFileDriverSQLite driver;
  TRK::CTrack track;

  void Load(const std::string& file, int readOption = 1, TRK::ProgressCallback callback = nullptr) {
    driver.SetOptionInt(1, readOption);
    driver.Open(file, 1);
    track.SetFileDriver(&driver);
    track.LoadTrack(1, callback);
  }
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(FileDriverSQLite, TracksRoundTripInEveryWriteAndReadMode) {
  struct Case {
    int writeOption, readOption;
  };
  const Case cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("write option " + std::to_string(c.writeOption) + ", read option " +
                 std::to_string(c.readOption));
    TestFolder folder;
    const std::string file = folder.File("round.track");
    WriteTrackFile(file, kThreeClasses, c.writeOption);
    EXPECT_EQ(IntegrityCheck(file), "ok");

    Reader reader;
    reader.Load(file, c.readOption);
    const TRK::CTrack& track = reader.track;
    EXPECT_EQ(track.m_EngineName, "engine 'one'");
    EXPECT_EQ(track.m_Projection, "PROJCS[\"it's\"]");
    EXPECT_EQ(track.m_TimestepLength, 60.0);
    EXPECT_TRUE(track.m_StartTime == SampleStart());
    EXPECT_EQ(track.m_ExpectedTimestepCount, 4);
    EXPECT_FALSE(track.m_Modified);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(track.m_TimestepInventory.GetValue(i), i);
    ExpectTrackValues(reader.track, kThreeClasses);

    // The statistics columns carry the writing track's statistics.
    const auto& stats = reader.track.GetnthParticleClass(0).GetVariable(1).m_Statistics;
    double minimum = 1e300, maximum = -1e300;
    uint64_t count = 0;
    for (std::size_t i = 0; i < 4; ++i)
      for (uint64_t number = 10; number <= 50; number += 10)
        if (Present(number, i)) {
          const double v = SampleValue(0, 0, number, i, 1);
          minimum = std::min(minimum, v);
          maximum = std::max(maximum, v);
          ++count;
        }
    EXPECT_EQ(stats.m_Count, count);
    EXPECT_EQ(stats.m_Min, minimum);
    EXPECT_EQ(stats.m_Max, maximum);
  }
}

TEST(FileDriverSQLite, HeaderRowAndTableNamesFollowTheLayout) {
  TestFolder folder;
  const std::string file = folder.File("layout.track");
  TrackSpec spec = {{}, 3};
  for (int c = 1; c <= 12; ++c) spec.classes.push_back({"class " + std::to_string(c), {"v"}, 1});
  WriteTrackFile(file, spec);
  RawDB db(file);
  EXPECT_EQ(db.Text("SELECT ExpectedEndTime FROM TRACK WHERE _TrackID=1"), "2020-02-01 00:01:30");
  EXPECT_EQ(db.Text("SELECT StartTime FROM TRACK WHERE _TrackID=1"), "2020-01-31 23:59:30");
  EXPECT_EQ(db.Int("SELECT Dataformat FROM TRACK"), 1);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C12"), 2);  // absent at timestep 1
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLES_T1_C12"), 1);
  EXPECT_EQ(db.Int("SELECT ClassNumber FROM CLASSES WHERE ClassName='class 12'"), 12);
  EXPECT_EQ(db.Text("SELECT group_concat(TimestepValue, '|') FROM TIMESTEPS"),
            "2020-01-31 23:59:30|2020-02-01 00:00:30|2020-02-01 00:01:30");
}

TEST(FileDriverSQLite, UnusedStatisticsAndZeroExpectedCountReadBack) {
  TestFolder folder;
  const std::string file = folder.File("zero.track");
  {
    CFileDriverSQLite driver;
    TRK::CTrack track;
    StartTrackFile(driver, track, file, {{{"none", {"a"}, 0}}, 2}, 0);
    track.m_ExpectedTimestepCount = 0;
    track.SaveTrack(nullptr);
    track.CloseTrack();
  }
  RawDB db(file);
  // The row covers the timesteps written: the count 0 grows to their number.
  EXPECT_EQ(db.Text("SELECT Timesteps || ' ' || ExpectedEndTime FROM TRACK"), "2 2020-02-01 00:00:30");
  EXPECT_EQ(
      db.Text("SELECT MinValue || ' ' || MaxValue || ' ' || SumValue || ' ' || NValues || ' ' || MinInfo || "
              "' ' || MaxInfo || ' ' || HasDeleteValue || ' ' || DeleteValue FROM VARIABLES"),
      "-1.0e-35 -1.0e-35 -1.0e-35 0 -1 -1 0 -1.0e-35");
  Reader reader;
  reader.Load(file);
  EXPECT_EQ(reader.track.CountTimesteps(), 2u);
  EXPECT_EQ(reader.track.GetnthParticleClass(0).GetVariable(0).m_Statistics.m_Count, 0u);
}

TEST(FileDriverSQLite, ValuesOfATimestepLoadWhenFirstAsked) {
  TestFolder folder;
  const std::string file = folder.File("demand.track");
  WriteTrackFile(file, kThreeClasses);
  Reader reader;
  reader.Load(file);
  TRK::CParticleClass& cls = reader.track.GetnthParticleClass(0);
  EXPECT_EQ(cls.CountParticles(), 5u);  // the particle inventory is read at once
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(cls.m_TimestepData.IsActive(i)) << i;
  EXPECT_EQ(reader.driver.m_TimestepDataStates.at(2).read.count, 0u);

  uint64_t pid = 0;
  ASSERT_TRUE(cls.m_Particles.FindPID(20, pid));
  std::vector<double> out(3);
  cls.GetTimestepValues(2, pid, out.data());
  EXPECT_EQ(out[2], SampleValue(0, 0, 20, 2, 2));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cls.m_TimestepData.IsActive(i), i == 2) << i;
  EXPECT_EQ(cls.m_TimestepData[2].CountRows(), 5u);
  EXPECT_EQ(reader.driver.m_TimestepDataStates.at(2).read.count, 1u);
  EXPECT_FALSE(reader.track.GetnthParticleClass(1).m_TimestepData.IsActive(2));
}

struct ProgressLog {
  static std::vector<int> calls;
  static int cancelAt;
  static void Callback(int permille, bool* cancel, bool*) {
    calls.push_back(permille);
    if (cancelAt >= 0 && permille >= cancelAt) *cancel = true;
  }
};
std::vector<int> ProgressLog::calls;
int ProgressLog::cancelAt = -1;

TEST(FileDriverSQLite, ReadReportsProgressAndCanBeCancelled) {
  TestFolder folder;
  const std::string file = folder.File("progress.track");
  const TrackSpec spec = {{{"a", {"x"}, 2}, {"b", {"y"}, 2}}, 10};
  WriteTrackFile(file, spec);

  ProgressLog::calls.clear();
  ProgressLog::cancelAt = -1;
  {
    Reader reader;
    reader.Load(file, 1, &ProgressLog::Callback);
  }
  std::vector<int> expected = {-1};
  for (int p = 50; p <= 1000; p += 50) expected.push_back(p);
  EXPECT_EQ(ProgressLog::calls, expected);

  ProgressLog::calls.clear();
  ProgressLog::cancelAt = 300;
  Reader reader;
  EXPECT_NE(ErrorOf([&] { reader.Load(file, 0, &ProgressLog::Callback); }).find("user chanceled operation!"),
            std::string::npos);
  EXPECT_EQ(ProgressLog::calls.back(), 300);
  ProgressLog::cancelAt = -1;
}

TEST(FileDriverSQLite, OpeningForReadingChecksTheFile) {
  TestFolder folder;
  const std::string missing = folder.File("missing.track");
  const std::string partial = folder.File("partial.track");
  {
    CSQL_DB db;
    db.Open(partial);
    db.Exec("CREATE TABLE TRACK(a); CREATE TABLE VARIABLES(a); CREATE TABLE CLASSES(a);");
  }
  CFileDriverSQLite first;
  EXPECT_THROW(first.Open(missing, 1), trkException);
  EXPECT_FALSE(std::filesystem::exists(missing));

  CFileDriverSQLite second;
  EXPECT_NE(ErrorOf([&] { second.Open(partial, 1); }).find("not a Norhaven Particle Track Database file"),
            std::string::npos);
  CFileDriverSQLite third;
  EXPECT_NE(ErrorOf([&] { third.Open(partial, 7); }).find("unkown file mode"), std::string::npos);
}

TEST(FileDriverSQLite, DamagedFilesGiveErrorsNotCrashes) {
  TestFolder folder;
  const std::string good = folder.File("good.track");
  TrackSpec spec = kThreeClasses;
  spec.classes[0].particles = 400;  // enough rows for several pages
  WriteTrackFile(good, spec);
  const auto size = std::filesystem::file_size(good);

  const std::string truncated = folder.File("truncated.track");
  std::filesystem::copy_file(good, truncated);
  std::filesystem::resize_file(truncated, size / 2);

  const std::string corrupt = folder.File("corrupt.track");
  std::filesystem::copy_file(good, corrupt);
  {
    std::fstream f(corrupt, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> noise(size - 4096, '\x5a');
    f.seekp(4096);
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  const std::string text = folder.File("text.track");
  std::ofstream(text) << "this is not a database, only some text\n";

  for (const std::string& file : {truncated, corrupt, text}) {
    SCOPED_TRACE(file);
    Reader reader;
    const std::string error = ErrorOf([&] {
      reader.Load(file, 0);
      ExpectTrackValues(reader.track, spec);
    });
    EXPECT_NE(error, "");
  }
}

// A date the date-time type cannot hold would be written back as "Invalid
// Date"; the read refuses it and says so.
TEST(FileDriverSQLite, DatesTheDateTypeCannotHoldAreRefused) {
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"UPDATE TIMESTEPS SET TimestepValue = '0026-06-01 00:00:30' WHERE _TimestepID = 2",
       "date-time '0026-06-01 00:00:30' lies before 0100-01-01 00:00:00, the first time the date type holds"},
      {"UPDATE TIMESTEPS SET TimestepValue = '9999-12-31 12:00:00' WHERE _TimestepID = 3",
       "date-time '9999-12-31 12:00:00' lies after 9999-12-31 00:00:00, the last time the date type holds"},
      {"UPDATE TIMESTEPS SET TimestepValue = '2023-02-30 00:00:00' WHERE _TimestepID = 2",
       "invalid date-time '2023-02-30 00:00:00'"},
      {"UPDATE TRACK SET StartTime = '0026-06-01 00:00:00'",
       "date-time '0026-06-01 00:00:00' lies before 0100-01-01 00:00:00, the first time the date type holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TestFolder folder;
    const std::string file = folder.File("dates.track");
    WriteTrackFile(file, kThreeClasses);
    RawDB(file).Exec(c.sql);
    Reader reader;
    EXPECT_NE(ErrorOf([&] { reader.Load(file); }).find(c.error), std::string::npos);
  }
}

TEST(FileDriverSQLite, CreateEmptiesAnExistingFile) {
  TestFolder folder;
  const std::string file = folder.File("reuse.track");
  WriteTrackFile(file, kThreeClasses);
  std::ofstream(file + "-journal") << "stale journal";
  {
    CFileDriverSQLite driver;
    driver.Create(file);
  }
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  RawDB db(file);
  EXPECT_EQ(db.Text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY name)"),
            "CLASSES,TIMESTEPS,TRACK,VARIABLES");
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM TRACK"), 0);
}

TEST(FileDriverSQLite, FileNamesWithQuotesAreUsedAsGiven) {
  TestFolder folder;
  const std::string file = folder.File("it's \"quoted\".track");
  WriteTrackFile(file, kThreeClasses);
  EXPECT_EQ(IntegrityCheck(file), "ok");
  Reader reader;
  reader.Load(file);
  ExpectTrackValues(reader.track, kThreeClasses);
}

// A track added to a new file has its TRACK row at once, with a new track's
// header; writing the track restates that row with the track's own header.
// A row deleted before then does not take the track with it.
TEST(FileDriverSQLite, AddedTrackHasItsRowAtOnceRestatedWhenWritten) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "added row deleted" : "added row kept");
    TestFolder folder;
    const std::string file = folder.File("added.track");
    {
      CFileDriverSQLite driver;
      driver.Create(file);
      ASSERT_EQ(driver.AddTrack(), 1);
      EXPECT_EQ(RawDB(file).Text("SELECT Dataformat || '|' || EngineName || '|' || Timesteps FROM TRACK"),
                "1||10");
      if (deleted) driver.DeleteTrack(1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      driver.AttachTrack(track);
      DefineTrack(track, kThreeClasses);
      FillTrack(track, kThreeClasses);
      track.SaveTrack(nullptr);
      track.CloseTrack();
    }
    EXPECT_EQ(RawDB(file).Text("SELECT COUNT(*) || '|' || EngineName || '|' || StartTime FROM TRACK"),
              "1|engine 'one'|2020-01-31 23:59:30");
    Reader reader;
    reader.Load(file);
    ExpectTrackValues(reader.track, kThreeClasses);
  }
}

// Writes spec as a further track into an existing file; answers its row id.
int AddTrackToFile(const std::string& file, const TrackSpec& spec) {
  CFileDriverSQLite driver;
  driver.Open(file, 1);
  // The number handed out is the one the track is written as.
  const int number = driver.AddTrack();
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  DefineTrack(track, spec);
  FillTrack(track, spec);
  track.SaveTrack(nullptr);
  track.CloseTrack();
  EXPECT_EQ(driver.GetTrackRowID(), number);
  return number;
}

TEST(FileDriverSQLite, DeletingOneTrackKeepsTheOtherTracksData) {
  const TrackSpec first = {{{"a", {"x", "y"}, 3}}, 3};
  const TrackSpec second = {{{"b", {"x", "y"}, 2}}, 5, 1};
  struct Case {
    int deleted;
    const char* keptTable;
    long long keptRows;
  };
  // Track 1 has 3 timesteps x 3 particles less the absent ones (7 rows);
  // track 2 has 5 timesteps x 2 particles less the absent ones (8 rows).
  const Case cases[] = {{2, "PARTICLE_TIMESTEP_DATA_T1_C1", 7}, {1, "PARTICLE_TIMESTEP_DATA_T2_C1", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    TestFolder folder;
    const std::string file = folder.File("two.track");
    WriteTrackFile(file, first);
    ASSERT_EQ(AddTrackToFile(file, second), 2);
    {
      RawDB db(file);
      ASSERT_EQ(db.Int(std::string("SELECT COUNT(*) FROM ") + c.keptTable), c.keptRows);
    }
    {
      CFileDriverSQLite driver;
      driver.Open(file, 1);
      driver.DeleteTrack(c.deleted);
    }
    RawDB db(file);
    EXPECT_EQ(db.Int(std::string("SELECT COUNT(*) FROM ") + c.keptTable), c.keptRows);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM TRACK"), 1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM TIMESTEPS WHERE _TrackID=" + std::to_string(c.deleted)), 0);
    EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.Text("PRAGMA foreign_key_check"), "");
  }
  // With the second track deleted the first reads back whole.
  TestFolder folder;
  const std::string file = folder.File("first.track");
  WriteTrackFile(file, first);
  AddTrackToFile(file, second);
  {
    CFileDriverSQLite driver;
    driver.Open(file, 1);
    driver.DeleteTrack(2);
  }
  Reader reader;
  reader.Load(file);
  ExpectTrackValues(reader.track, first);
}

// Data rows name their timestep by its position in the track, which is the
// TIMESTEPS row id only for the first track of a file. Files that gain and
// lose tracks must still give every track its own values.
TEST(FileDriverSQLite, EveryTrackOfAFileReadsBackItsOwnValues) {
  const TrackSpec a = {{{"a", {"x", "y"}, 3}}, 3};
  const TrackSpec b = {{{"b", {"x", "y", "z"}, 2}}, 5, 1};
  const TrackSpec c = {{{"c", {"p"}, 4}, {"d", {"q", "r"}, 1}}, 2, 2};
  struct Step {
    const TrackSpec* added;  // null: delete track `deleted`
    int deleted;
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::pair<int, const TrackSpec*>> expected;  // track row id and its values
  };
  const Case cases[] = {
      {"second track longer", {{&a, 0}, {&b, 0}}, {{1, &a}, {2, &b}}},
      {"second track shorter", {{&b, 0}, {&a, 0}}, {{1, &b}, {2, &a}}},
      {"first deleted", {{&a, 0}, {&b, 0}, {nullptr, 1}}, {{2, &b}}},
      {"last deleted, its row id given again", {{&a, 0}, {&b, 0}, {nullptr, 2}, {&c, 0}}, {{1, &a}, {2, &c}}},
      {"only track deleted, a new one", {{&b, 0}, {nullptr, 1}, {&c, 0}}, {{1, &c}}},
      {"first deleted, a third added", {{&a, 0}, {&b, 0}, {nullptr, 1}, {&c, 0}}, {{2, &b}, {3, &c}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    TestFolder folder;
    const std::string file = folder.File("tracks.track");
    bool first = true;
    for (const Step& step : k.steps) {
      if (step.added && first) {
        WriteTrackFile(file, *step.added);
      } else if (step.added) {
        AddTrackToFile(file, *step.added);
      } else {
        CFileDriverSQLite driver;
        driver.Open(file, 1);
        driver.DeleteTrack(step.deleted);
      }
      first = false;
    }
    for (const auto& [trackNo, spec] : k.expected) {
      SCOPED_TRACE(trackNo);
      CFileDriverSQLite driver;
      driver.Open(file, 1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      track.LoadTrack(trackNo, nullptr);
      ExpectTrackValues(track, *spec);
    }
    EXPECT_EQ(IntegrityCheck(file), "ok");
  }
}

TEST(FileDriverSQLite, SecondTrackReadByOneDriverUsesItsOwnTables) {
  TestFolder folder;
  const std::string file = folder.File("two.track");
  const TrackSpec first = {{{"a", {"x"}, 3}, {"b", {"y", "z"}, 2}}, 2};
  const TrackSpec second = {{{"c", {"p", "q"}, 2}}, 3, 1};
  WriteTrackFile(file, first);
  AddTrackToFile(file, second);

  CFileDriverSQLite driver;
  driver.Open(file, 1);
  TRK::CTrack one, two;
  one.SetFileDriver(&driver);
  one.LoadTrack(1, nullptr);
  ExpectTrackValues(one, first);
  two.SetFileDriver(&driver);
  two.LoadTrack(2, nullptr);
  ExpectTrackValues(two, second);
}

TEST(FileDriverSQLite, FirstReadAddsIndexesOnce) {
  TestFolder folder;
  const std::string file = folder.File("index.track");
  WriteTrackFile(file, kThreeClasses);
  const std::string indexes =
      "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='index' ORDER BY name)";
  EXPECT_EQ(RawDB(file).Text(indexes), "");
  for (int read = 0; read < 2; ++read) {
    Reader reader;
    reader.Load(file);
  }
  EXPECT_EQ(
      RawDB(file).Text(indexes),
      "I_PTSD_PID_T1_C1,I_PTSD_PID_T1_C2,I_PTSD_PID_T1_C3,I_PTSD_TID_T1_C1,I_PTSD_TID_T1_C2,I_PTSD_TID_T1_C3,"
      "I_P_PID_T1_C1,I_P_PID_T1_C2,I_P_PID_T1_C3,I_T_TID");
}

// The read indexes are the track's own: the first read of each track that can
// make them makes its classes' indexes, also after another track's read made
// the file's, and after a merge's reorganisation made the tables again
// without them.
TEST(FileDriverSQLite, EachTracksFirstReadMakesItsIndexes) {
  TestFolder folder;
  const std::string file = folder.File("two.track");
  WriteTrackFile(file, kThreeClasses);
  AddTrackToFile(file, {{{"c", {"p", "q"}, 2}}, 3, 1});
  const auto indexesOf = [&](const char* track) {
    return RawDB(file).Text(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='index' AND "
        "instr(name, '" +
        std::string(track) + "') > 0 ORDER BY name)");
  };
  const auto load = [&](int trackNo) {
    CFileDriverSQLite driver;
    driver.Open(file, 1);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    track.LoadTrack(trackNo, nullptr);
  };
  load(1);
  load(2);
  EXPECT_EQ(indexesOf("_T2_"), "I_PTSD_PID_T2_C1,I_PTSD_TID_T2_C1,I_P_PID_T2_C1");
  CFileDriverSQLite merger;
  merger.FinaliseMergeFiles(file, 0, false);
  EXPECT_EQ(indexesOf("_T1_"), "");
  load(1);
  EXPECT_EQ(
      indexesOf("_T1_"),
      "I_PTSD_PID_T1_C1,I_PTSD_PID_T1_C2,I_PTSD_PID_T1_C3,I_PTSD_TID_T1_C1,I_PTSD_TID_T1_C2,I_PTSD_TID_T1_C3,"
      "I_P_PID_T1_C1,I_P_PID_T1_C2,I_P_PID_T1_C3");
  Reader reader;
  reader.Load(file);
  ExpectTrackValues(reader.track, kThreeClasses);
}

// One writer per file: while a file is open for writing, every other writer
// of it (a second create, a track added to it opened for reading, a file
// merge into it and its finalisation) is refused naming the file and changes
// nothing, and a reader adds no indexes to it; the first read after the
// writer has closed it adds them.
TEST(FileDriverSQLite, AFileOpenForWritingIsNeitherCreatedAgainNorIndexedByAReader) {
  TestFolder folder;
  const std::string file = folder.File("written.track");
  const std::string part = folder.File("part.track");
  WriteTrackFile(file, kThreeClasses);
  std::filesystem::copy_file(file, part);
  const std::string bytes = Bytes(file);
  const std::string indexes = "SELECT COUNT(*) FROM sqlite_master WHERE type='index'";
  CSQL_DB writer;
  writer.OpenForWriting(file);
  const struct {
    const char* what;
    std::function<void(CFileDriverSQLite&)> write;
  } seconds[] = {
      {"create", [&](CFileDriverSQLite& second) { second.Create(file); }},
      {"track added to it opened for reading",
       [&](CFileDriverSQLite& second) {
         second.Open(file, 1);
         second.AddTrack();
       }},
      {"file merge", [&](CFileDriverSQLite& second) { second.MergeFiles(file, part, 1, nullptr); }},
      {"merge finalisation", [&](CFileDriverSQLite& second) { second.FinaliseMergeFiles(file, 0, false); }},
  };
  for (const auto& c : seconds) {
    SCOPED_TRACE(c.what);
    CFileDriverSQLite second;
    const std::string error = ErrorOf([&] { c.write(second); });
    EXPECT_NE(error.find("file '" + file + "' is being written by another program"), std::string::npos)
        << error;
    EXPECT_EQ(Bytes(file), bytes);
  }
  {
    Reader reader;
    reader.Load(file);
    ExpectTrackValues(reader.track, kThreeClasses);
  }
  EXPECT_EQ(RawDB(file).Int(indexes), 0);
  writer.Close();
  {
    Reader reader;
    reader.Load(file);
  }
  EXPECT_EQ(RawDB(file).Int(indexes), 10);
}

// A timestep whose values cannot be read (its table gone) fails each time it
// is asked for: never does it read as a timestep without rows.
TEST(FileDriverSQLite, ATimestepWhoseReadFailsIsNeverReadAsEmpty) {
  TestFolder folder;
  const std::string file = folder.File("cut.track");
  WriteTrackFile(file, kThreeClasses);
  Reader reader;
  reader.Load(file);
  RawDB(file).Exec("DROP TABLE PARTICLE_TIMESTEP_DATA_T1_C1");
  TRK::CParticleClass& cls = reader.track.GetnthParticleClass(0);
  uint64_t pid = 0;
  ASSERT_TRUE(cls.m_Particles.FindPID(20, pid));
  std::vector<double> out(3);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    EXPECT_NE(ErrorOf([&] { cls.GetTimestepValues(2, pid, out.data()); }).find("no such table"),
              std::string::npos);
    EXPECT_FALSE(cls.m_TimestepData.IsActive(2));
  }
}

TEST(FileDriverSQLite, OptionsSelectReadAndWriteModes) {
  CFileDriverSQLite driver;
  EXPECT_EQ(driver.GetOptionInt(1), 1);
  EXPECT_EQ(driver.GetOptionInt(2), 1);
  driver.SetOptionInt(1, 0);
  EXPECT_EQ(driver.GetOptionInt(1), 0);
  EXPECT_EQ(driver.GetOptionInt(2), 1);
  EXPECT_EQ(driver.GetReadMode(), TRK::IFileDriver::E_READ_WHOLE_TRACK);
  driver.SetOptionInt(3, 5);
  EXPECT_EQ(driver.GetOptionInt(3), -1);
  EXPECT_EQ(driver.GetOptionType(42), 1);
  EXPECT_TRUE(driver.IsFileMergeAvailable());
  EXPECT_FALSE(driver.MergeTrack(nullptr, nullptr));
  EXPECT_EQ(driver.GetTrackCount(), 1);
}

TEST(FileDriverSQLite, WritingWithoutConnectionOrWithBadInputFails) {
  CFileDriverSQLite driver;
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  DefineTrack(track, {{{"a", {"x"}, 1}}, 1});
  EXPECT_NE(ErrorOf([&] { driver.WriteTrackHeader(nullptr); }).find("no database connected!"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { driver.DeleteTrack(1); }).find("SQL error '"), std::string::npos);

  TestFolder folder;
  driver.Create(folder.File("bad.track"));
  const TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  const double values[] = {1.0};
  EXPECT_NE(ErrorOf([&] {
              driver.WriteTimestepDataParticle(0, SampleStart(), 0, cls, cls.m_Number, 99, values, nullptr);
            }).find("invalid PID"),
            std::string::npos);
  // A class row that SQLite refuses (no TRACK row to refer to) is an error.
  EXPECT_NE(ErrorOf([&] { driver.WriteClass(cls, nullptr); }).find("FOREIGN KEY constraint failed"),
            std::string::npos);
  EXPECT_EQ(driver.AddTrack(), -1);
}

TEST(FileDriverSQLite, OnlyParticleIdsOfTheClassAreWritten) {
  // Ids issued 1 .. n without a gap are checked by range; a gap in the
  // class's index sends the check back to the index itself.
  CFileDriverSQLite driver;  // without a connection a known id passes and writes nothing
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  DefineTrack(track, {{{"a", {"x"}, 0}}, 1});
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  for (uint64_t number : {10, 20, 30, 40}) cls.m_Particles.Insert(number, 0);
  const double values[] = {1.0};
  struct Case {
    const char* label;
    bool gap;  // id 3 taken out of the index
    uint64_t pid;
    bool known;
  } cases[] = {
      {"zero", false, 0, false},
      {"first", false, 1, true},
      {"last", false, 4, true},
      {"beyond the last", false, 5, false},
      {"in the gap", true, 3, false},
      {"after the gap", true, 4, true},
      {"beyond, with a gap", true, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.gap) cls.m_Particles.m_PIDs.erase(3);
    const std::string error = ErrorOf([&] {
      driver.WriteTimestepDataParticle(0, SampleStart(), 0, cls, cls.m_Number, c.pid, values, nullptr);
    });
    EXPECT_EQ(error.find("invalid PID") != std::string::npos, !c.known) << error;
  }
}

}  // namespace

namespace {

TEST(FileDriverSQLite, SavingAgainRewritesInventoriesWithoutDuplicates) {
  TestFolder folder;
  const std::string file = folder.File("twice.track");
  const TrackSpec spec = {{{"a", {"x"}, 3}}, 2};
  CFileDriverSQLite driver;
  TRK::CTrack track;
  StartTrackFile(driver, track, file, spec);
  track.SaveTrack(nullptr);
  // A later save after a change of the timestep times updates the rows in place.
  track.m_Modified = true;
  track.SaveTrack(nullptr);
  track.CloseTrack();
  RawDB db(file);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLES_T1_C1"), 3);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM TIMESTEPS"), 2);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM TRACK"), 1);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM CLASSES"), 1);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM VARIABLES"), 1);
  EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
}

// A timestep changed and saved again any number of times keeps one row a
// particle, with the last value: each save searches the rows it replaces
// where the timestep's rows are, however often it was written before.
TEST(FileDriverSQLite, AStepChangedAndSavedAgainAnyNumberOfTimesKeepsItsLastValue) {
  TestFolder folder(true);
  const std::string file = folder.File("again.track");
  const TrackSpec spec = {{{"a", {"x"}, 2}}, 2};
  // Past the thousand terms that a statement's expression takes.
  constexpr int kSaves = 1000;
  double last = 0.0;
  {
    CFileDriverSQLite driver;
    TRK::CTrack track;
    StartTrackFile(driver, track, file, spec, 0);
    track.SaveTrack(nullptr);
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    uint64_t pid = 0;
    ASSERT_TRUE(cls.m_Particles.FindPID(10, pid));
    for (int save = 1; save <= kSaves; ++save) {
      last = save / 8.0;
      cls.GetTimestepValues(0, pid, nullptr);
      TRK::CParticleClassHorizontalData& data = cls.m_TimestepData[0];
      data.GetValueRow(static_cast<std::size_t>(data.FindRow(pid)))[0] = last;
      data.m_Modified = true;
      track.m_Modified = true;
      ASSERT_NO_THROW(track.SaveTrack(nullptr)) << "save " << save;
    }
    track.CloseTrack();
  }
  RawDB db(file);
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=1"), 2);
  EXPECT_EQ(db.Double("SELECT V0 FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=1 AND _ParticleID=1"),
            last);
  EXPECT_EQ(db.Double("SELECT V0 FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _TimestepID=1 AND _ParticleID=2"),
            SampleValue(0, 0, 20, 0, 0));
  EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
}

// A save refused at its commit because a second connection holds a read
// transaction takes back every row it wrote; made again, it replaces the
// step's rows where the file holds them: one row a particle at the step, with
// the value the last save wrote, as any reader of the table sees it (the
// library's own reading would hide a second row).
TEST(FileDriverSQLite, ASaveRefusedByAReaderAndMadeAgainLeavesOneRowAParticle) {
  TestFolder folder;
  const std::string file = folder.File("refused.track");
  const TrackSpec spec = {{{"a", {"x"}, 3}}, 2};
  const double changed = -4.5;
  {
    CFileDriverSQLite driver;
    TRK::CTrack track;
    StartTrackFile(driver, track, file, spec, 0);
    track.SaveTrack(nullptr);
    driver.SetBusyWait(20);
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    uint64_t pid = 0;
    ASSERT_TRUE(cls.m_Particles.FindPID(10, pid));
    cls.GetTimestepValues(0, pid, nullptr);
    TRK::CParticleClassHorizontalData& data = cls.m_TimestepData[0];
    data.GetValueRow(static_cast<std::size_t>(data.FindRow(pid)))[0] = changed;
    data.m_Modified = true;
    track.m_Modified = true;
    {
      RawDB reader(file);
      reader.Exec("BEGIN; SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1");
      EXPECT_THROW(track.SaveTrack(nullptr), trkFileInUse);
      reader.Exec("COMMIT");
    }
    ASSERT_NO_THROW(track.SaveTrack(nullptr));
    track.CloseTrack();
  }
  RawDB db(file);
  const std::string step1 = " FROM PARTICLE_TIMESTEP_DATA_T1_C1 d JOIN PARTICLES_T1_C1 p USING (_ParticleID)"
                            " WHERE d._TimestepID=1";
  EXPECT_EQ(db.Int("SELECT COUNT(*)" + step1), 3);
  EXPECT_EQ(db.Double("SELECT V0" + step1 + " AND p.ParticleNumber=10"), changed);
  EXPECT_EQ(db.Double("SELECT V0" + step1 + " AND p.ParticleNumber=20"), SampleValue(0, 0, 20, 0, 0));
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM (SELECT 1 FROM PARTICLE_TIMESTEP_DATA_T1_C1"
                   " GROUP BY _TimestepID, _ParticleID HAVING COUNT(*) > 1)"),
            0);
  EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
}

TEST(FileDriverSQLite, ProcessDyingInsideAWriteLeavesTheLastCommittedFile) {
  TestFolder folder;
  const std::string file = folder.File("crash.track");
  const TrackSpec spec = {{{"a", {"x", "y"}, 400}}, 3};
  WriteTrackFile(file, spec);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Rows enough to spill pages into the file before the commit that never comes.
    CSQL_DB db;
    db.Open(file);
    db.Exec("PRAGMA cache_size = 4");  // changed pages reach the file early
    db.BeginTransaction();
    db.Exec("UPDATE PARTICLE_TIMESTEP_DATA_T1_C1 SET V0 = -1, V1 = randomblob(40)");
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 SELECT NULL, 1, 1, i * 0.5, i * 0.25 FROM n");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(std::filesystem::exists(file + "-journal"));
  Reader reader;
  reader.Load(file);
  ExpectTrackValues(reader.track, spec);
  reader.driver.Close();
  EXPECT_EQ(IntegrityCheck(file), "ok");
}

}  // namespace

namespace {

// The rows of a data table in row-id order as "timestep number values..."
// lines, and the row ids' span.
std::vector<std::string> DataRows(RawDB& db, std::size_t position, std::size_t variables) {
  std::string columns = "d._TimestepID || ' ' || p.ParticleNumber";
  for (std::size_t k = 0; k < variables; ++k) columns += " || ' ' || quote(d.V" + std::to_string(k) + ")";
  const std::string c = std::to_string(position);
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> rows;
  const std::string sql = "SELECT " + columns + " FROM PARTICLE_TIMESTEP_DATA_T1_C" + c +
                          " d JOIN PARTICLES_T1_C" + c + " p USING (_ParticleID) ORDER BY d._PTSD_ID";
  EXPECT_EQ(sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  return rows;
}

// quote() of a double as SQLite prints it, through SQLite itself.
std::string Quoted(RawDB& db, double value) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db.Handle(), "SELECT quote(?1)", -1, &stmt, nullptr);
  sqlite3_bind_double(stmt, 1, value);
  sqlite3_step(stmt);
  std::string text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return text;
}

TEST(FileDriverSQLite, DataRowsOfAnyCountKeepTheOrderAndValuesOfTheTimesteps) {
  // Rows of a class go to the file in blocks: counts below, at and around a
  // block, and classes without variables between others, in both write modes.
  const TrackSpec spec = {{{"one", {"x", "y"}, 1},
                           {"below", {"x"}, 63},
                           {"block", {"x", "y", "z"}, 64},
                           {"none", {}, 65},
                           {"beyond", {"x", "y"}, 129},
                           {"many", {"x"}, 300}},
                          3};
  for (int writeOption : {1, 0}) {
    SCOPED_TRACE("write option " + std::to_string(writeOption));
    TestFolder folder;
    const std::string file = folder.File("blocks.track");
    WriteTrackFile(file, spec, writeOption);
    {
      RawDB db(file);
      for (std::size_t c = 0; c < spec.classes.size(); ++c) {
        SCOPED_TRACE(spec.classes[c].name);
        const std::size_t n = spec.classes[c].codes.size();
        // Row ids run 1, 2, ... through the timesteps in order, each listing its
        // particles as the track holds them.
        std::vector<std::string> expected;
        for (int i = 0; i < spec.timesteps; ++i)
          for (int p = 1; p <= spec.classes[c].particles; ++p) {
            const uint64_t number = 10u * static_cast<uint64_t>(p);
            if (!Present(number, static_cast<std::size_t>(i))) continue;
            std::string row = std::to_string(i + 1) + " " + std::to_string(number);
            for (std::size_t k = 0; k < n; ++k)
              row.append(" ").append(Quoted(db, SampleValue(0, c, number, static_cast<std::size_t>(i), k)));
            expected.push_back(row);
          }
        EXPECT_EQ(DataRows(db, c + 1, n), expected);
        const std::string table = "PARTICLE_TIMESTEP_DATA_T1_C" + std::to_string(c + 1);
        EXPECT_EQ(db.Int("SELECT MAX(_PTSD_ID) FROM " + table), static_cast<long long>(expected.size()));
      }
    }
    Reader reader;
    reader.Load(file);
    ExpectTrackValues(reader.track, spec);
  }
}

TEST(FileDriverSQLite, ParticleTableListsNumbersInAscendingOrderHoweverTheyArrive) {
  // Particle numbers with values at each timestep, in the order they are added.
  struct Case {
    const char* label;
    std::vector<std::vector<uint64_t>> arrivals;
  } cases[] = {
      {"ascending from the start", {{10, 20, 30}, {10, 20, 30}}},
      {"ascending, more later", {{10, 20}, {10, 20, 30, 40}, {40}}},
      {"descending", {{30, 20, 10}, {20}}},
      {"a lower number later", {{20, 30}, {10, 20, 30}}},
      {"a lower number at the last timestep", {{20, 30}, {30}, {5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestFolder folder;
    const std::string file = folder.File("order.track");
    std::vector<uint64_t> firstSeen;
    {
      CFileDriverSQLite driver;
      driver.Create(file);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      driver.AttachTrack(track);
      DefineTrack(track, {{{"a", {"x"}, 0}}, static_cast<int>(c.arrivals.size())});
      TRK::CParticleClass& cls = track.GetnthParticleClass(0);
      for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
        tq::CDateTime time(0.0);
        const std::size_t index = track.AddTimestep(time, 0);
        for (uint64_t number : c.arrivals[i]) {
          if (std::find(firstSeen.begin(), firstSeen.end(), number) == firstSeen.end())
            firstSeen.push_back(number);
          const double value = SampleValue(0, 0, number, i, 0);
          cls.SetTimestepValues(index, cls.m_Particles.Insert(number, static_cast<int>(number % 7)), &value);
        }
        track.FinaliseTimestep(index);
      }
      track.SaveTrack(nullptr);
      track.CloseTrack();
    }
    // The table lists every particle once, by ascending number, with the id
    // and source it was given.
    std::vector<uint64_t> sorted = firstSeen;
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (uint64_t number : sorted) {
      const std::size_t pid = std::find(firstSeen.begin(), firstSeen.end(), number) - firstSeen.begin() + 1;
      expected += (expected.empty() ? "" : " ") + std::to_string(number) + ":" + std::to_string(pid) + ":" +
                  std::to_string(number % 7);
    }
    {
      RawDB db(file);
      EXPECT_EQ(
          db.Text("SELECT group_concat(ParticleNumber || ':' || _ParticleID || ':' || SourceNumber, ' ') "
                  "FROM (SELECT * FROM PARTICLES_T1_C1 ORDER BY rowid)"),
          expected);
    }
    Reader reader;
    reader.Load(file);
    TRK::CParticleClass& cls = reader.track.GetnthParticleClass(0);
    ASSERT_EQ(cls.CountParticles(), sorted.size());
    for (std::size_t i = 0; i < c.arrivals.size(); ++i)
      for (uint64_t number : sorted) {
        uint64_t pid = 0;
        ASSERT_TRUE(cls.m_Particles.FindPID(number, pid));
        double value = 0;
        cls.GetTimestepValues(i, pid, &value);
        const bool present =
            std::find(c.arrivals[i].begin(), c.arrivals[i].end(), number) != c.arrivals[i].end();
        EXPECT_EQ(value, present ? SampleValue(0, 0, number, i, 0) : -1e-35)
            << "particle " << number << " timestep " << i;
      }
  }
}

TEST(FileDriverSQLite, ParticlesOfAFailedTimestepAreListedOnceAfterLaterSteps) {
  // A timestep whose data the file refuses (its TIMESTEPS row moved behind
  // the driver's back, to the id the next timestep's data refer to) fails inside the track's own transaction,
  // which the next step commits with the particles written before the failure: the particle table is then
  // rewritten at save, each particle once. A save that fails on the refused timestep again takes back all
  // it wrote; once the row is back, the next save writes the timestep and the table.
  TestFolder folder;
  const std::string file = folder.File("refused.track");
  {
    CFileDriverSQLite driver;
    driver.Create(file);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    driver.AttachTrack(track);
    DefineTrack(track, {{{"a", {"x"}, 0}}, 3});
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    const std::vector<std::vector<uint64_t>> arrivals = {{10, 20}, {10, 20, 30, 40}, {10, 20, 30, 40, 50}};
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
      tq::CDateTime time(0.0);
      const std::size_t index = track.AddTimestep(time, 0);
      for (uint64_t number : arrivals[i]) {
        const double value = SampleValue(0, 0, number, i, 0);
        cls.SetTimestepValues(index, cls.m_Particles.Insert(number, 1), &value);
      }
      if (i == 1) {
        RawDB(file).Exec("UPDATE TIMESTEPS SET _TimestepID = 3 WHERE _TimestepID = 2");
        EXPECT_NE(ErrorOf([&] { track.FinaliseTimestep(index); }).find("FOREIGN KEY constraint failed"),
                  std::string::npos);
      } else {
        track.FinaliseTimestep(index);
      }
    }
    // The save writes the inventories, then fails again on the refused timestep.
    const std::string before = RawDB(file).Text(
        "SELECT group_concat(ParticleNumber, ' ') FROM (SELECT * FROM PARTICLES_T1_C1 ORDER BY rowid)");
    EXPECT_NE(ErrorOf([&] { track.SaveTrack(nullptr); }).find("FOREIGN KEY constraint failed"),
              std::string::npos);
    EXPECT_EQ(RawDB(file).Text("SELECT group_concat(ParticleNumber, ' ') FROM (SELECT * FROM PARTICLES_T1_C1 "
                               "ORDER BY rowid)"),
              before);
    RawDB(file).Exec("UPDATE TIMESTEPS SET _TimestepID = 2 WHERE _TimestepID = 3");
    track.m_Modified = true;
    track.SaveTrack(nullptr);
    track.CloseTrack();
  }
  RawDB db(file);
  EXPECT_EQ(
      db.Text("SELECT group_concat(ParticleNumber, ' ') FROM (SELECT * FROM PARTICLES_T1_C1 ORDER BY rowid)"),
      "10 20 30 40 50");
  EXPECT_EQ(
      db.Text("SELECT group_concat(_TimestepID || ':' || n, ' ') FROM (SELECT _TimestepID, COUNT(*) AS n "
              "FROM PARTICLE_TIMESTEP_DATA_T1_C1 GROUP BY _TimestepID)"),
      "1:2 2:4 3:5");
  EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
}

}  // namespace
