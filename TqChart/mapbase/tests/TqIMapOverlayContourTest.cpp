#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"

namespace {

// Ten pixels per world unit, pixel rows running down from world y = 100.
class ContourOverlay : public CTqIMapOverlay {
 public:
  void Draw(CDC*) override {}
  using CTqIMapOverlay::_FeatherWidth2IsolineGap;
  using CTqIMapOverlay::_FindElementSubDimension;
  using CTqIMapOverlay::_FindIntersections;
  using CTqZOverlay::GetPixels;
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = 10 * x;
    *py = 10 * (100 - y);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = int(10 * x);
    *py = int(10 * (100 - y));
  }
  // Class values 0, 1, ..., n - 1 (spacing 1).
  void SetClasses(int n) {
    m_classes.resize(n);
    for (int i = 0; i < n; ++i) m_classes[i] = float(i);
    m_nColors = n;
    m_pValues = m_classes.data();
  }
  ~ContourOverlay() override { m_pValues = nullptr; }

  std::vector<float> m_classes;
};

using Element = CTqIMapOverlay;
const double kUnitX[4] = {0, 1, 1, 0};  // counter-clockwise unit square
const double kUnitY[4] = {0, 0, 1, 1};

Element::CQuadElement UnitQuad(double z0, double z1, double z2, double z3) {
  Element::CQuadElement q;
  const double z[4] = {z0, z1, z2, z3};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = kUnitX[i];
    q.y[i] = kUnitY[i];
    q.z[i] = z[i];
  }
  return q;
}

// The rectangle cell of the unit square with the same ring of values.
Element::CRectElement UnitRect(double z0, double z1, double z2, double z3, float deleteValue = -1e30f) {
  Element::CRectElement r;
  r.deleteValue = deleteValue;
  r.x0 = 0;
  r.x1 = 1;
  r.y0 = 0;
  r.y1 = 1;
  r.z00 = float(z0);
  r.z10 = float(z1);
  r.z11 = float(z2);
  r.z01 = float(z3);
  return r;
}

// The level as the finders move it: away from zero, so nodes never lie on it.
double Adjusted(double level) { return level == 0.0 ? -1e-18 : level + level / 1e7; }

// A corner above the level must not lie left of the segment, one below not
// right of it (a corner next to the level may lie on the segment's line).
void ExpectHighOnTheRight(double side, double z, double level) {
  if (z > Adjusted(level)) {
    EXPECT_LE(side, 1e-12);
  } else {
    EXPECT_GE(side, -1e-12);
  }
}

// Side of the segment a corner lies on: negative on the right.
double Side(const Element::CIntersections& s, double x, double y) {
  return (s.x[1] - s.x[0]) * (y - s.y[0]) - (s.y[1] - s.y[0]) * (x - s.x[0]);
}

// Quadrangles and rectangle cells give the same answers for the same ring of
// values (the level adjustment is exact enough in float for these values).
TEST(ElementIntersections, QuadrangleAndRectangleTable) {
  struct Case {
    const char* name;
    double z[4];
    double level;
    int expected;
  };
  const Case cases[] = {
      {"plane along y", {0, 0, 1, 1}, 0.5, 10},
      {"plane along x", {0, 1, 1, 0}, 0.25, 5},
      {"one high corner", {0, 0, 4, 0}, 1, 6},
      {"level equal to two corners", {1, 1, 2, 2}, 1, 10},
      {"level equal to every corner", {3, 3, 3, 3}, 3, 0},
      {"level equal to the maximum", {0, 1, 2, 1}, 2, 0},
      {"level below every corner", {5, 6, 7, 8}, 1, 0},
      {"level 0 below 0-valued corners", {0, 0, 0, 1}, 0, 0},
      {"level 0 around the negative corner", {-1, 0, 0, 0}, 0, 9},
      {"saddle", {2, 0, 2, 0}, 1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element::CIntersections quad, rect;
    const auto q = UnitQuad(c.z[0], c.z[1], c.z[2], c.z[3]);
    const auto r = UnitRect(c.z[0], c.z[1], c.z[2], c.z[3]);
    EXPECT_EQ(ContourOverlay::_FindIntersections(&q, c.level, &quad), c.expected);
    EXPECT_EQ(ContourOverlay::_FindIntersections(&r, float(c.level), &rect), c.expected);
    if (c.expected == 0 || c.expected == 15) continue;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(quad.x[i], rect.x[i], 1e-6);
      EXPECT_NEAR(quad.y[i], rect.y[i], 1e-6);
    }
    // With counter-clockwise corners the values above the level lie on the right.
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ExpectHighOnTheRight(Side(quad, kUnitX[i], kUnitY[i]), c.z[i], c.level);
    }
  }
}

