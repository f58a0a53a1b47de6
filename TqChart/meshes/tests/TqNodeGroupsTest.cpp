// The nodes of a mesh that lie at one place, and the names of sides between them.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqMeshContour.h"
#include "TqChart/meshes/TqNodeGroups.h"

namespace {

using tqmesh_contour::CSideNames;

std::pair<int64_t, int64_t> Representatives(const CTqNodeGroups& groups, int64_t a, int64_t b,
                                            bool alike = false) {
  groups.Representatives(a, b, alike);
  return {a, b};
}

// Triangles over nodes by number, and the groups built from them.
struct SMesh {
  std::vector<CTqTriNode> nodes;
  std::vector<std::unique_ptr<CTqVertexElement>> owned;
  std::vector<CTqVertexElement*> elements;
  CTqNodeGroups groups;

  void Add(int a, int b, int c) {
    owned.push_back(std::make_unique<CTqTriangle>(&nodes[size_t(a)], &nodes[size_t(b)], &nodes[size_t(c)]));
    elements.push_back(owned.back().get());
  }
  void Add(int a, int b, int c, int d) {
    owned.push_back(std::make_unique<CTqQuadrangle>(&nodes[size_t(a)], &nodes[size_t(b)], &nodes[size_t(c)],
                                                    &nodes[size_t(d)], true));
    elements.push_back(owned.back().get());
  }
  void Build() { groups.Build(nodes.data(), int(nodes.size()), elements.data(), int(elements.size())); }
};

// Two triangles with a side from (10, 20) to (30, 20) k (nodes 0 and 1 of
// the first, k the scale) and its twin (nodes 2 and 3 of the second) moved
// by an offset, each triangle's shortest distance between corners 20 k, and
// a triangle 2000 km away. Copies group within a thousandth of their
// triangles' extent across each side (0.02 k off along a side, across the
// slanted sides 0.0133 k off along both axes), whatever the mesh's extent
// and wherever it lies: a twin 1 m off across a slit between 20 m
// triangles stays apart in a mesh of 2000 km, one a micrometre off welds
// beside 2 cm triangles at UTM.
TEST(TqNodeGroups, CopiesWithinAThousandthOfTheirElementsAreOnePlace) {
  const struct {
    double scale, dx, dy;
    bool onePlace;
  } cases[] = {
      {1, 0, 0, true},          {1, 1e-9, 0, true},   {1, 0, -1e-7, true},       {1, 0.012, 0.012, true},
      {1, 0.015, 0.015, false}, {1, 0.022, 0, false}, {1, 0, -0.022, false},     {1, 0.022, 1e-9, false},
      {1, 1, 0, false},         {1, 0.5, 0.5, false}, {1e-3, 1e-6, -1e-6, true}, {1e-3, 1.8e-5, 0, true},
      {1e-3, 2.2e-5, 0, false}, {1e3, 12, -12, true}, {1e3, 0, 22, false},
  };
  const struct {
    const char* name;
    double x0, y0;
  } places[] = {{"the origin", -10, -20}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& place : places)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "scale " << c.scale << ", offset " << c.dx << ", " << c.dy << " at " << place.name);
      const double x = place.x0, y = place.y0, k = c.scale;
      SMesh m;
      m.nodes = {CTqTriNode(x + 10 * k, y + 20 * k, 0, 1),
                 CTqTriNode(x + 30 * k, y + 20 * k, 0, 2),
                 CTqTriNode(x + 10 * k + c.dx, y + 20 * k + c.dy, 0, 3),
                 CTqTriNode(x + 30 * k + c.dx, y + 20 * k + c.dy, 0, 4),
                 CTqTriNode(x + 20 * k, y + 40 * k, 0, 5),
                 CTqTriNode(x + 20 * k + c.dx, y + c.dy, 0, 6),
                 CTqTriNode(x + 2e6, y + 2e6, 0, 7),
                 CTqTriNode(x + 2e6 + 20, y + 2e6, 0, 8),
                 CTqTriNode(x + 2e6, y + 2e6 + 20, 0, 9)};
      m.Add(0, 1, 4);
      m.Add(2, 3, 5);
      m.Add(6, 7, 8);
      m.Build();
      EXPECT_EQ(m.groups.Empty(), !c.onePlace);
      EXPECT_EQ(Representatives(m.groups, 2, 3) == Representatives(m.groups, 0, 1), c.onePlace);
      const CSideNames names(m.nodes.data(), int64_t(m.nodes.size()), 0, &m.groups);
      EXPECT_EQ(names.Pair(&m.nodes[2], &m.nodes[3]) == names.Pair(&m.nodes[0], &m.nodes[1]), c.onePlace);
    }
}

// A mesh of the tiniest extents, down to coordinates below the least
// normal number, groups its copies as a larger one does: the side's twin
// at a point, within a thousandth of the shortest distance, or beyond it,
// beside a triangle 1e5 sides away.
TEST(TqNodeGroups, MeshesOfTheTiniestExtentsGroupAsLargerOnes) {
  const struct {
    double dx, dy;
    bool onePlace;
  } cases[] = {{0, 0, true}, {0.018, 0, true}, {0, -0.018, true}, {0.022, 0, false}, {1, 1, false}};
  for (const double k : {1e-300, 1e-310, 1e-318})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "scale " << k << ", offset " << c.dx << ", " << c.dy);
      SMesh m;
      m.nodes = {CTqTriNode(10 * k, 20 * k, 0, 1),
                 CTqTriNode(30 * k, 20 * k, 0, 2),
                 CTqTriNode((10 + c.dx) * k, (20 + c.dy) * k, 0, 3),
                 CTqTriNode((30 + c.dx) * k, (20 + c.dy) * k, 0, 4),
                 CTqTriNode(20 * k, 40 * k, 0, 5),
                 CTqTriNode((20 + c.dx) * k, c.dy * k, 0, 6),
                 CTqTriNode(2e6 * k, 2e6 * k, 0, 7),
                 CTqTriNode((2e6 + 20) * k, 2e6 * k, 0, 8),
                 CTqTriNode(2e6 * k, (2e6 + 20) * k, 0, 9)};
      m.Add(0, 1, 4);
      m.Add(2, 3, 5);
      m.Add(6, 7, 8);
      m.Build();
      EXPECT_EQ(Representatives(m.groups, 2, 3) == Representatives(m.groups, 0, 1), c.onePlace);
      EXPECT_EQ(Representatives(m.groups, 6, 7), std::make_pair(int64_t(6), int64_t(7)));
    }
}

