/*
 * Draws the chart's primitives into a small canvas and checks both the return values and the
 * pixels that turned black. The mapped chart puts world (0, 0) at pixel (50, 150) with one pixel
 * per world unit, so expected pixels can be worked out by hand. In most calls int coordinates are
 * pixels and double or float ones are world values, and a trailing 1 or 0 turns clipping on or
 * off. Each test clears the canvas between drawings, since InkBox and Black read whatever has been
 * painted so far.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/frame/TqBezierPoint.h"
#include "TqPrimitivesTestSupport.h"

namespace {

// World (x, y) of the test chart for the pixel (px, py).
constexpr double WorldX(int px) { return px - 50.0; }
// Pixel rows grow downward and world y upward, so the row is subtracted: row 150 is world 0 and
// row 50 is world 100.
constexpr double WorldY(int py) { return 150.0 - py; }

TEST(TqChartPrimitivesTest, WithoutAnActiveSystemNothingIsDrawn) {
  TqMappedChart chart(false);
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  const STqPoint bezier[4] = {{0, 0}, {10, 10}, {20, 10}, {30, 0}};
  POINT triangle[3] = {{10, 10}, {50, 10}, {30, 40}};
  std::list<CString> texts = {"a"};
  CTqPolyLineSet set(dc);
  struct Case {
    const char* name;
    int result;
    int expected;
  };
  // The drawing calls run while this table is built; the loop below merely compares the results.
  // DrawBezierSegment is the exception that answers 1 without a coordinate system, so its return
  // value does not tell whether anything was painted.
  const Case cases[] = {
      {"DrawLine", chart.DrawLine(dc, 10, 10, 90, 90, 0), 0},
      {"AddLine", chart.AddLine(set, 10.0, 10.0, 90.0, 90.0, 0), 0},
      {"DrawPolygon", chart.DrawPolygon(dc, triangle, 3, 0), 0},
      {"DrawRectangle", chart.DrawRectangle(dc, 10, 10, 90, 90, 0), 0},
      {"DrawPoint", chart.DrawPoint(dc, 20.0, 20.0, 3, CTqChartDef::E_SQUARE, 0), 0},
      {"DrawFlag", chart.DrawFlag(dc, 20.0, 20.0, 5.0f, CTqFlagPresentation::EFlagType(1), 0), 0},
      {"DrawTextA", chart.DrawTextA(dc, 20.0, 20.0, CString("x"), 0), 0},
      {"DrawTextList", chart.DrawTextList(dc, 20.0, 20.0, texts, 1, 0), 0},
      {"DrawArc", chart.DrawArc(dc, CRect(10, 10, 90, 90), CPoint(90, 50), CPoint(10, 50), 1), 0},
      {"DrawBezierSegment", chart.DrawBezierSegment(dc, bezier, 0), 1},
      {"DrawSmartLine1", chart.DrawSmartLine1(dc, 10.0, 10.0, 90.0, 90.0, 0), 0},
      {"DrawEllipseSegment", chart.DrawEllipseSegment(dc, 20.0, 10.0, 50.0, 50.0, 0.0, 90.0, 0), 0},
      {"DrawEllipseOutline", chart.DrawEllipseOutline(dc, CTqRectangle(10, 10, 90, 90), 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  EXPECT_TRUE(set.GetPoints().empty());
  // On a blank canvas the ink box comes back inverted, with right below left, which is how the
  // tests recognise that nothing was painted.
  const RECT ink = canvas.InkBox();
  EXPECT_LT(ink.right, ink.left) << "nothing drawn";
  RECT box;
  dc->GetClipBox(&box);
  EXPECT_EQ(box.right, 200) << "the arc set no clip region";
}

TEST(TqChartPrimitivesTest, LinesClipToTheAreaOrTheView) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  EXPECT_EQ(chart.DrawLine(dc, 20, 100, 180, 100, 1), 1);
  EXPECT_TRUE(canvas.Black(50, 100));
  EXPECT_TRUE(canvas.Black(149, 100));
  EXPECT_FALSE(canvas.Black(40, 100)) << "cut at the pixel area";
  EXPECT_FALSE(canvas.Black(160, 100));

  canvas.Clear();
  // Pixels 20 and 180 are world -30 and 130, both outside the view. With the clip flag at 0 the
  // line is painted there all the same.
  EXPECT_EQ(chart.DrawLine(dc, WorldX(20), WorldY(120), WorldX(180), WorldY(120), 0), 1);
  EXPECT_TRUE(canvas.Black(20, 120)) << "no clip";
  canvas.Clear();
  EXPECT_EQ(chart.DrawLineExtended(dc, WorldX(20), WorldY(120), WorldX(100), WorldY(120), 1), 1);
  EXPECT_FALSE(canvas.Black(40, 120));
  EXPECT_TRUE(canvas.Black(100, 120)) << "the extended form paints its end pixel";

  EXPECT_EQ(chart.DrawLine(dc, 10.0, 10.0, 10.0, 10.0, 1), 0) << "a point is nothing left";
  // World 10 and 10.2 map to 60 and 60.2, which both end up as pixel 60. The result reports that
  // the line passed, not that a pixel was set; the row above differs because clipping is on and
  // the line has no length.
  EXPECT_EQ(chart.DrawLine(dc, 10.0, 10.0, 10.2, 10.0, 0), 1) << "same end pixels: nothing drawn, still 1";
  EXPECT_EQ(chart.DrawLine(dc, -10.0, -10.0, -20.0, -5.0, 1), 0);
}

TEST(TqChartPrimitivesTest, AddLineBatchesMappedSegments) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CTqPolyLineSet set(canvas.Dc());
  EXPECT_EQ(chart.AddLine(set, 0.0, 0.0, 10.0, 0.0, 1), 1);
  // This segment starts where the previous one ended, so it adds one point to the open polyline
  // instead of starting a new one. The points are then (50, 150), (60, 150) and (60, 140).
  EXPECT_EQ(chart.AddLine(set, 10.0, 0.0, 10.0, 10.0, 1), 1);
  EXPECT_EQ(chart.AddLine(set, 10.0, 10.0, 10.2, 10.0, 1), 1) << "same pixels are not added";
  EXPECT_EQ(chart.AddLine(set, -20.0, 50.0, -10.0, 50.0, 1), 0);
  ASSERT_EQ(set.GetPointCounts(), (std::vector<DWORD>{3}));
  EXPECT_EQ(set.GetPoints()[2].x, 60);
  EXPECT_EQ(set.GetPoints()[2].y, 140);
  // Its start does not meet the last point, so a second polyline begins. It holds three points,
  // one more than the two ends of a plain segment.
  EXPECT_EQ(chart.AddLineExtended(set, 50.0, 50.0, 60.0, 50.0, 0), 1);
  EXPECT_EQ(set.GetPointCounts(), (std::vector<DWORD>{3, 3}));
}

TEST(TqChartPrimitivesTest, PolylinesBreakAtUndefinedPointsAndClipCrossingSegments) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  const double undefined = -1e-35;
  // Pixels: (60, 100) (80, 100) [undefined] (120, 100) (140, 100), then out to (180, 60).
  double x[] = {10, 30, undefined, 70, 90, 130};
  double y[] = {50, 50, 50, 50, 50, 90};
  // The result cannot be used as a sign of success here, so the pixels decide. The last segment
  // runs from (140, 100) to (180, 60) and leaves the area at (150, 90); (145, 95) lies before that
  // border and (160, 80) after it.
  EXPECT_EQ(chart.DrawPolyLine(canvas.Dc(), x, y, 6, undefined), 0) << "0 even when drawn";
  EXPECT_TRUE(canvas.Black(70, 100));
  EXPECT_FALSE(canvas.Black(100, 100)) << "segments next to the undefined point are not drawn";
  EXPECT_TRUE(canvas.Black(130, 100));
  EXPECT_TRUE(canvas.Black(145, 95)) << "the crossing segment reaches the border";
  EXPECT_FALSE(canvas.Black(160, 80));

  // A segment with both ends outside that crosses the view is drawn across it.
  canvas.Clear();
  // These ends map to pixel columns 30 and 170, on either side of the area. Dropping segments by
  // looking at their end points alone would lose this one.
  float fx[] = {-20, 120};
  float fy[] = {50, 50};
  chart.DrawPolyLine(canvas.Dc(), fx, fy, 2, -1e-35f);
  EXPECT_TRUE(canvas.Black(52, 100));
  EXPECT_TRUE(canvas.Black(148, 100));
  EXPECT_FALSE(canvas.Black(20, 100));
}

TEST(TqChartPrimitivesTest, AMillionPointPolylineDraws) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  const int n = 1000000;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the last point exactly on the view's right edge at 100. The curve
    // stays between y = 10 and 90, so clipping does not cut it and about 10000 points share each
    // pixel column.
    x[i] = 100.0 * i / (n - 1);
    y[i] = 50.0 + 40.0 * std::sin(x[i] / 10.0);
  }
  const int before = chart.GetFlushCount();
  chart.DrawPolyLine(canvas.Dc(), x.data(), y.data(), n, -1e-35);
  EXPECT_NE(chart.GetFlushCount(), before + n) << "the flush counter was reset on the way";
  for (int px : {50, 75, 100, 125, 149}) {
    // The expected row comes from the same formula as the data. For px = 50 the sine is 0, so the
    // row is 150 - 50 = 100. One row to either side is accepted to allow for rounding.
    const int py = static_cast<int>(std::lround(150.0 - (50.0 + 40.0 * std::sin((px - 50) / 10.0))));
    EXPECT_TRUE(canvas.Black(px, py) || canvas.Black(px, py - 1) || canvas.Black(px, py + 1)) << px;
  }
}

TEST(TqChartPrimitivesTest, PolygonsAndRectangles) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  POINT outside[3] = {{0, 0}, {40, 0}, {20, 30}};
  EXPECT_EQ(chart.DrawPolygon(dc, outside, 3, 1), 0);
  // Two points are refused even with clipping off, so this 0 comes from the point count and not
  // from the position.
  EXPECT_EQ(chart.DrawPolygon(dc, outside, 2, 0), 0);
  POINT half[4] = {{100, 60}, {190, 60}, {190, 90}, {100, 90}};
  EXPECT_EQ(chart.DrawPolygon(dc, half, 4, 1), 1);
  EXPECT_TRUE(canvas.Black(120, 75));
  EXPECT_FALSE(canvas.Black(170, 75)) << "clipped at the area";

  canvas.Clear();
  // The corners map to pixels (0, 140), (100, 140) and (50, 110). The probe at (30, 138) lies
  // inside the triangle but left of column 50, so it stays blank because of the clip alone.
  const CTqPoint world[3] = {{-50, 10}, {50, 10}, {0, 40}};
  EXPECT_EQ(chart.DrawPolygon(dc, world, 3, 1), 1);
  EXPECT_TRUE(canvas.Black(60, 135));
  EXPECT_FALSE(canvas.Black(30, 138));

  // A rectangle sticking out of the area has its outline along the border.
  canvas.Clear();
  EXPECT_EQ(chart.DrawRectangle(dc, 20, 60, 100, 100, 1), 1);
  EXPECT_TRUE(canvas.Black(50, 80));
  EXPECT_FALSE(canvas.Black(30, 80));

  struct Direction {
    int direction;
    RECT ink;  // inclusive
  };
  // The anchor, world (50, 50), is pixel (100, 100), and the box is 20 by 10. Direction 2 goes
  // left and up to (80, 90), which inks columns 80 to 99 and rows 90 to 99. Direction 4 centres
  // the box on the anchor.
  const Direction directions[] = {
      // GDI orders the corners; the right and bottom edges stay outside.
      {0, {100, 100, 119, 109}}, {1, {80, 100, 99, 109}}, {2, {80, 90, 99, 99}},
      {3, {100, 90, 119, 99}},   {4, {90, 95, 109, 104}},
  };
  for (const Direction& d : directions) {
    canvas.Clear();
    EXPECT_EQ(chart.DrawRectangle(dc, 50.0, 50.0, 20, 10, CTqChart::ERectangleDirection(d.direction), 1), 1);
    const RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, d.ink.left) << d.direction;
    EXPECT_EQ(ink.top, d.ink.top) << d.direction;
    EXPECT_EQ(ink.right, d.ink.right) << d.direction;
    EXPECT_EQ(ink.bottom, d.ink.bottom) << d.direction;
  }
  canvas.Clear();
  // An unknown direction still returns 1 and paints nothing, whereas an anchor outside the view
  // returns 0, as the check after it shows.
  EXPECT_EQ(chart.DrawRectangle(dc, 50.0, 50.0, 20, 10, CTqChart::ERectangleDirection(5), 1), 1);
  EXPECT_LT(canvas.InkBox().right, 0);
  EXPECT_EQ(chart.DrawRectangle(dc, 150.0, 50.0, 20, 10, CTqChart::ERectangleDirection(0), 1), 0);

  CBrush red(RGB(255, 0, 0));
  // The world x range 10 to 200 is clamped to 100, which is pixel column 150. That leaves column
  // 140 red and column 155 untouched; the rows run from 130 to 140.
  EXPECT_EQ(chart.DrawFilledRectangle(dc, 10.0, 10.0, 200.0, 20.0, &red, 1), 1);
  EXPECT_EQ(dc->GetPixel(140, 135), RGB(255, 0, 0));
  EXPECT_NE(dc->GetPixel(155, 135), RGB(255, 0, 0)) << "clamped to the view";
}

// DrawSmartLine1 halves a line until its pieces fit the mapped curve within a pixel tolerance,
// while DrawSmartLine2 cuts it into a fixed number of pieces. Under this linear mapping both must
// look like one straight line.
TEST(TqChartPrimitivesTest, SmartLinesEndAndSubdivide) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  EXPECT_EQ(chart.DrawSmartLine1(canvas.Dc(), 10.0, 50.0, 90.0, 50.0, 1), 1) << "linear mapping: one line";
  EXPECT_TRUE(canvas.Black(100, 100));
  // A negative tolerance can never be met: the halving still ends and the line is drawn.
  canvas.Clear();
  chart.SetSmartDrawMaxPixelDist(-1);
  chart.DrawSmartLine1(canvas.Dc(), 10.0, 50.0, 90.0, 50.0, 1);
  EXPECT_TRUE(canvas.Black(100, 100));
  EXPECT_TRUE(canvas.Black(70, 100));

  chart.SetSmartDrawNoSegments(0);
  EXPECT_EQ(chart.DrawSmartLine2(canvas.Dc(), 10.0, 50.0, 90.0, 50.0, 1), 0);
  // The line is 80 pixels long, so each of the 100 pieces covers 0.8 of a pixel and some start and
  // end on the same pixel. The flush counter still rises by 100 because it counts the calls, not
  // the visible strokes.
  chart.SetSmartDrawNoSegments(100);
  const int before = chart.GetFlushCount();
  EXPECT_EQ(chart.DrawSmartLine2(canvas.Dc(), 10.0, 50.0, 90.0, 50.0, 1), 1);
  EXPECT_EQ(chart.GetFlushCount(), before + 100) << "one DrawLine per piece";
}

TEST(TqChartPrimitivesTest, ArrowsAndEllipses) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  // The head depends on the shaft: when clipping leaves no shaft, the barbs must not appear on
  // their own.
  EXPECT_EQ(chart.DrawArrow(dc, 10, 10, 40, 10, 1), 0) << "shaft clipped away";
  EXPECT_LT(canvas.InkBox().right, 0) << "no barbs";
  EXPECT_EQ(chart.DrawArrow(dc, 100, 100, 100, 100, 0), 1);
  EXPECT_LT(canvas.InkBox().right, 0) << "zero length draws nothing";
  // The shaft is 70 pixels long, so the barbs end at x = 60 + 0.717 * 70 = 110.19 and 0.1 * 70 = 7
  // rows above and below it. Two pixels are accepted for each barb because a GDI line leaves out
  // its last pixel.
  EXPECT_EQ(chart.DrawArrow(dc, 60, 100, 130, 100, 1), 1);
  // Barbs end at 0.717 of the shaft, 0.1 of its length to each side: (110, 93) and (110, 107).
  EXPECT_TRUE(canvas.Black(111, 94) || canvas.Black(110, 93));
  EXPECT_TRUE(canvas.Black(111, 106) || canvas.Black(110, 107));

  // A world tip far beyond the int range of pixels: the head's corners saturate
  // (an undefined conversion fails this test under the sanitizers).
  canvas.Clear();
  chart.DrawArrow(dc, 50.0, 50.0, 1e32, -1e32, 1);

  canvas.Clear();
  EXPECT_EQ(chart.DrawCroppedArrow(dc, 60, 100, 130, 100, 1), 1);
  EXPECT_TRUE(canvas.Black(120, 100));
  EXPECT_TRUE(canvas.Black(118, 98)) << "the head is filled";

  // An ellipse outline subdivides (0) and closes.
  canvas.Clear();
  // The outline returns 0 although it is drawn, the same value as without a coordinate system, so
  // only the pixels tell the two apart. World 10 to 90 becomes pixels 60 to 140, and the points
  // probed below are the four extremes round the centre (100, 100).
  EXPECT_EQ(chart.DrawEllipseOutline(dc, CTqRectangle(10, 10, 90, 90), 1), 0);
  for (const POINT& p : std::vector<POINT>{{140, 100}, {100, 60}, {60, 100}, {100, 140}})
    EXPECT_TRUE(canvas.Black(p.x, p.y) || canvas.Black(p.x - 1, p.y) || canvas.Black(p.x, p.y - 1)) << p.x;
  EXPECT_FALSE(canvas.Black(100, 100));

  canvas.Clear();
  // The int rectangle is in pixels, so the ellipse reaches up to row 20. Row 45 is inside the
  // ellipse but above the area, which starts at row 50.
  EXPECT_EQ(chart.DrawEllipse(dc, CRect(20, 20, 180, 180), 1), 1);
  EXPECT_FALSE(canvas.Black(100, 45)) << "clipped to the area";
  EXPECT_TRUE(canvas.Black(100, 100));
}

TEST(TqChartPrimitivesTest, PointSymbolsLandWhereExpected) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  struct Case {
    CTqChartDef::EPointType type;
    int size;
    RECT ink;  // inclusive bounding box of the drawn pixels
  };
  // The size is a half width: a square of 5 runs from 95 up to 105, and GDI leaves the right and
  // bottom edges out, hence 104. The plus is made of strokes that do paint their ends, so size 4
  // gives 96 to 104. A dot ignores its size.
  const Case cases[] = {
      {CTqChartDef::E_CIRCLE, 3, {97, 97, 102, 102}},  // Ellipse (97, 97, 103, 103)
      {CTqChartDef::E_SQUARE, 5, {95, 95, 104, 104}},
      {CTqChartDef::E_DOT, 9, {100, 100, 100, 100}},
      {CTqChartDef::E_PLUS, 4, {96, 96, 104, 104}},
      {CTqChartDef::E_CROSS, 0, {100, 100, 100, 100}},  // four one-pixel strokes at the centre
  };
  for (const Case& c : cases) {
    canvas.Clear();
    EXPECT_EQ(chart.DrawPoint(dc, 50.0, 50.0, c.size, c.type, 1), 1) << c.type;
    const RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, c.ink.left) << c.type;
    EXPECT_EQ(ink.top, c.ink.top) << c.type;
    EXPECT_EQ(ink.right, c.ink.right) << c.type;
    EXPECT_EQ(ink.bottom, c.ink.bottom) << c.type;
  }
  canvas.Clear();
  EXPECT_EQ(chart.DrawPoint(dc, 10, 10, 3, CTqChartDef::E_CIRCLE, 1), 0) << "pixel outside the view";
  // An unknown point type returns 1 with nothing painted, so a caller cannot detect a bad type
  // from the result.
  EXPECT_EQ(chart.DrawPoint(dc, 10, 10, 3, CTqChartDef::EPointType(12), 0), 1);
  EXPECT_LT(canvas.InkBox().right, 0);

  // A rotated diamond of 90 degrees covers the same pixels as the upright one.
  canvas.Clear();
  // The diamond's corners lie about 10 * 1.414 = 14 pixels from the centre, which gives 86 and
  // 114. The tolerance of 1 covers the rounding of the rotated corners.
  chart.DrawPoint(dc, 50.0, 50.0, 10, 90.0, CTqChartDef::E_DIAMOND, 1);
  const RECT rotated = canvas.InkBox();
  EXPECT_NEAR(rotated.left, 86, 1);
  EXPECT_NEAR(rotated.right, 114, 1);
  EXPECT_NEAR(rotated.top, 86, 1);

  EXPECT_EQ(chart.GetPointBoundingRect(CTqChartDef::E_UP_TRIANGLE), CTqRectangle(-1, -0.577, 1, 1.155));
  EXPECT_EQ(chart.GetPointBoundingRect(CTqChartDef::EPointType(12)), CTqRectangle());
}

TEST(TqChartPrimitivesTest, FlagsStandOnTheirPole) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  // 5 mm are 20 pixels.
  EXPECT_EQ(chart.DrawFlag(dc, 60, 110, 5.0f, CTqFlagPresentation::EFlagType(1), 1), 1);
  RECT ink = canvas.InkBox();
  EXPECT_EQ(ink.left, 60);
  EXPECT_EQ(ink.top, 90);
  EXPECT_EQ(ink.right, 70);
  EXPECT_EQ(ink.bottom, 110);
  EXPECT_TRUE(canvas.Black(65, 95)) << "cloth filled";
  EXPECT_FALSE(canvas.Black(65, 105)) << "lower half is the bare pole";

  canvas.Clear();
  EXPECT_EQ(chart.DrawFlag(dc, 60, 110, 5.0f, CTqFlagPresentation::EFlagType(4), 1), 1);
  ink = canvas.InkBox();
  EXPECT_NEAR(ink.left, 50, 1) << "the pennant's tip";
  EXPECT_EQ(ink.right, 60);

  canvas.Clear();
  EXPECT_EQ(chart.DrawFlag(dc, 60, 110, 5.0f, CTqFlagPresentation::EFlagType(9), 1), 1);
  EXPECT_LT(canvas.InkBox().right, 0) << "unknown type: not even the pole";
  // The position is tested before the type: the same unknown type gives 1 inside the area and 0
  // outside it.
  EXPECT_EQ(chart.DrawFlag(dc, 10, 110, 5.0f, CTqFlagPresentation::EFlagType(9), 1), 0);
}

// Points closer than the style's spacing are skipped, and the float and double overloads do so
// differently once an offset is set. This table pins both behaviours, so a change to one overload
// must not be copied blindly to the other.
TEST(TqChartPrimitivesTest, PointSetsThinAlongTheScreenX) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  CTqPointPresentation dot(CTqChartDef::E_DOT, 1, CTqPointPresentation::EPointStyle(0), "dot", "",
                           RGB(0, 0, 0), 1);
  struct Case {
    const char* name;
    double spacingMm, offsetMm;  // 2.5 mm = 10 px, 1.25 mm = 5 px
    std::vector<double> x;
    std::vector<int> floatDrawn, doubleDrawn;
  };
  // In the sparse case spacing is 10 and offset 5. The float results follow fixed steps at 5, 15
  // and 25: 21 passes 15, then 26 passes 25. The double results measure from the last drawn point:
  // 26 - 21 = 5 is less than 10, so 26 is skipped.
  const Case cases[] = {
      {"offset 0", 2.5, 0.0, {0, 3, 11, 12, 25}, {0, 11, 25}, {0, 11, 25}},
      {"offset 5", 2.5, 1.25, {5, 7, 16, 21, 27}, {5, 16, 27}, {5, 16, 27}},
      {"offset 5, sparse", 2.5, 1.25, {5, 21, 26}, {5, 21, 26}, {5, 21}},
      {"no spacing", 0.0, 0.0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
  };
  // Every point has y = 50, so scanning pixel row 100 finds them all. Subtracting 50 turns the
  // column back into the world x used in the table.
  auto drawn = [&]() {
    std::vector<int> xs;
    for (int px = 50; px <= 150; ++px)
      if (canvas.Black(px, 100)) xs.push_back(px - 50);
    return xs;
  };
  for (const Case& c : cases) {
    const CTqPointSetStyle style(&dot, c.spacingMm, c.offsetMm);
    std::vector<float> fx(c.x.begin(), c.x.end());
    std::vector<float> fy(c.x.size(), 50.0f);
    std::vector<double> dx = c.x;
    std::vector<double> dy(c.x.size(), 50.0);
    canvas.Clear();
    EXPECT_EQ(
        chart.DrawPointSet(canvas.Dc(), fx.data(), fy.data(), static_cast<int>(fx.size()), &style, -1.0f), 1);
    // A dot covers its pixel; the next one is drawn by the one-pixel stroke too.
    std::vector<int> got = drawn();
    EXPECT_EQ(got, c.floatDrawn) << c.name << " float";
    canvas.Clear();
    chart.DrawPointSet(canvas.Dc(), dx.data(), dy.data(), static_cast<int>(dx.size()), &style, -1.0);
    EXPECT_EQ(drawn(), c.doubleDrawn) << c.name << " double";
  }
  // The casts pick the double overload, which a bare nullptr would leave ambiguous. With a count
  // of 0 neither the arrays nor the style are needed, and the result is 0.
  EXPECT_EQ(chart.DrawPointSet(canvas.Dc(), static_cast<double*>(nullptr), static_cast<double*>(nullptr), 0,
                               nullptr, -1.0),
            0);
}

TEST(TqChartPrimitivesTest, TextBoundingBoxContainsTheDrawnText) {
  TqMappedChart chart;
  chart.CreateDefaultFont();
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  const CString text("Hxg 42");
  for (UINT align : {TA_LEFT | TA_TOP, TA_RIGHT | TA_BOTTOM, TA_CENTER | TA_BASELINE}) {
    canvas.Clear();
    dc->SetTextAlign(align);
    EXPECT_EQ(chart.DrawTextA(dc, 50.0, 50.0, text, 0), 1) << align;
    const CTqRectangle box = chart.GetTextBoundingRect(dc, 50.0, 50.0, text);
    int left, top, right, bottom;
    // The bounding box is in world units with y upward, so its top left pixel comes from x0 and
    // y1, and its bottom right from x1 and y0.
    chart.GetPixels(box.x0, box.y1, &left, &top);
    chart.GetPixels(box.x1, box.y0, &right, &bottom);
    const RECT ink = canvas.InkBox();
    // Blank output would have an inverted ink box, and the containment checks below would then say
    // nothing about the text.
    ASSERT_LE(ink.left, ink.right) << "text drawn " << align;
    EXPECT_GE(ink.left, left) << align;
    EXPECT_GE(ink.top, top) << align;
    EXPECT_LE(ink.right, right) << align;
    EXPECT_LE(ink.bottom, bottom) << align;
    // The alignment has to be masked and compared as a whole, because TA_CENTER (6) contains the
    // TA_RIGHT bit (2). In the same way TA_BASELINE (24) contains TA_BOTTOM (8), so testing single
    // bits would treat centred text as right-aligned.
    if ((align & 6) == TA_RIGHT) {
      EXPECT_EQ(right, 100) << "right-aligned text ends at the anchor";
    }
    if ((align & 24) == TA_BOTTOM) {
      EXPECT_EQ(bottom, 100) << "bottom-aligned text ends at the anchor's row";
    }
  }
  // The loop leaves its last alignment in the DC. The clip checks below expect text to start at
  // the anchor and run to the right.
  dc->SetTextAlign(TA_LEFT | TA_TOP);

  // Clip: the anchor decides, and the text is cut at the pixel area.
  canvas.Clear();
  EXPECT_EQ(chart.DrawTextA(dc, -1.0, 50.0, text, 1), 0);
  EXPECT_EQ(chart.DrawTextA(dc, 140, 100, CString("WWWWWWWW"), 1), 1);
  const RECT ink = canvas.InkBox();
  EXPECT_GE(ink.left, 140);
  EXPECT_LT(ink.right, 150);

  TqMappedChart none(false);
  EXPECT_EQ(none.GetTextBoundingRect(dc, 0, 0, text), CTqRectangle());

  // The chart's magnification scales the font of every call.
  const double single = chart.GetTextBoundingRect(dc, 50.0, 50.0, text).GetHeight();
  chart.SetMagnification(2.0f);
  const double twice = chart.GetTextBoundingRect(dc, 50.0, 50.0, text).GetHeight();
  // The tolerance is wide because font heights are rounded to whole pixels.
  EXPECT_NEAR(twice / single, 2.0, 0.25);
}

TEST(TqChartPrimitivesTest, TextListsStackOrJoin) {
  TqMappedChart chart;
  chart.CreateDefaultFont();
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  chart.CalculateFontHeight(dc);
  const std::list<CString> lines = {"I", "I", "I"};
  canvas.Clear();
  // The fourth argument chooses the layout: 1 stacks the strings on lines of their own, 0 joins
  // them into one line. Comparing the two ink boxes avoids relying on the size of a particular
  // font.
  EXPECT_EQ(chart.DrawTextList(dc, 50.0, 50.0, lines, 1, 0), 1);
  const RECT stacked = canvas.InkBox();
  EXPECT_LT(stacked.top, 100) << "centred block starts above the anchor";
  EXPECT_GT(stacked.bottom, 100);
  canvas.Clear();
  EXPECT_EQ(chart.DrawTextList(dc, 50.0, 50.0, lines, 0, 0), 1);
  const RECT joined = canvas.InkBox();
  EXPECT_LT(joined.bottom - joined.top, stacked.bottom - stacked.top) << "one line";
  EXPECT_GT(joined.right - joined.left, stacked.right - stacked.left);
  EXPECT_EQ(chart.DrawTextList(dc, 50.0, 50.0, std::list<CString>(), 1, 0), 1);

  // Vertical text reads upward: taller than wide, above its anchor.
  canvas.Clear();
  EXPECT_EQ(chart.DrawTextVertical(dc, 50.0, 50.0, 0, CString("Vertical"), 0), 1);
  const RECT vertical = canvas.InkBox();
  EXPECT_GT(vertical.bottom - vertical.top, 2 * (vertical.right - vertical.left));
  EXPECT_LE(vertical.bottom, 101);
}

}  // namespace

// The frame outlines its rectangle with the current pen and leaves the inside
// alone even though the DC holds a solid black brush.
TEST(TqChartPrimitivesTest, FrameOutlinesWithoutFilling) {
  // The frame is given in pixels, so it is drawn without a coordinate system, unlike the
  // primitives that return 0 in that state.
  TqMappedChart chart(false);
  TqPrimitiveCanvas canvas;
  const CRect frame(20, 30, 120, 90);
  EXPECT_EQ(chart.DrawFrame(canvas.Dc(), frame, CRect()), 1);
  EXPECT_TRUE(canvas.Black(20, 60));
  EXPECT_TRUE(canvas.Black(70, 30));
  EXPECT_TRUE(canvas.White(70, 60));
  EXPECT_TRUE(canvas.White(10, 60));
  // A null DC is refused with 0 before anything is drawn.
  EXPECT_EQ(chart.DrawFrame(nullptr, frame, frame), 0);
}
