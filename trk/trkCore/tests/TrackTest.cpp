#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/FileDriver.h"

namespace {

using TRK::CTrack;

TEST(Track, ClassNumbersAreNeverReusedAndNamesSkipTakenOnes) {
  CTrack track;
  unsigned n = 0;
  for (int i = 0; i < 3; ++i) track.AddParticleClass(&n);
  EXPECT_TRUE(track.RemoveParticleClass(2));
  EXPECT_FALSE(track.RemoveParticleClass(2));
  TRK::CParticleClass& added = track.AddParticleClass(&n);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(added.m_Name, "Particle Class 4");
  EXPECT_EQ(added.m_Description, "Description Particle Class 4");
  EXPECT_EQ(track.GetnthParticleClass(1).m_Number, 3u);
  EXPECT_THROW(track.GetParticleClass(2), trkException);
  EXPECT_THROW(track.GetnthParticleClass(3), std::out_of_range);
}

// A number that two classes hold names neither: a caller that counted the
// variables of one would get the values of the other.
TEST(Track, ANumberTwoClassesHoldIsRefused) {
  CTrack track;
  track.AddParticleClass(nullptr);
  track.AddParticleClass(nullptr).m_Number = 1;
  try {
    track.GetParticleClass(1);
    ADD_FAILURE() << "no exception";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("particle class number not unique!"), std::string::npos) << e.what();
  }
}

// A default description follows the class's name; one the host set stays.
TEST(Track, DefaultDescriptionFollowsTheName) {
  CTrack track;
  TRK::CParticleClass& cls = track.AddParticleClass(nullptr);
  cls.SetName("Oil");
  EXPECT_EQ(cls.m_Description, "Description Oil");
  cls.m_Description = "spill";
  cls.SetName("Diesel");
  EXPECT_EQ(cls.m_Description, "spill");
}

TEST(ClassVariableList, DefaultCodesSkipTakenOnes) {
  TRK::CClassVariableList list;
  list.AddVariable();
  list.m_Variables[0].m_Code = "Variable_2";
  const size_t index = list.AddVariable();
  EXPECT_EQ(list[index].m_Code, "Variable_3");
  EXPECT_EQ(list[index].m_Description, "Description Variable 3");
  EXPECT_EQ(list.AppendVariable(list[0]), -1);
}

TEST(Track, ZeroTimeAddsTheNextTimestep) {
  CTrack track;
  track.m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
  track.m_TimestepLength = 30.7;  // whole seconds count
  tq::CDateTime time;
  EXPECT_EQ(track.AddTimestep(time, 5), 0u);
  EXPECT_EQ(time, track.m_StartTime);
  EXPECT_EQ(track.m_TimestepInventory.GetValue(0), 0u);
  tq::CDateTime next;
  EXPECT_EQ(track.AddTimestep(next, 0), 1u);
  EXPECT_EQ(TRK::DateTimeToText(next), "2024-01-01 00:00:30");
  EXPECT_EQ(track.m_TimestepInventory.GetValue(1), 1u);
  tq::CDateTime again = next;
  EXPECT_EQ(track.AddTimestep(again, 9), 1u);
  EXPECT_EQ(track.CountTimesteps(), 2u);
}

