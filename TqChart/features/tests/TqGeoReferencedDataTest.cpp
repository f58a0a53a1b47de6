/*
 * Checks how the spatial data classes track bounds, hold their geographic settings and hand these
 * on to the conversion tools. Bounds grow through ScanMinMax and are read back through getters
 * that fill the caller's variables, so the tests preset those variables with values that differ
 * from the expected ones. The settings given to the geo-referenced data reach a point through the
 * converter made by CreatePointConverter, so they have to be set before that call. The shared
 * conversion is reached through a small derived class that records which tool its callbacks
 * receive.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TqChart/features/TqGeoReferencedData.h"
#include "TqChart/mapbase/TqAreaReprojector.h"
#include "TqChart/mapbase/TqPointConverter.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// The members stand in minimum, maximum pairs for x, y and z. The step table below fills them by
// position, so a change of order would silently change the expected values.
struct Extremes {
  double xMin, xMax, yMin, yMax, zMin, zMax;
};

Extremes extremesOf(CTqSpatialData& data) {
  Extremes e{};
  data.GetXextreme(e.xMin, e.xMax);
  data.GetYextreme(e.yMin, e.yMax);
  data.GetZextreme(e.zMin, e.zMax);
  return e;
}

// The steps run on one object and build on each other, so their order matters. The second point
// (1, 9, 7) moves only the x minimum from 5 to 1 and the y maximum from 6 to 9.
TEST(SpatialData, StartsUnsetAndWidensOnePointAtATime) {
  CTqSpatialData data;
  const Extremes unset = extremesOf(data);
  for (double v : {unset.xMin, unset.xMax, unset.yMin, unset.yMax, unset.zMin, unset.zMax}) {
    EXPECT_EQ(v, TQ_UNSET_EXTREME);
  }
  // Starts with four other values, so a getter that writes nothing fails the test.
  CTqRectangle area(1, 2, 3, 4);
  data.GetDataArea(area);
  EXPECT_EQ(area.x0, TQ_UNSET_EXTREME);
  EXPECT_EQ(area.y1, TQ_UNSET_EXTREME);

  struct Step {
    double x, y, z;
    Extremes after;
  } steps[] = {
      {5, 6, 7, {5, 5, 6, 6, 7, 7}},
      {1, 9, 7, {1, 5, 6, 9, 7, 7}},
      {3, -2, 10, {1, 5, -2, 9, 7, 10}},
      // The unset marker passed as z lowers a set z minimum to it.
      {2, 0, TQ_UNSET_EXTREME, {1, 5, -2, 9, TQ_UNSET_EXTREME, 10}},
  };
  for (const Step& s : steps) {
    data.ScanMinMax(s.x, s.y, s.z);
    const Extremes e = extremesOf(data);
    EXPECT_EQ(e.xMin, s.after.xMin) << s.x;
    EXPECT_EQ(e.xMax, s.after.xMax) << s.x;
    EXPECT_EQ(e.yMin, s.after.yMin) << s.x;
    EXPECT_EQ(e.yMax, s.after.yMax) << s.x;
    EXPECT_EQ(e.zMin, s.after.zMin) << s.x;
    EXPECT_EQ(e.zMax, s.after.zMax) << s.x;
  }
  data.GetDataArea(area);
  EXPECT_EQ(area.x0, 1);
  EXPECT_EQ(area.y0, -2);
  EXPECT_EQ(area.x1, 5);
  EXPECT_EQ(area.y1, 9);

  // The z maximum of 10 comes from the third step and has to survive this reset.
  data.SetDefaultMinMax();
  const Extremes reset = extremesOf(data);
  EXPECT_EQ(reset.xMin, TQ_UNSET_EXTREME);
  EXPECT_EQ(reset.yMax, TQ_UNSET_EXTREME);
  EXPECT_EQ(reset.zMax, 10);  // z is left alone
}

// On fresh data the marker as z must not count as a value, so both z bounds stay unset. The corner
// is preset to 7 to show that the getter really writes the default 0.
TEST(SpatialData, UnsetZStaysUnsetAndCornerIsStored) {
  CTqSpatialData data;
  data.ScanMinMax(1, 1, TQ_UNSET_EXTREME);
  const Extremes e = extremesOf(data);
  EXPECT_EQ(e.zMin, TQ_UNSET_EXTREME);
  EXPECT_EQ(e.zMax, TQ_UNSET_EXTREME);

  CTqPoint corner(7, 7);
  data.GetLowerLefthandCorner(corner);
  EXPECT_EQ(corner.x, 0);
  data.SetLowerLefthandCorner(CTqPoint(-3, 4));
  data.GetLowerLefthandCorner(corner);
  EXPECT_EQ(corner.x, -3);
  EXPECT_EQ(corner.y, 4);
}

TEST(GeoReferencedData, DefaultsAndNullPointersAreSkipped) {
  CTqGeoReferencedData data;
  const CString plain = CTqMapProjection::IDtoProjectionString(1);
  EXPECT_EQ(data.GetSourceProjection(), plain);
  CString projection = "unchanged";
  double lon = 9, lat = 9, orientation = 9;
  data.GetGeoInfoA(nullptr, nullptr, nullptr, nullptr);
  data.GetGeoInfoA(&projection, &lon, &lat, &orientation);
  EXPECT_EQ(projection, plain);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(orientation, 0);
  double dx = 0, dy = 0;
  // Each call leaves out the other pointer, so both null branches are taken while the remaining
  // value is still delivered.
  data.GetGridSpacing(&dx, nullptr);
  data.GetGridSpacing(nullptr, &dy);
  EXPECT_EQ(dx, 1.0);
  EXPECT_EQ(dy, 1.0);
  LONG xy = 7, z = 7;
  data.GetSourceUnits(xy, z);
  EXPECT_EQ(xy, 0);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(data.GetConvertToLocalCoordinates(), 0);
  EXPECT_EQ(data.GetCartography(), nullptr);
}

// Sanitizers report a second delete or a leak of the cartography.
TEST(GeoReferencedData, OwnsExactlyOneCartographyAcrossSetsAndCopies) {
  CTqGeoReferencedData data;
  data.SetGeoOrigin("UTM-32", 9, 50, 0);
  // The second origin replaces the first together with its cartography, so the values read below
  // are 15 and 10 and not 9 and 0.
  data.SetGeoOrigin("UTM-33", 15, 50, 10);
  ASSERT_NE(data.GetCartography(), nullptr);
  double lon = 0, orientation = 0;
  data.GetGeoInfoA(nullptr, &lon, nullptr, &orientation);
  EXPECT_EQ(lon, 15);
  EXPECT_EQ(orientation, 10);

  // The copy needs a cartography of its own. With a shared pointer, both destructors would delete
  // the same object.
  CTqGeoReferencedData copy(data);
  EXPECT_NE(copy.GetCartography(), nullptr);
  EXPECT_NE(copy.GetCartography(), data.GetCartography());
  CString projection;
  copy.GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  EXPECT_EQ(projection, CString("UTM-33"));

  CTqGeoReferencedData assigned;
  assigned = data;
  EXPECT_NE(assigned.GetCartography(), data.GetCartography());
  // Assigning from data without a cartography has to release the one held and leave null, not keep
  // the old pointer.
  assigned = CTqGeoReferencedData();
  EXPECT_EQ(assigned.GetCartography(), nullptr);
}

// The axis factor applies to x and y before the corner is added: 10 + 1 * 2 gives 12, where
// scaling the sum would give 22. It leaves z at 3. In the units case x goes from 1 to 1000 and z
// from 3000 to 3.
TEST(GeoReferencedData, PointConverterCarriesEverySetting) {
  struct Case {
    const char* what;
    int longLatSource;
    double cornerX, cornerY;
    LONG xyUnit, zUnit;
    double factor;
    double x, y, z;
    double wantX, wantY, wantZ;
    double tolerance;
  } cases[] = {
      {"plain: the corner is added", 0, 100, 200, 0, 0, 1.0, 1, 2, 3, 101, 202, 3, 1e-12},
      {"kilometres and millimetres", 0, 0, 0, 1001, 1002, 1.0, 1, 2, 3000, 1000, 2000, 3, 1e-9},
      {"axis factor", 0, 10, 0, 0, 0, 2.0, 1, 2, 3, 12, 4, 3, 1e-12},
      // On the central meridian at the equator UTM gives the false easting.
      {"long/lat into UTM-32, corner ignored", 1, 100, 200, 0, 0, 1.0, 9, 0, 5, 500000, 0, 5, 1e-3},
  };
  for (const Case& c : cases) {
    CTqGeoReferencedData data;
    data.SetLowerLefthandCorner(CTqPoint(c.cornerX, c.cornerY));
    data.SetSourceUnits(c.xyUnit, c.zUnit);
    // The corner stays set to (100, 200) in this case, so an easting of 500100 would mean that it
    // had been added after the projection.
    if (c.longLatSource) {
      data.SetSourceProjection(CTqMapProjection::IDtoProjectionString(4));
      data.SetGeoOrigin("UTM-32", 9, 0, 0);
    }
    // The caller owns the returned converter, so the unique_ptr deletes it at the end of each
    // round.
    std::unique_ptr<CTqPointConverter> converter(data.CreatePointConverter(c.factor));
    double x = c.x, y = c.y, z = c.z;
    converter->Convert(x, y, z);
    EXPECT_NEAR(x, c.wantX, c.tolerance) << c.what;
    EXPECT_NEAR(y, c.wantY, c.tolerance) << c.what;
    EXPECT_NEAR(z, c.wantZ, c.tolerance) << c.what;
    LONG xy = 0, zu = 0;
    converter->GetSourceUnits(xy, zu);
    EXPECT_EQ(xy, c.xyUnit) << c.what;
    EXPECT_EQ(zu, c.zUnit) << c.what;
  }
}

TEST(GeoReferencedData, PointConverterTurnsProjectedPointsLocal) {
  CTqGeoReferencedData data;
  data.SetSourceProjection(CTqMapProjection::IDtoProjectionString(4));
  data.SetGeoOrigin("UTM-32", 9, 0, 0);
  // With local coordinates on, the origin maps to (0, 0) instead of the false easting of 500000.
  data.SetConvertToLocalCoordinates(1);
  // Two different spacings reveal a swap of dx and dy.
  data.SetGridSpacing(10, 100);
  std::unique_ptr<CTqPointConverter> converter(data.CreatePointConverter(1.0));
  double dx = 0, dy = 0;
  converter->GetSpacing(dx, dy);
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, 100);
  double x = 9, y = 0;  // the origin itself
  converter->Convert(x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
}

// A derived class offering the conversions, as the point data do.
class Converting : public CTqSpatialData {
 public:
  // Passes one callback for each tool. A null converter leaves the flag false, and a null
  // reprojector gives a default rectangle.
  void Convert(EConvertType kind) {
    _ConvertGeometry(
        CTqMapProjection::IDtoProjectionString(4), "UTM-32", kind, 1.0,
        [this](const CTqDatumConverter* c) { datum = c != nullptr; },
        [this](const CTqAreaReprojector* r) { area = r ? r->GetArea(false) : CTqRectangle(); });
  }
  bool datum = false;
  CTqRectangle area;
};

TEST(SpatialData, SharedConversionPicksTheToolByKind) {
  Converting data;
  // The two points span x 8 to 10 and y 1 to 2, the box that the area reprojector should report.
  data.ScanMinMax(8, 1, 0);
  data.ScanMinMax(10, 2, 0);
  data.Convert(CTqSpatialData::E_FULL_DATUM_TRANSFORMATION);
  EXPECT_TRUE(data.datum);
  EXPECT_EQ(data.area.x1, 0);

  // Cleared by hand, because a callback that is not called would leave the true from the first
  // conversion.
  data.datum = false;
  data.Convert(CTqSpatialData::E_AREA_REPROJECT_TRANSFORMATION);
  EXPECT_FALSE(data.datum);
  EXPECT_EQ(data.area.x0, 8);
  EXPECT_EQ(data.area.y1, 2);

  // A fresh object, so results of the earlier conversions cannot hide what kind 2 does: neither
  // tool may leave a trace.
  Converting other;
  other.Convert(static_cast<CTqSpatialData::EConvertType>(2));
  EXPECT_FALSE(other.datum);
  EXPECT_EQ(other.area.x1, 0);
}

}  // namespace
