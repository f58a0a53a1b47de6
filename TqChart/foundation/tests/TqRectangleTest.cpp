// Rectangle rules: unsorted storage, sorted queries, overlap and inflation.
#include <gtest/gtest.h>

#include "TqChart/foundation/TqRectangle.h"

namespace {
void ExpectRect(const CTqRectangle& r, double x0, double y0, double x1, double y1) {
  EXPECT_DOUBLE_EQ(r.x0, x0);
  EXPECT_DOUBLE_EQ(r.y0, y0);
  EXPECT_DOUBLE_EQ(r.x1, x1);
  EXPECT_DOUBLE_EQ(r.y1, y1);
}
}  // namespace

TEST(TqRectangle, CornersStayUnsortedUntilAsked) {
  CTqRectangle r(5, 5, 1, 1);
  ExpectRect(r, 5, 5, 1, 1);
  EXPECT_EQ(r.GetWidth(), 4);
  EXPECT_EQ(r.GetArea(), 16);
  EXPECT_TRUE(r == CTqRectangle(1, 1, 5, 5));
  EXPECT_TRUE(r.IsInside(2.0, 2.0));
  ExpectRect(r, 5, 5, 1, 1);  // queries leave the object alone
  r.Sort();
  ExpectRect(r, 1, 1, 5, 5);
  r.Set(3, 9, 0, 2);
  ExpectRect(r, 0, 2, 3, 9);
  r.SetXRange(8, -8);
  ExpectRect(r, -8, 2, 8, 9);
}

TEST(TqRectangle, OverlapAndIntersection) {
  struct Case {
    CTqRectangle a, b;
    bool touching, open;
    CTqRectangle intersection;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, {1, 0, 2, 1}, true, false, {0, 0, 0, 0}},  // shared edge only
      {{0, 0, 1, 1}, {1, 1, 2, 2}, true, false, {0, 0, 0, 0}},  // shared corner only
      {{0, 0, 2, 2}, {1, 1, 3, 3}, true, true, {1, 1, 2, 2}},
      {{2, 2, 0, 0}, {3, 3, 1, 1}, true, true, {1, 1, 2, 2}},  // unsorted corners
      {{0, 0, 1, 1}, {5, 5, 6, 6}, false, false, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, true, {2, 3, 4, 5}},  // contained
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.IsOverlapping(c.b, true), c.touching);
    EXPECT_EQ(c.a.IsOverlapping(c.b, false), c.open);
    const CTqRectangle i = c.a.Intersect(c.b);
    ExpectRect(i, c.intersection.x0, c.intersection.y0, c.intersection.x1, c.intersection.y1);
    EXPECT_EQ(i.IsNULL(), !c.open);
  }
}

TEST(TqRectangle, InsideIncludesEdgesAndCorners) {
  const CTqRectangle r(0, 0, 4, 2);
  EXPECT_TRUE(r.IsInside(0.0, 0.0));
  EXPECT_TRUE(r.IsInside(4.0, 1.0));
  EXPECT_TRUE(r.IsInside(CTqPoint(2, 2)));
  EXPECT_FALSE(r.IsInside(4.0000001, 1.0));
  EXPECT_TRUE(r.IsInside(r));
  EXPECT_TRUE(r.IsInside(CTqRectangle(3, 1, 1, 0)));
  EXPECT_FALSE(r.IsInside(CTqRectangle(3, 1, 5, 0)));
}

TEST(TqRectangle, InflateAndGrow) {
  struct Case {
    double percent;
    bool uniform;
    CTqRectangle expected;
  };
  const Case cases[] = {
      {10, false, {-1, -0.2, 11, 2.2}},
      {10, true, {-1, -1, 11, 3}},
      {-10, true, {1, 1, 9, 1}},  // shrinks by the smaller share: the height collapses
      {-10, false, {1, 0.2, 9, 1.8}},
  };
  for (const Case& c : cases) {
    CTqRectangle r(10, 2, 0, 0);  // unsorted: Inflate sorts first
    r.Inflate(c.percent, c.uniform);
    SCOPED_TRACE(testing::Message() << c.percent << (c.uniform ? " uniform" : ""));
    ExpectRect(r, c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1);
  }
  CTqRectangle g(1, 1, 0, 0);
  g.Grow(-2);  // nothing stops the corners from crossing
  ExpectRect(g, 2, 2, -1, -1);
}

TEST(TqRectangle, NullAndSums) {
  EXPECT_TRUE(CTqRectangle(0, 0, 5, 0).IsNULL());
  EXPECT_TRUE(CTqRectangle().IsNULL());
  EXPECT_FALSE(CTqRectangle(0, 0, 1e-9, 1e-9).IsNULL());

  // A rectangle of zeros takes part in a sum like any other.
  ExpectRect(CTqRectangle(5, 5, 6, 6) + CTqRectangle(), 0, 0, 6, 6);
  ExpectRect(CTqRectangle(3, 1, 1, 3) + CTqRectangle(2, 0, 4, 2), 1, 0, 4, 3);
  ExpectRect(CTqRectangle(2, 2, 0, 0) + CTqPoint(10, -1), 10, -1, 12, 1);
  EXPECT_TRUE(CTqRectangle(0, 0, 1, 1) != CTqRectangle(0, 0, 1, 1.5));
}
