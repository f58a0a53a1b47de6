// The shape presentations: their label settings, copies and parameter-file
// sections with the fall-back to the plain point and line sections.
#include <gtest/gtest.h>

#include "TqChart/foundation/TqShapePointPresentation.h"
#include "TqChart/foundation/TqShapePolygonPresentation.h"
#include "TqPsetTestFile.h"

namespace {
// The label values differ from the defaults the first test expects: draw text 0 against 1, colour
// style 1 against 0, background mode 2 against 1. A copy or read that silently falls back to the
// defaults therefore fails the checks.
CTqShapePointPresentation SamplePoint() {
  return CTqShapePointPresentation(CTqChartDef::E_SQUARE, 4.0f, CTqPointPresentation::E_POINT_COLOR_FILLED,
                                   "Wells", "WellKey", RGB(10, 20, 30), 1, 0, 1, RGB(200, 100, 50), 2);
}
// The object is a function-local static, so the returned pointer stays valid for the whole run and
// callers share one instance. The tests build their own copies from it and leave the shared one
// unchanged.
const CTqShapePolygonPresentation* SamplePolygon() {
  static CTqShapePolygonPresentation p(1.0f, 2, "Lakes", "LakeKey", RGB(0, 0, 255), 1, 0, 1, RGB(9, 8, 7), 2);
  p.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_T);
  return &p;
}
// Takes the four expected values first and then the four actual ones in the same order. The
// template below calls it, and the argument count alone keeps the two overloads apart.
void ExpectText(int drawText, int style, COLORREF color, int bkMode, int gotDraw, int gotStyle,
                COLORREF gotColor, int gotBk) {
  EXPECT_EQ(gotDraw, drawText);
  EXPECT_EQ(gotStyle, style);
  EXPECT_EQ(gotColor, color);
  EXPECT_EQ(gotBk, bkMode);
}
// Needs only the four text getters, so it serves the point and the polygon presentation alike.
template <class P>
void ExpectText(const P& p, int drawText, int style, COLORREF color, int bkMode) {
  ExpectText(drawText, style, color, bkMode, p.GetDrawText(), p.GetTextColorStyle(), p.GetTextColor(),
             p.GetTextBkMode());
}
}  // namespace

TEST(TqShapePresentation, DefaultsAndFullConstructors) {
  const CTqShapePointPresentation point;
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_CROSS);
  ExpectText(point, 1, 0, 0u, 1);
  const CTqShapePolygonPresentation polygon;
  EXPECT_EQ(polygon.GetThickness(), 0);
  ExpectText(polygon, 1, 0, 0u, 1);

  const CTqShapePointPresentation full = SamplePoint();
  // The constructor was given 4 mm, while GetSize reports pixels. Running the expectation through
  // the same conversion keeps the test free of any fixed pixel count.
  EXPECT_EQ(full.GetSize(), CTqPresentation::mm2pixels(4.0f));
  EXPECT_EQ(full.GetTitle(), "Wells");
  ExpectText(full, 0, 1, RGB(200, 100, 50), 2);
  // Style 4 goes with IsFilledBelowCurve being 1; the last test reaches the same answer by reading
  // Line_Style = 4.
  const CTqShapePolygonPresentation line(0.5f, 4, "Rivers", "", RGB(1, 1, 1), 1, 1, 0, 0, 1);
  EXPECT_EQ(line.GetThickness(), CTqPresentation::mm2pixels(0.5f));
  EXPECT_EQ(line.IsFilledBelowCurve(), 1);
}

TEST(TqShapePresentation, CopiesDeriveThePixelsFromMillimetres) {
  CTqShapePointPresentation source = SamplePoint();
  source.size = 99;  // out of step with the millimetres: the copy constructor derives it again
  const CTqShapePointPresentation copy(&source);
  EXPECT_EQ(copy.GetSize(), CTqPresentation::mm2pixels(4.0f));
  EXPECT_EQ(copy.GetRegistryKey(), "WellKey");
  ExpectText(copy, 0, 1, RGB(200, 100, 50), 2);
  CTqShapePointPresentation assigned;
  assigned.CopyFrom(&source);  // CopyFrom takes the pixels as they are
  EXPECT_EQ(assigned.GetSize(), 99);
  ExpectText(assigned, 0, 1, RGB(200, 100, 50), 2);

  // The polygon style is not a constructor argument but is set afterwards, so the copy has to
  // carry it over separately from the line style.
  const CTqShapePolygonPresentation polygonCopy(SamplePolygon());
  EXPECT_EQ(polygonCopy.GetStyle(), 2);
  EXPECT_EQ(polygonCopy.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_T);
  ExpectText(polygonCopy, 0, 1, RGB(9, 8, 7), 2);
  // The cast selects the constructor that takes a pointer. A null source must give the same four
  // text settings as the default constructor.
  const CTqShapePolygonPresentation fromNull(static_cast<const CTqShapePolygonPresentation*>(nullptr));
  ExpectText(fromNull, 1, 0, 0u, 1);
}

