// Steps of any number of rows a class, through the C interface: the driver
// inserts a step's rows in blocks (of 64 rows), and a step whose classes
// hold a count on either side of a block's end, in any class position, is
// written whole, as it goes, by saves and by merges, and so is a written
// step that grows by one row to such a count.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TrackDBCApiUtil.h"
#include "trk/trkC/trkC.h"

namespace {

namespace fs = std::filesystem;
using namespace trkdbtest;

// Either side of one, two, 16 and 64 blocks.
const int kCounts[] = {0, 1, 63, 64, 65, 127, 128, 129, 1023, 1024, 1025, 4096};
const char kStart[] = "2025-05-01 00:00:00";

// Class c (1-based) holds particles first + 1 .. last at a step.
struct SRows {
  int first;
  int last;
};
// The rows of each class at a step.
using SStep = std::vector<SRows>;

double Value(int cls, int particle, int step) { return cls * 1e6 + particle * 10.0 + step; }

// A new database file and its track, written as it goes (write mode 2) or
// by saves (0), of classes of one variable, hourly steps from kStart.
void Create(const std::string& file, int writeMode, std::size_t classes, int steps, void*& driver,
            void*& track) {
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int option = writeMode == 2 ? 1 : 0;
  ASSERT_EQ(trkSetFileOption(driver, 2, sizeof option, &option), trkOK);
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  if (classes == 0) return;
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, kStart), trkOK);
  double length = 3600.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &steps), trkOK);
  for (std::size_t c = 0; c < classes; ++c) {
    void* cls = nullptr;
    int number = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
}

// Sets the values of the particles of each class at the step.
void SetRows(void* track, const SStep& rows, int step) {
  for (std::size_t c = 1; c <= rows.size(); ++c)
    for (int p = rows[c - 1].first + 1; p <= rows[c - 1].last; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, static_cast<int>(c), static_cast<unsigned>(p), 0, &pid), trkOK);
      const double value = Value(static_cast<int>(c), p, step);
      ASSERT_EQ(trkSetParticleTimestepValues(track, static_cast<int>(c), pid, step, 0, &value), trkOK);
    }
}

// A letter for a call: upper case for 0, lower case for any other answer.
char Answer(char letter, int rc) { return static_cast<char>(rc == trkOK ? letter : letter - 'A' + 'a'); }

// Writes the steps, each added and finalised (A, F), then saves (S) in
// write mode 0 and releases the track (R). Answers the calls' letters.
std::string Write(const std::string& file, const std::vector<SStep>& steps, int writeMode) {
  void* driver = nullptr;
  void* track = nullptr;
  Create(file, writeMode, steps.front().size(), static_cast<int>(steps.size()), driver, track);
  std::string answers;
  for (const SStep& rows : steps) {
    int index = -1;
    answers += Answer('A', trkAddNextTimestep(track, &index));
    SetRows(track, rows, index);
    answers += Answer('F', trkFinaliseTimestep(track));
  }
  if (writeMode == 0) answers += Answer('S', trkSaveTrack(track));
  answers += Answer('R', trkRelaseTrack(&track));
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  return answers;
}

std::string Written(std::size_t steps, int writeMode) {
  std::string answers;
  for (std::size_t t = 0; t < steps; ++t) answers += "AF";
  return answers + (writeMode == 0 ? "SR" : "R");
}

// Merges the stored track of the part into the track (M).
char Merge(void*& track, const std::string& part) {
  void* driver = nullptr;
  void* source = nullptr;
  int rc = trkOpenFile(part.c_str(), static_cast<int>(part.size()), kDatabase, 1, 0, &driver);
  if (rc == trkOK) rc = trkOpenTrack(driver, 1, &source);
  if (rc == trkOK) rc = trkMergeTracks(&track, &source, nullptr);
  if (source) trkRelaseTrack(&source);
  if (driver) trkReleaseFile(&driver);
  return Answer('M', rc);
}

// A line per step: the rows each class should hold, then the rows of the
// particle and value written there, with "+n" for n rows more.
std::string Stored(const std::string& file, const std::vector<SStep>& steps) {
  std::vector<std::vector<std::string>> held(steps.size(),
                                             std::vector<std::string>(steps.front().size(), "0"));
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (std::size_t c = 1; c <= steps.front().size(); ++c) {
    const std::string suffix = "_T1_C" + std::to_string(c);
    const std::string sql = "SELECT _TimestepID, COUNT(*), TOTAL(V0 = " + std::to_string(c) +
                            "e6 + ParticleNumber * 10 + _TimestepID - 1) FROM PARTICLE_TIMESTEP_DATA" +
                            suffix + " LEFT JOIN PARTICLES" + suffix +
                            " USING (_ParticleID) GROUP BY _TimestepID";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      for (std::vector<std::string>& step : held) step[c - 1] = "(no table)";
      continue;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::size_t t = static_cast<std::size_t>(sqlite3_column_int(stmt, 0) - 1);
      const long long rows = sqlite3_column_int64(stmt, 1);
      const long long whole = static_cast<long long>(sqlite3_column_double(stmt, 2));
      if (t < held.size())
        held[t][c - 1] = std::to_string(whole) + (rows > whole ? "+" + std::to_string(rows - whole) : "");
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  std::string stored = "steps " + std::to_string(Query(file, "SELECT COUNT(*) FROM TIMESTEPS")) + "\n";
  for (std::size_t t = 0; t < steps.size(); ++t) {
    stored += "rows";
    for (const SRows& rows : steps[t]) stored += " " + std::to_string(rows.last - rows.first);
    stored += ":";
    for (const std::string& rows : held[t]) stored += " " + rows;
    stored += "\n";
  }
  return stored;
}

// What the file holds when every step holds its rows.
std::string Whole(const std::vector<SStep>& steps) {
  std::string stored = "steps " + std::to_string(steps.size()) + "\n";
  for (const SStep& step : steps) {
    std::string counts;
    for (const SRows& rows : step) counts += " " + std::to_string(rows.last - rows.first);
    stored += "rows" + counts + ":" + counts + "\n";
  }
  return stored;
}

// Tracks of one, two and three classes, a step for each count in each
// class position. Of two classes, the other holds a few rows; of three, the
// first holds a few and the others none, so that the count's class is the
// last with rows in every position.
std::vector<std::vector<SStep>> Tracks() {
  std::vector<std::vector<SStep>> tracks(3);
  for (const int n : kCounts) {
    tracks[0].push_back({{0, n}});
    for (std::size_t at = 0; at < 2; ++at) {
      SStep two(2, SRows{0, 10});
      two[at].last = n;
      tracks[1].push_back(two);
    }
    for (std::size_t at = 0; at < 3; ++at) {
      SStep three = {{0, 5}, {0, 0}, {0, 0}};
      three[at].last = n;
      tracks[2].push_back(three);
    }
  }
  return tracks;
}

}  // namespace

