// The shape overlay drawing into an image: fills and highlighted records,
// visibility, and the labels of points, polygons and polylines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/features/TqShapePointGUI.h"
#include "TqChart/features/TqShapePolygonGUI.h"
#include "TqChart/frame/tests/TqAxisTestSupport.h"
#include "TqChart/frame/tests/TqPrimitivesTestSupport.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/tests/TqMeshChart.h"
#include "TqShapeTestFiles.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "platform/gdi/DC.h"

namespace {

constexpr COLORREF kCanvas = RGB(200, 200, 200);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 255);

// A polygon record over the rectangle (x0, y0)-(x1, y1).
template <class Shape = CTqShapePolygonGUI>
Shape* Rectangle(double x0, double y0, double x1, double y1) {
  auto* shape = new Shape;
  for (const CTqPoint& p : {CTqPoint(x0, y0), CTqPoint(x0, y1), CTqPoint(x1, y1), CTqPoint(x1, y0)})
    shape->Add(p);
  return shape;
}

// The linear chart of the mesh tests with a coordinate system whose pixel
// area covers the image, so that texts are not clipped away.
class ShapeChart : public tqmesh::LinearChart {
 public:
  ShapeChart() : LinearChart(10, 10, 0, 10) {
    delete RemoveCoordinateSystem(GetActiveCoordinateSystem());
    auto* system = new TqFixedAreaSystem(RECT{0, 0, 201, 101});
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
  }
};

// World (0, 0)-(20, 10) on 201 x 101 pixels, 10 pixels a unit.
class ShapeScene : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    overlay.SetParent(&chart);
    chart.SetViewDirect(0, 0, 20, 10);
    ASSERT_TRUE(image.CreateNewBitmap(201, 101, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&image);
    Clear();
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetShapeData(nullptr);
    overlay.SetParent(nullptr);
  }
  void Clear() {
    const CRect all(0, 0, 201, 101);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  void Draw() {
    Clear();
    overlay.SetShapeData(&data);
    overlay.Draw(&dc);
  }
  COLORREF At(double x, double y) { return dc.GetPixel(std::lround(10 * x), std::lround(10 * (10 - y))); }
  // Pixels of a colour in a world rectangle; text counts where its anti-aliased
  // pixels lean towards the colour's blue (the text colour) or red.
  int Count(COLORREF colour, double x0, double y0, double x1, double y1) {
    auto near = [colour](COLORREF c) {
      if (colour != kText) return c == colour;
      return GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60;
    };
    int n = 0;
    for (long px = std::lround(10 * x0); px <= std::lround(10 * x1); ++px)
      for (long py = std::lround(10 * (10 - y1)); py <= std::lround(10 * (10 - y0)); ++py)
        n += near(dc.GetPixel(static_cast<int>(px), static_cast<int>(py)));
    return n;
  }

  ShapeChart chart;
  CTqShapeGUIData data;
  CTqShapeOverlay overlay;
  CTqImage image;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

}  // namespace