// A next timestep or a given one that the date type does not hold is refused
// with the bound it passes, and the inventory stays as it was.
TEST(Track, TimestepsPastTheDateBoundsAreRefused) {
  CTrack track;
  track.m_TimestepLength = 60;
  tq::CDateTime last(9999, 12, 31, 0, 0, 0, 0);
  EXPECT_EQ(track.AddTimestep(last, 1), 0u);
  const struct {
    const char* name;
    tq::CDateTime time;
    const char* text;
  } cases[] = {
      {"next", tq::CDateTime(),
       "next timestep 9999-12-31 00:00:00 + 60 s lies after 9999-12-31 00:00:00, the last time the date type "
       "holds"},
      {"given", tq::CDateTime(9999, 12, 31, 12, 0, 0, 0),
       "timestep lies after 9999-12-31 00:00:00, the last time the date type holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tq::CDateTime time = c.time;
    try {
      track.AddTimestep(time, 2);
      ADD_FAILURE() << "taken";
    } catch (const trkException& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
    EXPECT_EQ(track.CountTimesteps(), 1u);
  }
}

TEST(Track, TimestepLengthFollowsTheUnit) {
  struct Case {
    int unit;
    double length;
    double seconds;
  };
  const Case cases[] = {
      {1402, 2, 7200}, {1400, 2, 2}, {1405, 1, 2592000}, {1404, 1, 31536000}, {1403, -1, -1}};
  for (const Case& c : cases) {
    CTrack track;
    track.m_TimestepUnit = c.unit;
    track.SetTimestepLength(c.length);
    EXPECT_EQ(track.GetTimestepLength(), c.seconds) << c.unit;
  }
}

TEST(Track, TimestepsBeyondTheExpectedCountAreRefused) {
  CTrack track;
  unsigned n = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&n);
  cls.m_Variables.AddVariable();
  cls.PrepareDataAccess();
  track.m_ExpectedTimestepCount = 2;
  track.m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
  track.PrepareDataAccess();
  for (int i = 0; i < 2; ++i) {
    tq::CDateTime time;
    track.AddTimestep(time, 0);
  }
  tq::CDateTime time;
  EXPECT_THROW(track.AddTimestep(time, 0), trkException);
  const double v = 1.0;
  EXPECT_THROW(cls.SetTimestepValues(2, 1, &v), trkException);
}

TEST(ParticleIndexMap, RepeatedNumberKeepsItsPidAndExtremesFollow) {
  TRK::CParticleIndexMap map;
  EXPECT_EQ(map.Insert(7, 1), 1u);
  EXPECT_EQ(map.Insert(3, 2), 2u);
  EXPECT_EQ(map.Insert(7, 5), 1u);
  EXPECT_EQ(map.Insert(9, 4), 3u);
  EXPECT_EQ(map.m_MinNumber, 3u);
  EXPECT_EQ(map.m_MinNumberSource, 2);
  EXPECT_EQ(map.m_MaxNumber, 9u);
  TRK::CParticleIndexMap copy(map);
  uint64_t number = 0;
  int source = 0;
  ASSERT_TRUE(copy.FindNumber(2, number, source));
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(source, 2);
}

class ClassWithTimesteps : public testing::Test {
 protected:
  void SetUp() override {
    cls = &track.AddParticleClass(&number);
    cls->m_Variables.AddVariable();
    cls->m_Variables.AddVariable();
    cls->PrepareDataAccess();
    cls->SetTimestepCount(4);
  }
  CTrack track;
  unsigned number = 0;
  TRK::CParticleClass* cls = nullptr;
};

TEST_F(ClassWithTimesteps, AbsentParticleReadsDeleteValuesAndStatisticsFollow) {
  const double a[] = {1.0, 5.0};
  const double b[] = {-2.0, 3.0};
  cls->SetTimestepValues(0, 2, a);
  cls->SetTimestepValues(0, 1, b);  // out of order: bisection must not be used
  double out[2] = {};
  cls->GetTimestepValues(0, 1, out);
  EXPECT_EQ(out[0], -2.0);
  cls->GetTimestepValues(0, 9, out);
  EXPECT_EQ(out[0], TRK::kTrkDeleteValue);
  EXPECT_EQ(out[1], TRK::kTrkDeleteValue);
  const auto& stats = cls->GetVariable(0).m_Statistics;
  EXPECT_EQ(stats.Min(), -2.0);
  EXPECT_EQ(stats.MinInfo(), 1u);
  EXPECT_EQ(stats.Max(), 1.0);
  EXPECT_EQ(stats.Count(), 2u);
}

TEST_F(ClassWithTimesteps, WindowReleasesTheOldestFinalisedTimestep) {
  auto& data = cls->m_TimestepData;
  data.m_FinaliseMode = 2;
  data.m_Window = 2;
  EXPECT_THROW(data[0], trkException);  // empty slot is not active
  for (size_t t = 0; t < 3; ++t) {
    data.Prepare(t);
    data.Finalise(t);
  }
  EXPECT_EQ(data.m_Slots[0].state, TRK::CParticleClassVerticalData::E_SLOT_RELEASED);
  EXPECT_TRUE(data.IsActive(1));
  EXPECT_THROW(data.Prepare(0), trkException);
}

// A timestep finalised again (a model that makes the call again) stays in the
// window: the next timestep's finalise lets it go and keeps its own.
TEST_F(ClassWithTimesteps, ATimestepFinalisedAgainLeavesTheWindowOnce) {
  auto& data = cls->m_TimestepData;
  data.m_FinaliseMode = 2;
  data.m_Window = 1;
  data.Prepare(0);
  for (int i = 0; i < 3; ++i) data.Finalise(0);
  EXPECT_TRUE(data.IsActive(0));
  data.Prepare(1);
  EXPECT_NO_THROW(data.Finalise(1));
  EXPECT_EQ(data.m_Slots[0].state, TRK::CParticleClassVerticalData::E_SLOT_RELEASED);
  EXPECT_TRUE(data.IsActive(1));
}

TEST_F(ClassWithTimesteps, RowCopiedWithinItsTimestepKeepsItsValues) {
  // The timestep's values share one block that moves as it grows: a row
  // copied from the block itself must be read before the block moves.
  const double a[] = {1.5, -2.5};
  cls->SetTimestepValues(0, 1, a);
  TRK::CParticleClassHorizontalData& data = cls->m_TimestepData[0];
  for (uint64_t pid = 2; pid <= 40; ++pid) cls->SetTimestepValues(0, pid, data.GetValueRow(0));
  double out[2] = {};
  for (uint64_t pid = 1; pid <= 40; ++pid) {
    cls->GetTimestepValues(0, pid, out);
    EXPECT_EQ(out[0], 1.5) << pid;
    EXPECT_EQ(out[1], -2.5) << pid;
  }
}

// A step's particles set in any order (a model that sorts them by cell or
// reuses slots): every lookup finds the particle's first row at the cost of
// a sorted search or less, the rows stay in the order they were set, as the
// writers write them, and a finalise that sorts them keeps every lookup.
TEST_F(ClassWithTimesteps, ParticlesSetInAnyOrderAreFoundAtTheCostOfASortedSearch) {
  constexpr uint64_t kCount = 2000;
  std::vector<uint64_t> ascending(kCount);
  for (uint64_t k = 0; k < kCount; ++k) ascending[k] = k + 1;
  std::vector<uint64_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<uint64_t> firstTwoSwapped = ascending;
  std::swap(firstTwoSwapped[0], firstTwoSwapped[1]);
  std::vector<uint64_t> lastTwoSwapped = ascending;
  std::swap(lastTwoSwapped[kCount - 2], lastTwoSwapped[kCount - 1]);
  std::vector<uint64_t> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const std::pair<const char*, const std::vector<uint64_t>*> orders[] = {
      {"ascending", &ascending},
      {"descending", &descending},
      {"first two swapped", &firstTwoSwapped},
      {"last two swapped", &lastTwoSwapped},
      {"shuffled", &shuffled}};
  // A sorted search compares at most 12 PIDs among 2,000 rows.
  const uint64_t perLookup = 12;
  for (const auto& [name, order] : orders) {
    SCOPED_TRACE(name);
    CTrack t;
    unsigned n = 0;
    TRK::CParticleClass& c = t.AddParticleClass(&n);
    c.m_Variables.AddVariable();
    c.m_Variables.AddVariable();
    c.PrepareDataAccess();
    c.SetTimestepCount(1);
    c.m_TimestepData.Prepare(0);
    TRK::CParticleClassHorizontalData& data = c.m_TimestepData[0];
    // As the C interface sets a particle: its row looked for first.
    for (uint64_t pid : *order) {
      ASSERT_EQ(data.FindRow(pid), -1) << pid;
      const double values[] = {static_cast<double>(pid), -static_cast<double>(pid)};
      c.SetTimestepValues(0, pid, values);
    }
    // A particle set again has a second row; a lookup finds its first.
    const double again[] = {0.5, 0.5};
    c.SetTimestepValues(0, (*order)[kCount / 2], again);
    double out[2] = {};
    for (uint64_t pid = 1; pid <= kCount; ++pid) {
      c.GetTimestepValues(0, pid, out);
      ASSERT_EQ(out[0], static_cast<double>(pid)) << pid;
      ASSERT_EQ(out[1], -static_cast<double>(pid)) << pid;
    }
    EXPECT_EQ(data.FindRow(kCount + 1), -1);
    EXPECT_EQ(data.FindRow(0), -1);
    EXPECT_LE(data.CountPIDsCompared(), (2 * kCount + 3) * perLookup);
    ASSERT_EQ(data.CountRows(), kCount + 1);
    for (size_t k = 0; k < kCount; ++k) ASSERT_EQ(data.m_Rows[k].pid, (*order)[k]) << k;
    EXPECT_EQ(data.m_Rows[kCount].pid, (*order)[kCount / 2]);
    // A copy (the chart's) finds the rows as the original does.
    const TRK::CParticleClassHorizontalData copy(data);
    data.Sort();
    for (uint64_t pid = 1; pid <= kCount; ++pid) {
      c.GetTimestepValues(0, pid, out);
      ASSERT_EQ(out[0], static_cast<double>(pid)) << pid;
      ASSERT_EQ(copy.FindRow(pid), data.FindRow(pid)) << pid;
    }
  }
}

TEST_F(ClassWithTimesteps, RemapKeepsValuesOfRemainingVariables) {
  const double a[] = {1.0, 2.0};
  cls->SetTimestepValues(0, 1, a);
  cls->m_Variables.RemoveVariable(0);
  cls->m_Variables.AddVariable();
  cls->PrepareDataAccess();
  double out[2] = {};
  cls->GetTimestepValues(0, 1, out);
  EXPECT_EQ(out[0], 2.0);
  EXPECT_EQ(out[1], TRK::kTrkDeleteValue);
}

// A class that keeps each particle's statistics: a variable added or removed
// once particles have them keeps every particle's statistics one per stored
// variable, each of the variable at its place.
TEST_F(ClassWithTimesteps, ParticleStatisticsFollowAVariableAddedOrRemoved) {
  cls->m_KeepParticleStatistics = true;
  const uint64_t first = cls->m_Particles.Insert(10, 0), second = cls->m_Particles.Insert(20, 0);
  const double a[] = {1.0, 2.0};
  cls->SetTimestepValues(0, first, a);
  ASSERT_EQ(cls->AddVariable(), 2u);
  const double b[] = {3.0, 4.0, 5.0};
  cls->SetTimestepValues(1, first, b);
  cls->SetTimestepValues(1, second, b);
  const auto& ofFirst = cls->m_Particles.m_Records[0].statistics;
  const auto& ofSecond = cls->m_Particles.m_Records[1].statistics;
  ASSERT_EQ(ofFirst.size(), 3u);
  EXPECT_EQ(ofFirst[0].Count(), 2u);
  EXPECT_EQ(ofFirst[0].Min(), 1.0);
  EXPECT_EQ(ofFirst[0].Max(), 3.0);
  EXPECT_EQ(ofFirst[2].Count(), 1u);
  EXPECT_EQ(ofFirst[2].Min(), 5.0);
  EXPECT_EQ(ofFirst[2].MinInfo(), 1u);
  ASSERT_EQ(ofSecond.size(), 3u);
  EXPECT_EQ(ofSecond[0].Count(), 1u);
  cls->RemoveVariable(0);
  ASSERT_EQ(ofFirst.size(), 2u);
  EXPECT_EQ(ofFirst[0].Max(), 4.0);
  EXPECT_EQ(ofFirst[1].Max(), 5.0);
  EXPECT_EQ(ofFirst[1].Count(), 1u);
}

// Two source tracks merged into one target.
class Merge : public testing::Test {
 protected:
  static void Fill(CTrack& track, const char* className, uint64_t particle, double value) {
    unsigned n = 0;
    TRK::CParticleClass& cls = track.AddParticleClass(&n);
    cls.m_Name = className;
    cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = std::string(1, 'x');
    cls.PrepareDataAccess();
    track.m_ExpectedTimestepCount = 2;
    track.m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
    track.PrepareDataAccess();
    for (size_t t = 0; t < 2; ++t) {
      tq::CDateTime time;
      track.AddTimestep(time, 0);
      const uint64_t pid = cls.m_Particles.Insert(particle, 1);
      const double v = value + static_cast<double>(t);
      cls.SetTimestepValues(t, pid, &v);
    }
  }
};

TEST_F(Merge, CopiesClassesParticlesAndOverwritesRepeatedRows) {
  CTrack a, b, target;
  Fill(a, "A", 7, 10.0);
  a.m_Projection = "P";
  Fill(b, "A", 7, 20.0);
  b.m_Projection = "P";
  target.ImportTrack(a, nullptr);
  target.ImportTrack(b, nullptr);
  ASSERT_EQ(target.CountParticleClasses(), 1u);
  TRK::CParticleClass& cls = target.GetnthParticleClass(0);
  EXPECT_EQ(cls.CountParticles(), 1u);
  EXPECT_EQ(target.CountTimesteps(), 2u);
  EXPECT_EQ(target.GetProjection(), "P");
  double out = 0;
  cls.GetTimestepValues(1, 1, &out);
  EXPECT_EQ(out, 21.0);
  EXPECT_EQ(cls.GetVariable(0).m_Statistics.Count(), 2u);  // overwrites do not count
  EXPECT_EQ(a.m_OpenState, CTrack::E_OPEN_READ);
}

TEST_F(Merge, RefusesDifferentProjectionsAndClassAttributes) {
  CTrack a, b, target;
  Fill(a, "A", 1, 0.0);
  Fill(b, "A", 1, 0.0);
  b.GetnthParticleClass(0).m_Variables[0].m_Code = "y";
  target.ImportTrack(a, nullptr);
  EXPECT_THROW(target.ImportTrack(b, nullptr), trkException);
  CTrack c, other;
  Fill(c, "C", 1, 0.0);
  c.m_Projection = "Q";
  other.m_Projection = "P";
  EXPECT_THROW(other.ImportTrack(c, nullptr), trkException);
}

// A merge into a target of no timesteps that is refused (another projection,
// a class of the target's name with other variables) leaves the target as it
// was: no timesteps, header or classes of the source.
TEST_F(Merge, ARefusedMergeIntoATargetOfNoTimestepsChangesNothing) {
  for (const bool projection : {true, false}) {
    SCOPED_TRACE(projection ? "another projection" : "a class with other variables");
    CTrack source, target;
    Fill(source, "A", 1, 0.0);
    source.m_Projection = projection ? "Q" : "P";
    source.m_EngineName = "part";
    target.m_Projection = "P";
    target.m_EngineName = "model";
    unsigned n = 0;
    TRK::CParticleClass& cls = target.AddParticleClass(&n);
    cls.m_Name = projection ? "B" : "A";
    cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = "y";
    cls.PrepareDataAccess();
    target.PrepareDataAccess();
    const tq::CDateTime start = target.m_StartTime;
    EXPECT_THROW(target.ImportTrack(source, nullptr), trkException);
    EXPECT_EQ(target.CountTimesteps(), 0u);
    EXPECT_EQ(target.m_ExpectedTimestepCount, 10);
    EXPECT_TRUE(target.m_StartTime == start);
    EXPECT_EQ(target.m_EngineName, "model");
    EXPECT_EQ(target.CountParticleClasses(), 1u);
  }
}

// One timestep spans no time: a track given an inventory of one keeps the
// length it holds (the one its file states), and a merge target of no
// timesteps takes the length of a source of one. Two give their span.
TEST_F(Merge, OneTimestepKeepsTheStatedLength) {
  const tq::CDateTime start(2024, 1, 1, 0, 0, 0, 0);
  TRK::CDateTimeInventory inventory;
  inventory.Insert(start, 0);
  CTrack track;
  track.m_TimestepLength = 3600.0;
  track.SetTimestepInventory(inventory);
  EXPECT_EQ(track.GetTimestepLength(), 3600.0);
  inventory.Insert(tq::CDateTime(2024, 1, 1, 2, 0, 0, 0), 1);
  track.SetTimestepInventory(inventory);
  EXPECT_EQ(track.GetTimestepLength(), 7200.0);

  CTrack source, target;
  unsigned n = 0;
  source.AddParticleClass(&n).PrepareDataAccess();
  source.m_StartTime = start;
  source.m_TimestepLength = 3600.0;
  source.PrepareDataAccess();
  tq::CDateTime time;
  source.AddTimestep(time, 0);
  target.ImportTrack(source, nullptr);
  EXPECT_EQ(target.CountTimesteps(), 1u);
  EXPECT_EQ(target.GetTimestepLength(), 3600.0);
}

std::vector<int> g_reports;
void Record(int permille, bool* cancel, bool*) {
  g_reports.push_back(permille);
  *cancel = g_reports.size() > 1 && permille == 500;
}

TEST_F(Merge, ReportsProgressAndStopsOnCancel) {
  CTrack a, target;
  Fill(a, "A", 1, 0.0);
  g_reports.clear();
  EXPECT_THROW(target.ImportTrack(a, &Record), trkException);
  EXPECT_EQ(g_reports, (std::vector<int>{-1, 500}));
}

void CancelAtFirstReport(int permille, bool* cancel, bool*) { *cancel = permille >= 0; }

// A merge cancelled inside a timestep (after its first class, of two) takes
// back the particles it brought there: their numbers are unknown again, and
// the model's next use of one gives it the next PID, in a first merge and in
// a later one into a target holding particle 7.
TEST_F(Merge, ACancelledMergeForgetsTheParticlesOfTheStepItWasAt) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "later merge" : "first merge");
    CTrack source, target;
    Fill(source, "A", 9, 0.0);
    unsigned n = 0;
    TRK::CParticleClass& second = source.AddParticleClass(&n);
    second.m_Name = "B";
    second.m_Variables[second.m_Variables.AddVariable()].m_Code = "x";
    second.PrepareDataAccess();
    source.PrepareDataAccess();
    for (size_t t = 0; t < 2; ++t) {
      const double v = 1.0;
      second.SetTimestepValues(t, second.m_Particles.Insert(3, 1), &v);
    }
    if (later) Fill(target, "A", 7, 0.0);
    EXPECT_THROW(target.ImportTrack(source, &CancelAtFirstReport), trkException);
    ASSERT_GE(target.CountParticleClasses(), 1u);
    TRK::CParticleIndexMap& particles = target.GetnthParticleClass(0).m_Particles;
    const size_t held = later ? 1 : 0;
    ASSERT_EQ(particles.Size(), held);
    uint64_t pid = 0;
    EXPECT_FALSE(particles.FindPID(9, pid)) << "PID " << pid;
    EXPECT_EQ(particles.Insert(9, 1), held + 1);
    EXPECT_EQ(particles.Size(), held + 1);
    uint64_t number = 0;
    int from = 0;
    EXPECT_TRUE(particles.FindNumber(held + 1, number, from));
    EXPECT_EQ(number, 9u);
    if (later) {
      EXPECT_TRUE(particles.FindPID(7, pid));
      EXPECT_EQ(pid, 1u);
    }
  }
}

