// Points, wrappers, strips and mesh nodes.
#include <gtest/gtest.h>

#include <set>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqPointWrapper.h"
#include "TqChart/foundation/TqStrip.h"
#include "TqChart/foundation/TqTriNode.h"

TEST(TqPoint, EqualityIsRelativeAndOrderIsExact) {
  struct Case {
    CTqPoint a, b;
    bool equal;
    bool less;  // a < b
  };
  const Case cases[] = {
      {{1.0, 2.0}, {1.0 + 1e-13, 2.0}, true, true},  // one part in 10^13: equal, yet ordered
      {{1e6, 0.0}, {1e6 + 1e-4, 0.0}, false, true},  // 1e-10 relative
      {{0.0, 0.0}, {1e-300, 0.0}, false, true},      // 0 never equals a non-zero value
      {{-5.0, 3.0}, {-5.0, 3.0}, true, false},
      {{2.0, 1.0}, {2.0, 0.5}, false, false},  // equal x: y decides
      {{1.0, 9.0}, {2.0, -9.0}, false, true},  // x decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_EQ(c.a < c.b, c.less);
  }
}

TEST(TqPoint, PointsWithValuesCompareExactly) {
  CTqZPoint z1(1, 1, 1), z2(1, 1, 1 + 1e-15), z3(1, 1, 1);
  EXPECT_EQ(z1 == z2, 0);
  EXPECT_EQ(z1 != z2, 1);
  EXPECT_EQ(z1 == z3, 1);

  CTqZCPoint c1(1, 2, 3, 4), c2(1, 2, 3, 4 + 1e-12);
  EXPECT_EQ(c1 == c2, 0);
  CTqSpatialLinePoint s1(1, 2, 3, 4, 5), s2(1, 2, 3, 4, 5), s3(1, 2, 3, 4, 5.0000001);
  EXPECT_EQ(s1 == s2, 1);
  EXPECT_EQ(s1 != s3, 1);
}

TEST(TqPoint, ZCPointValueSelection) {
  const CTqZCPoint p(1, 2, 3, 4);
  struct Case {
    int index;
    double expected;
  };
  const Case cases[] = {{0, 1}, {1, 2}, {3, 4}, {2, 3}, {7, 3}, {-1, 3}};
  for (const Case& c : cases) EXPECT_EQ(p.GetValue(c.index), c.expected) << c.index;
  EXPECT_EQ(p.GetZValue(0), 3);
  EXPECT_EQ(p.GetZValue(5), 4);
}

TEST(TqPointWrapper, SharesThePointAndTellsText) {
  CTqPoint p(3, 4);
  CTqPointWrapper plain(&p, 7.5);
  CTqPointTextWrapper labelled(&p, 1.0, "Buoy");
  p.x = 10;  // the wrappers see the change: they hold the point, not a copy
  const CTqPointWrapper* asBase = &labelled;
  EXPECT_EQ(plain.X(), 10);
  EXPECT_EQ(plain.Y(), 4);
  EXPECT_EQ(plain.Z(), 7.5);
  EXPECT_EQ(plain.IsText(), 0);
  EXPECT_EQ(plain.Text(), "");
  EXPECT_EQ(asBase->IsText(), 1);
  EXPECT_EQ(asBase->Text(), "Buoy");
  CTqPointTextWrapper copy(labelled);
  EXPECT_EQ(copy.point, &p);
  EXPECT_EQ(copy.Text(), "Buoy");
}

TEST(TqStrip, InsideBetweenThePerpendicularsThroughTheEnds) {
  const CTqStrip strip(CTqPoint(0, 0), CTqPoint(10, 0));
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {5, 100, true}, {0, -3, true}, {10, 7, true}, {-0.001, 0, false}, {10.001, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(strip.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
  const CTqStrip point(2, 2, 2, 2);
  EXPECT_TRUE(point.IsInside(-1e9, 1e9));
  CTqStrip copy(point);
  copy = strip;
  EXPECT_FALSE(copy.IsInside(11, 0));
}

TEST(TqTriNode, ToleranceAndOrderIgnoreZ) {
  const CTqTriNode a(1, 2, 3), b(1 + 1e-13, 2, 3), c(1, 2, 4), d(1, 2.5, 0);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a != c);
  EXPECT_FALSE(a < c);  // z does not order
  EXPECT_FALSE(c < a);
  EXPECT_TRUE(a < d);

  // Cut points computed by neighbouring elements fall together in one set.
  std::set<CTqTriNode> cuts{a, b, d, CTqTriNode(1, 2.5 * (1 + 1e-14), 0)};
  EXPECT_EQ(cuts.size(), 2u);
}

TEST(TqTriNode, ArithmeticKeepsTheLeftId) {
  const CTqTriNode a(1, 2, 3, 7), b(10, 20, 30, 9);
  const CTqTriNode sum = a + b;
  EXPECT_EQ(sum.GetIDNo(), 7);
  EXPECT_EQ(sum.z, 33);
  const CTqTriNode mid = sum / 2;
  EXPECT_EQ(mid.x, 5.5);
  EXPECT_EQ(mid.GetIDNo(), 7);
  double x, y, z;
  int id;
  (a * 2).GetData(x, y, z, id);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(id, 7);
  CTqTriNode n;
  n.SetData(1, 1, 1, 5);
  n.SetData(2, 2, 2);
  EXPECT_EQ(n.GetIDNo(), 5);
}
