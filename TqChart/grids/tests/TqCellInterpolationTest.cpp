/*
 * Checks interpolation inside one grid cell from its four corner values, at fractions s along x
 * and t along y. Plain bilinear weights come first, then a table of codes that tell which corners
 * are missing and whether the cut around them is stepped or smooth. A point in the cut-away part
 * must return the delete value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TqChart/grids/TqCellInterpolation.h"

namespace {

const float D = -1e-35f;
// The float widened to double, which is not the same number as the double literal -1e-35, so exact
// comparison needs this constant.
const double kD = D;

TEST(TqCellInterpolation, BilinearWeights) {
  // Corners run counter-clockwise, so (1, 1) is the third value and (0, 1) the fourth.
  const float c[4] = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(InterpolateBilinear(c, 0.5, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(InterpolateBilinear(c, 1, 0), 2);
  EXPECT_DOUBLE_EQ(InterpolateBilinear(c, 0, 1), 4);
  EXPECT_DOUBLE_EQ(InterpolateBilinear(c, 1, 1), 3);
}

// Corners c0 (lower left), c1 (lower right), c2 (upper right), c3 (upper left).
TEST(TqCellInterpolation, MissingCornerCodes) {
  struct Case {
    const char* label;
    // Bits 1, 2, 4 and 8 mark c0, c1, c3 and c2 as missing, and 16 selects the smooth cut; the
    // last valid code is therefore 31.
    int code;
    float c[4];
    double s, t;
    // With a corner missing, the remaining weights are divided by their sum: the c1 blend gives
    // 4.5 / 0.9375 = 4.8.
    double expected;  // kD: no value
  } cases[] = {
      {"full cell", 0, {1, 2, 3, 4}, 0.5, 0.5, 2.5},
      {"equal corners kept exactly", 16, {7, 7, 7, 7}, 0.3, 0.9, 7},
      {"c0 missing: quarter cut", 1, {D, 5, 5, 5}, 0.49, 0.2, kD},
      {"c0 missing: outside the quarter", 1, {D, 5, 5, 5}, 0.5, 0.2, 5},
      {"c0 missing smooth: below the diagonal", 17, {D, 5, 5, 5}, 0.3, 0.1, kD},
      {"c0 missing smooth: above the diagonal", 17, {D, 5, 5, 5}, 0.3, 0.3, 5},
      {"c1 missing: its quarter", 2, {5, D, 5, 5}, 0.5, 0.49, kD},
      {"c1 missing: blend of the rest",
       2,
       {0, D, 6, 6},
       0.25,
       0.75,
       (0.1875 * 0 + 0.1875 * 6 + 0.5625 * 6) / 0.9375},
      {"c3 missing: bit 2 is the upper left", 4, {5, 5, 5, D}, 0.2, 0.5, kD},
      {"c2 missing: bit 3 is the upper right", 8, {5, 5, D, 5}, 0.5, 0.5, kD},
      {"c2 missing: lower half", 8, {5, 5, D, 5}, 0.9, 0.4, 5},
      {"c0, c1 missing: lower half gone", 3, {D, D, 8, 4}, 0.25, 0.5, 5},
      {"c0, c3 missing", 5, {D, 2, 6, D}, 0.5, 0.25, 3},
      {"c1, c2 missing", 10, {2, D, D, 6}, 0.5, 0.25, kD},
      {"c3, c2 missing", 12, {2, 6, D, D}, 0.25, 0.49, 3},
      {"opposite c1, c3: centre", 6, {0, D, 10, D}, 0.5, 0.5, 5},
      {"opposite c1, c3: cut corner", 6, {0, D, 10, D}, 0.2, 0.8, kD},
      {"opposite c1, c3 smooth: band", 22, {0, D, 10, D}, 0.5, 0.5, kD},
      {"opposite c1, c3 smooth: corner", 22, {4, D, 4, D}, 0.1, 0.1, 4},
      {"opposite c0, c2 smooth: band", 25, {D, 4, D, 4}, 0.6, 0.3, kD},
      {"only c2 left", 7, {D, D, 9, D}, 0.5, 0.5, 9},
      {"only c2 left smooth", 23, {D, D, 9, D}, 0.7, 0.8, 9},
      {"only c3 left smooth: bound s - t = -0.5 kept", 27, {D, D, D, 9}, 0.25, 0.75, 9},
      {"only c0 left smooth: bound s + t = 0.5 kept", 30, {9, D, D, D}, 0.25, 0.25, 9},
      {"only c1 left", 13, {D, 9, D, D}, 0.5, 0.49, 9},
      {"all missing", 15, {D, D, D, D}, 0.5, 0.5, kD},
      {"all missing smooth", 31, {D, D, D, D}, 0.5, 0.5, kD},
      {"code out of range", 40, {1, 2, 3, 4}, 0.5, 0.5, kD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const double v = InterpolateCellValue(c.code, c.c, D, c.s, c.t);
    // The delete value needs exact equality, because a tolerance of 1e-12 would also accept 0.
    if (c.expected == kD)
      EXPECT_EQ(v, kD);
    else
      EXPECT_NEAR(v, c.expected, 1e-12);
  }
}

// The code alone decides what is missing: with code 0 the NaN takes part with weight 0.1 * 0.1 and
// spreads to the result.
TEST(TqCellInterpolation, NaNCornerIsNotMissing) {
  const float c[4] = {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1};
  EXPECT_TRUE(std::isnan(InterpolateCellValue(0, c, D, 0.9, 0.9)));
}

}  // namespace
