// A database track read step by step or particle by particle through the C
// interface, and merged from: the track holds the steps it read within its
// budget and a few past it, a step read again gives the values it gave, and
// a value changed in memory stays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

using namespace trktest;

constexpr int kSteps = 12;
constexpr int kParticles = 3;

double X(int particle, int t) { return 100.0 * particle + t; }

std::string Hour(int t) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-05-01 %02d:00:00", t);
  return text;
}

// A database written as it goes: class Oil (x y), particles 1..3 at hourly
// steps, x = 100 p + t and y = -p.
void WritePart(const std::string& name) {
  void* file = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0, number = 0, index = 0, asItGoes = 1, expected = kSteps;
  std::remove(name.c_str());
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file), trkOK);
  ASSERT_EQ(trkSetFileOption(file, 2, sizeof asItGoes, &asItGoes), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 3, "Oil"), trkOK);
  for (const char* code : {"x", "y"}) {
    void* variable = nullptr;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int t = 0; t < kSteps; ++t) {
    ASSERT_EQ(trkAddTimestep(track, Hour(t).c_str(), t, &index), trkOK);
    for (int p = 1; p <= kParticles; ++p) {
      int pid = 0;
      const double values[] = {X(p, t), -static_cast<double>(p)};
      ASSERT_EQ(trkAddParticle(track, number, static_cast<unsigned>(p), 0, &pid), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, number, pid, index, 0, values), trkOK);
    }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

double ReadX(void* track, int particle, int t) {
  int pid = 0;
  double values[2] = {};
  double* out = values;
  EXPECT_EQ(trkGetPIDFromNumber(track, 1, particle, 0, &pid), trkOK);
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, t, 0, &out), trkOK);
  return values[0];
}

std::vector<int> Held(void* track, size_t position = 0) {
  const TRK::CParticleClassVerticalData& data =
      static_cast<TRK::CTrack*>(track)->GetnthParticleClass(position).m_TimestepData;
  std::vector<int> held;
  for (int t = 0; t < kSteps; ++t)
    if (data.IsActive(static_cast<size_t>(t))) held.push_back(t);
  return held;
}

// The budget a track opened from here on takes, in MiB (none: the default).
class CScopedReadBudget {
 public:
  explicit CScopedReadBudget(const std::optional<std::string>& mib) {
    if (const char* before = std::getenv(kName)) m_Before = before;
    if (mib)
      setenv(kName, mib->c_str(), 1);
    else
      unsetenv(kName);
  }
  ~CScopedReadBudget() {
    if (m_Before)
      setenv(kName, m_Before->c_str(), 1);
    else
      unsetenv(kName);
  }

 private:
  static constexpr const char* kName = "TRK_READ_BUDGET_MB";
  std::optional<std::string> m_Before;
};

// Past a budget of no bytes the track holds the last four steps read.
TEST(trkCReadStepByStep, TheTrackHoldsAFewStepsReadAndReadsOneAgainFromItsFile) {
  const std::string name = (TempDir("read_step_by_step") / "part.track").string();
  WritePart(name);
  const CScopedReadBudget none("0");
  WithStoredTrack(name, kDatabase, [](void* track) {
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(ReadX(track, 2, 0), X(2, 0));
    // Changed in memory, step 0 is held past the steps read after it.
    int pid = 0;
    ASSERT_EQ(trkGetPIDFromNumber(track, 1, 2, 0, &pid), trkOK);
    ASSERT_EQ(trkModifyParticleTimestepValue(track, 1, pid, 0, 0, -7.5), trkOK);
    for (int t = 1; t < kSteps; ++t)
      for (int p = 1; p <= kParticles; ++p) EXPECT_EQ(ReadX(track, p, t), X(p, t)) << p << " at " << t;
    EXPECT_EQ(Held(track), (std::vector<int>{0, 8, 9, 10, 11}));
    EXPECT_EQ(ReadX(track, 2, 0), -7.5);
    EXPECT_EQ(ReadX(track, 3, 1), X(3, 1));
    EXPECT_EQ(ReadX(track, 1, 5), X(1, 5));
    EXPECT_EQ(Held(track), (std::vector<int>{0, 1, 5, 10, 11}));
  });
}

