/*
 * Checks what the axes draw, pixel by pixel and text by text, through a device context that
 * records written texts with their position and alignment and can tell whether a pixel was inked.
 * TqDrawAxis gives a base axis hand-set tics and label formats, and TqDecadeAxis gives a log axis
 * a fixed array of tics, so the expected places follow from simple arithmetic. Tics are set after
 * the axis has been created and sized, so that they stand whatever those steps put there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TqAxisTestSupport.h"
#include "TqChart/frame/TqBaseAxis.h"
#include "TqChart/frame/TqCustomAxis.h"
#include "TqChart/frame/TqLogAxis.h"

namespace {

using Def = CTqChartDef;

// A base axis with fixed tics, so that drawing is tested apart from the tic choice.
class TqDrawAxis : public CTqBaseAxis {
 public:
  TqDrawAxis(bool vertical, double min, double max, POINT start, POINT end, LOGFONTA* font,
             Def::EAxisLocation location = Def::E_AXIS_LOCATION_STANDARD) {
    Create(vertical ? Def::E_AXIS_VALUE_AXIS_Y : Def::E_AXIS_VALUE_AXIS_X, "m", min, max, 3, 0, location,
           start, end, font, 12, 7);
    ChangeAxisSize(start, end);
  }
  void SetTics(double first, double last, double step, int minorCount, double minorStep) {
    m_firstTic = first;
    m_lastTic = last;
    m_ticStep = step;
    // Rounded, not cut: 0.3 / 0.1 gives 2.9999999999999996 in doubles, which a plain cast would
    // turn into 2 intervals instead of 3.
    m_ticIntervals = static_cast<int>(std::lround((last - first) / step));
    m_minorTicCount = minorCount;
    m_minorTicStep = minorStep;
  }
  void SetLabelFormat(int chars, int decimals) {
    m_labelChars = chars;
    m_labelDecimals = decimals;
  }
  using CTqBaseAxis::DrawHorizontalAxis;
  using CTqBaseAxis::DrawVerticalAxis;
  using CTqBaseAxis::NumberToScientificText;
  using CTqBaseAxis::NumberToText;
};

TEST(TqAxisDrawTest, LabelTextsForATableOfRanges) {
  LOGFONTA font = TqAxisTestFont();
  TqDrawAxis axis(false, 0, 1, {0, 0}, {100, 0}, &font);
  // chars does not cut a text: with 3, the value 5 still reads "5.00", four characters. In
  // scientific texts decimals counts the digits after the point: 1/3 with 3 gives "3.333e-1", and
  // the exponent has no leading zeros.
  struct Case {
    int chars, decimals;
    double value;
    bool scientific;
    const char* expected;
  } cases[] = {
      {3, 2, 5.0, false, "5.00"},          {6, 1, 12345.0, true, "1.2e+4"},
      {5, 1, -2.5, false, "-2.5"},         {0, 4, 0.0001, false, "0.0001"},
      {0, 0, 100000.0, true, "1e+5"},      {0, 0, 3.0, true, "3e+0"},
      {0, 1, 2.5e-10, true, "2.5e-10"},    {0, 1, -0.00012, true, "-1.2e-4"},
      {0, 2, -1500.0, false, "-1500.00"},  {0, 1, 1e-300, true, "0.0e+0"},  // below single precision
      {0, 3, 1.0 / 3.0, true, "3.333e-1"},
  };
  for (const auto& c : cases) {
    axis.SetLabelFormat(c.chars, c.decimals);
    CString text = c.scientific ? axis.NumberToScientificText(c.value) : axis.NumberToText(c.value);
    text.TrimLeft();
    text.TrimRight();
    EXPECT_STREQ(text.GetString(), c.expected) << c.value;
  }
}

TEST(TqAxisDrawTest, HorizontalAxisTicsLabelsAndUnitRowOnBothSides) {
  // Worked from the axis at y = 300: a tic of 6 ends at 306, the labels start 3 further at 309 and
  // the unit row 12 below that at 321. On the other side the label's 12 pixels come off too: 294,
  // then 294 - 3 - 12 = 279, then 267.
  struct Case {
    Def::EAxisLocation location;
    int ticEnd;    // y of the tic's outer end
    int labelTop;  // y of the labels' top
    int unitRow;
  } cases[] = {
      {Def::E_AXIS_LOCATION_STANDARD, 306, 309, 321},
      {Def::E_AXIS_LOCATION_NOSTANDARD, 294, 279, 267},
  };
  for (const auto& c : cases) {
    LOGFONTA font = TqAxisTestFont();
    TqDrawAxis axis(false, 0, 100, {100, 300}, {500, 300}, &font, c.location);
    axis.SetTics(0, 100, 20, 0, 0);
    axis.SetAxisLabel("Depth");
    TqRecordingDC dc(600, 400);
    axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 1);
    const int inner = c.ticEnd > 300 ? 301 : 299;
    const int outer = c.ticEnd > 300 ? c.ticEnd - 1 : c.ticEnd + 1;
    const int beyond = c.ticEnd > 300 ? c.ticEnd + 1 : c.ticEnd - 1;
    // 100 units over 400 pixels put a tic every 80 pixels; x + 40 is half a step further.
    for (int x = 100; x <= 500; x += 80) {
      EXPECT_TRUE(dc.IsInk(x, inner)) << x;
      EXPECT_TRUE(dc.IsInk(x, outer)) << x;
      EXPECT_FALSE(dc.IsInk(x, beyond)) << x << ": the tic is 6 pixels long";
      EXPECT_FALSE(dc.IsInk(x + 40, inner)) << "no tic between the major tics";
    }
    // x = 300 stands for 50, between two tics, so ink here could come only from a line along the
    // axis.
    EXPECT_FALSE(dc.IsInk(300, 300)) << "the axis line is the frame's, not the axis's";
    const char* labels[] = {"0", "20", "40", "60", "80", "100"};
    for (int i = 0; i < 6; ++i) {
      const TqWrittenText* t = dc.Find(labels[i]);
      ASSERT_NE(t, nullptr) << labels[i];
      EXPECT_EQ(t->x, 100 + 80 * i);
      EXPECT_EQ(t->y, c.labelTop);
      // TA_CENTER is 6 and contains the bit of TA_RIGHT, 2, so both are masked and the result
      // compared whole; a test of the TA_RIGHT bit alone would take centred text for
      // right-aligned.
      EXPECT_EQ(t->align & (TA_CENTER | TA_RIGHT), UINT(TA_CENTER));
    }
    const TqWrittenText* unit = dc.Find("[m]");
    ASSERT_NE(unit, nullptr);
    // The unit ends at the high end of the axis, while the axis label stands at its middle, (100 +
    // 500) / 2.
    EXPECT_EQ(unit->x, 500);
    EXPECT_EQ(unit->y, c.unitRow);
    EXPECT_EQ(unit->align & (TA_CENTER | TA_RIGHT), UINT(TA_RIGHT));
    const TqWrittenText* label = dc.Find("Depth");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x, 300);
    EXPECT_EQ(label->y, c.unitRow);
  }
}

TEST(TqAxisDrawTest, UnitsFollowTheHighEndAndEmptyTextsAreNotWritten) {
  LOGFONTA font = TqAxisTestFont();
  TqDrawAxis axis(false, 100, 0, {100, 300}, {500, 300}, &font);  // descending
  axis.SetTics(0, 100, 20, 0, 0);
  {
    TqRecordingDC dc(600, 400);
    axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 1);
    ASSERT_NE(dc.Find("[m]"), nullptr);
    EXPECT_EQ(dc.Find("[m]")->x, 100) << "the highest value lies at the left end";
    EXPECT_EQ(dc.Find("100")->x, 100);
  }
  {
    TqRecordingDC dc(600, 400);
    axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
    EXPECT_EQ(dc.Find("[m]"), nullptr) << "drawUnits 0";
  }
  {
    axis.SetUnitStr("");
    TqRecordingDC dc(600, 400);
    axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 1);
    EXPECT_EQ(dc.Find("[]"), nullptr);
    EXPECT_EQ(dc.m_texts.size(), 6u) << "only the tic labels: no unit, no empty label";
  }
}

TEST(TqAxisDrawTest, MinorTicsFillIntervalsAndReachPastTheEndTicsInsideTheRange) {
  struct Case {
    double min, max, first, last;
    std::vector<double> minor, none;
  } cases[] = {
      {0, 100, 0, 100, {5, 10, 15, 25, 95}, {}},
      {10, 70, 20, 60, {15, 25, 55, 65}, {10}},
  };
  for (const auto& c : cases) {
    LOGFONTA font = TqAxisTestFont();
    TqDrawAxis axis(false, c.min, c.max, {100, 300}, {500, 300}, &font);
    // The step of 5 divides each interval of 20 into four. In the second case the major tics cover
    // 20 to 60 on an axis from 10 to 70, so 15 and 65 lie outside them but inside the range.
    axis.SetTics(c.first, c.last, 20, 4, 5);
    TqRecordingDC dc(600, 400);
    axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
    auto x = [&](double v) { return axis.GetPosition(v); };
    for (double v : c.minor) {
      EXPECT_TRUE(dc.IsInk(x(v), 302)) << v;
      EXPECT_FALSE(dc.IsInk(x(v), 304)) << v << ": minor tics are 3 pixels long";
    }
    for (double v : c.none) EXPECT_FALSE(dc.IsInk(x(v), 301)) << v;
  }
  // No minor tics to the right of the last tic of the full range.
  LOGFONTA font = TqAxisTestFont();
  TqDrawAxis axis(false, 0, 100, {100, 300}, {500, 300}, &font);
  axis.SetTics(0, 100, 20, 4, 5);
  TqRecordingDC dc(600, 400);
  axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
  for (int x = 501; x < 520; ++x) EXPECT_FALSE(dc.IsInk(x, 301)) << x;
}

TEST(TqAxisDrawTest, VerticalLabelsAreRightAlignedInAColumnBesideTheTics) {
  for (auto location : {Def::E_AXIS_LOCATION_STANDARD, Def::E_AXIS_LOCATION_NOSTANDARD}) {
    LOGFONTA font = TqAxisTestFont();
    // Vertical: start is the top end, end the bottom end.
    TqDrawAxis axis(true, 0, 1000, {200, 50}, {200, 350}, &font, location);
    axis.SetTics(0, 1000, 250, 0, 0);
    axis.SetLabelFormat(5, 0);
    TqRecordingDC dc(600, 400);
    TEXTMETRICA tm{};
    LOGFONTA lf = font;
    CFont f;
    // The axis's font is selected here so that the ascent and the label width are measured in the
    // font the labels use.
    ASSERT_TRUE(f.CreatePointFontIndirect(&lf, &dc));
    CFont* oldFont = dc.SelectObject(&f);
    dc.GetTextMetrics(&tm);
    const int g = axis.HiMetric2DevPoints(&dc, 76);
    const int wide = dc.GetTextExtent(CString(" 1000")).cx;
    axis.DrawVerticalAxis(&dc, 0, 7, 12, 6, 3, 0);
    const bool standard = location == Def::E_AXIS_LOCATION_STANDARD;
    EXPECT_TRUE(dc.IsInk(standard ? 195 : 205, 350)) << "tic at the bottom (value 0), pointing outward";
    EXPECT_FALSE(dc.IsInk(standard ? 205 : 195, 350));
    ASSERT_EQ(dc.m_texts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const TqWrittenText& t = dc.m_texts[i];
      EXPECT_EQ(t.y, 350 - 75 * i + tm.tmAscent / 2) << "baseline half an ascent below the tic";
      // Right-aligned texts grow to the left, so on the far side the column's right edge lies one
      // widest label, " 1000", beyond the tic and its gap.
      EXPECT_EQ(t.x, standard ? 200 - 6 - g : 200 + 6 + g + wide);
      EXPECT_EQ(t.align, UINT(TA_RIGHT | TA_BASELINE));
    }
    // f is destroyed before dc, being declared later, so it has to be out of the DC by then.
    dc.SelectObject(oldFont);
  }
}

TEST(TqAxisDrawTest, DrawNeedsAFontAndRestoresTheDC) {
  TqDrawAxis noFont(false, 0, 100, {100, 300}, {500, 300}, nullptr);
  noFont.SetTics(0, 100, 20, 0, 0);
  TqRecordingDC dc(600, 400);
  EXPECT_EQ(noFont.Draw(&dc, 0, 7, 12, 6, 3, 1), 0);
  EXPECT_TRUE(dc.m_texts.empty());
  EXPECT_FALSE(dc.IsInk(100, 302));

  LOGFONTA font = TqAxisTestFont();
  TqDrawAxis axis(false, 0, 100, {100, 300}, {500, 300}, &font);
  axis.SetTics(0, 100, 20, 0, 0);
  // Mode and font are known before drawing, so a change left behind by Draw shows up below.
  dc.SetBkMode(OPAQUE);
  CFont* before = dc.GetCurrentFont();
  EXPECT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 1), 1);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(dc.GetCurrentFont(), before);
  EXPECT_TRUE(dc.IsInk(100, 302));
  EXPECT_NE(dc.Find("100"), nullptr);
}

TEST(TqAxisDrawTest, GridLinesAtTheMajorTicsOnlyWhenSwitchedOn) {
  LOGFONTA font = TqAxisTestFont();
  const RECT area{100, 50, 500, 300};
  TqDrawAxis horizontal(false, 0, 100, {100, 300}, {500, 300}, &font);
  horizontal.SetTics(0, 100, 20, 0, 0);
  TqDrawAxis vertical(true, 0, 100, {100, 50}, {100, 300}, &font);
  vertical.SetTics(0, 100, 50, 0, 0);
  {
    TqRecordingDC dc(600, 400);
    horizontal.DrawGridAxis(&dc, area);
    vertical.DrawGridAxis(&dc, area);
    // 20 lies at x = 180 and has a grid line; x = 200 stands for 25 and has none. (250, 175) falls
    // between the horizontal axis's tics, so its ink comes from the vertical axis, where 50 lies
    // at y = 175.
    EXPECT_TRUE(dc.IsInk(180, 120));
    EXPECT_FALSE(dc.IsInk(200, 120));
    EXPECT_TRUE(dc.IsInk(250, 175)) << "vertical axis: a line at its middle value";
  }
  horizontal.SetDrawGrid(0);
  vertical.SetDrawGrid(0);
  TqRecordingDC dc(600, 400);
  horizontal.DrawGridAxis(&dc, area);
  vertical.DrawGridAxis(&dc, area);
  for (int x = 100; x < 500; x += 7)
    for (int y = 50; y < 300; y += 5) ASSERT_FALSE(dc.IsInk(x, y)) << x << "," << y;
}

// A log axis with the custom decades 1, 10, 100, 1000 over 1 to 1000.
class TqDecadeAxis : public CTqLogAxis {
 public:
  explicit TqDecadeAxis(LOGFONTA* font) {
    Create(Def::E_AXIS_VALUE_AXIS_LOGX, "", 1, 1000, 4, 0, Def::E_AXIS_LOCATION_STANDARD, {100, 300},
           {400, 300}, font, 12, 7);
    // Three decades over 300 pixels make 100 pixels a decade, so 10 lies at x = 200 and 100 at x =
    // 300.
    ChangeAxisSize({100, 300}, {400, 300});
    double tics[] = {1, 10, 100, 1000};
    SetPrimaryTics(tics, 4, 4);
  }
  using CTqLogAxis::DrawHorizontalAxis;
};

TEST(TqAxisDrawTest, CustomTicsGetDecadeSubdivisionsAndTheirOwnGrid) {
  LOGFONTA font = TqAxisTestFont();
  TqDecadeAxis axis(&font);
  TqRecordingDC dc(600, 400);
  axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
  ASSERT_NE(dc.Find("1"), nullptr) << "the first array element is written at the axis start";
  EXPECT_EQ(dc.Find("1")->x, 100);
  for (double v : {1.0, 10.0, 100.0, 1000.0}) EXPECT_TRUE(dc.IsInk(axis.GetPosition(v), 305)) << v;
  // Multiples of the power of ten at the tic before: steps of 1 after 1, of 10 after 10, of 100
  // after 100. Row 305 is reached by the major tics only.
  for (double v : {2.0, 5.0, 9.0, 20.0, 90.0, 200.0, 900.0}) {
    EXPECT_TRUE(dc.IsInk(axis.GetPosition(v), 302)) << v;
    EXPECT_FALSE(dc.IsInk(axis.GetPosition(v), 305)) << v << " is a minor tic";
  }
  for (int x = 401; x < 420; ++x) EXPECT_FALSE(dc.IsInk(x, 302));

  TqRecordingDC grid(600, 400);
  axis.DrawGridAxis(&grid, RECT{100, 50, 400, 300});
  EXPECT_TRUE(grid.IsInk(200, 100)) << "10 lies a third along";
  // 5 lies between two tics of the array and gets no grid line; the grid follows the array.
  EXPECT_FALSE(grid.IsInk(axis.GetPosition(5.0), 100));
  axis.SetDrawGrid(0);
  TqRecordingDC none(600, 400);
  axis.DrawGridAxis(&none, RECT{100, 50, 400, 300});
  EXPECT_FALSE(none.IsInk(200, 100));
}

TEST(TqAxisDrawTest, CustomTicsAtZeroOrBelowEndWithoutMinorTics) {
  // A value of 0 or below has no power of ten: drawing must still end.
  LOGFONTA font = TqAxisTestFont();
  CTqCustomAxis axis;  // linear without a converter
  axis.Create(Def::E_AXIS_VALUE_AXIS_CUSTOMX, "", -2, 20, 3, 0, Def::E_AXIS_LOCATION_STANDARD, {100, 300},
              {540, 300}, &font, 12, 7);
  // 440 pixels for 22 units make 20 pixels a unit: -0.5 lies at x = 130, 0 at 140 and 7 at 280.
  axis.ChangeAxisSize({100, 300}, {540, 300});
  double tics[] = {-2, -1, 0, 1, 20};
  axis.SetPrimaryTics(tics, 5, 2);
  TqRecordingDC dc(600, 400);
  EXPECT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 0), 1);
  EXPECT_TRUE(dc.IsInk(axis.GetPosition(0.0), 305)) << "the tic at 0";
  EXPECT_FALSE(dc.IsInk(axis.GetPosition(-0.5), 302)) << "no minor tics below 1";
  // The power of ten at 1 is 1, so steps of 1 run on up to the next tic, 20; 7 is drawn on the
  // way, at minor length.
  EXPECT_TRUE(dc.IsInk(axis.GetPosition(7.0), 302)) << "minor tics 2 ... 19 after 1";
  EXPECT_FALSE(dc.IsInk(axis.GetPosition(7.0), 305));
}

}  // namespace
