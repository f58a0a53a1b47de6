/*
 * Checks how a time axis picks its calendar unit, tic step and labels. Axis values are seconds
 * counted from a reference date, and the fixture lays them along a horizontal line at y = 300.
 * Some tests read the chosen type or tics back without drawing; others draw into a TqRecordingDC
 * and look at the recorded texts and inked pixels. Tests that call SetTics fix the tics by hand,
 * so that drawing is judged apart from the tic choice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TqAxisTestSupport.h"
#include "TqChart/frame/TqBaseAxis.h"

namespace {

using Def = CTqChartDef;
constexpr double kDay = 86400.0;

class TqTimeAxis : public CTqBaseAxis {
 public:
  TqTimeAxis(const CTqDateTime& reference, double min, double max, int width = 600, LOGFONTA* font = nullptr,
             Def::EAxisLocation location = Def::E_AXIS_LOCATION_STANDARD) {
    Create(Def::E_AXIS_TIME_AXIS, "s", min, max, 3, 0, location, {0, 300}, {width, 300}, font, 12, 7);
    SetStartTime(&reference);
    ChangeAxisSize({0, 300}, {width, 300});
  }
  // Writes the tic fields directly, bypassing ChangeTimeSecScale. Adding 0.5 rounds the quotient
  // instead of cutting it, so 18 h to 54 h in steps of 6 h gives 6 intervals even if the division
  // falls slightly short.
  void SetTics(double first, double last, double step) {
    m_firstTic = first;
    m_lastTic = last;
    m_ticStep = step;
    m_ticIntervals = static_cast<int>((last - first) / step + 0.5);
    m_minorTicCount = 0;
    m_minorTicStep = 0;
  }
  void SetSpacing(int pixels) { m_minorTicSpacing = pixels; }
  using CTqBaseAxis::ChangeTimeSecScale;
  using CTqBaseAxis::DrawTimeAxis;
};

TEST(TqAxisTimeTest, TypeFollowsTheSpanFromSecondsToCenturies) {
  const CTqDateTime reference(2020, 1, 15, 0, 0, 0, 0);
  auto secondsTo = [&](int y, int m, int d) {
    return (CTqDateTime(y, m, d, 0, 0, 0, 0) - reference).GetTotalSeconds();
  };
  // The dates bracket the switches between types: 36 days after the reference is still a normal
  // axis, 55 days gives months, about two years gives years, 40 years decades and 300 years
  // centuries.
  struct Case {
    double max;
    Def::ETimeAxisType expected;
  } cases[] = {
      {0, Def::E_NORMAL_TIME_AXIS},
      {10 * kDay, Def::E_NORMAL_TIME_AXIS},
      {secondsTo(2020, 2, 20), Def::E_NORMAL_TIME_AXIS},
      {secondsTo(2020, 3, 10), Def::E_MONTH_AXIS},
      {secondsTo(2022, 2, 1), Def::E_YEAR_AXIS},
      {secondsTo(2060, 1, 15), Def::E_DECADE_AXIS},
      {secondsTo(2320, 1, 15), Def::E_CENTURY_AXIS},
  };
  for (const auto& c : cases) {
    TqTimeAxis axis(reference, 0, c.max);
    EXPECT_EQ(axis.GetTimeAxisType(), c.expected) << c.max;
  }
}

TEST(TqAxisTimeTest, TicStepsAreWholeTimeUnitsThatLeaveRoomForTheLabels) {
  // A step must give more room than the label needs, not just as much. Four hours of a day are 100
  // of the 600 pixels: enough for labels of 90, but labels of 100 push the step to six hours.
  struct Case {
    double max;
    int labelWidth, spacing;
    double step;
    int intervals, minorCount;
  } cases[] = {
      {3600, 100, 3, 900, 4, 10},    // 10 minutes would need 600 pixels: 15 minutes
      {60, 50, 3, 10, 6, 10},        // seconds
      {kDay, 100, 3, 21600, 4, 12},  // six hours: 12 subdivisions
      {kDay, 90, 3, 14400, 6, 8},    // four hours: 8 subdivisions
      {30 * kDay, 100, 3, 10 * kDay, 3, 10},
      {0, 100, 3, 0, 1, 0},  // empty range: one interval
  };
  const CTqDateTime reference(2020, 1, 1, 0, 0, 0, 0);
  for (const auto& c : cases) {
    TqTimeAxis axis(reference, 0, c.max);
    axis.SetSpacing(c.spacing);
    axis.ChangeTimeSecScale(c.labelWidth);
    EXPECT_DOUBLE_EQ(axis.GetTicStep(), c.step) << c.max;
    EXPECT_EQ(axis.GetTicIntervals(), c.intervals) << c.max;
    EXPECT_EQ(axis.GetMinorTicCount(), c.minorCount) << c.max;
    // The empty range has a minor count of zero, which must not become a divisor.
    if (c.minorCount > 0) {
      EXPECT_DOUBLE_EQ(axis.GetMinorTicStep(), c.step / c.minorCount);
    }
  }
}

TEST(TqAxisTimeTest, LabelsShowClockTimesAndEachDateOnce) {
  LOGFONTA font = TqAxisTestFont();
  const CTqDateTime reference(2020, 1, 1, 0, 0, 0, 0);
  TqTimeAxis axis(reference, 18 * 3600, 54 * 3600, 600, &font);
  // 36 hours over 600 pixels make 100 pixels per step, so the first midnight, 24 h after the
  // reference, falls at x = 100.
  axis.SetTics(18 * 3600, 54 * 3600, 6 * 3600);
  axis.SetDateDrawing(1);
  TqRecordingDC dc(700, 400);
  axis.DrawTimeAxis(&dc, 0, 7, 12, 6, 3, 0);
  std::vector<std::string> times, dates;
  // Clock times are written at y = 309: the axis at 300, the tic of 6 and 3 more. A text on any
  // other row lands in dates, so a stray one fails that comparison.
  for (const auto& t : dc.m_texts) (t.y == 309 ? times : dates).push_back(t.text);
  EXPECT_EQ(times, (std::vector<std::string>{"18:00", "00:00", "06:00", "12:00", "18:00", "00:00", "06:00"}));
  // The first date carries the year and the later ones drop it; further tics on the same day add
  // no date.
  EXPECT_EQ(dates, (std::vector<std::string>{"2020-01-01", "01-02", "01-03"}));
  ASSERT_NE(dc.Find("01-02"), nullptr);
  EXPECT_EQ(dc.Find("01-02")->x, 100) << "under the midnight tic";
  EXPECT_EQ(dc.Find("01-02")->y, 321);
  EXPECT_TRUE(dc.IsInk(100, 305));

  // A step that is not a whole number of minutes shows seconds.
  TqTimeAxis odd(reference, 0, 90, 600, &font);
  odd.SetTics(0, 90, 90);
  TqRecordingDC dc2(700, 400);
  odd.DrawTimeAxis(&dc2, 0, 7, 12, 6, 3, 0);
  EXPECT_NE(dc2.Find("00:01:30"), nullptr);
}

// The unit and the axis label beyond the tic labels: on a row of their own beyond the clock times
// and, when dates are drawn, beyond the dates too, whatever the tic length; below the axis inside
// the band the coordinate system keeps there, (dates + 1.3 + units) lines and one and a half tics.
TEST(TqAxisTimeTest, UnitAndLabelKeepARowOfTheirOwnBeyondTheTicLabels) {
  struct Case {
    bool standard;
    int dates, charHeight, ticLength;
  } cases[] = {{true, 1, 12, 6}, {true, 1, 12, 3},  {true, 1, 20, 4}, {true, 0, 12, 6},
               {true, 0, 12, 3}, {false, 1, 12, 6}, {false, 0, 12, 6}};
  LOGFONTA font = TqAxisTestFont();
  const CTqDateTime reference(2020, 1, 1, 0, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.standard ? "below" : "above") + ", dates " + std::to_string(c.dates) +
                 ", line " + std::to_string(c.charHeight) + ", tic " + std::to_string(c.ticLength));
    TqTimeAxis axis(reference, 0, 2 * kDay, 600, &font,
                    c.standard ? Def::E_AXIS_LOCATION_STANDARD : Def::E_AXIS_LOCATION_NOSTANDARD);
    axis.SetTics(0, 2 * kDay, 6 * 3600);
    axis.SetDateDrawing(c.dates);
    axis.SetAxisLabel("Time");
    TqRecordingDC dc(700, 600);
    axis.DrawTimeAxis(&dc, 0, 7, c.charHeight, c.ticLength, 3, 1);
    const TqWrittenText* clock = dc.Find("06:00");
    const TqWrittenText* label = dc.Find("Time");
    const TqWrittenText* unit = dc.Find("[s]");
    ASSERT_TRUE(clock && label && unit);
    EXPECT_EQ(unit->y, label->y) << "one row";
    // The outermost row of tic labels, and the label's distance beyond it (rows are written from their top).
    const int outermost = c.dates ? dc.Find("2020-01-01")->y : clock->y;
    const int beyond = c.standard ? label->y - outermost : outermost - label->y;
    EXPECT_GE(beyond, c.charHeight) << "the label crosses the tic labels";
    if (c.standard) {
      // The 2.3 is the 1.3 plus one line for the unit. With dates, a line of 12 and a tic of 6,
      // the band is 3.3 * 12 + 9 = 48.6, cut to 48, so the label may start no lower than y = 336.
      const int band = static_cast<int>((c.dates + 2.3) * c.charHeight + 1.5 * c.ticLength);
      EXPECT_LE(label->y + c.charHeight, 300 + band) << "below the band kept for the axis";
    }
  }
}

// Matches y exactly and keeps the order of writing, so comparing the result with a list also
// checks that order.
std::vector<std::string> TextsOnRow(const TqRecordingDC& dc, int y) {
  std::vector<std::string> texts;
  for (const auto& t : dc.m_texts)
    if (t.y == y) texts.push_back(t.text);
  return texts;
}

TEST(TqAxisTimeTest, MonthAxisLabelsEveryMonthWhenRoomyAndFiltersWhenNarrow) {
  LOGFONTA font = TqAxisTestFont();
  const CTqDateTime reference(2020, 1, 1, 0, 0, 0, 0);
  const double max = (CTqDateTime(2020, 7, 1, 0, 0, 0, 0) - reference).GetTotalSeconds();
  {
    TqTimeAxis axis(reference, 0, max, 1200, &font);
    axis.SetDateDrawing(1);
    ASSERT_EQ(axis.GetTimeAxisType(), Def::E_MONTH_AXIS);
    TqRecordingDC dc(1300, 400);
    ASSERT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 0), 1);
    EXPECT_EQ(TextsOnRow(dc, 309),
              (std::vector<std::string>{"January", "February", "March", "April", "May", "June"}));
    EXPECT_EQ(TextsOnRow(dc, 321).size(), 6u);
    EXPECT_EQ(TextsOnRow(dc, 321)[0], "2020");
    const int april = axis.GetPosition((CTqDateTime(2020, 4, 1, 0, 0, 0, 0) - reference).GetTotalSeconds());
    // Pixel 310 lies 10 below the axis, beyond a tic of 6 but within one of 12.
    EXPECT_TRUE(dc.IsInk(april, 310)) << "month tic of twice the major length: days are drawn";
    EXPECT_FALSE(dc.IsInk(april + 1, 301));
  }
  {
    TqTimeAxis axis(reference, 0, max, 60, &font);  // about 10 pixels a month
    axis.SetDateDrawing(1);
    TqRecordingDC dc(100, 400);
    ASSERT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 0), 1);
    const auto names = TextsOnRow(dc, 309);
    ASSERT_FALSE(names.empty());
    // Of six months a filter of 2 leaves three names, and a filter of 3 or 4 leaves two.
    EXPECT_LT(names.size(), 6u) << "a filter of 2 or more";
    EXPECT_GE(names.size(), 2u) << "the filter is at most 4";
    EXPECT_EQ(names[0], "Jan");
  }
}

TEST(TqAxisTimeTest, DecadeAxisStartsAtTheFloorDecadeAndLabelsInsideMiddlesOnly) {
  LOGFONTA font = TqAxisTestFont();
  const CTqDateTime reference(1985, 1, 1, 0, 0, 0, 0);
  // 36 years over 1800 pixels make about 50 pixels a year. The 1980s have their middle in 1985,
  // where the axis begins, and the 2020s in 2025, past its end, so neither decade gets a label.
  const double max = (CTqDateTime(2021, 1, 1, 0, 0, 0, 0) - reference).GetTotalSeconds();
  TqTimeAxis axis(reference, 0, max, 1800, &font);
  axis.SetDateDrawing(1);
  ASSERT_EQ(axis.GetTimeAxisType(), Def::E_DECADE_AXIS);
  TqRecordingDC dc(1900, 400);
  ASSERT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 0), 1);
  EXPECT_EQ(TextsOnRow(dc, 309), (std::vector<std::string>{"1990 - 99", "2000 - 09", "2010 - 19"}));
  const int y1990 = axis.GetPosition((CTqDateTime(1990, 1, 1, 0, 0, 0, 0) - reference).GetTotalSeconds());
  EXPECT_TRUE(dc.IsInk(y1990, 303));

  // A fresh bitmap keeps the ink of the drawn axis out of the grid check. The probe at y = 100
  // lies inside the grid rectangle, well above the axis line.
  TqRecordingDC grid(1900, 400);
  axis.DrawGridAxis(&grid, RECT{0, 50, 1800, 300});
  EXPECT_TRUE(grid.IsInk(y1990, 100));
  EXPECT_FALSE(grid.IsInk(y1990 + 5, 100));
}

}  // namespace