// Nodes the mesh keeps apart are never one place: two corners of one
// triangle 5 mm apart beside 1 m triangles in a mesh of 20 km; nodes 5 mm
// apart across a slit between 1 m triangles; a chain of copies, each within
// the reach of the next, that would take in two corners of one triangle.
TEST(TqNodeGroups, NodesTheMeshKeepsApartAreNeverOnePlace) {
  for (const double x0 : {0.0, 500000.0}) {
    SCOPED_TRACE(testing::Message() << "x0 " << x0);
    const double y0 = x0 ? 6100000.0 : 0.0;
    // A 5 mm side: nodes 0 and 1, each also a corner of a 1 m triangle.
    SMesh side;
    side.nodes = {CTqTriNode(x0, y0, 0, 1),          CTqTriNode(x0 + 0.005, y0, 0, 2),
                  CTqTriNode(x0, y0 + 1, 0, 3),      CTqTriNode(x0 + 1, y0, 0, 4),
                  CTqTriNode(x0 + 2e4, y0, 0, 5),    CTqTriNode(x0 + 2e4, y0 + 1, 0, 6),
                  CTqTriNode(x0 - 1, y0 + 0.5, 0, 7)};
    side.Add(0, 1, 2);
    side.Add(1, 3, 2);
    side.Add(0, 2, 6);
    side.Add(3, 4, 5);
    side.Build();
    EXPECT_TRUE(side.groups.Empty());
    // A 5 mm slit between two 1 m triangles.
    SMesh slit;
    slit.nodes = {CTqTriNode(x0, y0, 0, 1),
                  CTqTriNode(x0, y0 + 1, 0, 2),
                  CTqTriNode(x0 - 1, y0, 0, 3),
                  CTqTriNode(x0 + 0.005, y0, 0, 4),
                  CTqTriNode(x0 + 0.005, y0 + 1, 0, 5),
                  CTqTriNode(x0 + 1, y0, 0, 6),
                  CTqTriNode(x0 + 2e4, y0, 0, 7),
                  CTqTriNode(x0 + 2e4 + 1, y0, 0, 8),
                  CTqTriNode(x0 + 2e4, y0 + 1, 0, 9)};
    slit.Add(0, 1, 2);
    slit.Add(3, 5, 4);
    slit.Add(6, 7, 8);
    slit.Build();
    EXPECT_TRUE(slit.groups.Empty());
  }
  // Nodes 0 and 1 are corners of a triangle 1 mm apart; node 3, a copy of
  // 0, and node 6, a copy of 1, are corners of triangles of 10 m sides:
  // 3 and 6 lie within a thousandth of their triangles of each other, but
  // 0 keeps 1 apart, and so the place of 0 and 3 that of 1 and 6: each
  // copy is one place with its node, the two places stay apart (a side
  // from 3 to 6 is the side from 0 to 1). Node 15, a corner of a triangle
  // of 10 m sides 2 mm from 0 and 3, lies within the reach of 3 but not of
  // 0: it stands alone. The copies 9 and 10 weld.
  SMesh chain;
  chain.nodes = {CTqTriNode(0, 0, 0, 1),     CTqTriNode(1e-3, 0, 0, 2), CTqTriNode(0, 1e-3, 0, 3),
                 CTqTriNode(0, 0, 0, 4),     CTqTriNode(-10, 0, 0, 5),  CTqTriNode(0, -10, 0, 6),
                 CTqTriNode(1e-3, 0, 0, 7),  CTqTriNode(10, 0, 0, 8),   CTqTriNode(0, 10, 0, 9),
                 CTqTriNode(50, 50, 0, 10),  CTqTriNode(50, 50, 0, 11), CTqTriNode(50, 60, 0, 12),
                 CTqTriNode(60, 50, 0, 13),  CTqTriNode(40, 50, 0, 14), CTqTriNode(50, 40, 0, 15),
                 CTqTriNode(0, 2e-3, 0, 16), CTqTriNode(-7, 8, 0, 17),  CTqTriNode(-9, 3, 0, 18)};
  chain.Add(0, 1, 2);
  chain.Add(3, 4, 5);
  chain.Add(6, 7, 8);
  chain.Add(9, 11, 12);
  chain.Add(10, 13, 14);
  chain.Add(15, 16, 17);
  chain.Build();
  ASSERT_FALSE(chain.groups.Empty());
  EXPECT_EQ(Representatives(chain.groups, 0, 1), std::make_pair(int64_t(0), int64_t(1)));
  EXPECT_EQ(Representatives(chain.groups, 3, 6), std::make_pair(int64_t(0), int64_t(1)));
  EXPECT_EQ(Representatives(chain.groups, 6, 0), std::make_pair(int64_t(1), int64_t(0)));
  EXPECT_EQ(Representatives(chain.groups, 15, 15), std::make_pair(int64_t(15), int64_t(15)));
  EXPECT_EQ(Representatives(chain.groups, 9, 11), std::make_pair(int64_t(10), int64_t(11)));
}

// A fan of 40 triangles around (3, 4) at UTM, each with nodes of its own:
// the 40 copies of the centre are one place (searched from west to east, as
// a square holding many nodes is), each rim node one with its copy in the
// next triangle, and the two nodes of every side keep apart. So too with
// each triangle written as four corners that name one node twice (its
// third, or its first): a node named twice is one corner, not two corners
// at one place.
TEST(TqNodeGroups, ManyCopiesAtOnePlaceAreOnePlace) {
  const int n = 40;
  const double x0 = 500003, y0 = 6100004;
  const struct {
    const char* name;
    int repeated;  // the corner named twice, -1 for none
  } writings[] = {{"three corners", -1}, {"the third twice", 2}, {"the first twice", 0}};
  for (const auto& writing : writings) {
    SCOPED_TRACE(writing.name);
    SMesh m;
    m.nodes.reserve(3 * n);
    for (int t = 0; t < n; ++t) {
      const double a = 2 * M_PI * t / n, b = 2 * M_PI * (t + 1) / n;
      m.nodes.emplace_back(x0, y0, 0.0, 3 * t + 1);
      m.nodes.emplace_back(x0 + 10 * std::cos(a), y0 + 10 * std::sin(a), 0.0, 3 * t + 2);
      m.nodes.emplace_back(x0 + 10 * std::cos(b), y0 + 10 * std::sin(b), 0.0, 3 * t + 3);
    }
    for (int t = 0; t < n; ++t) {
      if (writing.repeated == 2)
        m.Add(3 * t, 3 * t + 1, 3 * t + 2, 3 * t + 2);
      else if (writing.repeated == 0)
        m.Add(3 * t, 3 * t, 3 * t + 1, 3 * t + 2);
      else
        m.Add(3 * t, 3 * t + 1, 3 * t + 2);
    }
    m.Build();
    for (int t = 0; t < n; ++t) {
      SCOPED_TRACE(testing::Message() << "triangle " << t);
      // The side from the centre to the rim node it shares with the triangle before.
      const int before = (t + n - 1) % n;
      EXPECT_EQ(Representatives(m.groups, 3 * t, 3 * t + 1),
                Representatives(m.groups, 3 * before, 3 * before + 2));
      const auto [a, b] = Representatives(m.groups, 3 * t + 1, 3 * t + 2);
      EXPECT_NE(a, b);
    }
  }
}

