#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "TqIsolineTestOverlay.h"

namespace {

using isoline_test::OnChart;
using isoline_test::Segment;

// Contour rings of analytic fields: every vertex lies on the analytic circle
// (within the linear interpolation error of the lattice), each ring closes,
// and a ring keeps the higher values on its right, so it runs
// counter-clockwise round a minimum and clockwise round a maximum.
TEST(IsolineConstruction, RingsOfParaboloidsLieOnTheirCircles) {
  struct Case {
    const char* name;
    double sign;  // +1: minimum at the centre, -1: maximum
    std::vector<float> levels;
    std::vector<double> radii;
    bool counterClockwise;
  };
  const Case cases[] = {
      {"bowl", 1.0, {1.0f, 2.25f}, {1.0, 1.5}, true},
      {"dome", -1.0, {-1.0f, -2.25f}, {1.0, 1.5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnChart t;
    t.overlay.SetField([&](double x, double y) { return c.sign * (x * x + y * y); }, -2, -2, 0.125, 32);
    t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), c.levels);
    t.overlay.ConnectIsolines();
    ASSERT_EQ(t.overlay.GetIsoLevelCount(), int(c.levels.size()));
    for (size_t i = 0; i < c.levels.size(); ++i) {
      ASSERT_EQ(t.overlay.GetPolylineCount(int(i)), 1);
      auto* line = t.overlay.GetPolyline(int(i), 0);
      EXPECT_TRUE(t.overlay.IsPolylineClosed(line));
      EXPECT_EQ(t.overlay.IsPolylineCounterClockwise(line), c.counterClockwise);
      EXPECT_DOUBLE_EQ(t.overlay.GetPolylineIsoLevel(line), c.levels[i]);
      const std::vector<CTqPoint> points = t.Vertices(int(i), 0);
      EXPECT_GT(points.size(), 16u);
      EXPECT_NE(points.front(), points.back());  // the first vertex is not repeated
      for (const CTqPoint& p : points) EXPECT_NEAR(std::hypot(p.x, p.y), c.radii[i], 0.01);
    }
  }
}

// A ring far from the origin (map coordinates in metres) is still one closed
// line: two elements sharing an edge give the very same crossing point on it,
// also for rectangle cells, whose interpolation runs in float.
TEST(IsolineConstruction, RingsAtMapCoordinatesCloseForEveryElementKind) {
  const double cx = 503000.0, cy = 6102000.0, h = 100.0;
  for (bool rectCells : {false, true}) {
    SCOPED_TRACE(rectCells ? "rectangle cells" : "quadrangles");
    OnChart t;
    t.overlay.SetRectCells(rectCells);
    t.overlay.SetField([&](double x, double y) { return std::hypot(x - cx, y - cy) / 1000.0; }, cx - 3000,
                       cy - 3000, h, 60);
    const std::vector<float> levels = {0.5f, 1.25f, 2.0f, 2.75f};
    t.overlay.CreateIsolines(CTqRectangle(cx - 3000, cy - 3000, cx + 3000, cy + 3000), levels);
    t.overlay.ConnectIsolines();
    for (size_t i = 0; i < levels.size(); ++i) {
      ASSERT_EQ(t.overlay.GetPolylineCount(int(i)), 1) << "level " << levels[i];
      EXPECT_TRUE(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(int(i), 0)));
      for (const CTqPoint& p : t.Vertices(int(i), 0))
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), levels[i] * 1000.0, 25.0);
    }
  }
}

// A plane gives straight open lines across the lattice, also at a level that
// equals node values exactly; the higher values lie on the line's right.
TEST(IsolineConstruction, PlaneGivesOneOpenLinePerLevelOnTheAnalyticLine) {
  OnChart t;
  t.overlay.SetField([](double x, double y) { return x + 2 * y; }, 0, 0, 1, 4);
  const std::vector<float> levels = {2.5f, 3.0f, 7.0f};  // 3 and 7 pass through nodes
  t.overlay.CreateIsolines(CTqRectangle(0, 0, 4, 4), levels);
  t.overlay.ConnectIsolines();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(levels[i]);
    ASSERT_EQ(t.overlay.GetPolylineCount(i), 1);
    EXPECT_FALSE(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(i, 0)));
    const std::vector<CTqPoint> points = t.Vertices(i, 0);
    ASSERT_GE(points.size(), 2u);
    for (const CTqPoint& p : points) EXPECT_NEAR(p.x + 2 * p.y, levels[i], 1e-5);
    // Runs against the gradient (1, 2) rotated left: x falls, y rises.
    EXPECT_GT(points.front().x, points.back().x);
    EXPECT_LT(points.front().y, points.back().y);
    // Both ends on the lattice border.
    for (const CTqPoint& e : {points.front(), points.back()}) {
      const double border = std::min({e.x, e.y, 4 - e.x, 4 - e.y});
      EXPECT_NEAR(border, 0.0, 1e-6);
    }
  }
}

