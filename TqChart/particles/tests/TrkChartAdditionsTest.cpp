// The members only the chart's copy of the track core has: copying a track,
// changing its projection, and the value and row conversions.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>

#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkCore/XYProjectionConverter.h"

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

// Longitude and latitude (degrees) from UTM zone 32 north on WGS 84, by PROJ alone.
void ProjUtm32ToGeographic(double& x, double& y) {
  PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:32632", "EPSG:4326", nullptr);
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
      ProjUtm32ToGeographic(lon, lat);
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