// Copies of one node, some bit for bit at one point and some a little off
// it, are one place: element-wise, 6 triangles of 10 m around the origin
// (one centre copy at -0, -0) and around a point at UTM, the centre copies
// at offsets of 0, 0, 0, 0.25 mm, 0.2 mm and 0 east: the two copies off the
// point join each other before they join those at it, the one nearer the
// point first. Beside the fan, two element-wise triangles with two corners each at
// a coordinate that is not a number: those nodes, and the third corners
// with no distance to another corner, stand alone.
TEST(TqNodeGroups, CopiesAtOnePointAndCopiesOffItAreOnePlace) {
  const int n = 6;
  const double offsets[n][2] = {{0, 0}, {0, 0}, {0, 0}, {2.5e-4, 0}, {2e-4, 0}, {0, 0}};
  for (const double x0 : {0.0, 500003.0}) {
    SCOPED_TRACE(testing::Message() << "x0 " << x0);
    const double y0 = x0 > 0 ? 6100004.0 : 0.0;
    SMesh m;
    for (int t = 0; t < n; ++t) {
      const double a = 2 * M_PI * t / n, b = 2 * M_PI * (t + 1) / n;
      double x = x0 + offsets[t][0], y = y0 + offsets[t][1];
      if (t == 1 && x0 == 0) x = y = -0.0;
      m.nodes.emplace_back(x, y, 0.0, 3 * t + 1);
      m.nodes.emplace_back(x0 + 10 * std::cos(a), y0 + 10 * std::sin(a), 0.0, 3 * t + 2);
      m.nodes.emplace_back(x0 + 10 * std::cos(b), y0 + 10 * std::sin(b), 0.0, 3 * t + 3);
    }
    for (int t = 0; t < 2; ++t) {
      m.nodes.emplace_back(NAN, y0, 0.0, 3 * (n + t) + 1);
      m.nodes.emplace_back(x0 + 100, NAN, 0.0, 3 * (n + t) + 2);
      m.nodes.emplace_back(x0 + 100, y0 + 100, 0.0, 3 * (n + t) + 3);
    }
    for (int t = 0; t < n + 2; ++t) m.Add(3 * t, 3 * t + 1, 3 * t + 2);
    m.Build();
    for (int t = 0; t < n; ++t) {
      SCOPED_TRACE(testing::Message() << "triangle " << t);
      EXPECT_EQ(Representatives(m.groups, 3 * t, 3 * t), std::make_pair(int64_t(0), int64_t(0)));
    }
    for (int64_t c = 3 * n; c < 3 * (n + 2); ++c)
      EXPECT_EQ(Representatives(m.groups, c, c), std::make_pair(c, c));
  }
}

// Where one triangle of a fan is collapsed (two of its corners, nodes of
// their own, at the centre), those two corners stand alone, and the other
// triangles' copies of the centre are still one place: element-wise, 8
// triangles of 10 m around (3, 4) at the origin and at UTM, the collapsed
// one among them or beside them.
TEST(TqNodeGroups, ACollapsedTriangleLeavesTheOtherCopiesOnePlace) {
  const int n = 8;
  for (const double x0 : {3.0, 500003.0}) {
    for (const bool among : {true, false}) {
      SCOPED_TRACE(testing::Message() << "x0 " << x0 << (among ? ", among the fan" : ", beside it"));
      const double y0 = x0 > 10 ? 6100004.0 : 4.0;
      SMesh m;
      for (int t = 0; t < n; ++t) {
        const double a = 2 * M_PI * t / n, b = 2 * M_PI * (t + 1) / n;
        m.nodes.emplace_back(x0, y0, 0.0, 3 * t + 1);
        m.nodes.emplace_back(x0 + 10 * std::cos(a), y0 + 10 * std::sin(a), 0.0, 3 * t + 2);
        m.nodes.emplace_back(x0 + 10 * std::cos(b), y0 + 10 * std::sin(b), 0.0, 3 * t + 3);
      }
      // The collapsed triangle: nodes 3n and 3n + 1 at the centre, its third
      // corner on the rim between two triangles or outside the fan.
      const double angle = among ? 2 * M_PI * 0.5 / n : M_PI;
      const double rim = among ? 10 : 20;
      m.nodes.emplace_back(x0, y0, 0.0, 3 * n + 1);
      m.nodes.emplace_back(x0, y0, 0.0, 3 * n + 2);
      m.nodes.emplace_back(x0 + rim * std::cos(angle), y0 + rim * std::sin(angle), 0.0, 3 * n + 3);
      for (int t = 0; t < n; ++t) m.Add(3 * t, 3 * t + 1, 3 * t + 2);
      m.Add(3 * n, 3 * n + 1, 3 * n + 2);
      m.Build();
      for (int t = 0; t < n; ++t) {
        SCOPED_TRACE(testing::Message() << "triangle " << t);
        EXPECT_EQ(Representatives(m.groups, 3 * t, 3 * t), std::make_pair(int64_t(0), int64_t(0)));
      }
      for (int64_t c : {3 * n, 3 * n + 1}) EXPECT_EQ(Representatives(m.groups, c, c), std::make_pair(c, c));
    }
  }
}

// A triangle of no area on a slanted line, corners 0, 1 and 2 at (0, 0),
// (1, 1) and (3, 3), has no frame: its middle corner reaches a thousandth
// of its distance to the nearest other corner (1 mm along each axis), not
// a thousandth of the triangle's box (3 mm). Node 3, a corner of a triangle
// of 10 m legs (a reach of 1 cm), is one place with corner 1 within that
// reach only, at the origin and at UTM.
TEST(TqNodeGroups, ATriangleOfNoAreaReachesItsCornersDistanceNotItsBox) {
  const struct {
    double offset;
    bool onePlace;
  } cases[] = {{0.0005, true}, {0.0009, true}, {0.0015, false}, {0.0025, false}};
  for (const double x0 : {0.0, 500000.0})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "x0 " << x0 << ", offset " << c.offset);
      const double y0 = x0 ? 6100000.0 : 0.0;
      SMesh m;
      m.nodes = {CTqTriNode(x0, y0, 0, 1),
                 CTqTriNode(x0 + 1, y0 + 1, 0, 2),
                 CTqTriNode(x0 + 3, y0 + 3, 0, 3),
                 CTqTriNode(x0 + 1 + c.offset, y0 + 1 + c.offset, 0, 4),
                 CTqTriNode(x0 + 11 + c.offset, y0 + 1 + c.offset, 0, 5),
                 CTqTriNode(x0 + 1 + c.offset, y0 + 11 + c.offset, 0, 6)};
      m.Add(0, 1, 2);
      m.Add(3, 4, 5);
      m.Build();
      EXPECT_EQ(m.groups.First(3), c.onePlace ? 1 : 3);
      EXPECT_EQ(m.groups.First(0), 0);
    }
}

// A triangle of no area has no frame, however its line runs: its corners
// reach a thousandth of their distance along the line. Corners 0, 1 and 2 a
// step of about 10 m apart along a line, flat, upright, steep (1 across to
// 10 up) or slanted, and node 3, the corner of a right triangle of its own
// with legs of two steps along and across the line, half a thousandth of a
// step (5 mm) along the line beyond corner 0, is one place with it; one and
// a half thousandths beyond, apart; at the origin and at UTM. A frame
// taken from a line (its extent across each side nothing) kept the nearer
// copy apart on a steep or slanted line and welded it on a flat or upright
// one; the reach of the triangle's box welded the farther one.
TEST(TqNodeGroups, ATriangleOfNoAreaReachesAlongItsLineHoweverTheLineRuns) {
  const struct {
    const char* name;
    double dx, dy;  // the step
  } lines[] = {{"flat", 10, 0}, {"upright", 0, 10}, {"steep", 1, 10}, {"slanted", 6, -8}};
  for (const auto& line : lines)
    for (const double beyond : {5e-4, 1.5e-3})
      for (const double x0 : {0.0, 500000.0}) {
        SCOPED_TRACE(testing::Message() << line.name << ", " << beyond << " steps beyond, x0 " << x0);
        const double y0 = x0 > 0 ? 6100000.0 : 0.0, dx = line.dx, dy = line.dy;
        auto along = [&](double t, int id) { return CTqTriNode(x0 + t * dx, y0 + t * dy, 0.0, id); };
        SMesh m;
        m.nodes = {along(0, 1), along(1, 2), along(2, 3), along(-beyond, 4)};
        const CTqTriNode p = m.nodes[3];
        m.nodes.emplace_back(p.x - 2 * dx, p.y - 2 * dy, 0.0, 5);
        m.nodes.emplace_back(p.x + 2 * dy, p.y - 2 * dx, 0.0, 6);
        m.Add(0, 1, 2);
        m.Add(3, 4, 5);
        m.Build();
        EXPECT_EQ(m.groups.First(3), beyond < 1e-3 ? 0 : 3);
        EXPECT_EQ(m.groups.First(1), 1);
      }
}

