// Direction series drawn as arrows: the direction on screen for a table of
// item types, units and angles, the arrow row, thinning, and the chart's
// angle mapping put back after drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqChart/timeseries/TqTSDirOverlay.h"
#include "TqTSTestSupport.h"

namespace {

const COLORREF kGreen = RGB(0, 160, 0);
constexpr double kPi = 3.14159265358979323846;

class TqArrowChart {
 public:
  explicit TqArrowChart(int itemType, int unit) {
    chart.Create(canvas.Window(), CTqChart::E_XY_PLOT, 0, 0, 100, 100, CString("x"), CString("y"), 0, 0);
    overlay = new CTqTSDirOverlay();
    chart.AddOverlay(overlay);
    CTqTSItemDef def;
    def.m_itemType = itemType;
    def.m_unit = unit;
    def.m_unitConvType = 2;
    overlay->SetItemInfo(def);
    CTqPointPresentation* points = overlay->GetPointPresentation();
    points->SetDisplayOn(1);
    points->SetColor(kGreen);
    points->SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
    points->SetSizeIn_mm(12.0f);
    overlay->GetLinePresentation()->SetThicknessIn_mm(20.0f);  // the row 20 mm above the view's lower edge
    overlay->SetMarkerDensity(0.0, 0.0);
  }
  void Set(const std::vector<double>& times, const std::vector<double>& values) {
    overlay->AllocateData(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      overlay->GetTimePtr()[i] = times[i];
      overlay->GetDataPtr()[i] = values[i];
    }
    overlay->SetDeleteValue(-1e-255);
    overlay->SetDataValid(1);
  }
  // The arrow's anchor: its time on the row 20 mm above the view's lower edge.
  POINT Anchor(double time) {
    POINT bottom = TqTSPixel(chart, time, 0.0);
    bottom.y -= overlay->HiMetric2DevPoints(canvas.Dc(), 2000);
    return bottom;
  }

  TqTSCanvas canvas;
  CTqChart chart;
  CTqTSDirOverlay* overlay = nullptr;
};

// The screen direction (x right, y up) of the arrow at anchor: the arrow's
// head is wider than its shaft, so ink more than 0.8 mm off the axis lies on
// the head's side only.
bool PointsTo(TqArrowChart& a, POINT anchor, double dx, double dy) {
  const double mm = a.overlay->HiMetric2DevPoints(a.canvas.Dc(), 100);
  int head = 0, tail = 0;
  for (int x = anchor.x - 40; x <= anchor.x + 40; ++x)
    for (int y = anchor.y - 40; y <= anchor.y + 40; ++y) {
      if (a.canvas.Pixel(x, y) != kGreen) continue;
      const double u = (x - anchor.x) * dx - (y - anchor.y) * dy;
      const double v = (x - anchor.x) * -dy - (y - anchor.y) * dx;
      if (std::fabs(v) < 0.9 * mm) continue;
      (u > 0 ? head : tail) += 1;
    }
  return head > 0 && tail == 0;
}

}  // namespace

TEST(TqTSDirOverlay, ArrowsPointTheWayOfTheirAngles) {
  struct Case {
    int itemType, unit;
    double value;
    double dx, dy;  // expected direction on screen
  };
  const Case cases[] = {
      // Undefined item type: clockwise from north.
      {999, 2401, 0, 0, 1},
      {999, 2401, 90, 1, 0},
      {999, 2401, 180, 0, -1},
      {999, 2401, 270, -1, 0},
      {999, 2400, kPi / 2, 1, 0},
      // Cartesian item types: counter-clockwise from east.
      {100259, 2401, 0, 1, 0},
      {100259, 2401, 90, 0, 1},
      // Current direction: clockwise from north.
      {100099, 2401, 45, std::sqrt(0.5), std::sqrt(0.5)},
      // Wind direction: 270 - a.
      {100003, 2401, 0, 0, -1},
      {100003, 2401, 90, -1, 0},
  };
  for (const Case& c : cases) {
    TqArrowChart a(c.itemType, c.unit);
    a.Set({50}, {c.value});
    a.canvas.Render(a.chart);
    EXPECT_TRUE(PointsTo(a, a.Anchor(50), c.dx, c.dy)) << c.itemType << " " << c.value;
    EXPECT_EQ(a.chart.GetAngleMapping(), CTqChart::E_CARTESIAN) << "mapping put back";
  }
}