// Saddle cells give two separate lines and the chaining does not cross between them.
TEST(IsolineConstruction, SaddleGivesTwoLines) {
  OnChart t;
  // The centre cell holds 0.25, -0.25, 0.25, -0.25: a saddle at level 0.1.
  t.overlay.SetField([](double x, double y) { return x * y; }, -1.5, -1.5, 1, 3);
  t.overlay.CreateIsolines(CTqRectangle(-1.5, -1.5, 1.5, 1.5), std::vector<float>{0.1f});
  t.overlay.ConnectIsolines();
  ASSERT_EQ(t.overlay.GetPolylineCount(0), 2);
  for (int i = 0; i < 2; ++i) {
    const std::vector<CTqPoint> points = t.Vertices(0, i);
    const double quadrant = points.front().x;
    for (const CTqPoint& p : points) EXPECT_GT(p.x * quadrant, 0.0);  // stays in its quadrant
  }
}

// The roads from a lattice's values to its lines.
struct SLatticeRoad {
  const char* name;
  bool rectCells, named, whole, traced, inParts;
  bool ByPosition() const { return !named && !traced; }
  void Take(isoline_test::LatticeIsolines& overlay) const {
    overlay.SetRectCells(rectCells);
    overlay.SetEdgeNames(named);
    overlay.SetWholeCells(whole);
    overlay.SetTraced(traced);
    overlay.SetWalkInParts(inParts);
  }
};
const SLatticeRoad kLatticeRoads[] = {
    {"quadrangles", false, false, false, false, false},
    {"quadrangles, named", false, true, false, false, false},
    {"quadrangles, whole cells", false, true, true, false, false},
    {"quadrangles, traced", false, false, false, true, false},
    {"rectangles", true, false, false, false, false},
    {"rectangles, named", true, true, false, false, false},
    {"rectangles, whole cells", true, true, true, false, false},
    {"rectangles, traced", true, false, false, true, false},
    {"rectangles, traced in parts", true, false, false, true, true},
};

// Nodes exactly at the level (as the finders move it) count as below it, in
// a saddle's centre (the corners' mean) as at a corner; a crossing at a node
// is that node. Every road of the lattice gives the same lines: no segment
// that is a point, no line of one vertex nor one closed on two, none through
// a cell that the rule leaves uncut. A line passes through a node at the
// level along the sides that meet there, as the cells join them; the
// segments of a host that names no side join by position instead.
TEST(IsolineConstruction, TiesAtTheLevelFollowOneRuleOnEveryRoad) {
  using Line = std::vector<CTqPoint>;
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // node values from the bottom row up (see below)
    std::vector<Line> lines;        // all open
    // Where the segments joined by position make other lines.
    std::optional<std::vector<Line>> byPosition = std::nullopt;
  };
  // Node (j, k) is rows[k][j]: '=' the level, '2' twice it, 'h' above it,
  // 'l' below it, '0' zero. The lines keep the values above on their right.
  const Case cases[] = {
      {"a corner at the level, the others above", {"=h", "hh"}, {}},
      {"a corner at the level, the others below", {"=l", "ll"}, {}},
      {"a node at the level among nodes above", {"hhh", "h=h", "hhh"}, {}},
      // The diagonal drawn twice, as a closed line of two vertices, before.
      {"opposite corners 0 and 2 at the level, the others above", {"=h", "h="}, {}},
      {"opposite corners 1 and 3 at the level, the others above", {"h=", "=h"}, {}},
      {"opposite corners at the level, the others below", {"=l", "l="}, {}},
      {"three corners at the level, one above", {"==", "h="}, {{{1, 1}, {0, 0}}}},
      // The centre below: the segments cut off the high corners.
      {"the mean at the level, corners 0 and 2 high",
       {"20", "02"},
       {{{1, 0.5}, {0.5, 1}}, {{0, 0.5}, {0.5, 0}}}},
      {"the mean at the level, corners 1 and 3 high",
       {"02", "20"},
       {{{0.5, 0}, {1, 0.5}}, {{0.5, 1}, {0, 0.5}}}},
      {"a row at the level, below under it, above over it",
       {"lll", "===", "hhh"},
       {{{2, 1}, {1, 1}, {0, 1}}}},
      {"a row at the level, above under it, below over it",
       {"hhh", "===", "lll"},
       {{{0, 1}, {1, 1}, {2, 1}}}},
      // A ring of two vertices before; by the sides, one line around the
      // cells' side there and back, which does not close into two vertices.
      {"a side at the level, above on both sides",
       {"hhh", "==h", "hhh"},
       {{{0, 1}, {1, 1}, {0, 1}}},
       std::vector<Line>{{{0, 1}, {1, 1}}, {{1, 1}, {0, 1}}}},
      {"a row at the level, above on both sides",
       {"hhh", "===", "hhh"},
       {{{0, 1}, {1, 1}, {2, 1}}, {{2, 1}, {1, 1}, {0, 1}}}},
      {"a row at the level, below on both sides", {"lll", "===", "lll"}, {}},
  };
  const double at = isoline_test::LatticeIsolines::_ContourValueAdjust(1.0);
  // The lines as text, for messages: "(x y) (x y) ... | ".
  auto Text = [](const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
      for (const CTqPoint& p : line) text += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + ") ";
      text += "| ";
    }
    return text;
  };
  for (const Case& c : cases) {
    const int n = int(c.rows.size()) - 1;
    auto field = [&](double x, double y) {
      switch (c.rows[size_t(std::lround(y))][size_t(std::lround(x))]) {
        case '=':
          return at;
        case '2':
          return 2 * at;
        case 'h':
          return 2.0;
        case 'l':
          return 0.5;
        default:
          return 0.0;
      }
    };
    for (const SLatticeRoad& r : kLatticeRoads) {
      SCOPED_TRACE(std::string(c.name) + ", " + r.name);
      OnChart t;
      t.overlay.SetField(field, 0, 0, 1, n);
      r.Take(t.overlay);
      t.overlay.CreateIsolines(CTqRectangle(0, 0, n, n), std::vector<float>{1.0f});
      t.overlay.ConnectIsolines();
      std::vector<Line> lines;
      for (int i = 0; i < t.overlay.GetPolylineCount(0); ++i) {
        EXPECT_FALSE(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(0, i))) << i;
        lines.push_back(t.Vertices(0, i));
      }
      const std::vector<Line>& expected = r.ByPosition() && c.byPosition ? *c.byPosition : c.lines;
      EXPECT_TRUE(lines == expected) << Text(lines) << "instead of " << Text(expected);
    }
  }
}