// Two triangles with nodes of their own that meet at a corner only, their
// shortest sides s1 and s2 apart, the second's corner moved by an offset:
// the copies are one place within the smaller of their reaches (a
// thousandth of s1 and of s2), also where the two reaches fall into other
// classes of the search (about 3.9 m, 1 km and 256 km of side), at the
// origin and at UTM.
TEST(TqNodeGroups, CopiesWeldWithinTheSmallerOfTheirReaches) {
  const struct {
    double s1, s2, offset;
    bool onePlace;
  } cases[] = {
      // A node among 1 m triangles and one among 0.3 m triangles 0.5 mm away.
      {1, 0.3, 5e-4, false},    {0.3, 1, 5e-4, false},   {1, 0.3, 2.5e-4, true},    {3.5, 4.3, 0, true},
      {4.3, 3.5, 2e-3, true},   {900, 1100, 0, true},    {1100, 900, 0, true},      {900, 1100, 0.5, true},
      {900, 1100, 0.95, false}, {230e3, 280e3, 0, true}, {280e3, 230e3, 100, true},
  };
  for (const double x0 : {0.0, 500000.0})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "sides " << c.s1 << " and " << c.s2 << ", offset " << c.offset << ", x0 " << x0);
      const double y0 = x0 > 0 ? 6100000.0 : 0.0, x = x0 + c.offset;
      SMesh m;
      m.nodes = {CTqTriNode(x0, y0, 0, 1), CTqTriNode(x0 + c.s1, y0, 0, 2), CTqTriNode(x0, y0 + c.s1, 0, 3),
                 CTqTriNode(x, y0, 0, 4),  CTqTriNode(x - c.s2, y0, 0, 5),  CTqTriNode(x, y0 - c.s2, 0, 6)};
      m.Add(0, 1, 2);
      m.Add(3, 4, 5);
      m.Build();
      const auto [a, b] = Representatives(m.groups, 0, 3);
      EXPECT_EQ(a == b, c.onePlace);
      EXPECT_EQ(m.groups.Empty(), !c.onePlace);
    }
}

// Places join nearest first, each join keeping the least reach of the two,
// and only where all their nodes lie within it (nodes on the x axis, each a
// corner of its own triangle, their reach a thousandth of its shortest
// side, at the origin and at UTM):
// - A (reach 1 mm) and B (1 cm) 0.5 mm apart are one place; C, 5 mm east
//   of B and beyond A's reach, stays apart, though B alone would take it in.
// - P, Q and R of 1 cm reaches at 0, 8 mm and 10.5 mm: Q and R, the nearer
//   two, are one place, and P stays apart, though it lies within the reach
//   of Q and has the lower number.
TEST(TqNodeGroups, PlacesJoinNearestFirstWithinTheLeastReachOfTheirNodes) {
  const struct {
    const char* name;
    double at[3];     // x of the three nodes, in metres
    double sides[3];  // the sides of their triangles
    bool joined[3];   // with the next node: 0 with 1, 1 with 2, 2 with 0
  } cases[] = {
      {"the least reach", {0, 5e-4, 5.5e-3}, {1, 10, 10}, {true, false, false}},
      {"nearest first", {0, 8e-3, 10.5e-3}, {10, 10, 10}, {false, true, false}},
  };
  for (const double x0 : {0.0, 500000.0})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", x0 " << x0);
      const double y0 = x0 > 0 ? 6100000.0 : 0.0;
      SMesh m;
      for (int k = 0; k < 3; ++k) {
        // The triangle west of the first node, east of the others.
        const double x = x0 + c.at[k], s = k == 0 ? -c.sides[k] : c.sides[k];
        m.nodes.emplace_back(x, y0, 0.0, 3 * k + 1);
        m.nodes.emplace_back(x + s, y0, 0.0, 3 * k + 2);
        m.nodes.emplace_back(x, y0 - c.sides[k], 0.0, 3 * k + 3);
      }
      for (int k = 0; k < 3; ++k) m.Add(3 * k, 3 * k + 1, 3 * k + 2);
      m.Build();
      for (int k = 0; k < 3; ++k) {
        const int64_t a = 3 * k, b = 3 * ((k + 1) % 3);
        EXPECT_EQ(Representatives(m.groups, a, a) == Representatives(m.groups, b, b), c.joined[k])
            << "nodes " << a << " and " << b;
      }
    }
}

// A place takes in a node only where all its nodes lie within the least
// reach on both axes: A (reach 1 mm) and B (1 cm) 0.5 mm apart are one
// place, and C, 5 mm beyond B, stays apart though it lies within B's reach,
// whether the three lie along x or along y (the place's extent across them
// then 0), at the origin and at UTM.
TEST(TqNodeGroups, APlaceTakesInNoNodeBeyondTheLeastReachAlongEitherAxis) {
  const double at[3] = {0, 5e-4, 5.5e-3}, sides[3] = {1, 10, 10};
  for (const bool alongY : {false, true})
    for (const double x0 : {0.0, 500000.0}) {
      SCOPED_TRACE(testing::Message() << (alongY ? "along y" : "along x") << ", x0 " << x0);
      const double y0 = x0 > 0 ? 6100000.0 : 0.0;
      // (u along the line, v across it) to the plane.
      auto node = [&](double u, double v, int id) {
        return alongY ? CTqTriNode(x0 + v, y0 + u, 0.0, id) : CTqTriNode(x0 + u, y0 + v, 0.0, id);
      };
      SMesh m;
      for (int k = 0; k < 3; ++k) {
        // Each node a corner of a triangle of its own sides, west of the first node, east of the others.
        const double u = at[k], s = k == 0 ? -sides[k] : sides[k];
        m.nodes.push_back(node(u, 0, 3 * k + 1));
        m.nodes.push_back(node(u + s, 0, 3 * k + 2));
        m.nodes.push_back(node(u, -sides[k], 3 * k + 3));
      }
      for (int k = 0; k < 3; ++k) m.Add(3 * k, 3 * k + 1, 3 * k + 2);
      m.Build();
      EXPECT_EQ(m.groups.First(3), 0);
      EXPECT_EQ(m.groups.First(6), 6);
    }
}

