// The tape measure on a chart in a view: lengths against PROJ's geodesic
// routines, the label's side and text, the refused run and the clean erase.
#include <geodesic.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqTapeMeasureOverlay.h"
#include "TqLegendScene.h"
#include "TqMapViewScene.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {

constexpr int kSize = 300;

using namespace tqmaptest;

class ProbedTape : public CTqTapeMeasureOverlay {
 public:
  CString LabelText() const { return _LabelText(); }
};

class TapeScene : public MapViewScene {
 public:
  TapeScene(ProbedTape* tape, double x0, double y0, double x1, double y1)
      : MapViewScene(tape, kSize, x0, y0, x1, y1) {}
};

// Clicks at the points after the first; the mouse rests on the last.
void Measure(ProbedTape* tape, CView* view, const std::vector<CPoint>& points) {
  tape->Initialize(view, 0, points[0]);
  for (size_t i = 1; i < points.size(); ++i) {
    tape->Update(0, points[i]);
    if (i + 1 < points.size()) tape->AddPoint(points[i]);
  }
  tape->Update(0, points.back());  // the drawing that shows every vertex
}

// The length of a polyline on a UTM map is the sum of its geodesics on WGS 84.
TEST(TqTapeMeasureOverlayTest, GeodesicLengthMatchesProj) {
  auto* tape = new ProbedTape();
  tape->SetMapProjection("UTM-32");
  TapeScene scene(tape, 400000.0, 6000000.0, 600000.0, 6200000.0);
  const std::vector<CPoint> points = {CPoint(60, 240), CPoint(230, 70), CPoint(250, 200)};
  Measure(tape, scene.View(), points);
  geod_geodesic g;
  geod_init(&g, 6378137.0, 1.0 / 298.257223563);
  const CTqMapProjection utm("UTM-32");
  double expected = 0.0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const CTqPoint a = World(*tape, points[i]), b = World(*tape, points[i + 1]);
    double lon1, lat1, lon2, lat2, s12 = 0;
    utm.Proj2Geo(a.x, a.y, &lon1, &lat1);
    utm.Proj2Geo(b.x, b.y, &lon2, &lat2);
    geod_inverse(&g, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
    expected += s12;
  }
  ASSERT_GT(expected, 100000.0);
  EXPECT_NEAR(tape->GetDistance(), expected, 1e-3);
  // The grid distance differs from the geodesic by the UTM scale factor.
  EXPECT_GT(std::fabs(tape->GetDistance() -
                      std::hypot(World(*tape, points[0]).x - World(*tape, points[1]).x,
                                 World(*tape, points[0]).y - World(*tape, points[1]).y) -
                      std::hypot(World(*tape, points[1]).x - World(*tape, points[2]).x,
                                 World(*tape, points[1]).y - World(*tape, points[2]).y)),
            10.0);
  tape->Finalize();
  EXPECT_EQ(tape->GetDistance(), 0.0);
}

// In a local projection lengths are Euclidean, in metres, labelled in the
// spatial item's user unit; a whole run leaves the picture as it was.
TEST(TqTapeMeasureOverlayTest, LocalRunLabelsAndErasesCleanly) {
  auto* tape = new ProbedTape();
  tape->SetMapProjection(CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_DEFAULT));
  TapeScene scene(tape, 0.0, 0.0, 3000.0, 3000.0);
  const std::vector<COLORREF> before = scene.Pixels();
  const CPoint a(60, 150), b(200, 150);
  Measure(tape, scene.View(), {a, b});
  const double length = World(*tape, b).x - World(*tape, a).x;
  EXPECT_NEAR(tape->GetDistance(), length, 1e-9);
  CString expected;
  expected.Format(" %.3lf [m] ", length);
  EXPECT_EQ(tape->LabelText(), expected);
  // A host that shows lengths in kilometres gets the label in kilometres.
  ASSERT_EQ(qtySetItemUserUnit(100187, 1001), 1);
  tape->SetSpatialItem(100187);
  expected.Format(" %.3lf [km] ", length / 1000.0);
  EXPECT_EQ(tape->LabelText(), expected);
  qtySetItemUserUnit(100187, 1000);
  EXPECT_NE(scene.Pixels(), before);
  tape->Update(0, CPoint(150, 80));
  tape->Update(0, CPoint(40, 250));
  tape->Finalize();
  EXPECT_EQ(scene.Pixels(), before) << "label or line left behind";
}

