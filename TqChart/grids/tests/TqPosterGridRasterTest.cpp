// The grid layers drawn as rasters, printed on pages wider or higher than one
// bitmap takes (32,767 pixels a side), show the picture of a small page.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "TqChart/mapbase/tests/TqPrintedRaster.h"

namespace {

using namespace tqposter;

constexpr int kCells = 4;

std::vector<float> PosterValues() {
  std::vector<float> v;
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) v.push_back(PosterValue(j, k));
  return v;
}

// Sets a layer's shading on an overlay and draws it over the whole page.
struct SLayer {
  const char* label;
  CTqIMapOverlay::EShadingType shading;
  CTqIMapOverlay::EBoxContourType box;
};
const SLayer kLayers[] = {
    {"raster boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourRasterized},
    {"shading", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized},
    {"transparent vector boxes", CTqIMapOverlay::BoxContourTransparent, CTqIMapOverlay::BoxContourVectorized},
};

void Prepare(CTqIMapOverlay& overlay, CTqChart& chart, const SLayer& layer) {
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(PosterPalette());
  overlay.EnableBorder(0);
  overlay.SetShadingType(layer.shading);
  overlay.SetBoxContourType(layer.box);
  overlay.SetSmoothEdge(0);
  overlay.SetTransparencyIntensity(0.0f);
}

// Each kind of grid, drawn over a page of w x h device pixels.
using DrawGrid = std::function<void(CDC*, int, int, const SLayer&)>;

void DrawOrtho(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(double(w) / kCells, double(h) / kCells, -0.5, kCells - 0.5, w, h);
  chart.SetViewDirect(-0.5, -0.5, kCells - 0.5, kCells - 0.5);
  CTq2DOrthoGridData data;
  auto* array = new CTqArray2D<float>;
  array->Create(kCells, kCells, 0, 0);
  const std::vector<float> v = PosterValues();
  std::copy(v.begin(), v.end(), array->data);
  delete data.SwapContents(array, kCells, kCells, 1000, 0, 0, 1, 1, -1e-155, -1e-155);
  CTq2DOrthoGridOverlay overlay;
  Prepare(overlay, chart, layer);
  overlay.SetGridData(&data);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

void DrawUneven(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(1, 1, 0, h, w, h);
  chart.SetViewDirect(0, 0, w, h);
  std::vector<double> x = Edges(w, kCells), y = Edges(h, kCells);
  std::vector<float> v = PosterValues();
  CTq2DOrthoNeqGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DOrthoNeqGridOverlay overlay;
  Prepare(overlay, chart, layer);
  overlay.SetGridData(&data);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

void DrawCurvilinear(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(1, 1, 0, h, w, h);
  chart.SetViewDirect(0, 0, w, h);
  const std::vector<double> xe = Edges(w, kCells), ye = Edges(h, kCells);
  std::vector<double> x, y;
  for (int k = 0; k <= kCells; ++k)
    for (int j = 0; j <= kCells; ++j) x.push_back(xe[size_t(j)]), y.push_back(ye[size_t(k)]);
  std::vector<float> v = PosterValues();
  CTq2DCurveGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  Prepare(overlay, chart, layer);
  overlay.SetGridData(&data);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

void ExpectEveryPageShowsTheGrid(const char* grid, const DrawGrid& draw) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  for (const SLayer& layer : kLayers) {
    for (const SPage& page : Pages()) {
      SCOPED_TRACE(std::string(grid) + ", " + layer.label + ", " + page.label);
      int columns = 0, rows = 0;
      ReadSize(page, columns, rows);
      const SPrinted printed = PrintAndRead(TempPdf("poster_grid"), page, columns, rows,
                                            [&](CDC* dc, int w, int h) { draw(dc, w, h, layer); });
      EXPECT_EQ(printed.failure, "");
      EXPECT_GT(printed.endPage, 0);
      EXPECT_GT(printed.endDoc, 0);
      ASSERT_TRUE(printed.Read());
      EXPECT_EQ(WrongCells(printed, kCells, layer.shading != CTqIMapOverlay::ShadedContour), "");
    }
  }
}

TEST(PosterGridRaster, RegularGridLayersShowOnEveryPage) {
  ExpectEveryPageShowsTheGrid("regular", DrawOrtho);
}

TEST(PosterGridRaster, UnevenGridLayersShowOnEveryPage) { ExpectEveryPageShowsTheGrid("uneven", DrawUneven); }

TEST(PosterGridRaster, CurvilinearGridLayersShowOnEveryPage) {
  ExpectEveryPageShowsTheGrid("curvilinear", DrawCurvilinear);
}

// A page wider than any bitmap (65,536 pixels) cannot take a raster drawn in
// bands of whole rows: the page says why and fails, and no file is kept,
// where it used to print the page without the layer and answer success.
TEST(PosterGridRaster, PageWiderThanAnyBitmapFailsAndSaysWhy) {
  const SPage banner{"3,000 x 2 mm at 600 dpi (70,866 px wide)", 3000, 2, 600};
  for (const SLayer& layer : {kLayers[0], kLayers[1]}) {
    SCOPED_TRACE(layer.label);
    const SPrinted printed = PrintAndRead(TempPdf("poster_too_wide"), banner, 400, 40,
                                          [&](CDC* dc, int w, int h) { DrawOrtho(dc, w, h, layer); });
    EXPECT_NE(printed.failure.find("wider than a bitmap"), std::string::npos) << printed.failure;
    EXPECT_EQ(printed.endPage, SP_ERROR);
    EXPECT_EQ(printed.endDoc, SP_ERROR);
    EXPECT_FALSE(printed.kept);
  }
}

}  // namespace