// A node at zero, which level 0 (as the finders move it, to -1e-18) leaves
// just above it, is crossed on itself wherever the lattice lies: near the
// origin a crossing 1e-18 of a side from it would be a point of its own,
// which elsewhere rounds onto the node. Three by three nodes, the middle one
// on the placement: a peak at zero gives no line (its ring shrinks to the
// node), and a column or row at zero between higher and lower ones gives a
// line through its nodes exactly.
TEST(IsolineConstruction, ANodeAtZeroIsCrossedOnItselfWhereverTheLatticeLies) {
  const struct {
    const char* name;
    double values[3][3];  // [k][j], node (j, k) at the placement + (j - 1, k - 1)
    bool line, alongK;    // a line, running along k (a column) or along j
  } cases[] = {
      {"a peak at zero", {{-1, -1, -1}, {-1, 0, -1}, {-1, -1, -1}}, false, false},
      {"a column at zero", {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}}, true, true},
      {"a row at zero", {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}, true, false},
  };
  const struct {
    const char* name;
    double x, y;
  } placements[] = {{"origin", 0, 0}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& c : cases)
    for (const auto& at : placements)
      for (const SLatticeRoad& r : kLatticeRoads) {
        SCOPED_TRACE(std::string(c.name) + ", " + at.name + ", " + r.name);
        OnChart t;
        t.overlay.SetField(
            [&](double x, double y) {
              return c.values[std::lround(y - at.y + 1)][std::lround(x - at.x + 1)];
            },
            at.x - 1, at.y - 1, 1, 2);
        r.Take(t.overlay);
        t.overlay.CreateIsolines(CTqRectangle(at.x - 1, at.y - 1, at.x + 1, at.y + 1),
                                 std::vector<float>{0.0f});
        t.overlay.ConnectIsolines();
        EXPECT_EQ(t.overlay.GetPolylineCount(0), c.line ? 1 : 0);
        if (!c.line || t.overlay.GetPolylineCount(0) != 1) continue;
        const std::vector<CTqPoint> points = t.Vertices(0, 0);
        EXPECT_EQ(points.size(), 3u);
        for (const CTqPoint& p : points) EXPECT_EQ(c.alongK ? p.x : p.y, c.alongK ? at.x : at.y);
      }
}

