// The members only the chart's copy of the track core has: copying a track,
// changing its projection, and the value and row conversions.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <new>

#include "platform/core/tests/TestTemp.h"
#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trk/trkCore/XYProjectionConverter.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace {

using TRK::CTrack;
using TRK::kTrkDeleteValue;

// A track of one class "Drifters" (x, y in kilometres, depth) over two
// timesteps; particle 7 is missing (delete values) at timestep 1.
struct SmallTrack {
  SmallTrack(const std::string& projection) {
    track.m_Projection = projection;
    track.m_EngineName = "engine";
    track.m_KeyedTexts.push_back({3, "keyed"});
    cls = &track.AddParticleClass(&number);
    cls->m_Name = "Drifters";
    for (const char* code : {"x", "y", "depth"}) {
      const size_t index = cls->m_Variables.AddVariable();
      cls->m_Variables[index].m_Code = code;
      cls->m_Variables[index].m_QtyUnit = 1001;  // kilometre
    }
    cls->PrepareDataAccess();
    track.m_ExpectedTimestepCount = 2;
    track.m_StartTime = tq::CDateTime(2026, 6, 1, 0, 0, 0, 0);
    track.PrepareDataAccess();
    for (size_t t = 0; t < 2; ++t) {
      tq::CDateTime time;
      track.AddTimestep(time, 0);
      for (uint64_t p : {5u, 7u}) {
        const uint64_t pid = cls->m_Particles.Insert(p, 1);
        const bool missing = p == 7 && t == 1;
        const double values[] = {missing ? kTrkDeleteValue : 500.0 + 10.0 * p + t,
                                 missing ? kTrkDeleteValue : 5000.0 + 20.0 * p - t, 1.5};
        cls->SetTimestepValues(t, pid, values);
      }
    }
  }
  double Value(int particle, int timestep, int variable) const {
    return static_cast<const CTrack&>(track).GetValue(1, particle, timestep, variable);
  }
  CTrack track;
  unsigned number = 0;
  TRK::CParticleClass* cls = nullptr;
};

TEST(TrackCopy, CopyEqualsItsSourceAndIsIndependentOfIt) {
  auto source = std::make_unique<SmallTrack>("UTM-32");
  CTrack borrowing;
  borrowing.m_Classes.push_back({source->cls, true, 0});
  CTrack copy(source->track);
  EXPECT_EQ(copy.GetFileDriver(), nullptr);
  EXPECT_EQ(copy.m_OpenState, CTrack::E_OPEN_NEW);
  EXPECT_TRUE(copy.m_Modified);
  EXPECT_EQ(copy.m_EngineName, "engine");
  EXPECT_EQ(copy.GetProjection(), "UTM-32");
  EXPECT_EQ(copy.m_ClassCounter, source->track.m_ClassCounter);
  EXPECT_EQ(copy.CountTimesteps(), 2u);
  ASSERT_EQ(copy.m_KeyedTexts.size(), 1u);
  EXPECT_EQ(copy.m_KeyedTexts[0].text, "keyed");
  ASSERT_EQ(copy.CountParticleClasses(), 1u);
  EXPECT_NE(copy.m_Classes[0].pClass, source->cls);
  EXPECT_EQ(copy.m_Classes[0].pClass->m_pTrack, &copy);
  for (int t = 0; t < 2; ++t)
    for (int p : {5, 7})
      for (int v = 0; v < 3; ++v) EXPECT_EQ(copy.GetValue(1, p, t, v), source->Value(p, t, v)) << p << t << v;

  // A borrowed class stays the same object in the copy.
  CTrack copyOfBorrowing(borrowing);
  ASSERT_EQ(copyOfBorrowing.m_Classes.size(), 1u);
  EXPECT_TRUE(copyOfBorrowing.m_Classes[0].borrowed);
  EXPECT_EQ(copyOfBorrowing.m_Classes[0].pClass, source->cls);
  copyOfBorrowing.m_Classes.clear();
  borrowing.m_Classes.clear();

  // Writing into the source leaves the copy alone, and the copy outlives it.
  source->track.GetValue(1, 5, 0, 0) = -1.0;
  EXPECT_EQ(copy.GetValue(1, 5, 0, 0), 550.0);
  source.reset();
  EXPECT_EQ(copy.GetValue(1, 5, 1, 1), 5099.0);

  CTrack assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetValue(1, 7, 0, 0), 570.0);
  EXPECT_NE(assigned.m_Classes[0].pClass, copy.m_Classes[0].pClass);
}

