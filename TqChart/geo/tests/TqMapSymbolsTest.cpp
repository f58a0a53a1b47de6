/*
 * Checks the convergence, true north and grid overlays, and the style classes that carry their
 * settings through parameter files. The geometry tests place an overlay in a headless scene,
 * render it, and compare its angle or vector with one derived independently from PROJ. Recording
 * subclasses sit between the overlay and the drawing calls, so a test can see what was drawn and
 * still get the pixels. The style tests write settings from one overlay, read them back and apply
 * them to a fresh one. Overlays added to a chart are created with new and not deleted here,
 * because the chart owns them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TqChart/foundation/TqConvergenceOverlayStyle.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/foundation/TqGeoGridOverlayStyle.h"
#include "TqChart/foundation/TqTrueNorthOverlayStyle.h"
#include "TqChart/foundation/tests/TqPsetTestFile.h"
#include "TqChart/geo/TqConvergenceOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqTrueNorthOverlay.h"
#include "TqMapTestScene.h"

namespace {

using namespace tqmaptest;

// Gives an overlay the UTM-32 reference and the origin that local coordinates count from; the
// defaults are the scene's shared origin.
template <class Overlay>
void Place(Overlay* overlay, double lon = kOriginLon, double lat = kOriginLat) {
  overlay->SetReferenceProjection("UTM-32");
  overlay->SetGeoOrigin(lon, lat);
}

// True north at a local point from PROJ: the direction, in local metres, of a step of 0.1
// degree of latitude; and the convergence (true north to grid north, clockwise) from it.
void ProjNorth(const ProjUtm32& proj, double x, double y, double* nx, double* ny, double step = 0.1) {
  double lon = 0, lat = 0, x1 = 0, y1 = 0;
  // Going to longitude and latitude and back makes the step run along the meridian, which is
  // generally not parallel to the local y axis.
  proj.LocalToGeo(x, y, &lon, &lat);
  proj.GeoToLocal(lon, lat + step, &x1, &y1);
  // Dividing by the length leaves only the direction, so neither the step size nor the map scale
  // enters the result.
  const double length = std::hypot(x1 - x, y1 - y);
  *nx = (x1 - x) / length;
  *ny = (y1 - y) / length;
}

// Keeps each label passed to DrawTextAngled and then draws it as usual. The using declaration
// keeps other base overloads of that name from being hidden by the override.
class RecordingConvergence : public CTqConvergenceOverlay {
 public:
  using CTqConvergenceOverlay::DrawTextAngled;
  int DrawTextAngled(CDC* dc, int x, int y, double angle, const CString& text, int clip) override {
    texts.push_back(text);
    return CTqConvergenceOverlay::DrawTextAngled(dc, x, y, angle, text, clip);
  }
  std::vector<CString> texts;
};

// Covers places east and west of the central meridian and one on it, where the convergence is
// zero.
TEST(ConvergenceOverlay, AngleAndLabelMatchProjAtSeveralPlaces) {
  const ProjUtm32 proj;
  ASSERT_TRUE(proj.Valid());
  MapScene scene(-300000, -300000, 300000, 300000);
  ASSERT_TRUE(scene.Created());
  auto* overlay = new RecordingConvergence;
  Place(overlay);
  scene.Chart().AddOverlay(overlay);
  overlay->SetDataValid(1);
  const double places[][2] = {{200000, 0}, {-150000, 100000}, {0, -250000}, {250000, 250000}};
  for (const auto& p : places) {
    ASSERT_EQ(overlay->SetPosition(p[0], p[1]), 1);
    double nx = 0, ny = 0;
    // A meridian curves on the grid, so a long step gives the direction of a chord. The tiny step
    // approximates the tangent closely enough for the tolerance of 0.001 degree.
    ProjNorth(proj, p[0], p[1], &nx, &ny, 1e-5);
    // With x as the first argument, atan2 measures clockwise from grid north. If true north leans
    // 2 degrees west, nx is negative, atan2 gives -2 and the expected convergence is +2.
    const double expected = -std::atan2(nx, ny) * 180 / M_PI;  // positive east of the central meridian
    EXPECT_NEAR(overlay->GetConvergenceAngle(), expected, 1e-3) << p[0] << "," << p[1];
    // Cleared for each place, so the count below covers one render only.
    overlay->texts.clear();
    scene.Render();
    ASSERT_EQ(overlay->texts.size(), 1u);
    CString label;
    // The label carries the opposite sign of the angle: a convergence of 2 is printed as -2.00,
    // followed by the single-byte degree sign.
    label.Format("%.2lf\xB0", -overlay->GetConvergenceAngle());
    EXPECT_EQ(overlay->texts[0], label);
  }
  // The last place lies to the north-east, so this fixes the sign without relying on the PROJ
  // calculation.
  EXPECT_GT(overlay->GetConvergenceAngle(), 0);
}

// Overlays with no accepted position get one inside the data area when rendered, and a refused
// position changes nothing.
TEST(ConvergenceOverlay, PositionDefaultsIntoTheDataArea) {
  MapScene scene(0, 0, 100, 40);
  ASSERT_TRUE(scene.Created());
  scene.Chart().SetDataArea(0, 0, 100, 40, 0);
  auto* convergence = new CTqConvergenceOverlay;
  auto* north = new CTqTrueNorthOverlay;
  for (CTqOverlay* o : {static_cast<CTqOverlay*>(convergence), static_cast<CTqOverlay*>(north)}) {
    scene.Chart().AddOverlay(o);
    o->SetDataValid(1);
  }
  // The x of 500 lies outside the data area of 0 to 100. The defaults read below show that nothing
  // of the refused position was kept.
  EXPECT_EQ(convergence->SetPosition(500, 10), 0);
  scene.Render();
  double x = 0, y = 0;
  convergence->GetPosition(&x, &y);
  // Three quarters of the width: 0 + 0.75 * 100 = 75. The default heights of the two overlays
  // differ by one unit.
  EXPECT_DOUBLE_EQ(x, 75);
  EXPECT_DOUBLE_EQ(y, 11);
  north->GetPosition(&x, &y);
  EXPECT_DOUBLE_EQ(x, 75);
  EXPECT_DOUBLE_EQ(y, 10);
  EXPECT_EQ(north->SetPosition(20, 30), 1);
  // Refused because x is left of the data area; the accepted position of 20, 30 must survive it.
  EXPECT_EQ(north->SetPosition(-1, 30), 0);
  north->GetPosition(&x, &y);
  EXPECT_DOUBLE_EQ(x, 20);
  EXPECT_DOUBLE_EQ(y, 30);
}

// Counts the lines and polygons of the needle and keeps the angle of the last text drawn, passing
// each call on to the base class.
class RecordingNorth : public CTqTrueNorthOverlay {
 public:
  using CTqTrueNorthOverlay::DrawLine;
  using CTqTrueNorthOverlay::DrawPolygon;
  using CTqTrueNorthOverlay::DrawTextAngled;
  int DrawLine(CDC* dc, int x0, int y0, int x1, int y1, int clip) override {
    ++drawn;
    return CTqTrueNorthOverlay::DrawLine(dc, x0, y0, x1, y1, clip);
  }
  int DrawPolygon(CDC* dc, POINT* points, int count, int clip) override {
    ++drawn;
    return CTqTrueNorthOverlay::DrawPolygon(dc, points, count, clip);
  }
  int DrawTextAngled(CDC* dc, int x, int y, double angle, const CString& text, int clip) override {
    letterAngle = angle;
    return CTqTrueNorthOverlay::DrawTextAngled(dc, x, y, angle, text, clip);
  }
  int drawn = 0;
  // Starts far from any real angle, so a comparison fails if no text was drawn.
  double letterAngle = 1e9;
};

TEST(TrueNorthOverlay, NeedlePointsToTrueNorthAsProjGivesIt) {
  const ProjUtm32 proj;
  MapScene scene(-300000, -300000, 300000, 300000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().SetDataArea(-300000, -300000, 300000, 300000, 0);
  auto* north = new RecordingNorth;
  Place(north);
  scene.Chart().AddOverlay(north);
  north->SetDataValid(1);
  const double places[][2] = {{200000, 0}, {-150000, 100000}, {0, -250000}};
  for (const auto& p : places) {
    ASSERT_EQ(north->SetPosition(p[0], p[1]), 1);
    scene.Render();
    double nx = 0, ny = 0, ex = 0, ey = 0;
    north->GetNorthUnitVector(&nx, &ny);
    // Uses the default step of 0.1 degree, unlike the convergence test. The step affects the
    // direction slightly, so it matters to the tolerance of 1e-6.
    ProjNorth(proj, p[0], p[1], &ex, &ey);
    EXPECT_NEAR(nx, ex, 1e-6) << p[0];
    EXPECT_NEAR(ny, ey, 1e-6) << p[0];
    const double r = north->GetAspectRatioOfChart();
    // The aspect ratio stretches the vertical part, so the letter follows the needle as seen on
    // screen. Subtracting 90 turns an angle from the x axis into one from upright: at ratio 1,
    // north straight up gives 90 - 90 = 0.
    EXPECT_NEAR(north->letterAngle, std::atan2(r * ny, nx) * 180 / M_PI - 90, 1e-6);
  }
}

// With north straight up the compass needle's northern half is white on the east and black on
// the west, its tip 5f above the centre, and the letter upright.
TEST(TrueNorthOverlay, CompassNeedleDrawnNorthUp) {
  MapScene scene(-3000, -3000, 3000, 3000);
  ASSERT_TRUE(scene.Created());
  // Equal scales on both axes keep the needle's shape undistorted for the pixel probes below.
  scene.Chart().GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  scene.Chart().SetDataArea(-3000, -3000, 3000, 3000, 0);
  auto* north = new RecordingNorth;
  Place(north);
  scene.Chart().AddOverlay(north);
  north->SetDataValid(1);
  ASSERT_EQ(north->SetPosition(0, 0), 1);  // on the central meridian: true north is grid north
  // Differs from both needle colours, so an unpainted pixel cannot pass for a white or black one.
  const COLORREF grey = RGB(128, 128, 128);
  scene.Render(grey);
  double nx = 0, ny = 0;
  north->GetNorthUnitVector(&nx, &ny);
  EXPECT_NEAR(nx, 0, 1e-9);
  EXPECT_NEAR(ny, 1, 1e-9);
  EXPECT_NEAR(north->letterAngle, 0, 1e-6);
  int px = 0, py = 0;
  north->GetPixels(0.0, 0.0, &px, &py);
  // The unit of the needle's shape: 1500 hundredths of a millimetre in device pixels, divided by
  // 7. A length of 56 pixels would give f = 8, up = 20 and side = 2.
  const double f = north->HiMetric2DevPoints(scene.DC(), 1500) / 7.0;
  // With f above 4, side is at least 1, so the probes stay off the centre line where the two
  // colours meet.
  ASSERT_GT(f, 4);
  CDC* dc = scene.DC();
  const int up = static_cast<int>(2.5 * f), side = static_cast<int>(0.25 * f);
  // Device y grows downwards, so subtracting moves north.
  EXPECT_EQ(dc->GetPixel(px + side, py - up), RGB(255, 255, 255));  // north-east: white
  EXPECT_EQ(dc->GetPixel(px - side, py - up), RGB(0, 0, 0));        // north-west: black
  EXPECT_EQ(dc->GetPixel(px - side, py + static_cast<int>(f)), RGB(255, 255, 255));  // south-west: white
  EXPECT_EQ(dc->GetPixel(px + side, py + static_cast<int>(f)), RGB(0, 0, 0));        // south-east: black
  // The needle is not symmetric: 2.5f is inside the northern half but already past the southern
  // tip.
  EXPECT_EQ(dc->GetPixel(px + side, py + static_cast<int>(2.5 * f)), grey);  // beyond the south tip
  EXPECT_EQ(dc->GetPixel(px + static_cast<int>(1.5 * f), py), grey);                 // beyond the side
}

// Goes through the needle types, the spinning set by SetBermudaAngle, and origins at or near the
// pole, all on one overlay, so the order of the steps matters.
TEST(TrueNorthOverlay, NeedleTypesSpinningAndThePole) {
  MapScene scene(-3000, -3000, 3000, 3000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().SetDataArea(-3000, -3000, 3000, 3000, 0);
  auto* north = new RecordingNorth;
  Place(north);
  scene.Chart().AddOverlay(north);
  north->SetDataValid(1);
  for (int type : {0, 1, 2}) {
    north->SetNeedleType(static_cast<CTqTrueNorthOverlay::ENeedleType>(type));
    north->drawn = 0;
    scene.Render();
    EXPECT_GT(north->drawn, 0) << type;
  }
  // A value past the three types tested above: rendering must draw no line or polygon, yet still
  // set the default position.
  north->SetNeedleType(static_cast<CTqTrueNorthOverlay::ENeedleType>(3));
  north->drawn = 0;
  scene.Render();
  EXPECT_EQ(north->drawn, 0);
  double x = 0, y = 0;
  north->GetPosition(&x, &y);
  // Three quarters across the data area: -3000 + 0.75 * 6000 = 1500.
  EXPECT_DOUBLE_EQ(x, 1500);

  north->SetBermudaAngle(2);
  scene.Render();
  double nx = 0, ny = 0;
  north->GetNorthUnitVector(&nx, &ny);
  // The overlay is 1500 m from the central meridian, so true north is close to, but not exactly,
  // grid north.
  EXPECT_NEAR(nx, 0, 0.05);  // no spinning
  north->SetBermudaAngle(1);
  // With the value 1, each render turns the needle one degree further, starting at 45 and measured
  // from the x axis. An extra render in this loop would shift the later angles.
  for (double degrees : {45.0, 46.0, 47.0}) {
    scene.Render();
    north->GetNorthUnitVector(&nx, &ny);
    EXPECT_NEAR(nx, std::cos(degrees * M_PI / 180), 1e-12);
    EXPECT_NEAR(ny, std::sin(degrees * M_PI / 180), 1e-12);
  }
  // Spinning has to be off again, or the pole checks below would see the spinning vector instead
  // of the computed one.
  north->SetBermudaAngle(0);

  // At the pole a step north leaves the earth: the needle still gets a unit vector.
  for (double latitude : {90.0, 89.95}) {
    // A step of 0.1 degree passes the pole from both origins: 89.95 + 0.1 = 90.05.
    north->SetGeoOrigin(9.0, latitude);
    north->SetPosition(0, 0);
    scene.Render();
    north->GetNorthUnitVector(&nx, &ny);
    EXPECT_TRUE(std::isfinite(nx) && std::isfinite(ny)) << latitude;
    EXPECT_NEAR(std::hypot(nx, ny), 1.0, 1e-9) << latitude;
  }
}

// ---- Styles in parameter files ----

TEST(MapDecorationStyles, GridStyleRoundTripsThroughAParameterFile) {
  CTqGeoGridOverlay source;
  source.SetGeoOrigin(9, 55);
  source.EnableLonLatGrid(1);
  source.EnableMapProjGrid(0);
  source.SetDisplayProjection("UTM-33");
  source.EnablePositiveNorthing(1);
  // Set to 0 because a fresh style holds 1, so a value lost on the way through the file would
  // show.
  source.EnableEastingNorthingInThousands(0);
  source.GetLonLatPresentation()->SetTitle("Graticule");
  CTqGeoGridOverlayStyle written(&source);
  EXPECT_EQ(written.m_drawingOrder, -1);  // not in a chart
  // Set by hand to a recognisable number, which must come back as the requested drawing index of
  // the target.
  written.m_drawingOrder = 7;
  TqPsetTestFile file;
  // The style writes its own section inside the one open in the builder, so "Chart" is opened
  // before and closed after it.
  psetAddSection(file.Builder(), "Chart");
  written.WriteToPset(file.Builder());
  psetEndSection(file.Builder());
  void* chart = psetTargetByNameNum(file.Load(), "Chart", 1);
  // The older keyword is still read, as the next test shows, but must not be written.
  EXPECT_EQ(file.Text().find("Easting_Northing_In_Kilometer"), std::string::npos);

  CTqGeoGridOverlayStyle read;
  ASSERT_EQ(read.ReadFromPset(chart), 1);
  CTqGeoGridOverlay target;
  read.SetStyle(&target);
  EXPECT_EQ(target.IsLonLatGridEnabled(), 1);
  EXPECT_EQ(target.IsMapProjGridEnabled(), 0);
  EXPECT_EQ(target.GetDisplayProjection(), "UTM-33");
  EXPECT_EQ(target.IsPositiveNorthingEnabled(), 1);
  EXPECT_EQ(target.IsEastingNorthingInThousandsEnabled(), 0);
  EXPECT_EQ(target.GetLonLatPresentation()->GetTitle(), "Graticule");
  EXPECT_EQ(target.GetRequestedDrawingIndex(), 7);

  // Without the section nothing changes; another kind of overlay is left alone.
  CTqGeoGridOverlayStyle untouched;
  // The search starts inside the grid section itself, which holds no further grid section, so the
  // read reports 0.
  EXPECT_EQ(untouched.ReadFromPset(psetSectionByNameNum(chart, "Geographical_Grid_Definition", 1)), 0);
  EXPECT_EQ(untouched.m_thousands, 1);
  CTqConvergenceOverlay other;
  untouched.SetStyle(&other);
  untouched.GetStyle(&other);
  EXPECT_EQ(untouched.m_mapProjection, "");
}

// The newer keyword wins when both are present, the older one counts only when alone, and with
// neither the value is 1.
TEST(MapDecorationStyles, ThousandsFromTheOlderKilometreKeyword) {
  const struct {
    const char* keywords;
    int thousands;
  } cases[] = {
      {"Easting_Northing_In_Kilometer = false\n", 0},
      {"Easting_Northing_In_Kilometer = false\nEasting_Northing_In_Thousands = true\n", 1},
      {"Easting_Northing_In_Thousands = false\n", 0},
      {"", 1},
  };
  for (const auto& c : cases) {
    TqPsetTestFile file;
    void* loaded = file.LoadText(std::string("[Chart]\n[Geographical_Grid_Definition]\n") + c.keywords +
                                 "EndSect\nEndSect\n");
    CTqGeoGridOverlayStyle style;
    ASSERT_EQ(style.ReadFromPset(psetTargetByNameNum(loaded, "Chart", 1)), 1);
    EXPECT_EQ(style.m_thousands, c.thousands) << c.keywords;
  }
}

// A line thickness far beyond any device, as a damaged file may hold it, still draws.
TEST(MapDecorationStyles, AbsurdLineThicknessDrawsWithoutFault) {
  TqPsetTestFile file;
  // The thickness is far above 2147483647, the largest 32-bit signed integer, so it cannot be held
  // in an int unchanged.
  void* loaded = file.LoadText(
      "[Map]\n[Geographical_Grid_Definition]\nDisplay_Lon_Lat = true\n[Lon_Lat_Style]\n[Velmora_Line_Object]\n"
      "Line_Thickness = 999999999906\nEndSect\nEndSect\nEndSect\nEndSect\n");
  CTqGeoGridOverlayStyle style;
  ASSERT_EQ(style.ReadFromPset(psetTargetByNameNum(loaded, "Map", 1)), 1);
  MapScene scene(-20000, -20000, 20000, 20000);
  ASSERT_TRUE(scene.Created());
  auto* grid = new CTqGeoGridOverlay;
  Place(grid);
  scene.Chart().AddOverlay(grid);
  style.SetStyle(grid);
  grid->SetDataValid(1);
  // The main check is that this call returns; the grid was enabled by the file, so the thick lines
  // are really asked for.
  scene.Render();
  EXPECT_EQ(grid->IsLonLatGridEnabled(), 1);
}

// Takes both styles from overlays in a chart, sends them through one file and applies them to two
// new overlays in the same chart.
TEST(MapDecorationStyles, ConvergenceAndNorthArrowRoundTrip) {
  MapScene scene(0, 0, 100, 100);
  ASSERT_TRUE(scene.Created());
  auto* convergence = new CTqConvergenceOverlay;
  auto* north = new CTqTrueNorthOverlay;
  scene.Chart().AddOverlay(convergence);
  scene.Chart().AddOverlay(north);
  convergence->SetDataValid(1);
  convergence->SetPosition(25, 75);
  north->SetNeedleType(CTqTrueNorthOverlay::E_NEEDLE_COMPASS_ROSE);
  north->SetDataValid(1);
  north->SetPosition(60, 40);
  // The styles are built after the positions, the needle type and the drawing order are in place,
  // since they take their values from the overlay.
  CTqConvergenceOverlayStyle convergenceStyle(convergence);
  CTqTrueNorthOverlayStyle northStyle(north);
  TqPsetTestFile file;
  psetAddSection(file.Builder(), "Chart");
  convergenceStyle.WriteToPset(file.Builder());
  northStyle.WriteToPset(file.Builder());
  psetEndSection(file.Builder());
  void* chart = psetTargetByNameNum(file.Load(), "Chart", 1);

  CTqConvergenceOverlayStyle convergenceRead;
  CTqTrueNorthOverlayStyle northRead;
  ASSERT_EQ(convergenceRead.ReadFromPset(chart), 1);
  ASSERT_EQ(northRead.ReadFromPset(chart), 1);
  auto* convergence2 = new CTqConvergenceOverlay;
  auto* north2 = new CTqTrueNorthOverlay;
  scene.Chart().AddOverlay(convergence2);
  scene.Chart().AddOverlay(north2);
  convergenceRead.SetStyle(convergence2);
  northRead.SetStyle(north2);
  double x = 0, y = 0;
  convergence2->GetPosition(&x, &y);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 75);
  EXPECT_EQ(convergence2->IsDataValid(), 1);
  // The copy requests the index its source had in the chart; it is not compared with the copy's
  // own current index.
  EXPECT_EQ(convergence2->GetRequestedDrawingIndex(), convergence->GetDrawingIndex());
  EXPECT_EQ(north2->GetRequestedDrawingIndex(), north->GetDrawingIndex());
  // The convergence overlay was added first and has the lower index, so the two comparisons above
  // cannot pass with the indices swapped.
  EXPECT_GT(north->GetDrawingIndex(), convergence->GetDrawingIndex());
  north2->GetPosition(&x, &y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(north2->GetNeedleType(), CTqTrueNorthOverlay::E_NEEDLE_COMPASS_ROSE);
  EXPECT_EQ(north2->IsDataValid(), 1);

  // A section without "Position" leaves the position unset.
  TqPsetTestFile partial;
  void* loaded = partial.LoadText("[Chart]\n[Convergence_Definition]\nDisplay = true\nEndSect\nEndSect\n");
  CTqConvergenceOverlayStyle unset;
  ASSERT_EQ(unset.ReadFromPset(psetTargetByNameNum(loaded, "Chart", 1)), 1);
  EXPECT_EQ(unset.m_display, 1);
  // The delete value marks a coordinate as not given, which keeps it apart from a real position at
  // 0.
  EXPECT_EQ(unset.m_x, CTqConvergenceOverlay::m_deleteValue);
  CTqTrueNorthOverlayStyle none;
  // The file holds only a convergence section, so the north arrow style finds nothing to read and
  // reports 0.
  EXPECT_EQ(none.ReadFromPset(psetTargetByNameNum(loaded, "Chart", 1)), 0);
}

}  // namespace