// Crossings a hair from a node, or on it, on map coordinates: which ends join
// is the cells' sides', not their positions. The lines are those of a
// contour generator that follows the cells (contourpy, serial, without corner
// masks, at the level as the finders move it), turned to keep the values
// above on their right; a ring is compared from any vertex.
TEST(IsolineConstruction, EndsAtANodeJoinAsTheirSidesDo) {
  struct Line {
    bool closed;
    std::vector<CTqPoint> points;
  };
  const float level1 = float(1.0 + 1.0 / 1e7);
  const float twoBelow = std::nextafter(std::nextafter(level1, 0.0f), 0.0f);
  const double atOne = isoline_test::LatticeIsolines::_ContourValueAdjust(1.0);
  constexpr double kNorth = 6094818.420998934;
  struct Case {
    const char* name;
    double x0, y0, side;
    std::vector<std::vector<double>> rows;  // node values, row 0 first
    float level;
    std::vector<Line> lines;
  } cases[] = {
      // Two lines end on the border beside the node, one on either side.
      {"a border node two floats below the level",
       500000,
       6200000,
       100,
       {{0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {1000, 1000, twoBelow, 1000, 1000}},
       1.0f,
       {{false, {{500200, 6200400}, {500100, 6200300.1}, {500000, 6200300.1}}},
        {false, {{500400, 6200300.1}, {500300, 6200300.1}, {500200, 6200400}}}}},
      // The node on the border at the level (as the finders move it) is below
      // it: two lines end there.
      {"a border node at the level",
       0,
       0,
       1,
       {{2, atOne, 2}, {2, 0.5, 2}, {2, 0.5, 2}},
       1.0f,
       {{false, {{2 / 3.0, 2}, {2 / 3.0, 1}, {1, 0}}}, {false, {{1, 0}, {4 / 3.0, 1}, {4 / 3.0, 2}}}}},
      // A ring a hair around the centre node, beside two lines across corners.
      {"a ring around a node a hair below the level",
       500001,
       kNorth,
       1,
       {{0.14303657f, 0.53216195f, 0.43089065f},
        {0.33579087f, 0.20727246f, 0.36639076f},
        {0.11871069f, 0.54191536f, 0.7120679f}},
       0.20727274f,
       {{false, {{500001.16507832, kNorth}, {500001, kNorth + 0.33325412}}},
        {true,
         {{500002, kNorth + 0.99999909},
          {500002.0000017793, kNorth + 1},
          {500002, kNorth + 1.0000008},
          {500001.9999977971, kNorth + 1}}},
        {false, {{500001, kNorth + 1.59203071}, {500001.20926529, kNorth + 2}}}}},
  };
  const SLatticeRoad roads[] = {
      {"rectangles, named", true, true, false, false, false},
      {"rectangles, whole cells", true, true, true, false, false},
      {"rectangles, traced", true, false, false, true, false},
      {"rectangles, traced in parts", true, false, false, true, true},
      {"quadrangles, whole cells", false, true, true, false, false},
      {"quadrangles, traced", false, false, false, true, false},
  };
  // Whether two lines are one: a ring from any of its vertices.
  auto same = [](const Line& a, const Line& b, double tolerance) {
    const size_t n = a.points.size();
    if (a.closed != b.closed || n != b.points.size()) return false;
    for (size_t shift = 0; shift < (a.closed ? n : 1); ++shift) {
      bool all = true;
      for (size_t v = 0; v < n && all; ++v) {
        const CTqPoint& p = a.points[(v + shift) % n];
        all = std::fabs(p.x - b.points[v].x) <= tolerance && std::fabs(p.y - b.points[v].y) <= tolerance;
      }
      if (all) return true;
    }
    return false;
  };
  for (const Case& c : cases) {
    const int n = int(c.rows.size()) - 1;
    auto field = [&](double x, double y) {
      return c.rows[size_t(std::lround((y - c.y0) / c.side))][size_t(std::lround((x - c.x0) / c.side))];
    };
    for (const SLatticeRoad& r : roads) {
      SCOPED_TRACE(std::string(c.name) + ", " + r.name);
      OnChart t;
      t.overlay.SetField(field, c.x0, c.y0, c.side, n);
      r.Take(t.overlay);
      t.overlay.CreateIsolines(CTqRectangle(c.x0, c.y0, c.x0 + n * c.side, c.y0 + n * c.side),
                               std::vector<float>{c.level});
      t.overlay.ConnectIsolines();
      EXPECT_EQ(t.overlay.GetPolylineCount(0), int(c.lines.size()));
      // The float interpolation of the finders, against one in double.
      const double tolerance = 1e-5 * c.side;
      for (int i = 0; i < t.overlay.GetPolylineCount(0); ++i) {
        const Line line{t.overlay.IsPolylineClosed(t.overlay.GetPolyline(0, i)), t.Vertices(0, i)};
        bool found = false;
        for (const Line& expected : c.lines) found |= same(line, expected, tolerance);
        std::string text;
        for (const CTqPoint& p : line.points) text += " (" + std::to_string(p.x) + " " + std::to_string(p.y) + ")";
        EXPECT_TRUE(found) << "line " << i << (line.closed ? " closed:" : " open:") << text;
      }
    }
  }
}

// The cell counts of the search grid change how fast, not what, is found
// (counts below 1 act as 1).
TEST(IsolineConstruction, SearchGridCellCountsDoNotChangeTheResult) {
  auto run = [](int columns, int rows) {
    OnChart t;
    t.overlay.SetField([](double x, double y) { return x * x + y * y + 0.3 * x * y; }, -2, -2, 0.2, 20);
    t.overlay.SetNumberOfSearchGridCells(columns, rows);
    t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), std::vector<float>{0.5f, 1.0f, 2.0f, 4.5f});
    t.overlay.ConnectIsolines();
    std::vector<std::vector<CTqPoint>> all;
    for (int k = 0; k < t.overlay.GetIsoLevelCount(); ++k)
      for (int i = 0; i < t.overlay.GetPolylineCount(k); ++i) all.push_back(t.Vertices(k, i));
    return all;
  };
  const auto reference = run(100, 100);
  ASSERT_GT(reference.size(), 4u);  // 4.5 leaves the square
  for (auto [columns, rows] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{400, 400}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    EXPECT_EQ(run(columns, rows), reference);
  }
}

