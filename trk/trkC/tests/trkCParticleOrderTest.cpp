// A step's particles set in any order (a model that sorts its particles by
// grid cell, or reuses slots): every format holds the same values as for
// the order the particles were added in, and the rows of such a step are
// looked up, set, written, exported and read at the cost of a sorted
// search, counted as the PIDs the lookups compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace trktest;

// Enough particles that a search from the start costs several times the bound.
constexpr unsigned kParticles = 600;
constexpr int kSteps = 2;
// A sorted search compares some 10 PIDs among 600 rows; a set, a write,
// an export and a read each look a row up once or twice.
constexpr uint64_t kComparedPerRow = 48;

// Each particle moves its own distance: no two tie in a statistic.
double Value(unsigned particle, int step, int k) { return 10.0 * particle + step * (particle + k) / 8.0; }

enum class EOrder { kAscending, kDescending, kFirstTwoSwapped, kShuffled };
const char* const kOrderNames[] = {"ascending", "descending", "first two swapped", "shuffled"};

std::vector<unsigned> Order(EOrder order, unsigned particles) {
  std::vector<unsigned> numbers(particles);
  for (unsigned k = 0; k < particles; ++k) numbers[k] = k + 1;
  if (order == EOrder::kDescending) std::reverse(numbers.begin(), numbers.end());
  if (order == EOrder::kFirstTwoSwapped) std::swap(numbers[0], numbers[1]);
  if (order == EOrder::kShuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(143));
  return numbers;
}

// The most PIDs the lookups of a step held compared, over the steps the track holds.
uint64_t MostCompared(void* track) {
  uint64_t most = 0;
  const TRK::CTrack& t = *static_cast<const TRK::CTrack*>(track);
  for (size_t n = 0; n < t.CountParticleClasses(); ++n) {
    const TRK::CParticleClassVerticalData& data = t.GetnthParticleClass(n).m_TimestepData;
    for (size_t step = 0; step < data.m_Slots.size(); ++step)
      if (data.IsActive(step)) most = std::max(most, data[step].CountPIDsCompared());
  }
  return most;
}

// Class "Drifters" (x, y, v) of the particles added in order; step
// 0 sets them in that order, the later steps in the order given. Each
// step's cost is checked where the track still holds it: a format that lets
// go of its finalised steps before its finalise, any other after the save.
void Write(const std::string& name, const SWriter& writer, EOrder order, unsigned particles) {
  void* file = nullptr;
  void* track = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateFor(name, writer, file));
  if (writer.format == 10 || writer.format == 11 || writer.format == 13 || writer.format == 15) {
    int off = 0;
    ASSERT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
  }
  int number = 0;
  ASSERT_EQ(trkAddTrack(file, &track, &number), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  if (writer.format == 3) {
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "UTM-32"), trkOK);
  }
  void* cls = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddDrifters(track, cls));
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  std::vector<int> pids(particles + 1, 0);
  for (unsigned p = 1; p <= particles; ++p) ASSERT_EQ(trkAddParticle(track, 1, p, 0, &pids[p]), trkOK);
  const bool letsGo = writer.format <= 1 || (writer.format == kDatabase && writer.writeMode == 1);
  for (int t = 0; t < kSteps; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    for (unsigned p : Order(t == 0 ? EOrder::kAscending : order, particles)) {
      double values[] = {Value(p, t, 0), Value(p, t, 1), Value(p, t, 2)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pids[p], index, 0, values), trkOK);
    }
    if (letsGo) {
      EXPECT_LE(MostCompared(track), kComparedPerRow * particles) << "set, step " << t;
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  if (!letsGo) {
    EXPECT_LE(MostCompared(track), kComparedPerRow * particles) << "set and written";
  }
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// Each step's particles and values read back, in particle order, whatever
// the order of the step's rows.
std::string ReadBack(const std::string& name, int format, int readMode, unsigned particles) {
  void* file = nullptr;
  void* track = nullptr;
  EXPECT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), trkOK);
  EXPECT_EQ(trkSetFileOption(file, 1, sizeof readMode, &readMode), trkOK);
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  if (!track) {
    trkReleaseFile(&file);
    return "(no track)";
  }
  std::ostringstream out;
  for (int t = 0; t < kSteps; ++t) {
    int count = 0;
    EXPECT_EQ(trkCountParticles(track, t, 1, &count), trkOK);
    std::map<int, std::string> lines;
    for (int n = 0; n < count; ++n) {
      int particle = 0, source = 0, pid = 0;
      EXPECT_EQ(trkGetnthParticleInTimestep(track, 1, t, n, &particle, &source), trkOK);
      EXPECT_EQ(trkGetPIDFromNumber(track, 1, particle, 0, &pid), trkOK);
      double values[3] = {};
      double* address = values;
      EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, t, 0, &address), trkOK);
      std::ostringstream line;
      line << "step " << t << " particle " << particle << ": " << values[0] << " " << values[1] << " "
           << values[2];
      lines[particle] += line.str() + "\n";
    }
    for (const auto& [particle, line] : lines) out << line;
    EXPECT_LE(MostCompared(track), kComparedPerRow * particles) << "read, step " << t;
  }
  trkRelaseTrack(&track);
  trkReleaseFile(&file);
  return out.str();
}

