#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/mapbase/TqElementBlock.h"
#include "TqChart/mapbase/TqTriangle.h"

namespace {

const double kDel = -1e-35;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Restores the process-wide delete value after each test.
class MeshElementTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = CTqVertexElement::SetDeleteValue(kDel); }
  void TearDown() override { CTqVertexElement::SetDeleteValue(m_previous); }
  double m_previous = 0.0;
};

using TriangleTest = MeshElementTest;
using QuadrangleTest = MeshElementTest;
using VertexElementTest = MeshElementTest;

// The triangle (0, 0), (1, 0), (0, 1) with the given values.
struct TriFixture {
  CTqTriNode n[3];
  std::unique_ptr<CTqTriangle> tri;
  TriFixture(double z1, double z2, double z3) : n{{0, 0, z1, 1}, {1, 0, z2, 2}, {0, 1, z3, 3}} {
    tri = std::make_unique<CTqTriangle>(&n[0], &n[1], &n[2]);
  }
};

// The unit square with N1..N4 counter-clockwise from the origin.
struct QuadFixture {
  CTqTriNode n[4];
  CTqQuadrangle quad;
  QuadFixture(double z1, double z2, double z3, double z4, bool fem)
      : n{{0, 0, z1, 1}, {1, 0, z2, 2}, {1, 1, z3, 3}, {0, 1, z4, 4}}, quad(fem) {
    quad.SetNodes(n);
  }
};

TEST_F(TriangleTest, PlaneCoefficientsAndValues) {
  TriFixture f(0, 1, 2);
  EXPECT_DOUBLE_EQ(f.tri->GetValue(0.25, 0.25), 0.75);
  EXPECT_DOUBLE_EQ(f.tri->GetBoxValue(0.25, 0.25), 1.0);
  EXPECT_DOUBLE_EQ(f.tri->GetArea(), 0.5);
  EXPECT_EQ(f.tri->GetQuadrangle(), nullptr);
  EXPECT_EQ(f.tri->GetNoDeleteValues(), 0);
  EXPECT_DOUBLE_EQ(f.tri->GetZMin(), 0.0);
  EXPECT_DOUBLE_EQ(f.tri->GetZMax(), 2.0);
  EXPECT_DOUBLE_EQ(f.tri->GetMassCenter()->z, 1.0);
  EXPECT_EQ(CTqTriangle::Type, 21);
  EXPECT_EQ(CTqQuadrangle::Type, 25);
}

TEST_F(TriangleTest, OneDeletedCornerCutsAtTheMidpointLine) {
  // A corner that is not a number is missing just like one holding the delete value.
  for (const double missing : {kDel, kNaN}) {
    SCOPED_TRACE(missing);
    TriFixture f(missing, 1, 2);
    ASSERT_NE(f.tri->GetQuadrangle(), nullptr);
    EXPECT_EQ(f.tri->GetNoDeleteValues(), 1);
    // The midpoint line of node 1's edges is x + y = 0.5; the line itself is on the deleted side.
    EXPECT_EQ(f.tri->GetValue(0.1, 0.1), kDel);
    EXPECT_EQ(f.tri->GetValue(0.25, 0.25), kDel);
    const double v = f.tri->GetValue(0.4, 0.4);
    EXPECT_NE(v, kDel);
    EXPECT_DOUBLE_EQ(v, f.tri->GetQuadrangle()->GetValue(0.4, 0.4));
    EXPECT_DOUBLE_EQ(f.tri->GetBoxValue(0.4, 0.4), f.tri->GetQuadrangle()->GetBoxValue(0.4, 0.4));

    std::set<CTqTriNode> cuts;
    const CTqTriNode* v4[4];
    ASSERT_EQ(f.tri->XDeleteGetNoVertices(0), 4);
    const double value = f.tri->XDeleteGetVertices(0, v4, cuts);
    EXPECT_EQ(cuts.size(), 2u);
    EXPECT_DOUBLE_EQ(v4[0]->x, 0.5);  // A on edge 1-2 with z2
    EXPECT_DOUBLE_EQ(v4[0]->z, 1.0);
    EXPECT_EQ(v4[1], &f.n[1]);
    EXPECT_EQ(v4[2], &f.n[2]);
    EXPECT_DOUBLE_EQ(v4[3]->y, 0.5);  // B on edge 1-3 with z3
    EXPECT_DOUBLE_EQ(value, (1 + 1 + 2 + 2) / 4.0);
  }
}

TEST_F(TriangleTest, TwoDeletedCornersKeepTheValidCornerValue) {
  TriFixture f(kDel, kDel, 2);
  EXPECT_EQ(f.tri->GetQuadrangle(), nullptr);
  EXPECT_EQ(f.tri->GetValue(0.1, 0.8), 2.0);  // beyond the line y = 0.5
  EXPECT_EQ(f.tri->GetValue(0.1, 0.5), 2.0);  // on the line
  EXPECT_EQ(f.tri->GetValue(0.1, 0.2), kDel);
  std::set<CTqTriNode> cuts;
  const CTqTriNode* v3[3];
  ASSERT_EQ(f.tri->XDeleteGetNoVertices(0), 3);
  EXPECT_EQ(f.tri->XDeleteGetVertices(0, v3, cuts), 2.0);
  EXPECT_EQ(v3[2], &f.n[2]);
}