struct SideCase {
  const char* name;
  CPoint to;          // the mouse, from (150, 150)
  bool right, above;  // where the label lies from the mouse
};

// The label lies ahead of the last segment, as seen from the mouse.
TEST(TqTapeMeasureOverlayTest, LabelSideFollowsTheDirection) {
  const SideCase cases[] = {{"east", CPoint(220, 150), true, true},
                            {"north", CPoint(150, 80), false, true},
                            {"west", CPoint(80, 150), false, true},
                            {"south", CPoint(150, 220), true, false},
                            {"south_west", CPoint(90, 210), false, false}};
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* tape = new ProbedTape();
    tape->SetMapProjection(CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_DEFAULT));
    tape->SetLabelStyle(true, false);
    TapeScene scene(tape, 0.0, 0.0, 3000.0, 3000.0);
    Measure(tape, scene.View(), {CPoint(150, 150), c.to});
    // The label alone, drawn on white.
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kSize, kSize);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kSize, kSize, RGB(255, 255, 255));
    tape->DrawDistance(&dc, c.to);
    CRect paint(kSize, kSize, -1, -1);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (tqlegendtest::IsPaint(dc.GetPixel(x, y))) {
          paint.left = std::min<LONG>(paint.left, x);
          paint.top = std::min<LONG>(paint.top, y);
          paint.right = std::max<LONG>(paint.right, x);
          paint.bottom = std::max<LONG>(paint.bottom, y);
        }
    dc.SelectObject(old);
    ASSERT_LE(paint.left, paint.right);
    if (c.right)
      EXPECT_GT(paint.left, c.to.x);
    else
      EXPECT_LT(paint.right, c.to.x);
    if (c.above)
      EXPECT_LT(paint.bottom, c.to.y);
    else
      EXPECT_GT(paint.top, c.to.y);
    tape->Finalize();
  }
}

// Without a projection a run digitises and draws nothing.
TEST(TqTapeMeasureOverlayTest, RunWithoutProjectionIsRefused) {
  auto* tape = new ProbedTape();
  TapeScene scene(tape, 0.0, 0.0, 3000.0, 3000.0);
  const std::vector<COLORREF> before = scene.Pixels();
  Measure(tape, scene.View(), {CPoint(60, 150), CPoint(200, 150)});
  EXPECT_EQ(tape->GetPolygon(), nullptr);
  EXPECT_EQ(tape->GetDistance(), 0.0);
  EXPECT_EQ(scene.Pixels(), before);
  tape->Finalize();
}

TEST(TqTapeMeasureOverlayTest, SettingsKeepWhatTheyRefuse) {
  ProbedTape tape;
  EXPECT_EQ(tape.GetOverlayType(), CString("Tape Measure Overlay"));
  tape.SetMapProjection("UTM-32");
  const CTqMapProjection* first = tape.GetMapProjection();
  tape.SetMapProjection("UTM-32");
  EXPECT_EQ(tape.GetMapProjection(), first);
  tape.SetMapProjection("UTM-33");
  EXPECT_NE(tape.GetMapProjection(), nullptr);
  EXPECT_EQ(tape.GetSpatialItem(), 100183);
  tape.SetSpatialItem(100157);  // an angle
  EXPECT_EQ(tape.GetSpatialItem(), 100183);
  tape.SetSpatialItem(100187);  // a length
  EXPECT_EQ(tape.GetSpatialItem(), 100187);
  CString unit;
  tape.GetUserUnit(unit);
  EXPECT_EQ(unit, CString("m"));
}

}  // namespace
