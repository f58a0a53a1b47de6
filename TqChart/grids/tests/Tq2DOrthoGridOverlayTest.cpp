/*
 * Draws small grids into a memory bitmap and compares the resulting pixels, axis texts, picked
 * cells and order of drawing steps with known answers. The fixtures connect a chart with a fixed
 * linear mapping, a grid, an overlay and a device context over a bitmap; a test then sets options
 * on the overlay, calls Draw and reads the bitmap back. The small scene is checked colour by
 * colour at cell centres, and the larger noisy one through a digest of its pixels or against an
 * unclipped drawing. Other tests use overlay subclasses that record calls. The overlay is attached
 * first to the chart and then to the grid, and is detached from both before the fixture goes away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartResources.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/tests/TqLinearChart.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"

namespace {

// Marks a cell without a value. The fixtures put it into the grid without setting a delete value,
// so the tests rely on the one the grid starts with.
const float D = -1e-35f;
const char* const kLongLat =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// A coordinate system whose axes show lengths in a chosen unit.
class UnitSystem : public CTqCoordinateSystem {
 public:
  int GetQtyLengthUnit() const override { return lengthUnit; }
  int lengthUnit = 0;
};

// A chart with one coordinate system, whose length unit a test sets, and a
// fixed linear mapping: world x scaled by sx from xLeft, world y scaled by sy
// downwards from yTop.
class LinearChart : public tqtest::LinearChart {
 public:
  // Delegates to the private constructor so that one new UnitSystem reaches both the base class
  // and the member `system`. The base is built before any member, so the member could not supply
  // the pointer itself.
  LinearChart(double sx, double sy, double xLeft, double yTop)
      : LinearChart(sx, sy, xLeft, yTop, new UnitSystem) {}
  // The same object the base class received, so a test that writes lengthUnit through it changes
  // what the chart's coordinate system reports from then on.
  UnitSystem* system;

 private:
  LinearChart(double sx, double sy, double xLeft, double yTop, UnitSystem* unitSystem)
      : tqtest::LinearChart(sx, sy, xLeft, yTop, unitSystem), system(unitSystem) {}
};

// Keeps what the overlay hands to the chart's axes.
class RecordingOverlay : public CTq2DOrthoGridOverlay {
 public:
  // Records without calling the base class. Slot 0 is the x axis, and any other axis number lands
  // in slot 1.
  void SetAxisLabel(int axis, const CString& label) override {
    labels[axis == E_AXIS_VALUE_AXIS_X ? 0 : 1] = label;
  }
  void SetAxisCellConvFactor(int axis, double factor) override {
    factors[axis == E_AXIS_VALUE_AXIS_X ? 0 : 1] = factor;
  }
  CString labels[2];
  // Starts at 0, a factor that no test case expects, so a match also proves that the overlay made
  // the call.
  double factors[2] = {0, 0};
};

// These three, land, delete and canvas are six different colours, so a single pixel tells which
// class painted it, or that nothing did.
const COLORREF kClass[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
const COLORREF kLand = RGB(128, 64, 0);
const COLORREF kDelete = RGB(255, 255, 0);
const COLORREF kCanvas = RGB(200, 200, 200);

// Classes up to 10, 20 and 30; land from 100 up.
CTqPalette* ThreeClassPalette() {
  // Ownership goes to the caller, who passes the palette to SwapCurrentPalette and deletes the one
  // that comes back.
  auto* p = new CTqPalette;
  p->SetColorCount(3);
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = kClass[i];
    // Upper class limits 10, 20 and 30: the grid values 5, 15 and 25 show red, green and blue,
    // while 200 lies beyond the land value and shows kLand.
    p->GetValues()[i] = 10.0f * (i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(100);
  p->SetLandAbove(1);
  p->SetLandColor(kLand);
  p->SetDeleteColor(kDelete);
  return p;
}

// A 4 x 3 grid (rows from the bottom) drawn over exactly 41 x 31 pixels, so
// that image column 10 j + 5 samples x = j and row 25 - 10 k samples y = k.
class GridScene : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    const std::vector<float> values = {5,  15,  25, 200,  // k = 0
                                       D,  5,   15, 25,   // k = 1
                                       25, 200, 5,  15};  // k = 2
    auto* array = new CTqArray2D<float>;
    array->Create(4, 3, 0, 0);
    std::copy(values.begin(), values.end(), array->data);
    // The new array stays with the grid, and the call hands back the previous one, which is
    // deleted here. The spacing is 20 in x and 10 in y, numbers that return in the label, aspect
    // ratio and projection tests.
    delete data.SwapContents(array, 4, 3, 1000, 0, 0, 20, 10, -1e-155, -1e-155);

    overlay.SetParent(&chart);
    overlay.SetGridData(&data);
    // The view ends half a cell beyond the outermost centres, exactly at the grid's outer edges.
    // Its 4 units span 41 pixels, so neighbouring samples lie 4 / 40 = 0.1 apart.
    chart.SetViewDirect(-0.5, -0.5, 3.5, 2.5);
    delete overlay.SwapCurrentPalette(ThreeClassPalette());
    // Without the border, pixels at the rim show only what the shading painted there.
    overlay.EnableBorder(0);

    // With 24 bits per pixel the test colours are stored exactly, so they can be compared for
    // equality.
    ASSERT_TRUE(canvasImage.CreateNewBitmap(41, 31, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&canvasImage);
    Clear();
  }
  void TearDown() override {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back before canvasImage is destroyed. The overlay then lets go of the grid and the chart;
    // the pointer SetGridData returns is ignored because `data` is a member.
    dc.SelectObject(oldBitmap);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  // Tests that draw repeatedly call this before each drawing, so that a kCanvas pixel means
  // unpainted and not left over from the previous case.
  void Clear() {
    const CRect all(0, 0, 41, 31);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  // Grid rows count upwards and pixel rows downwards: cell (2, 1) is read at pixel (25, 15).
  COLORREF Centre(int j, int k) { return dc.GetPixel(10 * j + 5, 25 - 10 * k); }
  // Expected centre colours, rows from the top; `canvas` where nothing is painted.
  std::vector<std::vector<COLORREF>> Expected(COLORREF deleted) {
    // `deleted` affects only cell (0, 1), the one cell without a value; the other eleven colours
    // follow from the palette.
    const COLORREF r = kClass[0], g = kClass[1], b = kClass[2];
    return {{b, kLand, r, g}, {deleted, r, g, b}, {r, g, b, kLand}};
  }
  std::vector<std::vector<COLORREF>> Centres() {
    std::vector<std::vector<COLORREF>> rows;
    // Runs from k = 2 down to 0, so that the rows come in the same top-first order as in Expected.
    for (int k = 2; k >= 0; --k) {
      rows.emplace_back();
      for (int j = 0; j < 4; ++j) rows.back().push_back(Centre(j, k));
    }
    return rows;
  }

  // The scales are 41 / 4 and 31 / 3 pixels per cell, so the view set in SetUp fills the bitmap
  // from edge to edge.
  LinearChart chart{10.25, 31.0 / 3.0, -0.5, 2.5};
  CTq2DOrthoGridData data;
  RecordingOverlay overlay;
  CTqImage canvasImage;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(GridScene, EachShadingPaintsThePaletteColourAtCellCentres) {
  struct Case {
    const char* label;
    CTqIMapOverlay::EShadingType shading;
    CTqIMapOverlay::EBoxContourType box;
    int smooth;
    COLORREF deleted;  // what a delete-valued cell shows
  } cases[] = {
      {"shaded", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized, 1, kDelete},
      {"shaded, staircase edges", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized, 0,
       kDelete},
      {"shaded with land", CTqIMapOverlay::ShadedContourWithLand, CTqIMapOverlay::BoxContourRasterized, 1,
       kDelete},
      {"raster boxes leave delete cells unpainted", CTqIMapOverlay::BoxContour,
       CTqIMapOverlay::BoxContourRasterized, 1, kCanvas},
      {"vector boxes fill delete cells with their brush", CTqIMapOverlay::BoxContour,
       CTqIMapOverlay::BoxContourVectorized, 1, kDelete},
  };
  // All cases share one overlay, so each sets shading, box type and edge smoothing anew. The land
  // cells are expected in kLand whichever shading is chosen, as that colour comes from the
  // palette.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Clear();
    overlay.SetShadingType(c.shading);
    overlay.SetBoxContourType(c.box);
    overlay.SetSmoothEdge(c.smooth);
    overlay.Draw(&dc);
    EXPECT_EQ(Centres(), Expected(c.deleted));
  }
}

TEST_F(GridScene, VectorBoxesSkipDeleteCellsWhenAskedTo) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourVectorized);
  // With this switch off, the vector boxes leave cell (0, 1) as the raster boxes do; with the
  // setting left alone, the vector case of the test above expects it in the delete colour.
  overlay.SetDeleteValueDraw(0);
  overlay.Draw(&dc);
  EXPECT_EQ(Centres(), Expected(kCanvas));
}

TEST_F(GridScene, ShadingEndsHalfWayToAMissingCell) {
  // Between cell (0, 1) without value and cell (1, 1) = 5: the staircase cut
  // lies at x = 0.5 (pixel column 10 samples x = 0.5 exactly).
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.SetSmoothEdge(0);
  overlay.Draw(&dc);
  // Row 15 samples y = 1. Column 9 samples x = 0.4 and still belongs to the missing cell; column
  // 10 samples x = 0.5, and the cut itself counts to the right-hand cell.
  EXPECT_EQ(dc.GetPixel(9, 15), kDelete);
  EXPECT_EQ(dc.GetPixel(10, 15), kClass[0]);
}

// Vector boxes go through the chart's mapping and not through the 0.1 sampling: x = 0.5 is one
// unit from the left edge and gives 10.25, pixel 10, while x = 1.5 gives 20.5, pixel 21.
TEST_F(GridScene, DividersSeparateClassesOnlyWithDiscreteColours) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourVectorized);
  overlay.SetLineColor(CTqIMapOverlay::Isoline, RGB(0, 0, 0));
  overlay.EnableBoxContourDivider(1);
  overlay.Draw(&dc);
  // x = 0.5 and 1.5 lie on pixel columns 10 and 21, between cells of different classes.
  EXPECT_EQ(dc.GetPixel(10, 25), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(21, 15), RGB(0, 0, 0));
  EXPECT_EQ(Centre(1, 1), kClass[0]);

  Clear();
  // The divider switch stays on. With continuous colours there are no class borders to mark, so
  // the pixel that was black before must now show something else.
  overlay.SetColoringType(CTqIMapOverlay::ContinuousColoring);
  overlay.Draw(&dc);
  EXPECT_NE(dc.GetPixel(10, 25), RGB(0, 0, 0));
}

// The grid ends at x = 3.5 and y = 2.5, well short of a view that starts at 10. The canvas is not
// cleared between the two shadings because neither may paint; every fifth pixel in both directions
// is sampled.
TEST_F(GridScene, ViewOutsideTheGridDrawsNothing) {
  chart.SetViewDirect(10, 10, 20, 20);
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContour}) {
    overlay.SetShadingType(shading);
    overlay.Draw(&dc);
    for (int x = 0; x < 41; x += 5)
      for (int y = 0; y < 31; y += 5) EXPECT_EQ(dc.GetPixel(x, y), kCanvas) << x << "," << y;
  }
}

TEST_F(GridScene, PrinterScalingStretchesAReducedImage) {
  // The factor 3 reduces the image to 41 / 3 = 13 by 31 / 3 = 10 pixels. A cell is then still
  // about three image pixels wide and high, which keeps its centre clear of the neighbouring
  // colours.
  overlay.SetPrinting(1, 3);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.Draw(&dc);
  // A 13 x 10 image stretched over 41 x 31 pixels still puts each cell's colour at its centre.
  EXPECT_EQ(Centre(2, 0), kClass[2]);
  EXPECT_EQ(Centre(1, 2), kLand);
}

// The view is 4 x 0.25 = 1 pixel wide and 3 x 1/3 = 1 pixel high. A sample step of view width over
// pixels minus one, as in the large scene, has no value here, so the sample has to be the edge
// itself: x = -0.5, y = 2.5.
TEST_F(GridScene, SinglePixelRasterTakesTheViewEdge) {
  // A grid squeezed into one pixel column and one pixel row: the single
  // sample lies at the view's left and top edges, not at 0 / 0.
  LinearChart narrow(0.25, 1.0 / 3.0, -0.5, 2.5);  // 41 / 31 times smaller
  overlay.SetParent(&narrow);
  narrow.SetViewDirect(-0.5, -0.5, 3.5, 2.5);
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContour}) {
    Clear();
    overlay.SetShadingType(shading);
    overlay.Draw(&dc);
    EXPECT_EQ(dc.GetPixel(0, 0), kClass[2]) << shading;  // cell (0, 2), value 25
  }
  // `narrow` ends with the test body, before TearDown runs, so the overlay must point to the
  // fixture's chart again.
  overlay.SetParent(&chart);
}

TEST_F(GridScene, TransparentBoxesBlendOverWhatLiesBelow) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContourTransparent);
  overlay.SetTransparencyIntensity(0.5f);
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    Clear();
    overlay.SetBoxContourType(box);
    overlay.Draw(&dc);
    // Cell (0, 2) is blue (0, 0, 255); half over grey 200 it gives about (100, 100, 227).
    const COLORREF c = Centre(0, 2);
    // Red is half of 0 plus half of 200, blue half of 255 plus half of 200, or 227.5; the
    // tolerance admits rounding either way. At 0.5 both weights are equal, so this test cannot
    // tell which of the two colours the intensity belongs to.
    EXPECT_NEAR(GetRValue(c), 100, 2);
    EXPECT_NEAR(GetBValue(c), 227, 2);
  }
}

TEST_F(GridScene, SelectionDarkensMarkedCellsOnly) {
  CTqArray2D<bool> marks;
  marks.Create(4, 3, 0, 0);
  std::fill_n(marks.data, marks.count, false);
  marks(1, 1) = marks(1, 2) = true;
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    Clear();
    overlay.SetBoxContourType(box);
    overlay.DrawSelection(&dc, &marks);
    // These two cells adjoin the marked ones on the left and on the right, so darkening that
    // spills over a cell edge as far as a centre would show here.
    EXPECT_EQ(Centre(0, 1), kCanvas);
    EXPECT_EQ(Centre(2, 2), kCanvas);
    if (box == CTqIMapOverlay::BoxContourRasterized) {
      // The raster path halves the canvas: 200 becomes 100.
      EXPECT_EQ(GetRValue(Centre(1, 1)), 100);
      EXPECT_EQ(GetRValue(Centre(1, 2)), 100);
    } else {
      // The chart's 8 x 8 pattern (bitmap 2481, rows bottom-up, 0 black) masks
      // the marked cells pixel by pixel: black where it is black, the canvas
      // where it is white.
      HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(2481), RT_BITMAP);
      HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(2481), RT_BITMAP);
      ASSERT_NE(resource, nullptr);
      const auto* pattern = static_cast<const STqPatternDib*>(LockResource(LoadResource(module, resource)));
      int black = 0;
      // The marked cells (1, 1) and (1, 2) cover pixels of about 10.25 to 20.5 across and 0 to
      // 20.7 down. The window stays clear of those edges, and its eight columns hold one full
      // width of the pattern.
      for (int x = 12; x < 20; ++x)
        for (int y = 2; y < 19; ++y) {
          // Each pattern row fills four bytes, of which the first holds the eight pixels. Rows are
          // stored from the bottom, so device row 2 reads pattern row 7 - 2 = 5, at offset 20.
          const BYTE row = pattern->bits[(7 - y % 8) * 4];
          // The highest bit is the leftmost pixel: x = 12 is pattern column 4 and is found by
          // shifting right by 3. The pattern is aligned to the device origin, not to the cell.
          const bool white = (row >> (7 - x % 8)) & 1;
          EXPECT_EQ(dc.GetPixel(x, y), white ? kCanvas : RGB(0, 0, 0)) << x << ", " << y;
          black += !white;
        }
      // Without a black pixel in the window, an untouched canvas would satisfy the comparison
      // above.
      EXPECT_GT(black, 0);
    }
  }
}

// Halves round upwards: 0.5 goes to cell 1 and -0.5 to cell 0, which is why the lower edges are
// inside. At the upper edge 3.5 would become cell 4 of a grid whose last column is 3, so it is
// outside.
TEST_F(GridScene, FindElementRoundsToTheNearestCentre) {
  LinearChart picking(100, 100, 0, 0);  // pixel = world x 100, y downwards
  overlay.SetParent(&picking);
  struct Case {
    int px, py;
    int found;
    double x, y, z;
  } cases[] = {
      {249, -50, 1, 2, 1, 15},   // (2.49, 0.5)
      {-50, 50, 1, 0, 0, 5},     // (-0.5, -0.5): the lower edges belong to the grid
      {349, -249, 1, 3, 2, 15},  // just inside the top right
      {350, 0, 0, 0, 0, 0},      // x = J - 0.5 is outside
      {0, -250, 0, 0, 0, 0},     // y = K - 0.5 is outside
      {-51, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.px << "," << c.py);
    // The starting values of -1 show that a miss leaves the caller's point alone.
    CTqZPoint cell(-1, -1, -1);
    ASSERT_EQ(overlay.FindElement(CPoint(c.px, c.py), cell), c.found);
    if (!c.found) {
      EXPECT_EQ(cell.x, -1);
      continue;
    }
    EXPECT_EQ(cell.x, c.x);
    EXPECT_EQ(cell.y, c.y);
    EXPECT_EQ(cell.z, c.z);
  }
  overlay.SetParent(&chart);
}

// The fitted range belongs to the overlay and is not the view: 2 % of width 4 is 0.08, giving
// -0.58, although SetUp has set the view to -0.5. The aspect ratio is the spacing in y over that
// in x, 10 / 20.
TEST_F(GridScene, DataAreaViewAndTexts) {
  // SetGridData fits the ranges: 2 % of width and height on each side.
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  overlay.GetHorizontalRange(&x0, &x1);
  overlay.GetVerticalRange(&y0, &y1);
  EXPECT_DOUBLE_EQ(x0, -0.58);
  EXPECT_DOUBLE_EQ(x1, 3.58);
  EXPECT_DOUBLE_EQ(y0, -0.56);
  EXPECT_DOUBLE_EQ(y1, 2.56);
  EXPECT_DOUBLE_EQ(chart.GetCoordinateSystemByNum(0)->GetAspectRatio(), 0.5);
  EXPECT_EQ(overlay.GetOverlayType(), "2-D Orthogonal Grid Overlay");

  // A view far larger than the grid comes back cut to the first and last cell indices, 0 to 3 and
  // 0 to 2, without the half cells outside the centres.
  chart.SetViewDirect(-3, -2, 15, 8);
  overlay.SetNested(1);
  CTqRectangle view;
  overlay.GetView(&view);
  EXPECT_EQ(view, CTqRectangle(0, 0, 3, 2));

  CString gx, gy, ux, uy;
  overlay.GetGridText(&gx, &gy);
  overlay.GetUnitText(&ux, &uy);
  EXPECT_EQ(gx, "(Grid spacing %g %s)");
  EXPECT_EQ(uy, "(Units in %s)");
  overlay.SetGridText("a", "b");
  overlay.ResetText();
  overlay.GetGridText(&gx, &gy);
  EXPECT_EQ(gy, "(Grid spacing %g %s)");

  // SetGridData returns the grid attached before, or null if there was none, and the overlay is
  // valid only while it has one.
  EXPECT_EQ(overlay.SetGridData(nullptr), &data);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  EXPECT_EQ(overlay.SetGridData(&data), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
}

// The centre of cell (0, 0) lies at the projected origin, so a view edge is the origin plus cell
// index times spacing: the left edge is 1000 - 10 = 990 and the top edge 2000 + 25 = 2025.
TEST_F(GridScene, ViewInProjectedCoordinates) {
  // A local projection: the geo origin is a projected point and the grid is parallel to its axes.
  data.SetGeoInfo(
      "LOCAL_CS[\"Local\",LOCAL_DATUM[\"Local\",0],UNIT[\"Meter\",1.0],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]",
      1000, 2000, 0);
  CTqRectangle out(1, 2, 3, 4);
  overlay.GetViewInUTM(&out);
  EXPECT_NEAR(out.x0, 1000 - 0.5 * 20, 1e-6);
  EXPECT_NEAR(out.y0, 2000 - 0.5 * 10, 1e-6);
  EXPECT_NEAR(out.x1, 1000 + 3.5 * 20, 1e-6);
  EXPECT_NEAR(out.y1, 2000 + 2.5 * 10, 1e-6);

  overlay.SetGridData(nullptr);
  CTqRectangle untouched(1, 2, 3, 4);
  // Without a grid there is nothing to project with, and the caller's rectangle keeps its
  // contents.
  overlay.GetViewInUTM(&untouched);
  EXPECT_EQ(untouched, CTqRectangle(1, 2, 3, 4));
  overlay.SetGridData(&data);
}

TEST_F(GridScene, AxisLabelsCarryTheSpacing) {
  struct Case {
    const char* label;
    int lengthUnit;  // of the chart's axes
    const char* projection;
    int show;
    const char* x;
    const char* y;
    double factor;  // x cell conversion
  } cases[] = {
      {"axis unit of the data", 0, "NON-UTM", 1, "(Grid spacing 20 meter)", "(Grid spacing 10 meter)", 1},
      {"converted to the axes' unit", 1001, "NON-UTM", 1, "(Grid spacing 0.02 kilometer)",
       "(Grid spacing 0.01 kilometer)", 20},
      {"geographic: degrees, whatever the axes show", 1001, kLongLat, 1, "(Grid spacing 20 degree)",
       "(Grid spacing 10 degree)", 20},
      {"hidden", 1001, "NON-UTM", 0, "", "", 1},
  };
  // Overlay and chart are shared, so the hidden case must replace the texts of the case before it
  // with empty ones. The factor is the spacing as stored, 20 and not 0.02 in the kilometre case;
  // it is 1 when the axes have no unit of their own or the labels are hidden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    chart.system->lengthUnit = c.lengthUnit;
    data.SetGeoInfo(c.projection, 10, 55, 0);
    overlay.UpdateAxisLabels(c.show);
    EXPECT_EQ(overlay.labels[0], c.x);
    EXPECT_EQ(overlay.labels[1], c.y);
    EXPECT_EQ(overlay.factors[0], c.factor);
  }
}

// Records the order of the drawing steps instead of drawing.
class RoadOverlay : public CTq2DOrthoGridOverlay {
 public:
  void DrawWhiteBackground(CDC*) override { steps += "white "; }
  void DrawBorder(CDC*) override { steps += "border "; }
  void DrawBoxContour(CDC*) override { steps += "box "; }
  void DrawBoxContourTransparent(CDC*) override { steps += "transparent "; }
  void DrawBoxContourDivider(CDC*) override { steps += "divider "; }
  void DrawShadedContour(CDC*, int withLand) override { steps += withLand ? "shaded+land " : "shaded "; }
  void DrawIsolines(CDC*, int withLand) override {
    steps += withLand ? "isolines+land" : "isolines";
    // The flag is read while the step runs, so the recorded text shows the smoothing that Draw has
    // in force at that moment, not the one the test set.
    steps += IsSmoothEdge() ? "(smooth) " : " ";
  }
  void DrawIsolinesColor(CDC*) override { steps += IsSmoothEdge() ? "colour(smooth) " : "colour "; }
  std::string steps;
};

// The rules in the table: isolines keep smooth edges over contour shading and lose them over
// boxes; the divider is ignored for contour shading; coloured isolines replace plain ones unless
// the type includes land; no shading gives a white background; the border comes last.
TEST(Tq2DOrthoGridOverlayRoad, ShadingThenIsolinesThenBorder) {
  using O = CTqIMapOverlay;
  struct Case {
    O::EShadingType shading;
    O::EIsolineType isolines;
    int divider, colourIsolines, border;
    const char* expected;
  } cases[] = {
      {O::ShadedContourWithLand, O::IsolineSmoothWithLand, 0, 0, 1,
       "shaded+land isolines+land(smooth) border "},
      {O::BoxContour, O::IsolineSmooth, 1, 0, 1, "box divider isolines border "},
      {O::BoxContourTransparent, O::IsolineSmooth, 0, 1, 0, "transparent colour "},
      {O::ShadedContour, O::IsolineSmooth, 1, 1, 0, "shaded colour(smooth) "},
      {O::NoShading, O::NoIsoline, 0, 0, 1, "white border "},
      {O::BoxContour, O::IsolineSmoothWithLand, 0, 1, 0, "box isolines+land "},
  };
  LinearChart chart(1, 1, 0, 0);
  CTq2DOrthoGridData data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new overlay per case starts with empty steps and carries over no options. It is detached
    // at the end of each round because the chart and the grid live on for the next.
    RoadOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetGridData(&data);
    overlay.SetShadingType(c.shading);
    overlay.EnableIsoline(c.isolines != O::NoIsoline);
    overlay.SetIsolineType(c.isolines);
    overlay.EnableBoxContourDivider(c.divider);
    overlay.EnableIsolineColor(c.colourIsolines);
    overlay.EnableBorder(c.border);
    overlay.SetSmoothEdge(1);
    // A null device will do because the overridden drawing steps never use it.
    overlay.Draw(nullptr);
    EXPECT_EQ(overlay.steps, c.expected);
    EXPECT_EQ(overlay.IsSmoothEdge(), 1);  // switched off only around the isolines
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
}

// Every pixel of a fixed noisy grid as each drawing path paints it, folded
// into one digest per case. The digests were taken from the pixel-by-pixel
// implementation; faster drawing must paint exactly the same pixels.
class NoisyGridScene : public ::testing::Test {
 protected:
  // A cell measures 163 / 47 by 109 / 31 pixels, neither a whole number, so cell edges fall at
  // varying fractions of a pixel across the picture.
  static constexpr int J = 47, K = 31, W = 163, H = 109;

  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    auto* array = new CTqArray2D<float>;
    array->Create(J, K, 0, 0);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < K; ++k)
      for (int j = 0; j < J; ++j) {
        // The sequence is computed here, with unsigned wrap-around, so it is the same in each run.
        // It advances for land and empty cells too, so a change of loop order or grid size gives
        // other values and other digests.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, which a double holds exactly; dividing by 2 to the 53rd and
        // taking off 0.5 gives noise from -0.5 up to, but not including, 0.5.
        const double noise = double(state >> 11) / 9007199254740992.0 - 0.5;
        // 18 plus or minus 11 plus or minus 3 keeps z between about 4 and 32, across the palette
        // limits 10, 20 and 30.
        float z = float(18 + 11 * std::sin(j * 0.31) * std::cos(k * 0.23) + 6 * noise);
        if (j + 2 * k < 9) z = 150;                    // land
        // Three neighbouring diagonals, j - k = 11, 12 and 13; in row 5 these are columns 16 to
        // 18. As k is above 4, the band never meets the land corner.
        if (std::abs(j - k - 12) < 2 && k > 4) z = D;  // a band without values
        (*array)(j, k) = z;
      }
    delete data.SwapContents(array, J, K, 1000, 0, 0, 20, 10, -1e-155, -1e-155);
    overlay.SetParent(&chart);
    overlay.SetGridData(&data);
    chart.SetViewDirect(-0.5, -0.5, J - 0.5, K - 0.5);
    delete overlay.SwapCurrentPalette(ThreeClassPalette());
    overlay.EnableBorder(0);
    ASSERT_TRUE(canvasImage.CreateNewBitmap(W, H, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&canvasImage);
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  // Bytes enter in the order red, green, blue, pixel by pixel along each row. The order counts, so
  // swapped pixels change the result as well as changed colours do.
  uint64_t PixelDigest() {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the 0x00BBGGRR values
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const COLORREF c = dc.GetPixel(x, y);
        for (int b = 0; b < 3; ++b) hash = (hash ^ ((c >> (8 * b)) & 0xFF)) * 1099511628211ull;
      }
    return hash;
  }

  LinearChart chart{double(W) / J, double(H) / K, -0.5, K - 0.5};
  CTq2DOrthoGridData data;
  CTq2DOrthoGridOverlay overlay;
  CTqImage canvasImage;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

// A wrong digest tells that some pixel changed but not which one; the failure message prints the
// new value in hexadecimal, the form used in the table.
TEST_F(NoisyGridScene, EveryDrawingPathPaintsTheRecordedPixels) {
  using O = CTqIMapOverlay;
  struct Case {
    const char* label;
    O::EShadingType shading;
    O::EBoxContourType box;
    O::EColoringType coloring;
    int smooth, printing;
    O::EIsolineType isolines;
    uint64_t digest;
    bool linearPalette = false;  // classes spread evenly over the data's range
  } cases[] = {
      {"shaded", O::ShadedContour, O::BoxContourRasterized, O::DiscreteColoring, 1, 1, O::NoIsoline,
       0xb8f0edb6b15add8cull},
      {"shaded, staircase edges", O::ShadedContour, O::BoxContourRasterized, O::DiscreteColoring, 0, 1,
       O::NoIsoline, 0x33b7aa3fff7ac3abull},
      {"shaded, continuous", O::ShadedContour, O::BoxContourRasterized, O::ContinuousColoring, 1, 1,
       O::NoIsoline, 0x4011dcafaf09af89ull},
      {"shaded with land", O::ShadedContourWithLand, O::BoxContourRasterized, O::DiscreteColoring, 1, 1,
       O::NoIsoline, 0xebf4dfa31f31bedull},
      {"shaded, printer scaling 3", O::ShadedContour, O::BoxContourRasterized, O::DiscreteColoring, 1, 3,
       O::NoIsoline, 0xa746b38b8b055a7dull},
      {"raster boxes", O::BoxContour, O::BoxContourRasterized, O::DiscreteColoring, 1, 1, O::NoIsoline,
       0x65ca7bd10ed19905ull},
      {"raster boxes, continuous", O::BoxContour, O::BoxContourRasterized, O::ContinuousColoring, 1, 1,
       O::NoIsoline, 0x449c1e4b96ecb654ull},
      {"transparent raster boxes", O::BoxContourTransparent, O::BoxContourRasterized, O::DiscreteColoring, 1,
       1, O::NoIsoline, 0x3ef82beeb109d0d9ull},
      {"vector boxes", O::BoxContour, O::BoxContourVectorized, O::DiscreteColoring, 1, 1, O::NoIsoline,
       0x7fc3cd233b981d13ull},
      {"isolines over white", O::NoShading, O::BoxContourRasterized, O::DiscreteColoring, 1, 1,
       O::IsolineSmooth, 0xd44a65286dd79d61ull},
      {"isolines with land over shading", O::ShadedContour, O::BoxContourRasterized, O::DiscreteColoring, 1,
       1, O::IsolineSmoothWithLand, 0xae288feeb63083c3ull},
      {"shaded, linear palette", O::ShadedContour, O::BoxContourRasterized, O::DiscreteColoring, 1, 1,
       O::NoIsoline, 0x7c7f11e1a167b815ull, true},
      {"raster boxes, linear palette", O::BoxContour, O::BoxContourRasterized, O::DiscreteColoring, 1, 1,
       O::NoIsoline, 0x9f6103c2ed390f5dull, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The palette is set afresh for each case, so one case's classes never colour the next.
    if (c.linearPalette)
      overlay.CreatePalette(CTqZOverlay::Rainbow, 9, 0, -1e-35, -1e-35);
    else
      delete overlay.SwapCurrentPalette(ThreeClassPalette());
    const CRect all(0, 0, W, H);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
    overlay.SetShadingType(c.shading);
    overlay.SetBoxContourType(c.box);
    overlay.SetColoringType(c.coloring);
    overlay.SetSmoothEdge(c.smooth);
    overlay.SetPrinting(c.printing > 1, c.printing);
    // Being other than 0.5, this weight makes the digest depend on which of the two colours it is
    // applied to.
    overlay.SetTransparencyIntensity(0.4f);
    overlay.EnableIsoline(c.isolines != O::NoIsoline);
    overlay.SetIsolineType(c.isolines);
    overlay.SetBilinearIsolineResolution(2);
    overlay.SetLineColor(O::Isoline, RGB(0, 0, 0));
    overlay.Draw(&dc);
    EXPECT_EQ(PixelDigest(), c.digest) << std::hex << PixelDigest();
  }
}

// Under a clip on the device the shadings change the pixels inside it, as
// drawn without a clip, and nothing else: one clip rectangle (the rows go
// straight into the device, cut to it) and two (drawn through an image).
TEST_F(NoisyGridScene, ClippedShadingPaintsOnlyInsideTheClip) {
  using O = CTqIMapOverlay;
  const O::EShadingType shadings[] = {O::ShadedContour, O::BoxContour};
  const std::vector<CRect> clips[] = {{CRect(17, 9, 131, 77)},
                                      {CRect(3, 4, 60, 50), CRect(90, 60, 160, 105)}};
  auto clear = [this] {
    const CRect all(0, 0, W, H);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  };
  for (const O::EShadingType shading : shadings) {
    for (const std::vector<CRect>& clip : clips) {
      SCOPED_TRACE(testing::Message() << "shading " << int(shading) << ", clip rectangles " << clip.size());
      overlay.SetShadingType(shading);
      clear();
      overlay.Draw(&dc);
      std::vector<COLORREF> unclipped;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) unclipped.push_back(dc.GetPixel(x, y));

      // The canvas is cleared before the clip is selected, since a clip would keep the grey from
      // the pixels outside it.
      clear();
      CRgn region;
      region.CreateRectRgnIndirect(&clip[0]);
      for (size_t i = 1; i < clip.size(); ++i) {
        CRgn more;
        more.CreateRectRgnIndirect(&clip[i]);
        region.CombineRgn(&region, &more, RGN_OR);
      }
      // The device context takes a copy of the region, so `region` itself need not stay selected.
      // The clip is removed again before reading, as GetPixel returns no colour for a point
      // outside it.
      dc.SelectClipRgn(&region);
      overlay.Draw(&dc);
      dc.SelectClipRgn(nullptr);
      int wrong = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          bool inside = false;
          for (const CRect& r : clip)
            inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
          // The index follows the row-by-row order in which `unclipped` was filled. The right and
          // bottom sides of a rectangle lie outside it, as they do in the region.
          const COLORREF expected = inside ? unclipped[size_t(y) * W + x] : kCanvas;
          // Only a mismatch raises the counter, and just the first three are printed; the final
          // check still sees them all.
          if (dc.GetPixel(x, y) != expected && ++wrong <= 3)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << dc.GetPixel(x, y) << " not "
                          << expected;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
