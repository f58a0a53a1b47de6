#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "TqChart/frame/TqBaseAxis.h"

namespace {

using Def = CTqChartDef;

// An axis with its tic choice open to the tests.
class TqTestAxis : public CTqBaseAxis {
 public:
  TqTestAxis(Def::EAxisType type, double min, double max, POINT start, POINT end) {
    Create(type, "", min, max, 0, 0, Def::E_AXIS_LOCATION_STANDARD, start, end, nullptr, 0, 0);
    ChangeAxisSize(start, end);
  }
  using CTqBaseAxis::ChangeScale;
  using CTqBaseAxis::NumberToText;
  using CTqBaseAxis::NumberToPosH;
  void SetMinorTicSpacing(int pixels) { m_minorTicSpacing = pixels; }
  using CTqBaseAxis::NumberToPosV;
};

TEST(TqBaseAxisTest, DescendingRangeIsStoredOrderedAndMapsReversed) {
  TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, 100, 0, POINT{10, 0}, POINT{210, 0});
  EXPECT_EQ(axis.GetMin(), 0);
  EXPECT_EQ(axis.GetMax(), 100);
  EXPECT_EQ(axis.NumberToPosH(0), 210);
  EXPECT_EQ(axis.NumberToPosH(100), 10);
  EXPECT_DOUBLE_EQ(axis.GetValue(60), 75.0);
  int ascending = -1, horizontal = -1;
  axis.GetAxisInfo(nullptr, nullptr, &ascending, nullptr, &horizontal);
  EXPECT_EQ(ascending, 0);
  EXPECT_EQ(horizontal, 1);
  // A later ordered range clears the descending flag.
  axis.ChangeMinMax(0, 100, 0, 0);
  axis.ChangeAxisSize(POINT{10, 0}, POINT{210, 0});
  EXPECT_EQ(axis.GetPosition(0), 10);
}

TEST(TqBaseAxisTest, ValueToPixelRoundsTheOffsetAndInvertsExactly) {
  TqTestAxis h(Def::E_AXIS_VALUE_AXIS_X, 0, 100, POINT{10, 0}, POINT{110, 0});
  EXPECT_EQ(h.NumberToPosH(2.5), 13);
  EXPECT_EQ(h.NumberToPosH(-2.5), 8) << "the offset -2.0 truncates toward zero";
  EXPECT_EQ(h.GetPosition(1e300), INT_MAX) << "far points stay inside the int range";

  TqTestAxis v(Def::E_AXIS_VALUE_AXIS_Y, 0, 100, POINT{50, 20}, POINT{50, 220});
  EXPECT_EQ(v.GetScale(), 2.0);
  EXPECT_EQ(v.NumberToPosV(0), 220);
  EXPECT_EQ(v.NumberToPosV(100), 20);
  EXPECT_DOUBLE_EQ(v.GetValue(120), 50.0);
  for (double value : {-17.25, 0.0, 33.3, 100.0, 250.5}) {
    EXPECT_NEAR(h.GetValue(h.GetDecimalPosition(value)), value, 1e-9);
    EXPECT_NEAR(v.GetValue(v.GetDecimalPosition(value)), value, 1e-9);
  }
}

TEST(TqBaseAxisTest, ZeroPixelLengthBecomesOnePixel) {
  TqTestAxis h(Def::E_AXIS_VALUE_AXIS_X, 0, 4, POINT{30, 5}, POINT{30, 5});
  EXPECT_EQ(h.GetEnd().x, 31);
  EXPECT_DOUBLE_EQ(h.GetScale(), 0.25);
  TqTestAxis v(Def::E_AXIS_VALUE_AXIS_Y, 0, 2, POINT{5, 30}, POINT{5, 30});
  EXPECT_EQ(v.GetEnd().y, 31);
}