// Written as it goes or by saves, every step holds every row of every class.
TEST(TrackDBCApiRowCounts, EveryCountOfRowsIsWrittenWhole) {
  const fs::path dir = TempDir();
  const std::string file = (dir / "counts.track").string();
  for (const std::vector<SStep>& steps : Tracks())
    for (const int writeMode : {2, 0}) {
      SCOPED_TRACE(std::to_string(steps.front().size()) + " classes, write mode " +
                   std::to_string(writeMode));
      fs::remove(file);
      EXPECT_EQ(Write(file, steps, writeMode), Written(steps.size(), writeMode));
      EXPECT_EQ(Stored(file, steps), Whole(steps));
    }
}

// Two parts of each class's particles at each step (the first half, then
// the rest) merged one after the other into a new database, in both write
// modes: the second merge writes every step again, whole. The track of three
// classes, whose count is the last with rows in each position.
TEST(TrackDBCApiRowCounts, EveryCountOfRowsIsWrittenWholeByMerges) {
  const fs::path dir = TempDir();
  const std::string part1 = (dir / "part1.track").string();
  const std::string part2 = (dir / "part2.track").string();
  const std::string file = (dir / "merged.track").string();
  {
    const std::vector<SStep> steps = Tracks().back();
    std::vector<SStep> first = steps, second = steps;
    for (std::size_t t = 0; t < steps.size(); ++t)
      for (std::size_t c = 0; c < steps[t].size(); ++c)
        first[t][c].last = second[t][c].first = steps[t][c].last / 2;
    fs::remove(part1);
    fs::remove(part2);
    ASSERT_EQ(Write(part1, first, 0), Written(steps.size(), 0));
    ASSERT_EQ(Write(part2, second, 0), Written(steps.size(), 0));
    for (const int writeMode : {2, 0}) {
      SCOPED_TRACE("write mode " + std::to_string(writeMode));
      fs::remove(file);
      void* driver = nullptr;
      void* track = nullptr;
      ASSERT_NO_FATAL_FAILURE(Create(file, writeMode, 0, 0, driver, track));
      std::string answers;
      answers += Merge(track, part1);
      answers += Merge(track, part2);
      answers += Answer('R', trkRelaseTrack(&track));
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
      EXPECT_EQ(answers, "MMR");
      EXPECT_EQ(Stored(file, steps), Whole(steps));
    }
  }
}

// A step written as it goes with one row less than the count takes one
// particle more; the next step's finalise, a save, a merge of the next step
// or the release writes it again, whole: one, two and 16 full blocks.
TEST(TrackDBCApiRowCounts, AStepThatGrowsToACountIsWrittenAgainWhole) {
  const fs::path dir = TempDir();
  const std::string part = (dir / "next.track").string();
  const std::string file = (dir / "grown.track").string();
  const struct {
    const char* way;
    const char* answers;
    int steps;
  } ways[] = {{"the next step's finalise", "AF", 2},
              {"a save", "S", 1},
              {"a merge of the next step", "M", 2},
              {"the release", "", 1}};
  for (const int n : {64, 128, 1024}) {
    SCOPED_TRACE(std::to_string(n) + " rows");
    const SStep grown = {{0, n}};
    fs::remove(part);
    // The next step alone: its part's first step is kept empty.
    ASSERT_EQ(Write(part, {{{0, 0}}, grown}, 2), "AFAFR");
    for (const auto& way : ways) {
      SCOPED_TRACE(way.way);
      fs::remove(file);
      void* driver = nullptr;
      void* track = nullptr;
      ASSERT_NO_FATAL_FAILURE(Create(file, 2, 1, 2, driver, track));
      int index = -1;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      ASSERT_NO_FATAL_FAILURE(SetRows(track, {{0, n - 1}}, 0));
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      ASSERT_NO_FATAL_FAILURE(SetRows(track, {{n - 1, n}}, 0));
      std::string answers;
      if (way.answers[0] == 'A') {
        answers += Answer('A', trkAddNextTimestep(track, &index));
        ASSERT_NO_FATAL_FAILURE(SetRows(track, grown, 1));
        answers += Answer('F', trkFinaliseTimestep(track));
      } else if (way.answers[0] == 'S') {
        answers += Answer('S', trkSaveTrack(track));
      } else if (way.answers[0] == 'M') {
        answers += Merge(track, part);
      }
      EXPECT_EQ(answers, way.answers);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
      std::vector<SStep> expected = {grown};
      if (way.steps == 2) expected.push_back(grown);
      EXPECT_EQ(Stored(file, expected), Whole(expected));
    }
  }
}
