#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqValueInterpolator2D.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

const LONG kRadian = 2400;
const LONG kDegree = 2401;
const LONG kMetre = 1000;
const double kDel = -1e-35;

class ValueInterpolatorTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = CTqVertexElement::SetDeleteValue(kDel); }
  void TearDown() override { CTqVertexElement::SetDeleteValue(m_previous); }

  static CTqValueInterpolator2D Make(LONG unit, const std::vector<CTqZPoint>& points) {
    CTqValueInterpolator2D interpolator(unit);
    for (const CTqZPoint& p : points) interpolator.AddPoint(p);
    return interpolator;
  }

  double m_previous = 0.0;
};

TEST_F(ValueInterpolatorTest, EstimatesFromScatteredPoints) {
  const struct {
    const char* label;
    LONG unit;
    std::vector<CTqZPoint> points;
    double x, y, expected;
  } cases[] = {
      {"no points", kMetre, {}, 0.0, 0.0, kDel},
      // z = 2x + 3y; weights 4/3, 2/3, 2/3.
      {"plane reproduced", kMetre, {{0, 0, 0}, {1, 0, 2}, {0, 1, 3}}, 0.25, 0.25, 1.25},
      {"plane reproduced off-centre",
       kMetre,
       {{0, 0, 0}, {1, 0, 2}, {0, 1, 3}, {1, 1, 5}, {0.5, 2, 7}},
       0.4,
       0.7,
       2 * 0.4 + 3 * 0.7},
      // Collinear points: no pseudo-Laplacian weights, inverse distances 1 and 1/3.
      {"collinear falls back to inverse distance",
       kMetre,
       {{1, 0, 4}, {3, 0, 8}},
       0.0,
       0.0,
       (4 + 8 / 3.0) / (4 / 3.0)},
      {"query on a point returns its value", kMetre, {{0, 0, 1}, {2, 2, 9}}, 2.0, 2.0, 9.0},
      {"query on a missing point returns the delete value",
       kMetre,
       {{0, 0, 1}, {2, 2, kDel}},
       2.0,
       2.0,
       kDel},
      {"only missing values", kMetre, {{0, 0, kDel}, {1, 0, kDel}, {0, 1, kDel}}, 0.3, 0.3, kDel},
      {"degrees 359 and 1 meet at 360, not 180", kDegree, {{-1, 0, 359}, {1, 0, 1}}, 0.0, 0.0, 360.0},
      {"degrees 350 and 10 on the 350 side",
       kDegree,
       {{-1, 0, 350}, {1, 0, 10}, {-1, 5, 350}},
       -0.5,
       2.5,
       355.0},
      {"radians across the turn", kRadian, {{-1, 0, 2 * std::numbers::pi - 0.1}, {1, 0, 0.3}}, 0.0, 0.0, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(Make(c.unit, c.points).GetValue(c.x, c.y), c.expected, 1e-9);
  }
}

// Two points, or points on one line beside the query, cannot balance the
// pseudo-Laplacian weights: they are 0 exactly and rounding noise as
// computed, which would give any mix of the values depending on where the
// points lie. They count as none, so the inverse-distance mean answers at
// every placement.
TEST_F(ValueInterpolatorTest, PointsThatCannotBeBalancedTakeTheInverseDistanceMean) {
  const struct {
    const char* label;
    std::vector<CTqZPoint> points;
    double x, y;
  } cases[] = {
      {"two points", {{0.3, 0.7, 1}, {1.9, 0.2, 4}}, 1.1, 1.3},
      {"two points, the query between them", {{0.5, 0.5, 1.2}, {1.5, 0.75, 2.6}}, 1.0, 0.1},
      {"three points on a line beside the query", {{0.1, 0.2, 1}, {1.3, 0.5, 2}, {2.5, 0.8, 5}}, 1.0, 1.9},
      {"four points on a slanted line",
       {{0.7, 0.1, 3}, {1.4, 0.3, 1}, {2.1, 0.5, 6}, {2.8, 0.7, 2}},
       0.2,
       2.3},
  };
  const struct {
    const char* label;
    double x0, y0;
  } places[] = {{"origin", 0, 0}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& c : cases)
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(c.label) + " at " + place.label);
      double sum = 0.0, weights = 0.0;
      for (const CTqZPoint& p : c.points) {
        const double w = 1.0 / std::hypot(p.x - c.x, p.y - c.y);
        sum += w * p.z;
        weights += w;
      }
      std::vector<CTqZPoint> placed;
      for (const CTqZPoint& p : c.points) placed.emplace_back(p.x + place.x0, p.y + place.y0, p.z);
      EXPECT_NEAR(Make(kMetre, placed).GetValue(c.x + place.x0, c.y + place.y0), sum / weights, 1e-7);
    }
}

