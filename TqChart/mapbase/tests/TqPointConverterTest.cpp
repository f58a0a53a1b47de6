/*
 * Checks conversion of points between projections and units, of single values and arrays between
 * units, and the unit texts added to or stripped from labels. A point converter takes its
 * conversion type from two projection strings, and its axis factor, local grid, spacing and units
 * are set on it before converting. Conversions overwrite their arguments, so the tests set the
 * inputs again or go on from the last result. Expected values come from tables, hand calculation
 * or a projection called directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TqPointConverter.h"
#include "TqStringUtil.h"
#include "TqUnitConverter.h"

namespace {

// In the cases below, id 4 as the source selects a conversion from longitude and latitude, while
// id 1 on either side gives no conversion.
CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

// Unit codes of the units library used below.
constexpr LONG kMetre = 1000, kFeet = 1003, kSquareMetre = 3200, kDegree = 2401, kRadian = 2400;
constexpr LONG kCelsius = 2800, kFahrenheit = 2801;

// The source picks the kind of conversion, but only if the target is usable too: long/lat to
// UTM-32 projects, while UTM-31 to an unreadable target does nothing. Equal long/lat strings on
// both sides still count as a conversion from long/lat.
TEST(TqPointConverter, ConversionTypeFromBothProjections) {
  const struct {
    CString source, target;
    CTqPointConverter::EXYConversionType type;
  } cases[] = {
      {Id(4), "UTM-32", CTqPointConverter::E_FROM_LONG_LAT},
      {Id(4), Id(4), CTqPointConverter::E_FROM_LONG_LAT},
      {"UTM-31", "UTM-32", CTqPointConverter::E_DATUM_CONVERSION},
      {"UTM-31", Id(4), CTqPointConverter::E_DATUM_CONVERSION},
      {Id(4), Id(1), CTqPointConverter::E_NO_CONVERSION},
      {Id(1), "UTM-32", CTqPointConverter::E_NO_CONVERSION},
      {"UTM-31", "garbage", CTqPointConverter::E_NO_CONVERSION},
      {"", "", CTqPointConverter::E_NO_CONVERSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.source).Left(12) + " -> " + CString(c.target).Left(12));
    EXPECT_EQ(CTqPointConverter::GetConversionType(c.source, c.target), c.type);
  }
}

TEST(TqPointConverter, ProjectsLongLatAndDatumsWithoutTheOrigin) {
  const CTqPoint origin(1000.0, 2000.0);  // applies to type 0 only
  // Longitude 9 is the central meridian of zone 32, so the easting is exactly the 500000 false
  // easting. Were the origin added, x would be 501000.
  CTqPointConverter fromLongLat(Id(4), "UTM-32", 9.0, 45.0, 0.0, origin);
  double x = 9.0, y = 45.0;
  fromLongLat.Convert(x, y);
  EXPECT_NEAR(x, 500000.0, 1e-3);
  EXPECT_NEAR(y, 4982950.400, 2e-3);

  // Axis factor first (the file holds tenths of a degree), then into the local grid at the origin
  // with cells of 10 m by 20 m.
  fromLongLat.SetAxisUnitConversionFactor(0.1);
  fromLongLat.SetConvertToLocalCoordinates(1);
  fromLongLat.SetSpacing(10.0, 20.0);
  // The factor 0.1 turns 90 into 9 degrees and 450 into 45. The added term becomes 1000 /
  // 111132.954 of a degree, about 1000 m of latitude. The UTM scale 0.9996 and the 20 m cells then
  // give 999.6 / 20 = 49.98 cells.
  x = 90.0, y = 450.0 + 10 * 1000.0 / 111132.954;  // one kilometre north of the origin
  fromLongLat.Convert(x, y);
  EXPECT_NEAR(x, 0.0, 1e-6);
  EXPECT_NEAR(y, 1000.0 * 0.9996 / 20.0, 0.05);

  CTqPointConverter datum("UTM-31", "UTM-32", 9.0, 45.0, 0.0, origin);
  double x31, y31;
  // Projects the same place, 9 east and 45 north, into zone 31, so the datum conversion must
  // arrive at the coordinates of the first case.
  CTqMapProjection("UTM-31").Geo2Proj(9.0, 45.0, &x31, &y31);
  datum.Convert(x31, y31);
  EXPECT_NEAR(x31, 500000.0, 1e-3);
  EXPECT_NEAR(y31, 4982950.400, 2e-3);
}

TEST(TqPointConverter, InvalidMapProjectionFallsBackToTheOriginsUtmZone) {
  // Type 0 (no georeferenced target): only the local step and the origin apply, and the local
  // grid sits in the UTM zone of the origin's longitude (floor, not truncation).
  const struct {
    // The zone is floor(longitude / 6) + 31: -0.5 gives -1 + 31 = 30, where truncation would give
    // 31.
    double longitude;
    const char* zone;
  } cases[] = {{10.5, "UTM-32"}, {-0.5, "UTM-30"}, {-179.0, "UTM-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    CTqPointConverter converter(Id(4), "not a projection", c.longitude, 50.0, 0.0, CTqPoint(7.0, 8.0));
    converter.SetConvertToLocalCoordinates(1);
    double ox, oy;
    CTqMapProjection(c.zone).Geo2Proj(c.longitude, 50.0, &ox, &oy);
    // The origin's own UTM position is (0, 0) in the local grid, so what remains is the origin
    // offset (7, 8).
    double x = ox, y = oy;
    converter.Convert(x, y);
    EXPECT_NEAR(x, 7.0, 1e-6);
    EXPECT_NEAR(y, 8.0, 1e-6);
  }
}

TEST(TqPointConverter, TypeZeroShiftsByTheOriginAndConvertsUnits) {
  CTqPointConverter converter(Id(1), Id(1), 0.0, 0.0, 0.0, CTqPoint(100.0, 200.0));
  double x = 10.0, y = 20.0, z = 212.0;
  converter.Convert(x, y, z);
  EXPECT_DOUBLE_EQ(x, 110.0);
  EXPECT_DOUBLE_EQ(y, 220.0);
  EXPECT_DOUBLE_EQ(z, 212.0);  // no units set: no unit conversion

  // Source units convert to metres or degrees; a z unit of neither kind stays as it is.
  converter.SetSourceUnits(kFeet, kFahrenheit);
  LONG xyUnit = 0, zUnit = 0;
  converter.GetSourceUnits(xyUnit, zUnit);
  EXPECT_EQ(xyUnit, kFeet);
  EXPECT_EQ(zUnit, kFahrenheit);
  x = 10.0, y = 20.0, z = 212.0;
  converter.Convert(x, y, z);
  // Units are converted before the shift: 10 ft are 3.048 m, then 100 is added. The other order
  // would give 110 ft, or 33.528 m.
  EXPECT_NEAR(x, 100.0 + 3.048, 1e-9);
  EXPECT_NEAR(y, 200.0 + 6.096, 1e-9);
  EXPECT_DOUBLE_EQ(z, 212.0);

  // An explicit z target unit.
  converter.SetUnits(kFeet, kFahrenheit, kCelsius);
  z = 212.0;
  // x and y still hold the previous results and are converted again, so z alone is checked here.
  converter.Convert(x, y, z);
  EXPECT_NEAR(z, 100.0, 1e-9);
}

// Lengths lead to metres and angles to degrees; 0 means that a unit has no primary unit, as for
// Celsius.
TEST(TqPointConverter, PrimaryUnits) {
  EXPECT_EQ(CTqPointConverter::GetPrimaryUnit(kFeet), kMetre);
  EXPECT_EQ(CTqPointConverter::GetPrimaryUnit(kRadian), kDegree);
  EXPECT_EQ(CTqPointConverter::GetPrimaryUnit(kCelsius), 0);
  EXPECT_EQ(CTqPointConverter::GetPrimaryUnit(0), 0);
}

TEST(TqUnitConverter, ScaleAndOffsetBothWays) {
  const struct {
    LONG from, to;
    double value, converted;
  } cases[] = {
      {kFahrenheit, kCelsius, 212.0, 100.0},
      {kCelsius, kFahrenheit, -40.0, -40.0},
      {kFeet, kMetre, 10.0, 3.048},
      {kRadian, kDegree, M_PI, 180.0},
      {kMetre, kDegree, 5.0, 5.0},  // not equivalent: identity
      {kMetre, 0, 5.0, 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    const CTqUnitConverter converter(c.from, c.to);
    double v = c.value;
    converter.Convert(v);
    EXPECT_NEAR(v, c.converted, 1e-9);
    // Works on the value just converted, so each row is also checked as a round trip.
    converter.InvConvert(v);
    EXPECT_NEAR(v, c.value, 1e-9);
    float f = (float)c.value;
    converter.Convert(f);
    // A float holds about seven digits, hence the wider tolerance.
    EXPECT_NEAR(f, c.converted, 1e-4);
  }
}

TEST(TqUnitConverter, ArraysSkipTheDeleteValue) {
  const CTqUnitConverter converter(kFahrenheit, kCelsius);
  const float del = -1e-35f;
  // Without the skip, the delete value would turn into about -17.8 and no longer be recognised.
  // NaN has to stay NaN.
  float values[] = {212.0f, del, 32.0f, NAN};
  converter.Convert(values, 4, del);
  EXPECT_NEAR(values[0], 100.0f, 1e-4);
  EXPECT_EQ(values[1], del);
  EXPECT_NEAR(values[2], 0.0f, 1e-4);
  EXPECT_TRUE(std::isnan(values[3]));
  double d[] = {100.0, 1e-35};
  converter.InvConvert(d, 2, 1e-35);
  EXPECT_NEAR(d[0], 212.0, 1e-9);
  EXPECT_EQ(d[1], 1e-35);
  // A count of 0 or less, or a null array, must change nothing, so d[0] is still 212 afterwards.
  converter.InvConvert(d, 0, 1e-35);
  converter.Convert(d, -1, 1e-35);
  converter.Convert((double*)nullptr, 5, 1e-35);
  EXPECT_NEAR(d[0], 212.0, 1e-9);
}

// The unit's characters are added in the text's own encoding: UTF-8 to a
// text in UTF-8, Windows-1252 to any other.
TEST(TqStringUtil, UnitTexts) {
  // Plain ASCII text counts as not UTF-8 and gets the single byte B2 or B0. The degree literals
  // are split because C is a hex digit and would otherwise be read as part of the escape.
  const struct {
    const char* text;
    LONG unit;
    const char* appended;
  } cases[] = {{"Area", kSquareMetre, "Area [m\xB2]"},
               {"Area", kCelsius,
                "Area [\xB0"
                "C]"},
               {"Area", kMetre, "Area [m]"},
               {"Str\xC3\xB8m", kSquareMetre, "Str\xC3\xB8m [m\xC2\xB2]"},
               {"Str\xF8m", kCelsius,
                "Str\xF8m [\xB0"
                "C]"}};
  for (const auto& c : cases) {
    CString text = c.text;
    CTqStringUtil::AppendUnitToText(text, c.unit);
    EXPECT_EQ(text, c.appended);
  }
  EXPECT_EQ(CTqStringUtil::GetUnitAbbrev(kSquareMetre), "m^2");
  EXPECT_EQ(CTqStringUtil::GetUnitAbbrev(kCelsius), "deg C");
}

TEST(TqStringUtil, StripUnitsFromText) {
  // Text with both kinds of bracket is cut at the first one of either kind, and trailing blanks
  // go: "x] y [z" leaves "x". An opening bracket without a closing one is kept.
  const struct {
    const char* text;
    const char* stripped;
  } cases[] = {{"Depth [m]", "Depth"},      {"a [b] [c]", "a"}, {"x] y [z", "x"},
               {"plain  ", "plain"},        {"[m]", ""},        {"", ""},
               {"open [only", "open [only"}};
  for (const auto& c : cases) {
    CString text = c.text;
    CTqStringUtil::StripUnitsFromText(text);
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

TEST(TqStringUtil, ToolTipOfAnItem) {
  EXPECT_EQ(CTqStringUtil::GetToolTipText(100000), "Water Level:  [meter]");
  // An item without a text gives an empty string.
  EXPECT_EQ(CTqStringUtil::GetToolTipText(999), "");
}

}  // namespace
