// Lines and segments: coefficients, tolerances, polygon cuts, mesh edges.
#include <gtest/gtest.h>

#include <map>

#include "TqChart/foundation/TqContinuousLine.h"
#include "TqChart/foundation/TqLimitVector.h"
#include "TqChart/foundation/TqLineSegment.h"
#include "TqChart/foundation/TqSegment.h"
#include "TqChart/foundation/TqTriNode.h"

// The line is a*x + b*y + c = 0, scaled so that the larger of a and b becomes 1. From 0,0 to 10,1
// the slope is 0.1, which gives a = -0.1 and b = 1; from 0,0 to 1,10 the roles swap. A vertical
// line needs no special form: 3,0 - 3,5 gives x - 3 = 0.
TEST(TqContinuousLine, CoefficientsNormaliseTheFlatterAxis) {
  struct Case {
    double x0, y0, x1, y1;
    double a, b, c;
  };
  const Case cases[] = {
      {0, 0, 10, 1, -0.1, 1, 0}, {0, 0, 1, 10, 1, -0.1, 0},
      {0, 0, 1, 1, -1, 1, 0},  // 45 degrees takes the second form
      {0, 2, 4, 2, 0, 1, -2},    {3, 0, 3, 5, 1, 0, -3},
  };
  for (const Case& c : cases) {
    double a, b, k;
    CTqContinuousLine(c.x0, c.y0, c.x1, c.y1).GetCoefficients(a, b, k);
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    EXPECT_DOUBLE_EQ(a, c.a);
    EXPECT_DOUBLE_EQ(b, c.b);
    EXPECT_DOUBLE_EQ(k, c.c);
  }
}

TEST(TqContinuousLine, DistanceProjectionAndIntersection) {
  const CTqContinuousLine axis(0, 0, 10, 0);
  // The distance has no sign: a point 5 below the line gives 5.
  EXPECT_DOUBLE_EQ(axis.GetDistance(0, -5), 5);
  const CTqContinuousLine diagonal(0, 0, 2, 2);
  const CTqPoint foot = diagonal.GetProjectedPoint(2, 0);
  EXPECT_DOUBLE_EQ(foot.x, 1);
  EXPECT_DOUBLE_EQ(foot.y, 1);

  // The odd start value is a marker: a failed Intersect must leave the point as it was.
  CTqPoint p(-7, -7);
  EXPECT_TRUE(axis.Intersect(CTqContinuousLine(4, -1, 4, 3), p));
  EXPECT_DOUBLE_EQ(p.x, 4);
  EXPECT_DOUBLE_EQ(p.y, 0);
  p = CTqPoint(-7, -7);
  EXPECT_FALSE(axis.Intersect(CTqContinuousLine(0, 1, 5, 1), p));  // parallel
  EXPECT_FALSE(axis.Intersect(axis, p));                           // itself
  EXPECT_EQ(p.x, -7);
  CTqContinuousLine copy(axis);
  EXPECT_TRUE(axis.Intersect(copy, p) == false);  // a copy is the same line: parallel
}

TEST(TqContinuousLine, HalfPlanesCountTheLineAsPositive) {
  CTqContinuousLine line(0, 0, 10, 0);  // a = 0, b = 1: positive above
  // The line has a small width. An offset of 1e-13 counts as on it and 1e-11 does not, so the
  // tolerance lies between the two.
  EXPECT_TRUE(line.IsInside(3, 1e-13));
  EXPECT_TRUE(line.IsInPositiveHalfPlane(3, -1e-13));
  EXPECT_FALSE(line.IsInPositiveHalfPlane(3, -1));
  EXPECT_FALSE(line.IsInside(3, 1e-11));
  // Toggling swaps the sides, so y = -1 becomes positive and y = 1 negative. Points within the
  // tolerance stay positive either way, and the distance does not change.
  line.ToggleHalfPlanes();
  EXPECT_TRUE(line.IsInPositiveHalfPlane(3, 1e-13));  // still on the line
  EXPECT_TRUE(line.IsInPositiveHalfPlane(3, -1));
  EXPECT_FALSE(line.IsInPositiveHalfPlane(3, 1));
  EXPECT_DOUBLE_EQ(line.GetDistance(0, 4), 4);
}

