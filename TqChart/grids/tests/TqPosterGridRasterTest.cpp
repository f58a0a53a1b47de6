// The grid layers drawn as rasters, printed on pages wider or higher than one
// bitmap takes (32,767 pixels a side), show the picture of a small page.
#include <gtest/gtest.h>

#include <atomic>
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

// bend > 0 bows the grid's lines by that share of the page, so that cells
// cross rows and columns of pixels slantwise.
void DrawBentCurvilinear(CDC* dc, int w, int h, const SLayer& layer, double bend) {
  PageChart chart(w, h);
  std::vector<double> x, y;
  NodeGrid(w, h, kCells, x, y);
  for (size_t i = 0; i < x.size(); ++i) {
    const double j = double(i % (kCells + 1)) / kCells, k = double(i / (kCells + 1)) / kCells;
    x[i] += bend * w * std::sin(3.14159 * k);
    y[i] += bend * h * std::sin(3.14159 * j);
  }
  std::vector<float> v = PosterValues();
  CTq2DCurveGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  Prepare(overlay, chart, layer);
  DrawAndRelease(overlay, data, dc);
}

void DrawCurvilinear(CDC* dc, int w, int h, const SLayer& layer) { DrawBentCurvilinear(dc, w, h, layer, 0); }

// The largest block allocated while g_watching is on, where the sanitizer
// build's allocator tells each allocation.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's (GCC ships no header of it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
void OnMalloc(const volatile void*, size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
void OnFree(const volatile void*) {}
bool WatchAllocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}
#else
bool WatchAllocations() { return false; }
#endif

TEST(PosterGridRaster, RegularGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("regular", "poster_grid", kCells, DrawOrtho);
}

TEST(PosterGridRaster, UnevenGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("uneven", "poster_grid", kCells, DrawUneven);
}

TEST(PosterGridRaster, CurvilinearGridLayersShowOnEveryPage) {
  ExpectEveryPageShows("curvilinear", "poster_grid", kCells, DrawCurvilinear);
}

// The curvilinear grid paints its raster a band at a time, as the other
// grids do: it holds no staging pixels of the whole plot (4 bytes a pixel,
// 2 GB on an A0 poster at 600 dpi), and the page shows what one band shows.
TEST(PosterGridRaster, CurvilinearGridHoldsABandNotTheWholePlot) {
  const int w = 200, h = 1600;
  const bool watched = WatchAllocations();
  for (const SLayer& layer : {kLayers[0], kLayers[1]}) {
    SCOPED_TRACE(layer.label);
    size_t largest = 0;
    auto draw = [&](int64_t bandPixels) {
      CTqImage canvas;
      EXPECT_TRUE(canvas.CreateFilledBitmap(w, h, 200, 200, 200));
      CDC dc;
      dc.CreateCompatibleDC(nullptr);
      CBitmap* old = dc.SelectObject(&canvas);
      const int64_t saved = g_tqRasterBandPixels;
      g_tqRasterBandPixels = bandPixels;
      g_largest = 0;
      g_watching = true;
      DrawBentCurvilinear(&dc, w, h, layer, 0.05);
      g_watching = false;
      g_tqRasterBandPixels = saved;
      largest = g_largest;
      dc.SelectObject(old);
      const BYTE* bits = canvas.GetBits();
      return std::vector<BYTE>(bits, bits + size_t(canvas.GetScanLineWidth()) * h);
    };
    const std::vector<BYTE> whole = draw(int64_t(1) << 24);
    const std::vector<BYTE> banded = draw(w * 128);  // 13 bands
    EXPECT_TRUE(whole == banded);
    if (watched) {
      EXPECT_LT(largest, size_t(w) * h) << "a block of the whole plot's pixels or more";
    }
  }
  if (!watched) GTEST_SKIP() << "allocation sizes are seen in the sanitizer build only; pixels checked";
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
