/*
 * Checks how the scatter and XYZ overlays turn point files and settings into symbols, lines,
 * labels and annotations. Two probes derive from the overlays and override their drawing calls, so
 * a test either reads pixels back from the canvas with At or compares the calls a probe recorded.
 * Table-driven tests run their cases on one overlay, so settings and recordings carry over until
 * they are set or cleared again. The overlay is handed pointers to data that belongs to the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "TqChart/features/TqScatterOverlay.h"
#include "TqChart/features/TqXYZOverlay.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/tests/TqMeshChart.h"
#include "TqFeatureCanvas.h"
#include "TqPointFiles.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

const COLORREF kLine = RGB(0, 0, 0);

using tqfeatures::Canvas;

// ---- scatter points

class ScatterProbe : public CTqScatterOverlay {
 public:
  using CTqOverlay::DrawTextA;
  // Records the text and its place instead of drawing, and answers 1. The using declaration above
  // keeps the base overloads visible, which this override would otherwise hide.
  int DrawTextA(CDC*, double x, double y, const CString& text, int) override {
    texts.push_back(text);
    at.push_back({x, y});
    return 1;
  }
  // A text's vertical centre offset of its own, so that a label's place shows it.
  double GetTextVerticalCenterOffset(CDC*) override { return kOffset; }
  static constexpr double kOffset = 1.25;
  // Entry i here and entry i of at come from the same call, so the two are cleared together.
  std::vector<CString> texts;
  std::vector<CTqPoint> at;
};

using ScatterCanvas = Canvas<ScatterProbe>;

// The values 5, 15 and 25 are expected in the palette classes 0, 1 and 2, each sampled at the
// centre of its symbol.
TEST_F(ScatterCanvas, SymbolsTakeThePaletteColourOfTheirValue) {
  CTqScatterData data;
  const double x[] = {8, 20, 32}, y[] = {20, 20, 20}, z[] = {5, 15, 25};
  data.SetData(x, y, z, 3);
  overlay.GetPointStyle()->SetSizeIn_mm(2.0f);
  // The setter hands back the data held before: null on this first call, &data when the pointer is
  // cleared at the end.
  EXPECT_EQ(overlay.SetScatterData(&data), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
  struct Case {
    CTqScatterOverlay::EScatterDisplay type;
    COLORREF at[3];
  } cases[] = {
      {CTqScatterOverlay::E_FRAME_POINTS, {tqmesh::kClass[0], tqmesh::kClass[1], tqmesh::kClass[2]}},
      {CTqScatterOverlay::E_FRAMELESS_POINTS, {tqmesh::kClass[0], tqmesh::kClass[1], tqmesh::kClass[2]}},
      // The point style's own fill: white.
      {CTqScatterOverlay::E_CUSTOM_POINTS, {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)}},
      {static_cast<CTqScatterOverlay::EScatterDisplay>(7),
       {tqmesh::kCanvas, tqmesh::kCanvas, tqmesh::kCanvas}},
  };
  // Each type starts from an empty canvas; otherwise the symbols of the case before would remain,
  // and the type value 7, which must draw nothing, would seem to draw.
  for (const Case& c : cases) {
    Clear();
    overlay.SetDisplayType(c.type);
    overlay.Draw(&dc);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(x[i], 20), c.at[i]) << c.type << " point " << i;
    EXPECT_EQ(At(1, 39), tqmesh::kCanvas) << c.type;
  }
  EXPECT_EQ(overlay.SetScatterData(nullptr), &data);
  EXPECT_EQ(overlay.IsDataValid(), 0);
}

// Labels follow the data set as a whole. Without any text in the file the value is printed, as
// %.4g would: 1234.4 gives 1234 and 100000 gives 1e+05. Once one point has a text, a point without
// one gets an empty label, so 20 20 2 does not show its 2.
TEST_F(ScatterCanvas, LabelsAreTheTextElseTheShorterValue) {
  tqpoints::TempDir dir;
  CTqScatterData values, texts;
  ASSERT_EQ(values.ReadXYZfromTextFile(dir.Plain("v.txt", "10 10 1234.4\n20 20 0.5\n30 30 100000\n").c_str()),
            1);
  ASSERT_EQ(texts.ReadXYZfromTextFile(dir.Plain("t.txt", "10 10 1 Pier\n20 20 2\n99 99 3 Outside\n").c_str()),
            1);
  overlay.SetDisplayType(CTqScatterOverlay::E_LABELLED_POINTS);
  // Each label stands beside its point: at (x, y minus the text's vertical centre offset).
  struct Case {
    CTqScatterData* data;
    std::vector<std::string> labels;
    std::vector<CTqPoint> points;
  } cases[] = {{&values, {"1234", "0.5", "1e+05"}, {{10, 10}, {20, 20}, {30, 30}}},
               {&texts, {"Pier", ""}, {{10, 10}, {20, 20}}}};
  for (const Case& c : cases) {
    overlay.texts.clear();
    overlay.at.clear();
    overlay.SetScatterData(c.data);
    overlay.Draw(&dc);
    ASSERT_EQ(overlay.texts.size(), c.labels.size()) << "only points in the view are labelled";
    for (size_t i = 0; i < c.labels.size(); ++i) {
      // A copy, as Trim changes the string in place; the leading blank has to be checked before it
      // is trimmed off.
      CString label = overlay.texts[i];
      EXPECT_EQ(label.Left(1), CString(" ")) << "blanks as wide as the symbol come first";
      EXPECT_EQ(label.Trim(), CString(c.labels[i].c_str()));
      EXPECT_EQ(overlay.at[i], CTqPoint(c.points[i].x, c.points[i].y - ScatterProbe::kOffset)) << i;
    }
  }
}

// ---- XYZ lines and points

class XYZProbe : public CTqXYZOverlay {
 public:
  using CTqOverlay::DrawPoint;
  using CTqOverlay::DrawTextList;
  using CTqXYZOverlay::GetPointAngle;
  // Logs the x of each symbol, then either stops there with 1 or passes the call on to the
  // overlay's own drawing. Tests that compare pixels leave record off.
  int DrawPoint(CDC* dc, double x, double y, float sizeMm, EPointType type, int clip) override {
    drawn.push_back(x);
    return record ? 1 : CTqXYZOverlay::DrawPoint(dc, x, y, sizeMm, type, clip);
  }
  int DrawTextList(CDC*, double x, double, const std::list<CString>& texts, int, int) override {
    annotated.push_back(x);
    blocks.push_back(texts);
    return 1;
  }
  bool record = false;
  std::vector<double> drawn;
  std::vector<double> annotated;
  std::vector<std::list<CString>> blocks;
};

using XYZCanvas = Canvas<XYZProbe>;

// Reads the text through a file into a new object, which the caller owns. The running number keeps
// file names apart when one test reads several texts. The check is an EXPECT because a fatal
// assertion cannot be used in a function that returns a value.
CTqXYZData* Read(const tqpoints::TempDir& dir, const char* text) {
  static int n = 0;
  auto* data = new CTqXYZData;
  EXPECT_EQ(data->ReadXYZfromTextFile(dir.Plain(std::to_string(n++) + ".xyz", text).c_str()), 1);
  return data;
}

// In a connectivity column 1 starts or continues a line and 0 ends it. In the first case the rows
// 1, 0 join 5,10 to 15,10, and the rows 1, 1, 0 join the next three points, so nothing crosses
// 10,15 between them. In the second case the value 2 does not close the line from 5,30, and
// without a closing 0 it is not drawn.
TEST_F(XYZCanvas, TheConnectivityColumnCutsTheLines) {
  tqpoints::TempDir dir;
  overlay.GetLineStyle()->SetDisplayOn(1);
  overlay.GetPointStyle()->SetDisplayOn(0);
  // A place to sample and whether a line must cross it. For the joined points 5,10, 15,10 and
  // 15,30 the place 10,20 is the middle of a closing edge, which must not appear.
  struct Probe {
    double x, y;
    bool line;
  };
  struct Case {
    const char* what;
    CTqXYZOverlay::EFileColumnOrder order;
    const char* text;
    std::vector<Probe> probes;
  } cases[] = {
      {"1 0 1 1 0: two lines of two and three points",
       CTqXYZOverlay::E_XYZC,
       "5 10 0 1\n15 10 0 0\n5 20 0 1\n15 20 0 1\n25 30 0 0\n",
       {{10, 10, true}, {10, 15, false}, {10, 20, true}, {20, 25, true}}},
      {"a second 0 is ignored, a line never closed is not drawn",
       CTqXYZOverlay::E_XYC,
       "5 10 1\n15 10 0\n25 10 0\n5 30 1\n15 30 2\n",
       {{10, 10, true}, {20, 10, false}, {10, 30, false}}},
      {"0 0 first draws nothing", CTqXYZOverlay::E_XYZC, "5 10 0 0\n15 10 0 0\n", {{10, 10, false}}},
      {"column order 0 joins every point",
       CTqXYZOverlay::E_XYZ,
       "5 10 0\n15 10 1\n15 30 0\n",
       {{10, 10, true}, {15, 20, true}, {10, 20, false}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTqXYZData> data(Read(dir, c.text));
    overlay.SetData(data.get());
    overlay.SetFileColumnOrder(c.order);
    Clear();
    overlay.Draw(&dc);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(At(p.x, p.y) == kLine, p.line) << c.what << " at " << p.x << ", " << p.y;
    }
  }
  overlay.SetData(nullptr);
}

// The points form a right-angled triangle. The edge from 35,5 to 35,35 crosses 35,20 in both
// modes; the edge back from 35,35 to 5,5 crosses 20,20 and exists in polygon mode alone.
TEST_F(XYZCanvas, APolygonIsClosedWhereAPolylineIsNot) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "5 5 0\n35 5 0\n35 35 0\n"));
  overlay.SetData(data.get());
  overlay.GetLineStyle()->SetDisplayOn(1);
  overlay.GetPointStyle()->SetDisplayOn(0);
  for (int polygon : {0, 1}) {
    Clear();
    overlay.SetPolygonMode(polygon);
    overlay.Draw(&dc);
    EXPECT_EQ(At(35, 20), kLine) << polygon;
    EXPECT_EQ(At(20, 20) == kLine, polygon == 1) << "the closing edge, polygon mode " << polygon;
  }
  // The fixture's overlay outlives the data of this test, so it lets go of the pointer while the
  // data still exists.
  overlay.SetData(nullptr);
}

// The third column rises 5, 15, 25 where the fourth falls 25, 15, 5, so changing the column order
// swaps the colours of the outer points and leaves the middle one. With the palette off the value
// no longer matters.
TEST_F(XYZCanvas, PointsTakeTheColourOfTheirValueColumn) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "6 20 5 25\n20 20 15 15\n34 20 25 5\n"));
  overlay.SetData(data.get());
  overlay.GetPointStyle()->SetSizeIn_mm(1.0f);
  struct Case {
    CTqXYZOverlay::EFileColumnOrder order;
    int palette;
    COLORREF at6, at20, at34;
  } cases[] = {
      {CTqXYZOverlay::E_XYZ, 1, tqmesh::kClass[0], tqmesh::kClass[1], tqmesh::kClass[2]},
      {CTqXYZOverlay::E_XYC_VALUE, 1, tqmesh::kClass[2], tqmesh::kClass[1], tqmesh::kClass[0]},
      {CTqXYZOverlay::E_XYZ, 0, kLine, kLine, kLine},  // the point style's colour
  };
  for (const Case& c : cases) {
    Clear();
    overlay.SetFileColumnOrder(c.order);
    overlay.EnablePalette(c.palette);
    overlay.Draw(&dc);
    EXPECT_EQ(At(6, 20), c.at6) << c.order << " " << c.palette;
    EXPECT_EQ(At(20, 20), c.at20) << c.order << " " << c.palette;
    EXPECT_EQ(At(34, 20), c.at34) << c.order << " " << c.palette;
    EXPECT_EQ(At(13, 20), tqmesh::kCanvas) << c.order << " " << c.palette;
  }
  overlay.SetData(nullptr);
}

// The first row has the delete value -1e-35 as its value, the second as its x coordinate; the
// third is complete and takes the class of its value 5.
TEST_F(XYZCanvas, DeleteValuesAreNotDrawn) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "10 20 -1e-35\n-1e-35 20 5\n30 20 5\n"));
  overlay.SetData(data.get());
  overlay.Draw(&dc);
  EXPECT_EQ(At(10, 20), tqmesh::kCanvas) << "a value equal to the delete value";
  EXPECT_EQ(At(30, 20), tqmesh::kClass[0]);
  overlay.SetData(nullptr);
}

// With 25 points in view and a threshold of 10 the step is 25 / 10 = 2.5. The first point is
// drawn, then the one at which each multiple of 2.5 is reached: 3, 5, 8, 10 up to 25, which makes
// 11 symbols. Reverse order counts the same positions from the end, so position 3 is the point 23.
// A threshold of 30 is not exceeded, and the frequency of 5 alone gives 1, 6, 11, 16, 21.
TEST_F(XYZCanvas, ThinningDrawsAboutTheThresholdEvenlyOverTheVisitedPoints) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += std::to_string(i) + " 20 1\n";
  // Counted, it would raise the step to 26 / 10 = 2.6 and shift the points drawn.
  text += "100 20 1\n";  // outside the view: not counted
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, text.c_str()));
  overlay.SetData(data.get());
  overlay.record = true;
  struct Case {
    ULONG threshold;
    int frequency;
    CTqXYZOverlay::EPointDrawingOrder order;
    std::vector<double> drawn;
  } cases[] = {
      {10, 1, CTqXYZOverlay::E_ORDER_FILE, {1, 3, 5, 8, 10, 13, 15, 18, 20, 23, 25}},
      {10, 1, CTqXYZOverlay::E_ORDER_REVERSE, {25, 23, 21, 18, 16, 13, 11, 8, 6, 3, 1}},
      {30, 5, CTqXYZOverlay::E_ORDER_FILE, {1, 6, 11, 16, 21}},
  };
  for (const Case& c : cases) {
    overlay.drawn.clear();
    overlay.SetVisiblePointsThreshold(c.threshold);
    overlay.SetPointFrequency(c.frequency);
    overlay.SetDrawingOrder(c.order);
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.drawn, c.drawn) << c.threshold << " " << c.frequency << " " << c.order;
  }
  overlay.SetPointFrequency(1);
  overlay.SetDrawingOrder(CTqXYZOverlay::E_ORDER_FILE);
  overlay.SetVisiblePointsThreshold(0);
  overlay.drawn.clear();
  overlay.Draw(&dc);
  EXPECT_EQ(overlay.drawn.size(), 25u) << "threshold 0: every point in the view";
  overlay.SetData(nullptr);
}

TEST_F(XYZCanvas, AnnotationsAreBlocksBesideThePointsInTheView) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "10 20 12.5 3\n200 20 1 1\n"));
  overlay.SetData(data.get());
  overlay.record = true;
  // The last argument is the column the value is taken from: 2 gives the z value 12.5, 0 gives the
  // x coordinate 10. The middle one is the label.
  const CTqXYZOverlay::CAnnotation onZ("", "Depth", 2), onX("", "East", 0);
  struct Case {
    CTqXYZOverlay::EAnnotationType type;
    int units;
    std::vector<CTqXYZOverlay::CAnnotation> annotations;
    std::vector<std::string> lines;
  } cases[] = {
      {CTqXYZOverlay::E_ANNOTATION_VALUE, 1, {onZ}, {"12.500000 [m]"}},
      {CTqXYZOverlay::E_ANNOTATION_LABEL_VALUE, 0, {onZ}, {"Depth = 12.500000"}},
      {CTqXYZOverlay::E_ANNOTATION_LABEL_VALUE,
       1,
       {onZ, onX},
       {"Depth = 12.500000 [m]", "East = 10.000000 [m]"}},
      {static_cast<CTqXYZOverlay::EAnnotationType>(5), 1, {onZ}, {""}},
      {CTqXYZOverlay::E_ANNOTATION_NONE, 1, {onZ}, {}},
  };
  for (const Case& c : cases) {
    overlay.blocks.clear();
    overlay.annotated.clear();
    overlay.SetAnnotationParameters(c.type, c.units, CTqXYZOverlay::E_ANNOTATION_ALIGNED,
                                    CTqChart::E_TEXTLIST_CENTER, RGB(0, 0, 255));
    overlay.SetAnnotations(c.annotations);
    overlay.Draw(&dc);
    if (c.lines.empty()) {
      EXPECT_TRUE(overlay.blocks.empty()) << "type 0 draws no text";
      continue;
    }
    ASSERT_EQ(overlay.blocks.size(), 1u) << "the point outside the view has no annotation";
    EXPECT_EQ(overlay.annotated[0], 10) << "placed at its point";
    ASSERT_EQ(overlay.blocks[0].size(), c.lines.size());
    size_t i = 0;
    for (CString line : overlay.blocks[0]) {
      EXPECT_EQ(line.Left(1), CString(" ")) << "the block starts right of the symbol";
      EXPECT_EQ(line.Trim(), CString(c.lines[i++].c_str())) << c.type;
    }
  }
  // The last case drew no text, yet its annotation is still held: the type none does not clear the
  // list.
  std::vector<CTqXYZOverlay::CAnnotation> back;
  overlay.GetAnnotations(back);
  EXPECT_EQ(back.size(), 1u);
  overlay.SetData(nullptr);
}

TEST_F(XYZCanvas, UnitTextsFollowTheColumnOrderAtTheTimeTheyAreSet) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "10 20 12.5 3\n"));
  overlay.SetData(data.get());
  overlay.record = true;
  overlay.SetAnnotationParameters(CTqXYZOverlay::E_ANNOTATION_VALUE, 1, CTqXYZOverlay::E_ANNOTATION_ALIGNED,
                                  CTqChart::E_TEXTLIST_CENTER, 0);
  // The order of these three calls matters. The annotation on column 3 is set while that column
  // holds the value and so gets the unit [m]; E_XYZ then makes it the connectivity, but the text
  // keeps its unit.
  overlay.SetFileColumnOrder(CTqXYZOverlay::E_XYC_VALUE);
  overlay.SetAnnotations({CTqXYZOverlay::CAnnotation("", "", 3)});
  overlay.SetFileColumnOrder(CTqXYZOverlay::E_XYZ);
  overlay.Draw(&dc);
  ASSERT_EQ(overlay.blocks.size(), 1u);
  CString line = overlay.blocks[0].front();
  EXPECT_EQ(line.Trim(), CString("3.000000 [m]")) << "the fourth value kept the unit of the value column";
  overlay.SetData(nullptr);
}

TEST(XYZOverlay, SettingsAndTheirBounds) {
  CTqXYZOverlay overlay;
  EXPECT_EQ(overlay.GetOverlayType(), "XYZ Overlay");
  EXPECT_EQ(overlay.GetZMin(), 0);
  overlay.SetPointFrequency(3);
  // Values outside 1 to 1000000 are ignored, not clamped, so the 3 set before stays.
  for (int rejected : {0, -1, 1000001}) overlay.SetPointFrequency(rejected);
  EXPECT_EQ(overlay.GetPointFrequency(), 3);
  overlay.SetPointFrequency(1000000);
  EXPECT_EQ(overlay.GetPointFrequency(), 1000000);

  struct Case {
    CTqXYZOverlay::EFileColumnOrder order;
    const char* column2;
    const char* column3;
  } cases[] = {{CTqXYZOverlay::E_XYZ, "z coordinate", "connectivity"},
               {CTqXYZOverlay::E_XYC, "connectivity", "z coordinate"},
               {CTqXYZOverlay::E_XYZC, "z coordinate", "connectivity"},
               {CTqXYZOverlay::E_XYC_VALUE, "connectivity", "z coordinate"}};
  for (const Case& c : cases) {
    overlay.SetFileColumnOrder(c.order);
    EXPECT_EQ(overlay.GetVariableText(CTqXYZOverlay::E_TEXT_LONG, 2), CString(c.column2)) << c.order;
    EXPECT_EQ(overlay.GetVariableText(CTqXYZOverlay::E_TEXT_LONG, 3), CString(c.column3)) << c.order;
  }
  // The loop ends with E_XYC_VALUE, where column 2 is the connectivity. The label belongs to that
  // descriptor and not to the position, so it turns up at column 3 under E_XYZ.
  overlay.SetVariableText(CTqXYZOverlay::E_TEXT_LABEL, 2, "Level");  // order 3: the fourth descriptor
  overlay.SetFileColumnOrder(CTqXYZOverlay::E_XYZ);
  EXPECT_EQ(overlay.GetVariableText(CTqXYZOverlay::E_TEXT_LABEL, 3), CString("Level"));
  EXPECT_EQ(overlay.GetVariableText(static_cast<CTqXYZOverlay::ETextType>(9), 0), CString(""));

  // Metafile properties are taken only while the symbol type is the metafile.
  overlay.SetEnhancedMetafileProperties("symbol.emf", CTqEnhancedMetafile::E_CENTER, 0.5f, 0.5f);
  CString file = "unchanged";
  CTqEnhancedMetafile::EAlignType alignment = CTqEnhancedMetafile::E_TOP_LEFT;
  float px = 0, py = 0;
  overlay.GetEnhancedMetafileProperties(file, alignment, px, py);
  EXPECT_EQ(file, CString(""));
}

// Changing the column order is enough to move the range from the third column to the fourth,
// without setting the data again.
TEST(XYZOverlay, ZRangeFollowsTheValueColumn) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "1 2 3 40\n4 5 6 -40\n"));
  CTqXYZOverlay overlay;
  overlay.SetData(data.get());
  EXPECT_EQ(overlay.GetZMin(), 3);
  EXPECT_EQ(overlay.GetZMax(), 6);
  overlay.SetFileColumnOrder(CTqXYZOverlay::E_XYC_VALUE);
  EXPECT_EQ(overlay.GetZMin(), -40);
  EXPECT_EQ(overlay.GetZMax(), 40);
}

// Every expected angle is the orientation plus the 10 degrees set with it. For the middle point
// the direction runs from 0,0 to 3,1, and atan(1/3) is 18.43 degrees. In reverse the first point
// comes last, so its direction runs from 1,1 back to 0,0, which is -135. E_ORIENT_VALUE takes the
// point's z, here 60.
TEST_F(XYZCanvas, MetafileAnglesFollowTheNeighboursInDrawingOrder) {
  tqpoints::TempDir dir;
  std::unique_ptr<CTqXYZData> data(Read(dir, "0 0 30\n1 1 60\n3 1 90\n"));
  const std::vector<CTqZCPoint>& points = *data->GetData();
  const CTqMapProjection projection(CTqMapProjection::IDtoProjectionString(1));
  struct Case {
    CTqXYZOverlay::EPointOrientationType type;
    int reverse;
    size_t at;
    double angle;
  } cases[] = {
      {CTqXYZOverlay::E_ORIENT_LINE, 0, 0, 45 + 10},  // first: to the point after
      {CTqXYZOverlay::E_ORIENT_LINE, 0, 1,
       18.434948822922010 + 10},                     // from the point before to the one after
      {CTqXYZOverlay::E_ORIENT_LINE, 0, 2, 0 + 10},  // last: from the point before
      {CTqXYZOverlay::E_ORIENT_LINE, 1, 0, -135 + 10},
      {CTqXYZOverlay::E_ORIENT_VALUE, 0, 1, 60 + 10},
      {CTqXYZOverlay::E_ORIENT_FIXED, 0, 1, 10},
      {CTqXYZOverlay::E_ORIENT_CONVERGENCE, 0, 1, 10},  // none in plain coordinates
  };
  for (const Case& c : cases) {
    overlay.SetEnhancedMetafileOrientation(c.type, 10);
    EXPECT_NEAR(overlay.GetPointAngle(points, c.at, projection, c.reverse), c.angle, 1e-9)
        << c.type << " " << c.reverse << " " << c.at;
  }
  const std::vector<CTqZCPoint> lone(1, points[1]);
  overlay.SetEnhancedMetafileOrientation(CTqXYZOverlay::E_ORIENT_LINE, 10);
  EXPECT_NEAR(overlay.GetPointAngle(lone, 0, projection, 0), 10, 1e-9);
}

}  // namespace

namespace {

// A file whose data area spans 1.5e30 drawn as a host draws it, with symbols
// sized in world units: the mapping gave no finite symbol size.
TEST(XYZOverlay, SymbolsOfWorldSizeOverAHugeAreaDrawWithoutAnUndefinedSize) {
  tqpoints::TempDir dir;
  CTqXYZData data;
  ASSERT_EQ(
      data.ReadXYZfromTextFile(dir.Plain("huge.xyz", "1033333333/*TESQ*/ head3333333er\n1.5e30 -00").c_str()),
      1);
  CTqRectangle area;
  data.GetDataArea(area);
  CTqChart chart;
  chart.Create(nullptr, CTqChart::E_XY_PLOT, area.x0, area.y0, area.x1, area.y1, CString("x"), CString("y"),
               0, 0);
  CTqXYZOverlay overlay;
  overlay.CreateAutoScaledRainbowPalette();
  overlay.SetData(&data);
  overlay.EnableFixedSize(0);
  overlay.SetAnnotationParameters(CTqXYZOverlay::E_ANNOTATION_LABEL_VALUE, 0,
                                  CTqXYZOverlay::E_ANNOTATION_FREE, CTqChart::E_TEXTLIST_TOP, 0);
  overlay.SetAnnotations({CTqXYZOverlay::CAnnotation("", "z", 2)});
  chart.AddOverlay(&overlay);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 64, 48);
  CBitmap* old = dc.SelectObject(&bitmap);
  // The mapping of the huge area onto 64 by 48 pixels gives the symbols their size. No pixel is
  // compared afterwards; both draws just have to finish.
  chart.OnSize(&dc, 0, 64, 48);
  chart.Draw(&dc);
  overlay.SetScaleFactor(std::nan(""));
  chart.Draw(&dc);
  dc.SelectObject(old);
  // overlay is declared after chart and so destroyed first; the chart must not hold it by then.
  chart.RemoveOverlay(&overlay);
}

}  // namespace
