/*
 * Follows a map profile from a data file to the drawn overlay. A series is written to a temporary
 * file and read back, and CreateGeometry turns the reader's axis and items into a base line and a
 * spatial line. For a later time step ReadItems has to come before UpdateData, which works on the
 * values the reader holds at that moment. One overlay test draws for real and probes pixels, while
 * the other two build their points by hand and let the probe class capture the drawing calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/features/TqMapProfileOverlay.h"
#include "TqFeatureCanvas.h"
#include "TqLineSeriesTestFile.h"
#include "TqPointFiles.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using tqseries::kDelete;

// Distances, value 1, value 2 and value 3 along an equidistant axis of four
// elements from 5 in steps of 10; step s adds s to every distance.
tqseries::Series Profile(const char* projection, double originX, double originY) {
  tqseries::Series s;
  s.items = {{100000, "Distance", 1000}, {100000, "Level", 1000}, {100000, "Size", 1000}, {100133, "Turn", 2401}};
  s.n = 4;
  // Together with dx this puts the four elements at 5, 15, 25 and 35 along the axis.
  s.x0 = 5.0f;
  s.dx = 10.0f;
  s.steps = 2;
  s.projection = projection;
  s.originX = originX;
  s.originY = originY;
  s.value = [](int i, int step, int j) {
    // Rows are items in the order of the list above, columns are axis elements. The gaps sit at
    // different elements, so a missing distance, value 1 and value 2 are each met alone.
    static const float columns[4][4] = {
        {10, 20, kDelete, 5}, {5, 15, 25, kDelete}, {1, 2, 3, kDelete}, {0, 90, 180, 270}};
    const float v = columns[i][j];
    // The missing marker must pass unchanged: it is so close to zero that adding step 1 would turn
    // it into an ordinary distance of 1.
    return i == 0 && v != kDelete ? v + step : v;
  };
  return s;
}

// A reader of the profile file at its first step, and the data built from it.
struct ProfileFile {
  // The items have to be chosen before OpenFile, which selects them for reading. The checks are
  // EXPECT because the ASSERT macros return from the function and cannot be used in a constructor.
  ProfileFile(const tqpoints::TempDir& dir, const tqseries::Series& series) {
    const std::string path = dir.Plain("profile.lser", "");
    EXPECT_EQ(tqseries::Write(path, series), 0);
    // All three line items name the distance, so the reader gets it whichever of them the line
    // location picks.
    reader.SetLineItems(1, 1, 1);
    reader.SetPointItems(2, 3, 4);
    EXPECT_EQ(reader.OpenFile(path.c_str()), 1);
    reader.ReadItems(reader.GetStartTime());
  }
  CTqMapProfileGrdReader reader;
};

TEST(MapProfileData, DistancesMoveThePointsAcrossTheBaseLine) {
  tqpoints::TempDir dir;
  ProfileFile file(dir, Profile(CTqMapProjection::IDtoProjectionString(1), 30.0, 0.0));
  CTqMapProfileData data;
  EXPECT_EQ(data.GetFileName(), CString());
  // Set before the geometry is built, since the placing uses it: with the base line at x = 30, a
  // distance of 10 gives 30 - 2 * 10 = 10, and 20 gives -10.
  data.SetDistScaleFactor(2.0);
  data.CreateGeometry(file.reader);
  EXPECT_EQ(data.GetFileName(), file.reader.GetFileName());
  const double missing = file.reader.GetDeleteValueDouble();
  const std::vector<CTqPoint> base = {{30, 5}, {30, 15}, {30, 25}, {30, 35}};
  ASSERT_EQ(*data.GetBaseline(), base);
  // Twice the distance towards negative x; a missing distance or value stays missing.
  const std::vector<CTqSpatialLinePoint> spatial = {
      {10, 5, 5, 1, 0}, {-10, 15, 15, 2, 90}, {missing, missing, 25, 3, 180}, {20, 35, missing, missing, 270}};
  ASSERT_EQ(data.GetSpatialLine()->size(), spatial.size());
  for (size_t k = 0; k < spatial.size(); ++k) {
    const CTqSpatialLinePoint& p = (*data.GetSpatialLine())[k];
    const CTqSpatialLinePoint& e = spatial[k];
    // Compares the five fields as one vector, so a failure prints the whole point.
    EXPECT_EQ(std::vector<double>({p.x, p.y, p.value1, p.value2, p.value3}),
              std::vector<double>({e.x, e.y, e.value1, e.value2, e.value3}))
        << "point " << k;
  }
  double min = 0, max = 0;
  data.GetYextreme(min, max);
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 35);

  // The next step: each distance one more; an unknown line location changes nothing.
  file.reader.ReadItems(file.reader.GetEndTime());
  // The first distance is now 11, so x becomes 30 - 2 * 11 = 8.
  data.UpdateData(file.reader);
  EXPECT_EQ((*data.GetSpatialLine())[0].x, 8);
  // Location 2 selects no line item. The reader also goes back to the first step, whose distance
  // would give x = 10, so an x still at 8 shows that the update was ignored.
  file.reader.SetLineLocation(static_cast<CTqMapProfileGrdReader::ELineLocation>(2));
  file.reader.ReadItems(file.reader.GetStartTime());
  data.UpdateData(file.reader);
  EXPECT_EQ((*data.GetSpatialLine())[0].x, 8);
}

TEST(MapProfileData, LaterValuesFollowTheBaseLineIntoItsNewProjection) {
  tqpoints::TempDir dir;
  // A profile in UTM zone 32 from 9 E, 55 N; shown in longitude and latitude.
  ProfileFile file(dir, Profile("UTM-32", 9.0, 55.0));
  CTqMapProfileData data;
  data.CreateGeometry(file.reader);
  const CString longLat = CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_LONG_LAT);
  data.ConvertGeometry("UTM-32", longLat, CTqSpatialData::E_FULL_DATUM_TRANSFORMATION, 1.0);
  const std::vector<CTqPoint>& base = *data.GetBaseline();
  EXPECT_NEAR(base[0].x, 9.0, 1e-3);
  EXPECT_NEAR(base[0].y, 55.0, 1e-3);
  // The first round checks the points converted along with the geometry. The second checks points
  // placed anew from the file's distances, which must end up in the new projection too.
  for (bool update : {false, true}) {
    if (update) {
      file.reader.ReadItems(file.reader.GetEndTime());
      data.UpdateData(file.reader);
    }
    // Within a few tens of metres of the base line, in degrees, not in metres.
    const CTqSpatialLinePoint& p = (*data.GetSpatialLine())[1];
    // A distance of 20 or 21 metres is roughly 0.0003 degrees of longitude at 55 N, well inside
    // the tolerance. Subtracted as degrees it would miss by about 20.
    EXPECT_NEAR(p.x, base[1].x, 1e-3) << update;
    EXPECT_NEAR(p.y, base[1].y, 1e-3) << update;
    // The shift is small but must still be there, towards the west.
    EXPECT_LT(p.x, base[1].x) << update;
  }
}

// ---- overlays

class SpatialProbe : public CTqMapProfileSpatialLineOverlay {
 public:
  using CTqOverlay::DrawArrow;
  using CTqOverlay::DrawPoint;
  // While recording, keeps the end points and draws nothing; otherwise hands over to the base
  // class. The using declarations above keep the other overloads visible, which these overrides
  // would hide.
  int DrawArrow(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    if (record) {
      arrows.push_back({x0, y0, x1, y1});
      return 1;
    }
    return CTqOverlay::DrawArrow(dc, x0, y0, x1, y1, clip);
  }
  // Keeps only x, which is enough to tell the points of the frequency test apart.
  int DrawPoint(CDC* dc, double x, double y, float sizeMm, EPointType type, int clip) override {
    if (record) {
      points.push_back(x);
      return 1;
    }
    return CTqOverlay::DrawPoint(dc, x, y, sizeMm, type, clip);
  }
  // Off by default, so the pixel test gets real drawing.
  bool record = false;
  std::vector<std::vector<double>> arrows;
  std::vector<double> points;
};

using ProfileCanvas = tqfeatures::Canvas<SpatialProbe>;

TEST_F(ProfileCanvas, AProfilePlacedByDistancesShowsInItsPixels) {
  tqpoints::TempDir dir;
  ProfileFile file(dir, Profile(CTqMapProjection::IDtoProjectionString(1), 30.0, 0.0));
  CTqMapProfileData data;
  // No scale factor is set here, so the distances count once: 30 - 10 = 20 for the first point.
  data.CreateGeometry(file.reader);
  CTqMapProfileBaselineOverlay baseline;
  baseline.SetParent(&chart);
  EXPECT_EQ(baseline.SetProfileData(&data), nullptr);
  EXPECT_EQ(overlay.SetProfileData(&data), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
  EXPECT_EQ(overlay.GetDeleteValue(), file.reader.GetDeleteValueDouble());
  overlay.GetPointStyle()->SetSizeIn_mm(1.0f);
  const COLORREF black = RGB(0, 0, 0), grey = RGB(192, 192, 192);
  struct Probe {
    double x, y;
    COLORREF colour;
  };
  // Most probes sit midway along a stroke: (15, 10) between the first two spatial points, (25, 5)
  // on the arrow from (30, 5) to (20, 5). (17, 25) lies where a line bridging the missing point
  // would pass.
  struct Case {
    const char* name;
    int lineType;
    std::vector<Probe> probes;
  } cases[] = {
      // Spatial points (20, 5), (10, 15), none, (25, 35): symbols by value 1 (red, green, and
      // none where value 1 is missing); the line stops at the missing point.
      {"polyline",
       0,
       {{20, 5, tqmesh::kClass[0]},
        {10, 15, tqmesh::kClass[1]},
        {25, 35, tqmesh::kCanvas},
        {15, 10, black},
        {17, 25, tqmesh::kCanvas},
        {30, 20, grey}}},
      // Arrows from the base line to each placed point, and none to the missing one.
      {"raw arrows", 1, {{25, 5, black}, {20, 15, black}, {27, 25, tqmesh::kCanvas}, {15, 10, tqmesh::kCanvas}}},
  };
  for (const Case& c : cases) {
    // Both cases share one bitmap. Without this the polyline's black pixel at (15, 10) would
    // remain and fail the arrow case.
    Clear();
    overlay.SetLineType(static_cast<CTqMapProfileSpatialLineOverlay::ELineType>(c.lineType));
    baseline.Draw(&dc);
    overlay.Draw(&dc);
    for (const Probe& p : c.probes) EXPECT_EQ(At(p.x, p.y), p.colour) << c.name << " at " << p.x << ", " << p.y;
  }
  // This overlay is local to the test, so it is detached here; TearDown does the same only for the
  // fixture's own overlay.
  baseline.SetParent(nullptr);
}

TEST_F(ProfileCanvas, InterpolatedArrowsSpreadOverTheLine) {
  CTqMapProfileData data;
  // The base line runs from y = 0 to 30 at x = 0 and the spatial line beside it at x = 5, so an
  // arrow's start shows its place along the line and its end x stays 5.
  for (int k = 0; k < 4; ++k) {
    data.GetBaseline()->emplace_back(0.0, 10.0 * k);
    data.GetSpatialLine()->emplace_back(5.0, 10.0 * k, 0, 0, 0);
  }
  overlay.SetProfileData(&data);
  overlay.SetLineType(CTqMapProfileSpatialLineOverlay::E_LINE_VECTOR_PROFILE);
  overlay.GetPointStyle()->SetDisplayOn(0);
  overlay.record = true;
  // Both ends of the line get an arrow, so 10 arrows leave 9 gaps of 30 / 9 = 10 / 3. A single
  // arrow stands at the start, and a count of zero or less gives none.
  struct Case {
    int count;
    std::vector<double> y;  // where the arrows start
  } cases[] = {{10, {0, 10.0 / 3, 20.0 / 3, 10, 40.0 / 3, 50.0 / 3, 20, 70.0 / 3, 80.0 / 3, 30}},
               {2, {0, 30}},
               {1, {0}},
               {0, {}},
               {-3, {}}};
  for (const Case& c : cases) {
    overlay.arrows.clear();
    overlay.SetVectorStyle(CTqMapProfileSpatialLineOverlay::E_VECTOR_INTERPOLATED, c.count);
    overlay.Draw(&dc);
    // Has to stop the test on a mismatch, because the loop below indexes the arrows by the
    // expected count.
    ASSERT_EQ(overlay.arrows.size(), c.y.size()) << c.count;
    for (size_t i = 0; i < c.y.size(); ++i) {
      EXPECT_NEAR(overlay.arrows[i][1], c.y[i], 1e-9) << c.count << " arrow " << i;
      EXPECT_EQ(overlay.arrows[i][2], 5.0) << c.count << " arrow " << i;
    }
  }
}

TEST_F(ProfileCanvas, SymbolsFollowTheFrequencyInDrawingOrder) {
  CTqMapProfileData data;
  for (int k = 1; k <= 7; ++k) data.GetSpatialLine()->emplace_back(k, 20.0, 5, 0, 0);
  overlay.SetProfileData(&data);
  overlay.GetLineStyle()->SetDisplayOn(0);
  overlay.EnablePalette(0);
  overlay.record = true;
  // A frequency of 3 draws every third point, counted from the end where drawing starts. With
  // seven points both directions meet 1, 4 and 7, so only the sequence differs.
  overlay.SetPointFrequency(3);
  overlay.SetPointFrequency(0);  // refused
  struct Case {
    CTqMapProfileOverlay::EPointDrawingOrder order;
    std::vector<double> x;
  } cases[] = {{CTqMapProfileOverlay::E_ORDER_FORWARD, {1, 4, 7}}, {CTqMapProfileOverlay::E_ORDER_REVERSE, {7, 4, 1}}};
  for (const Case& c : cases) {
    // The probe appends to this list, so the forward run's points would otherwise precede those of
    // the reverse run.
    overlay.points.clear();
    overlay.SetDrawingOrder(c.order);
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.points, c.x) << c.order;
  }
}

}  // namespace
