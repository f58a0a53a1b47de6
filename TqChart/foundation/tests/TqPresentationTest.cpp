// Presentations: unit conversions, setters, copies and parameter-file sections.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "TqChart/foundation/TqFlagPresentation.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqTextPresentation.h"
#include "TqPsetTestFile.h"

namespace {
void* Param(void* section, const char* keyword) {
  return psetParamByNum(psetKeywordByNameNum(section, keyword, 1), 1);
}
}  // namespace

TEST(TqPresentation, MillimetresAndPixelsAt96Dpi) {
  struct Case {
    float mm;
    int pixels;
  };
  // 25.4 mm gives 95: the single-precision product lies just below 2438.4 and the quotient is truncated.
  // Sizes beyond the int range, as a file may hold them, stop at its ends.
  const Case cases[] = {{1.0f, 3},     {0.2f, 0},         {25.4f, 95},       {4.0f, 15},
                        {0.0f, 0},     {1e12f, INT_MAX},  {-1e12f, INT_MIN}, {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(CTqPresentation::mm2pixels(c.mm), c.pixels) << c.mm;
  EXPECT_NEAR(CTqPresentation::pixels2mm(2), 0.5291666, 1e-6);
  EXPECT_EQ(CTqPresentation::mm2pixels(CTqPresentation::pixels2mm(2)), 1);
}

TEST(TqPresentation, SettersReturnThePreviousValueAndKeepUnitsTogether) {
  CTqPointPresentation point;
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_CROSS);
  EXPECT_EQ(point.GetSize(), 2);
  EXPECT_EQ(point.SetSizeIn_mm(1.0f), CTqPresentation::pixels2mm(2));
  EXPECT_EQ(point.GetSize(), 3);
  EXPECT_EQ(point.SetSize(10), 3);
  EXPECT_FLOAT_EQ(point.GetSizeIn_mm(), 10 * 25.4f / 96);
  EXPECT_EQ(point.SetColor(RGB(1, 2, 3)), 0u);
  EXPECT_EQ(point.SetDisplayOn(0), 1);
  EXPECT_EQ(point.SetTitle("Wells"), "");
  EXPECT_EQ(point.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED),
            CTqPointPresentation::E_POINT_TRANSPARENT);

  CTqSegmentPresentation line(0.5f, 4, "Coast", "Key", RGB(0, 0, 255), 1);
  EXPECT_EQ(line.GetThickness(), 1);
  EXPECT_EQ(line.IsFilledBelowCurve(), 1);
  EXPECT_EQ(line.SetStyle(3), 4);
  EXPECT_EQ(line.IsFilledBelowCurve(), 0);
  EXPECT_EQ(line.SetThickness(4), 1);
  EXPECT_FLOAT_EQ(line.GetThicknessIn_mm(), 4 * 25.4f / 96);

  const CTqFlagPresentation flag;
  EXPECT_EQ(flag.GetPointType(), CTqChartDef::E_CIRCLE);
  EXPECT_EQ(flag.GetSizeIn_mm(), 4.0f);
  EXPECT_EQ(flag.GetSize(), 15);
  EXPECT_EQ(flag.GetPointStyle(), CTqPointPresentation::E_POINT_COLOR_FILLED_BLACK_OUTLINE);
  EXPECT_EQ(flag.GetFlagType(), 1);

  const CTqTextPresentation text;
  EXPECT_EQ(text.GetTextJustType(), 2);
  EXPECT_EQ(text.GetTextBkStyle(), 2);
}

TEST(TqPresentation, SizeInPixelsOfARectangle) {
  CTqPointPresentation point;
  point.SetSize(10);
  EXPECT_EQ(point.GetSizeInPixels(CTqRectangle(0, 0, 500, 200)), 5);
  EXPECT_EQ(point.GetSizeInPixels(CTqRectangle(0, 0, 100, 100)), 2);
  EXPECT_EQ(point.GetSizeInPixels(CTqRectangle(400, 0, 0, 300)), 4);
}