TEST(TqBaseAxisTest, TicChoiceForATableOfRanges) {
  struct Case {
    const char* name;
    double min, max;
    int pixels;
    int labelExtent;
    double unitFactor;
    double step, first, last;
    int intervals;
    int minorCount;
    double minorStep;
  };
  const Case cases[] = {
      {"0-100 in 400 px", 0, 100, 400, 60, 1.0, 20, 0, 100, 5, 10, 2},
      {"wider labels", 0, 100, 400, 90, 1.0, 50, 0, 100, 2, 10, 5},
      {"small decimal range", 0.31, 0.39, 300, 60, 1.0, 0.02, 0.32, 0.38, 3, 10, 0.002},
      {"metres shown as km", 0, 5000, 400, 60, 0.001, 1, 0, 5, 5, 10, 0.1},
      {"negative range", -35, -5, 300, 60, 1.0, 10, -30, -10, 2, 10, 1},
      {"short axis", 0, 100, 50, 60, 1.0, 100, 0, 100, 1, 0, 0},
      // five labels of 80 px fill the 400 px exactly: they do not fit, step 50
      {"labels exactly filling the axis", 0, 100, 400, 80, 1.0, 50, 0, 100, 2, 10, 5},
  };
  for (const Case& c : cases) {
    TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, c.min, c.max, POINT{0, 0}, POINT{c.pixels, 0});
    axis.SetUnitConvFactor(c.unitFactor);
    axis.ChangeScale(c.labelExtent, 0);
    EXPECT_NEAR(axis.GetTicStep(), c.step, 1e-12) << c.name;
    EXPECT_NEAR(axis.GetFirstTic(), c.first, 1e-12) << c.name;
    EXPECT_NEAR(axis.GetLastTic(), c.last, 1e-12) << c.name;
    EXPECT_EQ(axis.GetTicIntervals(), c.intervals) << c.name;
    EXPECT_EQ(axis.GetMinorTicCount(), c.minorCount) << c.name;
    EXPECT_NEAR(axis.GetMinorTicStep(), c.minorStep, 1e-12) << c.name;
  }
}

// The minor count follows the pixels per major interval q against the minor
// spacing u (3 px by default, 0.76 mm on a device): 2 above 4u, 4 above 8u,
// 5 above 10u, 10 above 20u. Labels as wide as the axis less one pixel leave a
// single interval from 0 to 100, so q is the axis length.
TEST(TqBaseAxisTest, MinorTicCountForEachBandOfIntervalLength) {
  const struct {
    int spacing;
    int pixels;
    int minorCount;
  } cases[] = {
      {3, 12, 1}, {3, 13, 2}, {3, 19, 2},  {3, 20, 2},   {3, 24, 2}, {3, 25, 4}, {3, 30, 4}, {3, 31, 5},
      {3, 45, 5}, {3, 60, 5}, {3, 61, 10}, {3, 200, 10}, {2, 8, 1},  {2, 9, 2},  {2, 16, 2}, {2, 17, 4},
      {2, 20, 4}, {2, 21, 5}, {2, 40, 5},  {2, 41, 10},  {4, 24, 2}, {4, 33, 4}, {4, 41, 5}, {4, 81, 10},
  };
  for (const auto& c : cases) {
    TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, 0, 100, POINT{0, 0}, POINT{c.pixels, 0});
    axis.SetMinorTicSpacing(c.spacing);
    axis.ChangeScale(c.pixels - 1, 0);
    ASSERT_EQ(axis.GetTicIntervals(), 1) << c.pixels;
    EXPECT_DOUBLE_EQ(axis.GetTicStep(), 100.0) << c.pixels;
    EXPECT_EQ(axis.GetMinorTicCount(), c.minorCount) << c.pixels << " px per interval, u = " << c.spacing;
    EXPECT_DOUBLE_EQ(axis.GetMinorTicStep(), 100.0 / c.minorCount) << c.pixels << " px per interval";
  }
  // The same bands on a vertical axis, measured along y with the label height.
  TqTestAxis vertical(Def::E_AXIS_VALUE_AXIS_Y, 0, 100, POINT{0, 0}, POINT{0, 22});
  vertical.ChangeScale(0, 21);
  EXPECT_EQ(vertical.GetMinorTicCount(), 2);
}

TEST(TqBaseAxisTest, TicChoiceEndsOnDegenerateRangesAndFactors) {
  struct Case {
    const char* name;
    double min, max, unitFactor;
    POINT end;
  };
  const Case cases[] = {
      {"empty range", 5, 5, 1.0, POINT{300, 0}},
      {"zero length factor", 0, 100, 0.0, POINT{300, 0}},
      {"unbounded range", -1e308, 1e308, 10.0, POINT{300, 0}},
      {"NaN factor", 0, 1, std::nan(""), POINT{300, 0}},
  };
  for (const Case& c : cases) {
    TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, c.min, c.max, POINT{0, 0}, c.end);
    axis.SetUnitConvFactor(c.unitFactor);
    axis.ChangeZoom(8, 6);
    EXPECT_EQ(axis.GetTicIntervals(), 1) << c.name << ": one interval from end to end";
    EXPECT_EQ(axis.GetMinorTicCount(), 0) << c.name;
  }
  // A pixel segment running backwards still ends the search.
  TqTestAxis reversed(Def::E_AXIS_VALUE_AXIS_Y, 0, 100, POINT{0, 200}, POINT{0, 100});
  reversed.ChangeZoom(8, 6);
  EXPECT_EQ(reversed.GetTicIntervals(), 1);
}