// Stretching one axis changes no place. Two quadrangles beside a hole 1
// wide, the corner (1, 1) of the first and (2, 1.00001) of the second
// across it, and a triangle with a copy of (1, 1) 1e-7 off of its own,
// stretched along x or y by up to 1:100,000, at the origin and at UTM: the
// corners across the hole stay apart, the copy welds. Stretched along y, the
// corners' sides all run mostly along y, and their distances taken on the
// larger coordinate difference reached across the hole; stretched along x,
// the copy lay beyond the reach of a node whose short side runs along y.
TEST(TqNodeGroups, StretchingOneAxisChangesNoPlace) {
  for (const bool alongY : {false, true})
    for (const double k : {1.0, 1e3, 38121.83, 1e5})
      for (const double x0 : {0.0, 500000.0}) {
        SCOPED_TRACE(testing::Message() << (alongY ? "y" : "x") << " by " << k << ", x0 " << x0);
        const double y0 = x0 > 0 ? 6100000.0 : 0.0, kx = alongY ? 1 : k, ky = alongY ? k : 1;
        SMesh m;
        const double at[][2] = {
            {0, 0},   {1, 0},  {1, 1}, {0, 1.3}, {2, 1.00001}, {2, 0}, {3, 0}, {3, 1.3}, {1 + 1e-7, 1 - 1e-7},
            {1, 2.3}, {0.2, 2}};
        for (const auto& p : at)
          m.nodes.emplace_back(x0 + kx * p[0], y0 + ky * p[1], 0.0, int(m.nodes.size()) + 1);
        m.Add(0, 1, 2, 3);
        m.Add(5, 6, 7, 4);
        m.Add(8, 9, 10);
        m.Build();
        EXPECT_EQ(m.groups.First(4), 4);
        EXPECT_EQ(m.groups.First(8), 2);
      }
}

// Turning a mesh, stretched or not, changes no place. Two thin boundary
// layer quadrangles, one above the other with a gap of 0.58 between them,
// the corner (3, 0) of the lower and (3.00014, 0.68) of the upper nearly
// one above the other, all their sides long along x, and a triangle with a
// copy of (3, 0) of its own, written one ulp off once moved: stretched along
// x by 67,492 and turned by 44.58 degrees, the lower quadrangle's box is
// about as high as wide (140 km), and its corner reached 40 m along either
// axis, beyond the 9.7 m to the corner above; the corners stay apart, the
// copy welds, at the origin and at UTM.
TEST(TqNodeGroups, TurningAStretchedMeshChangesNoPlace) {
  const double at[][2] = {{0, 0},     {3, 0},     {3.8, 0.1}, {0.5, 0.1}, {3.00014, 0.68}, {6, 0.68},
                          {6.9, 0.8}, {2.2, 0.8}, {3, 0},     {5, -0.2},  {1, -0.3}};
  for (const double k : {1.0, 67492.0, 1e5})
    for (const double degrees : {0.0, 44.58, -63.08, 139.7})
      for (const double x0 : {0.0, 500000.0}) {
        SCOPED_TRACE(testing::Message() << "x by " << k << ", turned " << degrees << ", x0 " << x0);
        const double y0 = x0 > 0 ? 6100000.0 : 0.0, r = degrees * M_PI / 180;
        SMesh m;
        for (const auto& p : at) {
          const double x = k * p[0], y = p[1];
          m.nodes.emplace_back(x0 + x * std::cos(r) - y * std::sin(r), y0 + x * std::sin(r) + y * std::cos(r),
                               0.0, int(m.nodes.size()) + 1);
        }
        m.nodes[8].x = std::nextafter(m.nodes[8].x, HUGE_VAL);
        m.nodes[8].y = std::nextafter(m.nodes[8].y, -HUGE_VAL);
        m.Add(0, 1, 2, 3);
        m.Add(4, 5, 6, 7);
        m.Add(8, 9, 10);
        m.Build();
        EXPECT_EQ(m.groups.First(4), 4);
        EXPECT_EQ(m.groups.First(8), 1);
      }
}

// A square of the search holding more than 16 places is searched from west
// to east: a 4 x 4 grid of nodes 5 m apart in 18 triangles, three of the
// six triangles around node 5 with a copy of it of their own (node 16): the
// copy is one place with node 5, though the nodes between them by number lie
// east of both, at the origin and at UTM.
TEST(TqNodeGroups, CopiesInACrowdedSquareAreOnePlace) {
  for (const double x0 : {0.0, 500000.0}) {
    SCOPED_TRACE(testing::Message() << "x0 " << x0);
    const double y0 = x0 > 0 ? 6100000.0 : 0.0;
    SMesh m;
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) m.nodes.emplace_back(x0 + 5 * j, y0 + 5 * k, 0.0, 4 * k + j + 1);
    m.nodes.emplace_back(x0 + 5, y0 + 5, 0.0, 17);
    auto node = [](int j, int k) { return 4 * k + j; };
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) {
        // Below and above the diagonal from (j, k) to (j + 1, k + 1); the
        // triangles above it take the copy of node 5 where it is a corner.
        auto above = [&](int n) { return n == 5 ? 16 : n; };
        const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
        m.Add(a, b, c);
        m.Add(above(a), above(c), above(d));
      }
    m.Build();
    EXPECT_EQ(Representatives(m.groups, 16, 16), std::make_pair(int64_t(5), int64_t(5)));
    EXPECT_EQ(Representatives(m.groups, 16, 6), std::make_pair(int64_t(5), int64_t(6)));
  }
}

// The shortest distances are taken on several threads where a mesh has
// 32,768 elements or more: still each node's shortest. 16,384 slits of
// 0.5 mm, each between two triangles of 1 m width and height whose corner
// at the slit has a side of 0.3 m along y first and one of 1 m across
// the triangle last: the corners stay apart.
TEST(TqNodeGroups, ManyElementsOnSeveralThreadsKeepEachNodesShortestDistance) {
  const int slits = 1 << 14;
  SMesh m;
  m.nodes.reserve(6 * slits);
  for (int s = 0; s < slits; ++s) {
    const double x = 5.0 * (s % 128), y = 5.0 * (s / 128);
    for (const double side : {-1.0, 1.0}) {
      const double at = x + (side > 0 ? 5e-4 : 0);
      const int first = int(m.nodes.size());
      m.nodes.emplace_back(at, y, 0.0, first + 1);
      m.nodes.emplace_back(at, y + 0.3, 0.0, first + 2);
      m.nodes.emplace_back(at + side, y + 1, 0.0, first + 3);
    }
  }
  for (int s = 0; s < slits; ++s) {
    m.Add(6 * s, 6 * s + 1, 6 * s + 2);
    m.Add(6 * s + 3, 6 * s + 4, 6 * s + 5);
  }
  const int saved = omp_get_max_threads();
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    omp_set_num_threads(threads);
    m.Build();
    EXPECT_TRUE(m.groups.Empty());
  }
  omp_set_num_threads(saved);
}

