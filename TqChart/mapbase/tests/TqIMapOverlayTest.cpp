/*
 * Checks the map overlay, map data and vector overlay classes through their accessors: the values
 * a new object reports, what setters return, clamp or ignore, and what a copy carries over. Each
 * test builds its own objects, so no state passes from one test to the next. Two small subclasses
 * with an empty Draw stand in for real overlays, and only the plot context test needs a device
 * context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "TqChart/mapbase/TqIMapData.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqIVectorData.h"
#include "TqChart/mapbase/TqIVectorOverlay.h"
#include "TqChart/mapbase/TqPlotContext.h"

namespace {

// The using-declaration sits in the public section so that tests can call _CreatePlotContext
// directly on an overlay.
class MapOverlay : public CTqIMapOverlay {
 public:
  void Draw(CDC*) override {}
  using CTqIMapOverlay::_CreatePlotContext;
};

class VectorOverlay : public CTqIVectorOverlay {
 public:
  void Draw(CDC*) override {}
};

TEST(MapOverlayOptions, NewOverlayReportsDefaults) {
  MapOverlay o;
  EXPECT_EQ(o.IsIsolineEnabled(), 0);
  EXPECT_EQ(o.IsElementMeshEnabled(), 0);
  EXPECT_EQ(o.IsBorderEnabled(), 1);
  EXPECT_EQ(o.GetShadingType(), CTqIMapOverlay::BoxContour);
  EXPECT_EQ(o.GetBoxContourType(), CTqIMapOverlay::BoxContourRasterized);
  EXPECT_EQ(o.GetColoringType(), CTqIMapOverlay::DiscreteColoring);
  EXPECT_EQ(o.GetIsolineType(), CTqIMapOverlay::NoIsoline);
  EXPECT_EQ(o.GetIsolineLabelType(), CTqIMapOverlay::TransparentLabel);
  EXPECT_EQ(o.IsIsolineLabelDrawEnabled(), 0);
  EXPECT_EQ(o.IsDeleteValueDraw(), 1);
  EXPECT_EQ(o.IsBoxContourDividerEnabled(), 0);
  EXPECT_EQ(o.IsSmoothEdge(), 1);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIMapOverlay::Isoline), 0.1f);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIMapOverlay::Mesh), 0.1f);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIMapOverlay::Border), 0.25f);
  // Colour 0 is RGB(0, 0, 0), so all three line types start out black.
  for (auto type : {CTqIMapOverlay::Isoline, CTqIMapOverlay::Mesh, CTqIMapOverlay::Border}) {
    EXPECT_EQ(o.GetLineColor(type), 0u);
  }
  int sx = 0, sy = 0;
  o.GetIsolineLabelSlots(sx, sy);
  EXPECT_EQ(sx, 10);
  EXPECT_EQ(sy, 10);
  EXPECT_EQ(o.IsRemoveCollidingLabelsEnabled(), 1);
  EXPECT_EQ(o.IsRemoveAdjacentIdenticalLabelsEnabled(), 1);
  // The start values differ from the expected ones, so a getter that wrote nothing would fail the
  // checks below.
  int feathering = -1;
  float size = -1.0f;
  o.GetFeathering(feathering, size);
  EXPECT_EQ(feathering, 0);
  EXPECT_EQ(size, 0.0f);
  EXPECT_EQ(o.CreateIsolineOverlay(), nullptr);
}

// Each enabler that returns int and each type setter hands back the value it replaces.
TEST(MapOverlayOptions, SettersReturnThePreviousValue) {
  MapOverlay o;
  // Captureless lambdas convert to plain function pointers. That gives the int enablers and the
  // enum setters one signature, so a single loop can drive both.
  struct Case {
    const char* name;
    int (*set)(MapOverlay&, int);
    // Value a new overlay holds, as an int. It must agree with the defaults test: shading starts
    // at 1, which is BoxContour there.
    int initial;
  };
  const Case cases[] = {
      {"isoline", [](MapOverlay& m, int v) { return m.EnableIsoline(v); }, 0},
      {"mesh", [](MapOverlay& m, int v) { return m.EnableElementMesh(v); }, 0},
      {"border", [](MapOverlay& m, int v) { return m.EnableBorder(v); }, 1},
      {"divider", [](MapOverlay& m, int v) { return m.EnableBoxContourDivider(v); }, 0},
      {"isoline type",
       [](MapOverlay& m, int v) { return int(m.SetIsolineType(CTqIMapOverlay::EIsolineType(v))); }, 0},
      {"shading type",
       [](MapOverlay& m, int v) { return int(m.SetShadingType(CTqIMapOverlay::EShadingType(v))); }, 1},
      {"box contour type",
       [](MapOverlay& m, int v) { return int(m.SetBoxContourType(CTqIMapOverlay::EBoxContourType(v))); }, 0},
      {"colouring type",
       [](MapOverlay& m, int v) { return int(m.SetColoringType(CTqIMapOverlay::EColoringType(v))); }, 0},
      {"label type",
       [](MapOverlay& m, int v) { return int(m.SetIsolineLabelType(CTqIMapOverlay::EIsolineLabelType(v))); },
       0},
  };
  // All cases share one overlay, so a setter that disturbed another option would show up as a
  // wrong initial value in a later case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing 1, 0, 1, 0 returns the initial value, then 1, 0, 1. For the border, which starts at
    // 1, the four answers are 1, 1, 0, 1.
    EXPECT_EQ(c.set(o, 1), c.initial);
    EXPECT_EQ(c.set(o, 0), 1);
    EXPECT_EQ(c.set(o, 1), 0);
    EXPECT_EQ(c.set(o, 0), 1);
  }
  // The last write of every case was 0, so the getter must now report the enumerator with that
  // value.
  EXPECT_EQ(o.GetShadingType(), CTqIMapOverlay::NoShading);
}

TEST(MapOverlayOptions, LineTypeOutsideTheThreeIsIgnored) {
  MapOverlay o;
  // 3 is none of the three named line types. Setters must drop the write and getters answer 0
  // instead of reaching past the stored values.
  const auto bad = static_cast<CTqIMapOverlay::ELineType>(3);
  o.SetLineColor(bad, RGB(1, 2, 3));
  o.SetLineThickness(bad, 7.0f);
  EXPECT_EQ(o.GetLineColor(bad), 0u);
  EXPECT_EQ(o.GetLineThickness(bad), 0.0f);
  for (auto type : {CTqIMapOverlay::Isoline, CTqIMapOverlay::Mesh, CTqIMapOverlay::Border}) {
    EXPECT_EQ(o.GetLineColor(type), 0u);
    // The default thicknesses differ (0.1 and 0.25), so the check only asks that the rejected 7.0
    // landed in none of them.
    EXPECT_NE(o.GetLineThickness(type), 7.0f);
  }
  o.SetLineColor(CTqIMapOverlay::Mesh, RGB(9, 8, 7));
  o.SetLineThickness(CTqIMapOverlay::Border, 0.5f);
  EXPECT_EQ(o.GetLineColor(CTqIMapOverlay::Mesh), RGB(9, 8, 7));
  // Setting the mesh colour must leave the isoline colour alone: each line type has its own value.
  EXPECT_EQ(o.GetLineColor(CTqIMapOverlay::Isoline), 0u);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIMapOverlay::Border), 0.5f);
}

TEST(MapOverlayOptions, LabelSlotsAndFeatheringAreStoredAsSpecified) {
  MapOverlay o;
  int sx = 0, sy = 0;
  // Slot counts below 1 are raised to 1, so both 0 and -3 read back as 1; valid counts such as 4
  // and 7 pass unchanged.
  o.SetIsolineLabelSlots(0, -3);
  o.GetIsolineLabelSlots(sx, sy);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 1);
  o.SetIsolineLabelSlots(4, 7);
  o.GetIsolineLabelSlots(sx, sy);
  EXPECT_EQ(sx, 4);
  EXPECT_EQ(sy, 7);

  // The size is held in whole hundredths of a millimetre.
  int on = 0;
  float size = 0.0f;
  // 0.257 is 25.7 hundredths, cut to 25 and read back as 0.25. Rounding would have given 0.26.
  o.SetFeathering(1, 0.257f);
  o.GetFeathering(on, size);
  EXPECT_EQ(on, 1);
  EXPECT_FLOAT_EQ(size, 0.25f);
}

TEST(MapOverlayOptions, CopyKeepsEveryOption) {
  MapOverlay o;
  // Every value set here differs from its default, so a copy that merely started afresh would
  // fail.
  o.EnableIsoline(1);
  o.SetShadingType(CTqIMapOverlay::ShadedContour);
  o.SetLineColor(CTqIMapOverlay::Border, RGB(1, 2, 3));
  o.SetFeathering(1, 1.5f);
  MapOverlay copy(o);
  EXPECT_EQ(copy.IsIsolineEnabled(), 1);
  EXPECT_EQ(copy.GetShadingType(), CTqIMapOverlay::ShadedContour);
  EXPECT_EQ(copy.GetLineColor(CTqIMapOverlay::Border), RGB(1, 2, 3));
  int on = 0;
  float size = 0.0f;
  copy.GetFeathering(on, size);
  EXPECT_FLOAT_EQ(size, 1.5f);
}

TEST(MapOverlayPlotContext, KindFollowsTheColourType) {
  MapOverlay o;
  CDC dc;
  // A null argument gives a memory device context compatible with the screen, so no window is
  // needed.
  dc.CreateCompatibleDC(nullptr);
  const CTqRectangle area(0, 0, 10, 10);
  for (auto type : {CTqImage::CopyColors, CTqImage::CopyColorsWithTransparancy}) {
    // The caller owns the returned context. It is released at the end of each pass, while dc,
    // which it points to, still exists.
    std::unique_ptr<CTqPlotContext> context(o._CreatePlotContext(&dc, type, 0.5f, area));
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->IsRasterType());
    EXPECT_EQ(context->GetDC(), &dc);
  }
  std::unique_ptr<CTqPlotContext> raster(o._CreatePlotContext(&dc, CTqImage::blendColors, 0.5f, area));
  ASSERT_NE(raster, nullptr);
  EXPECT_TRUE(raster->IsRasterType());
  // An unknown colour type yields null, so there is nothing to release and callers have to test
  // the result.
  EXPECT_EQ(o._CreatePlotContext(&dc, static_cast<CTqImage::EDrawColorType>(3), 0.5f, area), nullptr);
}

TEST(MapData, NewObjectAndGeoInfo) {
  CTqIMapData data;
  float deleteValue = 0.0f;
  data.GetDeleteValue(deleteValue);
  EXPECT_EQ(deleteValue, -1e-35f);
  // Projection and orientation start with values a new object does not hold, which proves that the
  // call overwrites them.
  CString projection("x");
  double orientation = 0.0;
  // Null may be passed for the parts that are not wanted, here longitude and latitude.
  data.GetGeoInfoA(&projection, nullptr, nullptr, &orientation);
  EXPECT_TRUE(projection.IsEmpty());
  // This value needs a double: as a float it would underflow to zero.
  EXPECT_EQ(orientation, -1e-155);
  EXPECT_EQ(data.GetQtyItemType(), 999);
  EXPECT_EQ(data.GetQtyItemUnit(), 0);
  // Item type and unit are Windows longs: 32-bit, as stored and passed to the units library.
  static_assert(sizeof(data.GetQtyItemType()) == 4 && sizeof(data.GetQtyItemUnit()) == 4);
  EXPECT_FALSE(data.GetUBGConversion());
  // A file that cannot be opened is reported by the return value 0.
  EXPECT_EQ(data.ReadBathymetryData("/nonexistent"), 0);

  data.SetGeoInfo("LONG/LAT", 12.5, 55.0, 3.0);
  // 100000 does not fit in 16 bits, so a copy that narrowed the item type would come back with a
  // different number.
  data.SetQtyItemType(100000);
  CTqIMapData copy(data);
  double longitude = 0.0, latitude = 0.0;
  copy.GetGeoInfoA(&projection, &longitude, &latitude, &orientation);
  EXPECT_EQ(projection, CString("LONG/LAT"));
  EXPECT_EQ(longitude, 12.5);
  EXPECT_EQ(latitude, 55.0);
  EXPECT_EQ(orientation, 3.0);
  EXPECT_EQ(copy.GetQtyItemType(), 100000);
}

TEST(MapData, SortComparisonsNeverAnswerEqual) {
  // Both arrays contain an equal pair, so the sort has to cope with a comparison that never
  // returns 0.
  double d[] = {3.0, -1.0, 2.0, -1.0, 0.5};
  std::qsort(d, 5, sizeof(double), CTqIMapData::_qsdouble);
  EXPECT_TRUE(std::is_sorted(d, d + 5));
  float f[] = {2.0f, 2.0f, -5.0f, 1.0f};
  std::qsort(f, 4, sizeof(float), CTqIMapData::_qsfloat);
  EXPECT_TRUE(std::is_sorted(f, f + 4));
  const double a = 1.0, b = 1.0, c = 2.0;
  // Equal values answer 1, as if the first were larger; the sign is meaningful only for values
  // that differ.
  EXPECT_EQ(CTqIMapData::_qsdouble(&a, &b), 1);
  EXPECT_EQ(CTqIMapData::_qsdouble(&a, &c), -1);
  EXPECT_EQ(CTqIMapData::_qsdouble(&c, &a), 1);
}

TEST(VectorOverlay, NewOverlayReportsDefaults) {
  VectorOverlay o;
  EXPECT_EQ(o.IsDrawEnabled(), 1);
  EXPECT_EQ(o.IsAutomaticScalingEnabled(), 1);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::AutomaticScale), 1.0);
  // -1.0 lies outside the positive range SetScale accepts for a user scale, so it marks one not
  // yet set.
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::UserScale), -1.0);
  EXPECT_EQ(o.GetLineColor(), 0u);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIVectorOverlay::NormalVector), 0.15f);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIVectorOverlay::ExceedVector), 0.5f);
  int limit = -1;
  double length = 0.0;
  o.GetLimitVectorLengthOptions(limit, length);
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(length, 10.0);
  EXPECT_EQ(o.GetQtyItem(), 999);

  CTqIVectorData data;
  float deleteValue = 0.0f;
  data.GetDeleteValue(deleteValue);
  EXPECT_EQ(deleteValue, -1e-35f);
}

TEST(VectorOverlay, ScaleRules) {
  // 2 is neither the automatic nor the user scale type.
  const auto other = static_cast<CTqIVectorOverlay::EScaleType>(2);
  VectorOverlay o;
  // The first automatic scale also becomes the user scale; later ones do not.
  o.SetScale(CTqIVectorOverlay::AutomaticScale, 2.5);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::AutomaticScale), 2.5);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::UserScale), 2.5);
  // The user scale already holds 2.5, so this call moves the automatic scale alone.
  o.SetScale(CTqIVectorOverlay::AutomaticScale, 4.0);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::AutomaticScale), 4.0);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::UserScale), 2.5);
  // A user scale must be positive.
  o.SetScale(CTqIVectorOverlay::UserScale, 0.0);
  o.SetScale(CTqIVectorOverlay::UserScale, -3.0);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::UserScale), 2.5);
  o.SetScale(CTqIVectorOverlay::UserScale, 3.0);
  EXPECT_EQ(o.GetScale(CTqIVectorOverlay::UserScale), 3.0);
  o.SetScale(other, 9.0);
  // The write for the unknown type is dropped and its read gives 0.0; the two real scales keep 4.0
  // and 3.0, as the next checks show.
  EXPECT_EQ(o.GetScale(other), 0.0);
  // Without an argument, GetScale follows the mode: the automatic scale while automatic scaling is
  // on, the user scale once it is off.
  EXPECT_EQ(o.GetScale(), 4.0);
  o.EnableAutomaticScaling(0);
  EXPECT_EQ(o.GetScale(), 3.0);

  VectorOverlay fresh;
  fresh.EnableAutomaticScaling(0);
  // With no scale ever set, user mode hands out the unset value -1.0, so code that multiplies by
  // the scale must allow for it.
  EXPECT_EQ(fresh.GetScale(), -1.0);
}

TEST(VectorOverlay, ThicknessOfAnUnknownTypeIsIgnored) {
  const auto other = static_cast<CTqIVectorOverlay::EVectorType>(2);
  VectorOverlay o;
  o.SetLineThickness(other, 3.0f);
  EXPECT_EQ(o.GetLineThickness(other), 0.0f);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIVectorOverlay::NormalVector), 0.15f);
  EXPECT_FLOAT_EQ(o.GetLineThickness(CTqIVectorOverlay::ExceedVector), 0.5f);
  // 1.0 differs from the default 0.5, so the copy below must have taken the stored value.
  o.SetLineThickness(CTqIVectorOverlay::ExceedVector, 1.0f);
  VectorOverlay copy(o);
  EXPECT_FLOAT_EQ(copy.GetLineThickness(CTqIVectorOverlay::ExceedVector), 1.0f);
}

}  // namespace