TEST(TqShapePresentation, SafeCopyOnlyFromTheSameClass) {
  CTqShapePointPresentation point = SamplePoint();
  // The plain point has a title and a point type of its own, so a copy that only looked at those
  // common fields would show up as "Plain" and a circle.
  CTqPointPresentation plain(CTqChartDef::E_CIRCLE, 1.0f, CTqPointPresentation::E_POINT_TRANSPARENT, "Plain",
                             "", 0, 0);
  point.SafeCopyFrom(&plain);
  EXPECT_EQ(point.GetTitle(), "Wells");
  EXPECT_EQ(point.GetPointType(), CTqChartDef::E_SQUARE);

  CTqShapePolygonPresentation polygon;
  CTqShapePolygonPresentation source(SamplePolygon());
  polygon.SafeCopyFrom(&point);  // another class: nothing
  // The polygon was default constructed, so an empty title proves that "Wells" was not taken over.
  EXPECT_EQ(polygon.GetTitle(), "");
  polygon.SafeCopyFrom(&source);
  EXPECT_EQ(polygon.GetTitle(), "Lakes");
  ExpectText(polygon, 0, 1, RGB(9, 8, 7), 2);
}

TEST(TqShapePresentation, WrittenSectionsReadBack) {
  TqPsetTestFile file;
  CTqShapePointPresentation point = SamplePoint();
  // Both sections go into one file, and each reader must later find its own section under the same
  // node.
  CTqShapePolygonPresentation polygon(SamplePolygon());
  point.WriteObjectDefToPset(file.Builder());
  polygon.WriteObjectDefToPset(file.Builder());
  void* node = file.Load();
  const std::string text = file.Text();
  // A round trip would also succeed if writer and reader agreed on a wrong section name, so the
  // name is checked in the raw text.
  EXPECT_NE(text.find("Velmora_Shape_Point_Object"), std::string::npos) << text;
  EXPECT_LT(text.find("Point_Style"), text.find("Draw_Text")) << text;

  CTqShapePointPresentation pointBack;
  pointBack.ReadObjectDefFromPset(node);
  EXPECT_EQ(pointBack.GetPointType(), CTqChartDef::E_SQUARE);
  EXPECT_EQ(pointBack.GetSize(), CTqPresentation::mm2pixels(4.0f));
  EXPECT_EQ(pointBack.GetColor(), RGB(10, 20, 30));
  EXPECT_EQ(pointBack.GetRegistryKey(), "WellKey");
  ExpectText(pointBack, 0, 1, RGB(200, 100, 50), 2);

  CTqShapePolygonPresentation polygonBack;
  polygonBack.ReadObjectDefFromPset(node);
  EXPECT_EQ(polygonBack.GetTitle(), "Lakes");
  EXPECT_FLOAT_EQ(polygonBack.GetThicknessIn_mm(), 1.0f);
  EXPECT_EQ(polygonBack.GetStyle(), 2);
  EXPECT_EQ(polygonBack.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_T);
  ExpectText(polygonBack, 0, 1, RGB(9, 8, 7), 2);
}

TEST(TqShapePresentation, MissingKeywordsAndSectionsKeepTheTextSettings) {
  TqPsetTestFile file;
  // Only the plain sections: they are read, the label settings stay.
  void* plain = file.LoadText(
      "[Velmora_Point_Object]\n  Base_Title = \"Plain points\"\n  Point_Type = 5\n  Point_Size = 2.0\n"
      "  Point_Style = 2\nEndSect\n"
      "[Velmora_Line_Object]\n  Base_Title = \"Plain lines\"\n  Line_Thickness = 0.5\n  Line_Style = 1\n"
      "EndSect\n");
  // Starting from the sample instead of a default object makes kept settings distinguishable from
  // reset ones: 0, 1 and 2 survive, where a reset would give 1, 0 and 1.
  CTqShapePointPresentation point = SamplePoint();
  point.ReadObjectDefFromPset(plain);
  EXPECT_EQ(point.GetTitle(), "Plain points");
  EXPECT_EQ(point.GetPointType(), CTqChartDef::EPointType(5));
  ExpectText(point, 0, 1, RGB(200, 100, 50), 2);
  CTqShapePolygonPresentation polygon(SamplePolygon());
  polygon.ReadObjectDefFromPset(plain);
  EXPECT_EQ(polygon.GetTitle(), "Plain lines");
  // The plain line section above has no entry for the polygon style, so the cross hatching from
  // the sample must remain.
  EXPECT_EQ(polygon.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_T);
  ExpectText(polygon, 0, 1, RGB(9, 8, 7), 2);

  TqPsetTestFile shapeFile;
  // Shape sections without the optional keywords, and one with a text colour only.
  void* shape = shapeFile.LoadText(
      "[Velmora_Shape_Point_Object]\n  Base_Title = \"Shape points\"\n  Point_Type = 3\n  Point_Size = 1.0\n"
      "  Point_Style = 1\n  Text_Color = 1, 2, 259\nEndSect\n"
      "[Velmora_Shape_Polygon_Object]\n  Base_Title = \"Shape lines\"\n  Line_Thickness = 0.25\n"
      "  Line_Style = 4\nEndSect\n");
  // The same objects are read a second time, so whatever the shape section leaves out still comes
  // from the samples.
  point.ReadObjectDefFromPset(shape);
  EXPECT_EQ(point.GetTitle(), "Shape points");
  // Text_Color is the only label keyword in the section: 259 becomes 259 - 256 = 3, while draw
  // text, colour style and background mode stay as they were.
  ExpectText(point, 0, 1, RGB(1, 2, 3), 2);  // each byte cut to its low eight bits
  polygon.ReadObjectDefFromPset(shape);
  EXPECT_EQ(polygon.GetTitle(), "Shape lines");
  EXPECT_EQ(polygon.IsFilledBelowCurve(), 1);
  EXPECT_EQ(polygon.GetPolygonStyle(), CTqSegmentPresentation::E_LINE_POLY_CROSS_HATCHED_T);
  ExpectText(polygon, 0, 1, RGB(9, 8, 7), 2);
}