TEST_F(TriangleTest, AllCornersDeletedOffersNothing) {
  TriFixture f(kDel, kDel, kDel);
  EXPECT_EQ(f.tri->GetValue(0.2, 0.2), kDel);
  EXPECT_EQ(f.tri->GetBoxValue(0.2, 0.2), kDel);
  EXPECT_EQ(f.tri->XDeleteGetNoVertices(0), 0);
  std::set<CTqTriNode> cuts;
  const CTqTriNode* v[3] = {};
  EXPECT_EQ(f.tri->XDeleteGetVertices(0, v, cuts), kDel);
  EXPECT_TRUE(cuts.empty());
}

TEST_F(TriangleTest, UpdateAfterValueChangeRebuildsTheCut) {
  TriFixture f(kDel, 1, 2);
  f.n[0].z = 3;
  f.tri->UpdateDerivedData();
  EXPECT_DOUBLE_EQ(f.tri->GetValue(0, 0), 3.0);
  f.n[1].z = kDel;
  f.tri->UpdateDerivedData();
  ASSERT_NE(f.tri->GetQuadrangle(), nullptr);
  EXPECT_EQ(f.tri->GetValue(0.9, 0.05), kDel);
}

TEST_F(TriangleTest, NeighboursShareCutPoints) {
  // Two triangles over the diagonal 2-3 with node 2 deleted share the midpoint of that edge.
  CTqTriNode n[4] = {{0, 0, 1}, {1, 0, kDel}, {0, 1, 1}, {1, 1, 1}};
  CTqTriangle lower(&n[0], &n[1], &n[2]);
  CTqTriangle upper(&n[1], &n[3], &n[2]);
  std::set<CTqTriNode> cuts;
  const CTqTriNode* a[4];
  const CTqTriNode* b[4];
  lower.XDeleteGetVertices(0, a, cuts);
  upper.XDeleteGetVertices(0, b, cuts);
  EXPECT_EQ(cuts.size(), 3u);
}

TEST_F(QuadrangleTest, BilinearValuesAndDeleteStyles) {
  struct Case {
    const char* name;
    double z1, z2, z3, z4;
    bool fem;
    double x, y, value, boxValue;
  };
  const Case cases[] = {
      {"full", 1, 2, 3, 4, false, 0.25, 0.25, 1.875, 2.5},
      {"N1 grid, its quarter", kDel, 2, 3, 4, false, 0.25, 0.25, kDel, kDel},
      {"N1 grid, beside", kDel, 2, 3, 4, false, 0.75, 0.25, 1.9375 / 0.8125, 3.0},
      {"N1 fem", kDel, 2, 3, 4, true, 0.25, 0.25, 1.3125 / 0.4375, 3.0},
      {"N1 fem, cut corner", kDel, 2, 3, 4, true, 0.2, 0.2, kDel, kDel},
      {"N2 N4 grid, centre is N3's", 1, kDel, 3, kDel, false, 0.5, 0.5, 2.0, 3.0},
      {"N2 N4 grid, N2's quarter", 1, kDel, 3, kDel, false, 0.75, 0.25, kDel, kDel},
      {"N2 N4 fem, centre band", 1, kDel, 3, kDel, true, 0.5, 0.5, kDel, kDel},
      {"N1 N3 fem, on the band edge", kDel, 2, kDel, 4, true, 0.75, 0.25, 1.375 / 0.625, kDel},
      {"N1 N2 grid, top half", kDel, kDel, 3, 4, false, 0.25, 0.75, 3.75, 3.5},
      {"only N3 fem", kDel, kDel, 3, kDel, true, 0.9, 0.9, 3.0, 3.0},
      {"only N3 fem, cut", kDel, kDel, 3, kDel, true, 0.7, 0.7, kDel, kDel},
      {"only N4 grid", kDel, kDel, kDel, 4, false, 0.25, 0.75, 4.0, 4.0},
      {"all deleted", kDel, kDel, kDel, kDel, true, 0.5, 0.5, kDel, kDel},
      {"equal values outside", 7, 7, 7, 7, false, 5.0, -3.0, 7.0, 7.0},
  };
  for (const Case& c : cases) {
    QuadFixture f(c.z1, c.z2, c.z3, c.z4, c.fem);
    EXPECT_DOUBLE_EQ(f.quad.GetValue(c.x, c.y), c.value) << c.name;
    EXPECT_DOUBLE_EQ(f.quad.GetBoxValue(c.x, c.y), c.boxValue) << c.name;
  }
}

TEST_F(QuadrangleTest, InverseMapOfGeneralQuadrangle) {
  // A trapezoid (not a parallelogram) with a linear field z = x + 2y is reproduced
  // at interior points only if the inverse map finds the right root.
  CTqTriNode n[4] = {{0, 0, 0}, {4, 0, 4}, {3, 2, 7}, {1, 2, 5}};
  CTqQuadrangle quad(&n[0], &n[1], &n[2], &n[3], false);
  EXPECT_FALSE(quad.IsParallelogram());
  const double points[][2] = {{2, 1}, {1, 0.5}, {3, 0.5}, {2, 1.9}};
  for (const auto& p : points) EXPECT_NEAR(quad.GetValue(p[0], p[1]), p[0] + 2 * p[1], 1e-9) << p[0];
  EXPECT_DOUBLE_EQ(quad.GetArea(), 6.0);

  CTqTriNode m[4] = {{1e6, 1e6, 0}, {1e6 + 2, 1e6 + 1, 2}, {1e6 + 3, 1e6 + 3, 5}, {1e6 + 1, 1e6 + 2, 3}};
  CTqQuadrangle parallelogram(false);
  parallelogram.SetNodes(m);
  EXPECT_TRUE(parallelogram.IsParallelogram());
  EXPECT_NEAR(parallelogram.GetValue(1e6 + 1.5, 1e6 + 1.5), 2.5, 1e-6);
}

