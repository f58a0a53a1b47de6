/*
 * Checks where legends in a band beside the plot area are placed, how the band's size follows
 * them, and how their drawing and titles come out. A test coordinate system fixes the band's
 * corner at (160, 20) and a test chart stores the band sizes, so the expected pixels can be worked
 * out by hand. Drawing coordinates count from the legend's own origin, the point that
 * GetCoordinateOffset returns.
 */
#include <gtest/gtest.h>

#include "TqChart/frame/TqAttachedOverlay.h"
#include "TqChart/frame/TqHeadingOverlay.h"
#include "TqPrimitivesTestSupport.h"

namespace {

// A system whose bands start at fixed pixels: the right band at (160, 20), 40 x 150 pixels.
class TqBandSystem : public TqFixedAreaSystem {
 public:
  TqBandSystem() : TqFixedAreaSystem(RECT{50, 50, 150, 150}) {}
  CPoint GetCoordinateOffset(ERectanglePosition) override { return CPoint(160, 20); }
  CSize GetSize() override { return CSize(40, 150); }
};

// A chart that keeps the band sizes it is given.
class TqBandChart : public TqMappedChart {
 public:
  TqBandChart() : TqMappedChart(false) {
    auto* system = new TqBandSystem();
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    SetViewDirect(0, 0, 100, 100);
  }
  void SetAttachedRectangle(const CSize& size, ERectanglePosition side) override { m_bands[side] = size; }
  CSize GetAttachedRectangle(ERectanglePosition side) override { return m_bands[side]; }

 private:
  CSize m_bands[4] = {};
};

class TqBoxLegend : public CTqHeadingOverlay {
 public:
  TqBoxLegend(int width, int height)
      : CTqHeadingOverlay("legend", E_RECT_RIGHT_OF), m_width(width), m_height(height) {
    SetDataValid(1);
  }
  int GetOverlayWidth(CDC*) override { return m_width; }
  int GetOverlayHeight(CDC*) override { return m_height; }
  // Asks for just the legend's own size; whether the band grows or shrinks to it is left to the
  // resize type.
  void Resize() override { SetAttachedRectangle(CSize(m_width, m_height)); }
  void Draw(CDC* dc) override { DrawRectangle(dc, 0, 0, m_width, m_height); }
  using CTqHeadingOverlay::BuildTitle;
  using CTqHeadingOverlay::WidthOfRawString;

 private:
  int m_width;
  int m_height;
};

TEST(TqAttachedOverlayTest, StackedLegendsFollowEachOther) {
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  const int three = dc->GetTextExtent(CString("3")).cy;
  struct Case {
    unsigned alignment;
    int secondDy;  // second origin relative to the first
  };
  // The bit of value 2 in the alignment means the bottom: 5 stacks downwards from the band's top,
  // 6 upwards from its bottom.
  const Case cases[] = {{5, 30 + three}, {6, -(30 + three)}};
  for (const Case& c : cases) {
    TqBandChart chart;
    auto* first = new TqBoxLegend(20, 30);
    auto* second = new TqBoxLegend(20, 30);
    for (TqBoxLegend* legend : {first, second}) {
      legend->SetAlignment(c.alignment);
      legend->SetStackAttachedOverlays(1);
      chart.AddOverlay(legend);
    }
    const CPoint a = first->GetCoordinateOffset(dc);
    const CPoint b = second->GetCoordinateOffset(dc);
    EXPECT_EQ(a.x, 160);
    // Bottom aligned, 20 + 150 - 30 = 140 puts the legend's lower edge on the band's; top aligned,
    // it starts at 20.
    EXPECT_EQ(a.y, c.alignment & 2 ? 20 + 150 - 30 : 20) << c.alignment;
    EXPECT_EQ(b.y - a.y, c.secondDy) << c.alignment;

    // Hidden, invalid or differently aligned earlier legends are not stacked on.
    first->SetDisplay(0);
    EXPECT_EQ(second->GetCoordinateOffset(dc), a);
    first->SetDisplay(1);
    // 5 becomes 13 and 6 becomes 14, no longer equal to the second legend's alignment, so that
    // legend takes the place at the band's edge.
    first->SetAlignment(c.alignment | 8);
    EXPECT_EQ(second->GetCoordinateOffset(dc), a);
  }
  // Taller than the band with bottom alignment: the band's top.
  TqBandChart chart;
  // Bottom alignment alone would give 20 + 150 - 400 = -230, above the band, so the origin is held
  // at 20.
  auto* tall = new TqBoxLegend(20, 400);
  tall->SetAlignment(6);
  chart.AddOverlay(tall);
  EXPECT_EQ(tall->GetCoordinateOffset(dc), CPoint(160, 20));
}

TEST(TqAttachedOverlayTest, BandsGrowAndShrinkAsTheResizeTypeAllows) {
  TqBandChart chart;
  auto* legend = new TqBoxLegend(30, 40);
  chart.AddOverlay(legend);
  legend->SetAttachedRectangle(CSize(30, 40));
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(30, 40));
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  // Width and height are limited separately: 10 is less than 30 and is dropped, 50 is more than 40
  // and is taken.
  legend->SetAttachedRectangle(CSize(10, 50));
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(30, 50)) << "grow only";
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_ANY);
  legend->SetAttachedRectangle(CSize(10, 20));
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(10, 20));
  legend->EnableDraw(0);
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(10, 20)) << "switched off, the band stays";
  legend->SetDataValid(1);
  legend->ComputeLayout();
  EXPECT_EQ(legend->GetAttachedRectangle(), CSize(30, 40)) << "layout asks for room again";

  TqBoxLegend orphan(5, 5);
  EXPECT_EQ(orphan.GetAttachedRectangle(), CSize(0, 0));
  EXPECT_EQ(orphan.GetDC(), nullptr);
  TqPrimitiveCanvas canvas;
  EXPECT_EQ(orphan.DrawLine(canvas.Dc(), 0, 0, 5, 5), 0);
}

