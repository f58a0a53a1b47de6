// The time-series scene: four days of tide at a harbour mouth written as a
// data file "timeseries.grd0" (water level, current speed and current
// direction every 30 minutes), read back as a host would through the
// direction overlay list: the water level on the left axis, the current
// speed on the right axis, the current direction as a row of arrows, a legend
// beside the plot and a time indicator at midday of the 12th, which a second
// legend explains with the way the arrows point; written as "timeseries.png"
// and "timeseries.pdf".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/foundation/TqTimeAxisDef.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "TqChart/timeseries/TqTSDirLegendOverlay.h"
#include "TqChart/timeseries/TqTSDirOverlayList.h"
#include "TqChart/timeseries/TqTimeIndicatorOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

// Four days in a picture 960 pixels wide: each tide is about 80 pixels, so the
// curves read (a month would be a solid comb at this width).
constexpr int kSteps = 4 * 48;         // four days of half hours
constexpr double kStepSeconds = 1800;  // 30 minutes
constexpr double kPi = 3.14159265358979323846;

struct STide {
  float level;      // m above chart datum, the lowest tide: all above 0
  float speed;      // m/s
  float direction;  // degrees clockwise from north, towards
};

// A semidiurnal tide with a spring-neap cycle: the current runs in on the
// rising tide and out on the falling one.
STide Tide(int step) {
  const double hours = step * kStepSeconds / 3600.0;
  const double spring = 1.0 + 0.35 * std::cos(2.0 * kPi * hours / (14.77 * 24.0));
  const double phase = 2.0 * kPi * hours / 12.42;
  const double level = 2.0 + 1.2 * spring * std::sin(phase) + 0.1 * std::sin(2.0 * kPi * hours / 24.0);
  const double flow = spring * std::cos(phase);  // > 0 flooding
  STide t;
  t.level = static_cast<float>(level);
  t.speed = static_cast<float>(0.9 * std::fabs(flow) + 0.05);
  t.direction = static_cast<float>(flow >= 0.0 ? 65.0 + 10.0 * flow : 245.0 + 10.0 * flow);
  return t;
}

bool WriteTideFile(const std::string& path) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(1, "Harbour mouth, tide", "tqdemo", 1, 3, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, -1e-35f);
  grdSetEqCalendarAxis(header, "2024-03-10", "00:00:00", 1400, 0.0, kStepSeconds, 0);
  const struct {
    int itemType;
    const char* name;
    int unit;
  } items[3] = {
      {100000, "Water level", 1000}, {100002, "Current speed", 2000}, {100099, "Current direction", 2401}};
  for (int i = 0; i < 3; ++i) {
    GrdItem* item = grdItemD(header, i + 1);
    grdSetItemInfo(header, item, items[i].itemType, items[i].name, items[i].unit, XFIO_FLOAT);
    grdSetItemAxisEqD0(item, 1000);
  }
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  for (int s = 0; ok && s < kSteps; ++s) {
    const STide t = Tide(s);
    ok = grdWriteItemTimeStep(header, file, 0.0, &t.level) == 0 &&
         grdWriteItemTimeStep(header, file, 0.0, &t.speed) == 0 &&
         grdWriteItemTimeStep(header, file, 0.0, &t.direction) == 0;
  }
  if (file) ok = grdFileClose(header, &file) == 0 && ok;
  grdHeaderDestroy(&header);
  return ok;
}