TEST(TqContinuousLine, CutsAClosedPolygonInEdgeOrder) {
  double xs[] = {0, 1, 1, 0};
  double ys[] = {0, 0, 1, 1};
  CTqPoint cut[2];
  // Corners on the line count as positive: crossings come from the first two edges.
  ASSERT_TRUE(CTqContinuousLine(0, 0, 1, 1).Intersect(xs, ys, 4, cut));
  // Here a = -1 and b = 1, so the corners score 0, -1, 0 and 1. With 0 taken as positive, the sign
  // changes on edges 0-1 and 1-2 alone, and each corner on the line is reported once.
  EXPECT_NEAR(cut[0].x, 0, 1e-15);
  EXPECT_NEAR(cut[0].y, 0, 1e-15);
  EXPECT_NEAR(cut[1].x, 1, 1e-15);
  EXPECT_NEAR(cut[1].y, 1, 1e-15);

  ASSERT_TRUE(CTqContinuousLine(0.5, -1, 0.5, 2).Intersect(xs, ys, 4, cut));
  // The bottom edge comes before the top edge in the arrays, so the cut at y = 0 is the first.
  EXPECT_DOUBLE_EQ(cut[0].x, 0.5);
  EXPECT_DOUBLE_EQ(cut[0].y, 0);
  EXPECT_DOUBLE_EQ(cut[1].y, 1);

  EXPECT_FALSE(CTqContinuousLine(5, 0, 5, 1).Intersect(xs, ys, 4, cut));  // misses the square
}

// The tolerance grows with the size of the coordinates. At x = 5 an offset of 1e-9 is inside and
// 1e-7 is not, while near the origin even -1e-9 already lies beyond the begin.
TEST(TqLineSegment, InsideWithMagnitudeTolerance) {
  const CTqLineSegment s(0, 0, 10, 0);
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {10, 0, true},      {5, 0, true},      {0, 0, true},
      {10.001, 0, false}, {5, 1e-9, true},  // tolerance at (5, 1e-9) is 5e-8
      {5, 1e-7, false},   {-1e-9, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(s.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
  EXPECT_TRUE(CTqLineSegment(-1, -1, 1, 1).IsInside(CTqPoint(0, 0)));
}

TEST(TqLineSegment, EndsOppositesAndOrder) {
  const CTqLineSegment s(CTqPoint(1, 2), CTqPoint(4, 6));
  EXPECT_DOUBLE_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetU(), 3);
  EXPECT_EQ(s.GetV(), 4);
  EXPECT_TRUE(s.IsBegin(CTqPoint(1 + 1e-13, 2)));
  EXPECT_TRUE(s.GetOpposite(CTqPoint(1, 2)) == CTqPoint(4, 6));
  EXPECT_TRUE(s.GetOpposite(CTqPoint(4, 6)) == CTqPoint(1, 2));
  EXPECT_TRUE(s.GetOpposite(CTqPoint(9, 9)) == CTqPoint(1, 2));  // neither end: the begin
  EXPECT_TRUE(s.GetCenter() == CTqPoint(2.5, 4));

  const CTqLineSegment reversed(4, 6, 1, 2);
  // Direction matters here, unlike for CTqSegment, where both node orders are the same edge.
  EXPECT_FALSE(s == reversed);
  EXPECT_TRUE(s < reversed);
  // The x of the ends is compared first: 4 is less than 5, although 6 is greater than 0.
  EXPECT_TRUE(s < CTqLineSegment(1, 2, 5, 0));  // equal begins: the ends decide
  EXPECT_FALSE(CTqLineSegment(1, 2, 5, 0) < s);
  EXPECT_TRUE(CTqLineSegment().IsNull());
  EXPECT_FALSE(s.IsNull());
}

TEST(TqSegment, EdgeKeyIgnoresNodeOrder) {
  // The segments point to these nodes and do not copy them, so the nodes must outlive the
  // segments.
  CTqTriNode nodes[3] = {CTqTriNode(0, 0, 0), CTqTriNode(3, 4, 12), CTqTriNode(1, 1, 1)};
  const CTqSegment forward(&nodes[0], &nodes[1]);
  const CTqSegment backward(&nodes[1], &nodes[0]);
  EXPECT_TRUE(forward == backward);
  EXPECT_FALSE(forward < backward || backward < forward);
  EXPECT_EQ(forward.node1, &nodes[0]);
  EXPECT_DOUBLE_EQ(forward.GetLengthXY(), 5);
  EXPECT_DOUBLE_EQ(forward.GetLengthXYZ(), 13);

  std::map<CTqSegment, int> edges;
  edges[forward] = 1;
  // The reversed edge finds the entry made by the forward one, so 1 + 1 = 2. This is what lets two
  // triangles that name a shared edge in opposite order meet in one entry.
  edges[backward] += 1;
  edges[CTqSegment(&nodes[2], &nodes[0])] = 5;
  EXPECT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[CTqSegment(&nodes[1], &nodes[0])], 2);
}

