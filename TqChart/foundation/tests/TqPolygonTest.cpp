// Polygon measures, inside test, offsets, directions and label placement.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "TqChart/foundation/TqPolygon.h"

namespace {

CTqPolygon Make(std::initializer_list<CTqPoint> points) {
  CTqPolygon polygon;
  for (const CTqPoint& p : points) polygon.AddPoint(p);
  return polygon;
}

// Restores the process-wide direction method after a test changes it.
class DirectionMethod {
 public:
  explicit DirectionMethod(int linear) { CTqPolygon::SetUseLinearRegression(linear); }
  ~DirectionMethod() { CTqPolygon::SetUseLinearRegression(0); }
};

}  // namespace

TEST(TqPolygon, MeasuresOfARectangle) {
  const CTqPolygon r(CTqRectangle(0, 0, 2, 1));
  EXPECT_EQ(r.GetCount(), 4);
  EXPECT_DOUBLE_EQ(r.GetArea(), 2);
  EXPECT_DOUBLE_EQ(r.GetPerimeter(), 6);
  EXPECT_EQ(r.IsCounterClockwise(), 1);
  const CTqPoint c = r.GetMassCenter();
  EXPECT_DOUBLE_EQ(c.x, 1);
  EXPECT_DOUBLE_EQ(c.y, 0.5);
  const CTqRectangle box = Make({{3, 1}, {-1, 4}, {2, -2}}).GetTranscribingRect();
  EXPECT_TRUE(box == CTqRectangle(-1, -2, 3, 4));
  EXPECT_TRUE(r.GetOrigin() == CTqPoint(0, 0));
}