// Three nodes at one place P (0, 5, 9), two at Q (2, 7), the others alone: a
// side between P and Q, from any of their nodes and from either end, goes
// by the same pair, and so by the same name. Among copies of other values,
// a side goes by the pair of its own values' copies: node 5 at P and node 7
// at Q hold other values.
TEST(TqNodeGroups, ASideHasOneNameFromEitherEnd) {
  SMesh m;
  for (int i = 0; i < 11; ++i) m.nodes.emplace_back(100.0 + i, 7.0 * i, 0.0, i + 1);
  for (int p : {0, 5, 9}) m.nodes[size_t(p)].x = 1.5, m.nodes[size_t(p)].y = -2.0;
  for (int q : {2, 7}) m.nodes[size_t(q)].x = 3.5, m.nodes[size_t(q)].y = -2.0;
  m.nodes[7].x += 1e-13;  // within the reach, not the same value
  m.Add(0, 2, 1);
  m.Add(5, 7, 3);
  m.Add(9, 7, 8);
  m.Add(9, 2, 10);
  m.Build();
  const CSideNames names(m.nodes.data(), int64_t(m.nodes.size()), 0, &m.groups);
  const int name = names.Pair(&m.nodes[0], &m.nodes[2]);
  ASSERT_NE(name, int(CSideNames::kNone));
  for (int p : {0, 5, 9})
    for (int q : {2, 7}) {
      SCOPED_TRACE(testing::Message() << "nodes " << p << " and " << q);
      EXPECT_EQ(Representatives(m.groups, p, q), std::make_pair(int64_t(0), int64_t(2)));
      EXPECT_EQ(Representatives(m.groups, q, p), std::make_pair(int64_t(2), int64_t(0)));
      EXPECT_EQ(names.Pair(&m.nodes[size_t(p)], &m.nodes[size_t(q)]), name);
      EXPECT_EQ(names.Pair(&m.nodes[size_t(q)], &m.nodes[size_t(p)]), name);
    }
  // A side to a node alone keeps that node, from either end.
  EXPECT_EQ(Representatives(m.groups, 9, 4), std::make_pair(int64_t(5), int64_t(4)));
  EXPECT_EQ(Representatives(m.groups, 4, 9), std::make_pair(int64_t(4), int64_t(5)));
  EXPECT_EQ(names.Pair(&m.nodes[4], &m.nodes[9]), names.Pair(&m.nodes[0], &m.nodes[4]));

  m.nodes[5].z = m.nodes[7].z = 0.25;
  const CSideNames valued(m.nodes.data(), int64_t(m.nodes.size()), 0, &m.groups);
  for (int p : {0, 9}) {
    EXPECT_EQ(Representatives(m.groups, p, 2, true), std::make_pair(int64_t(0), int64_t(2)));
    EXPECT_EQ(valued.Pair(&m.nodes[size_t(p)], &m.nodes[2]), name);
    EXPECT_EQ(valued.Pair(&m.nodes[2], &m.nodes[size_t(p)]), name);
  }
  EXPECT_EQ(Representatives(m.groups, 9, 7, true), std::make_pair(int64_t(9), int64_t(7)));
  EXPECT_EQ(Representatives(m.groups, 5, 2, true), std::make_pair(int64_t(5), int64_t(2)));
  EXPECT_EQ(Representatives(m.groups, 7, 5, true), std::make_pair(int64_t(7), int64_t(5)));
  EXPECT_NE(valued.Pair(&m.nodes[9], &m.nodes[7]), name);
  EXPECT_NE(valued.Pair(&m.nodes[5], &m.nodes[7]), valued.Pair(&m.nodes[9], &m.nodes[7]));
}

// Affine maps of the plane: x' = a x + b y + e, y' = c x + d y + f.
struct SMap {
  const char* name;
  double a, b, c, d;
};

// Turns by degrees.
SMap Turn(const char* name, double degrees) {
  const double r = degrees * M_PI / 180;
  return {name, std::cos(r), -std::sin(r), std::sin(r), std::cos(r)};
}