// The timestep room (the slots a class added later gets) follows the source:
// the copy is made in memory filled with a pattern, so that a room the copy
// constructor leaves alone reads back as that pattern, and the assigned track
// starts with a room of its own.
TEST(TrackCopy, CopyAndAssignmentTakeTheSourcesTimestepRoom) {
  SmallTrack source("UTM-32");
  source.track.GrowTimestepRoom(40);
  ASSERT_EQ(source.track.m_TimestepRoom, 40u);

  alignas(CTrack) unsigned char storage[sizeof(CTrack)];
  volatile unsigned char* pattern = storage;
  for (size_t i = 0; i < sizeof storage; ++i) pattern[i] = 0xA5;
  CTrack* copy = new (storage) CTrack(source.track);
  EXPECT_EQ(copy->m_TimestepRoom, 40u);
  copy->~CTrack();

  CTrack assigned;
  assigned.GrowTimestepRoom(7);
  assigned = source.track;
  EXPECT_EQ(assigned.m_TimestepRoom, 40u);
}

// (x, y) of a position in UTM zone 32 north on WGS 84 converted by PROJ alone
// into the target system (longitude and latitude in degrees for EPSG:4326).
void ProjFromUtm32(const char* to, double& x, double& y) {
  PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:32632", to, nullptr);
  ASSERT_NE(pj, nullptr);
  PJ* normalised = proj_normalize_for_visualization(nullptr, pj);
  proj_destroy(pj);
  const PJ_COORD out = proj_trans(normalised, PJ_FWD, proj_coord(x, y, 0, 0));
  proj_destroy(normalised);
  x = out.xy.x;
  y = out.xy.y;
}

TEST(TrackProjection, ConvertsPositionsAsPROJDoesAndKeepsMissingOnes) {
  SmallTrack fixture("UTM-32");
  const std::string geographic = CTqMapProjection::IDtoProjectionString(4).GetString();
  fixture.track.ChangeProjection(geographic);
  EXPECT_EQ(fixture.track.GetProjection(), geographic);
  for (int t = 0; t < 2; ++t)
    for (int p : {5, 7}) {
      if (p == 7 && t == 1) {
        EXPECT_EQ(fixture.Value(p, t, 0), kTrkDeleteValue);
        EXPECT_EQ(fixture.Value(p, t, 1), kTrkDeleteValue);
        continue;
      }
      // The stored kilometres are converted to metres before the projection.
      double lon = (500.0 + 10.0 * p + t) * 1000.0, lat = (5000.0 + 20.0 * p - t) * 1000.0;
      ProjFromUtm32("EPSG:4326", lon, lat);
      EXPECT_NEAR(fixture.Value(p, t, 0), lon, 1e-7) << p << " " << t;
      EXPECT_NEAR(fixture.Value(p, t, 1), lat, 1e-7) << p << " " << t;
      EXPECT_EQ(fixture.Value(p, t, 2), 1.5);
    }
  for (int v : {0, 1}) {
    EXPECT_EQ(fixture.cls->GetVariable(v).m_QtyItem, 100157);
    EXPECT_EQ(fixture.cls->GetVariable(v).m_QtyUnit, 2401);
  }
  fixture.cls->SetXYQuantities("UTM-32");
  EXPECT_EQ(fixture.cls->GetVariable(1).m_QtyItem, 100183);
  EXPECT_EQ(fixture.cls->GetVariable(1).m_QtyUnit, 1000);
}

TEST(TrackProjection, ClassWithoutYChangesNothing) {
  SmallTrack fixture("UTM-32");
  fixture.cls->m_Variables[1].m_Code = "north";
  fixture.track.ChangeProjection("UTM-33");
  EXPECT_EQ(fixture.track.GetProjection(), "UTM-32");
  EXPECT_EQ(fixture.Value(5, 0, 0), 550.0);
  EXPECT_EQ(fixture.cls->GetVariable(0).m_QtyUnit, 1001);
}

// A track database in UTM zone 32 of class "Drifters" (x, y in metres, d) and
// particles 1 and 2 over kDbSteps hourly steps: x = 501000 + p + t,
// y = 5600000 + 100 p - t, d = t. Written by saves (write mode 0).
constexpr int kDbSteps = 24;
double StoredX(int p, int t) { return 501000.0 + p + t; }
double StoredY(int p, int t) { return 5600000.0 + 100.0 * p - t; }