// A trapezoid whose sides from N1 to N4 and from N2 to N3 are upright, or
// one of them one ulp off upright, as laid and mirrored (its upright sides
// then run down): its inverse map holds a linear field as well either way.
TEST_F(QuadrangleTest, InverseMapOfATrapezoidWithSidesAnUlpOffUpright) {
  for (const double mirror : {1.0, -1.0})
    for (const double x4 : {1000.0, std::nextafter(1000.0, 1001.0), std::nextafter(1000.0, 999.0)}) {
      CTqTriNode n[4] = {
          {1000, 0, 1000}, {1004, mirror, 1006}, {1004, 3 * mirror, 1010}, {x4, 5 * mirror, x4 + 10}};
      CTqQuadrangle quad(&n[0], &n[1], &n[2], &n[3], false);
      const double points[][2] = {{1001, 2}, {1002, 1}, {1003, 3.5}, {1000.5, 4}};
      for (const auto& p : points)
        EXPECT_NEAR(quad.GetValue(p[0], mirror * p[1]), p[0] + 2 * p[1], 1e-6)
            << x4 - 1000 << (mirror < 0 ? ", mirrored" : "") << " at " << p[0] << ", " << p[1];
    }
}

// A triangle cut back from a corner without a value, as a cell's side
// triangle on a mesh's upright outline (its dry corner right below its wet one),
// holds its wet corners' values there from whichever corner it starts at,
// either way round: its part with values is a quadrangle whose inverse map
// at a corner, a rounding past the corner's side, must not take the other root.
TEST_F(TriangleTest, CutBackHoldsTheWetCornersValuesFromEveryCornerEitherWayRound) {
  const CTqTriNode wet{0x1.5c48fc5c6468ap+11, 0x1.d65409bd70e6ap+8, 14.4996204};
  const CTqTriNode dry{0x1.5c48fc5c6468ap+11, 0x1.b10e409b0847p+8, kDel};
  const CTqTriNode centre{0x1.5a4206956a5bap+11, 0x1.c33c0b3b887a8p+8, 15.0044221878};
  const CTqTriNode* given[3] = {&wet, &dry, &centre};
  const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& order : orders) {
    CTqTriNode n[3] = {*given[order[0]], *given[order[1]], *given[order[2]]};
    CTqTriangle tri(&n[0], &n[1], &n[2]);
    for (const CTqTriNode* corner : {&wet, &centre})
      EXPECT_NEAR(tri.GetValue(corner->x, corner->y), corner->z, 1e-9)
          << "corners " << order[0] << order[1] << order[2] << ", at the corner of value " << corner->z;
  }
}

// A point on a quadrangle's side, where the root of its inverse map may lie
// a rounding outside 0..1: the value there is the side's, whichever corner
// the quadrangle starts at, either way round.
TEST_F(QuadrangleTest, InverseMapOnASideFromEveryCornerEitherWayRound) {
  const CTqTriNode given[4] = {{0x1.0049d8dc8a4eep+11, 0x1.33be32d346993p+12, 6.24477577},
                               {0x1.19457714204fep+11, 0x1.33be32d346993p+12, 7.96726513},
                               {0x1.122f085eeb197p+11, 0x1.3492dbaaf9ca9p+12, 11.2460852},
                               {0x1.051d9bc2e21c9p+11, 0x1.34d7fa057b22ap+12, 9.12403393}};
  const double x = 0x1.103b4e62dbbd9p+11, y = given[0].y;  // on the side from the first corner to the second
  const double want = given[0].z + (x - given[0].x) / (given[1].x - given[0].x) * (given[1].z - given[0].z);
  for (int start = 0; start < 4; ++start)
    for (const int way : {1, 3}) {
      CTqTriNode n[4];
      for (int k = 0; k < 4; ++k) n[k] = given[(start + way * k) % 4];
      CTqQuadrangle quad(&n[0], &n[1], &n[2], &n[3], false);
      EXPECT_NEAR(quad.GetValue(x, y), want, 1e-9)
          << "from corner " << start << (way == 1 ? "" : ", clockwise");
    }
}