TEST(TqSegment, IntersectXY) {
  struct Case {
    double qx1, qy1, qx2, qy2;
    CTqSegment::EIntersectType type;
    double px, py;
  };
  const Case cases[] = {
      {1, 0, 3, 0, CTqSegment::E_INTERSECT_OVERLAP, 0, 0},
      {2, 0, 3, 0, CTqSegment::E_INTERSECT_OVERLAP, 0, 0},  // touching boxes count
      {0, 1, 2, 1, CTqSegment::E_INTERSECT_NONE, 0, 0},     // parallel, apart
      {3, 0, 4, 0, CTqSegment::E_INTERSECT_NONE, 0, 0},     // collinear, apart
      {1, -1, 1, 1, CTqSegment::E_INTERSECT_POINT, 1, 0},
      {2, -1, 2, 1, CTqSegment::E_INTERSECT_POINT, 2, 0},  // touching at an end
      {3, -1, 3, 1, CTqSegment::E_INTERSECT_NONE, 0, 0},
  };
  // Stored in one array so the address order of the nodes is fixed.
  CTqTriNode p[2] = {CTqTriNode(0, 0, 0), CTqTriNode(2, 0, 0)};
  // The cases are read against this segment, 0,0 - 2,0.
  const CTqSegment mine(&p[0], &p[1]);
  for (const Case& c : cases) {
    CTqTriNode q[2] = {CTqTriNode(c.qx1, c.qy1, 0), CTqTriNode(c.qx2, c.qy2, 0)};
    CTqPoint hit(-99, -99);
    SCOPED_TRACE(testing::Message() << c.qx1 << "," << c.qy1 << " - " << c.qx2 << "," << c.qy2);
    EXPECT_EQ(mine.IntersectXY(CTqSegment(&q[0], &q[1]), hit), c.type);
    // The point is written for a single crossing only. For an overlap or a miss the -99 must
    // survive, so callers have to look at the type before they use the point.
    if (c.type == CTqSegment::E_INTERSECT_POINT) {
      EXPECT_DOUBLE_EQ(hit.x, c.px);
      EXPECT_DOUBLE_EQ(hit.y, c.py);
    } else {
      EXPECT_EQ(hit.x, -99);  // not written
    }
  }
}

TEST(TqLimitVector, CutsToTheFraction) {
  const CTqLimitVector v(0, 0, 10, 0, 0.25);
  EXPECT_EQ(v.x0, 0);
  EXPECT_EQ(v.x1, 2.5);
  EXPECT_EQ(v.y1, 0);
  CTqLimitVector w(1, 1, 1, 5, 0.5);
  // Assignment copies the end that was already cut. Cutting again would give 0.625 instead of 2.5.
  w = v;
  EXPECT_EQ(w.x1, 2.5);
}
