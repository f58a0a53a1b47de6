/*
 * Checks the interpolated conversions of CTqAreaReprojector against the converters its grid was
 * built from. The reprojector is constructed from an area, a converter or a chain of them, an
 * accuracy in percent and an iteration limit; after that its conversions work in place, so the
 * tests keep the source point or a second copy for the exact result. Inverse checks start from the
 * forward result and expect the source point back. The fixture shares one area with strong
 * curvature in y, while the remaining tests bring their own areas for empty chains, zero width,
 * chained converters and samples that cannot be converted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "TqAreaReprojector.h"

namespace {

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

// Longitude/latitude to web Mercator over northern Europe: linear in x, strongly curved in y.
struct MercatorArea : ::testing::Test {
  const CTqRectangle area{0.0, 40.0, 12.0, 60.0};
  const CTqDatumConverter converter{Id(4), Id(3)};

  void Exact(double& x, double& y) const { converter.Convert(x, y); }
};

TEST_F(MercatorArea, RefinedGridMeetsTheAccuracyRule) {
  const double accuracy = 0.01;  // percent
  CTqAreaReprojector fine(area, converter, accuracy, 8);
  CTqAreaReprojector coarse(area, converter, accuracy, 1);
  ASSERT_TRUE(fine.IsValid());
  const CTqRectangle target = fine.GetArea(true);
  // The accuracy is a percentage of the target height: 40 to 60 degrees is about 3534 km in web
  // Mercator, so 0.01 allows about 353 m.
  const double limit = target.GetHeight() * accuracy / 100;

  double worstFine = 0, worstCoarse = 0;
  for (int i = 0; i <= 40; ++i) {
    for (int j = 0; j <= 40; ++j) {
      // The odd divisors keep the samples off the grid nodes, where the error vanishes. With 40, i
      // = 20 would hit latitude 50, the middle row of the 3 x 3 grid. The last sample, 12 * 40 /
      // 40.3 = 11.91, still lies inside the area.
      const double lon = area.x0 + area.GetWidth() * j / 40.3, lat = area.y0 + area.GetHeight() * i / 40.7;
      double ex = lon, ey = lat;
      Exact(ex, ey);
      double fx = lon, fy = lat, cx = lon, cy = lat;
      ASSERT_TRUE(fine.Convert(fx, fy));
      ASSERT_TRUE(coarse.Convert(cx, cy));
      worstFine = std::max(worstFine, std::hypot(fx - ex, fy - ey));
      worstCoarse = std::max(worstCoarse, std::hypot(cx - ex, cy - ey));
    }
  }
  // The rule holds at the tested midpoints; between them the error stays of the same order.
  EXPECT_LT(worstFine, 2 * limit);
  // One iteration keeps the 3 x 3 grid whether or not it passes.
  EXPECT_GT(worstCoarse, 100 * limit);
}

TEST_F(MercatorArea, InverseGridCoversTheConvertedArea) {
  CTqAreaReprojector reprojector(area, converter, 0.001, 8);
  const CTqRectangle target = reprojector.GetArea(true);
  double x0 = area.x0, y0 = area.y0, x1 = area.x1, y1 = area.y1;
  // Mercator x depends on longitude alone and y on latitude alone, both increasing, so two
  // opposite corners give the exact bounds of the target.
  Exact(x0, y0);
  Exact(x1, y1);
  EXPECT_DOUBLE_EQ(target.x0, x0);
  EXPECT_DOUBLE_EQ(target.y1, y1);
  EXPECT_EQ(reprojector.GetArea(false), area);

  for (const double lon : {0.5, 6.0, 11.9}) {
    for (const double lat : {40.1, 51.0, 59.9}) {
      double x = lon, y = lat;
      ASSERT_TRUE(reprojector.Convert(x, y));
      // Takes the interpolated point, not the exact one, so the tolerance in degrees covers the
      // error of both directions together.
      ASSERT_TRUE(reprojector.InvConvert(x, y));
      EXPECT_NEAR(x, lon, 1e-4);
      EXPECT_NEAR(y, lat, 1e-4);
    }
  }
}

TEST_F(MercatorArea, EdgesBelongToTheArea) {
  CTqAreaReprojector reprojector(area, converter, 0.01, 8);
  // All four borders are closed and have no tolerance: 1e-9 degrees beyond one is already outside.
  // NaN compares false with every bound and has to count as outside too.
  const struct {
    double x, y;
    bool inside;
  } cases[] = {{0.0, 40.0, true},   {12.0, 60.0, true},         {12.0, 50.0, true},
               {6.0, 60.0, true},   {12.0 + 1e-9, 50.0, false}, {6.0, 40.0 - 1e-9, false},
               {-1.0, 50.0, false}, {NAN, 50.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    // The 7 is a marker that shows whether the call wrote z.
    double x = c.x, y = c.y, z = 7.0;
    EXPECT_EQ(reprojector.Convert(x, y, z), c.inside);
    if (c.inside) {
      // The edge x1 takes the last column's nodes, which are exact conversions of the edge.
      double ex = c.x, ey = c.y;
      Exact(ex, ey);
      EXPECT_NEAR(x, ex, 1e-6);
      EXPECT_EQ(z, 0.0);  // the sampled heights, whatever z was
    } else {
      // NaN is unequal to itself, so an untouched NaN needs its own test.
      EXPECT_TRUE(std::isnan(c.x) ? std::isnan(x) : x == c.x);
      EXPECT_EQ(y, c.y);
      EXPECT_EQ(z, 7.0);
    }
  }
}

TEST_F(MercatorArea, ArrayFormsMatchOnePointFormsAndKeepOutsidePoints) {
  CTqAreaReprojector reprojector(area, converter, 0.01, 8);
  const int n = 1001;
  std::vector<double> x(n), y(n), z(n, 5.0);
  for (int k = 0; k < n; ++k) {
    x[k] = -1.0 + 14.0 * k / (n - 1);  // the ends lie outside the area
    // 37 and 1001 share no factor, so y takes each of its 1001 levels once, in scattered order: k
    // = 1 gives 39.814, k = 28 gives 1036 % 1001 = 35 and 39.77. Inside and outside points
    // therefore alternate irregularly along the arrays.
    y[k] = 39.0 + 22.0 * ((k * 37) % n) / (n - 1);
  }
  std::vector<double> ax = x, ay = y, az = z;
  reprojector.Convert(ax.data(), ay.data(), az.data(), n);
  std::vector<double> bx = x, by = y;
  reprojector.Convert(bx.data(), by.data(), n);
  int outside = 0;
  for (int k = 0; k < n; ++k) {
    double px = x[k], py = y[k], pz = z[k];
    const bool inside = reprojector.Convert(px, py, pz);
    outside += !inside;
    // Exact equality: the array forms must give the same bits as the one-point form, and the form
    // without z the same x and y.
    EXPECT_EQ(ax[k], px);
    EXPECT_EQ(ay[k], py);
    EXPECT_EQ(az[k], pz);
    EXPECT_EQ(bx[k], px);
    EXPECT_EQ(by[k], py);
  }
  // Guards the test itself: without outside points the comparison would not cover the ones left
  // unchanged.
  EXPECT_GT(outside, 0);
  reprojector.Convert(ax.data(), ay.data(), 0);  // nothing to do
  reprojector.InvConvert(ax.data(), ay.data(), -3);
}

TEST(TqAreaReprojector, EmptyChainIsTheIdentity) {
  const CTqRectangle area(-5.0, 2.0, 15.0, 4.0);
  CTqAreaReprojector reprojector(area, std::list<CTqDatumConverter>{}, 0.001, 8);
  ASSERT_TRUE(reprojector.IsValid());
  EXPECT_EQ(reprojector.GetArea(true), area);
  double x = 3.3, y = 2.7;
  ASSERT_TRUE(reprojector.Convert(x, y));
  // Interpolating between nodes that equal their own positions is exact up to rounding, whatever
  // the grid size.
  EXPECT_NEAR(x, 3.3, 1e-12);
  EXPECT_NEAR(y, 2.7, 1e-12);
  ASSERT_TRUE(reprojector.InvConvert(x, y));
  EXPECT_NEAR(x, 3.3, 1e-12);
}

TEST(TqAreaReprojector, DegenerateAreaConvertsItsPoints) {
  // A zero-width area (a line of nodes) has no column spacing to divide by.
  const CTqRectangle line(5.0, 0.0, 5.0, 10.0);
  CTqAreaReprojector reprojector(line, std::list<CTqDatumConverter>{}, 0.001, 8);
  double x = 5.0, y = 7.0;
  ASSERT_TRUE(reprojector.Convert(x, y));
  EXPECT_DOUBLE_EQ(x, 5.0);
  EXPECT_NEAR(y, 7.0, 1e-12);
  // Doubles near 5 are about 9e-16 apart, so this is a distinct value just past the only x the
  // area contains.
  x = 5.0 + 1e-12;
  EXPECT_FALSE(reprojector.Convert(x, y));
}

TEST(TqAreaReprojector, ChainAppliesConvertersInOrderAndInvertsInReverse) {
  // Longitude/latitude -> UTM-31 -> UTM-32 against the direct conversion.
  const CTqRectangle area(4.0, 50.0, 8.0, 54.0);
  const std::list<CTqDatumConverter> chain{CTqDatumConverter(Id(4), "UTM-31"),
                                           CTqDatumConverter("UTM-31", "UTM-32")};
  CTqAreaReprojector reprojector(area, chain, 0.001, 8);
  const CTqDatumConverter direct(Id(4), "UTM-32");
  // The point lies at 5/8 of the width and height, (6.5 - 4) / 4 = 0.625, so an evenly spaced grid
  // of eight cells a side has a node there.
  double x = 6.5, y = 52.5, ex = 6.5, ey = 52.5;
  ASSERT_TRUE(reprojector.Convert(x, y));
  direct.Convert(ex, ey);
  EXPECT_NEAR(x, ex, 1.0);
  EXPECT_NEAR(y, ey, 1.0);
  ASSERT_TRUE(reprojector.InvConvert(x, y));
  EXPECT_NEAR(x, 6.5, 1e-4);
  EXPECT_NEAR(y, 52.5, 1e-4);
}

TEST(TqAreaReprojector, UnconvertibleSamplesMakeItInvalid) {
  const struct {
    const char* label;
    CTqRectangle area;
    CString from, to;
  } cases[] = {
      {"beyond the pole", CTqRectangle(0.0, 80.0, 10.0, 100.0), Id(4), "UTM-31"},
      {"invalid projection", CTqRectangle(0.0, 40.0, 10.0, 50.0), Id(4), "garbage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTqAreaReprojector reprojector(c.area, CTqDatumConverter(c.from, c.to), 0.01, 8);
    EXPECT_FALSE(reprojector.IsValid());
    // Inverse input is in target coordinates, so this point need not lie in the target area;
    // neither the return value nor the result is checked.
    double x = 5.0, y = 45.0;
    reprojector.InvConvert(x, y);  // must not crash on a non-finite grid
  }
}

}  // namespace