TEST_F(QuadrangleTest, CuttingPolygonsByMask) {
  struct Case {
    double z1, z2, z3, z4;
    bool fem;
    int mask, polygons, vertices0;
    double value0, value1;
  };
  const Case cases[] = {
      {1, 2, 3, 4, false, 0, 1, 4, 2.5, 0},
      {kDel, 2, 3, 4, false, 1, 1, 6, 3.0, 0},
      {kDel, 2, 3, 4, true, 17, 1, 5, 3.0, 0},
      {1, 2, kDel, 4, false, 8, 1, 6, 7.0 / 3, 0},
      {kDel, kDel, 3, 4, false, 3, 1, 4, 3.5, 0},
      {1, kDel, 3, kDel, false, 6, 2, 4, 1, 3},
      {1, kDel, 3, kDel, true, 22, 2, 3, 1, 3},
      {kDel, 2, kDel, 4, false, 9, 2, 4, 2, 4},
      {kDel, 2, kDel, 4, true, 25, 2, 3, 2, 4},
      {kDel, kDel, 3, kDel, true, 23, 1, 3, 3, 0},
      {1, kDel, kDel, kDel, false, 14, 1, 4, 1, 0},
      {kDel, kDel, kDel, kDel, false, 15, 1, 0, kDel, 0},
      // Values that are not finite count as delete values.
      {kNaN, 2, 3, 4, false, 1, 1, 6, 3.0, 0},
      {1, kInf, 3, -kInf, false, 6, 2, 4, 1, 3},
  };
  for (const Case& c : cases) {
    QuadFixture f(c.z1, c.z2, c.z3, c.z4, c.fem);
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(f.quad.GetDeleteValueMask(), c.mask);
    EXPECT_EQ(f.quad.XDeleteGetNoPolygons(), c.polygons);
    EXPECT_EQ(f.quad.XDeleteGetNoVertices(0), c.vertices0);
    std::set<CTqTriNode> cuts;
    const CTqTriNode* v[6] = {};
    EXPECT_DOUBLE_EQ(f.quad.XDeleteGetVertices(0, v, cuts), c.value0);
    for (int k = 0; k < c.vertices0; ++k) EXPECT_NE(v[k], nullptr);
    if (c.polygons == 2) {
      EXPECT_DOUBLE_EQ(f.quad.XDeleteGetVertices(1, v, cuts), c.value1);
      EXPECT_EQ(f.quad.XDeleteGetVertices(2, v, cuts), kDel);
    }
  }
}

TEST_F(QuadrangleTest, CutPointsAreMidpointsSharedThroughTheSet) {
  QuadFixture f(kDel, 2, 3, 4, false);
  std::set<CTqTriNode> cuts;
  const CTqTriNode* v[6];
  f.quad.XDeleteGetVertices(0, v, cuts);
  EXPECT_EQ(cuts.size(), 2u);
  EXPECT_DOUBLE_EQ(v[0]->x, 0.5);  // M12
  EXPECT_DOUBLE_EQ(v[0]->y, 0.0);
  EXPECT_EQ(v[0]->id, 1);
  EXPECT_DOUBLE_EQ(v[4]->y, 0.5);  // M41 keeps N4's id
  EXPECT_EQ(v[4]->id, 4);
  EXPECT_DOUBLE_EQ(v[5]->x, 0.5);  // the mass centre
  const CTqTriNode* again[6];
  f.quad.XDeleteGetVertices(0, again, cuts);
  EXPECT_EQ(cuts.size(), 2u);
  EXPECT_EQ(again[0], v[0]);
}

TEST_F(QuadrangleTest, SubQuadranglesFollowTheDeleteTable) {
  QuadFixture f(kDel, 2, 3, 4, false);
  std::unique_ptr<CTqArray2D<CTqTriNode>> sub(f.quad.GetSubQuadrangles(2, 2));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->size, 3);
  EXPECT_EQ(sub->size2, 3);
  for (int i = 0; i <= 2; ++i) {
    for (int j = 0; j <= 2; ++j) {
      EXPECT_DOUBLE_EQ((*sub)(j, i).x, j / 2.0);
      EXPECT_DOUBLE_EQ((*sub)(j, i).y, i / 2.0);
      EXPECT_EQ((*sub)(j, i).z == kDel, i == 0 && j == 0) << i << "," << j;
    }
  }
  EXPECT_EQ(f.quad.GetSubQuadrangles(0, 2), nullptr);
}

// The corner a quadrangle starts at and the way round it runs cut no other
// part away: on the 6 x 6 split (whose middle lines and cut lines pass
// through sub-nodes) every set of missing corners, in either style, gives
// each sub-node the same value or the same miss in all eight corner orders.
TEST_F(QuadrangleTest, CutsAreAlikeFromEveryCornerEitherWayRound) {
  const CTqTriNode corners[4] = {{0, 0, 1, 1}, {1, 0, 2, 2}, {1, 1, 3, 3}, {0, 1, 4, 4}};
  // The sub-nodes by their place (6 x, 6 y), each its value.
  auto split = [](const CTqQuadrangle& q) {
    std::map<std::pair<long, long>, double> values;
    std::unique_ptr<CTqArray2D<CTqTriNode>> sub(q.GetSubQuadrangles(6, 6));
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) {
        const CTqTriNode& p = (*sub)(j, i);
        values[{std::lround(6 * p.x), std::lround(6 * p.y)}] = p.z;
      }
    return values;
  };
  for (const bool fem : {false, true})
    for (int missing = 1; missing < 15; ++missing) {
      CTqTriNode n[4];
      for (int k = 0; k < 4; ++k) {
        n[k] = corners[k];
        if (missing & (1 << k)) n[k].z = kDel;
      }
      const auto expected = split(CTqQuadrangle(&n[0], &n[1], &n[2], &n[3], fem));
      for (int first = 0; first < 4; ++first)
        for (const int step : {1, 3}) {
          SCOPED_TRACE(testing::Message() << (fem ? "fem" : "grid") << ", missing " << missing << ", from N"
                                          << first + 1 << (step == 1 ? " anticlockwise" : " clockwise"));
          CTqTriNode* order[4];
          for (int k = 0; k < 4; ++k) order[k] = &n[(first + step * k) % 4];
          const auto got = split(CTqQuadrangle(order, fem));
          ASSERT_EQ(got.size(), expected.size());
          for (const auto& [place, value] : expected) {
            const double z = got.at(place);
            if (value == kDel || z == kDel)
              EXPECT_EQ(z, value) << "at " << place.first << "/6, " << place.second << "/6";
            else
              EXPECT_NEAR(z, value, 1e-12) << "at " << place.first << "/6, " << place.second << "/6";
          }
        }
    }
}