// Hand-made segments: direction, order of arrival, tiny gaps and points
// where more than two ends meet; with their edges named, the edges decide.
TEST(IsolineConstruction, ChainsSegmentsByTheirEndPoints) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    std::vector<std::vector<CTqPoint>> lines;
    std::vector<bool> closed;
  };
  const double e = 10 * 1e-13;  // below the relative 1e-12 of coordinates near 10
  const Case cases[] = {
      {"ring in shuffled order with one reversed segment",
       {{0, 11, 10, 11, 11}, {0, 10, 10, 11, 10}, {0, 10, 11, 10, 10}, {0, 10, 11, 11, 11}},
       {{{11, 10}, {11, 11}, {10, 11}, {10, 10}}},
       {true}},
      {"open chain started in its middle grows both ways",
       {{0, 11, 10, 12, 10}, {0, 10, 10, 11, 10}, {0, 12, 10, 13, 10}},
       {{{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
       {false}},
      {"ends differing below the tolerance join",
       {{0, 10, 10, 11, 10}, {0, 11 + e, 10, 12, 10}},
       {{{10, 10}, {11, 10}, {12, 10}}},
       {false}},
      {"a real gap ends the line",
       {{0, 10, 10, 11, 10}, {0, 11.000001, 10, 12, 10}},
       {{{10, 10}, {11, 10}}, {{11.000001, 10}, {12, 10}}},
       {false, false}},
      // Where more than two ends meet, the search prefers a segment that
      // starts at the point; joining the first two exact copies would not.
      {"a third end at a point two ends share already",
       {{0, 10, 10, 11, 10}, {0, 12, 11, 11, 10}, {0, 11, 10, 12, 9}},
       {{{10, 10}, {11, 10}, {12, 9}}, {{12, 11}, {11, 10}}},
       {false, false}},
      {"an end within the tolerance of a point two ends share already",
       {{0, 10, 10, 11, 10}, {0, 12, 11, 11, 10}, {0, 11 + e, 10, 12, 9}},
       {{{10, 10}, {11, 10}, {12, 9}}, {{12, 11}, {11, 10}}},
       {false, false}},
      // With 16 the largest coordinate, 10.5 lies on a border between the
      // small squares that chaining by exact position counts ends in.
      {"ends within the tolerance on either side of 10.5",
       {{0, 9, 10, 10.5 - 4e-12, 10}, {0, 10.5 + 4e-12, 10, 11, 10}, {0, 15, 12, 16, 12}},
       {{{9, 10}, {10.5, 10}, {11, 10}}, {{15, 12}, {16, 12}}},
       {false, false}},
      {"zeros of either sign are one point",
       {{0, 1, 5, 0, 5}, {0, -0.0, 5, 1, 6}},
       {{{1, 5}, {0, 5}, {1, 6}}},
       {false}},
      // As two elements give them along a side they share at the level.
      {"a segment and the same turned are two lines, not a ring of two vertices",
       {{0, 10, 10, 11, 10}, {0, 11, 10, 10, 10}},
       {{{10, 10}, {11, 10}}, {{11, 10}, {10, 10}}},
       {false, false}},
      {"a line does not turn back along the segment it came by",
       {{0, 10, 10, 11, 10}, {0, 11, 10, 12, 10}, {0, 12, 10, 11, 10}, {0, 11, 10, 10, 10}},
       {{{10, 10}, {11, 10}, {12, 10}}, {{12, 10}, {11, 10}, {10, 10}}},
       {false, false}},
      // A piece shorter than the tolerance ends where the line already is.
      {"a piece within the tolerance repeats no vertex",
       {{0, 10, 10, 11, 10}, {0, 11 + e, 10, 11, 10}, {0, 11, 10, 12, 10}},
       {{{10, 10}, {11, 10}, {12, 10}}},
       {false}},
      // Named ends join by their edges, whatever their positions.
      {"ends of different edges on one point stay apart",
       {{0, 10, 10, 11, 10, 1, 2}, {0, 11, 10, 12, 10, 3, 4}},
       {{{10, 10}, {11, 10}}, {{11, 10}, {12, 10}}},
       {false, false}},
      // Ends without a name (as the clip leaves them) join by position, but
      // only with each other: the named ends keep to their edges.
      {"ends without names join each other, and only each other",
       {{0, 10, 10, 11, 10, 1, 2},
        {0, 11, 10, 12, 10, 3, 4},
        {0, 13, 10, 14, 10, 5, -1},
        {0, 14 + 14 * 1e-13, 10, 15, 10, -1, 6}},
       {{{10, 10}, {11, 10}}, {{11, 10}, {12, 10}}, {{13, 10}, {14, 10}, {15, 10}}},
       {false, false, false}},
      // Three or more unnamed ends on one point: the level goes to the search,
      // which joins each end to the first segment that starts there.
      {"three unnamed ends on one point beside named ones",
       {{0, 10, 10, 11, 10, 1, 2},
        {0, 12, 10, 13, 10, 5, -1},
        {0, 13, 10, 14, 10, -1, 6},
        {0, 13, 10, 13, 11, -1, 7}},
       {{{10, 10}, {11, 10}}, {{12, 10}, {13, 10}, {14, 10}}, {{13, 10}, {13, 11}}},
       {false, false, false}},
      {"two lines crossing at an unnamed point beside named ends",
       {{0, 10, 10, 11, 10, 1, 2},
        {0, 12, 10, 13, 10, 5, -1},
        {0, 13, 9, 13, 10, 7, -1},
        {0, 13, 10, 14, 10, -1, 6},
        {0, 13, 10, 13, 11, -1, 8}},
       {{{10, 10}, {11, 10}}, {{12, 10}, {13, 10}, {14, 10}}, {{13, 9}, {13, 10}, {13, 11}}},
       {false, false, false}},
      {"a segment that is a point links the edges it names",
       {{0, 10, 10, 11, 10, 1, 2}, {0, 11, 10, 11, 10, 2, 3}, {0, 11, 10, 12, 10, 3, 4}},
       {{{10, 10}, {11, 10}, {12, 10}}},
       {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnChart t;
    t.overlay.SetSegments(c.segments);
    t.overlay.CreateIsolines(CTqRectangle(0, 0, 20, 20), std::vector<float>{1.0f});
    t.overlay.ConnectIsolines();
    ASSERT_EQ(t.overlay.GetPolylineCount(0), int(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(t.Vertices(0, int(i)), c.lines[i]);
      EXPECT_EQ(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(0, int(i))), c.closed[i]);
    }
  }
}

// A closed line starts at its first segment's first point and runs on from its
// second point, also when that first segment runs against the other segments'
// direction round the ring, and whether its piece of line grows on, or is
// taken into a longer piece at either of its ends; alike whether the segments
// are filed by position or with the edges their ends lie on named.
TEST(IsolineConstruction, RingStartsWithItsFirstSegmentAsGiven) {
  // The ring's corners, counter-clockwise; corner k lies on edge k.
  const CTqPoint corner[] = {{10, 10}, {11, 10}, {12, 10}, {12, 11}, {11, 11}, {10, 11}};
  const std::vector<CTqPoint> against = {corner[1], corner[0], corner[5], corner[4], corner[3], corner[2]};
  const std::vector<CTqPoint> along = {corner[0], corner[1], corner[2], corner[3], corner[4], corner[5]};
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> segments;  // from corner, to corner
    const std::vector<CTqPoint>& vertices;
  };
  const Case cases[] = {
      {"against, growing on", {{1, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, against},
      // Taken into a longer piece: at the first segment's first or second
      // point, onto that piece's begin or end.
      {"against, first point onto an end", {{1, 0}, {5, 4}, {4, 3}, {3, 2}, {2, 1}, {0, 5}}, against},
      {"against, second point onto an end", {{1, 0}, {3, 4}, {4, 5}, {5, 0}, {1, 2}, {2, 3}}, against},
      {"against, first point onto a begin", {{1, 0}, {3, 4}, {2, 3}, {1, 2}, {4, 5}, {5, 0}}, against},
      {"against, second point onto a begin", {{1, 0}, {5, 4}, {4, 3}, {0, 5}, {3, 2}, {2, 1}}, against},
      {"along, second point onto a begin", {{0, 1}, {3, 4}, {2, 3}, {1, 2}, {4, 5}, {5, 0}}, along},
      {"along, first point onto an end", {{0, 1}, {3, 4}, {4, 5}, {5, 0}, {1, 2}, {2, 3}}, along},
  };
  for (const Case& c : cases) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", by edge names" : ", by position"));
      std::vector<Segment> segments;
      for (const auto& [a, b] : c.segments) {
        Segment s{0, corner[a].x, corner[a].y, corner[b].x, corner[b].y};
        if (named) s.edge1 = a, s.edge2 = b;
        segments.push_back(s);
      }
      OnChart t;
      t.overlay.SetSegments(segments);
      t.overlay.CreateIsolines(CTqRectangle(0, 0, 20, 20), std::vector<float>{1.0f});
      t.overlay.ConnectIsolines();
      ASSERT_EQ(t.overlay.GetPolylineCount(0), 1);
      EXPECT_EQ(t.Vertices(0, 0), c.vertices);
      EXPECT_TRUE(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(0, 0)));
    }
  }
}