// The pseudo-Laplacian weights are unchanged by a linear map of the offsets,
// so points turned, mirrored, stretched along one axis (thin cells of a
// boundary layer, a mesh drawn 1:100,000) or moved to UTM give the value they
// gave as they were; thin arrangements turned lost their real weights as
// rounding noise and took the inverse-distance mean. Points that cannot be
// balanced take the inverse-distance mean however they are placed.
TEST_F(ValueInterpolatorTest, EstimatesKeepUnderTurnsMirrorsStretchesAndMoves) {
  // Places round the query (0, 0), in units of the short side of the cells.
  const struct {
    const char* label;
    std::vector<CTqZPoint> points;
    bool balanced;
  } arrangements[] = {
      // z = 2 + 3x - y; all weights in [0, 2], so the plane's 2 is reproduced.
      {"six cell centres round a node",
       {{0.9, 0.1, 4.6},
        {0.4, 0.8, 2.4},
        {-0.5, 0.7, -0.2},
        {-1.0, -0.1, -0.9},
        {-0.3, -0.9, 2.0},
        {0.6, -0.7, 4.5}},
       true},
      // Weights 0.25, 0 (clamped) and 0.25.
      {"three cell centres beside a border node", {{0.8, 0.3, 3}, {0.1, 0.6, 7}, {-0.7, 0.4, 2}}, true},
      {"two cell centres beside a border node", {{-0.5, 0.5, 1}, {0.5, 0.5, 3}}, false},
      {"three on a line beside the query", {{-1.0, 0.4, 1}, {0.2, 0.4, 6}, {0.9, 0.4, 2}}, false},
      {"three on a line through the query", {{-1.0, -0.5, 1}, {0.4, 0.2, 6}, {1.2, 0.6, 2}}, false},
  };
  const struct {
    const char* label;
    double x0, y0, cell;
  } places[] = {{"at the origin, 1 m", 0, 0, 1}, {"at UTM, 1 cm", 500000, 6100000, 0.01}};
  for (const auto& a : arrangements) {
    const double asLaid = Make(kMetre, a.points).GetValue(0, 0);
    if (a.points.size() == 6) {
      ASSERT_NEAR(asLaid, 2.0, 1e-12);
    }
    for (const double stretch : {1.0, 500.0, 1e5})
      for (const double degrees : {0.0, 30.0, 43.5, 45.0, 90.0, 160.0, -120.0})
        for (const double mirror : {1.0, -1.0})
          for (const auto& place : places) {
            SCOPED_TRACE(std::string(a.label) + ", 1:" + std::to_string(stretch) + ", turned " +
                         std::to_string(degrees) + (mirror < 0 ? ", mirrored, " : ", ") + place.label);
            const double turn = degrees * std::numbers::pi / 180, c = std::cos(turn), s = std::sin(turn);
            std::vector<CTqZPoint> placed;
            double byDistance = 0.0, distances = 0.0;
            for (const CTqZPoint& p : a.points) {
              const double u = mirror * stretch * p.x * place.cell, v = p.y * place.cell;
              const double dx = c * u - s * v, dy = s * u + c * v;
              placed.emplace_back(place.x0 + dx, place.y0 + dy, p.z);
              byDistance += p.z / std::hypot(dx, dy);
              distances += 1 / std::hypot(dx, dy);
            }
            const double expected = a.balanced ? asLaid : byDistance / distances;
            EXPECT_NEAR(Make(kMetre, placed).GetValue(place.x0, place.y0), expected, 1e-6);
          }
  }
}

