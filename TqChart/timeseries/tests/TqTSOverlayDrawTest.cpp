// The time-series overlay drawn into an image: the five series types as
// lines and as filled areas, gaps at delete values, angle wrap-around and
// thinned symbols, probed at the pixels of known world points.
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/timeseries/TqTSOverlay.h"
#include "TqTSTestSupport.h"

namespace {

constexpr double kDel = -1e-255;
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

struct SWorld {
  double x, y;
};

// A chart showing (0, 0)-(100, 100) with one series at the times 10, 30, 50, 70.
class TqSeriesChart {
 public:
  TqSeriesChart() {
    chart.Create(canvas.Window(), CTqChart::E_XY_PLOT, 0, 0, 100, 100, CString("x"), CString("y"), 0, 0);
    overlay = new CTqTSOverlay();
    chart.AddOverlay(overlay);
    overlay->GetLinePresentation()->SetColor(kRed);
  }
  void Set(int type, const std::vector<double>& values, const std::vector<double>& times = {10, 30, 50, 70}) {
    overlay->AllocateData(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      overlay->GetTimePtr()[i] = times[i];
      overlay->GetDataPtr()[i] = values[i];
    }
    overlay->SetDeleteValue(kDel);
    overlay->SetTimeSeriesType(type);
    overlay->SetDataValid(1);
  }
  bool Inked(SWorld p, COLORREF colour = kRed) {
    const POINT px = TqTSPixel(chart, p.x, p.y);
    return canvas.Near(px.x, px.y, colour);
  }

  TqTSCanvas canvas;
  CTqChart chart;
  CTqTSOverlay* overlay = nullptr;
};

}  // namespace

TEST(TqTSOverlayDraw, LinesOfEachSeriesTypeWithGaps) {
  struct Case {
    int type;
    std::vector<double> values;
    std::vector<SWorld> inked;
    std::vector<SWorld> clean;
  };
  const Case cases[] = {
      // Points in time joined; the missing third value breaks the line on both sides.
      {0, {20, 60, kDel, 40}, {{10, 20}, {20, 40}, {30, 60}}, {{40, 60}, {60, 40}, {50, 50}}},
      // Each value joined with the last valid one, from 0 when the first is missing.
      {1, {kDel, 20, kDel, 50}, {{20, 10}, {60, 35}}, {{40, 20}, {10, 20}}},
      // Rising from zero within each step, then down to zero at its end.
      {2, {0, 40, kDel, 20}, {{20, 20}, {30, 10}, {60, 10}, {70, 10}}, {{40, 20}, {50, 10}}},
      // The value at the end of a step held over the step.
      {3, {10, 40, kDel, 20}, {{20, 40}, {10, 25}, {60, 20}, {50, 10}}, {{40, 40}, {40, 20}}},
      // The value at the start of a step held over the step.
      {4, {30, kDel, 60, 10}, {{20, 30}, {30, 15}, {60, 60}, {70, 35}}, {{40, 30}, {40, 60}}},
  };
  for (const Case& c : cases) {
    TqSeriesChart s;
    s.Set(c.type, c.values);
    s.canvas.Render(s.chart);
    for (const SWorld& p : c.inked)
      EXPECT_TRUE(s.Inked(p)) << "type " << c.type << " at " << p.x << "," << p.y;
    for (const SWorld& p : c.clean)
      EXPECT_FALSE(s.Inked(p)) << "type " << c.type << " at " << p.x << "," << p.y;
  }
}

TEST(TqTSOverlayDraw, FilledAreasOfEachSeriesType) {
  struct Case {
    int type;
    double viewY0;
    std::vector<double> values;
    std::vector<SWorld> inked;
    std::vector<SWorld> clean;
  };
  const Case cases[] = {
      {0, 0, {20, 60, kDel, 40}, {{20, 10}, {25, 40}}, {{40, 10}, {60, 10}, {20, 55}}},
      {1, 0, {kDel, 20, kDel, 50}, {{20, 5}, {60, 15}}, {{40, 10}, {20, 18}}},
      // Above a view starting at 5: triangles from zero.
      {2, 5, {0, 40, 40, 40}, {{28, 10}}, {{12, 30}}},
      // Below zero in the view: quadrilaterals from the view's edge up to 0 at the segment start.
      {2, -30, {0, 40, 40, 40}, {{12, -20}, {28, 30}}, {{12, 30}}},
      {3, 0, {10, 40, kDel, 20}, {{20, 35}, {60, 15}}, {{40, 5}}},
      {4, 0, {30, kDel, 60, 10}, {{20, 25}, {60, 55}}, {{40, 5}, {20, 45}}},
  };
  for (const Case& c : cases) {
    TqSeriesChart s;
    s.chart.SetDataArea(0, c.viewY0, 100, 100, 0);
    s.chart.SetView(0, c.viewY0, 100, 100, 1);
    s.overlay->GetLinePresentation()->SetStyle(4);
    s.Set(c.type, c.values);
    s.canvas.Render(s.chart);
    for (const SWorld& p : c.inked)
      EXPECT_TRUE(s.Inked(p)) << "type " << c.type << " at " << p.x << "," << p.y;
    for (const SWorld& p : c.clean)
      EXPECT_FALSE(s.Inked(p)) << "type " << c.type << " at " << p.x << "," << p.y;
  }
}