TEST(TqAttachedOverlayTest, PrimitivesDrawRelativeToTheOrigin) {
  TqBandChart chart;
  auto* legend = new TqBoxLegend(30, 20);
  chart.AddOverlay(legend);
  TqPrimitiveCanvas canvas;
  // Runs from (160, 25) to (190, 25) on the canvas, right of the plot area, which ends at x = 150.
  EXPECT_EQ(legend->DrawLine(canvas.Dc(), 0, 5, 30, 5), 1);
  EXPECT_TRUE(canvas.Black(170, 25)) << "moved to (160, 20), not clipped to the plot area";
  POINT triangle[3] = {{0, 10}, {10, 10}, {5, 18}};
  // The context brings its own origin, (100, 100), in place of the band's: the corners land on
  // (100, 110), (110, 110) and (105, 118), with (105, 113) inside.
  CTqAttachedOverlay::CLocalPlotContext context{canvas.Dc(), 100, 100};
  EXPECT_EQ(legend->DrawPolygon(&context, triangle, 3), 1);
  EXPECT_TRUE(canvas.Black(105, 113));
  EXPECT_EQ(triangle[2].x, 5) << "the caller's points are moved back";
  canvas.Clear();
  // The foot (10, 30) lands on (170, 50); the pole rises from there and the coloured part lies to
  // its right.
  EXPECT_EQ(legend->DrawFlag(canvas.Dc(), 10, 30, RGB(255, 0, 0), 5.0f, CTqFlagPresentation::EFlagType(1)),
            1);
  EXPECT_EQ(canvas.Dc()->GetPixel(175, 35), RGB(255, 0, 0)) << "filled with the colour";
  EXPECT_TRUE(canvas.Black(170, 45)) << "black pole";
}

TEST(TqHeadingOverlayTest, BuildTitleBreaksAtBlanksWithinTheLimit) {
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  TqBoxLegend heading(10, 10);
  // The widest a line of several words may be: the width of this text in the DC's font.
  const int reference = heading.WidthOfRawString(dc, "Reference Title");
  CStringList lines;
  heading.BuildTitle(dc, 10, CString("  short  "), lines);
  ASSERT_EQ(lines.GetCount(), 1);
  EXPECT_EQ(lines.GetHead(), CString("  short  ")) << "fits: unchanged, white space included";

  lines.RemoveAll();
  const CString longTitle(
      "alpha beta  gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron");
  heading.BuildTitle(dc, 10, longTitle, lines);
  EXPECT_GT(lines.GetCount(), 1);
  for (POSITION p = lines.GetHeadPosition(); p;) {
    const CString line = lines.GetNext(p);
    EXPECT_LE(heading.WidthOfRawString(dc, line), reference) << line.GetString();
    EXPECT_EQ(line.Find("  "), -1) << "double blanks vanish";
  }
  lines.RemoveAll();
  // The long word is wider than the limit but stays whole, hyphens included, and "a" goes to the
  // second line.
  heading.BuildTitle(dc, 10, CString("Supercalifragilisticexpialidocious-and-more a"), lines);
  EXPECT_EQ(lines.GetCount(), 2) << "an over-long word is a line of its own";
}

}  // namespace
