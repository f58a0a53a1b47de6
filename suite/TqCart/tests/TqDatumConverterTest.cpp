/*
 * Checks datum conversion and the local grid against known coordinates, round trips and symmetry.
 * The converter tests cover both directions, failing input, the datum switches, copying and use
 * from several threads; the cartography tests place a grid first in plain x-y coordinates, where
 * the result follows from a simple rotation, and then in a UTM zone, where the convergence enters
 * as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "TqCartTestData.h"
#include "TqCartography.h"
#include "TqDatumConverter.h"

namespace {

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

TEST(TqDatumConverter, ConvertsKnownPointsBothWays) {
  // Radius of the web Mercator sphere: longitude -180 maps to -pi * R, about -20037508.34 m.
  const double R = 6378137.0;
  // A tolerance of 0 demands that the values come through unchanged. In the feet row the false
  // easting of 1640416.666666667 US survey feet times 0.3048006096012192 gives the expected 500000
  // m.
  const struct {
    const char* label;
    CString from, to;
    double x, y, ex, ey, tolerance;
  } cases[] = {
      {"long/lat to UTM-32", Id(4), "UTM-32", 9.0, 45.0, 500000.0, 4982950.400, 2e-3},
      {"long/lat to OGC UTM 32", Id(4), kUtm32OgcWkt, 9.0, 45.0, 500000.0, 4982950.400, 2e-3},
      {"long/lat to web Mercator", Id(4), Id(3), -180.0, 0.0, -M_PI * R, 0.0, 1e-3},
      {"plain x-y passes unchanged", Id(1), "UTM-32", 12.5, -3.0, 12.5, -3.0, 0.0},
      {"to plain x-y passes unchanged", "UTM-32", Id(1), 12.5, -3.0, 12.5, -3.0, 0.0},
      {"feet system, metres out", Id(4), kFeetWkt, -117.0, 0.0, 500000.0, 0.0, 1e-6},
      {"identical systems", "UTM-32", kUtm32OgcWkt, 123.0, 456.0, 123.0, 456.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTqDatumConverter converter(c.from, c.to);
    double x = c.x, y = c.y;
    converter.Convert(x, y);
    EXPECT_NEAR(x, c.ex, c.tolerance);
    EXPECT_NEAR(y, c.ey, c.tolerance);
    // The inverse starts from the converted values, so this is a round trip; 1e-6 is in the
    // source's unit, degrees or metres.
    converter.InvConvert(x, y);
    EXPECT_NEAR(x, c.x, 1e-6);
    EXPECT_NEAR(y, c.y, 1e-6);
  }
}

TEST(TqDatumConverter, ZoneBorderIsSymmetricBetweenNeighbouringZones) {
  // Longitude 6 lies 3 degrees east of zone 31's central meridian and 3 west of zone 32's.
  double x31, y31;
  CTqMapProjection("UTM-31").Geo2Proj(6.0, 45.0, &x31, &y31);
  // Three degrees of longitude at latitude 45 are about 236 km, which puts x31 near 736000. The
  // check makes sure that the point really lies far from the central meridian before the symmetry
  // is tested.
  ASSERT_GT(x31, 700000.0);
  double x = x31, y = y31;
  CTqDatumConverter("UTM-31", "UTM-32").Convert(x, y);
  // Both zones have a false easting of 500000, so mirroring about the central meridian turns x31
  // into 1000000 - x31, here about 264000.
  EXPECT_NEAR(x, 1000000.0 - x31, 1e-6);
  EXPECT_NEAR(y, y31, 1e-6);
}

TEST(TqDatumConverter, UnconvertiblePointsComeBackNonFinite) {
  const struct {
    const char* label;
    CString from, to;
    double x, y;
  } cases[] = {
      {"latitude beyond the pole", Id(4), "UTM-32", 9.0, 95.0},
      {"NaN input", Id(4), "UTM-32", NAN, 45.0},
      {"infinite input", "UTM-32", Id(4), INFINITY, 5e6},
      {"invalid source", "garbage", "UTM-32", 9.0, 45.0},
      {"invalid target", Id(4), "", 9.0, 45.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    double x = c.x, y = c.y, z = 0.0;
    CTqDatumConverter converter(c.from, c.to);
    converter.Convert(x, y);
    EXPECT_FALSE(Finite(x, y)) << x << " " << y;
    // The first call overwrote x and y, so they are reset; otherwise the overload with a height
    // would start from values that are already non-finite.
    x = c.x, y = c.y;
    converter.Convert(x, y, z);
    EXPECT_FALSE(Finite(x, y)) << x << " " << y;
  }
}

TEST(TqDatumConverter, DatumShiftFollowsConversionType) {
  // ED50 lies about 100 m from WGS 84 in western Europe: a datum conversion moves the point; with
  // projection-only conversion (type 1, or the XYZ step bypassed) longitude and latitude pass as they are.
  const double lon = 2.0, lat = 48.0;
  const double metresPerDegree = 111000.0;

  CTqDatumConverter full(kEd50Wkt, Id(4));
  double x = lon, y = lat;
  full.Convert(x, y);
  // A degree of longitude shrinks with the cosine of the latitude, to about 74 km at 48 degrees,
  // so the x difference is scaled before the two are combined.
  const double shift = std::hypot((x - lon) * std::cos(lat * M_PI / 180), y - lat) * metresPerDegree;
  EXPECT_GT(shift, 50.0);
  EXPECT_LT(shift, 200.0);

  CTqDatumConverter typeOne(kEd50Wkt, Id(4));
  typeOne.SetConversionType(CTqDatumConverter::E_PROJECTION_ONLY);
  CTqDatumConverter bypass(kEd50Wkt, Id(4));
  bypass.BypassXYZ();
  for (const CTqDatumConverter* c : {&typeOne, &bypass}) {
    x = lon, y = lat;
    c->Convert(x, y);
    EXPECT_DOUBLE_EQ(x, lon);
    EXPECT_DOUBLE_EQ(y, lat);
  }

  // Projection-only from web Mercator: the inverse Mercator alone.
  CTqDatumConverter tile(Id(3), Id(4));
  tile.BypassXYZ();
  tile.SetConversionType(CTqDatumConverter::E_PROJECTION_ONLY);
  // A quarter of the sphere's circumference: x / R is pi / 2, which is 90 degrees.
  x = 6378137.0 * M_PI / 2, y = 0.0;
  tile.Convert(x, y);
  EXPECT_NEAR(x, 90.0, 1e-9);
  EXPECT_NEAR(y, 0.0, 1e-9);

  // A datum shift written into the projection string (TOWGS84) is applied: the ED50 UTM point of a
  // WGS 84 position lies about 100 m from the WGS 84 UTM point.
  double ex = 2.0, ey = 48.0, wx = 2.0, wy = 48.0;
  // Both conversions start from the same WGS 84 position and end in zone 31, so the gap between
  // the results comes from the datum. The other ellipsoid also changes the northing that belongs
  // to a latitude, so the gap can exceed the shift measured in degrees above.
  CTqDatumConverter(Id(4), kEd50Utm31Towgs84Wkt).Convert(ex, ey);
  CTqDatumConverter(Id(4), "UTM-31").Convert(wx, wy);
  EXPECT_GT(std::hypot(ex - wx, ey - wy), 50.0);
  EXPECT_LT(std::hypot(ex - wx, ey - wy), 300.0);

  // The type can be switched back on the same object, as long as BypassXYZ was not called on it.
  // The threshold of 1e-4 degrees is about 11 m of latitude, well below the expected shift.
  typeOne.SetConversionType(CTqDatumConverter::E_DATUM_CONVERSION);
  x = lon, y = lat;
  typeOne.Convert(x, y);
  EXPECT_GT(std::fabs(y - lat) + std::fabs(x - lon), 1e-4);
}

TEST(TqDatumConverter, InvertOrderSwapsDirectionAndProjections) {
  CTqDatumConverter converter(Id(4), "UTM-32");
  CTqDatumConverter inverted(converter);
  inverted.InvertOrder();
  EXPECT_TRUE(CTqMapProjection::IsLongLat(inverted.GetMapProjection(false)->GetProjectionString()));
  EXPECT_TRUE(
      CTqMapProjection::AreIdentical(inverted.GetMapProjection(true)->GetProjectionString(), "UTM-32"));
  // Inverting the copy must leave the original's direction alone.
  EXPECT_TRUE(CTqMapProjection::IsLongLat(converter.GetMapProjection(true)->GetProjectionString()));

  double x = 10.0, y = 50.0;
  converter.Convert(x, y);
  // Takes the output of the first conversion, so the inverted copy has to lead back to the
  // starting point; 1e-9 degrees is about 0.1 mm.
  inverted.Convert(x, y);
  EXPECT_NEAR(x, 10.0, 1e-9);
  EXPECT_NEAR(y, 50.0, 1e-9);

  // Assignment takes the direction with it.
  CTqDatumConverter assigned("UTM-31", "UTM-31");
  // Before this the object maps UTM-31 to itself. Had the plan not been copied along with the
  // projections, 500000 would come back unchanged instead of as longitude 9.
  assigned = inverted;
  x = 500000.0, y = 4982950.400;
  assigned.Convert(x, y);
  EXPECT_NEAR(x, 9.0, 1e-7);
  EXPECT_NEAR(y, 45.0, 1e-7);
}

TEST(TqDatumConverter, BuiltFromMapProjections) {
  CTqMapProjection from(Id(4)), to("UTM-32");
  CTqDatumConverter converter(&from, &to);
  double x = 9.0, y = 45.0, z = 10.0;
  converter.Convert(x, y, z);
  EXPECT_NEAR(x, 500000.0, 2e-3);
  EXPECT_NEAR(y, 4982950.400, 2e-3);
  // Both systems are on WGS 84, so the ellipsoidal height must stay at 10.
  EXPECT_NEAR(z, 10.0, 1e-9);
  // A null pointer is replaced by a projection built from a null string, which is invalid, so the
  // conversion must yield non-finite values rather than crash.
  CTqDatumConverter none(nullptr, &to);
  x = 9.0, y = 45.0;
  none.Convert(x, y);
  EXPECT_FALSE(Finite(x, y));
}

TEST(TqDatumConverter, ConcurrentConversionsMatchSerialOnes) {
  // One converter (and one cartography) shared by several threads, as the parallel loops do.
  const CTqDatumConverter converter(Id(4), "UTM-32");
  // Goes from WGS 84 to ED50, so the threads also share a plan with a datum step.
  const CTqDatumConverter reverse(kUtm32OgcWkt, kEd50Wkt);
  const CTqCartography cartography("UTM-32", 10.0, 55.0, 20.0);
  const int n = 4000;
  std::vector<double> lon(n), lat(n);
  for (int i = 0; i < n; ++i) {
    lon[i] = 3.0 + 12.0 * i / n;
    // 7919 and 4000 have no common factor, so each remainder occurs once and the latitudes cover
    // -60 up to just under 80 in scattered order: point 0 has -60, point 1 has remainder 3919 and
    // so 77.165.
    lat[i] = -60.0 + 140.0 * ((i * 7919) % n) / n;
  }
  auto run = [&](int begin, int end, std::vector<double>& out) {
    for (int i = begin; i < end; ++i) {
      double x = lon[i], y = lat[i];
      converter.Convert(x, y);
      double gx = x, gy = y;
      reverse.Convert(gx, gy);
      double lx, ly;
      cartography.Geo2Xy(lon[i], lat[i], &lx, &ly);
      // Point i fills slots 4i to 4i + 3. The last two slots add the results of the reverse
      // conversion and of the grid, so a difference in either one shows up.
      out[4 * i] = x, out[4 * i + 1] = y, out[4 * i + 2] = gx + lx, out[4 * i + 3] = gy + ly;
    }
  };
  std::vector<double> serial(4 * n), parallel(4 * n);
  run(0, n, serial);
  const int threads = 8;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // Every thread converts every point, so the objects are used from all threads at once.
    pool.emplace_back([&, t] {
      // A private buffer is needed because the threads all compute the full set; writing it
      // straight to the shared vector would be a data race. Afterwards thread t copies points t, t
      // + 8, t + 16 and so on, so no two threads write the same element and no lock is needed.
      std::vector<double> mine(4 * n);
      run(0, n, mine);
      for (int i = t; i < n; i += threads)
        for (int k = 0; k < 4; ++k) parallel[4 * i + k] = mine[4 * i + k];
    });
  }
  // The shared vector may be read only after all threads have finished.
  for (auto& thread : pool) thread.join();
  // The comparison is exact, since the same input through the same plan must give the same bits. A
  // NaN would fail too, as it never equals itself.
  for (int i = 0; i < 4 * n; ++i) ASSERT_EQ(serial[i], parallel[i]) << "value " << i;
}

TEST(TqCartography, LocalRotatedFrame) {
  // With the plain x-y projection the origin is an x-y point and the y axis is turned clockwise.
  CTqCartography frame(Id(1), 1000.0, 2000.0, 30.0);
  // Sine and cosine of 30 degrees. A step of 10 along y therefore lands at (1005, 2008.66), and
  // one of 10 along x at (1008.66, 1995).
  const double s = 0.5, c = std::sqrt(3.0) / 2;
  const struct {
    double x, y, px, py;
  } cases[] = {
      {0, 0, 1000, 2000}, {0, 10, 1000 + 10 * s, 2000 + 10 * c}, {10, 0, 1000 + 10 * c, 2000 - 10 * s}};
  for (const auto& k : cases) {
    double px, py, x, y;
    frame.Xy2Proj(k.x, k.y, &px, &py);
    EXPECT_NEAR(px, k.px, 1e-9);
    EXPECT_NEAR(py, k.py, 1e-9);
    frame.Proj2Xy(px, py, &x, &y);
    EXPECT_NEAR(x, k.x, 1e-9);
    EXPECT_NEAR(y, k.y, 1e-9);
    // A local projection passes coordinates through, so the longitude and latitude are simply the
    // projection's x and y.
    frame.Xy2Geo(k.x, k.y, &x, &y);
    EXPECT_NEAR(x, k.px, 1e-9);
    EXPECT_NEAR(y, k.py, 1e-9);
  }
  EXPECT_DOUBLE_EQ(frame.GetProjectionNorth(), 30.0);
}

TEST(TqCartography, FramePlacedInUtm) {
  // Orientation equal to the convergence at the origin: the frame is the projection's, shifted.
  CTqMapProjection utm("UTM-32");
  // Longitude 12 is 3 degrees east of the central meridian, so gamma is about 3 * sin(50), or 2.3
  // degrees.
  const double gamma = utm.GetConvergence(12.0, 50.0);
  CTqCartography aligned("UTM-32", 12.0, 50.0, gamma);
  double ox, oy, px, py;
  utm.Geo2Proj(12.0, 50.0, &ox, &oy);
  aligned.Xy2Proj(100.0, 200.0, &px, &py);
  EXPECT_NEAR(px, ox + 100.0, 1e-6);
  EXPECT_NEAR(py, oy + 200.0, 1e-6);
  EXPECT_NEAR(aligned.GetProjectionNorth(), 0.0, 1e-12);

  // Orientation 0: the y axis points to true north, so a step along y keeps the longitude.
  CTqCartography north("UTM-32", 12.0, 50.0, 0.0);
  // With orientation 0 the rotation is 0 - gamma: the y axis leans about 2.3 degrees anticlockwise
  // from grid north.
  EXPECT_NEAR(north.GetProjectionNorth(), -gamma, 1e-12);
  double lon, lat;
  north.Xy2Geo(0.0, 1000.0, &lon, &lat);
  EXPECT_NEAR(lon, 12.0, 1e-6);
  // One degree of latitude is taken as 111229 m here, so 1000 m is about 0.00899 degrees; the
  // tolerance of 1e-4 degrees, some 11 m, absorbs the projection's scale.
  EXPECT_NEAR(lat, 50.0 + 1000.0 / 111229.0, 1e-4);
  double x, y;
  north.Geo2Xy(lon, lat, &x, &y);
  EXPECT_NEAR(x, 0.0, 1e-6);
  EXPECT_NEAR(y, 1000.0, 1e-6);

  CTqCartography copy = north;
  // The copy must carry the origin with it: the position it was placed at has grid coordinates (0,
  // 0).
  copy.Geo2Xy(12.0, 50.0, &x, &y);
  EXPECT_NEAR(x, 0.0, 1e-6);
  EXPECT_NEAR(y, 0.0, 1e-6);
  EXPECT_TRUE(CTqMapProjection::AreIdentical(copy.GetProjection()->GetProjectionString(), "UTM-32"));
}

}  // namespace