// A driver whose read fills the track part way and then fails as a file does:
// held by another program before anything is read, or refused after the
// header, a class and the timesteps are in.
class CFailingReadDriver : public TRK::CFileDriver {
 public:
  explicit CFailingReadDriver(bool partWay)
      : CFileDriver(42, "TEST_FAILING_READ", 0, 1, "Failing read", "tfr", true, 5), m_PartWay(partWay) {}
  IFileDriver* Clone() const override { return new CFailingReadDriver(*this); }
  int ReadTrack(CTrack& track, int, TRK::ProgressCallback) override {
    if (!m_PartWay) throw trkFileInUse("database is locked", "test", __LINE__, "ReadTrack");
    track.m_EngineName = "read";
    track.m_Projection = "EPSG:4326";
    track.SetTimestepLength(900.0);
    track.m_ExpectedTimestepCount = 7;
    track.AddParticleClass(nullptr).m_Name = "Read";
    TRK::CDateTimeInventory inventory;
    inventory.Insert(tq::CDateTime(2024, 1, 1, 0, 0, 0, 0), 0);
    inventory.Insert(tq::CDateTime(2024, 1, 1, 0, 15, 0, 0), 1);
    track.SetTimestepInventory(inventory);
    throw trkException("unexpected SQL error reading class", "test", __LINE__, "ReadTrack");
  }