// A point on the line that cuts a corner without a value off, or a rounding
// beside it, falls on the same side of it from whichever corner an element
// starts at, either way round (finite-element style): in a square, at
// every point of a lattice of quarters (many on the cut lines), and in a
// slanted quadrangle and triangle at the images of points on the cut lines.
// The values that are kept agree to the bit too.
TEST_F(QuadrangleTest, PointsOnACutFallAlikeFromEveryCornerEitherWayRound) {
  const CTqTriNode shapes[2][4] = {
      {{0, 0, 1, 1}, {10, 0, 2, 2}, {10, 10, 3, 3}, {0, 10, 4, 4}},
      {{0.3, 0.1, 1, 1}, {10.7, 1.3, 2, 2}, {9.1, 8.3, 3, 3}, {-1.3, 10.1, 4, 4}}};
  for (const auto& corners : shapes) {
    // The points: a lattice of quarters over the box, and the bilinear
    // images of points on the four lines a cut may follow (s + t = 1 / 2 and its mirrors).
    std::vector<std::pair<double, double>> points;
    for (int i = -4; i <= 48; ++i)
      for (int j = -4; j <= 48; ++j) points.emplace_back(i / 4.0 - 1, j / 4.0);
    for (int k = 0; k <= 40; ++k)
      for (int line = 0; line < 4; ++line) {
        const double u = k / 80.0, s = line & 1 ? 1 - u : u, t = line & 2 ? 0.5 + u : 0.5 - u;
        const CTqTriNode &a = corners[0], &b = corners[1], &c = corners[2], &d = corners[3];
        points.emplace_back((1 - s) * (1 - t) * a.x + s * (1 - t) * b.x + s * t * c.x + (1 - s) * t * d.x,
                            (1 - s) * (1 - t) * a.y + s * (1 - t) * b.y + s * t * c.y + (1 - s) * t * d.y);
      }
    for (int missing = 1; missing < 15; ++missing) {
      CTqTriNode n[4];
      for (int k = 0; k < 4; ++k) {
        n[k] = corners[k];
        if (missing & (1 << k)) n[k].z = kDel;
      }
      const CTqQuadrangle as(&n[0], &n[1], &n[2], &n[3], true);
      for (int first = 0; first < 4; ++first)
        for (const int step : {1, 3}) {
          CTqTriNode* order[4];
          for (int k = 0; k < 4; ++k) order[k] = &n[(first + step * k) % 4];
          const CTqQuadrangle q(order, true);
          for (const auto& [x, y] : points)
            for (const bool box : {false, true}) {
              if (!as.IsInside(x, y)) continue;
              const double want = box ? as.GetBoxValue(x, y) : as.GetValue(x, y);
              ASSERT_EQ(box ? q.GetBoxValue(x, y) : q.GetValue(x, y), want)
                  << "corners at " << corners[1].x << ", missing " << missing << ", from N" << first + 1
                  << (step == 1 ? " anticlockwise" : " clockwise") << (box ? ", box" : "") << ", at (" << x
                  << ", " << y << ")";
            }
        }
    }
  }
}

TEST_F(TriangleTest, PointsOnACutFallAlikeFromEveryCornerEitherWayRound) {
  // The right triangle of 10 and slanted ones over 100 x 100.
  std::vector<std::array<CTqTriNode, 3>> shapes = {{{{0, 0, 1, 1}, {10, 0, 2, 2}, {0, 10, 3, 3}}}};
  for (int k = 1; k <= 12; ++k)
    shapes.push_back({{{std::fmod(k * 7.31, 40), std::fmod(k * 3.97, 40), 1, 1},
                       {60 + std::fmod(k * 5.13, 40), std::fmod(k * 9.71, 50), 2, 2},
                       {std::fmod(k * 11.3, 90), 60 + std::fmod(k * 2.77, 40), 3, 3}}});
  const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& corners : shapes) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 44; ++i)
      for (int j = 0; j <= 44; ++j) points.emplace_back(i / 4.0, j / 4.0);
    // Points on the lines between the middles of two sides.
    for (int k = 0; k < 3; ++k) {
      const CTqTriNode &a = corners[size_t(k)], &b = corners[size_t(k + 1) % 3],
                       &c = corners[size_t(k + 2) % 3];
      for (int j = 0; j <= 32; ++j) {
        const double u = j / 32.0;
        points.emplace_back((1 - u) * (a.x + b.x) / 2 + u * (a.x + c.x) / 2,
                            (1 - u) * (a.y + b.y) / 2 + u * (a.y + c.y) / 2);
      }
    }
    for (int missing = 1; missing < 7; ++missing) {
      CTqTriNode n[3];
      for (int k = 0; k < 3; ++k) {
        n[k] = corners[k];
        if (missing & (1 << k)) n[k].z = kDel;
      }
      const CTqTriangle as(&n[0], &n[1], &n[2]);
      for (const auto& order : orders) {
        const CTqTriangle t(&n[order[0]], &n[order[1]], &n[order[2]]);
        for (const auto& [x, y] : points)
          for (const bool box : {false, true}) {
            if (!as.IsInside(x, y)) continue;
            const double want = box ? as.GetBoxValue(x, y) : as.GetValue(x, y);
            const double got = box ? t.GetBoxValue(x, y) : t.GetValue(x, y);
            const std::string where = "second corner at " + testing::PrintToString(corners[1].x) +
                                      ", missing " + std::to_string(missing) + ", corners " +
                                      std::to_string(order[0]) + std::to_string(order[1]) +
                                      std::to_string(order[2]) + (box ? ", box" : "") + ", at (" +
                                      testing::PrintToString(x) + ", " + testing::PrintToString(y) + ")";
            ASSERT_EQ(got, want) << where;
          }
      }
    }
  }
}