TEST(TqTSDirOverlay, AngleMappingByItemType) {
  struct Case {
    int itemType;
    CTqChart::EAngleMappingType want;
  };
  const Case cases[] = {{100259, CTqChart::E_CARTESIAN},       {100444, CTqChart::E_CARTESIAN},
                        {100099, CTqChart::E_NAUTICAL},        {100435, CTqChart::E_NAUTICAL},
                        {100003, CTqChart::E_SOUTH_CLOCKWISE}, {100407, CTqChart::E_SOUTH_CLOCKWISE},
                        {999, CTqChart::E_NORTH_CLOCKWISE}};
  for (const Case& c : cases) {
    CTqTSDirOverlay overlay;
    overlay.SetItemInfo(c.itemType, CString());
    EXPECT_EQ(overlay.GetAngleMappingType(), c.want) << c.itemType;
    if (c.itemType != 999) {
      EXPECT_EQ(overlay.IsDirectionItem(), 1) << c.itemType << " has an angle user unit";
    }
  }
}

TEST(TqTSDirOverlay, ThinningSkippingAndHiddenArrows) {
  const std::vector<double> times = {10, 20, 30, 40, 50, 60, 70, 80};
  const std::vector<double> values = {90, 90, -1e-255, 90, 90, 90, 90, 90};
  struct Case {
    double spacingMm, offsetMm;
    int display;
    int wantMin, wantMax;
  };
  const Case cases[] = {
      {0.0, 2.0, 1, 7, 7},     // every valid value
      {1000.0, 0.0, 1, 1, 1},  // only the first
      {0.0, 0.0, 0, 0, 0},     // points not displayed: nothing
  };
  for (const Case& c : cases) {
    TqArrowChart a(999, 2401);
    a.overlay->GetPointPresentation()->SetSizeIn_mm(3.0f);
    a.overlay->GetPointPresentation()->SetDisplayOn(c.display);
    a.overlay->SetMarkerDensity(c.spacingMm, c.offsetMm);
    a.Set(times, values);
    a.canvas.Render(a.chart);
    int drawn = 0;
    for (double t : times) {
      const POINT p = a.Anchor(t);
      drawn += a.canvas.Near(p.x, p.y, kGreen, 2) ? 1 : 0;
    }
    EXPECT_GE(drawn, c.wantMin) << c.spacingMm;
    EXPECT_LE(drawn, c.wantMax) << c.spacingMm;
  }
  CTqTSDirOverlay overlay;
  double t = 0, v = 0;
  EXPECT_EQ(overlay.DrawArrowSet(nullptr, &t, &v, 1, nullptr, 1.0f, -1e-255), 0);
}

TEST(TqTSDirOverlay, RowMovesToTheOtherSideOnADownwardAxis) {
  TqArrowChart a(999, 2401);
  a.overlay->GetPointPresentation()->SetSizeIn_mm(3.0f);
  a.chart.SetDataArea(0, 0, 100, 100, 0);
  a.chart.GetActiveCoordinateSystem()->SetMinMax2(0, 100, 100, 0);
  a.Set({50}, {90});
  a.canvas.Render(a.chart);
  // The view's first y (0) is now at the top: the row lies 20 mm below it.
  POINT top = TqTSPixel(a.chart, 50, 0);
  const int mm20 = a.overlay->HiMetric2DevPoints(a.canvas.Dc(), 2000);
  EXPECT_TRUE(a.canvas.Near(top.x, top.y + mm20, kGreen, 2));
}

// Arrows at the view's first and last time would be centred on the axes and drawn across them:
// they are left out, while one with room for its half length on both sides is drawn.
TEST(TqTSDirOverlay, ArrowsStayOffTheAxes) {
  for (double angle : {90.0, 270.0, 0.0}) {
    TqArrowChart a(999, 2401);
    a.Set({0, 50, 100}, {angle, angle, angle});
    a.canvas.Render(a.chart);
    const POINT left = TqTSPixel(a.chart, 0, 0), right = TqTSPixel(a.chart, 100, 0);
    int outside = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if ((x <= left.x || x >= right.x) && a.canvas.Pixel(x, y) == kGreen) ++outside;
    EXPECT_EQ(outside, 0) << angle;
    const POINT middle = a.Anchor(50);
    EXPECT_TRUE(a.canvas.Near(middle.x, middle.y, kGreen, 2)) << angle;
  }
}