 private:
  bool m_PartWay;
};

std::string LoadState(const CTrack& track) {
  std::string state =
      std::to_string(track.m_OpenState) + (track.m_Modified ? " modified " : " unmodified ") +
      track.m_EngineName + " " + track.m_Projection + " " + std::to_string(track.m_TimestepLength) + " " +
      std::to_string(track.m_ExpectedTimestepCount) + " " +
      std::to_string(static_cast<double>(track.m_StartTime)) + " steps " +
      std::to_string(track.CountTimesteps()) + " counter " + std::to_string(track.m_ClassCounter);
  for (const CTrack::SClassEntry& entry : track.m_Classes) state += " class " + entry.pClass->m_Name;
  return state;
}

// A load that fails leaves the track as it was (open state, modified flag,
// header, timesteps and classes), whether it failed before reading or part
// way, on a new track, on one being written and on one holding a class.
TEST(Track, ALoadThatFailsLeavesTheTrackAsItWas) {
  for (bool partWay : {false, true})
    for (int openState : {CTrack::E_OPEN_NEW, CTrack::E_OPEN_WRITE})
      for (bool modified : {false, true}) {
        SCOPED_TRACE(std::string(partWay ? "part way" : "held") + ", open state " +
                     std::to_string(openState) + (modified ? ", modified" : ""));
        CFailingReadDriver driver(partWay);
        CTrack track;
        track.SetFileDriver(&driver);
        track.m_EngineName = "model";
        track.AddParticleClass(nullptr).m_Name = "Own";
        tq::CDateTime first(2023, 6, 1, 12, 0, 0, 0);
        track.AddTimestep(first, 0);
        track.m_OpenState = openState;
        track.m_Modified = modified;
        const std::string before = LoadState(track);
        if (partWay)
          EXPECT_THROW(track.LoadTrack(1, nullptr), trkException);
        else
          EXPECT_THROW(track.LoadTrack(1, nullptr), trkFileInUse);
        EXPECT_EQ(LoadState(track), before);
        unsigned number = 0;
        track.AddParticleClass(&number);
        EXPECT_EQ(number, 2u) << "the next class takes the next number";
        track.SetFileDriver(nullptr);
      }
}