// Sub-nodes of a split quadrangle: where the bilinear value is a number
// that doubles hold, the sub-node holds that number, not a rounding away
// from it (a level through a sub-node passes through it once); and a
// sub-node on a side lies on one point whichever quadrangle sharing the side
// makes it, in either direction along it.
TEST_F(QuadrangleTest, SubNodesAreExactWhereTheirCornersMakeThemSo) {
  const struct {
    const char* name;
    double z1, z2, z3, z4;
    // Node (j, i) of the 6 x 6 split: whether its value is known, and the value.
    bool (*known)(int j, int i);
    double (*value)(int j, int i);
  } cases[] = {
      {"a plane, 3 s - 1", -1, 2, 2, -1, [](int, int) { return true; },
       [](int j, int) { return (j - 2) / 2.0; }},
      {"a saddle, zero through its middle", -1, 1, -1, 1, [](int j, int i) { return j == 3 || i == 3; },
       [](int, int) { return 0.0; }},
      {"the upper half of a plane, the lower corners missing", kDel, kDel, 2, -1,
       [](int, int i) { return i >= 3; }, [](int j, int) { return (j - 2) / 2.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuadFixture f(c.z1, c.z2, c.z3, c.z4, false);
    std::unique_ptr<CTqArray2D<CTqTriNode>> sub(f.quad.GetSubQuadrangles(6, 6));
    ASSERT_NE(sub, nullptr);
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j)
        if (c.known(j, i)) {
          EXPECT_EQ((*sub)(j, i).z, c.value(j, i)) << "sub-node " << j << ", " << i;
        }
  }

  // Turned cells on map coordinates: A B C D and, beyond side B C, B E F C,
  // also listed from F (the side runs C to B, as N2 to N3) and from E (B to
  // C, as N4 to N3).
  const double c = std::cos(0.7), s = std::sin(0.7);
  auto node = [&](double u, double v, int id) {
    return CTqTriNode(500000.3 + 0.37 * (u * c - v * s), 6100000.7 + 0.37 * (u * s + v * c), u + v, id);
  };
  CTqTriNode a = node(0, 0, 1), b = node(1, 0.1, 2), cc = node(1.1, 1, 3), d = node(-0.1, 1.2, 4),
             e = node(2.3, -0.2, 5), ff = node(2.2, 1.3, 6);
  CTqQuadrangle left(&a, &b, &cc, &d, false), right(&b, &e, &ff, &cc, false), fromF(&ff, &cc, &b, &e, false),
      fromE(&e, &ff, &cc, &b, false);
  std::unique_ptr<CTqArray2D<CTqTriNode>> l(left.GetSubQuadrangles(6, 6)), r(right.GetSubQuadrangles(6, 6)),
      rf(fromF.GetSubQuadrangles(6, 6)), re(fromE.GetSubQuadrangles(6, 6));
  for (int i = 0; i <= 6; ++i) {
    // Node i of the way from B to C.
    const CTqTriNode& p = (*l)(6, i);
    for (const CTqTriNode* q : {&(*r)(0, i), &(*rf)(6, 6 - i), &(*re)(i, 6)}) {
      EXPECT_EQ(q->x, p.x) << i;
      EXPECT_EQ(q->y, p.y) << i;
    }
  }
  EXPECT_EQ((*l)(6, 0).x, b.x);
  EXPECT_EQ((*l)(6, 6).y, cc.y);
}

// A split quadrangle's sub-nodes are the same points whichever corner it
// starts at and whichever way round it runs: a slanted quadrangle at UTM,
// split 6 x 6 from each of its eight corner orders, gives the same 49
// points bit for bit. Inner sub-nodes taken along either pair of sides
// alone moved by up to 1e-10 m in four of the orders.
TEST_F(QuadrangleTest, SubNodesAreThePointsFromEveryCornerEitherWayRound) {
  CTqTriNode n[4] = {{500000.3, 6100000.7, 1, 1},
                     {500013.1, 6100002.9, 2, 2},
                     {500011.7, 6100014.2, 3, 3},
                     {499998.2, 6100009.6, 4, 4}};
  auto points = [](const CTqQuadrangle& q) {
    std::vector<std::pair<double, double>> p;
    std::unique_ptr<CTqArray2D<CTqTriNode>> sub(q.GetSubQuadrangles(6, 6));
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) p.emplace_back((*sub)(j, i).x, (*sub)(j, i).y);
    std::sort(p.begin(), p.end());
    return p;
  };
  const auto expected = points(CTqQuadrangle(&n[0], &n[1], &n[2], &n[3], false));
  for (int first = 0; first < 4; ++first)
    for (const int step : {1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << "from N" << first + 1 << (step == 1 ? " anticlockwise" : " clockwise"));
      CTqTriNode* order[4];
      for (int k = 0; k < 4; ++k) order[k] = &n[(first + step * k) % 4];
      EXPECT_EQ(points(CTqQuadrangle(order, false)), expected);
    }
}