TEST(TqPresentation, SafeCopyFollowsTheClassTree) {
  CTqFlagPresentation flag(CTqFlagPresentation::EFlagType{5}, 2.0f, "Flag", "FlagKey", RGB(9, 9, 9), 1);
  CTqTextPresentation text;
  text.SetTitle("Text");
  CTqPointPresentation point;
  point.SetUserPtr(&text);

  point.SafeCopyFrom(&text);  // unrelated class: nothing changes
  EXPECT_EQ(point.GetTitle(), "");
  point.SafeCopyFrom(&flag);  // a flag is a point: its point part is copied
  EXPECT_EQ(point.GetTitle(), "Flag");
  EXPECT_EQ(point.GetRegistryKey(), "FlagKey");
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_CIRCLE);
  EXPECT_EQ(point.GetSizeIn_mm(), 2.0f);
  EXPECT_EQ(point.GetUserPtr(), &text);  // user data is never copied

  CTqFlagPresentation other;
  point.SetTitle("Plain");
  other.SafeCopyFrom(&point);  // a plain point is not a flag
  EXPECT_EQ(other.GetTitle(), "");
  other.SafeCopyFrom(&flag);
  EXPECT_EQ(other.GetFlagType(), 5);

  CTqSegmentPresentation line(3, 4, "L", "K", RGB(1, 1, 1), 0);
  line.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_O);
  const CTqSegmentPresentation copy(&line);
  EXPECT_EQ(copy.GetThickness(), 3);
  EXPECT_EQ(copy.IsFilledBelowCurve(), 1);
  EXPECT_EQ(copy.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_O);
  EXPECT_EQ(copy.GetDisplayOn(), 0);
}

TEST(TqPresentation, DefaultPointSectionAndItsReadBack) {
  TqPsetTestFile file;
  CTqPointPresentation written;
  written.WriteObjectDefToPset(file.Builder());
  void* node = file.Load();
  void* section = psetSectionByNameNum(node, "Velmora_Point_Object", 1);
  ASSERT_NE(section, nullptr);
  const char* order[] = {"Base_Title",      "Base_Reg_Key", "Base_Col_Red", "Base_Col_Green", "Base_Col_Blue",
                         "Base_Display_On", "Point_Type",   "Point_Size",   "Point_Style"};
  ASSERT_EQ(psetGetNoKeywords(section), 9);
  for (int k = 0; k < 9; ++k) EXPECT_STREQ(psetGetName(psetKeywordByNum(section, k + 1)), order[k]);
  EXPECT_STREQ(psetGetString(Param(section, "Base_Title")), "");
  EXPECT_EQ(psetGetBool(Param(section, "Base_Display_On")), 1);
  EXPECT_EQ(psetGetInt(Param(section, "Point_Type")), 1);
  EXPECT_NEAR(psetGetFloat(Param(section, "Point_Size")), 0.529, 1e-3);

  CTqPointPresentation read(CTqChartDef::E_DOT, 9, CTqPointPresentation::E_POINT_WHITE_FILLED, "x", "y",
                            RGB(5, 5, 5), 0);
  read.ReadObjectDefFromPset(node);
  EXPECT_EQ(read.GetSize(), 1);  // 2 pixels come back as 1 through the millimetres
  EXPECT_EQ(read.GetPointType(), CTqChartDef::E_CROSS);
  EXPECT_EQ(read.GetColor(), 0u);
  EXPECT_EQ(read.GetDisplayOn(), 1);
  EXPECT_EQ(read.GetTitle(), "");
}

