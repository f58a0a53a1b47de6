/*
 * Checks the projection class and the PRJ parser against published constants, closed formulas and
 * round trips. A test builds its own projection objects from a short form such as "UTM-32", a WKT
 * constant or an identifier passed through Id, so no test depends on state left by another. Where
 * a test runs through a table, SCOPED_TRACE names the failing row. Failing input is covered beside
 * valid input, because callers see failure in different forms: a false result, a non-finite
 * coordinate, an empty name or an output left as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TqCartTestData.h"
#include "TqMapProjection.h"
#include "TqPRJParser.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"

namespace {

// Gives the text for a numeric identifier, the form that the constructor and the static queries
// take. Identifiers 1, 3 and 4 give valid systems in these tests; 2 gives a text that IsValid
// refuses.
CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

TEST(TqMapProjection, ClassifiesProjectionStrings) {
  struct Case {
    const char* label;
    CString text;
    bool valid, longLat, datum, local;
  };
  // The flags are in the order valid, longLat, datum, local. Invalid rows expect false in all
  // four, so an unreadable text must not pass for a local x-y system merely because it has no
  // datum.
  const Case cases[] = {
      {"identifier 1 (plain x-y)", Id(1), true, false, false, true},
      {"identifier 3 (web Mercator)", Id(3), true, false, true, false},
      {"identifier 4 (longitude/latitude)", Id(4), true, true, true, false},
      {"short UTM form", "UTM-32", true, false, true, false},
      {"short UTM form, lower case", " utm-5 ", true, false, true, false},
      {"OGC WKT", kUtm32OgcWkt, true, false, true, false},
      {"ESRI WKT in feet", kFeetWkt, true, false, true, false},
      {"ESRI geographic WKT", kEd50Wkt, true, true, true, false},
      {"OGC WKT with a datum shift", kEd50Utm31Towgs84Wkt, true, false, true, false},
      {"zone 0", "UTM-0", false, false, false, false},
      {"zone 61", "UTM-61", false, false, false, false},
      {"unknown identifier", Id(2), false, false, false, false},
      {"empty", "", false, false, false, false},
      {"garbage", "no projection", false, false, false, false},
      {"authority code (not WKT)", "EPSG:4326", false, false, false, false},
      {"PROJ string (not WKT)", "+proj=longlat +datum=WGS84 +type=crs", false, false, false, false},
      {"truncated WKT", "PROJCS[\"x\",GEOGCS[", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CTqMapProjection::IsValid(c.text), c.valid);
    EXPECT_EQ(CTqMapProjection::IsLongLat(c.text), c.longLat);
    // One column serves two queries here: IsGeographical must agree with IsLongLat, and
    // IsGeoreferenced with HasDatum, on every row.
    EXPECT_EQ(CTqMapProjection::IsGeographical(c.text), c.longLat);
    EXPECT_EQ(CTqMapProjection::HasDatum(c.text), c.datum);
    EXPECT_EQ(CTqMapProjection::IsGeoreferenced(c.text), c.datum);
    EXPECT_EQ(CTqMapProjection::IsLocal(c.text), c.local);
    EXPECT_EQ(CTqMapProjection(c.text).IsLocal(), c.local);
    EXPECT_EQ(CTqMapProjection::IsType(CTqMapProjection::E_TYPE_LOCAL, c.text), c.local);
    EXPECT_EQ(CTqMapProjection::IsType(CTqMapProjection::E_TYPE_GEOGRAPHIC, c.text), c.longLat);
  }
  // Null must count as not valid, like the empty text in the table.
  EXPECT_FALSE(CTqMapProjection::IsValid(nullptr));
}

// The expected zone is floor((longitude + 180) / 6) + 1 after wrapping into -180 up to but not
// including 180. For -0.5 that is floor(29.92) + 1 = 30, where truncating -0.5 / 6 to zero and
// adding 31 would give 31. For 730.5 the wrap leaves 10.5, hence zone 32, and 180 wraps to -180,
// hence zone 1.
TEST(TqMapProjection, LongitudeToUtmZoneUsesFloorAndWraps) {
  const struct {
    double longitude;
    const char* zone;
  } cases[] = {{-3.0, "UTM-30"},   {-0.5, "UTM-30"},         {0.0, "UTM-31"},
               {10.5, "UTM-32"},   {-180.0, "UTM-1"},        {180.0, "UTM-1"},
               {179.99, "UTM-60"}, {720.0 + 10.5, "UTM-32"}, {-360.0 - 0.5, "UTM-30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longitude);
    EXPECT_EQ(CTqMapProjection::LongitudeToUTMZone(c.longitude), c.zone);
    // The result must itself be a usable projection text; an unwrapped 180 would give "UTM-61",
    // which is invalid.
    EXPECT_TRUE(CTqMapProjection::IsValid(CTqMapProjection::LongitudeToUTMZone(c.longitude)));
  }
}

TEST(TqMapProjection, ProjectsKnownPoints) {
  // Published values: on a UTM central meridian the easting is 500 km and the northing is 0.9996
  // times the meridian arc (4 984 944.378 m from the equator to 45 degrees on WGS 84); the web
  // Mercator is x = R lambda, y = R ln tan(pi/4 + phi/2) with R = 6 378 137 m.
  const double R = 6378137.0;
  // Degrees to radians. The Mercator row has latitude 50, so phi/2 in the formula above appears as
  // 25 * rad.
  const double rad = M_PI / 180.0;
  // A tolerance of 0.0 demands exact equality: longitude/latitude and plain x-y must pass
  // coordinates through untouched. The plain row uses -99 as its second value to show that no
  // latitude range applies there.
  const struct {
    const char* label;
    CString projection;
    double lon, lat, x, y, tolerance;
  } cases[] = {
      {"UTM-31 equator", "UTM-31", 3.0, 0.0, 500000.0, 0.0, 1e-3},
      {"UTM-32 at 45N", "UTM-32", 9.0, 45.0, 500000.0, 4982950.400, 2e-3},
      {"OGC UTM 32 at 45N", kUtm32OgcWkt, 9.0, 45.0, 500000.0, 4982950.400, 2e-3},
      // Coordinates are metres in every call, although this system's unit is the US survey foot.
      {"feet system in metres", kFeetWkt, -117.0, 0.0, 500000.0, 0.0, 1e-6},
      {"web Mercator", Id(3), 10.0, 50.0, R * 10 * rad, R * std::log(std::tan(M_PI / 4 + 25 * rad)), 1e-3},
      {"longitude/latitude", Id(4), 10.0, 50.0, 10.0, 50.0, 0.0},
      {"plain x-y", Id(1), 1234.5, -99.0, 1234.5, -99.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTqMapProjection projection(c.projection);
    double x = 0, y = 0;
    projection.Geo2Proj(c.lon, c.lat, &x, &y);
    EXPECT_NEAR(x, c.x, c.tolerance);
    EXPECT_NEAR(y, c.y, c.tolerance);
    double lon = 0, lat = 0;
    // The inverse takes the computed x and y, not the table's. A table value may be off by 2 mm,
    // about 2e-8 degree, which would exceed the 1e-9 allowed for the round trip.
    projection.Proj2Geo(x, y, &lon, &lat);
    EXPECT_NEAR(lon, c.lon, 1e-9);
    EXPECT_NEAR(lat, c.lat, 1e-9);
  }
}

TEST(TqMapProjection, UnprojectablePointsComeBackNonFinite) {
  CTqMapProjection utm("UTM-32");
  double x = 0, y = 0;
  utm.Geo2Proj(9.0, 95.0, &x, &y);
  // For a valid system it is enough that one of the two outputs is non-finite, so callers have to
  // test both. The invalid system below is held to more: neither output may be finite.
  EXPECT_FALSE(std::isfinite(x) && std::isfinite(y));
  double lon = 0, lat = 0;
  utm.Proj2Geo(NAN, 5e6, &lon, &lat);
  EXPECT_FALSE(std::isfinite(lon) && std::isfinite(lat));
  CTqMapProjection invalid("garbage");
  invalid.Geo2Proj(9.0, 45.0, &x, &y);
  EXPECT_FALSE(std::isfinite(x) || std::isfinite(y));
}

TEST(TqMapProjection, ConvergenceIsClockwiseFromTrueNorthInDegrees) {
  CTqMapProjection utm("UTM-32");
  // gamma = dlambda sin(phi) + dlambda^3 sin(phi) cos^2(phi) / 3 (plus terms below 1e-5 degree).
  const double dl = 3.0 * M_PI / 180.0, phi = 50.0 * M_PI / 180.0;
  // With dl at 3 degrees and phi at 50, the first term gives about 2.2981 degrees and the second
  // about 0.0009, together about 2.2990.
  const double expected =
      (dl * std::sin(phi) + dl * dl * dl * std::sin(phi) * std::cos(phi) * std::cos(phi) / 3.0) * 180 / M_PI;
  EXPECT_NEAR(utm.GetConvergence(12.0, 50.0), expected, 1e-3);
  // The sign flips west of the central meridian (6 instead of 12 degrees, around 9) and again
  // south of the equator.
  EXPECT_NEAR(utm.GetConvergence(6.0, 50.0), -expected, 1e-3);
  EXPECT_NEAR(utm.GetConvergence(12.0, -50.0), -expected, 1e-3);
  // On the central meridian the convergence is zero at any latitude, checked here 0.01 degree from
  // the pole.
  EXPECT_NEAR(utm.GetConvergence(9.0, 89.99), 0.0, 1e-6);
  EXPECT_EQ(CTqMapProjection(Id(4)).GetConvergence(12.0, 50.0), 0.0);
  EXPECT_EQ(CTqMapProjection(Id(1)).GetConvergence(12.0, 50.0), 0.0);
}

TEST(TqMapProjection, GeodesicDistanceInMetres) {
  CTqMapProjection utm("UTM-32");
  double d = -1;
  // Published WGS 84 lengths: one degree of the equator, one degree of meridian from the equator.
  ASSERT_TRUE(utm.GetDistance(0, 0, 1, 0, &d));
  EXPECT_NEAR(d, 111319.491, 1e-3);
  ASSERT_TRUE(CTqMapProjection(Id(4)).GetDistance(0, 0, 0, 1, &d));
  EXPECT_NEAR(d, 110574.389, 1e-3);
  // Without a datum there is no ellipsoid to measure on: the call fails and sets the distance to
  // 0, overwriting the previous result.
  EXPECT_FALSE(CTqMapProjection(Id(1)).GetDistance(0, 0, 1, 0, &d));
  EXPECT_EQ(d, 0.0);
  EXPECT_FALSE(utm.GetDistance(0, 91, 1, 0, &d));
  EXPECT_FALSE(utm.GetDistance(NAN, 0, 1, 0, &d));
}

TEST(TqMapProjection, LengthUnitFactor) {
  double factor = 0;
  char name[CTqMapProjection::kNameBufferSize];
  ASSERT_TRUE(CTqMapProjection(kFeetWkt).GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, name));
  EXPECT_NEAR(factor, 1200.0 / 3937.0, 1e-12);
  EXPECT_STREQ(name, "US survey foot");
  // The name buffer is optional; null asks for the factor alone.
  ASSERT_TRUE(CTqMapProjection("UTM-32").GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, nullptr));
  EXPECT_EQ(factor, 1.0);
  EXPECT_TRUE(CTqMapProjection(Id(1)).GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, name));
  // A marker value: the three refused calls that follow must leave factor untouched, which the
  // last line checks once for them all.
  factor = -1;
  EXPECT_FALSE(CTqMapProjection(Id(4)).GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, name));
  EXPECT_FALSE(CTqMapProjection("garbage").GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, name));
  EXPECT_FALSE(CTqMapProjection("UTM-32").GetUnit((CTqMapProjection::EMapProjectionInfo)7, &factor, name));
  EXPECT_EQ(factor, -1.0);
}

TEST(TqMapProjection, ProjectionStringIsWrittenAsPrjText) {
  // A text given as WKT comes back character for character.
  EXPECT_EQ(CTqMapProjection(kFeetWkt).GetProjectionString(), kFeetWkt);
  // A short form is written as WKT, so that the ".prj" file is readable elsewhere; it reads back
  // as the same system.
  const CString expanded = CTqMapProjection("UTM-32").GetProjectionString();
  EXPECT_EQ(expanded.Left(6), "PROJCS");
  EXPECT_TRUE(CTqMapProjection::AreIdentical(expanded, "UTM-32"));
}

TEST(TqMapProjection, PrjTextKeepsItsDecimalPointsUnderADecimalCommaLocale) {
  // Declared first so that it outlives the text made and compared below.
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  // A zone no other test uses: its text is made under this locale.
  const CString expanded = CTqMapProjection("UTM-47").GetProjectionString();
  // The central meridian of zone 47 is 6 * 47 - 183 = 99. Written with a decimal comma, the number
  // would split into two WKT fields.
  EXPECT_NE(std::strstr(expanded, "PARAMETER[\"Central_Meridian\",99.0]"), nullptr) << expanded.GetString();
  EXPECT_TRUE(CTqMapProjection::AreIdentical(expanded, "UTM-47"));
}

TEST(TqMapProjection, AreIdenticalComparesMeaningNotText) {
  // Rows differ in one respect at a time where possible: Id(4) and kEd50Wkt are both
  // longitude/latitude but on different datums. Two invalid texts are not identical to each other.
  const struct {
    CString a, b;
    bool identical;
  } cases[] = {
      {"UTM-32", kUtm32OgcWkt, true}, {"UTM-32", "UTM-33", false}, {Id(4), kEd50Wkt, false},
      {Id(1), Id(1), true},           {Id(3), Id(3), true},        {"UTM-32", Id(4), false},
      {"garbage", "rubbish", false},  {Id(1), "UTM-32", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.a).Left(20) + " / " + CString(c.b).Left(20));
    EXPECT_EQ(CTqMapProjection::AreIdentical(c.a, c.b), c.identical);
  }
}

TEST(TqPRJParser, AcceptsProjectionTextsAndNamesThem) {
  EXPECT_TRUE(CTqPRJParser(kUtm32OgcWkt).Parse(false));
  EXPECT_TRUE(CTqPRJParser(kFeetWkt).Parse(true));
  EXPECT_TRUE(CTqPRJParser("UTM-32").Parse(false));
  // With true, Parse accepts WKT but refuses the short form that it takes with false.
  EXPECT_FALSE(CTqPRJParser("UTM-32").Parse(true));
  EXPECT_FALSE(CTqPRJParser("x,y,z").Parse(false));
  EXPECT_FALSE(CTqPRJParser("").Parse(false));

  // A short form is its own name, WKT yields the name of its outermost system, and an invalid text
  // yields an empty string.
  EXPECT_EQ(CTqPRJParser::ShortName("UTM-32"), "UTM-32");
  EXPECT_EQ(CTqPRJParser::ShortName(kUtm32OgcWkt), "WGS 84 / UTM zone 32N");
  EXPECT_EQ(CTqPRJParser::ShortName(kFeetWkt), "NAD_1983_Test_Feet");
  EXPECT_EQ(CTqPRJParser::ShortName("garbage"), "");
}

}  // namespace
