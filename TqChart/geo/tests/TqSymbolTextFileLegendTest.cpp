// The symbol, text and file legends: samples and texts probed in pixels, sizes,
// and the text legend's style section in parameter files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "TqChart/geo/TqFileLegendOverlay.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "TqChart/geo/TqTextLegendOverlay.h"
#include "TqLegendScene.h"
#include "platform/core/tests/TestTemp.h"
#include "suite/pset2004/pset2004.h"

namespace {

using namespace tqlegendtest;

// One heading line above the entries.
CRect EntryBox(const SDigitMeasures& m, CPoint origin, int j) {
  const int top = origin.y + m.b + j * m.e;
  return CRect(origin.x, top, origin.x + 2 * m.a, top + m.b);
}

// Two point symbols a quarter in from each end of the box, 0.8 mm whatever the
// presentation's size, and a line through the middle across the whole box.
TEST(TqSymbolLegendOverlayTest, SamplesFillTheirBoxes) {
  CTqPointPresentation point(CTqChartDef::E_SQUARE, 12.0f, CTqPointPresentation::E_POINT_COLOR_FILLED, "", "",
                             RGB(0, 0, 200), 1);
  CTqSegmentPresentation line(1, 0, "", "", RGB(200, 0, 0), 1);
  auto* legend = new CTqSymbolLegendOverlay("Stations", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->AddSymbol(&point, "Gauge");
  legend->AddSymbol(&line, "Coast line");
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  const SDigitMeasures m = scene.Digits(0.9);
  ASSERT_GT(m.a, 4);
  const CPoint origin = scene.Origin();

  const CRect p = EntryBox(m, origin, 0);
  const int q = p.Width() / 4, ymid = (p.top + p.bottom) / 2;
  EXPECT_TRUE(scene.Painted(p.left + q, ymid));
  EXPECT_TRUE(scene.Painted(p.right - q, ymid));
  EXPECT_FALSE(scene.Painted((p.left + p.right) / 2, ymid)) << "the presentation's own size was used";

  const CRect l = EntryBox(m, origin, 1);
  const int lmid = (l.top + l.bottom) / 2;
  for (int x = l.left; x < l.right; ++x) EXPECT_EQ(scene.DC()->GetPixel(x, lmid), RGB(200, 0, 0)) << x;
  EXPECT_FALSE(scene.Painted((l.left + l.right) / 2, lmid - 3));

  // Texts start after the boxes, one entry pitch apart.
  const int textX = origin.x + m.cx3 + 2 * m.a - 1;
  const CRect first = scene.PaintIn(textX, p.top, kWidth, p.top + m.a);
  const CRect second = scene.PaintIn(textX, l.top, kWidth, l.top + m.a);
  ASSERT_FALSE(first.IsRectEmpty());
  ASSERT_FALSE(second.IsRectEmpty());
  EXPECT_NEAR(first.left, second.left, 1);
  EXPECT_GT(second.Width(), first.Width());
}

TEST(TqSymbolLegendOverlayTest, EmptyLegendHasNoSizeAndDrawsNothing) {
  auto* legend =
      new CTqSymbolLegendOverlay("A heading that is not drawn", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  EXPECT_EQ(legend->GetOverlayWidth(scene.DC()), 0);
  EXPECT_EQ(legend->GetOverlayHeight(scene.DC()), 0);
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(0, 0));
}

// Copies own entries of their own: both legends draw, and each frees its own.
TEST(TqSymbolLegendOverlayTest, CopiesKeepTheirOwnEntries) {
  CTqSegmentPresentation line(1, 0, "", "", RGB(200, 0, 0), 1);
  CTqSymbolLegendOverlay original("Lines", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  original.AddSymbol(&line, "River");
  CTqSymbolLegendOverlay assigned;
  assigned.AddSymbol(&line, "replaced");
  assigned = original;
  auto* copy = new CTqSymbolLegendOverlay(original);
  original.Empty();
  LegendScene scene(copy);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  const SDigitMeasures m = scene.Digits(0.9);
  const CRect box = EntryBox(m, scene.Origin(), 0);
  EXPECT_EQ(scene.DC()->GetPixel(box.left + 1, (box.top + box.bottom) / 2), RGB(200, 0, 0));
  EXPECT_EQ(copy->GetOverlayHeight(scene.DC()) > 0, true);
}

TEST(TqTextLegendOverlayTest, VerticalLegendSwapsItsSides) {
  auto* legend = new CTqTextLegendOverlay();
  legend->SetString("Model run of the spring tide");
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  const CSize flat = scene.MeasuredSize(1.0);
  legend->SetDrawVertical(1);
  const CSize turned = scene.MeasuredSize(1.0);
  EXPECT_GT(flat.cx, flat.cy);
  EXPECT_EQ(turned, CSize(flat.cy, flat.cx));
  EXPECT_EQ(legend->GetOverlayType(), CString("Text Legend Overlay"));
}

struct SizeCase {
  const char* name;
  std::function<CTqAttachedOverlay*()> make;
  double fontScale;
};

// Every pixel a legend paints lies inside the size it reports to the chart,
// and the band the chart reserves for it holds that size inside the picture,
// so nothing is cut at the picture's edge.
TEST(TqLegendsTest, DrawingStaysInsideTheMeasuredSize) {
  static CTqPointPresentation point(CTqChartDef::E_CIRCLE, 2.0f, CTqPointPresentation::E_POINT_COLOR_FILLED,
                                    "", "", RGB(0, 120, 0), 1);
  const SizeCase cases[] = {
      {"symbol",
       [] {
         auto* l = new CTqSymbolLegendOverlay("Observation stations of the survey",
                                              CTqAttachedOverlay::E_RECT_RIGHT_OF);
         l->AddSymbol(&point, "Water level gauge (WWW)");
         l->AddSymbol(&point, "Wave buoy");
         return l;
       },
       0.9},
      {"text_right",
       [] {
         auto* l = new CTqTextLegendOverlay(CTqAttachedOverlay::E_RECT_RIGHT_OF);
         l->SetString("Simulation WWW of the harbour, scenario B");
         l->SetDrawVertical(1);
         return l;
       },
       1.0},
      {"text_below",
       [] {
         auto* l = new CTqTextLegendOverlay();
         l->SetString("Simulation WWW of the harbour");
         return l;
       },
       1.0},
      {"file_vertical",
       [] {
         auto* l = new CTqFileLegendOverlay();
         l->AddFileName("/data/runs/harbour/WWW_depth.grdu");
         l->AddFileName("/data/runs/harbour/levels.grdu");
         return l;
       },
       0.6},
      {"file_horizontal",
       [] {
         auto* l = new CTqFileLegendOverlay(CTqAttachedOverlay::E_RECT_RIGHT_OF);
         l->SetDrawVertical(0);
         l->AddFileName("/data/runs/WWW_depth.grdu");
         l->AddFileName("levels.grdu");
         return l;
       },
       0.6},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTqAttachedOverlay* legend = c.make();
    LegendScene scene(legend);
    ASSERT_TRUE(scene.Created());
    scene.Render();
    const CPoint origin = scene.Origin();
    const CSize size = scene.MeasuredSize(c.fontScale);
    ASSERT_GT(size.cx, 0);
    const bool right = legend->GetPosition() == CTqAttachedOverlay::E_RECT_RIGHT_OF;
    // The band beyond the plot area: right of it, or below it.
    const CRect band = right ? CRect(origin.x, 0, kWidth, kHeight) : CRect(0, origin.y, kWidth, kHeight);
    const CRect paint = scene.PaintIn(band.left, band.top, band.right, band.bottom);
    ASSERT_FALSE(paint.IsRectEmpty());
    // Axis labels may share the band below; the legend's own paint starts at its origin.
    EXPECT_GE(paint.left, right ? origin.x : 0);
    // One pixel of anti-aliasing below a descender, or past the last glyph's
    // advance width, is tolerated: the band ends inside the chart's margin.
    EXPECT_LE(paint.right, origin.x + size.cx);
    EXPECT_LE(paint.bottom, origin.y + size.cy);
    // The band the chart reserves holds the measured size within the picture.
    EXPECT_LE(origin.x + size.cx, kWidth);
    EXPECT_LE(origin.y + size.cy, kHeight);
  }
}

// Default alignment flags: horizontal names start at the left edge, vertical
// names end at the top edge; a new name grows the band at once.
TEST(TqFileLegendOverlayTest, NamesLineUpByTheAlignmentFlags) {
  for (const int vertical : {0, 1}) {
    SCOPED_TRACE(vertical);
    auto* legend = new CTqFileLegendOverlay(CTqAttachedOverlay::E_RECT_RIGHT_OF);
    legend->SetDrawVertical(vertical);
    LegendScene scene(legend);
    ASSERT_TRUE(scene.Created());
    scene.Render();
    EXPECT_EQ(legend->GetAttachedRectangle(), CSize(0, 0));
    legend->AddFileName("short.grdu");
    const CSize one = legend->GetAttachedRectangle();
    legend->AddFileName("a much longer file name.grdu");
    const CSize two = legend->GetAttachedRectangle();
    EXPECT_GT(vertical ? two.cx : two.cy, vertical ? one.cx : one.cy);
    EXPECT_GT(vertical ? two.cy : two.cx, vertical ? one.cy : one.cx);
    scene.Render();
    const CPoint origin = scene.Origin();
    const CRect paint = scene.PaintIn(origin.x, 0, kWidth, kHeight);
    ASSERT_FALSE(paint.IsRectEmpty());
    if (vertical)
      EXPECT_LE(paint.top - origin.y, 2);
    else
      EXPECT_LE(paint.left - origin.x, 2);
    legend->RemoveAllFileNames();
    EXPECT_EQ(legend->GetAttachedRectangle(), CSize(0, 0));
  }
}

class TqTextLegendStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }
  // Writes the builder to a file of its own and loads it.
  void* Load(void* builder, const std::string& name) {
    const std::string path = (folder / (name + ".pset")).string();
    EXPECT_EQ(psetWriteFile(builder, path.c_str()), 1);
    psetDeleteBuilder(builder);
    return psetLoadFile(path.c_str(), 0);
  }
  TestTempDir temp;  // the test's files, removed when it ends
  std::filesystem::path folder = temp.path();
};

TEST_F(TqTextLegendStyleTest, SectionRoundTrips) {
  struct Case {
    int display, order;
  };
  for (const Case c : {Case{0, -1}, Case{1, 3}}) {
    CTqTextLegendOverlayStyle style;
    style.SetDisplay(c.display);
    style.SetOverlayDrawingOrder(c.order);
    void* builder = psetCreateBuilder();
    style.WriteToPset(builder);
    void* file = Load(builder, "round-" + std::to_string(c.order));
    ASSERT_NE(file, nullptr);
    CTqTextLegendOverlayStyle read;
    read.SetDisplay(1 - c.display);
    read.SetOverlayDrawingOrder(7);
    EXPECT_EQ(read.ReadFromPset(file), 1);
    psetClose(file);
    EXPECT_EQ(read.GetDisplay(), c.display);
    EXPECT_EQ(read.GetOverlayDrawingOrder(), c.order);
  }
}

TEST_F(TqTextLegendStyleTest, MissingKeywordsAndSectionKeepValues) {
  void* builder = psetCreateBuilder();
  psetAddSection(builder, "Text_Legend_Definition");
  psetAddKeyword(builder, "Display");
  psetAddBool(builder, 1);
  psetEndSection(builder);
  void* file = Load(builder, "display-only");
  ASSERT_NE(file, nullptr);
  CTqTextLegendOverlayStyle style;
  EXPECT_EQ(style.ReadFromPset(file), 1);
  psetClose(file);
  EXPECT_EQ(style.GetDisplay(), 1);
  EXPECT_EQ(style.GetOverlayDrawingOrder(), -1);

  builder = psetCreateBuilder();
  psetAddSection(builder, "Other");
  psetEndSection(builder);
  file = Load(builder, "other");
  EXPECT_EQ(style.ReadFromPset(file), 0);
  psetClose(file);
  EXPECT_EQ(style.GetDisplay(), 1);
}

// A default style hides the legend and marks its data invalid without asking
// for a drawing index; the style leaves other overlays alone.
TEST_F(TqTextLegendStyleTest, AppliesOnlyToTextLegends) {
  CTqTextLegendOverlay legend;
  legend.SetDataValid(1);
  legend.SetDisplay(1);
  const int64_t requested = legend.GetRequestedDrawingIndex();
  CTqTextLegendOverlayStyle().SetStyle(&legend);
  EXPECT_EQ(legend.IsDataValid(), 0);
  EXPECT_EQ(legend.GetDisplay(), 0);
  EXPECT_EQ(legend.GetRequestedDrawingIndex(), requested);

  CTqTextLegendOverlayStyle shown;
  shown.SetDisplay(1);
  shown.SetOverlayDrawingOrder(2);
  shown.SetStyle(&legend);
  EXPECT_EQ(legend.GetRequestedDrawingIndex(), 2);
  EXPECT_EQ(CTqTextLegendOverlayStyle(&legend).GetDisplay(), 1);

  CTqFileLegendOverlay other;
  other.SetDataValid(1);
  other.SetDisplay(1);
  CTqTextLegendOverlayStyle().SetStyle(&other);
  EXPECT_EQ(other.GetDisplay(), 1);
  shown.GetStyle(&other);
  EXPECT_EQ(shown.GetOverlayDrawingOrder(), 2);
}

}  // namespace