void TimeSeriesScene(CSceneOutput& output) {
  const auto dataFile = output.Path("timeseries.grd0");
  output.Report(WriteTideFile(dataFile.string()), dataFile);

  // What a host keeps: one definition per series, and the axis definitions.
  std::vector<CTqTSItemDef> items(3);
  for (int i = 0; i < 3; ++i) {
    items[i].m_fileName = dataFile.c_str();
    items[i].m_itemNo = i + 1;
  }
  items[0].m_itemName = "Water level";
  items[0].m_linePresentation.SetColor(RGB(20, 70, 200));
  items[0].m_linePresentation.SetThicknessIn_mm(0.4f);
  items[1].m_itemName = "Current speed";
  items[1].m_secondaryYAxis = 1;
  items[1].m_linePresentation.SetColor(RGB(210, 60, 30));
  items[1].m_linePresentation.SetThicknessIn_mm(0.3f);
  // The direction as a row of arrows. A direction item draws no line, and arrows only while its
  // point presentation is displayed: its size is an arrow's length (4 mm), the line thickness
  // the row's height above the plot's lower edge (5 mm), the horizontal spacing the distance
  // from one arrow to the next (6 mm).
  items[2].m_itemName = "Current direction";
  items[2].m_pointPresentation.SetDisplayOn(1);
  items[2].m_pointPresentation.SetColor(RGB(0, 120, 60));
  items[2].m_pointPresentation.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
  items[2].m_pointPresentation.SetSizeIn_mm(4.0f);
  items[2].m_linePresentation.SetThicknessIn_mm(5.0f);
  items[2].m_horizontalSpacing = 6.0;
  CTqTimeAxisDef primary, secondary;

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString(""), CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  CTqTSDirOverlayList list;
  if (!list.AddItemsToChart(&chart, items.data(), 3, &primary, &secondary) || chart.GetOverlayCount() != 3)
    return output.Fail("cannot read " + dataFile.string());
  // The list fits both axes to their series, but a direction item adds -1 to 0 to its axis's
  // extent: the levels, 0.4 to 3.7 m, would get an axis from -1 m. The level axis takes the
  // range of the curves on it instead, which AddItemsToChart has put into their definitions.
  double y0 = 0.0, y1 = 0.0, s0 = 0.0, s1 = 0.0;
  bool anyCurve = false;
  for (const CTqTSItemDef& item : items) {
    if (item.m_secondaryYAxis || item.IsDirectionItem()) continue;
    y0 = anyCurve ? std::min(y0, item.m_min) : item.m_min;
    y1 = anyCurve ? std::max(y1, item.m_max) : item.m_max;
    anyCurve = true;
  }
  list.GetSecondaryYExtent(s0, s1);
  // Both axes keep the same bands: below the data a tenth of the plot for the arrow row, so
  // that arrows and curves do not cross, and above it a twentieth, so that the peaks stay off
  // the frame.
  const double band = 0.1 / 0.85, headroom = 0.05 / 0.85;
  const double levelLow = y0 - band * (y1 - y0), levelHigh = y1 + headroom * (y1 - y0);
  chart.SetDataArea(list.GetTMin(), levelLow, list.GetTMax(), levelHigh, 0);
  chart.SetView(list.GetTMin(), levelLow, list.GetTMax(), levelHigh, 1);
  if (CTqCoordinateSystem* second = chart.GetCoordinateSystemByNum(1))
    second->SetMinMax2(list.GetTMin(), list.GetTMax(), s0 - band * (s1 - s0), s1 + headroom * (s1 - s0));
  SetAxisTitles(chart, "Time", "Water level");
  if (CTqCoordinateSystem* second = chart.GetCoordinateSystemByNum(1)) {
    second->SetAxisLabel(CTqChartDef::E_AXIS_VALUE_AXIS_Y, "Current speed");
    second->SetUnitStr(CTqChartDef::E_AXIS_VALUE_AXIS_Y, "m/s");
  }
  chart.SetTitle(CString("Harbour mouth, 10 to 13 March 2024"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);

  auto* legend = new CTqTSDirLegendOverlay();
  chart.AddOverlay(legend);
  legend->AddItems(items.data(), 3);
  legend->SetDataValid(1);

  // A time indicator: a black line across the plot at a time of the host's choosing (the time
  // an animation shows, a forecast's start); here midday of the 12th.
  const CTqDateTime shown(2024, 3, 12, 12, 0, 0, 0);
  auto* indicator = new CTqTimeIndicatorOverlay();
  chart.AddOverlay(indicator);
  indicator->SetTimeStart(CTqDateTime(0.0));  // world x 0 of a calendar chart
  indicator->SetTimeNow(shown);
  indicator->SetDataValid(1);

  // What the line and the arrows mean, in a legend below the series': the way the arrows point
  // in its heading, which wraps, and the indicator's time. A current direction is the way the
  // water flows, clockwise from north, and its arrow points that way with north up.
  CTqSegmentPresentation indicatorSample(0.5f, 0, "", "", RGB(0, 0, 0), 1);
  auto* marks = new CTqSymbolLegendOverlay("Arrows point the way the current flows, north up",
                                           CTqAttachedOverlay::E_RECT_RIGHT_OF);
  marks->AddSymbol(&indicatorSample, "Time indicator, " + shown.Format("%d %b %H:%M"));
  marks->SetStackAttachedOverlays(1);
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  marks->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  chart.AddOverlay(marks);
  marks->SetDataValid(1);

  const auto png = output.Path("timeseries.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("timeseries.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
}

}  // namespace

TQ_DEMO_SCENE("timeseries", 60, TimeSeriesScene);