struct SDatabaseWriter {
  explicit SDatabaseWriter(const std::string& path, int steps = kDbSteps) {
    std::remove(path.c_str());
    int trackNo = 0, number = 0, option = 0;
    EXPECT_EQ(trkCreateFile(path.c_str(), static_cast<int>(path.size()), 2, 0, &file), trkOK);
    EXPECT_EQ(trkSetFileOption(file, 2, sizeof option, &option), trkOK);
    EXPECT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
    const std::string projection = "UTM-32";
    EXPECT_EQ(trkSetTrackDetail(track, 0x10C0000A, static_cast<int>(projection.size()),
                                const_cast<char*>(projection.c_str())),
              trkOK);
    EXPECT_EQ(trkSetTrackDetail(track, 0x10040008, 19, const_cast<char*>("2026-06-01 00:00:00")), trkOK);
    int expected = kDbSteps + 2;
    EXPECT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
    void* cls = nullptr;
    EXPECT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    EXPECT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
    for (const char* code : {"x", "y", "d"}) {
      void* variable = nullptr;
      int index = 0, unit = 1000;
      EXPECT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
      EXPECT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, 1, const_cast<char*>(code)), trkOK);
      EXPECT_EQ(trkSetClassVariableDetail(variable, 0x04200008, 0, &unit), trkOK);
    }
    EXPECT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int t = 0; t < steps; ++t) AddStep(t);
    EXPECT_EQ(trkSaveTrack(track), trkOK);
  }
  void AddStep(int t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-%02d %02d:00:00", 1 + t / 24, t % 24);
    int index = -1;
    EXPECT_EQ(trkAddTimestep(track, time, 0, &index), trkOK);
    for (int p = 1; p <= 2; ++p) {
      int pid = 0;
      const double values[] = {StoredX(p, t), StoredY(p, t), static_cast<double>(t)};
      EXPECT_EQ(trkAddParticle(track, 1, static_cast<unsigned>(p), 0, &pid), trkOK);
      EXPECT_EQ(trkSetParticleTimestepValues(track, 1, pid, index, 0, values), trkOK);
    }
    EXPECT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ~SDatabaseWriter() {
    if (track) trkRelaseTrack(&track);
    if (file) trkReleaseFile(&file);
  }
  void* file = nullptr;
  void* track = nullptr;
};

