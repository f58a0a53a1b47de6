// The time-series legends: which items they list and with which samples
// (colours on the image), the axis filter, their sizes and their copies.
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/timeseries/TqTSDirLegendOverlay.h"
#include "TqChart/timeseries/TqTSLegendDecorOverlay.h"
#include "TqChart/timeseries/TqTSLegendOverlay.h"
#include "TqTSTestSupport.h"

namespace {

// Feeds a fixed set of item definitions to legend overlays, renders the chart into an image and
// counts the pixels of each item's colour inside the legend's rectangle. The samples have distinct
// colours, so a count above zero shows that a sample was drawn and zero that it was left out. The
// counts depend on a finished render, because the legend's position and its pixels must belong to
// the same layout. Sizes, item lists and copies are checked through the getters without drawing.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kPurple = RGB(128, 0, 128);

// A primary red line, a secondary blue filled area with green points, and an
// item with nothing displayed.
std::vector<CTqTSItemDef> Items() {
  std::vector<CTqTSItemDef> items(3);
  items[0].m_itemName = "Level";
  items[0].m_unit = 1000;
  items[0].m_linePresentation.SetColor(kRed);
  items[1].m_itemName = "Speed";
  items[1].m_unit = 2000;
  items[1].m_secondaryYAxis = 1;
  items[1].m_linePresentation.SetColor(kBlue);
  items[1].m_linePresentation.SetStyle(4);
  items[1].m_pointPresentation.SetDisplayOn(1);
  items[1].m_pointPresentation.SetColor(kGreen);
  items[1].m_pointPresentation.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
  items[1].m_pointPresentation.SetSizeIn_mm(1.5f);
  items[2].m_itemName = "Hidden";
  items[2].m_linePresentation.SetColor(kPurple);
  // The points of this item keep their default, so the expected two visible items also rely on
  // points being off unless switched on.
  items[2].m_linePresentation.SetDisplayOn(0);
  return items;
}

class TqLegendChart {
 public:
  TqLegendChart() {
    chart.Create(canvas.Window(), CTqChart::E_TIME_PLOT, 0, 0, 100, 10, CString("t"), CString("y"), 0, 0);
  }
  // Colours drawn inside the legend's own rectangle.
  int CountInLegend(CTqAttachedOverlay* legend, COLORREF colour, int width, int height) {
    // The right and bottom edges are exclusive: a width of 10 and a height of 5 examine 50 pixels.
    // Callers render first, so that this offset matches what is on the image.
    const CPoint origin = legend->GetCoordinateOffset(canvas.Dc());
    int n = 0;
    for (int x = origin.x; x < origin.x + width; ++x)
      for (int y = origin.y; y < origin.y + height; ++y) n += canvas.Pixel(x, y) == colour ? 1 : 0;
    return n;
  }
  // Declared before the chart because Create receives the canvas's window; members are destroyed
  // in reverse order, so the window outlives the chart.
  TqTSCanvas canvas{500, 300};
  CTqChart chart;
};

}  // namespace

TEST(TqTSLegend, ListsTheVisibleItemsWithTheirSamples) {
  struct Case {
    CTqTSLegendOverlay::EAxisFilterType filter;
    int columnWise;
    int wantVisible;
    bool red, blue, green;
  };
  const Case cases[] = {
      {CTqTSLegendOverlay::E_BOTH_AXES, 1, 2, true, true, true},
      {CTqTSLegendOverlay::E_PRIMARY_AXIS, 1, 1, true, false, false},
      {CTqTSLegendOverlay::E_SECONDARY_AXIS, 0, 1, false, true, true},
      {CTqTSLegendOverlay::E_BOTH_AXES, 0, 2, true, true, true},
  };
  for (const Case& c : cases) {
    TqLegendChart t;
    // Allocated with new and not deleted here: the chart takes charge of it through AddOverlay.
    auto* legend = new CTqTSLegendOverlay();
    legend->SetAxisFilterType(c.filter);
    legend->SetDrawColumnWise(c.columnWise);
    t.chart.AddOverlay(legend);
    const std::vector<CTqTSItemDef> items = Items();
    legend->AddItems(items.data(), static_cast<int>(items.size()));
    legend->SetDataValid(1);
    // Checked before rendering: visibility follows from the display flags and the axis filter, not
    // from drawing.
    EXPECT_EQ(legend->GetNoOfVisibleItems(), c.wantVisible);
    t.canvas.Render(t.chart);
    // The margin of 4 pixels keeps samples that touch the measured edge inside the counted area.
    const int w = legend->GetOverlayWidth(t.canvas.Dc()) + 4;
    const int h = legend->GetOverlayHeight(t.canvas.Dc()) + 4;
    EXPECT_GT(w, 10);
    EXPECT_EQ(t.CountInLegend(legend, kRed, w, h) > 0, c.red) << c.filter << c.columnWise;
    EXPECT_EQ(t.CountInLegend(legend, kBlue, w, h) > 0, c.blue) << c.filter << c.columnWise;
    EXPECT_EQ(t.CountInLegend(legend, kGreen, w, h) > 0, c.green) << c.filter << c.columnWise;
    EXPECT_EQ(t.CountInLegend(legend, kPurple, w, h), 0);
    // The filled-area sample is a block, the line sample a thin line.
    if (c.blue && c.red) {
      EXPECT_GT(t.CountInLegend(legend, kBlue, w, h), t.CountInLegend(legend, kRed, w, h));
    }
  }
}