TEST_F(ShapeScene, HighlightedRecordsAreFilledRedTheOthersHollow) {
  struct Case {
    const char* name;
    void (*attribute)(CTqShape&);
    const char* active;
    bool red;
  };
  const Case cases[] = {
      {"integer equal", [](CTqShape& s) { s.SetAttribute(12); }, "12", true},
      {"integer other", [](CTqShape& s) { s.SetAttribute(13); }, "12", false},
      {"double as %f", [](CTqShape& s) { s.SetAttribute(12.0); }, "12.000000", true},
      {"double short", [](CTqShape& s) { s.SetAttribute(12.0); }, "12", false},
      {"string without trailing blanks", [](CTqShape& s) { s.SetAttribute(CString("Bay  ")); }, "Bay", true},
      {"string case matters", [](CTqShape& s) { s.SetAttribute(CString("Bay")); }, "bay", false},
      {"blank string as one blank", [](CTqShape& s) { s.SetAttribute(CString("   ")); }, " ", true},
      {"no attribute", [](CTqShape&) {}, "", false},
  };
  overlay.GetPolygonStyle()->SetDrawText(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.Empty();
    CTqShapePolygonGUI* shape = Rectangle(2, 2, 8, 8);
    c.attribute(*shape);
    data.GetData().push_back(shape);
    overlay.ColourActiveShapes(c.active, 1);
    Draw();
    EXPECT_EQ(At(5, 5), c.red ? kRed : kCanvas);
    EXPECT_EQ(At(2, 5), RGB(0, 0, 0));  // the outline in the style's colour
  }
  overlay.ColourActiveShapes(0);  // the text stays, the style's white fill returns
  Draw();
  EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(ShapeScene, ADoubleAttributeMatchesItsDecimalPointUnderADecimalCommaLocale) {
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  overlay.GetPolygonStyle()->SetDrawText(0);
  CTqShapePolygonGUI* shape = Rectangle(2, 2, 8, 8);
  shape->SetAttribute(12.5);
  data.GetData().push_back(shape);
  overlay.ColourActiveShapes("12.500000", 1);
  Draw();
  EXPECT_EQ(At(5, 5), kRed);
}

TEST_F(ShapeScene, TheFirstRecordsStyleDecidesWhetherAnythingIsDrawn) {
  data.GetData().push_back(new CTqShapePointGUI);
  data.GetData().push_back(Rectangle(2, 2, 8, 8));
  overlay.GetPointStyle()->SetDisplayOn(0);
  Draw();
  EXPECT_EQ(At(5, 5), kCanvas);
  EXPECT_EQ(At(2, 5), kCanvas);
  overlay.GetPointStyle()->SetDisplayOn(1);
  overlay.GetPointStyle()->SetDrawText(0);
  Draw();
  EXPECT_EQ(At(5, 5), kWhite);  // the polygon drawn with the point settings' DC
}

TEST_F(ShapeScene, PolygonLabelsFromAnAttributeColumnWhereTheyFit) {
  const std::string base = tqshape::TempBase("labels");
  ASSERT_TRUE(tqshape::WriteShapefile(base, SHPT_POLYGON,
                                      {{{1, 1, 19, 19, 1}, {1, 9, 9, 1, 1}, {}, {0}},
                                       {{0.2, 0.2, 0.6, 0.6, 0.2}, {0.2, 9.8, 9.8, 0.2, 0.2}, {}, {0}}},
                                      {{"NAME", FTString, 20, 0, {"Harbour Basin", "Narrow"}}}));
  ASSERT_EQ(data.ReadShapeAndDbfFile((base + ".shp").c_str(), "NAME"), 1);
  CTqShapePolygonPresentation* style = overlay.GetPolygonStyle();
  style->SetTextColorStyle(1);
  style->SetTextColor(kText);
  Draw();
  EXPECT_GT(Count(kText, 3, 3, 17, 7), 20);  // the label about the big polygon's centre
  EXPECT_EQ(Count(kText, 0, 0, 1, 10), 0);   // none in the narrow one, which is drawn
  EXPECT_EQ(At(0.4, 5), kWhite);
  style->SetDrawText(0);
  Draw();
  EXPECT_EQ(Count(kText, 0, 0, 20, 10), 0);
}

TEST_F(ShapeScene, PointLabelsFollowTheSymbol) {
  auto* labelled = new CTqShapePointGUI;
  labelled->Add(CTqPoint(3, 5));
  labelled->SetAttribute(42);
  data.GetData().push_back(labelled);
  auto* bare = new CTqShapePointGUI;
  bare->Add(CTqPoint(3, 2));
  data.GetData().push_back(bare);
  CTqShapePointPresentation* style = overlay.GetPointStyle();
  style->SetTextColorStyle(1);
  style->SetTextColor(kText);
  style->SetSizeIn_mm(3.0f);
  Draw();
  EXPECT_EQ(At(3, 5), kWhite);                 // the white-filled symbol
  EXPECT_GT(Count(kText, 3.5, 4, 10, 7), 10);  // "42" to its right
  EXPECT_EQ(Count(kText, 0, 0, 20, 3.5), 0);   // the point without attribute writes only blanks
  EXPECT_EQ(At(3, 2), kWhite);
  EXPECT_FALSE(CTqShapePointGUI::_pointLeadingSpace.IsEmpty());
}

TEST_F(ShapeScene, PolylineLabelsLieAlongTheLine) {
  auto* line = new CTqShapePolylineGUI;
  for (double x : {1.0, 19.0}) line->Add(CTqPoint(x, 5));
  line->SetAttribute(CString("Canal"));
  data.GetData().push_back(line);
  CTqShapePolygonPresentation* style = overlay.GetPolylineStyle();
  style->SetTextColorStyle(1);
  style->SetTextColor(kText);
  Draw();
  EXPECT_EQ(At(10, 5), RGB(0, 0, 0));
  EXPECT_GT(Count(kText, 1, 5, 19, 8), 10);  // above the line (bottom-left alignment)

  // A line with vertices that are not numbers has no place for its label.
  auto* broken = new CTqShapePolylineGUI;
  const double nan = std::nan("");
  for (const CTqPoint& p : {CTqPoint(2, 2), CTqPoint(3, nan), CTqPoint(nan, nan)}) broken->Add(p);
  broken->SetAttribute(CString("Broken"));
  data.GetData().push_back(broken);
  Draw();
  EXPECT_GT(Count(kText, 1, 5, 19, 8), 10);
}

// A line drawn from east to west, and rings walked either way from every
// vertex: each label reads upright on the device (its font turned at most
// 90 degrees either way), and a label turned round still lies along its
// stretch, above the line.
TEST_F(ShapeScene, LineAndRingLabelsReadUpright) {
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, 1.0);
  auto* west = new CTqShapePolylineGUI;
  for (double x : {19.0, 1.0}) west->Add(CTqPoint(x, 5));
  west->SetAttribute(CString("West"));
  data.GetData().push_back(west);
  CTqShapePolygonPresentation* style = overlay.GetPolylineStyle();
  style->SetTextColorStyle(1);
  style->SetTextColor(kText);
  Draw();
  EXPECT_GT(Count(kText, 1, 5.2, 19, 8), 10);
  EXPECT_EQ(Count(kText, 1, 2, 19, 4.8), 0);

  // Rings of twelve vertices about (10, 5), radius 4, from each vertex, either way round.
  auto ring = [](int first, int way, const std::string& name) {
    auto* shape = new CTqShapePolylineGUI;
    for (int i = 0; i <= 12; ++i) {
      const double a = (first + way * i) * 3.14159265358979 / 6;
      shape->Add(CTqPoint(10 + 4 * std::cos(a), 5 + 4 * std::sin(a)));
    }
    shape->SetAttribute(CString(name.c_str()));
    return shape;
  };
  std::vector<std::string> names;
  for (int first = 0; first < 12; ++first)
    for (int way : {1, -1}) {
      names.push_back("Holm " + std::to_string(first) + (way > 0 ? "+" : "-"));
      data.GetData().push_back(ring(first, way, names.back()));
    }
  TqRecordingDC recording(201, 101);
  overlay.SetShapeData(&data);
  overlay.Draw(&recording);
  for (const std::string& name : names) ASSERT_NE(recording.Find(name), nullptr) << name;
  ASSERT_NE(recording.Find("West"), nullptr);
  for (const TqWrittenText& t : recording.m_texts)
    EXPECT_LE(std::abs(std::remainder(t.escapement / 10.0, 360.0)), 90.0) << t.text;

  // Each ring alone: its text lies along the ring, within a text's height
  // (about 1.3 units) of it. A text turned round without its alignment
  // mirrored runs off the stretch, along the tangent, out to about
  // sqrt(4^2 + its length^2) from the centre.
  for (int first = 0; first < 12; ++first)
    for (int way : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "ring from vertex " << first << (way > 0 ? " +" : " -"));
      CTqShapeGUIData alone;
      alone.GetData().push_back(ring(first, way, "Holm"));
      Clear();
      overlay.SetShapeData(&alone);
      overlay.Draw(&dc);
      int ink = 0;
      double farthest = 0.0;
      for (int px = 0; px < 201; ++px)
        for (int py = 0; py < 101; ++py) {
          const COLORREF c = dc.GetPixel(px, py);
          if (!(GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60)) continue;
          ++ink;
          farthest = std::max(farthest, std::hypot(px / 10.0 - 10, (10 - py / 10.0) - 5));
        }
      EXPECT_GT(ink, 10) << "the label is drawn";
      EXPECT_LT(farthest, 4 + 1.6) << "the label lies along its ring";
      overlay.SetShapeData(&data);
    }
}

TEST_F(ShapeScene, SettingDataMarksItValid) {
  CTqShapeOverlay fresh(1.0f, kText);
  EXPECT_EQ(fresh.IsDataValid(), 0);
  EXPECT_EQ(fresh.GetOverlayType(), "Shape Overlay");
  EXPECT_EQ(fresh.GetActiveStyle(), nullptr);
  EXPECT_EQ(fresh.GetPointStyle()->GetColor(), kText);
  EXPECT_EQ(fresh.GetPolylineStyle()->GetTextColor(), kText);
  EXPECT_FLOAT_EQ(fresh.GetPolygonStyle()->GetThicknessIn_mm(), 1.0f);
  EXPECT_EQ(fresh.SetShapeData(&data), nullptr);
  EXPECT_EQ(fresh.IsDataValid(), 1);
  data.GetData().push_back(Rectangle<CTqShapePolylineGUI>(1, 1, 2, 2));
  EXPECT_EQ(fresh.GetActiveStyle(), fresh.GetPolylineStyle());
  EXPECT_EQ(fresh.SetShapeData(nullptr), &data);
  EXPECT_EQ(fresh.IsDataValid(), 0);
  fresh.Draw(&dc);  // without data: nothing, no crash
}