// A line that passes a point twice is cut there: the part between the two
// passes is a closed line, and the rest runs on through the point, or ends
// there where running on would cross that closed line (its end lies inside
// it). The segments are named so that the chaining joins them into one line.
TEST(IsolineConstruction, LinesPassingAPointTwiceAreCutThere) {
  struct Case {
    const char* name;
    std::vector<CTqPoint> path;  // one line through (11, 11) twice
    bool closed;
    std::vector<std::vector<CTqPoint>> lines;
    std::vector<bool> lineClosed;
  };
  const Case cases[] = {
      {"two squares meeting at a corner",
       {{10, 10}, {11, 10}, {11, 11}, {12, 11}, {12, 12}, {11, 12}, {11, 11}, {10, 11}},
       true,
       {{{10, 10}, {11, 10}, {11, 11}, {10, 11}}, {{11, 11}, {12, 11}, {12, 12}, {11, 12}}},
       {true, true}},
      {"an open line round a loop, running on outside it",
       {{9, 11}, {11, 11}, {13, 11}, {13, 14}, {9, 14}, {9, 12}, {11, 11}, {11, 9}},
       false,
       {{{9, 11}, {11, 11}, {11, 9}}, {{11, 11}, {13, 11}, {13, 14}, {9, 14}, {9, 12}}},
       {false, true}},
      {"an open line round a loop, ending inside it",
       {{9, 11}, {11, 11}, {13, 11}, {13, 14}, {9, 14}, {9, 12}, {11, 11}, {11, 12.5}},
       false,
       {{{9, 11}, {11, 11}}, {{11, 11}, {13, 11}, {13, 14}, {9, 14}, {9, 12}}, {{11, 11}, {11, 12.5}}},
       {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> segments;
    const size_t n = c.path.size(), count = c.closed ? n : n - 1;
    for (size_t i = 0; i < count; ++i) {
      const CTqPoint &a = c.path[i], &b = c.path[(i + 1) % n];
      segments.push_back({0, a.x, a.y, b.x, b.y, int64_t(i), int64_t((i + 1) % n)});
    }
    OnChart t;
    t.overlay.SetSegments(segments);
    t.overlay.SetPassPointsOnce(true);
    t.overlay.CreateIsolines(CTqRectangle(0, 0, 20, 20), std::vector<float>{1.0f});
    t.overlay.ConnectIsolines();
    ASSERT_EQ(t.overlay.GetPolylineCount(0), int(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(t.Vertices(0, int(i)), c.lines[i]) << "line " << i;
      EXPECT_EQ(t.overlay.IsPolylineClosed(t.overlay.GetPolyline(0, int(i))), c.lineClosed[i])
          << "line " << i;
    }
  }
}

TEST(IsolineConstruction, AddLineDropsUnknownLevelsAndSegmentsOutsideTheClip) {
  OnChart t;
  t.overlay.CreateIsolines(CTqRectangle(0, 0, 10, 10), std::vector<float>{1.0f, 2.0f});
  const CTqRectangle clip(0, 0, 10, 10);
  EXPECT_EQ(t.overlay.AddLine(-1, 1, 1, 2, 2, clip), 0);
  EXPECT_EQ(t.overlay.AddLine(2, 1, 1, 2, 2, clip), 0);
  EXPECT_EQ(t.overlay.AddLine(0, 11, 1, 12, 2, clip), 0);
  EXPECT_NE(t.overlay.AddLine(1, -5, 5, 5, 5, clip), 0);  // clipped to start at x = 0
  t.overlay.ConnectIsolines();
  EXPECT_EQ(t.overlay.GetPolylineCount(0), 0);
  ASSERT_EQ(t.overlay.GetPolylineCount(1), 1);
  EXPECT_EQ(t.Vertices(1, 0), (std::vector<CTqPoint>{{0, 5}, {5, 5}}));
}

TEST(IsolineConstruction, OutOfRangeQueriesGiveNeutralAnswers) {
  OnChart t;
  t.overlay.SetSegments({{0, 1, 1, 2, 2}});
  t.overlay.CreateIsolines(CTqRectangle(0, 0, 10, 10), std::vector<float>{1.0f});
  t.overlay.ConnectIsolines();
  EXPECT_EQ(t.overlay.GetPolylineCount(-1), -1);
  EXPECT_EQ(t.overlay.GetPolylineCount(1), -1);
  EXPECT_EQ(t.overlay.GetPolyline(0, -1), nullptr);
  EXPECT_EQ(t.overlay.GetPolyline(0, 1), nullptr);
  EXPECT_EQ(t.overlay.GetPolyline(1, 0), nullptr);
  EXPECT_EQ(t.overlay.GetPolylineIsoLevel(nullptr), -1e-35);
  EXPECT_EQ(t.overlay.GetPolylineVertexCount(nullptr), -1);
  EXPECT_FALSE(t.overlay.IsPolylineClosed(nullptr));
  EXPECT_FALSE(t.overlay.IsPolylineCounterClockwise(nullptr));
}

// Polylines stay until the next connect; repeating both steps gives the same lines.
TEST(IsolineConstruction, RepeatingCreateAndConnectGivesTheSameLines) {
  OnChart t;
  t.overlay.SetField([](double x, double y) { return x * x + y * y; }, -2, -2, 0.5, 8);
  const std::vector<float> levels = {1.0f, 2.0f};
  t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), levels);
  t.overlay.ConnectIsolines();
  const std::vector<CTqPoint> first = t.Vertices(1, 0);

  t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), std::vector<float>{1.0f});
  EXPECT_EQ(t.overlay.GetIsoLevelCount(), 2);  // until the next connect
  t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), levels);
  t.overlay.ConnectIsolines();
  EXPECT_EQ(t.overlay.GetIsoLevelCount(), 2);
  EXPECT_EQ(t.overlay.GetPolylineCount(0), 1);
  EXPECT_EQ(t.Vertices(1, 0), first);
}