// Every sub-node of a split quadrangle whose corners all hold values, in
// every split (a single row or column among them) and from every corner
// order: on a side, k / n of the way along it from its first corner; inside,
// the mean of the way between the lower and upper sides' points and the way
// between the left and right sides' points; its value the corners weighed
// by whole-number shares. The same to the bit, on a slanted quadrangle at
// UTM and on one whose corners hold one value.
TEST_F(QuadrangleTest, SubNodesOfAQuadrangleWithValuesAreThePointsAlongItsSides) {
  auto between = [](double a, double b, int k, int n) {
    return k == 0 ? a : k == n ? b : (double(n - k) * a + double(k) * b) / double(n);
  };
  const std::array<CTqTriNode, 4> shapes[] = {
      {{{500000.3, 6100000.7, 1.25, 1},
        {500013.1, 6100002.9, -2.5, 2},
        {500011.7, 6100014.2, 3.75, 3},
        {499998.2, 6100009.6, 0.125, 4}}},
      {{{0, 0, 7, 1}, {3, 0.5, 7, 2}, {2.5, 4, 7, 3}, {-0.5, 3, 7, 4}}},
  };
  const std::pair<int, int> splits[] = {{1, 1}, {1, 4}, {3, 1}, {2, 5}, {6, 6}};
  for (const auto& corners : shapes) {
    std::array<CTqTriNode, 4> n = corners;
    for (int first = 0; first < 4; ++first)
      for (const int step : {1, 3}) {
        CTqTriNode* order[4];
        for (int k = 0; k < 4; ++k) order[k] = &n[size_t((first + step * k) % 4)];
        const CTqQuadrangle q(order, true);
        const CTqTriNode &n1 = *order[0], &n2 = *order[1], &n3 = *order[2], &n4 = *order[3];
        for (const auto& [ns, nt] : splits) {
          SCOPED_TRACE(testing::Message()
                       << "from N" << first + 1 << (step == 1 ? " anticlockwise" : " clockwise") << ", " << ns
                       << " x " << nt << ", z1 " << n[0].z);
          std::unique_ptr<CTqArray2D<CTqTriNode>> sub(q.GetSubQuadrangles(ns, nt));
          ASSERT_NE(sub, nullptr);
          for (int i = 0; i <= nt; ++i)
            for (int j = 0; j <= ns; ++j) {
              double x = between(between(n1.x, n2.x, j, ns), between(n4.x, n3.x, j, ns), i, nt);
              double y = between(between(n1.y, n2.y, j, ns), between(n4.y, n3.y, j, ns), i, nt);
              if (i != 0 && i != nt && j != 0 && j != ns) {
                x = (x + between(between(n1.x, n4.x, i, nt), between(n2.x, n3.x, i, nt), j, ns)) / 2;
                y = (y + between(between(n1.y, n4.y, i, nt), between(n2.y, n3.y, i, nt), j, ns)) / 2;
              }
              const double s0 = ns - j, s1 = j, t0 = nt - i, t1 = i;
              const double z =
                  n1.z == n2.z && n2.z == n3.z && n3.z == n4.z
                      ? n1.z
                      : (s0 * t0 * n1.z + s1 * t0 * n2.z + s1 * t1 * n3.z + s0 * t1 * n4.z) / (ns * nt);
              const CTqTriNode& got = (*sub)(j, i);
              ASSERT_EQ(got.x, x) << "sub-node " << j << ", " << i;
              ASSERT_EQ(got.y, y) << "sub-node " << j << ", " << i;
              ASSERT_EQ(got.z, z) << "sub-node " << j << ", " << i;
            }
        }
      }
  }
}

