/*
 * Checks the logarithmic, custom and manual axes: how each maps values to pixels and back, where
 * its tics come from, and what it does with ranges it cannot use as given. Most tests build an
 * axis through TqOpenAxis, change its range, converter or intervals, and read the result through
 * getters or from a TqRecordingDC. A custom axis works through a CTqConvert object, which supplies
 * both the mapping and, once enabled, the tics. The last test asks the coordinate system for each
 * kind of axis and checks the class it gets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqAxisTestSupport.h"
#include "TqChart/frame/TqConvert.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqCustomAxis.h"
#include "TqChart/frame/TqLogAxis.h"
#include "TqChart/frame/TqManualAxis.h"

namespace {

using Def = CTqChartDef;

// Makes the scale and drawing calls of an axis class callable from the tests and leaves the axis
// created and sized. The this-> is required because the base depends on the template parameter, so
// plain names would not be looked up in it.
template <class Axis>
class TqOpenAxis : public Axis {
 public:
  TqOpenAxis(Def::EAxisType type, double min, double max, POINT start, POINT end, LOGFONTA* font = nullptr) {
    this->Create(type, "", min, max, 3, 0, Def::E_AXIS_LOCATION_STANDARD, start, end, font, 12, 7);
    this->ChangeAxisSize(start, end);
  }
  using Axis::ChangeScale;
  using Axis::DrawHorizontalAxis;
  using Axis::DrawVerticalAxis;
  using Axis::NumberToPosH;
};

TEST(TqLogAxisTest, RangesOfZeroOrBelowBecomePositive) {
  // In these cases a minimum of zero or below becomes 0.001, and a maximum of zero or below
  // becomes 100 times the minimum: 0.001 gives 0.1, and 2 gives 200.
  struct Case {
    double min, max, expectedMin, expectedMax;
  } cases[] = {
      {0, 0, 0.001, 0.1},
      {-5, 10, 0.001, 10},
      {2, -1, 2, 200},
  };
  for (const auto& c : cases) {
    CTqLogAxis axis;
    axis.Create(Def::E_AXIS_VALUE_AXIS_LOGX, "", c.min, c.max, 3, 0, Def::E_AXIS_LOCATION_STANDARD, {0, 0},
                {100, 0}, nullptr, 12, 7);
    EXPECT_DOUBLE_EQ(axis.GetMin(), c.expectedMin) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(axis.GetMax(), c.expectedMax) << c.min << ".." << c.max;
  }
  CTqLogAxis axis;
  axis.Create(Def::E_AXIS_VALUE_AXIS_LOGX, "", 1, 10, 3, 0, Def::E_AXIS_LOCATION_STANDARD, {0, 0}, {100, 0},
              nullptr, 12, 7);
  // The minimum of 0 is replaced by 0.001, which is above the maximum of 0.0001. The two are then
  // stored in order and the axis is marked descending.
  axis.ChangeMinMax(0, 0.0001, 3, 0);
  EXPECT_DOUBLE_EQ(axis.GetMin(), 0.0001);
  EXPECT_DOUBLE_EQ(axis.GetMax(), 0.001);
  EXPECT_EQ(axis.IsDescending(), 1) << "the replaced minimum lies above the given maximum";
  EXPECT_DOUBLE_EQ(axis.Convert(0.0), -100.0);
}

TEST(TqLogAxisTest, DecadeTicsOfTheCreatedRangeAreKeptAfterAZoom) {
  CTqLogAxis axis;
  axis.Create(Def::E_AXIS_VALUE_AXIS_LOGX, "", 1, 1000, 3, 0, Def::E_AXIS_LOCATION_STANDARD, {0, 0}, {300, 0},
              nullptr, 12, 7);
  int count = 0, limit = 0;
  const double* tics = axis.GetPrimaryTics(count, limit);
  ASSERT_EQ(count, 12);
  // The limit is the number of tics that must lie inside the range for the set to be used. Ten of
  // the twelve lie in 1..1000, which is enough; after the zoom to 20..30 there is just one.
  EXPECT_EQ(limit, 6);
  const double expected[] = {0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(tics[i], expected[i], 1e-12 * expected[i]);
  EXPECT_EQ(axis.AreCustomTicsUsed(), 1);
  axis.ChangeMinMax(20, 30, 3, 0);
  axis.GetPrimaryTics(count, limit);
  EXPECT_EQ(count, 12) << "not rebuilt";
  EXPECT_EQ(axis.AreCustomTicsUsed(), 0) << "only 20 lies inside 20..30";
}

TEST(TqLogAxisTest, MapsDecadesLinearlyAndBack) {
  for (bool vertical : {false, true}) {
    const POINT start = vertical ? POINT{0, 0} : POINT{0, 0};
    const POINT end = vertical ? POINT{0, 200} : POINT{200, 0};
    TqOpenAxis<CTqLogAxis> axis(vertical ? Def::E_AXIS_VALUE_AXIS_LOGY : Def::E_AXIS_VALUE_AXIS_LOGX, 1, 100,
                                start, end);
    // Two decades over 200 pixels make 100 pixels a decade, so 10 sits in the middle and the root
    // of 10 a quarter of the way along. Vertical pixels count downward, so there 1 is at 200 and
    // the quarter point at 150.
    EXPECT_EQ(axis.GetPosition(10.0), 100);
    EXPECT_EQ(axis.GetPosition(1.0), vertical ? 200 : 0);
    EXPECT_DOUBLE_EQ(axis.GetDecimalPosition(std::sqrt(10.0)), vertical ? 150.0 : 50.0);
    EXPECT_NEAR(axis.GetValue(vertical ? 50.0 : 150.0), std::pow(10.0, 1.5), 1e-9);
    // The same check with int arguments, to cover the pixel overload beside the one for doubles.
    EXPECT_NEAR(axis.GetValue(vertical ? 50 : 150), std::pow(10.0, 1.5), 1e-9);
  }
}

// A converter of square roots, with tics 1, 2, 3 when asked.
class TqRootConvert : public CTqConvert {
 public:
  double Convert(double v) override { return std::sqrt(v); }
  double InvConvert(double v) override { return v * v; }
  // Points m_tics at the array inside this object, so the tics are valid as long as the converter
  // lives. The limit of 2 asks for at least two of the three inside the range.
  void CreateDefaultTics() override {
    m_tics = m_values;
    m_ticCount = 3;
    m_ticLimit = 2;
  }
  double RangeMin() const { return m_min; }
  double RangeMax() const { return m_max; }

 private:
  double m_values[3] = {1, 2, 3};
};

// 0 to 50 over the pixels 10 to 210: 4 pixels per unit.
TEST(TqCustomAxisTest, WithoutAConverterItIsALinearAxis) {
  TqOpenAxis<CTqCustomAxis> custom(Def::E_AXIS_VALUE_AXIS_CUSTOMX, 0, 50, {10, 0}, {210, 0});
  // Offsets are rounded by adding 0.5 and cutting: 7.3 gives 29.2, then 29.7, then 29, so pixel
  // 39. The decimal position keeps the unrounded 39.2.
  const struct {
    double value;
    int position;
  } positions[] = {{0.0, 10}, {7.3, 39}, {25.0, 110}, {50.0, 210}, {-2.5, 1}};  // offset -9.5 truncates to -9
  for (const auto& c : positions) {
    EXPECT_EQ(custom.GetPosition(c.value), c.position) << c.value;
    EXPECT_DOUBLE_EQ(custom.GetDecimalPosition(c.value), 10 + 4 * c.value) << c.value;
  }
  EXPECT_DOUBLE_EQ(custom.GetValue(7), -0.75);
  EXPECT_DOUBLE_EQ(custom.GetValue(110.0), 25.0);
  EXPECT_DOUBLE_EQ(custom.Convert(9.0), 9.0);

  // Labels 40 px wide: five intervals of 10 would fill the 200 px exactly,
  // so the step is 20 with tics 0, 20, 40 and 80 px per interval (10 minor).
  custom.ChangeScale(40, 24);
  EXPECT_DOUBLE_EQ(custom.GetTicStep(), 20.0);
  EXPECT_DOUBLE_EQ(custom.GetFirstTic(), 0.0);
  EXPECT_DOUBLE_EQ(custom.GetLastTic(), 40.0);
  EXPECT_EQ(custom.GetTicIntervals(), 2);
  EXPECT_EQ(custom.GetMinorTicCount(), 10);
  EXPECT_DOUBLE_EQ(custom.GetMinorTicStep(), 2.0);

  // A descending vertical range keeps the linear mapping of the base axis.
  TqOpenAxis<CTqCustomAxis> vertical(Def::E_AXIS_VALUE_AXIS_CUSTOMY, 50, 0, {0, 20}, {0, 220});
  // On an ascending vertical axis the smaller value would be at the bottom, pixel 220; descending
  // puts 0 at the top.
  EXPECT_EQ(vertical.GetPosition(0.0), 20);
  EXPECT_EQ(vertical.GetPosition(50.0), 220);
  EXPECT_DOUBLE_EQ(vertical.GetValue(120), 25.0);
}

TEST(TqCustomAxisTest, MapsThroughTheConverterAndTakesItsTics) {
  TqRootConvert convert;
  TqOpenAxis<CTqCustomAxis> axis(Def::E_AXIS_VALUE_AXIS_CUSTOMX, 0, 4, {0, 0}, {200, 0});
  axis.SetConvertObject(&convert);
  // The constructor sized the axis before it had a converter. Sizing it again spreads the roots 0
  // to 2 over 200 pixels, 100 pixels per unit of root, so pixel 150 stands for 1.5 squared, 2.25.
  axis.ChangeAxisSize({0, 0}, {200, 0});
  EXPECT_EQ(axis.GetPosition(1.0), 100) << "sqrt(1) is half of sqrt(4)";
  EXPECT_NEAR(axis.GetValue(150.0), 2.25, 1e-12);
  int count = 0, limit = 0;
  EXPECT_EQ(axis.GetPrimaryTics(count, limit), nullptr) << "custom tics stay off until enabled";

  convert.EnableCustomTics(1);
  // The converter is attached again because custom tics were still off the first time. The range
  // checks below show that the axis has passed its 0..4 to the converter.
  axis.SetConvertObject(&convert);
  EXPECT_EQ(convert.RangeMin(), 0.0);
  EXPECT_EQ(convert.RangeMax(), 4.0);
  const double* tics = axis.GetPrimaryTics(count, limit);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(tics[2], 3.0);
  EXPECT_EQ(limit, 2);
  EXPECT_EQ(axis.AreCustomTicsUsed(), 1);
  axis.ChangeMinMax(2.5, 10, 3, 0);
  EXPECT_EQ(axis.AreCustomTicsUsed(), 0) << "only 3 lies inside 2.5..10";
}

// Offers custom tics but returns none: the axis falls back to its decades.
class TqEmptyConvert : public CTqConvert {};

TEST(TqCustomAxisTest, AConverterWithoutTicsGivesDecadesOrNothingForANonPositiveRange) {
  TqEmptyConvert convert;
  convert.EnableCustomTics(1);
  TqOpenAxis<CTqCustomAxis> axis(Def::E_AXIS_VALUE_AXIS_CUSTOMX, 1, 1000, {0, 0}, {300, 0});
  axis.SetConvertObject(&convert);
  int count = 0, limit = 0;
  axis.GetPrimaryTics(count, limit);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(limit, 6);

  // Decades need a positive range, so this axis gets an empty set. The use flag is checked too,
  // because a base axis counts an empty set with limit 0 as used.
  TqOpenAxis<CTqCustomAxis> negative(Def::E_AXIS_VALUE_AXIS_CUSTOMX, -10, 0, {0, 0}, {300, 0});
  negative.SetConvertObject(&convert);
  negative.GetPrimaryTics(count, limit);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(negative.AreCustomTicsUsed(), 0);
}

TEST(TqCustomAxisTest, ARangeOfZeroOrBelowLaysOutAndDrawsWithoutLooping) {
  // The first two ranges have no length even after the root is taken. The other two reach zero or
  // below, where decades cannot be built, and use the converter without tics to force that
  // fallback.
  struct Case {
    double min, max;
    bool decadeFallback;
  } cases[] = {{0, 0, false}, {5, 5, false}, {-10, 0, true}, {-3, -3, true}};
  for (const auto& c : cases) {
    LOGFONTA font = TqAxisTestFont();
    TqRootConvert root;
    TqEmptyConvert empty;
    CTqConvert* convert = c.decadeFallback ? static_cast<CTqConvert*>(&empty) : &root;
    convert->EnableCustomTics(1);
    TqOpenAxis<CTqCustomAxis> axis(Def::E_AXIS_VALUE_AXIS_CUSTOMX, c.min, c.max, {100, 300}, {500, 300},
                                   &font);
    axis.SetConvertObject(convert);
    axis.ChangeAxisSize({100, 300}, {500, 300});
    axis.ChangeZoom(12, 7);
    TqRecordingDC dc(600, 400);
    // Coming back from layout and drawing is the main point here: a loop advancing by a zero step
    // would hang the test.
    EXPECT_EQ(axis.Draw(&dc, 0, 7, 12, 6, 3, 1), 1) << c.min << ".." << c.max;
    axis.DrawGridAxis(&dc, RECT{100, 50, 500, 300});
  }
}

TEST(TqManualAxisTest, TicsFollowTheFixedIntervalForATableOfRanges) {
  // Tics are multiples of the interval inside the range, so 0..95 ends at 90. An interval of 10
  // over 0..100000 would give 10000 intervals; the step grows to 100 and leaves 1000. The minor
  // step is the step divided by the minor count, as in 0.25 / 5 = 0.05.
  struct Case {
    double interval;
    int minor;
    double min, max;
    int intervals;
    double first, last, step, minorStep;
    int minorCount;
  } cases[] = {
      {10, 10, 0, 95, 9, 0, 90, 10, 1, 10},       {10, 10, 0, 100000, 1000, 0, 100000, 100, 10, 10},
      {10, 10, 5, 15, 1, 5, 15, 10, 0, 0},         // one multiple inside: end to end
      {10, 10, 0.5, 0.7, 1, 0.5, 0.7, 0.2, 0, 0},  // none inside: still both ends
      {0.25, 5, -1, 1, 8, -1, 1, 0.25, 0.05, 5},
  };
  for (const auto& c : cases) {
    TqOpenAxis<CTqManualAxis> axis(Def::E_AXIS_VALUE_AXIS_MANUAL_X, c.min, c.max, {0, 0}, {400, 0});
    axis.SetIntervals(c.interval, c.minor);
    axis.ChangeScale(0, 0);
    const std::string name = std::to_string(c.min) + ".." + std::to_string(c.max);
    EXPECT_EQ(axis.GetTicIntervals(), c.intervals) << name;
    EXPECT_NEAR(axis.GetFirstTic(), c.first, 1e-9) << name;
    EXPECT_NEAR(axis.GetLastTic(), c.last, 1e-9) << name;
    EXPECT_NEAR(axis.GetTicStep(), c.step, 1e-9) << name;
    EXPECT_NEAR(axis.GetMinorTicStep(), c.minorStep, 1e-9) << name;
    EXPECT_EQ(axis.GetMinorTicCount(), c.minorCount) << name;
  }
}

TEST(TqManualAxisTest, AnIntervalWiderThanTheRangeStillDrawsBothEnds) {
  LOGFONTA font = TqAxisTestFont();
  TqOpenAxis<CTqManualAxis> axis(Def::E_AXIS_VALUE_AXIS_MANUAL_X, 0.5, 0.7, {100, 300}, {500, 300}, &font);
  // The interval is still the default of 10, so no multiple falls inside the range and the tics
  // come from its two ends.
  axis.ChangeMinMax(0.5, 0.7, 3, 1);
  axis.ChangeScale(0, 0);
  TqRecordingDC dc(600, 400);
  axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
  EXPECT_TRUE(dc.IsInk(100, 303));
  EXPECT_TRUE(dc.IsInk(500, 303));
  EXPECT_NE(dc.Find("0.5"), nullptr);
  EXPECT_NE(dc.Find("0.7"), nullptr);
}

TEST(TqManualAxisTest, IntervalsAreTakenOnlyWhenPositiveAndWidenTheDecimals) {
  CTqManualAxis axis;
  double interval = 0;
  int minor = 0;
  axis.GetIntervals(interval, minor);
  EXPECT_EQ(interval, 10.0);
  EXPECT_EQ(minor, 10);
  // Interval and minor count are judged separately: the zero interval is refused while the 5
  // beside it is taken.
  axis.SetIntervals(0, 5);
  axis.GetIntervals(interval, minor);
  EXPECT_EQ(interval, 10.0);
  EXPECT_EQ(minor, 5);
  axis.SetIntervals(-1, -1);
  axis.GetIntervals(interval, minor);
  EXPECT_EQ(interval, 10.0);
  EXPECT_EQ(minor, 5);

  // The larger of the requested decimals and those the interval needs wins: 0.25 raises 1 to 2,
  // while 10 leaves 1 as it is.
  struct Case {
    double interval;
    int decimals, expected;
  } cases[] = {{0.25, 1, 2}, {10, 1, 1}, {0.5, 0, 1}, {0.125, 3, 3}};
  for (const auto& c : cases) {
    LOGFONTA font = TqAxisTestFont();
    TqOpenAxis<CTqManualAxis> axis2(Def::E_AXIS_VALUE_AXIS_MANUAL_Y, 0, 1, {0, 0}, {0, 100}, &font);
    axis2.SetIntervals(c.interval, 0);
    axis2.ChangeMinMax(0, 1, 3, c.decimals);
    // The decimals show in the label texts.
    axis2.ChangeScale(0, 0);
    TqRecordingDC dc(200, 200);
    axis2.DrawVerticalAxis(&dc, 0, 7, 12, 6, 3, 0);
    ASSERT_FALSE(dc.m_texts.empty());
    std::string text = dc.m_texts[0].text;
    // Leading blanks are stripped so that just the digits are compared.
    text.erase(0, text.find_first_not_of(' '));
    EXPECT_EQ(text, "0." + std::string(c.expected, '0')) << c.interval;
  }
}

TEST(TqAxisTypesTest, CrowdedLabelsAreSkippedButTheirTicsStay) {
  // Manual axis 0..100 every 5 over 200 pixels: labels 10 pixels apart.
  LOGFONTA font = TqAxisTestFont();
  TqOpenAxis<CTqManualAxis> axis(Def::E_AXIS_VALUE_AXIS_MANUAL_X, 0, 100, {100, 300}, {300, 300}, &font);
  axis.SetIntervals(5, 1);
  axis.ChangeScale(0, 0);
  TqRecordingDC dc(600, 400);
  CFont f;
  LOGFONTA lf = font;
  // The font height is in tenths of a point, so the font is made with the point variant. Selecting
  // it lets the test measure texts itself.
  ASSERT_TRUE(f.CreatePointFontIndirect(&lf, &dc));
  CFont* old = dc.SelectObject(&f);
  const int gap = dc.GetTextExtent(CString("XX")).cx;
  axis.DrawHorizontalAxis(&dc, 0, 7, 12, 6, 3, 0);
  ASSERT_GE(dc.m_texts.size(), 2u);
  EXPECT_EQ(dc.m_texts[0].text, "0");
  EXPECT_LT(dc.m_texts.size(), 21u) << "some labels skipped";
  for (size_t i = 1; i < dc.m_texts.size(); ++i) {
    const auto& a = dc.m_texts[i - 1];
    const auto& b = dc.m_texts[i];
    // Neighbouring labels must be apart by the width of two X plus half the width of the later
    // label.
    EXPECT_GE(b.x - a.x, gap + int(dc.GetTextExtent(CString(b.text.c_str())).cx) / 2) << b.text;
  }
  // The 21 tics stand at 100, 110 and so on to 300, whether or not their label was written.
  for (int x = 100; x <= 300; x += 10) EXPECT_TRUE(dc.IsInk(x, 303)) << "every tic drawn: " << x;
  // The font is destroyed before the DC, being declared later, so it must not stay selected.
  dc.SelectObject(old);
}

TEST(TqAxisTypesTest, TheCoordinateSystemCreatesTheAxisClassOfEachType) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  struct Case {
    Def::EAxisType horizontal, vertical;
  } cases[] = {
      {Def::E_AXIS_VALUE_AXIS_LOGX, Def::E_AXIS_VALUE_AXIS_LOGY},
      {Def::E_AXIS_VALUE_AXIS_CUSTOMX, Def::E_AXIS_VALUE_AXIS_CUSTOMY},
      {Def::E_AXIS_VALUE_AXIS_MANUAL_X, Def::E_AXIS_VALUE_AXIS_MANUAL_Y},
  };
  for (const auto& c : cases) {
    CTqCoordinateSystem cs;
    cs.Create(nullptr, CTqCoordinateSystem::E_FREE_ASPECT, 0.0);
    ASSERT_EQ(cs.AddAxis(c.horizontal, 1, 100, Def::E_AXIS_LOCATION_STANDARD, "", 0), 1);
    ASSERT_EQ(cs.AddAxis(c.vertical, 1, 100, Def::E_AXIS_LOCATION_STANDARD, "", 0), 1);
    for (CTqBaseAxis* axis : {cs.GetAxis(c.horizontal), cs.GetAxis(c.vertical)}) {
      ASSERT_NE(axis, nullptr);
      // The manual class is the starting assumption, replaced for the logarithmic and custom
      // pairs. Testing the horizontal type is enough, since both axes of a pair are of the same
      // kind.
      bool right = dynamic_cast<CTqManualAxis*>(axis) != nullptr;
      if (c.horizontal == Def::E_AXIS_VALUE_AXIS_LOGX) right = dynamic_cast<CTqLogAxis*>(axis) != nullptr;
      if (c.horizontal == Def::E_AXIS_VALUE_AXIS_CUSTOMX)
        right = dynamic_cast<CTqCustomAxis*>(axis) != nullptr;
      EXPECT_TRUE(right) << c.horizontal;
    }
  }
}

}  // namespace
