// The time indicator: a vertical line at the seconds between the start and
// the current time, only once both are given.
#include <gtest/gtest.h>

#include "TqChart/timeseries/TqTimeIndicatorOverlay.h"
#include "TqTSTestSupport.h"

// Exercises the time overlay on a chart whose x axis spans one day in seconds, 0 to 86400, so a
// time offset is directly a world x. The tests attach the overlay, feed it times, render into a
// white canvas and look for black pixels at points mapped through the chart's coordinate system.
TEST(TqTimeIndicator, LineAtTheCurrentTime) {
  struct Case {
    bool start, now;
    int nowHour;
    bool wantLine;
  };
  // The probe below is fixed at 21600 = 6 * 3600, so a row that expects a line needs nowHour 6.
  const Case cases[] = {
      {true, true, 6, true},
      {false, true, 6, false},
      {true, false, 6, false},
  };
  for (const Case& c : cases) {
    TqTSCanvas canvas;
    CTqChart chart;
    chart.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 86400, 10, CString("t"), CString("y"), 0, 0);
    chart.SetDrawGrid(0);
    auto* indicator = new CTqTimeIndicatorOverlay();
    chart.AddOverlay(indicator);
    indicator->SetDataValid(1);
    if (c.start) indicator->SetTimeStart(CTqDateTime(2020, 1, 1, 0, 0, 0, 0));
    if (c.now) indicator->SetTimeNow(CTqDateTime(2020, 1, 1, c.nowHour, 0, 0, 0));
    canvas.Render(chart);
    const POINT at = TqTSPixel(chart, 21600.0, 5.0);
    // Noon must stay free of black in every case, which catches a line drawn at the wrong time.
    const POINT off = TqTSPixel(chart, 43200.0, 5.0);
    EXPECT_EQ(canvas.Near(at.x, at.y, RGB(0, 0, 0)), c.wantLine);
    EXPECT_FALSE(canvas.Near(off.x, off.y, RGB(0, 0, 0)));
    if (c.start && c.now) {
      EXPECT_NEAR(indicator->GetOffset(), 21600.0, 1e-6);
    }
  }
}

TEST(TqTimeIndicator, EarlierThanStartIsClippedAndZoomKeepsTheTime) {
  TqTSCanvas canvas;
  CTqChart chart;
  chart.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 86400, 10, CString("t"), CString("y"), 0, 0);
  chart.SetDrawGrid(0);
  auto* indicator = new CTqTimeIndicatorOverlay();
  chart.AddOverlay(indicator);
  indicator->SetDataValid(1);
  indicator->SetTimeStart(CTqDateTime(2020, 1, 1, 0, 0, 0, 0));
  // Six hours before the start gives -21600, left of the axis minimum 0.
  indicator->SetTimeNow(CTqDateTime(2019, 12, 31, 18, 0, 0, 0));
  EXPECT_NEAR(indicator->GetOffset(), -21600.0, 1e-6);
  const COLORREF black = RGB(0, 0, 0);
  canvas.Render(chart);
  // A baseline rather than zero, since other chart parts may be black too; Render clears the
  // canvas, so counts don't accumulate.
  const int withoutLine = canvas.Count(black);
  indicator->SetTimeNow(CTqDateTime(2020, 1, 1, 6, 0, 0, 0));
  canvas.Render(chart);
  EXPECT_GT(canvas.Count(black), withoutLine);
  // Zoomed in around 6:00 the line stays at that time.
  chart.SetView(18000, 0, 25200, 10, 1);
  canvas.Render(chart);
  // Mapped again after zooming to 5:00-7:00, where 21600 lies midway between 18000 and 25200.
  const POINT at = TqTSPixel(chart, 21600.0, 5.0);
  EXPECT_TRUE(canvas.Near(at.x, at.y, black));
}