// A host that reads one particle across all steps, then the next, reads each
// step once where the track fits the budget: it holds every step after the
// first pass. Past the budget it holds the last four; the budget a track
// takes is the setting when it is opened. A setting that is not a whole
// number of MiB, digits alone, leaves the default, also where its leading
// digits make one.
TEST(trkCReadStepByStep, ReadingParticleByParticleReadsEachStepOnceWithinTheBudget) {
  const std::string name = (TempDir("read_particle_by_particle") / "part.track").string();
  WritePart(name);
  const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<int> lastFour{8, 9, 10, 11};
  const std::vector<std::pair<std::optional<std::string>, std::vector<int>>> cases = {
      {std::nullopt, all}, {"1", all},    {"0", lastFour}, {"00", lastFour}, {"-1", all},
      {"4k", all},         {"0.5", all},  {"0k", all},     {"0 ", all},      {" 0", all},
      {"+0", all},         {"00x1", all}, {"-0", all},     {"", all},        {"99999999999999999999", all}};
  for (const auto& [setting, held] : cases) {
    SCOPED_TRACE(setting.value_or("unset"));
    const CScopedReadBudget budget(setting);
    WithStoredTrack(name, kDatabase, [&](void* track) {
      ASSERT_NE(track, nullptr);
      for (int p = 1; p <= kParticles; ++p) {
        for (int t = 0; t < kSteps; ++t) EXPECT_EQ(ReadX(track, p, t), X(p, t)) << p << " at " << t;
        EXPECT_EQ(Held(track), held) << "after particle " << p;
      }
    });
  }
}

// A class added to the track read holds a few of the steps it read, as the
// file's classes do, and a step where it took a value (with no budget beyond
// the last few steps).
TEST(trkCReadStepByStep, AClassAddedToTheTrackReadHoldsAFewStepsReadToo) {
  const std::string name = (TempDir("class_added_step_by_step") / "part.track").string();
  WritePart(name);
  const CScopedReadBudget budget(std::string("0"));
  WithStoredTrack(name, kDatabase, [](void* track) {
    ASSERT_NE(track, nullptr);
    void* cls = nullptr;
    void* variable = nullptr;
    int number = 0, index = 0, pid = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    const double value = 4.5;
    ASSERT_EQ(trkAddParticle(track, number, 7, 0, &pid), trkOK);
    ASSERT_EQ(trkSetParticleTimestepValues(track, number, pid, 2, 0, &value), trkOK);
    for (int t = 0; t < kSteps; ++t) {
      int count = -1;
      ASSERT_EQ(trkCountParticles(track, t, number, &count), trkOK);
      EXPECT_EQ(count, t == 2 ? 1 : 0) << t;
    }
    EXPECT_EQ(Held(track, 1), (std::vector<int>{2, 8, 9, 10, 11}));
  });
}

TEST(trkCReadStepByStep, AMergeLetsGoOfEachStepOfItsPartAndItsValuesReadAgain) {
  const auto dir = TempDir("merge_step_by_step");
  const std::string part = (dir / "part.track").string();
  const std::string joined = (dir / "joined.track").string();
  WritePart(part);
  void* target = nullptr;
  void* targetFile = nullptr;
  int trackNo = 0, asItGoes = 1;
  ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &targetFile), trkOK);
  ASSERT_EQ(trkSetFileOption(targetFile, 2, sizeof asItGoes, &asItGoes), trkOK);
  ASSERT_EQ(trkAddTrack(targetFile, &target, &trackNo), trkOK);
  WithStoredTrack(part, kDatabase, [&](void* source) {
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(trkMergeTracks(&target, &source, nullptr), trkOK);
    EXPECT_EQ(Held(source), std::vector<int>{});
    EXPECT_EQ(ReadX(source, 3, 4), X(3, 4));
  });
  ASSERT_EQ(trkRelaseTrack(&target), trkOK);
  ASSERT_EQ(trkReleaseFile(&targetFile), trkOK);
  WithStoredTrack(joined, kDatabase, [](void* track) {
    ASSERT_NE(track, nullptr);
    for (int t = 0; t < kSteps; ++t)
      for (int p = 1; p <= kParticles; ++p) EXPECT_EQ(ReadX(track, p, t), X(p, t)) << p << " at " << t;
  });
}

}  // namespace
