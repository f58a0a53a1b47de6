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

// Each kind of grid, drawn over a page of w x h device pixels.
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
  DrawAndRelease(overlay, data, dc);
}

void DrawUneven(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(w, h);
  std::vector<double> x = Edges(w, kCells), y = Edges(h, kCells);
  std::vector<float> v = PosterValues();
  CTq2DOrthoNeqGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DOrthoNeqGridOverlay overlay;
  Prepare(overlay, chart, layer);
  DrawAndRelease(overlay, data, dc);
}

void DrawCurvilinear(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(w, h);
  std::vector<double> x, y;
  NodeGrid(w, h, kCells, x, y);
  std::vector<float> v = PosterValues();
  CTq2DCurveGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  Prepare(overlay, chart, layer);
  DrawAndRelease(overlay, data, dc);
}

TEST(PosterGridRaster, RegularGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("regular", "poster_grid", kCells, DrawOrtho);
}

TEST(PosterGridRaster, UnevenGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("uneven", "poster_grid", kCells, DrawUneven);
}

TEST(PosterGridRaster, CurvilinearGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("curvilinear", "poster_grid", kCells, DrawCurvilinear);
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