// A file read on demand: particle p (1 to 3) holds 10 t + p and -p at
// timestep t; the driver counts the reads of each timestep.
class COnDemandDriver : public TRK::CFileDriver {
 public:
  COnDemandDriver() : CFileDriver(43, "TEST_ON_DEMAND", 0, 1, "On demand", "tod", true, 5) {
    m_ReadAccessModes = {E_READ_ON_DEMAND};
    m_CurrentReadAccessMode = 0;
  }
  IFileDriver* Clone() const override { return new COnDemandDriver(*this); }
  void ReadTimestepDataParticleClass(size_t index, const tq::CDateTime&, uint64_t, TRK::CParticleClass& cls,
                                     unsigned, TRK::ProgressCallback) override {
    ++reads[index];
    // Every timestep takes the same room, whatever was read before it.
    cls.m_TimestepData[index].Reserve(3, 3);
    for (uint64_t number = 1; number <= 3; ++number) {
      const double values[] = {10.0 * static_cast<double>(index) + static_cast<double>(number),
                               -static_cast<double>(number)};
      cls.m_TimestepData[index].SetValues(cls.m_Particles.Insert(number, 0), values);
    }
  }
  std::map<size_t, int> reads;
};

// A track of one class (or more) of two variables and 8 timesteps read on
// demand.
struct SOnDemandTrack {
  explicit SOnDemandTrack(size_t classCount = 1) {
    track.SetFileDriver(&driver);
    track.m_OpenState = CTrack::E_OPEN_READ;
    for (size_t c = 0; c < classCount; ++c) {
      TRK::CParticleClass& added = track.AddParticleClass(nullptr);
      added.m_Variables.AddVariable();
      added.m_Variables.AddVariable();
      added.PrepareDataAccess();
      added.SetTimestepCount(kSteps);
    }
    cls = &track.GetnthParticleClass(0);
  }
  ~SOnDemandTrack() { track.SetFileDriver(nullptr); }
  double Read(size_t t, uint64_t pid, size_t position = 0) {
    double out[2] = {};
    track.GetnthParticleClass(position).GetTimestepValues(t, pid, out);
    return out[0];
  }
  std::vector<size_t> Held(size_t position = 0) const {
    std::vector<size_t> held;
    for (size_t t = 0; t < kSteps; ++t)
      if (track.GetnthParticleClass(position).m_TimestepData.IsActive(t)) held.push_back(t);
    return held;
  }
  void SetReadWindow(size_t window) {
    for (const CTrack::SClassEntry& entry : track.m_Classes)
      entry.pClass->m_TimestepData.m_ReadWindow = window;
  }
  static constexpr size_t kSteps = 8;
  COnDemandDriver driver;
  CTrack track;
  TRK::CParticleClass* cls = nullptr;
};

