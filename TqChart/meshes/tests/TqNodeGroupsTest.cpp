// The nodes of a mesh that lie at one place, and the names of sides between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "TqChart/meshes/TqMeshContour.h"
#include "TqChart/meshes/TqNodeGroups.h"

namespace {

using tqmesh_contour::CSideNames;

std::pair<int64_t, int64_t> Representatives(const CTqNodeGroups& groups, int64_t a, int64_t b) {
  groups.Representatives(a, b);
  return {a, b};
}

// A side from (10, 20) to (30, 20) (nodes 0 and 1) and its twin (nodes 2 and
// 3) moved by an offset; nodes 4 and 5 lie at one place, so that there are
// groups. The nodes span 40 x 30, so they group within 4e-5: the twin names
// the side's places only when it lies within that on both axes, wherever
// the nodes lie.
TEST(TqNodeGroups, NodesApartOnOneAxisAreNotOnePlace) {
  const struct {
    double dx, dy;
    bool onePlace;
  } cases[] = {
      {0, 0, true},      {1e-9, 0, true},  {0, -1e-7, true},  {1e-5, 1e-5, true},  {1e-4, 0, false},
      {-1e-4, 0, false}, {0, 1e-4, false}, {0, -1e-4, false}, {1e-4, 1e-9, false}, {1e-9, 1e-4, false},
  };
  const struct {
    const char* name;
    double x0, y0;
  } places[] = {{"the origin", -10, -20}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& place : places)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "offset " << c.dx << ", " << c.dy << " at " << place.name);
      const double x = place.x0, y = place.y0;
      const std::vector<CTqTriNode> nodes = {CTqTriNode(x + 10, y + 20, 0, 1),
                                             CTqTriNode(x + 30, y + 20, 0, 2),
                                             CTqTriNode(x + 10 + c.dx, y + 20 + c.dy, 0, 3),
                                             CTqTriNode(x + 30 + c.dx, y + 20 + c.dy, 0, 4),
                                             CTqTriNode(x + 50, y + 50, 0, 5),
                                             CTqTriNode(x + 50, y + 50, 0, 6)};
      CTqNodeGroups groups;
      groups.Build(nodes.data(), int(nodes.size()));
      ASSERT_FALSE(groups.Empty());
      EXPECT_EQ(Representatives(groups, 2, 3) == Representatives(groups, 0, 1), c.onePlace);
      const CSideNames names(nodes.data(), int64_t(nodes.size()), 0, &groups);
      EXPECT_EQ(names.Pair(&nodes[2], &nodes[3]) == names.Pair(&nodes[0], &nodes[1]), c.onePlace);
    }
}

// Three nodes at one place P (0, 5, 9), two at Q (2, 7), the others alone: a
// side between P and Q, from any of their nodes and from either end, goes
// by the same pair, and so by the same name.
TEST(TqNodeGroups, ASideHasOneNameFromEitherEnd) {
  std::vector<CTqTriNode> nodes;
  for (int i = 0; i < 11; ++i) nodes.emplace_back(100.0 + i, 7.0 * i, 0.0, i + 1);
  for (int p : {0, 5, 9}) nodes[size_t(p)].x = 1.5, nodes[size_t(p)].y = -2.0;
  for (int q : {2, 7}) nodes[size_t(q)].x = 3.5, nodes[size_t(q)].y = -2.0;
  nodes[7].x += 1e-13;  // within the reach, not the same value
  CTqNodeGroups groups;
  groups.Build(nodes.data(), int(nodes.size()));
  const CSideNames names(nodes.data(), int64_t(nodes.size()), 0, &groups);
  const int name = names.Pair(&nodes[0], &nodes[2]);
  ASSERT_NE(name, int(CSideNames::kNone));
  for (int p : {0, 5, 9})
    for (int q : {2, 7}) {
      SCOPED_TRACE(testing::Message() << "nodes " << p << " and " << q);
      EXPECT_EQ(Representatives(groups, p, q), std::make_pair(int64_t(0), int64_t(2)));
      EXPECT_EQ(Representatives(groups, q, p), std::make_pair(int64_t(2), int64_t(0)));
      EXPECT_EQ(names.Pair(&nodes[size_t(p)], &nodes[size_t(q)]), name);
      EXPECT_EQ(names.Pair(&nodes[size_t(q)], &nodes[size_t(p)]), name);
    }
  // A side to a node alone keeps that node, from either end.
  EXPECT_EQ(Representatives(groups, 9, 4), std::make_pair(int64_t(5), int64_t(4)));
  EXPECT_EQ(Representatives(groups, 4, 9), std::make_pair(int64_t(4), int64_t(5)));
  EXPECT_EQ(names.Pair(&nodes[4], &nodes[9]), names.Pair(&nodes[0], &nodes[4]));
}

}  // namespace