// m after n.
SMap Then(const char* name, const SMap& n, const SMap& m) {
  return {name, m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

// Turns, stretches, shears and their products.
std::vector<SMap> Maps() {
  const SMap stretch{"", 1e3, 0, 0, 1}, squeeze{"", 1, 0, 0, 1e-4}, shear{"", 1, 0.7, 0, 1};
  return {{"none", 1, 0, 0, 1},
          Turn("turned 30", 30),
          Turn("turned 45", 45),
          Turn("turned -63.08", -63.08),
          {"sheared", 1, 0.7, 0, 1},
          Then("stretched, turned 30", stretch, Turn("", 30)),
          Then("turned 45, squeezed", Turn("", 45), squeeze),
          Then("sheared, turned 139.7", shear, Turn("", 139.7)),
          Then("stretched, turned 30, squeezed, turned 45",
               Then("", Then("", stretch, Turn("", 30)), squeeze), Turn("", 45))};
}

// A mesh made in its own frame (u, v), mapped to the plane at an origin.
struct SMapped : SMesh {
  SMap map;
  double x0, y0;
  int Node(double u, double v) {
    nodes.emplace_back(x0 + map.a * u + map.b * v, y0 + map.c * u + map.d * v, 0.0, int(nodes.size()) + 1);
    return int(nodes.size()) - 1;
  }
};

// Which copies are one place is decided in the frame of the elements at
// them, which no affine map changes. Element-wise squares of 10 m, the
// second's corners 8 mm off (8, 8) mm: its copies of the shared side are
// one place with the first's; a band of slivers 10 m x 0.01 m, the upper
// sliver's copies of the shared long side 30 um across the band stay apart,
// 3 um off they weld. Turned, sheared, stretched and their products, at the
// origin and at UTM. Turned, the squares' copies lay beyond a reach taken
// along the axes, and the slivers' within it.
TEST(TqNodeGroups, AnAffineMapGroupsTheSameNodes) {
  for (const SMap& map : Maps())
    for (const double x0 : {0.0, 500000.0}) {
      SCOPED_TRACE(testing::Message() << map.name << ", x0 " << x0);
      const double y0 = x0 > 0 ? 6100000.0 : 0.0;
      SMapped squares;
      squares.map = map, squares.x0 = x0, squares.y0 = y0;
      squares.nodes.reserve(8);
      const int a = squares.Node(0, 0), b = squares.Node(10, 0), c = squares.Node(10, 10),
                d = squares.Node(0, 10);
      const int e = squares.Node(10.008, 0.008), f = squares.Node(20.008, 0.008),
                g = squares.Node(20.008, 10.008), h = squares.Node(10.008, 10.008);
      squares.Add(a, b, c, d);
      squares.Add(e, f, g, h);
      squares.Build();
      EXPECT_EQ(squares.groups.First(e), b);
      EXPECT_EQ(squares.groups.First(h), c);
      EXPECT_EQ(squares.groups.First(a), a);
      for (const double across : {30e-6, 3e-6}) {
        SCOPED_TRACE(testing::Message() << "slivers' copies " << across << " apart");
        SMapped slivers;
        slivers.map = map, slivers.x0 = x0, slivers.y0 = y0;
        slivers.nodes.reserve(8);
        const int p = slivers.Node(0, 0), q = slivers.Node(10, 0), r = slivers.Node(10, 0.01),
                  s = slivers.Node(0, 0.01);
        const int t = slivers.Node(0, 0.01 + across), u = slivers.Node(10, 0.01 + across),
                  v = slivers.Node(10, 0.02), w = slivers.Node(0, 0.02);
        slivers.Add(p, q, r, s);
        slivers.Add(t, u, v, w);
        slivers.Build();
        EXPECT_EQ(slivers.groups.First(t), across < 1e-5 ? s : t);
        EXPECT_EQ(slivers.groups.First(u), across < 1e-5 ? r : u);
      }
    }
}

// Which nodes are one place does not depend on their numbers: a corner of
// a right triangle of 10 m legs 2 mm off a corner of a sliver 10 m x 1 mm
// (a quadrangle or its half), across the sliver, stays apart, as the sliver
// keeps it at twice its width across, though the triangle alone would take
// it in; 2 mm along the sliver beyond its end, it is one place with the
// corner. The triangle's nodes numbered before the sliver's or after them,
// turned, sheared, stretched (but the product of a stretch by 1,000 and a
// squeeze by 10,000, which leaves the sliver 1e-7 m wide, below what
// coordinates at UTM hold), at the origin and at UTM. Asking only the
// elements at the pair's lower place welded the corner across the sliver
// where the triangle's nodes came first.
TEST(TqNodeGroups, WhichNodesAreOnePlaceDoesNotDependOnTheirNumbers) {
  std::vector<SMap> maps = Maps();
  maps.pop_back();
  for (const SMap& map : maps)
    for (const bool quadrangle : {true, false})
      for (const bool across : {true, false})
        for (const bool triangleFirst : {true, false})
          for (const double x0 : {0.0, 500000.0}) {
            SCOPED_TRACE(testing::Message()
                         << map.name << (quadrangle ? ", a quadrangle" : ", a triangle")
                         << (across ? ", across" : ", along")
                         << (triangleFirst ? ", the triangle first" : ", the sliver first") << ", x0 " << x0);
            SMapped m;
            m.map = map, m.x0 = x0, m.y0 = x0 > 0 ? 6100000.0 : 0.0;
            m.nodes.reserve(7);
            const double u = across ? 0 : -0.002, v = across ? -0.002 : 0;
            int t[3], s[4];
            auto triangle = [&] {
              t[0] = m.Node(u, v), t[1] = m.Node(u - 10, v), t[2] = m.Node(u, v - 10);
              m.Add(t[0], t[1], t[2]);
            };
            auto sliver = [&] {
              s[0] = m.Node(0, 0), s[1] = m.Node(10, 0), s[2] = m.Node(10, 0.001);
              if (quadrangle) {
                s[3] = m.Node(0, 0.001);
                m.Add(s[0], s[1], s[2], s[3]);
              } else {
                m.Add(s[0], s[1], s[2]);
              }
            };
            if (triangleFirst) {
              triangle();
              sliver();
            } else {
              sliver();
              triangle();
            }
            m.Build();
            EXPECT_EQ(m.groups.First(t[0]) == m.groups.First(s[0]), !across);
          }
}

// Places join nearest first in the spread of the mesh's nodes, a distance
// no affine map changes, so that the same places join however the mesh is
// turned, stretched or sheared. Three element-wise copies a, b and c laid
// along a diagonal (b = a + (6, 6) mm, c = b + (4.5, -4.5) mm), each the
// corner of a right triangle of 10 m legs along the diagonals, a's
// triangle keeping a and c apart across its long side; triangles 100 m
// away along the diagonal make the spread long along a to b. So a and b,
// the nearer in that spread (though b and c are nearer in metres), are one
// place, and c stays apart, as laid and under every map, at the origin and
// at UTM. A distance that took the spread's covariance with the other sign
// joined b with c as laid, sheared or turned by -63 degrees, and a with b
// turned by 45; stretched by 1,000 and squeezed by 10,000 between two
// turns, the spread was taken for nodes on one line (its width lost in the
// rounding of its sums of squares) and b joined c.
TEST(TqNodeGroups, PlacesJoinNearestFirstInTheMeshsSpreadHoweverItIsMapped) {
  const double k = std::sqrt(0.5);
  for (const SMap& map : Maps())
    for (const double x0 : {0.0, 500000.0}) {
      SCOPED_TRACE(testing::Message() << map.name << ", x0 " << x0);
      SMapped m;
      m.map = map, m.x0 = x0, m.y0 = x0 > 0 ? 6100000.0 : 0.0;
      m.nodes.reserve(15);
      // A right triangle at (x, y): legs of 10 m towards (s, s) k and (t, -t) k.
      auto triangle = [&](double x, double y, double s, double t) {
        const int corner = m.Node(x, y);
        m.Add(corner, m.Node(x + 10 * k * s, y + 10 * k * s), m.Node(x + 10 * k * t, y - 10 * k * t));
        return corner;
      };
      const int a = triangle(0, 0, -1, -1), b = triangle(0.006, 0.006, 1, 1),
                c = triangle(0.0105, 0.0015, -1, 1);
      triangle(100, 100, 1, 1);
      triangle(-100, -100, -1, -1);
      m.Build();
      EXPECT_EQ(m.groups.First(b), a);
      EXPECT_EQ(m.groups.First(c), c);
    }
}

// Two thin layers of slanted elements 10 long and a ten-thousandth of that
// thick, their sides 5 long or more, one above the other, their nodes
// nearly one above the other: turned off the axes (and stretched,
// sheared), every node stays apart, the layers' elements triangles,
// anticlockwise or clockwise quadrangles, the gap half or one and a half
// thicknesses. Turned, the elements reach across the gap along both axes:
// only the frame of each element, across its long sides, keeps the nodes
// apart, for triangles as for quadrangles, whichever way round.
TEST(TqNodeGroups, ThinLayersTurnedOffTheAxesStayApart) {
  enum EShape { kTriangles, kAnticlockwise, kClockwise };
  for (const EShape shape : {kTriangles, kAnticlockwise, kClockwise})
    for (const double gap : {0.5, 1.5})
      for (const SMap& map : Maps())
        for (const double x0 : {0.0, 500000.0}) {
          SCOPED_TRACE(testing::Message()
                       << "shape " << shape << ", gap " << gap << ", " << map.name << ", x0 " << x0);
          const double y0 = x0 > 0 ? 6100000.0 : 0.0, thick = 1e-3;
          SMapped m;
          m.map = map, m.x0 = x0, m.y0 = y0;
          m.nodes.reserve(24);
          for (const int layer : {0, 1}) {
            // Three elements a layer over a row of nodes below and one
            // above, 5 further along (every side 5 long or more); the upper
            // layer's nodes 1e-5 along from the lower's.
            const double base = layer * (1 + gap) * thick, along = 5.0 * layer + 1e-5 * layer;
            int below[4], above[4];
            for (int k = 0; k < 4; ++k) below[k] = m.Node(10 * k + along, base);
            for (int k = 0; k < 4; ++k) above[k] = m.Node(10 * k + along + 5, base + thick);
            for (int k = 0; k < 3; ++k) {
              const int a = below[k], b = below[k + 1], c = above[k + 1], d = above[k];
              if (shape == kTriangles) {
                m.Add(a, b, c);
                m.Add(a, c, d);
              } else if (shape == kAnticlockwise) {
                m.Add(a, b, c, d);
              } else {
                m.Add(a, d, c, b);
              }
            }
          }
          m.Build();
          EXPECT_TRUE(m.groups.Empty());
        }
}

// A shared corner whose coordinates are not finite leaves its elements out:
// two triangles sharing it, with x or y not a number, or y infinite, group
// nothing and read nothing out of range; element-wise, the copies of a
// triangle's corners beside another with such a corner stand alone, and the
// copies between the other triangles are one place.
TEST(TqNodeGroups, ACornerNotFiniteLeavesItsElementsOut) {
  const std::pair<double, double> corners[] = {{NAN, 0.0}, {0.0, NAN}, {NAN, NAN}, {0.0, HUGE_VAL}};
  for (const auto& bad : corners)
    for (const double x0 : {0.0, 500000.0}) {
      SCOPED_TRACE(testing::Message() << "corner " << bad.first << ", " << bad.second << ", x0 " << x0);
      const double y0 = x0 > 0 ? 6100000.0 : 0.0;
      SMesh two;
      two.nodes = {CTqTriNode(bad.first, bad.second, 0, 1), CTqTriNode(x0 + 1, y0 + 2, 0, 2),
                   CTqTriNode(x0, y0 + 3, 0, 3), CTqTriNode(x0 + 1, y0 + 3, 0, 4)};
      two.Add(0, 1, 3);
      two.Add(0, 3, 2);
      two.Build();
      EXPECT_TRUE(two.groups.Empty());
      // Element-wise: triangles (0, 1, 2), (3, 4, 5) sharing the side 1-2 as 3-5,
      // and (6, 7, 8) sharing 1-2 as 7-8 with its corner 6 not finite.
      SMesh copies;
      copies.nodes = {CTqTriNode(x0, y0, 0, 1),
                      CTqTriNode(x0 + 10, y0, 0, 2),
                      CTqTriNode(x0, y0 + 10, 0, 3),
                      CTqTriNode(x0 + 10.001, y0, 0, 4),
                      CTqTriNode(x0 + 10, y0 + 10, 0, 5),
                      CTqTriNode(x0, y0 + 10.001, 0, 6),
                      CTqTriNode(bad.first, bad.second, 0, 7),
                      CTqTriNode(x0 + 10, y0 + 0.001, 0, 8),
                      CTqTriNode(x0 + 0.001, y0 + 10, 0, 9)};
      copies.Add(0, 1, 2);
      copies.Add(3, 4, 5);
      copies.Add(6, 7, 8);
      copies.Build();
      EXPECT_EQ(copies.groups.First(3), 1);
      EXPECT_EQ(copies.groups.First(5), 2);
      EXPECT_EQ(copies.groups.First(7), 7);
      EXPECT_EQ(copies.groups.First(8), 8);
    }
}

// A mesh reaching to the largest numbers (a corner at 1.8e308 beside
// corners at 0 to 2) builds without a number overflowing into the squares'
// arithmetic, and groups nothing, where a node's place plus its reach was
// infinite.
TEST(TqNodeGroups, CoordinatesNearTheLargestNumberOverflowNothing) {
  const double big = std::numeric_limits<double>::max();
  for (const double far : {big, big / 2, -big}) {
    SCOPED_TRACE(far);
    SMesh m;
    m.nodes = {CTqTriNode(0, 0, 0, 1),   CTqTriNode(2, 0, 0, 2), CTqTriNode(2, 1, 0, 3),
               CTqTriNode(0, far, 0, 4), CTqTriNode(2, 0, 0, 5), CTqTriNode(0, far, 0, 6)};
    m.Add(0, 1, 2);
    m.Add(4, 2, 3);
    m.Add(5, 3, 2);
    m.Build();
    EXPECT_TRUE(m.groups.Empty());
  }
}

// A neighbouring corner is one corner with the other where it is that
// corner rounded to single precision, within a thousandth of the size of the
// triangle of the other corners and within a quarter of that triangle across
// each of its sides (a thin layer a few float steps across keeps its
// rounded corner); never a real side, however short or thin, though one end
// be the other rounded to single precision.
TEST(TqNodeGroups, ACornerRoundedToSinglePrecisionIsOneCorner) {
  auto single = [](double x, double y) { return CTqTriNode(double(float(x)), double(float(y)), 0, 0); };
  const struct {
    const char* name;
    CTqTriNode p, q, r, s;
    bool one;
  } cases[] = {
      {"10 m triangle at (1000.3, 2000.7), the fourth corner the third in single precision",
       single(1010.3, 2010.7), CTqTriNode(1010.3, 2010.7, 0, 0), CTqTriNode(1000.3, 2000.7, 0, 0),
       CTqTriNode(1010.3, 2000.7, 0, 0), true},
      {"the same, the other way round", CTqTriNode(1010.3, 2010.7, 0, 0), single(1010.3, 2010.7),
       CTqTriNode(1000.3, 2000.7, 0, 0), CTqTriNode(1010.3, 2000.7, 0, 0), true},
      {"one ulp off at UTM", CTqTriNode(500010, std::nextafter(6100010.0, 0.0), 0, 0),
       CTqTriNode(500010, 6100010, 0, 0), CTqTriNode(500000, 6100000, 0, 0),
       CTqTriNode(500010, 6100000, 0, 0), true},
      {"a 1 cm short side of a 1000 m cell at UTM, one end the other in single precision",
       CTqTriNode(500000, 6100000, 0, 0), CTqTriNode(500000, 6100000.01, 0, 0),
       CTqTriNode(501000, 6100000.01, 0, 0), CTqTriNode(501000, 6100000, 0, 0), false},
      {"a 1 mm triangle at (1000.3, 2000.7), the corner in single precision", single(1000.301, 2000.701),
       CTqTriNode(1000.301, 2000.701, 0, 0), CTqTriNode(1000.3, 2000.7, 0, 0),
       CTqTriNode(1000.301, 2000.7, 0, 0), false},
      {"10 m at UTM, the corner in single precision (0.2 m off)", single(500010.3, 6100010.7),
       CTqTriNode(500010.3, 6100010.7, 0, 0), CTqTriNode(500000.3, 6100000.7, 0, 0),
       CTqTriNode(500010.3, 6100000.7, 0, 0), false},
      {"a real side a millionth of the others", CTqTriNode(1010.3, 2010.7 + 1e-5, 0, 0),
       CTqTriNode(1010.3, 2010.7, 0, 0), CTqTriNode(1000.3, 2000.7, 0, 0), CTqTriNode(1010.3, 2000.7, 0, 0),
       false},
      {"a 1.6 m x 7 mm triangle at (1610, 3356), the corner in single precision (1.1e-4 m, 1.6 % across)",
       single(1609.9708846573828, 3356.1473493997159),
       CTqTriNode(1609.9708846573828, 3356.1473493997159, 0, 0),
       CTqTriNode(1611.5708846573827, 3356.1473493997159, 0, 0),
       CTqTriNode(1611.5708846573827, 3356.1544493997158, 0, 0), true},
      {"a 1.6 m x 7 mm triangle at UTM, the corner in single precision (0.25 m off)",
       single(501609.9708846573828, 6103356.1473493997159),
       CTqTriNode(501609.9708846573828, 6103356.1473493997159, 0, 0),
       CTqTriNode(501611.5708846573827, 6103356.1473493997159, 0, 0),
       CTqTriNode(501611.5708846573827, 6103356.1544493997158, 0, 0), false},
      {"a wedge's short side at UTM, a third of its width across, one end the other in single precision",
       CTqTriNode(500000, 6100000, 0, 0), CTqTriNode(500000, 6100000.001, 0, 0),
       CTqTriNode(500010, 6100000.003, 0, 0), CTqTriNode(500010, 6100000, 0, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TqOneCorner(c.p, c.q, c.r, c.s), c.one);
    EXPECT_EQ(TqOneCorner(c.q, c.p, c.s, c.r), c.one);
  }
}

}  // namespace