// A track opened as a host opens it, read on demand (holding the last few
// steps it read) or whole, its projection changed to zone 33 after step 2
// was read, then to geographic: every step it gives, whether held at a
// change, let go of since or never read before it, is in the projection the
// track states, and a step read again equals itself before it was let go.
TEST(TrackProjection, EveryStepIsInTheStatedProjectionHeldLetGoOrNeverRead) {
  TestTempDir temp;
  const std::string path = temp.file("utm32.track");
  { SDatabaseWriter writer(path); }
  const std::string geographic = CTqMapProjection::IDtoProjectionString(4).GetString();
  for (const int onDemand : {1, 0}) {
    SCOPED_TRACE(onDemand ? "read on demand" : "read whole");
    void* file = nullptr;
    void* handle = nullptr;
    ASSERT_EQ(trkOpenFile(path.c_str(), static_cast<int>(path.size()), 2, 1, 0, &file), trkOK);
    ASSERT_EQ(trkSetFileOption(file, 1, sizeof onDemand, const_cast<int*>(&onDemand)), trkOK);
    ASSERT_EQ(trkOpenTrack(file, 1, &handle), trkOK);
    const CTrack& track = *static_cast<CTrack*>(handle);
    const auto check = [&](const char* to, int t, double tolerance) {
      for (int p = 1; p <= 2; ++p) {
        double x = StoredX(p, t), y = StoredY(p, t);
        ProjFromUtm32(to, x, y);
        EXPECT_NEAR(track.GetValue(1, p, t, 0), x, tolerance) << "step " << t << " particle " << p;
        EXPECT_NEAR(track.GetValue(1, p, t, 1), y, tolerance) << "step " << t << " particle " << p;
        EXPECT_EQ(track.GetValue(1, p, t, 2), t);
      }
    };
    EXPECT_EQ(track.GetValue(1, 1, 2, 0), 501003.0);
    static_cast<CTrack*>(handle)->ChangeProjection("UTM-33");
    EXPECT_EQ(track.GetProjection(), "UTM-33");
    const double beforeLetGo = track.GetValue(1, 2, 3, 0);
    for (int t = 3; t <= 16; ++t) check("EPSG:32633", t, 1e-6);
    check("EPSG:32633", 2, 1e-6);
    check("EPSG:32633", 20, 1e-6);
    EXPECT_EQ(track.GetValue(1, 2, 3, 0), beforeLetGo);
    // A second change: each step takes both, in order.
    static_cast<CTrack*>(handle)->ChangeProjection(geographic);
    for (const int t : {2, 3, 16, 17, 23}) check("EPSG:4326", t, 1e-9);
    EXPECT_EQ(trkRelaseTrack(&handle), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  }
}

// A track assigned from one read on demand and converted reads, through the
// driver it took, the steps the source never read, and converts them as the
// source would: the steps it gives are all in the projection it states.
TEST(TrackProjection, ATrackAssignedFromAConvertedOneConvertsTheStepsItReadsLater) {
  TestTempDir temp;
  const std::string path = temp.file("assigned.track");
  { SDatabaseWriter writer(path); }
  void* file = nullptr;
  void* handle = nullptr;
  const int onDemand = 1;
  ASSERT_EQ(trkOpenFile(path.c_str(), static_cast<int>(path.size()), 2, 1, 0, &file), trkOK);
  ASSERT_EQ(trkSetFileOption(file, 1, sizeof onDemand, const_cast<int*>(&onDemand)), trkOK);
  ASSERT_EQ(trkOpenTrack(file, 1, &handle), trkOK);
  CTrack& source = *static_cast<CTrack*>(handle);
  EXPECT_EQ(source.GetValue(1, 1, 2, 0), StoredX(1, 2));
  source.ChangeProjection("UTM-33");
  {
    CTrack assigned;
    assigned = source;
    const CTrack& track = assigned;
    EXPECT_EQ(track.GetProjection(), "UTM-33");
    for (const int t : {2, 9, 20})
      for (int p = 1; p <= 2; ++p) {
        double x = StoredX(p, t), y = StoredY(p, t);
        ProjFromUtm32("EPSG:32633", x, y);
        EXPECT_NEAR(track.GetValue(1, p, t, 0), x, 1e-6) << "step " << t << " particle " << p;
        EXPECT_NEAR(track.GetValue(1, p, t, 1), y, 1e-6) << "step " << t << " particle " << p;
      }
  }
  EXPECT_EQ(trkRelaseTrack(&handle), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}

// A track that writes its file: the next save writes every step converted,
// with the header's new projection, whether or not the model goes on after
// the change (a step added marks the track changed anyway). A track written
// as it goes that let go of steps it wrote cannot convert them: the change is
// refused and nothing changes.
TEST(TrackProjection, ASaveAfterAChangeWritesEveryStepInTheNewProjection) {
  TestTempDir temp;
  const std::string path = temp.file("written.track");
  for (const bool stepAfter : {false, true}) {
    SCOPED_TRACE(stepAfter ? "a step added after the change" : "saved right after the change");
    {
      SDatabaseWriter writer(path, 4);
      static_cast<CTrack*>(writer.track)->ChangeProjection("UTM-33");
      if (stepAfter) writer.AddStep(4);
      EXPECT_EQ(trkSaveTrack(writer.track), trkOK);
    }
    void* file = nullptr;
    void* handle = nullptr;
    ASSERT_EQ(trkOpenFile(path.c_str(), static_cast<int>(path.size()), 2, 1, 0, &file), trkOK);
    ASSERT_EQ(trkOpenTrack(file, 1, &handle), trkOK);
    const CTrack& track = *static_cast<CTrack*>(handle);
    EXPECT_EQ(track.GetProjection(), "UTM-33");
    EXPECT_EQ(track.CountTimesteps(), stepAfter ? 5u : 4u);
    for (int t = 0; t < 4; ++t)
      for (int p = 1; p <= 2; ++p) {
        double x = StoredX(p, t), y = StoredY(p, t);
        ProjFromUtm32("EPSG:32633", x, y);
        EXPECT_NEAR(track.GetValue(1, p, t, 0), x, 1e-6) << "step " << t;
        EXPECT_NEAR(track.GetValue(1, p, t, 1), y, 1e-6) << "step " << t;
      }
    // The model's step after the change holds the values it was given.
    if (stepAfter) {
      EXPECT_EQ(track.GetValue(1, 1, 4, 0), StoredX(1, 4));
    }
    EXPECT_EQ(trkRelaseTrack(&handle), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
  }

  void* asItGoes = nullptr;
  void* written = nullptr;
  int trackNo = 0, number = 0, option = 1;
  const std::string other = temp.file("as_it_goes.track");
  ASSERT_EQ(trkCreateFile(other.c_str(), static_cast<int>(other.size()), 2, 0, &asItGoes), trkOK);
  ASSERT_EQ(trkSetFileOption(asItGoes, 2, sizeof option, &option), trkOK);
  ASSERT_EQ(trkAddTrack(asItGoes, &written, &trackNo), trkOK);
  ASSERT_EQ(trkSetTrackDetail(written, 0x10C0000A, 6, const_cast<char*>("UTM-32")), trkOK);
  void* cls = nullptr;
  ASSERT_EQ(trkAddParticleClass(written, &cls, &number), trkOK);
  for (const char* code : {"x", "y"}) {
    void* variable = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, 1, const_cast<char*>(code)), trkOK);
  }
  ASSERT_EQ(trkPrepareDataAccess(written), trkOK);
  for (int t = 0; t < 3; ++t) {
    int index = -1, pid = 0;
    const double values[] = {StoredX(1, t), StoredY(1, t)};
    ASSERT_EQ(trkAddNextTimestep(written, &index), trkOK);
    ASSERT_EQ(trkAddParticle(written, number, 1, 0, &pid), trkOK);
    ASSERT_EQ(trkSetParticleTimestepValues(written, number, pid, index, 0, values), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(written), trkOK);
  }
  CTrack& goes = *static_cast<CTrack*>(written);
  EXPECT_THROW(goes.ChangeProjection("UTM-33"), trkException);
  EXPECT_EQ(goes.GetProjection(), "UTM-32");
  EXPECT_EQ(goes.GetValue(1, 1, 2, 0), StoredX(1, 2));
  EXPECT_EQ(trkRelaseTrack(&written), trkOK);
  EXPECT_EQ(trkReleaseFile(&asItGoes), trkOK);
}

TEST(TrackCore, ValueAndRowConversionsFollowEachVariablesMode) {
  TRK::CClassVariableList list;
  struct Case {
    int conversion;
    int unit;
    int64_t column;
    double stored;  // of the value 2 with convert set
  };
  const Case cases[] = {
      {TRK::CClassVariable::E_CONVERSION_NONE, 1001, 1, 2.0},
      {TRK::CClassVariable::E_CONVERSION_FROM_BASE, 1001, 2, 2000.0},  // kilometres to metres
      {TRK::CClassVariable::E_CONVERSION_FROM_USER, 1000, 0, 2.0},
  };
  for (const Case& c : cases) {
    const size_t i = list.AddVariable();
    list[i].m_Conversion = c.conversion;
    list[i].m_QtyUnit = c.unit;
    list[i].m_StorageColumn = c.column;
    double result = 0;
    list[i].ConvertValue(2.0, result, true);
    EXPECT_EQ(result, c.stored) << c.conversion;
    list[i].ConvertValue(2.0, result, false);
    EXPECT_EQ(result, 2.0);
  }
  const size_t unstored = list.AddVariable();
  list[unstored].m_StorageColumn = -1;
  const double values[] = {2.0, 2.0, 2.0, 9.0};
  double row[3] = {0, 0, 0};
  list.ConvertRow(values, row, true);
  EXPECT_EQ(row[1], 2.0);
  EXPECT_EQ(row[2], 2000.0);
  EXPECT_EQ(row[0], 2.0);
}

TEST(TrackCore, VerticalDataInitialisesOnce) {
  TRK::CParticleClassVerticalData data(nullptr);
  data.Initialise();
  try {
    data.Initialise();
    FAIL();
  } catch (const trkException& e) {
    EXPECT_STREQ(e.GetFunction(), "TRK::CParticleClassVerticalData::Initialise");
    EXPECT_EQ(e.GetLine(), 119);
    EXPECT_NE(std::string(e.what()).find("'data structure already initialised'"), std::string::npos);
  }
}

}  // namespace