TEST(ElementIntersections, PointsLieWhereTheLevelIsInterpolated) {
  Element::CIntersections s;
  const auto q = UnitQuad(0, 0, 4, 4);
  ASSERT_EQ(ContourOverlay::_FindIntersections(&q, 1.0, &s), 10);
  const double t = 1.0000001 / 4;
  EXPECT_NEAR(s.x[0], 1.0, 1e-12);
  EXPECT_NEAR(s.y[0], t, 1e-12);
  EXPECT_NEAR(s.x[1], 0.0, 1e-12);
  EXPECT_NEAR(s.y[1], t, 1e-12);

  // A node at the level: the crossing sits just beyond it, not on it.
  const auto edge = UnitQuad(1, 1, 2, 2);
  ASSERT_EQ(ContourOverlay::_FindIntersections(&edge, 1.0, &s), 10);
  EXPECT_GT(s.y[0], 0.0);
  EXPECT_NEAR(s.y[0], 1e-7, 1e-12);

  // A rectangle cell keeps the axis coordinates exactly.
  Element::CRectElement r = UnitRect(0, 1, 1, 0);
  r.x0 = 10.25;
  r.x1 = 11.75;
  r.y0 = -3.5;
  r.y1 = 7.125;
  ASSERT_EQ(ContourOverlay::_FindIntersections(&r, 0.5f, &s), 5);
  EXPECT_EQ(s.y[0], -3.5);
  EXPECT_EQ(s.y[1], 7.125);
  EXPECT_NEAR(s.x[0], 11.0, 1e-5);
}