// Stepping through the track past a budget of no bytes holds the window's
// last timesteps read; one read again comes from the file again, with the
// values it had.
TEST(ReadOnDemand, AWindowOfReadStepsIsHeldAndAStepReadAgainIsReadAgain) {
  SOnDemandTrack f;
  f.track.m_ReadBudget = 0;
  f.cls->m_TimestepData.m_ReadWindow = 2;
  for (size_t t = 0; t < f.kSteps; ++t)
    for (uint64_t pid = 1; pid <= 3; ++pid) EXPECT_EQ(f.Read(t, pid), 10.0 * static_cast<double>(t) + pid);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{6, 7}));
  for (size_t t = 0; t < f.kSteps; ++t) EXPECT_EQ(f.driver.reads[t], 1) << t;
  EXPECT_EQ(f.Read(0, 2), 2.0);
  EXPECT_EQ(f.driver.reads[0], 2);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 7}));
  // Without a window (a track its host holds whole) every timestep read stays.
  f.cls->m_TimestepData.m_ReadWindow = std::numeric_limits<size_t>::max();
  for (size_t t = 0; t < f.kSteps; ++t) f.Read(t, 1);
  EXPECT_EQ(f.Held().size(), f.kSteps);
}

// A timestep changed in memory is never let go of: its file no longer holds
// what the track does.
TEST(ReadOnDemand, AStepChangedInMemoryStays) {
  const double changed[] = {99.0, 98.0};
  using Change = std::function<void(TRK::CParticleClass&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"overwritten",
       [&](TRK::CParticleClass& c) { EXPECT_TRUE(c.OverwriteTimestepValues(0, 2, changed, 2)); }},
      {"row added",
       [&](TRK::CParticleClass& c) { c.SetTimestepValues(0, c.m_Particles.Insert(4, 0), changed); }}};
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    SOnDemandTrack f;
    f.track.m_ReadBudget = 0;
    f.cls->m_TimestepData.m_ReadWindow = 2;
    f.Read(0, 1);
    change(*f.cls);
    const std::vector<double> before(f.cls->m_TimestepData[0].m_Values);
    for (size_t t = 1; t < f.kSteps; ++t) f.Read(t, 1);
    ASSERT_TRUE(f.cls->m_TimestepData.IsActive(0));
    EXPECT_EQ(f.cls->m_TimestepData[0].m_Values, before);
    EXPECT_EQ(f.driver.reads[0], 1);
    EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 6, 7}));
  }
}