// The lines of every file of the folder, sorted: the text table writes a
// step's rows in the order they were set.
std::map<std::string, std::vector<std::string>> SortedLines(const fs::path& folder) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& [name, bytes] : Files(folder)) {
    std::vector<std::string>& lines = files[name];
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
  }
  return files;
}

TEST(trkCParticleOrder, AnyOrderOfAStepsParticlesHoldsTheSameValuesInEveryFormatAtTheCostOfASortedSearch) {
  const SWriter writers[] = {kDatabaseAsItGoes, kDatabaseWhole, kXML,        kXMLCompact, kTextTable, kCounts,
                             kCountsGrd0,       kGrd0,          kInfoReport, kKML,        kStatistics};
  const fs::path dir = TempDir("particle_order");
  for (const SWriter& writer : writers) {
    const bool readable = writer.format <= kDatabase;
    // The grd0 files per particle are a file each: fewer, for their values.
    const unsigned particles = writer.format == 14 ? 20 : kParticles;
    std::string ascendingRead[2];  // by read mode
    std::map<std::string, std::vector<std::string>> ascendingFiles;
    // One pair swapped is the core's case; here a whole step out of order.
    for (EOrder order : {EOrder::kAscending, EOrder::kDescending, EOrder::kShuffled}) {
      SCOPED_TRACE(std::string(writer.name) + ", " + kOrderNames[static_cast<int>(order)]);
      const fs::path folder = dir / "out";
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::string name = (folder / (std::string("out.") + writer.extension)).string();
      ASSERT_NO_FATAL_FAILURE(Write(name, writer, order, particles));
      if (readable) {
        for (int readMode : {0, 1}) {
          SCOPED_TRACE(readMode ? "read on demand" : "read whole");
          const std::string read = ReadBack(name, writer.format, readMode, particles);
          if (order == EOrder::kAscending)
            ascendingRead[readMode] = read;
          else
            EXPECT_EQ(read, ascendingRead[readMode]);
        }
        continue;
      }
      const auto files = SortedLines(folder);
      if (order == EOrder::kAscending) {
        ascendingFiles = files;
        continue;
      }
      EXPECT_EQ(files.size(), ascendingFiles.size());
      for (const auto& [file, lines] : files) {
        const std::vector<std::string>& expected = ascendingFiles[file];
        const auto differ = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
        if (differ.first != lines.end() || differ.second != expected.end())
          ADD_FAILURE() << file << ": '" << (differ.first != lines.end() ? *differ.first : "(end)")
                        << "' where the particles in order write '"
                        << (differ.second != expected.end() ? *differ.second : "(end)") << "'";
      }
    }
  }
}

}  // namespace