// Saddles: the element's mean value stands for its centre and decides which
// corners the two segments cut off; a mean at the level counts as below it.
TEST(ElementIntersections, SaddlePairing) {
  const double at = Adjusted(1.0);
  struct Case {
    const char* name;
    double z[4];
    double level;
    // Corners cut off by the first and the second segment.
    int first, second;
  };
  const Case cases[] = {
      {"centre low, high corners 0 and 2 cut off", {2, 0, 2, 0}, 1.0, 2, 0},
      {"centre high, low corners 1 and 3 cut off", {2, 0, 2, 0}, 0.5, 1, 3},
      {"centre low, high corners 1 and 3 cut off", {0, 2, 0, 2}, 1.0, 1, 3},
      {"centre high, low corners 0 and 2 cut off", {0, 2, 0, 2}, 0.5, 0, 2},
      // A centre (the mean) exactly at the level counts as below it, as a corner does.
      {"centre at the level, high corners 0 and 2 cut off", {2 * at, 0, 2 * at, 0}, 1.0, 2, 0},
      {"centre at the level, high corners 1 and 3 cut off", {0, 2 * at, 0, 2 * at}, 1.0, 1, 3},
      // The mean taken exactly (in double), also of float values: here the
      // float sum would round it down onto the level.
      {"centre a hair above the level, low corners 1 and 3 cut off",
       {1.5000042915344238, 0.5101871490478516, 2.0000061988830566, -0.010197043418884277},
       1.0,
       1,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto q = UnitQuad(c.z[0], c.z[1], c.z[2], c.z[3]);
    const auto r = UnitRect(c.z[0], c.z[1], c.z[2], c.z[3]);
    Element::CIntersections quad, rect;
    ASSERT_EQ(ContourOverlay::_FindIntersections(&q, c.level, &quad), 15);
    ASSERT_EQ(ContourOverlay::_FindIntersections(&r, float(c.level), &rect), 15);
    for (const auto* s : {&quad, &rect}) {
      for (int segment = 0; segment < 2; ++segment) {
        const int corner = segment == 0 ? c.first : c.second;
        // Both ends lie on the two edges at that corner, half a unit or less from it.
        for (int end = 0; end < 2; ++end) {
          const int p = 2 * segment + end;
          EXPECT_LE(std::hypot(s->x[p] - kUnitX[corner], s->y[p] - kUnitY[corner]), 0.75 + 1e-6) << p;
        }
        // And the high side lies on the right of each segment.
        Element::CIntersections one;
        one.x[0] = s->x[2 * segment];
        one.y[0] = s->y[2 * segment];
        one.x[1] = s->x[2 * segment + 1];
        one.y[1] = s->y[2 * segment + 1];
        ExpectHighOnTheRight(Side(one, kUnitX[corner], kUnitY[corner]), c.z[corner], c.level);
      }
    }
  }
}

// Corners exactly at the level count as below it, and a crossing at one is
// that corner, bit for bit, on every edge that meets there: a corner that
// only touches the level gives a segment that is a point (which links the
// two sides it names, else is dropped), never a line through the cell.
TEST(ElementIntersections, CornersAtTheLevelAreCrossedAtThemselves) {
  const double at = Adjusted(1.0);
  struct Case {
    const char* name;
    double z[4];
    int expected;
    int points[4];  // the corner each point lies on
  };
  const Case cases[] = {
      {"corners 0 and 2 at the level, the others above", {at, 2, at, 2}, 15, {0, 0, 2, 2}},
      {"corners 1 and 3 at the level, the others above", {2, at, 2, at}, 15, {1, 1, 3, 3}},
      {"corners 0, 1 and 2 at the level, corner 3 above", {at, at, at, 2}, 12, {2, 0, -1, -1}},
      {"corner 2 at the level, the others above", {2, 2, at, 2}, 6, {2, 2, -1, -1}},
  };
  // A cell from -0.1 to 0.3 each way: -0.1 + (0.3 - -0.1) is not 0.3.
  const double lo = -0.1, hi = 0.3;
  const double xs[4] = {lo, hi, hi, lo}, ys[4] = {lo, lo, hi, hi};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = UnitQuad(c.z[0], c.z[1], c.z[2], c.z[3]);
    for (int i = 0; i < 4; ++i) q.x[i] = xs[i], q.y[i] = ys[i];
    auto r = UnitRect(c.z[0], c.z[1], c.z[2], c.z[3]);
    r.x0 = r.y0 = lo;
    r.x1 = r.y1 = hi;
    Element::CIntersections quad, rect;
    ASSERT_EQ(ContourOverlay::_FindIntersections(&q, 1.0, &quad), c.expected);
    ASSERT_EQ(ContourOverlay::_FindIntersections(&r, 1.0f, &rect), c.expected);
    for (int p = 0; p < 4 && c.points[p] >= 0; ++p) {
      for (const auto* s : {&quad, &rect}) {
        EXPECT_EQ(s->x[p], xs[c.points[p]]) << p;
        EXPECT_EQ(s->y[p], ys[c.points[p]]) << p;
      }
    }
  }
}

TEST(ElementIntersections, DeleteValuedRectangleCornerGivesNothing) {
  Element::CIntersections s;
  for (int corner = 0; corner < 4; ++corner) {
    double z[4] = {0, 1, 2, 3};
    z[corner] = -99;
    const auto r = UnitRect(z[0], z[1], z[2], z[3], -99.0f);
    for (float level : {-50.0f, 0.5f, 1.5f, 2.5f}) {
      EXPECT_EQ(ContourOverlay::_FindIntersections(&r, level, &s), 0) << corner << " " << level;
    }
  }
}