TEST(TqTSLegend, HiddenItemsTakeNoRoomAndCopiesOwnTheirItems) {
  TqLegendChart t;
  CTqTSLegendOverlay legend;
  t.chart.AddOverlay(&legend);
  std::vector<CTqTSItemDef> items = Items();
  legend.AddItem(&items[0]);
  // Measured with one visible item as the reference for the comparisons below.
  const int oneHigh = legend.GetOverlayHeight(t.canvas.Dc());
  const int oneWide = legend.GetOverlayWidth(t.canvas.Dc());
  legend.AddItem(&items[2]);
  EXPECT_EQ(legend.GetOverlayHeight(t.canvas.Dc()), oneHigh);
  EXPECT_EQ(legend.GetOverlayWidth(t.canvas.Dc()), oneWide);
  legend.AddItems(items.data(), 0);
  // The hidden item is still stored, though it adds nothing to the size; the call with a count of
  // 0 adds no further item.
  EXPECT_EQ(legend.GetItems().size(), 2u);
  legend.SetDrawUnit(0);
  EXPECT_LT(legend.GetOverlayWidth(t.canvas.Dc()), oneWide);
  // The legend holds copies: changing the host's items changes nothing.
  items[0].m_itemName = "Changed";
  EXPECT_EQ(std::string(legend.GetItems().front()->m_itemName), "Level");
  {
    CTqTSLegendOverlay copy(legend);
    CTqTSLegendOverlay assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetItems().size(), 2u);
    // Different pointers show that copying and assigning clone the items. The copies end with this
    // block, while the legend goes on using its own items.
    EXPECT_NE(assigned.GetItems().front(), legend.GetItems().front());
  }
  // This legend lives on the stack and is destroyed before the chart, so it must be taken out of
  // the chart first.
  t.chart.RemoveOverlay(&legend);
  legend.RemoveAllItems();
  EXPECT_EQ(legend.GetNoOfVisibleItems(), 0);
  EXPECT_EQ(legend.IsItemVisible(nullptr), 0);
  EXPECT_EQ(std::string(legend.GetOverlayType()), "Time Series Legend Overlay");
}

TEST(TqTSLegend, DirectionLegendShowsAnArrowForDirectionItems) {
  struct Case {
    int pointsOn;
    bool wantArrow;
  };
  const Case cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    TqLegendChart t;
    auto* legend = new CTqTSDirLegendOverlay();
    t.chart.AddOverlay(legend);
    CTqTSItemDef dir;
    dir.m_itemName = "Direction";
    dir.m_unit = 2401;
    // A line is displayed by default, so the absence of red below comes from the legend's
    // treatment of the item, not from a hidden line.
    dir.m_linePresentation.SetColor(kRed);
    dir.m_pointPresentation.SetDisplayOn(c.pointsOn);
    dir.m_pointPresentation.SetColor(kGreen);
    dir.m_pointPresentation.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
    legend->AddItem(&dir);
    legend->SetDataValid(1);
    t.canvas.Render(t.chart);
    // A wider margin than for the plain legend, so that arrow pixels reaching past the measured
    // size are still counted.
    const int w = legend->GetOverlayWidth(t.canvas.Dc()) + 30;
    const int h = legend->GetOverlayHeight(t.canvas.Dc()) + 30;
    EXPECT_EQ(t.CountInLegend(legend, kGreen, w, h) > 10, c.wantArrow) << c.pointsOn;
    // No line sample for a direction item.
    EXPECT_EQ(t.CountInLegend(legend, kRed, w, h), 0) << c.pointsOn;
  }
}

TEST(TqTSLegend, DecorationListsItemsVertically) {
  TqLegendChart t;
  auto* legend = new CTqTSLegendDecorOverlay(CString("Series"), CTqChartDef::E_RECT_RIGHT_OF);
  t.chart.AddOverlay(legend);
  const std::vector<CTqTSItemDef> items = Items();
  legend->AddItems(items.data(), static_cast<int>(items.size()));
  legend->SetDataValid(1);
  // The hidden item is included here, unlike in a count of visible items.
  EXPECT_EQ(legend->GetItemCount(), 3);
  EXPECT_EQ(legend->GetOverlayWidth(t.canvas.Dc()), 0);
  // The host sizes the band after the layout pass: the decoration measures nothing itself.
  auto render = [&]() {
    // Without clearing, the red pixels of the first render would remain and spoil the zero
    // expected after vertical drawing is switched off.
    t.canvas.Clear();
    t.chart.ComputeLayout();
    legend->SetAttachedRectangle(CSize(400, 300));
    t.chart.OnSize(t.canvas.Dc(), 0, t.canvas.Width(), t.canvas.Height());
    t.chart.Draw(t.canvas.Dc());
  };
  render();
  // The decoration reports a width of 0, so a fixed area of 150 by 100 pixels is searched instead
  // of a measured one.
  EXPECT_GT(t.CountInLegend(legend, kRed, 150, 100), 0);
  EXPECT_GT(t.CountInLegend(legend, kBlue, 150, 100), 0);
  EXPECT_EQ(t.CountInLegend(legend, kPurple, 150, 100), 0);
  legend->SetVerticalDraw(0);
  render();
  EXPECT_EQ(t.CountInLegend(legend, kRed, 150, 100), 0);
}