TEST(TqTSOverlayDraw, AngleSeriesLeaveOutJumpsAcrossTheWrapAround) {
  TqSeriesChart s;
  s.chart.SetDataArea(0, 0, 100, 400, 0);
  s.chart.SetView(0, 0, 100, 400, 1);
  CTqTSItemDef def;
  def.m_unitConvType = 2;
  def.m_unit = 2401;
  s.overlay->SetItemInfo(def);
  // 350 -> 10 crosses north: no line; 10 -> 80 is drawn.
  s.Set(0, {350, 10, 80});
  s.canvas.Render(s.chart);
  EXPECT_FALSE(s.Inked({20, 180}));
  EXPECT_TRUE(s.Inked({40, 45}));
}

TEST(TqTSOverlayDraw, SymbolsAreThinnedByTheMarkerSpacing) {
  std::vector<double> times, values;
  for (int i = 0; i < 10; ++i) {
    times.push_back(5 + 10 * i);
    values.push_back(50);
  }
  struct Case {
    double spacingMm;
    int wantDrawn;
  };
  const Case cases[] = {{0.0, 10}, {1000.0, 1}};
  for (const Case& c : cases) {
    TqSeriesChart s;
    s.overlay->GetLinePresentation()->SetDisplayOn(0);
    CTqPointPresentation* points = s.overlay->GetPointPresentation();
    points->SetDisplayOn(1);
    points->SetColor(kBlue);
    points->SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
    points->SetPointType(CTqChartDef::E_SQUARE);
    points->SetSizeIn_mm(1.5f);
    s.overlay->SetMarkerDensity(c.spacingMm, 0.0);
    s.Set(0, values, times);
    s.canvas.Render(s.chart);
    int drawn = 0;
    for (double t : times) drawn += s.Inked({t, 50}, kBlue) ? 1 : 0;
    EXPECT_EQ(drawn, c.wantDrawn) << c.spacingMm;
    EXPECT_TRUE(s.Inked({5, 50}, kBlue)) << c.spacingMm;
  }
}

TEST(TqTSOverlayDraw, NothingForHiddenPresentationsOrTooFewSteps) {
  TqSeriesChart s;
  s.Set(0, {50});
  s.canvas.Render(s.chart);
  EXPECT_EQ(s.canvas.Count(kRed), 0);
  // After FreeData the arrays are empty: the overlay is not drawn and the count is not trusted.
  s.Set(0, {20, 60, 40, 30});
  s.overlay->FreeData();
  EXPECT_EQ(s.overlay->IsDataValid(), 0);
  s.overlay->SetDataValid(1);
  s.canvas.Render(s.chart);
  EXPECT_EQ(s.canvas.Count(kRed), 0);
}

TEST(TqTSOverlayDraw, InfoGettersFillOnlyWhatIsAsked) {
  CTqTSOverlay overlay;
  overlay.SetTimeAxisInfo(CString("2020-01-01"), CString("00:00:00"), CString("second"), 1400);
  CString date, time;
  LONG unit = 0;
  overlay.GetTimeAxisInfo(&date, &time, nullptr, &unit);
  EXPECT_EQ(std::string(date), "2020-01-01");
  EXPECT_EQ(unit, 1400);
  overlay.GetTimeAxisInfo(nullptr, nullptr, nullptr, nullptr);
  overlay.GetItemInfo(nullptr, nullptr, nullptr, nullptr);
  // Conversion type 1 shows the item type's user unit.
  CTqTSItemDef def;
  def.m_itemType = 100000;
  def.m_unit = 1004;
  overlay.SetItemInfo(def);
  LONG itemUnit = 0;
  CString key;
  overlay.GetItemInfo(nullptr, nullptr, &itemUnit, &key);
  EXPECT_EQ(itemUnit, 1000);
  EXPECT_EQ(std::string(key), "meter");
  def.m_unitConvType = 0;
  overlay.SetItemInfo(def);
  overlay.GetItemInfo(nullptr, nullptr, &itemUnit, nullptr);
  EXPECT_EQ(itemUnit, 1004);
  EXPECT_EQ(std::string(overlay.GetOverlayType()), "Time Series Overlay");
  EXPECT_EQ(std::string(overlay.GetPointPresentation()->GetTitle()), "Points");
  EXPECT_EQ(std::string(overlay.GetLinePresentation()->GetTitle()), "Lines");
}