TEST(IsolineConstruction, CopiesOwnTheirLinesAndGrids) {
  OnChart t;
  t.overlay.SetField([](double x, double y) { return x * x + y * y; }, -2, -2, 0.5, 8);
  t.overlay.CreateIsolines(CTqRectangle(-2, -2, 2, 2), std::vector<float>{1.0f});
  isoline_test::LatticeIsolines copy(t.overlay);
  t.overlay.ConnectIsolines();
  copy.ConnectIsolines();  // chains its own copy of the segments
  ASSERT_EQ(copy.GetPolylineCount(0), 1);
  std::vector<CTqPoint> points(size_t(copy.GetPolylineVertexCount(copy.GetPolyline(0, 0))));
  copy.GetPolylineVertices(copy.GetPolyline(0, 0), points.data());
  EXPECT_EQ(points, t.Vertices(0, 0));
  copy = t.overlay;
  EXPECT_EQ(copy.GetPolylineCount(0), 1);
  copy.SetParent(nullptr);
}

TEST(IsolineConstruction, MeshQuadranglesAreSubdividedUnlessLinearInOneDirection) {
  const double del = CTqVertexElement::GetDeleteValue();
  struct Case {
    double z[4];
    int expected;
  };
  const Case cases[] = {
      {{1, 1, 2, 2}, 1}, {{1, 2, 2, 1}, 1},     {{1, 1 + 1e-7, 2, 2}, 1},  // equal within a relative 1e-6
      {{1, 2, 3, 4}, 6}, {{1, 1, del, del}, 6},
  };
  isoline_test::LatticeIsolines overlay;
  for (const Case& c : cases) {
    CTqTriNode nodes[4] = {{0, 0, c.z[0]}, {1, 0, c.z[1]}, {1, 1, c.z[2]}, {0, 1, c.z[3]}};
    CTqQuadrangle quad(&nodes[0], &nodes[1], &nodes[2], &nodes[3], false);
    int columns = 0, rows = 0;
    overlay._FindElementSubDimensionStatic(&quad, columns, rows);
    EXPECT_EQ(columns, c.expected) << c.z[0] << " " << c.z[1] << " " << c.z[2] << " " << c.z[3];
    EXPECT_EQ(rows, c.expected);
  }
}

}  // namespace