// A host that reads one particle across all timesteps, then the next, reads
// each timestep from the file once while the track's fit its budget; with a
// budget of no bytes only the window stays, and every pass reads them again.
TEST(ReadOnDemand, ReadingParticleByParticleReadsEachStepOnceWithinTheBudget) {
  for (const size_t budget : {CTrack::kDefaultReadBudget, size_t{0}}) {
    SCOPED_TRACE(budget);
    SOnDemandTrack f;
    f.track.m_ReadBudget = budget;
    f.SetReadWindow(2);
    for (uint64_t pid = 1; pid <= 3; ++pid)
      for (size_t t = 0; t < f.kSteps; ++t) EXPECT_EQ(f.Read(t, pid), 10.0 * static_cast<double>(t) + pid);
    for (size_t t = 0; t < f.kSteps; ++t) EXPECT_EQ(f.driver.reads[t], budget ? 1 : 3) << t;
    EXPECT_EQ(f.Held().size(), budget ? f.kSteps : 2);
  }
}

// Past the budget the timestep read that was least recently asked for goes
// first, whichever class holds it; the last one of each class stays, a
// timestep changed in memory stays, and a budget changed holds from the next
// read on.
TEST(ReadOnDemand, PastTheBudgetTheLeastRecentlyAskedForGoesAndAChangedStepStays) {
  SOnDemandTrack f(2);
  f.SetReadWindow(1);
  f.Read(0, 1);
  const size_t step = f.cls->m_TimestepData.CountReadBytes();
  ASSERT_GT(step, 0u);
  f.track.m_ReadBudget = 3 * step;
  const double changed[] = {99.0, 98.0};
  ASSERT_TRUE(f.cls->OverwriteTimestepValues(0, 2, changed, 2));
  f.Read(1, 1);
  f.Read(2, 1);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 1, 2}));
  f.Read(0, 1, 1);  // the least recent, 0 of the first class, changed: it stays
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 1, 2}));
  f.Read(1, 1, 1);  // the least recent now, 1 of the first class, goes
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(f.Held(1), (std::vector<size_t>{0, 1}));
  f.Read(3, 1);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 3}));
  f.Read(0, 3, 1);  // asked for again, from memory: 1 of the other class goes next
  f.Read(4, 1);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 3, 4}));
  EXPECT_EQ(f.Held(1), (std::vector<size_t>{0}));
  EXPECT_EQ(f.driver.reads, (std::map<size_t, int>{{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 1}}));
  f.track.m_ReadBudget = 0;
  f.Read(5, 1);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{0, 5}));
  EXPECT_EQ(f.Held(1), (std::vector<size_t>{0}));
  EXPECT_EQ(f.Read(0, 2), 99.0);
  EXPECT_EQ(f.Read(1, 3), 13.0);
  EXPECT_EQ(f.driver.reads[1], 3);
}