TEST(TqPresentation, EveryClassRoundTripsThroughTheBaseInterface) {
  std::unique_ptr<CTqPresentation> written[] = {
      std::make_unique<CTqPointPresentation>(CTqChartDef::E_TRAPEZOID, 3.0f,
                                             CTqPointPresentation::E_POINT_COLOR_FILLED, "P", "kp",
                                             RGB(10, 20, 30), 1),
      std::make_unique<CTqSegmentPresentation>(0.75f, 4, "L", "kl", RGB(40, 50, 60), 0),
      std::make_unique<CTqTextPresentation>(CTqTextPresentation::ETextJustType{3},
                                            CTqTextPresentation::ETextBkStyle{1}, "T", "kt", RGB(70, 80, 90),
                                            1),
      std::make_unique<CTqFlagPresentation>(CTqFlagPresentation::EFlagType{6}, 5.5f, "F", "kf",
                                            RGB(255, 128, 1), 1),
  };
  static_cast<CTqSegmentPresentation&>(*written[1])
      .SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  std::unique_ptr<CTqPresentation> read[] = {
      std::make_unique<CTqPointPresentation>(), std::make_unique<CTqSegmentPresentation>(),
      std::make_unique<CTqTextPresentation>(), std::make_unique<CTqFlagPresentation>()};

  TqPsetTestFile file;
  for (auto& p : written) p->WriteObjectDefToPset(file.Builder());
  void* node = file.Load();
  EXPECT_NE(psetSectionByNameNum(node, "Velmora_Flag_Object", 1), nullptr);
  EXPECT_EQ(psetGetInt(Param(psetSectionByNameNum(node, "Velmora_Flag_Object", 1), "Flag_Type")), 6);
  for (auto& p : read) p->ReadObjectDefFromPset(node);

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read[i]->GetTitle(), written[i]->GetTitle()) << i;
    EXPECT_EQ(read[i]->GetRegistryKey(), written[i]->GetRegistryKey()) << i;
    EXPECT_EQ(read[i]->GetColor(), written[i]->GetColor()) << i;
    EXPECT_EQ(read[i]->GetDisplayOn(), written[i]->GetDisplayOn()) << i;
  }
  auto& point = static_cast<CTqPointPresentation&>(*read[0]);
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_TRAPEZOID);
  EXPECT_EQ(point.GetSizeIn_mm(), 3.0f);
  EXPECT_EQ(point.GetPointStyle(), CTqPointPresentation::E_POINT_COLOR_FILLED);
  auto& line = static_cast<CTqSegmentPresentation&>(*read[1]);
  EXPECT_EQ(line.GetThicknessIn_mm(), 0.75f);
  EXPECT_EQ(line.GetThickness(), CTqPresentation::mm2pixels(0.75f));
  EXPECT_EQ(line.IsFilledBelowCurve(), 1);
  EXPECT_EQ(line.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  auto& text = static_cast<CTqTextPresentation&>(*read[2]);
  EXPECT_EQ(text.GetTextJustType(), 3);
  EXPECT_EQ(text.GetTextBkStyle(), 1);
  auto& flag = static_cast<CTqFlagPresentation&>(*read[3]);
  EXPECT_EQ(flag.GetFlagType(), 6);
  EXPECT_EQ(flag.GetSizeIn_mm(), 5.5f);
  EXPECT_EQ(flag.GetPointStyle(), CTqPointPresentation::E_POINT_COLOR_FILLED_BLACK_OUTLINE);
}

TEST(TqPresentation, MissingSectionsAndKeywords) {
  TqPsetTestFile file;
  void* node = file.LoadText(
      "[Velmora_Line_Object]\n"
      "  Base_Title = \"Old\"\n"
      "  Line_Thickness = 1.0\n"
      "  Line_Style = 4\n"
      "EndSect\n");
  CTqSegmentPresentation line(2, 1, "Keep", "Key", RGB(1, 2, 3), 1);
  line.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_WHITE_FILLED);
  line.ReadObjectDefFromPset(node);
  EXPECT_EQ(line.GetTitle(), "Old");
  EXPECT_EQ(line.GetRegistryKey(), "");  // no presence check: the empty text
  EXPECT_EQ(line.GetColor(), 0u);
  EXPECT_EQ(line.GetDisplayOn(), 0);
  EXPECT_EQ(line.GetThickness(), 3);
  EXPECT_EQ(line.IsFilledBelowCurve(), 1);
  EXPECT_EQ(line.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_WHITE_FILLED);  // absent: kept

  CTqPointPresentation point(CTqChartDef::E_DIAMOND, 7, CTqPointPresentation::E_POINT_WHITE_FILLED, "T", "K",
                             RGB(4, 5, 6), 1);
  point.ReadObjectDefFromPset(node);  // the section is missing: nothing changes
  point.ReadObjectDefFromPset(nullptr);
  EXPECT_EQ(point.GetTitle(), "T");
  EXPECT_EQ(point.GetSize(), 7);
  EXPECT_EQ(point.GetColor(), RGB(4, 5, 6));
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_DIAMOND);
}