// A corner without a value (NaN) compares with no level: none of its edges
// is crossed, and the crossings of the others keep their places. A single
// crossing has no second end to pair with: no segment, rather than one whose
// second point was never computed.
TEST(ElementIntersections, CornerWithoutValueCrossesNoEdge) {
  const double nan = std::nan("");
  Element::CIntersections s;
  const auto lone = UnitQuad(nan, 0, 2, 2);
  EXPECT_EQ(ContourOverlay::_FindIntersections(&lone, 1.0, &s), 0);
  const auto pair = UnitQuad(nan, 0, 2, 0);
  ASSERT_EQ(ContourOverlay::_FindIntersections(&pair, 1.0, &s), 6);
  EXPECT_NEAR(s.x[0], 1.0, 1e-6);
  EXPECT_NEAR(s.y[0], 0.5, 1e-6);
  EXPECT_NEAR(s.x[1], 0.5, 1e-6);
  EXPECT_NEAR(s.y[1], 1.0, 1e-6);
}

TEST(ElementIntersections, TriangleTable) {
  struct Case {
    const char* name;
    double z[3];
    double level;
    int expected;
  };
  const Case cases[] = {
      {"edges 0 and 2", {0, 1, 2}, 0.5, 5},         {"level at the middle node", {0, 1, 2}, 1.0, 6},
      {"level at the maximum", {0, 0, 1}, 1.0, 0},  {"level at every node", {2, 2, 2}, 2.0, 0},
      {"level 0 at two nodes", {0, 0, -1}, 0.0, 6}, {"above every node", {0, 1, 2}, 5.0, 0},
  };
  const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};  // counter-clockwise
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element::CTriangleElement t;
    for (int i = 0; i < 3; ++i) {
      t.x[i] = x[i];
      t.y[i] = y[i];
      t.z[i] = c.z[i];
    }
    Element::CIntersections s;
    ASSERT_EQ(ContourOverlay::_FindIntersections(&t, c.level, &s), c.expected);
    if (!c.expected) continue;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ExpectHighOnTheRight(Side(s, x[i], y[i]), c.z[i], c.level);
    }
  }
}