// A merge lets go of each timestep of its part read on demand once it has
// merged it; the part gives the same values when asked again, and a
// timestep of the part changed in memory stays.
TEST(ReadOnDemand, AMergeLetsGoOfEachStepOfItsPartMerged) {
  SOnDemandTrack f;
  TRK::CParticleClass* cls = f.cls;
  CTrack& track = f.track;
  const size_t kSteps = f.kSteps;
  TRK::CDateTimeInventory inventory;
  for (size_t t = 0; t < kSteps; ++t)
    inventory.Insert(tq::CDateTime(2024, 1, 1, static_cast<int>(t), 0, 0, 0), t);
  track.SetTimestepInventory(inventory);
  track.m_Projection = "P";
  const double changed[] = {55.0, 56.0};
  ASSERT_TRUE(cls->OverwriteTimestepValues(3, 1, changed, 2));
  CTrack target;
  target.ImportTrack(track, nullptr);
  EXPECT_EQ(f.Held(), (std::vector<size_t>{3}));
  TRK::CParticleClass& merged = target.GetnthParticleClass(0);
  double out[2] = {};
  for (size_t t = 0; t < kSteps; ++t) {
    EXPECT_EQ(f.driver.reads[t], 1) << t;
    merged.GetTimestepValues(t, 2, out);
    EXPECT_EQ(out[0], 10.0 * static_cast<double>(t) + 2) << t;
  }
  merged.GetTimestepValues(3, 1, out);
  EXPECT_EQ(out[0], 55.0);
  EXPECT_EQ(f.Read(5, 3), 53.0);
  EXPECT_EQ(f.driver.reads[5], 2);
}

}  // namespace