TEST_F(VertexElementTest, GeometricTests) {
  QuadFixture f(1, 2, 3, 4, false);
  CTqQuadrangle& q = f.quad;
  EXPECT_TRUE(q.IsInside(0.5, 0.5));
  EXPECT_TRUE(q.IsInside(1.0, 0.5));  // on an edge of a counter-clockwise element
  EXPECT_FALSE(q.IsInside(1.5, 0.5));
  // Clockwise, from any corner: inside, on each side and at each corner too.
  for (int first = 0; first < 4; ++first) {
    CTqQuadrangle turned(&f.n[first], &f.n[(first + 3) % 4], &f.n[(first + 2) % 4], &f.n[(first + 1) % 4],
                         false);
    for (const auto& [x, y] :
         {std::pair{0.5, 0.5}, {1.0, 0.5}, {0.5, 0.0}, {0.0, 0.25}, {0.5, 1.0}, {1.0, 1.0}, {0.0, 0.0}})
      EXPECT_TRUE(turned.IsInside(x, y)) << x << ", " << y << " from corner " << first;
    EXPECT_FALSE(turned.IsInside(1.5, 0.5));
    EXPECT_FALSE(turned.IsInside(1.0, 1.0 + 1e-12));
  }
  EXPECT_TRUE(q.IsVisible(CTqRectangle(0.5, 0.5, 2, 2)));
  EXPECT_FALSE(q.IsVisible(CTqRectangle(1, 0, 2, 1)));  // touching only
  EXPECT_TRUE(q.IsMemberOf(&f.n[2]));
  CTqTriNode other(0.5, 0.5, 0);
  EXPECT_FALSE(q.IsMemberOf(&other));
  const float levels[] = {0.5f, 4.5f, 3.0f};
  EXPECT_TRUE(q.HasZIntersections(levels, 3));
  EXPECT_FALSE(q.HasZIntersections(levels, 2));
  EXPECT_FALSE(q.HasZIntersections(levels, 0));
  // Vertices 1 (0, 0) and 2 (1, 0) are equally far from (0.5, -1): the first wins.
  EXPECT_EQ(q.GetClosestNode(0.5, -1), &f.n[0]);
  EXPECT_EQ(q.GetClosestNode(0.9, 0.8), &f.n[2]);

  CTqTriNode t[3] = {{0.5, 0.5, 0}, {3, 0.5, 0}, {0.5, 3, 0}};
  CTqTriangle inside(&t[0], &t[1], &t[2]);
  EXPECT_TRUE(q.IsOverlapping(inside));
  CTqTriNode far[3] = {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
  CTqTriangle apart(&far[0], &far[1], &far[2]);
  EXPECT_FALSE(q.IsOverlapping(apart));
  CTqTriNode small[3] = {{0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.2, 0.4, 0}};
  CTqTriangle contained(&small[0], &small[1], &small[2]);
  EXPECT_TRUE(q.IsOverlapping(contained));
  EXPECT_TRUE(contained.IsOverlapping(q));

  CTqPolygon polygon(&q);
  ASSERT_EQ(polygon.GetCount(), 4);
  EXPECT_DOUBLE_EQ(polygon[2].x, 1.0);
  EXPECT_DOUBLE_EQ(polygon.GetArea(), 1.0);
}

TEST_F(VertexElementTest, IndexTable) {
  QuadFixture f(1, 2, 3, 4, false);
  CTqVertexElement::SRect r;
  std::vector<double> xs, ys;
  // A view 0..10 by 0..10 over 11 x 11 pixels: one pixel per unit.
  ASSERT_TRUE(f.quad.CalculateIndexTable(CTqRectangle(0, 0, 10, 10), 11, 11, r, xs, ys));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(xs, (std::vector<double>{0, 1}));
  EXPECT_EQ(ys, (std::vector<double>{0, 1}));
  // Left of the view: negative indices (rounded by truncation toward zero), still a range.
  ASSERT_TRUE(f.quad.CalculateIndexTable(CTqRectangle(5, 0, 15, 10), 11, 11, r, xs, ys));
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.right, -3);
  EXPECT_EQ(xs, (std::vector<double>{1, 2}));
}

TEST_F(VertexElementTest, DeleteValueAndCentreNode) {
  EXPECT_EQ(CTqVertexElement::SetDeleteValue(-1e-35f), kDel);
  EXPECT_NE(CTqVertexElement::GetDeleteValue(), kDel);
  EXPECT_EQ(CTqVertexElement::GetDeleteValue(), double(-1e-35f));

  QuadFixture f(1, 2, 3, 4, false);
  EXPECT_EQ(f.quad.GetMassCenter()->z, 2.5);
  CTqTriNode centre(0.5, 0.5, 9);
  f.quad.SetCenterNode(&centre);
  EXPECT_EQ(f.quad.GetMassCenter(), &centre);
  EXPECT_EQ(f.quad.GetRawData()[4], &centre);
  bool flags[5] = {true, false, false, false, false};
  f.n[0].z = 8;
  f.quad.UpdateDerivedData(flags);  // only the mask: the box keeps its old values
  EXPECT_EQ(f.quad.GetZMax(), 4.0);
  f.quad.UpdateDerivedData(false, false, true, false);
  EXPECT_EQ(f.quad.GetZMax(), 8.0);
}

// Whether the address lies in a mapping of the process.
bool Mapped(const void* p) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  bool found = false;
  unsigned long long start = 0, end = 0;
  char rest[4096];
  while (!found && std::fscanf(maps, "%llx-%llx", &start, &end) == 2) {
    found = at >= start && at < end;
    if (!std::fgets(rest, sizeof rest, maps)) break;
  }
  std::fclose(maps);
  return found;
}

// The room of a block of elements goes back to the system with the last of
// them, whether the block ends before, between or after its elements, over
// more elements than the block counts at once.
TEST_F(VertexElementTest, ElementBlockGivesItsRoomBackWithTheLastElement) {
  constexpr int kCount = 10000;
  CTqTriNode n[3] = {{0, 0, 1, 1}, {1, 0, 2, 2}, {0, 1, 3, 3}};
  for (const int deletedFirst : {0, kCount / 2, kCount}) {
    SCOPED_TRACE(deletedFirst);
    std::vector<CTqVertexElement*> elements;
    auto block = std::make_unique<CTqElementBlock>(size_t(kCount), sizeof(CTqTriangle));
    for (int i = 0; i < kCount; ++i) elements.push_back(block->Make<CTqTriangle>(&n[0], &n[1], &n[2]));
    const void* room = elements.front();
    ASSERT_TRUE(Mapped(room));
    for (int i = 0; i < deletedFirst; ++i) delete elements[size_t(i)];
    EXPECT_TRUE(Mapped(room));  // the block may still make elements there
    block.reset();
    EXPECT_EQ(Mapped(room), deletedFirst < kCount);
    for (int i = deletedFirst; i < kCount; ++i) {
      EXPECT_EQ(elements[size_t(i)]->GetZMax(), 3.0);
      delete elements[size_t(i)];
    }
    EXPECT_FALSE(Mapped(room));
  }
}

}  // namespace