TEST_F(ValueInterpolatorTest, FarWeightsAreClampedSoFieldsAreNoLongerExact) {
  // Far outside the triangle raw weights leave [0, 2]; the clamped mean is not the plane's value.
  const CTqValueInterpolator2D interpolator = Make(kMetre, {{0, 0, 0}, {1, 0, 2}, {0, 1, 3}});
  const double v = interpolator.GetValue(3.0, 3.0);
  EXPECT_NE(v, 15.0);
  EXPECT_GE(v, 0.0);
  EXPECT_LE(v, 3.0);
}

TEST_F(ValueInterpolatorTest, MissingValuesShapeWeightsButAreNotAveraged) {
  // A constant field stays constant: the missing point adds no value of its own.
  const CTqValueInterpolator2D constant = Make(kMetre, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, kDel}});
  EXPECT_NEAR(constant.GetValue(0.3, 0.3), 1.0, 1e-12);
  // It does enter the sums, so the plane through the other three is no longer reproduced.
  const CTqValueInterpolator2D plane = Make(kMetre, {{0, 0, 0}, {1, 0, 2}, {0, 1, 3}, {5, 5, kDel}});
  EXPECT_GT(std::abs(plane.GetValue(0.25, 0.25) - 1.25), 1e-6);
}

TEST_F(ValueInterpolatorTest, UpperLimitIsNextHalfTurn) {
  const struct {
    LONG unit;
    double v, expected;
  } cases[] = {
      {kDegree, 350, 360},
      {kDegree, 180, 180},
      {kDegree, 181, 360},
      {kDegree, -10, 0},
      {kRadian, 1.0, std::numbers::pi},
      {kMetre, 350, 350},
  };
  for (const auto& c : cases) {
    CTqValueInterpolator2D interpolator(c.unit);
    EXPECT_DOUBLE_EQ(interpolator.GetUpperLimit(c.v), c.expected) << c.unit << " " << c.v;
  }
}

TEST_F(ValueInterpolatorTest, UnwrappedMeanAboveTheLimitWrapsOnce) {
  // Largest value 350, limit 360: 10 counts as 370. A mean of 360 stays, one of 365 becomes 5.
  CTqValueInterpolator2D stays = Make(kDegree, {{-1, 0, 350}, {1, 0, 10}});
  EXPECT_NEAR(stays.GetValue(0, 0), 360.0, 1e-9);
  CTqValueInterpolator2D wraps = Make(kDegree, {{-1, 0, 350}, {1, 0, 10}, {1, 1, 10}, {-1, 1, 10}});
  EXPECT_NEAR(wraps.GetValue(0, 0.5), 5.0, 1e-9);
}

TEST_F(ValueInterpolatorTest, AngleStepLeavesTheDeleteValueAlone) {
  // With a positive delete value above the limit, an empty set still answers with it.
  CTqVertexElement::SetDeleteValue(1e-35);
  CTqValueInterpolator2D interpolator(kDegree);
  EXPECT_EQ(interpolator.GetValue(0, 0), 1e-35);
  // A far-off value unwraps in one step instead of looping.
  interpolator.AddPoint(CTqZPoint(0, 0, 10));
  interpolator.AddPoint(CTqZPoint(1, 0, -1e12));
  EXPECT_TRUE(std::isfinite(interpolator.GetValue(0.5, 0.5)));
}

TEST_F(ValueInterpolatorTest, EmptyForgetsPointsAndLargestValue) {
  CTqValueInterpolator2D interpolator = Make(kDegree, {{0, 0, 350}});
  interpolator.Empty();
  EXPECT_EQ(interpolator.GetValue(0, 0), kDel);
  // After Empty the first point sets the largest value again, even a smaller one.
  interpolator.AddPoint(CTqZPoint(-1, 0, 170));
  interpolator.AddPoint(CTqZPoint(1, 0, 10));
  EXPECT_NEAR(interpolator.GetValue(0, 0), 90.0, 1e-9);
}

}  // namespace
