/*
 * Checks how one coordinate system turns two axis ranges and a pixel rectangle into scales, a
 * plotting area, borders and positions. Most tests build the system in the same order: Create,
 * AddAxis for x and y, SetFont, EnableBorder and last SetRect, which lays it out; a band attached
 * later needs AutoSize to take effect. Before a device context is used, one millimetre counts as
 * one pixel, which gives exact numbers to compare. The remaining tests cover axis lookup and
 * replacement, label decimals and widths, borders shared through a chart, copying, and lengths on
 * a real device context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TqAxisTestSupport.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"

namespace {

using Def = CTqChartDef;
using CS = CTqCoordinateSystem;

// A system with both axes over 0..100 and no borders, laid out in `rect`.
std::unique_ptr<CS> MakeSystem(CS::EAspectType aspect, double ratio, RECT rect, int borders = 0) {
  auto cs = std::make_unique<CS>();
  cs->Create(nullptr, aspect, ratio);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 100, Def::E_AXIS_LOCATION_STANDARD, "m", 0);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, 100, Def::E_AXIS_LOCATION_STANDARD, "m", 0);
  cs->SetFont(nullptr, nullptr);
  cs->EnableBorder(borders);
  // Comes last because the layout uses the axes, the aspect, the font and the border switch set
  // above.
  cs->SetRect(rect);
  return cs;
}

class TqCoordinateSystemTest : public ::testing::Test {
 protected:
  // Set before each test body, so that no system is created without it; the 1 replaces an
  // inherited value.
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }
};

TEST_F(TqCoordinateSystemTest, FreeAspectFollowsTheAreaAndReportsTheScaleRatio) {
  auto cs = MakeSystem(CS::E_FREE_ASPECT, 0.0, RECT{0, 0, 400, 300});
  // With a free aspect the ratio given to Create does not matter. The scales are 400 / 100 = 4 and
  // 300 / 100 = 3 pixels per unit, and the reported ratio is vertical over horizontal, 3 / 4.
  EXPECT_DOUBLE_EQ(cs->GetAspectRatio(), 0.75);
  RECT area;
  cs->GetArea(&area);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 400);
  EXPECT_EQ(area.bottom, 300);
}

TEST_F(TqCoordinateSystemTest, FixedAspectKeepsOneScaleAndLeavesSpareRoomRightAndBelow) {
  auto cs = MakeSystem(CS::E_FIXED_ASPECT, 1.0, RECT{0, 0, 400, 300});
  // The width would allow 4 pixels per unit but the height only 3, and with ratio 1 both axes take
  // the smaller scale. The data then need 300 x 300 pixels, and 100 pixels stay free on the right.
  EXPECT_DOUBLE_EQ(cs->GetHorizontalAxis()->GetScale(), 3.0);
  EXPECT_DOUBLE_EQ(cs->GetVerticalAxis()->GetScale(), 3.0);
  RECT area;
  cs->GetArea(&area);
  EXPECT_EQ(area.right, 300) << "the width shrinks to the height";
  EXPECT_EQ(area.bottom, 300);
  EXPECT_EQ(cs->GetSize(), CSize(300, 300));
  // Things attached to the plot start at the edge of the shrunken area, not at the edge of the 400
  // pixel rectangle.
  EXPECT_EQ(cs->GetCoordinateOffset(Def::E_RECT_RIGHT_OF), CPoint(300, 0));
  EXPECT_EQ(cs->GetCoordinateOffset(Def::E_RECT_BELOW), CPoint(0, 300));
  EXPECT_EQ(cs->GetPrintableArea(), CRect(0, 0, 300, 300));

  // A band of 10 mm on the left moves the area right (1 pixel per mm before any
  // DC), by the band and its margin of 2 mm off the chart's edge.
  cs->SetAttachedRectangle(CSize(100, 0), Def::E_RECT_LEFT_OF);
  // Attaching a band only stores its size; this call lays the system out again with it.
  cs->AutoSize();
  cs->GetArea(&area);
  // 10 pixels of band and 2 of margin. The area is still 300 wide, as the 388 pixels left over are
  // more than the height allows.
  EXPECT_EQ(area.left, 12);
  EXPECT_EQ(area.right, 312);
  // The band itself starts after the margin, at x = 2, and ends where the plot begins.
  EXPECT_EQ(cs->GetCoordinateOffset(Def::E_RECT_LEFT_OF), CPoint(2, 0));
  // A position outside the enum is accepted and gives an empty size.
  EXPECT_EQ(cs->GetAttachedRectangle(Def::ERectanglePosition(7)), CSize(0, 0));
}

// A band right of the plot starts past the axes' right border and ends as far inside the
// chart's rectangle, so that a legend there has as much room after its widest text as before
// its boxes; without borders it keeps the margin of 2 mm (1 pixel per mm before any DC).
TEST_F(TqCoordinateSystemTest, RightBandEndsAsFarInsideAsItStartsPastThePlot) {
  for (const int borders : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "borders " << borders);
    auto cs = MakeSystem(CS::E_FREE_ASPECT, 0.0, RECT{0, 0, 400, 300}, borders);
    cs->SetAttachedRectangle(CSize(100, 0), Def::E_RECT_RIGHT_OF);  // 10 mm
    cs->AutoSize();
    int bottom = 0, top = 0, left = 0, right = 0;
    cs->GetBorderArea(&bottom, &top, &left, &right);
    RECT area;
    cs->GetArea(&area);
    // The offset is where the band begins. The band is 10 pixels wide, so what remains up to 400
    // is the room behind it.
    const int start = cs->GetCoordinateOffset(Def::E_RECT_RIGHT_OF).x;
    const int before = start - area.right, after = 400 - (start + 10);
    EXPECT_EQ(before, right);
    // Without borders the band starts right at the plot, so the room before it is 0 and the 2
    // pixel margin decides the room behind it.
    EXPECT_EQ(after, std::max(before, 2));
    // Makes sure that the run with borders has a right border wider than the margin; otherwise
    // both runs would test the same rule.
    if (borders) {
      EXPECT_GT(right, 2);
    }
  }
}

// A fixed ratio r (vertical over horizontal scale) shapes the plotting area to
// the width-to-height ratio a = xRange / (yRange * r) inside the 400 x 300
// rectangle, keeping its top-left corner; the smaller scale stays and the other
// follows it, so the data fill the shaped area.
TEST_F(TqCoordinateSystemTest, FixedAspectScalesAndTheAreaTheDataFill) {
  // Each row gives the scales and the pixel positions that follow from its ratio and ranges. The
  // data area and the shaped size are listed apart because rounding can make them differ, as the
  // last row shows.
  const struct {
    const char* name;
    double ratio, xMax, yMax;
    int height;  // of the rectangle
    double xScale, yScale;
    RECT area;   // where the data range lands
    CSize size;  // the shaped plotting area
  } cases[] = {
      // a = 0.5: the width shrinks to int(300 * 0.5)
      {"ratio 2", 2.0, 100, 100, 300, 1.5, 3.0, {0, 0, 150, 300}, {150, 300}},
      // a = 2: the height shrinks to int(400 / 2)
      {"ratio 0.5", 0.5, 100, 100, 300, 4.0, 2.0, {0, 0, 400, 200}, {400, 200}},
      // a = 5: height int(400 / 5) = 80 for the range 0..10
      {"ratio 2, short y range", 2.0, 100, 10, 300, 4.0, 8.0, {0, 0, 400, 80}, {400, 80}},
      // a = 0.2: width int(300 * 0.2) = 60 for the range 0..10
      {"ratio 0.5, short x range", 0.5, 10, 100, 300, 6.0, 3.0, {0, 0, 60, 300}, {60, 300}},
      // width int(301 * 0.5) = 150 gives 1.5; the vertical 3.01 yields to 2 x 1.5,
      // so the data leave the top pixel row of the 301 free
      {"ratio 2, odd height", 2.0, 100, 100, 301, 1.5, 3.0, {0, 1, 150, 301}, {150, 301}},
  };
  for (const auto& c : cases) {
    auto cs = std::make_unique<CS>();
    cs->Create(nullptr, CS::E_FIXED_ASPECT, c.ratio);
    cs->AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, c.xMax, Def::E_AXIS_LOCATION_STANDARD, "m", 0);
    cs->AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, c.yMax, Def::E_AXIS_LOCATION_STANDARD, "m", 0);
    cs->SetFont(nullptr, nullptr);
    cs->EnableBorder(0);
    cs->SetRect(RECT{0, 0, 400, c.height});
    EXPECT_DOUBLE_EQ(cs->GetHorizontalAxis()->GetScale(), c.xScale) << c.name;
    EXPECT_DOUBLE_EQ(cs->GetVerticalAxis()->GetScale(), c.yScale) << c.name;
    // The ratio read back is the vertical over the horizontal scale, for example 3.0 / 1.5 = 2.
    EXPECT_DOUBLE_EQ(cs->GetAspectRatio(), c.ratio) << c.name;
    RECT area;
    cs->GetArea(&area);
    EXPECT_EQ(CRect(area), CRect(c.area)) << c.name;
    // The corner points must agree with GetArea. For the first row 0, 0 falls on pixel 0, 300 and
    // 100, 100 on pixel 150, 0.
    int x = 0, y = 0;
    cs->GetPixels(0.0, 0.0, &x, &y);
    EXPECT_EQ(CPoint(x, y), CPoint(c.area.left, c.area.bottom)) << c.name << ": the origin at bottom left";
    cs->GetPixels(c.xMax, c.yMax, &x, &y);
    EXPECT_EQ(CPoint(x, y), CPoint(c.area.right, c.area.top)) << c.name << ": the far corner at top right";
    EXPECT_EQ(cs->GetSize(), c.size) << c.name;
    // The offsets follow the shaped size and not the data area: in the last row the area starts at
    // row 1, yet the offset below is the full 301.
    EXPECT_EQ(cs->GetCoordinateOffset(Def::E_RECT_RIGHT_OF), CPoint(c.size.cx, 0)) << c.name;
    EXPECT_EQ(cs->GetCoordinateOffset(Def::E_RECT_BELOW), CPoint(0, c.size.cy)) << c.name;
  }
}

// An axis made by AddAxis takes its label decimals from its range r:
// max(0, int(2 - log10 r)); the drawn labels carry exactly that many.
TEST_F(TqCoordinateSystemTest, AxesMadeByAddAxisLabelWithTheDecimalsOfTheirRange) {
  // A range of 50 gives 2 - 1.7 = 0.3, cut to 0 decimals; 5 gives 1.3, cut to 1; 0.1 gives 2 + 1 =
  // 3. For 1000 the result is -1, which is raised to 0. The row -5..5 shows that the width of the
  // range counts and not its bounds.
  const struct {
    double min, max;
    int decimals;
    const char* first;
    const char* last;
  } cases[] = {
      {0, 100, 0, "0", "100"},   {0, 1000, 0, "0", "1000"},     {0, 10, 1, "0.0", "10.0"},
      {0, 1, 2, "0.00", "1.00"}, {0, 0.1, 3, "0.000", "0.100"}, {-5, 5, 1, "-5.0", "5.0"},
      {0, 50, 0, "0", "50"},     {100, 300, 0, "100", "300"},   {0, 5, 1, "0.0", "5.0"},
  };
  for (const auto& c : cases) {
    // Each range is tried on both axes; the other axis gets 0..1.
    for (bool vertical : {false, true}) {
      const std::string name =
          std::to_string(c.min) + ".." + std::to_string(c.max) + (vertical ? " y" : " x");
      CS cs;
      cs.Create(nullptr, CS::E_FREE_ASPECT, 0.0);
      cs.AddAxis(Def::E_AXIS_VALUE_AXIS_X, vertical ? 0 : c.min, vertical ? 1 : c.max,
                 Def::E_AXIS_LOCATION_STANDARD, "", 0);
      cs.AddAxis(Def::E_AXIS_VALUE_AXIS_Y, vertical ? c.min : 0, vertical ? c.max : 1,
                 Def::E_AXIS_LOCATION_STANDARD, "", 0);
      // Switches off the axis that is not under test. Its labels would otherwise be recorded too,
      // and those of 0..1 have two decimals.
      cs.SetDrawAxis(vertical ? 0 : 1, vertical ? 1 : 0);
      TqRecordingDC dc(700, 500);
      LOGFONTA font = TqAxisTestFont();
      cs.SetFont(&font, &dc);
      cs.SetRect(RECT{0, 0, 700, 500});
      cs.DrawAxis(&dc);
      std::vector<std::string> labels;
      for (const auto& t : dc.m_texts) {
        // Labels may be padded with blanks, which would spoil both the count of decimals and the
        // comparison with the expected texts.
        CString text(t.text.c_str());
        text.Trim();
        labels.push_back(text.GetString());
      }
      // An empty list would pass the loop below without checking a single label.
      ASSERT_GE(labels.size(), 2u) << name;
      for (const auto& label : labels) {
        const size_t point = label.find('.');
        // Counts the characters after the point: in 10.0 the point is at index 2 of 4 characters,
        // which leaves 4 - 2 - 1 = 1.
        const int decimals = point == std::string::npos ? 0 : int(label.size() - point - 1);
        EXPECT_EQ(decimals, c.decimals) << name << ": " << label;
      }
      EXPECT_NE(std::find(labels.begin(), labels.end(), c.first), labels.end()) << name;
      EXPECT_NE(std::find(labels.begin(), labels.end(), c.last), labels.end()) << name;
    }
  }
}

// A range with an infinite or a huge bound (a layer's extent read from a
// broken file) still gives a label width, held to the largest a double has;
// a least value of 0 gives custom tics no decimals.
TEST_F(TqCoordinateSystemTest, LabelWidthsOfRangesBeyondTheDoublesStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  // The width is the power of ten of the range plus 2, so 0..100 gives 2 + 2 = 4. An infinite
  // bound has no usable power, so the power is held to that of the largest double, 308, and the
  // width to 310.
  const struct {
    double min, max;
    int chars;
  } cases[] = {{0, inf, DBL_MAX_10_EXP + 2},
               {-inf, 0, DBL_MAX_10_EXP + 2},
               {0, DBL_MAX, DBL_MAX_10_EXP + 2},
               {0, 100, 4}};
  // The using lines make the two methods callable from the test without changing what they do.
  struct SOpen : CS {
    using CS::GetNumber;
    using CS::GetNumberCustomTics;
  } cs;
  cs.Create(nullptr, CS::E_FREE_ASPECT, 0.0);
  for (const auto& c : cases) {
    for (const bool custom : {false, true}) {
      // Starts at -1, so a call that returns without storing a width is noticed.
      int chars = -1, decimals = -1;
      if (custom)
        cs.GetNumberCustomTics(c.min, c.max, &chars, &decimals, Def::E_AXIS_VALUE_AXIS_X);
      else
        cs.GetNumber(c.min, c.max, &chars, &decimals, Def::E_AXIS_VALUE_AXIS_X);
      EXPECT_EQ(chars, c.chars) << c.min << ".." << c.max << (custom ? " custom" : "");
    }
  }
}

TEST_F(TqCoordinateSystemTest, WorldPixelWorldRoundTrips) {
  const struct {
    const char* name;
    CS::EAspectType aspect;
    double ratio;
  } layouts[] = {{"free", CS::E_FREE_ASPECT, 0.0},
                 {"fixed 1", CS::E_FIXED_ASPECT, 1.0},
                 {"fixed 2", CS::E_FIXED_ASPECT, 2.0},
                 {"fixed 0.5", CS::E_FIXED_ASPECT, 0.5}};
  // The last point lies outside both ranges. The double form must carry on beyond the axes without
  // clamping, or it would not come back.
  const double points[][2] = {{0, 0}, {100, 100}, {12.5, 87.25}, {-40, 250}};
  for (const auto& layout : layouts) {
    // The rectangle does not start at 0, 0, so its offset takes part in both conversions.
    auto cs = MakeSystem(layout.aspect, layout.ratio, RECT{20, 10, 520, 410});
    if (layout.aspect == CS::E_FIXED_ASPECT) {
      const double sx = cs->GetHorizontalAxis()->GetScale(), sy = cs->GetVerticalAxis()->GetScale();
      EXPECT_NEAR(sy / sx, layout.ratio, 1e-12) << layout.name;
    }
    for (const auto& p : points) {
      double px = 0, py = 0, x = 0, y = 0;
      // The pointer type picks the form of GetPixels: with double the fraction is kept and the way
      // back is exact, with int the position is rounded.
      cs->GetPixels(p[0], p[1], &px, &py);
      cs->GetWorldCoords(px, py, &x, &y);
      EXPECT_NEAR(x, p[0], 1e-9) << layout.name;
      EXPECT_NEAR(y, p[1], 1e-9) << layout.name;
      // Inside the range the rounded form is the nearest pixel.
      if (p[0] < 0 || p[1] > 100) continue;
      int ix = 0, iy = 0;
      cs->GetPixels(p[0], p[1], &ix, &iy);
      EXPECT_LE(std::abs(ix - px), 0.5 + 1e-9) << layout.name;
      EXPECT_LE(std::abs(iy - py), 0.5 + 1e-9) << layout.name;
    }
    double x0 = 0, y0 = 0;
    cs->GetPixels(0.0, 0.0, &x0, &y0);
    double x1 = 0, y1 = 0;
    cs->GetPixels(0.0, 50.0, &x1, &y1);
    // Pixel rows count downwards, so a higher value must give a smaller row.
    EXPECT_LT(y1, y0) << layout.name << ": larger values lie higher up";
  }
}

TEST_F(TqCoordinateSystemTest, AxesAreFoundByTypeOrByOrientation) {
  CS cs;
  cs.Create(nullptr, CS::E_FREE_ASPECT, 0.0);
  // A system holds one horizontal and one vertical axis. The logarithmic x axis takes the
  // horizontal place, so the linear x axis that follows is refused.
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_LOGX, 1, 1000, Def::E_AXIS_LOCATION_STANDARD, "", 0), 1);
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0), 0);
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_Y_SEC, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0), 0)
      << "the secondary y type has no axis class";
  // A minimum above the maximum is accepted and makes a descending axis; the views at the end of
  // the test depend on it.
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 100, 0, Def::E_AXIS_LOCATION_STANDARD, "", 0), 1);
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0), 0);
  EXPECT_EQ(cs.AddAxis(Def::E_AXIS_VALUE_AXIS_LOGY, 1, 2, Def::E_AXIS_LOCATION_STANDARD, "", 1), 0);
  EXPECT_EQ(cs.GetScientificLogY(), 0) << "a system with both axes refuses first";
  // With just a vertical axis the system is not full, so AddAxis gets far enough to store the
  // scientific flag before it refuses a second vertical axis.
  CS vertical;
  vertical.AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  EXPECT_EQ(vertical.AddAxis(Def::E_AXIS_VALUE_AXIS_LOGY, 1, 2, Def::E_AXIS_LOCATION_STANDARD, "", 1), 0);
  EXPECT_EQ(vertical.GetScientificLogY(), 1) << "stored before the orientation check";

  // GetAxis wants the exact type, and 2 is the linear x type, which this system lacks.
  // GetAxisEquivalent looks at the orientation alone and so finds the logarithmic axis; 0x400
  // belongs to neither direction.
  EXPECT_EQ(cs.GetAxis(2), nullptr);
  EXPECT_EQ(cs.GetAxisEquivalent(2), cs.GetHorizontalAxis());
  EXPECT_EQ(cs.GetAxisEquivalent(8), cs.GetVerticalAxis());
  EXPECT_EQ(cs.GetAxisEquivalent(0x400), nullptr);
  // SetMinMax searches by orientation too, so the linear type changes the range of the logarithmic
  // axis. A type without a direction returns 0.
  EXPECT_EQ(cs.SetMinMax(2, 10, 20), 1);
  EXPECT_EQ(cs.GetHorizontalAxis()->GetMin(), 10);
  EXPECT_EQ(cs.SetMinMax(0x400, 0, 1), 0);

  // These queries look for the exact type again. With no such axis each returns its own marker
  // instead of failing, so a caller has to know which value means not found.
  EXPECT_EQ(cs.GetValue(2, 100), static_cast<double>(FLT_MIN));
  EXPECT_EQ(cs.GetPosition(2, 5.0), INT_MIN);
  EXPECT_EQ(cs.GetAxisLengthConvFactor(2), -1.0);
  EXPECT_EQ(cs.GetUnitStrLen(2), 0);
  Def::EAxisLocation location = Def::E_AXIS_LOCATION_STANDARD;
  // Null is accepted for the outputs that are not wanted; a missing axis is reported as location
  // -1.
  cs.GetAxisInfo(2, nullptr, nullptr, nullptr, &location, nullptr);
  EXPECT_EQ(location, -1);

  CTqRectangle view, signedView;
  // GetView orders the bounds, so y reads 0..100 although the axis runs from 100 to 0. A caller
  // that needs the direction must use GetSignedView.
  EXPECT_EQ(cs.GetView(&view), 1);
  EXPECT_EQ(cs.GetSignedView(&signedView), 1);
  EXPECT_EQ(view.y0, 0);
  EXPECT_EQ(view.y1, 100);
  EXPECT_EQ(signedView.y0, 100) << "the descending axis keeps its direction";
  EXPECT_EQ(signedView.y1, 0);
}

TEST_F(TqCoordinateSystemTest, ReplaceAxisKeepsRangeAndSideButNotTheTexts) {
  CS cs;
  cs.Create(nullptr, CS::E_FREE_ASPECT, 0.0);
  cs.AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "s", 0);
  cs.AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 1, 1000, Def::E_AXIS_LOCATION_NOSTANDARD, "m", 0);
  // Sets a label on the linear y axis, type 4, so that its loss can be seen after the replacement.
  cs.SetAxisLabel(4, "depth");
  // The orientation of the new type picks the axis to replace, here the vertical one. The new axis
  // takes over the range and the side; a caller that wants the unit and the label must set them
  // again.
  EXPECT_EQ(cs.ReplaceAxis(Def::E_AXIS_VALUE_AXIS_LOGY), 1);
  // Type 32 is the logarithmic y axis, so a lookup by exact type must find it now.
  CTqBaseAxis* axis = cs.GetAxis(32);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->GetMin(), 1);
  EXPECT_EQ(axis->GetMax(), 1000);
  EXPECT_EQ(axis->GetLocation(), Def::E_AXIS_LOCATION_NOSTANDARD);
  // An empty unit still reads back with its brackets.
  EXPECT_EQ(std::string(axis->GetUnitStr()), "[]");
  EXPECT_EQ(std::string(axis->GetAxisLabel()), "");
  EXPECT_EQ(cs.GetScientificLogY(), 0);
}

TEST_F(TqCoordinateSystemTest, BordersAreSharedAcrossTheChartsSystems) {
  CTqChart chart;
  auto* a = new CS();
  auto* b = new CS();
  chart.AddCoordinateSystem(a);
  chart.AddCoordinateSystem(b);
  a->SetFont(nullptr, nullptr);
  b->SetFont(nullptr, nullptr);
  a->SetBorderArea(10, 5, 7, 20);
  b->SetBorderArea(3, 9, 2, 30);
  int bottom = 0, top = 0, left = 0, right = 0;
  // Each side is the larger of the two systems' values, so their plots line up. The setter takes
  // left, top, right, bottom, while the getter gives bottom, top, left, right: bottom is max(20,
  // 30), top max(5, 9), left max(10, 3) and right max(7, 2).
  a->GetBorderArea(&bottom, &top, &left, &right);
  EXPECT_EQ(bottom, 30);
  EXPECT_EQ(top, 9);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 7);

  // -1 keeps the computed border of that side.
  b->SetBorderArea(-1, -1, -1, -1);
  // Fixes the left border at 1 and the bottom at 2, and leaves the top and right computed.
  a->SetBorderArea(1, -1, -1, 2);
  a->GetBorderArea(&bottom, &top, &left, &right);
  // A system outside any chart has no partner to share with, so its borders are the purely
  // computed ones to compare with.
  CS lone;
  lone.SetFont(nullptr, nullptr);
  lone.EnableBorder(1);
  int loneBottom = 0, loneTop = 0, loneLeft = 0, loneRight = 0;
  lone.GetBorderArea(&loneBottom, &loneTop, &loneLeft, &loneRight);
  EXPECT_EQ(top, loneTop);
  EXPECT_EQ(left, loneLeft) << "the computed border of b is larger than 1";

  // Switching the borders off sets all four sides to 0 and needs no new layout call.
  lone.EnableBorder(0);
  lone.GetBorderArea(&loneBottom, &loneTop, &loneLeft, &loneRight);
  EXPECT_EQ(loneBottom + loneTop + loneLeft + loneRight, 0);
}

TEST_F(TqCoordinateSystemTest, SettingsTitlesUnitsAndCopies) {
  auto cs = MakeSystem(CS::E_FIXED_ASPECT, 2.0, RECT{0, 0, 200, 100});
  cs->SetTitle("");
  EXPECT_EQ(cs->GetDrawTitle(), 0);
  // Setting a title also turns its drawing on; no call to SetDrawTitle is needed.
  cs->SetTitle("Depth");
  EXPECT_EQ(cs->GetDrawTitle(), 1);
  cs->SetQtyLengthUnit(1400);  // second: not a length
  EXPECT_EQ(cs->GetQtyLengthUnit(), 0);
  cs->SetQtyLengthUnit(1000);
  EXPECT_EQ(cs->GetQtyLengthUnit(), 1000);
  cs->SetAspectRatio(CS::E_FIXED_ASPECT, 3.0);
  // While locked, SetAspectRatio changes neither the type nor the ratio, so the fixed aspect with
  // 3.0 survives the next call.
  cs->LockAspectRatio(1);
  cs->SetAspectRatio(CS::E_FREE_ASPECT, 5.0);
  EXPECT_EQ(cs->GetAspectType(), CS::E_FIXED_ASPECT);
  EXPECT_EQ(cs->GetAspectRatio(), 3.0);
  cs->SetAttachedRectangle(CSize(0, 40), Def::E_RECT_BELOW);

  CS copy;
  // The copy starts with its own border switch and an x axis, to show what CopyFrom keeps and what
  // it removes.
  copy.EnableBorder(1);
  copy.AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  // Takes over the title, ratio, rectangle, bands and current border sizes, but no axes and no
  // parent. The copy must get new axes before it can map values.
  copy.CopyFrom(cs.get());
  EXPECT_EQ(copy.GetHorizontalAxis(), nullptr);
  EXPECT_EQ(copy.GetVerticalAxis(), nullptr);
  EXPECT_EQ(copy.GetParent(), nullptr);
  EXPECT_EQ(std::string(copy.GetTitle()), "Depth");
  EXPECT_EQ(copy.GetAspectRatio(), 3.0);
  EXPECT_EQ(copy.GetPrimaryRectangle(), CRect(0, 0, 200, 100));
  EXPECT_EQ(copy.GetAttachedRectangle(Def::E_RECT_BELOW), CSize(0, 40));
  int bottom = -1;
  // Null skips the sides that are not wanted.
  copy.GetBorderArea(&bottom, nullptr, nullptr, nullptr);
  EXPECT_EQ(bottom, 0) << "the borders are copied";
  // Changing the title switch makes the borders be worked out anew. The source had them off, so 0
  // was copied, but the copy's own switch is on and the new value is above 0.
  copy.SetDrawTitle(1);
  copy.GetBorderArea(&bottom, nullptr, nullptr, nullptr);
  EXPECT_GT(bottom, 0) << "the copy keeps its own border switch";
}

TEST_F(TqCoordinateSystemTest, DeviceLengthFollowsMagnificationOnTheSameDC) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
  CS one(1.0f), two(2.0f);
  // Lengths are in hundredths of a millimetre, so 2540 is one inch and gives the dots per inch of
  // the DC.
  EXPECT_EQ(one.HiMetric2DevPoints(&dc, 2540), dpi);
  EXPECT_EQ(two.HiMetric2DevPoints(&dc, 2540), 2 * dpi) << "same DC and length, other magnification";
  // A change of magnification must show at once on a DC and length already asked for, so a result
  // may not be reused for those two alone.
  one.SetMagnification(3.0f);
  EXPECT_EQ(one.HiMetric2DevPoints(&dc, 2540), 3 * dpi);
  // Without a DC there is no resolution, and the length is 0.
  EXPECT_EQ(one.HiMetric2DevPoints(nullptr, 2540), 0);

  // Back to 1, so that the pixels per millimetre match the plain resolution of the DC.
  one.SetMagnification(1.0f);
  one.CalculateDeviceScaleFactor(&dc);
  EXPECT_NEAR(one.GetPixelsPerMmX(), dpi / 25.4, 0.05);
  // A font measured on the DC gives the character cell and tic lengths.
  LOGFONTA font{};
  font.lfHeight = 90;
  std::strcpy(font.lfFaceName, "Arial");
  one.SetFont(&font, &dc);
  EXPECT_GT(one.GetCharWidth(), 0);
  EXPECT_GT(one.GetCharHeight(), one.GetCharWidth());
  // The tic length is the smaller of half the character height and 1.53 mm on the device, so tics
  // stay short beside a large font.
  EXPECT_EQ(one.GetMajorTicLength(), std::min(one.GetCharHeight() / 2, one.HiMetric2DevPoints(&dc, 153)));
}

}  // namespace