TEST(FeatherGap, PowerOfTwoStepFromValueChangeAcrossTheWidth) {
  struct Case {
    const char* name;
    int classes;
    double z[4];  // quadrangle 1 unit (10 px) wide, values change along x only
    int width;    // pixels
    int expected;
  };
  const Case cases[] = {
      {"change 3 over spacing 1", 5, {0, 3, 3, 0}, 10, 4},
      {"change 0.5", 5, {0, 0.5, 0.5, 0}, 10, 1},
      {"change 35 with 20 classes stops at 32", 20, {0, 35, 35, 0}, 10, 32},
      {"flat element", 5, {2, 2, 2, 2}, 10, 1},
      {"change exactly twice the spacing", 5, {0, 2, 2, 0}, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContourOverlay o;
    o.SetClasses(c.classes);
    const auto q = UnitQuad(c.z[0], c.z[1], c.z[2], c.z[3]);
    EXPECT_EQ(o._FeatherWidth2IsolineGap(c.width, &q), 1);  // feathering off
    o.SetFeathering(1, 1.0f);
    EXPECT_EQ(o._FeatherWidth2IsolineGap(c.width, &q), c.expected);

    Element::CTriangleElement t;
    for (int i = 0; i < 3; ++i) {
      t.x[i] = q.x[i];
      t.y[i] = q.y[i];
      t.z[i] = q.z[i];
    }
    EXPECT_EQ(o._FeatherWidth2IsolineGap(c.width, &t), c.expected);
  }
}

// The rectangle cell measures the distance between its extreme corners by
// which two corners they are: width, height or diagonal.
TEST(FeatherGap, RectangleCellDistanceByCornerPair) {
  struct Case {
    const char* name;
    double height;  // world units (10 px each); the width is 2 units
    float z00, z10, z01, z11;
    int expected;
  };
  const Case cases[] = {
      {"along the bottom edge: 20 px", 4, 0, 2.5f, 1, 1, 4},
      {"along the left edge: 40 px", 4, 0, 1, 2.5f, 1, 2},
      {"across the diagonal of a square", 2, 0, 1, 1, 2.5f, 2},
      {"same pair on a square edge", 2, 0, 2.5f, 1, 1, 4},
      {"flat cell", 2, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContourOverlay o;
    o.SetClasses(9);
    o.SetFeathering(1, 1.0f);
    Element::CRectElement r;
    r.x0 = 5;
    r.x1 = 7;
    r.y0 = 1;
    r.y1 = 1 + c.height;
    r.z00 = c.z00;
    r.z10 = c.z10;
    r.z01 = c.z01;
    r.z11 = c.z11;
    EXPECT_EQ(o._FeatherWidth2IsolineGap(20, &r), c.expected);
  }
}

TEST(FeatherGap, FewerThanTwoClassesNeverDividesByZero) {
  ContourOverlay o;
  o.SetClasses(1);
  o.SetFeathering(1, 1.0f);
  const auto q = UnitQuad(0, 5, 5, 0);
  EXPECT_EQ(o._FeatherWidth2IsolineGap(10, &q), 1);
}

TEST(ElementSubdivision, AboutFivePixelsPerPartClampedTo100) {
  struct Case {
    double width, height;  // world units, 10 px each
    int columns, rows;
  };
  const Case cases[] = {
      {0.3, 1.0, 1, 2},      // 3 px wide
      {200.0, 2.0, 100, 4},  // 2000 px wide
      {1.0, 0.0, 2, 1},      // flat
      {5.0, 60.0, 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ContourOverlay o;
    CTqTriNode nodes[4] = {CTqTriNode(0, 0, 1), CTqTriNode(c.width, 0, 2), CTqTriNode(c.width, c.height, 3),
                           CTqTriNode(0, c.height, 4)};
    CTqQuadrangle quad;
    quad.SetNodes(nodes);
    int columns = 0, rows = 0;
    o._FindElementSubDimension(&quad, columns, rows);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
}

// The parts follow the sides: along the first side and its opposite as many
// as the longer of the two asks, along the others likewise, whichever corner
// the quadrangle starts at and whichever way round it runs.
TEST(ElementSubdivision, CountsFollowTheSidesFromAnyCornerEitherWayRound) {
  // A trapezoid of 300 and 260 px along x, its slanted sides 63 px.
  CTqTriNode nodes[4] = {CTqTriNode(0, 0, 1), CTqTriNode(30, 0, 2), CTqTriNode(28, 6, 3),
                         CTqTriNode(2, 6, 4)};
  ContourOverlay o;
  for (int first = 0; first < 4; ++first)
    for (const int step : {1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << "from N" << first + 1 << (step == 1 ? " anticlockwise" : " clockwise"));
      CTqTriNode* order[4];
      for (int k = 0; k < 4; ++k) order[k] = &nodes[(first + step * k) % 4];
      CTqQuadrangle quad;
      quad.SetNodes(order);
      // Whether the first side runs along x.
      const bool alongX = order[0]->y == order[1]->y;
      int columns = 0, rows = 0;
      o._FindElementSubDimension(&quad, columns, rows);
      EXPECT_EQ(columns, alongX ? 60 : 12);
      EXPECT_EQ(rows, alongX ? 12 : 60);
    }
}

TEST(QuadElement, FilledFromANodeArrayAroundTheCell) {
  CTqArray2D<CTqTriNode> nodes;
  ASSERT_TRUE(nodes.Create(3, 2, 0, 0));
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 3; ++j) nodes(j, k) = CTqTriNode(j * 10.0, k * 100.0, j + 10.0 * k);
  }
  Element::CQuadElement q;
  q.SetFromNodes(&nodes, 1, 0);
  const double x[4] = {10, 20, 20, 10}, y[4] = {0, 0, 100, 100}, z[4] = {1, 2, 12, 11};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.x[i], x[i]);
    EXPECT_EQ(q.y[i], y[i]);
    EXPECT_EQ(q.z[i], z[i]);
  }
}

}  // namespace
