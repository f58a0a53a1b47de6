// Key constants, the library-wide texts and the shared enumerations.
#include <gtest/gtest.h>

#include <string>

#include "TqChart/foundation/TqBackgroundThemeSetupIDs.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqConvergenceOverlayStyle.h"
#include "TqChart/foundation/TqFlagPresentation.h"
#include "TqChart/foundation/TqGeoGridOverlayStyle.h"
#include "TqChart/foundation/TqLibraryTexts.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqParticleFilter.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqShapePointPresentation.h"
#include "TqChart/foundation/TqShapePolygonPresentation.h"
#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/foundation/TqTextLegendOverlayStyle.h"
#include "TqChart/foundation/TqTextPresentation.h"
#include "TqChart/foundation/TqTimeAxisDef.h"
#include "TqChart/foundation/TqTrueNorthOverlayStyle.h"
#include "TqChart/foundation/TqView.h"

namespace {
// Built during static initialisation of this file, in whatever order the
// linker puts the files: the constants must already hold their texts.
const std::string kSeenAtLoad = std::string(CTqPalette::ID_DEF_TARGET) + "|" +
                                std::string(CTqTSItemDef::TS_ITEM_DEF_TARGET) + "|" +
                                std::string(TqXMLreaderLibraryType);
}  // namespace

// All static objects are built before a test body runs, so looking at the constants here would
// prove nothing. The copy taken at load shows what they held at that time.
TEST(TqKeyConstants, BuiltBeforeOtherStaticObjects) {
  EXPECT_EQ(kSeenAtLoad, "Velmora_Palette_Definition|Velmora_Item_Definition|trk");
}

// The texts are spelled out as literals, because comparing a constant with itself could not notice
// a changed spelling. The palette section and its land colour keyword are looked up in parameter
// files under these very texts, so a new spelling would no longer find them in files already
// written.
TEST(TqKeyConstants, SectionAndSampleKeywordValues) {
  struct Case {
    const CString& constant;
    const char* text;
  };
  const Case cases[] = {
      {CTqPalette::ID_RGB_LAND_COLOR_VALUE, "RGB_Land_Color_Value"},
      {CTqPresentation::ID_DISPLAY_ON, "Base_Display_On"},
      {CTqPointPresentation::ID_POINT_OBJECT, "Velmora_Point_Object"},
      {CTqSegmentPresentation::ID_POLYGON_STYLE, "Line_Polygon_Style"},
      {CTqTextPresentation::ID_TEXT_OBJECT, "Velmora_Text_Object"},
      {CTqFlagPresentation::ID_FLAG_OBJECT, "Velmora_Flag_Object"},
      {CTqView::ID_VIEW, "TQ_View_Definition"},
      {CTqView::ID_X1, "x1"},
      {CTqConvergenceOverlayStyle::ID_DEFINITION, "Convergence_Definition"},
      {CTqGeoGridOverlayStyle::ID_DEFINITION, "Geographical_Grid_Definition"},
      {CTqGeoGridOverlayStyle::ID_EAST_NORTH_KM, "Easting_Northing_In_Kilometer"},
      {CTqTextLegendOverlayStyle::ID_DEFINITION, "Text_Legend_Definition"},
      {CTqTrueNorthOverlayStyle::ID_NORTHARROWTYPE, "North_Arrow_Type"},
      {CTqShapePointPresentation::ID_SHAPE_POINT_OBJECT, "Velmora_Shape_Point_Object"},
      {CTqShapePolygonPresentation::ID_SHAPE_POLYGON_OBJECT, "Velmora_Shape_Polygon_Object"},
      {CTqTimeAxisDef::TIME_AXIS_DEF_TARGET, "Velmora_Time_Axis_Definition"},
      {CTqTimeAxisDef::ID_Y_NO_OF_SECONDARY_INTERVALS, "Y_No_Of_Secondary_Intervals"},
      {CTqTSItemDef::ID_HORIZONTAL_SPACE, "Horizontal_Spacing"},
      {CTqParticleFilter::ID_PARTICLE_FILTER, "ParticleFilter"},
      {CTqBackgroundThemeSetupIDs::ID_MAP_TILER_THEMES, "MAP_TILER_THEMES"},
      {CTqBackgroundThemeSetupIDs::ID_COPYRIGHT_URL, "CopyRightURL"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports every constant that differs.
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.text);
}

// Classes may use the same keyword text, but each must own its constant. Equal text is therefore
// checked by value and separate ownership by address.
TEST(TqKeyConstants, OwnersShareNoConstant) {
  EXPECT_EQ(CTqConvergenceOverlayStyle::ID_DISPLAY, CTqTrueNorthOverlayStyle::ID_DISPLAY);
  EXPECT_NE(&CTqConvergenceOverlayStyle::ID_DISPLAY, &CTqTrueNorthOverlayStyle::ID_DISPLAY);
  // For this pair and the next only the addresses count; the texts are not compared.
  EXPECT_NE(&CTqShapePointPresentation::ID_POINT_DRAW_TEXT,
            &CTqShapePolygonPresentation::ID_POLYGON_DRAW_TEXT);
  EXPECT_NE(&CTqGeoGridOverlayStyle::ID_OVERLAY_DRAWING_ORDER,
            &CTqTextLegendOverlayStyle::ID_OVERLAY_DRAWING_ORDER);
}

// The axis types are single bits: horizontal and vertical types never share one.
static_assert((CTqChartDef::E_AXIS_TIME_AXIS | CTqChartDef::E_AXIS_VALUE_AXIS_X |
               CTqChartDef::E_AXIS_VALUE_AXIS_LOGX | CTqChartDef::E_AXIS_VALUE_AXIS_CUSTOMX |
               CTqChartDef::E_AXIS_VALUE_AXIS_MANUAL_X) == 0x153);
// Five types give five set bits: 0x200 + 0x80 + 0x20 + 0x8 + 0x4 = 0x2AC. Together with 0x153
// above this fills 0x3FF without overlap, so one mask can tell vertical types from horizontal
// ones.
static_assert((CTqChartDef::E_AXIS_VALUE_AXIS_Y | CTqChartDef::E_AXIS_VALUE_AXIS_Y_SEC |
               CTqChartDef::E_AXIS_VALUE_AXIS_LOGY | CTqChartDef::E_AXIS_VALUE_AXIS_CUSTOMY |
               CTqChartDef::E_AXIS_VALUE_AXIS_MANUAL_Y) == 0x2AC);
// The y axis enumeration must keep the numbers of the general one, so that a value means the same
// axis type in both. The cast to int avoids comparing two different enumeration types directly.
static_assert(static_cast<int>(CTqChartDef::E_YAXIS_VALUE_AXIS_LOGY) == CTqChartDef::E_AXIS_VALUE_AXIS_LOGY);
static_assert(static_cast<int>(CTqChartDef::E_YAXIS_VALUE_AXIS_MANUAL_Y) ==
              CTqChartDef::E_AXIS_VALUE_AXIS_MANUAL_Y);
// An empty class still has size 1, so that its objects get distinct addresses. A virtual function
// would add a pointer and break this.
static_assert(sizeof(CTqChartDef) == 1, "an empty base: no data, no virtual table");