// Labels as wide as the axis leave one interval from end to end; its two end
// labels take the decimals that tell them apart, whatever the axis was asked
// to write (0 decimals here) and whatever an earlier, finer scale chose.
TEST(TqBaseAxisTest, SingleIntervalEndLabelsNeverReadTheSame) {
  struct Case {
    double min, max;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {1.1, 1.4, "1.1", "1.4"},
      {1000.01, 1000.07, "1000.0", "1000.1"},
      {-0.25, 0.25, "-0.2", "0.2"},  // not "-0" and "0"
      {7.0, 9.0, "7", "9"},
  };
  for (const Case& c : cases) {
    TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, c.min, c.max, POINT{0, 0}, POINT{40, 0});
    axis.ChangeScale(1, 0);  // a fine scale first: many decimals
    axis.ChangeScale(40, 0);  // labels as wide as the axis
    ASSERT_EQ(axis.GetTicIntervals(), 1) << c.min;
    EXPECT_EQ(std::string(axis.NumberToText(axis.GetFirstTic())), c.first);
    EXPECT_EQ(std::string(axis.NumberToText(axis.GetLastTic())), c.last);
  }
}

TEST(TqBaseAxisTest, UnitTextKeepsItsBrackets) {
  CTqBaseAxis axis;
  axis.SetUnitStr("m");
  EXPECT_EQ(std::string(axis.GetUnitStr()), "[m]");
  EXPECT_EQ(axis.GetUnitStrLen(), 3);
  axis.SetUnitStr("");
  EXPECT_EQ(std::string(axis.GetUnitStr()), "[]");
}

TEST(TqBaseAxisTest, CustomTicsCountTheValuesInsideTheRange) {
  CTqBaseAxis axis;
  EXPECT_EQ(axis.AreCustomTicsUsed(0, 1), 0) << "no custom tics";
  std::vector<double> tics{1, 10, 100, 1000};
  axis.SetPrimaryTics(tics.data(), 4, 3);
  tics[0] = 7;  // the axis keeps its own copy
  struct Case {
    double min, max;
    int used;
  };
  for (const Case& c : {Case{5, 500, 0}, Case{1, 500, 1}, Case{0, 2000, 1}}) {
    EXPECT_EQ(axis.AreCustomTicsUsed(c.min, c.max) != 0, c.used != 0) << c.min << ".." << c.max;
  }
  int count = 0, limit = 0;
  const double* own = axis.GetPrimaryTics(count, limit);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(limit, 3);
  EXPECT_EQ(own[0], 1);

  axis.SetPrimaryTics(nullptr, 0, 0);
  EXPECT_NE(axis.AreCustomTicsUsed(5, 6), 0) << "an empty set with limit 0 is used";
  axis.SetPrimaryTicLimit(1);
  EXPECT_EQ(axis.AreCustomTicsUsed(5, 6), 0);

  // Copies own their array (ASan reports a double free otherwise).
  axis.SetPrimaryTics(tics.data(), 2, 1);
  auto copy = std::make_unique<CTqBaseAxis>(axis);
  axis.SetPrimaryTics(nullptr, 0, 0);
  EXPECT_EQ(copy->GetPrimaryTics(count, limit)[0], 7);
}

TEST(TqBaseAxisTest, DefaultTicsCoverTheDecadesOfAPositiveRange) {
  struct Case {
    double min, max;
    std::vector<double> tics;
  };
  const Case cases[] = {
      {1, 1000, {0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}},
      {20, 30, {20, 50, 100}},
      {0, 10, {}},
      {-5, 10, {}},
  };
  for (const Case& c : cases) {
    TqTestAxis axis(Def::E_AXIS_VALUE_AXIS_X, c.min, c.max, POINT{0, 0}, POINT{100, 0});
    int count = -1;
    std::unique_ptr<double[]> tics(axis.GetDefaultTics(count));
    ASSERT_EQ(count, static_cast<int>(c.tics.size())) << c.min;
    for (int k = 0; k < count; ++k) EXPECT_NEAR(tics[k], c.tics[k], 1e-12 * c.tics[k]) << c.min << " " << k;
  }
}

}  // namespace