TEST(TqPolygon, DegenerateShapes) {
  const CTqPolygon empty;
  EXPECT_EQ(empty.GetArea(), 0);
  EXPECT_EQ(empty.IsCounterClockwise(), 0);
  EXPECT_EQ(empty.IsInside(0.0, 0.0), 0);
  EXPECT_TRUE(empty.GetTranscribingRect().IsNULL());
  EXPECT_EQ(empty.FindMostStraightPart(CTqRectangle(-1, -1, 1, 1)), -1);

  const CTqPolygon line = Make({{0, 0}, {1, 1}});
  EXPECT_EQ(line.GetArea(), 0);
  EXPECT_DOUBLE_EQ(line.GetPerimeter(), 2 * std::sqrt(2.0));
  EXPECT_FALSE(std::isfinite(line.GetMassCenter().x));  // zero area

  const CTqPolygon clockwise = Make({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_EQ(clockwise.IsCounterClockwise(), 0);
  EXPECT_DOUBLE_EQ(clockwise.GetArea(), 1);
}

TEST(TqPolygon, InsideScanlineRules) {
  const CTqPolygon square = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // A concave "U": the notch (1..2 x 1..3) is outside; its floor is a horizontal run.
  const CTqPolygon u = Make({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  // A diamond whose side vertices are local extremes in x and whose top and
  // bottom touch the scanline in a single vertex.
  const CTqPolygon diamond = Make({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  struct Case {
    const CTqPolygon* polygon;
    double x, y;
    int inside;
  };
  const Case cases[] = {
      {&square, 0.5, 0.5, 1}, {&square, 0, 0.5, 1},    // vertical edges are inside
      {&square, 1, 0.5, 1},   {&square, 0.5, 1, 1},    // the top edge is inside
      {&square, 0.5, 0, 0},   {&square, 1.5, 0.5, 0},  // the bottom edge is outside
      {&u, 0.5, 2, 1},        {&u, 1.5, 2, 0},        {&u, 2.5, 2, 1},
      {&u, 1.5, 1, 1},  // the notch floor is the top edge of the bar below it
      {&u, 1.5, 0.5, 1},      {&u, 0.5, 1, 1},        {&diamond, 0, 0, 1},
      {&diamond, 0.9, 0, 1},  {&diamond, 0, 1, 1},    {&diamond, 0.6, 0.6, 0},
      {&diamond, 2, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.polygon->IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  const CTqPoint p(0.5, 0.5);
  EXPECT_EQ(square.IsInside(&p), 1);
  EXPECT_EQ(square.IsInside(nullptr), 0);
}

TEST(TqPolygon, InflateMovesEdgesParallel) {
  struct Case {
    std::initializer_list<CTqPoint> points;
    double d;
    std::initializer_list<CTqPoint> expected;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}},
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.25, {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}},
  };
  for (const Case& c : cases) {
    CTqPolygon polygon = Make(c.points);
    polygon.Inflate(c.d);
    int i = 0;
    for (const CTqPoint& e : c.expected) {
      EXPECT_NEAR(polygon[i].x, e.x, 1e-12) << i;
      EXPECT_NEAR(polygon[i].y, e.y, 1e-12) << i;
      ++i;
    }
  }
}

TEST(TqPolygon, DirectionByBothMethods) {
  struct Case {
    CTqPolygon polygon;
    double expected;
  };
  const Case cases[] = {
      {CTqPolygon(CTqRectangle(0, 0, 4, 1)), 0},
      {CTqPolygon(CTqRectangle(0, 0, 1, 4)), 90},
      {Make({{0, 0}, {0, 1}, {4, 1}, {4, 0}}), 0},            // clockwise
      {Make({{0, 0}, {3, 3}, {2.5, 3.5}, {-0.5, 0.5}}), 45},  // a bar along the diagonal
      {Make({{0, 0}, {-0.5, -0.5}, {2.5, -3.5}, {3, -3}}), -45},
  };
  for (int linear : {0, 1}) {
    DirectionMethod method(linear);
    for (const Case& c : cases) {
      // The regression blend converges on a diagonal to within about 1e-7 degrees.
      EXPECT_NEAR(c.polygon.GetDirection(), c.expected, 1e-6) << (linear ? "regression" : "ellipse");
    }
  }
}

TEST(TqPolygon, StorageGrowsInSteps) {
  CTqPolygon polygon(3);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(polygon.AddPoint(CTqPoint(i, i * i)), 1);
  EXPECT_EQ(polygon.capacity, 6);
  CTqPolygon copy(polygon);
  polygon[0].x = 100;  // the copy is deep
  EXPECT_EQ(copy[0].x, 0);
  EXPECT_EQ(copy.GetCount(), 4);
  EXPECT_EQ(copy[3].y, 9);
  polygon.RemoveAll(0);
  EXPECT_EQ(polygon.GetCount(), 0);
  EXPECT_EQ(polygon.capacity, 6);
  polygon.RemoveAll(1);
  EXPECT_EQ(polygon.capacity, 0);
  EXPECT_EQ(polygon.GetData(), nullptr);
  copy = copy;  // no-op
  polygon = copy;
  EXPECT_EQ(polygon.GetCount(), 4);

  // A step below one still grows.
  CTqPolygon zeroStep(0);
  EXPECT_EQ(zeroStep.AddPoint(CTqPoint(1, 1)), 1);
  EXPECT_EQ(zeroStep.AddPoint(CTqPoint(2, 2)), 1);
  EXPECT_EQ(zeroStep[1].x, 2);

  POINT device[] = {{1, 2}, {3, 4}};
  const CTqPolygon fromDevice(device, 2);
  EXPECT_EQ(fromDevice[1].y, 4);
}

TEST(TqPolygon, LabelPlacementWalksLeftToRight) {
  EXPECT_EQ(Make({{5, 0}, {0, 0}}).MapIndex(0), 1);
  EXPECT_EQ(Make({{0, 0}, {5, 0}}).MapIndex(0), 0);

  // A bent polyline written right to left: the straight run from x = 2 to 6 is found.
  const CTqPolygon line = Make({{8, 3}, {6, 0}, {4, 0}, {2, 0}, {1, 1}, {0, 3}});
  const CTqRectangle view(-10, -10, 10, 10);
  const int start = line.FindMostStraightPart(view);
  EXPECT_EQ(start, 2);  // walking order: (0,3) (1,1) (2,0) (4,0) ...
  EXPECT_TRUE(line[line.MapIndex(start)] == CTqPoint(2, 0));
  CTqPoint position;
  double angle = -1;
  ASSERT_EQ(line.FindVisiblePosition(1.5, view, position, angle), 1);
  EXPECT_TRUE(position == CTqPoint(2, 0));
  EXPECT_DOUBLE_EQ(angle, 0);

  // A label longer than the segment looks further along and takes the steepest direction.
  ASSERT_EQ(line.FindVisiblePosition(5, view, position, angle), 1);
  EXPECT_DOUBLE_EQ(angle, std::atan2(3.0, 6.0) * 180 / M_PI);

  const CTqRectangle elsewhere(100, 100, 101, 101);
  EXPECT_EQ(line.FindMostStraightPart(elsewhere), -1);
  EXPECT_EQ(line.FindVisiblePosition(1, elsewhere, position, angle), 0);
}

// Two stretches that are equally straight (both end vertices without a bend):
// the search keeps the first one met from the left; a view that leaves out the
// first one's start gives the second.
TEST(TqPolygon, EquallyStraightStretchesGiveTheFirstFromTheLeft) {
  const std::vector<CTqPoint> leftToRight = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 3}, {7, 5}};
  const std::vector<CTqPoint> rightToLeft(leftToRight.rbegin(), leftToRight.rend());
  const CTqRectangle everything(-10, -10, 10, 10);
  const CTqRectangle rightPart(1.5, -10, 10, 10);
  const struct {
    const char* name;
    const std::vector<CTqPoint>& points;
    const CTqRectangle& view;
    int start;  // in walking order
    CTqPoint position;
  } cases[] = {
      {"left to right", leftToRight, everything, 1, {1, 1}},
      {"right to left", rightToLeft, everything, 1, {1, 1}},
      {"first stretch outside the view", leftToRight, rightPart, 4, {4, 3}},
  };
  for (const auto& c : cases) {
    CTqPolygon line;
    for (const CTqPoint& p : c.points) line.AddPoint(p);
    EXPECT_EQ(line.FindMostStraightPart(c.view), c.start) << c.name;
    CTqPoint position;
    double angle = -1;
    ASSERT_EQ(line.FindVisiblePosition(1, c.view, position, angle), 1) << c.name;
    EXPECT_TRUE(position == c.position) << c.name << ": " << position.x << "," << position.y;
    EXPECT_DOUBLE_EQ(angle, 0) << c.name;
  }
}

TEST(TqPolygon, QsortComparison) {
  const double a = 1, b = 2;
  EXPECT_EQ(CTqPolygon::_qsdouble(&a, &b), -1);
  EXPECT_EQ(CTqPolygon::_qsdouble(&b, &a), 1);
  EXPECT_EQ(CTqPolygon::_qsdouble(&a, &a), 1);
}