namespace {

class ViewChart : public CTqChart {
 public:
  explicit ViewChart(const CTqRectangle& view) { m_view = view; }
};

// The isoline overlay takes its layer's chart, ranges, smoothing and a copy of
// its palette, and without arguments contours the palette's class values over
// the chart's view.
TEST(IsolineConstruction, InitTakesTheLayersSettingsAndPalette) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  ViewChart chart(CTqRectangle(-2, -2, 2, 2));
  isoline_test::LatticeIsolines layer;
  layer.SetParent(&chart);
  layer.SetHorizontalRange(-3, 3);
  layer.SetVerticalRange(-4, 4);
  layer.SetSmoothEdge(0);
  ASSERT_TRUE(layer.CreatePalette(CTqZOverlay::Rainbow, 4, 0, 0.5, 2.0));

  isoline_test::LatticeIsolines isolines;
  isolines.Init(&layer);
  EXPECT_EQ(isolines.GetParent(), &chart);
  double a = 0, b = 0;
  isolines.GetHorizontalRange(&a, &b);
  EXPECT_EQ(std::pair(a, b), std::pair(-3.0, 3.0));
  isolines.GetVerticalRange(&a, &b);
  EXPECT_EQ(std::pair(a, b), std::pair(-4.0, 4.0));
  EXPECT_EQ(isolines.IsSmoothEdge(), 0);
  EXPECT_EQ(isolines.IsDataValid(), 1);
  CTqPalette* own = isolines.GetCurrentPalette();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, layer.GetCurrentPalette());
  ASSERT_EQ(own->GetColorCount(), layer.GetCurrentPalette()->GetColorCount());

  isolines.SetField([](double x, double y) { return x * x + y * y; }, -2, -2, 0.25, 16);
  isolines.CreateIsolines();
  isolines.ConnectIsolines();
  ASSERT_EQ(isolines.GetIsoLevelCount(), own->GetColorCount());
  for (int k = 0; k < own->GetColorCount(); ++k)
    EXPECT_DOUBLE_EQ(isolines.GetPolylineIsoLevel(isolines.GetPolyline(k, 0)), own->GetValues()[k]) << k;
  isolines.SetParent(nullptr);
  layer.SetParent(nullptr);
}

}  // namespace
