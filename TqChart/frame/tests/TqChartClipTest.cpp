/*
 * Checks the chart's clipping of lines, polygons, rectangles and the DC's clip region. ClipLine
 * and ClipPolygon work against a rectangle passed in, so their tables run on a chart without a
 * coordinate system. The view tests use a mapped chart whose world view is 0 to 100 in x and y and
 * whose pixel area spans 50 to 150 in x. The clip calls write their result back through their
 * arguments, so the tests pass copies or read the same variables afterwards. An overlay forwards
 * the same calls once it has been added to a chart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/frame/TqOverlay.h"
#include "TqPrimitivesTestSupport.h"

namespace {

const CTqRectangle kUnit(0, 0, 1, 1);

TEST(TqChartClipTest, ClipLineAgainstTheUnitSquare) {
  struct Case {
    const char* name;
    double in[4];
    int result;
    double out[4];  // checked when result is 1, or when `unchanged` says so
    bool unchanged;
  };
  // Worked case for "each end clipped twice": the line from (-1, -0.5) to (2, 1.5) has slope 2/3.
  // Its lower end reaches y = 0 at x = -0.25, still outside, so it moves on to x = 0, where y =
  // -0.5 + 2/3 = 1/6. The upper end ends at (1, 5/6) in the same way.
  const Case cases[] = {
      {"crossing horizontally", {-1, 0.5, 2, 0.5}, 1, {0, 0.5, 1, 0.5}, false},
      {"inside", {0.2, 0.2, 0.8, 0.7}, 1, {0.2, 0.2, 0.8, 0.7}, false},
      {"both left", {-2, 0, -1, 1}, 0, {-2, 0, -1, 1}, true},
      {"on the left edge", {0, 0.2, 0, 0.8}, 1, {0, 0.2, 0, 0.8}, false},
      {"diagonal past a corner", {0.5, 2, 2, 0.5}, 0, {}, false},
      {"through two corners", {-1, -1, 2, 2}, 1, {0, 0, 1, 1}, false},
      {"from inside out through the top", {0.5, 0.5, 0.5, 3}, 1, {0.5, 0.5, 0.5, 1}, false},
      {"zero length inside", {0.5, 0.5, 0.5, 0.5}, 0, {0.5, 0.5, 0.5, 0.5}, true},
      {"touches a corner only", {-1, 1, 1, 3}, 0, {}, false},
      // each end moves onto two boundaries (below then left, above then right)
      {"each end clipped twice", {-1, -0.5, 2, 1.5}, 1, {0, 1.0 / 6, 1, 5.0 / 6}, false},
      {"each end clipped twice, reversed", {2, 1.5, -1, -0.5}, 1, {1, 5.0 / 6, 0, 1.0 / 6}, false},
  };
  TqMappedChart chart(false);
  for (const Case& c : cases) {
    double x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    EXPECT_EQ(chart.ClipLine(&x0, &y0, &x1, &y1, kUnit), c.result) << c.name;
    if (c.result == 1 || c.unchanged) {
      EXPECT_NEAR(x0, c.out[0], 1e-12) << c.name;
      EXPECT_NEAR(y0, c.out[1], 1e-12) << c.name;
      EXPECT_NEAR(x1, c.out[2], 1e-12) << c.name;
      EXPECT_NEAR(y1, c.out[3], 1e-12) << c.name;
    }
  }
}

// The result 1 tells that the bounding boxes overlap, not that something is left. The L case spans
// x 9 to 12 and y 8 to 11, which overlaps the rectangle, yet its output is empty, so a caller has
// to look at the size of the output too.
TEST(TqChartClipTest, ClipPolygonAgainstARectangle) {
  struct Case {
    const char* name;
    std::vector<CTqPoint> in;
    int result;
    std::vector<CTqPoint> out;
  };
  const CTqRectangle rect(0, 0, 10, 10);
  const Case cases[] = {
      {"triangle inside keeps its order", {{1, 1}, {5, 1}, {3, 4}}, 1, {{1, 1}, {5, 1}, {3, 4}}},
      {"bounding box only touches", {{10, 0}, {12, 0}, {11, 5}}, 0, {}},
      {"square larger than the rectangle",
       {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}},
       1,
       {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"L round a corner outside", {{9, 11}, {12, 11}, {12, 8}, {11, 8}, {11, 10.5}, {9, 10.5}}, 1, {}},
      {"half outside on the right",
       {{5, 2}, {15, 2}, {15, 6}, {5, 6}},
       1,
       {{10, 2}, {10, 6}, {5, 6}, {5, 2}}},
      // points on a boundary count as inside: no vertex is added or doubled
      {"vertex on the left edge", {{0, 5}, {5, 1}, {5, 9}}, 1, {{0, 5}, {5, 1}, {5, 9}}},
      {"vertex on a corner", {{0, 0}, {5, 1}, {1, 5}}, 1, {{0, 0}, {5, 1}, {1, 5}}},
      {"the rectangle itself",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       1,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
  };
  TqMappedChart chart(false);
  for (const Case& c : cases) {
    std::vector<CTqPoint> out;
    EXPECT_EQ(chart.ClipPolygon(c.in.data(), static_cast<int>(c.in.size()), out, rect), c.result) << c.name;
    // The sizes must agree before the loop below indexes both vectors with the same i.
    ASSERT_EQ(out.size(), c.out.size()) << c.name;
    // Same cyclic sequence of points, starting anywhere.
    size_t start = 0;
    while (start < out.size() && !(out[start].x == c.out[0].x && out[start].y == c.out[0].y)) ++start;
    ASSERT_TRUE(out.empty() || start < out.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      // The modulo wraps round the end: with 4 points and start 3 the output is read in the order
      // 3, 0, 1, 2.
      EXPECT_NEAR(out[(start + i) % out.size()].x, c.out[i].x, 1e-12) << c.name << " " << i;
      EXPECT_NEAR(out[(start + i) % out.size()].y, c.out[i].y, 1e-12) << c.name << " " << i;
    }
  }
  std::vector<CTqPoint> out{{1, 1}};
  EXPECT_EQ(chart.ClipPolygon(nullptr, 0, out, rect), 0);
  EXPECT_EQ(out.size(), 1u) << "no points leave out unchanged";
}

TEST(TqChartClipTest, ClampsAndViewTests) {
  TqMappedChart chart;
  // The left end is raised to 50 and the right end stays at 40, so the range is inverted and the
  // result is 0. The arguments have been changed all the same.
  int x0 = 0, y0 = 60, x1 = 40, y1 = 70;
  EXPECT_EQ(chart.ClipToView(&x0, &y0, &x1, &y1), 0) << "wholly left of the pixel area";
  EXPECT_EQ(x0, 50);
  EXPECT_EQ(x1, 40);
  x0 = 40, y0 = 60, x1 = 170, y1 = 70;
  EXPECT_EQ(chart.ClipToView(&x0, &y0, &x1, &y1), 1);
  EXPECT_EQ(x0, 50);
  EXPECT_EQ(x1, 150);
  double a = -5, b = 20, c = 50, d = 200;
  EXPECT_EQ(chart.ClipToView(&a, &b, &c, &d), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(d, 100);

  EXPECT_EQ(chart.InsideView(100, 0, nullptr), 1) << "the border is inside";
  EXPECT_EQ(chart.InsideView(100.0001, 0, nullptr), 0);
  // A NaN compares false with every number, so the check has to ask whether the point is inside,
  // not whether it is outside.
  EXPECT_EQ(chart.InsideView(std::nan(""), 5, nullptr), 0);
  const CTqRectangle small(10, 10, 20, 20);
  EXPECT_EQ(chart.InsideView(50, 50, &small), 0);

  TqMappedChart noSystem(false);
  int i0 = 0, i1 = 1;
  EXPECT_EQ(noSystem.ClipToView(&i0, &i0, &i1, &i1), 0);
}

// Each call hands back the rectangle that was in force, so a caller can set its own and later put
// the old one back. A null pointer makes the call a plain query.
TEST(TqChartClipTest, UpdateClipRegionReturnsWhatThePreviousCallSet) {
  TqMappedChart chart;
  const CTqRectangle first(1, 2, 3, 4);
  const CTqRectangle original = chart.UpdateClipRegion(&first);
  EXPECT_EQ(original, CTqRectangle(0, 0, 100, 100));
  EXPECT_EQ(chart.UpdateClipRegion(&original), first);
  // Without a rectangle the view stays.
  EXPECT_EQ(chart.UpdateClipRegion(nullptr), original);
  EXPECT_EQ(chart.UpdateClipRegion(nullptr), original);
}

TEST(TqChartClipTest, GdiClippingIsRestoredToTheBoxBefore) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  // A clip box smaller than the canvas is set first, so that restoring it can be told apart from
  // dropping the clip altogether: (5, 5) must stay unpainted at the end.
  canvas.Dc()->IntersectClipRect(10, 10, 190, 190);
  chart.SetClippingToView(canvas.Dc(), 0, 0);
  canvas.Dc()->Rectangle(0, 0, 200, 200);
  // A pixel outside the clip region reads as CLR_INVALID, so probe for "not black".
  EXPECT_FALSE(canvas.Black(20, 20)) << "outside the pixel area";
  EXPECT_TRUE(canvas.Black(60, 60));
  chart.RestoreClipping(canvas.Dc());
  canvas.Dc()->Rectangle(0, 0, 200, 200);
  EXPECT_TRUE(canvas.Black(20, 20)) << "inside the box before";
  EXPECT_FALSE(canvas.Black(5, 5)) << "outside the box before";
}

class TqClipOverlay : public CTqOverlay {
 public:
  void Draw(CDC*) override {}
};

TEST(TqChartClipTest, OverlayForwardsToItsChart) {
  TqClipOverlay overlay;
  // The call without a chart must leave these values alone, because the second ClipLine call
  // starts from them.
  double x0 = -1, y0 = 0.5, x1 = 2, y1 = 0.5;
  EXPECT_EQ(overlay.ClipLine(&x0, &y0, &x1, &y1, kUnit), 0) << "no chart";
  EXPECT_EQ(overlay.InsideView(0, 0, &kUnit), 0);

  TqMappedChart chart;
  chart.AddOverlay(&overlay);
  EXPECT_EQ(overlay.ClipLine(&x0, &y0, &x1, &y1, kUnit), 1);
  EXPECT_EQ(x0, 0);
  CTqRectangle r(-10, -10, 50, 500);
  EXPECT_EQ(overlay.ClipToView(r), 1);
  EXPECT_EQ(r, CTqRectangle(0, 0, 50, 100));
  // The edge runs along +x, and points to its left (larger y) count as inside. The point's x of 5
  // lies past the edge's end at 1, so the edge stands for the whole line through it.
  const CTqPoint edge[2] = {{0, 0}, {1, 0}};
  EXPECT_EQ(overlay.InsideBoundary(CTqPoint(5, 1), edge), 1);
  EXPECT_EQ(overlay.InsideBoundary(CTqPoint(5, -1), edge), 0);
  chart.RemoveOverlay(&overlay);
}

}  // namespace
