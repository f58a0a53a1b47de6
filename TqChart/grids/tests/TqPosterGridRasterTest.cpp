// The grid layers drawn as rasters, printed on pages wider or higher than one
// bitmap takes (32,767 pixels a side), show the picture of a small page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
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

// A raster plot context's tiles take a memory DC each, at most 32,767 pixels
// wide with the 128 they share with the next: on a page of 65,291 pixels two
// tiles of 32,646 would pass it, and the blended boxes showed a new bitmap's
// fill pattern over half the cells, with success.
TEST(PosterGridRaster, PlotContextTilesStayWithinAMemoryDC) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  ExpectPageShows("curvilinear", "poster_tiles", kCells, DrawCurvilinear, kLayers[2],
                  SPage{"2,764 x 2 mm at 600 dpi (65,291 px wide)", 2764, 2, 600});
}

// A grid of kCells x kCells cells of value `value` turned 1 degree about its
// first node, covering the whole page of w x h device pixels.
void MakeTurnedGrid(CTq2DOrthoRotatedGridData& data, int w, int h, float value) {
  const double margin = 0.05 * std::max(w, h);
  std::vector<double> x = Edges(w + 2 * margin, kCells), y = Edges(h + 2 * margin, kCells);
  for (double& e : x) e -= margin;
  for (double& e : y) e -= margin;
  std::vector<float> v(kCells * kCells, value);
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data(), false);
  data.SetRotation(1, true);
}

// The selection of a turned grid over the whole page, every cell selected: a
// hatch of every other pixel.
void DrawTurnedSelection(CDC* dc, int w, int h) {
  PageChart chart(w, h);
  CTq2DOrthoRotatedGridData data;
  MakeTurnedGrid(data, w, h, PosterValue(0, 0));
  const std::unique_ptr<CTqArray2D<bool>> marks(data.MarkPointsInsidePolygon(nullptr, true, nullptr));
  std::fill_n(marks->data, marks->count, true);
  CTq2DOrthoRotatedGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  overlay.DrawSelection(dc, marks.get());
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

// A turned grid's raster boxes, drawn in bands of 64 rows on a page of 1,181
// pixels, show one class colour all over the page, read back at several
// sizes: bands that shared no rows left a line of page between them.
TEST(PosterGridRaster, TurnedBoxesShowNoSeamWhereBandsMeet) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  const SPage page{"100 x 100 mm at 300 dpi", 100, 100, 300};
  const int64_t saved = g_tqRasterBandPixels;
  g_tqRasterBandPixels = 1181 * 64;
  const std::vector<SPrinted> read =
      PrintAndReadSizes(TempPdf("poster_turned"), page, ReadSizes(page), [](CDC* dc, int w, int h) {
        PageChart chart(w, h);
        CTq2DOrthoRotatedGridData data;
        MakeTurnedGrid(data, w, h, PosterValue(0, 0));
        CTq2DOrthoRotatedGridOverlay overlay;
        Prepare(overlay, chart, kLayers[0]);
        DrawAndRelease(overlay, data, dc);
      });
  g_tqRasterBandPixels = saved;
  for (const SPrinted& printed : read) {
    SCOPED_TRACE("read at " + std::to_string(printed.columns) + " x " + std::to_string(printed.rows));
    EXPECT_EQ(printed.failure, "");
    ASSERT_TRUE(printed.Read());
    std::string wrong;
    for (int y = 2; y < printed.rows - 2 && wrong.empty(); ++y)
      for (int x = 2; x < printed.columns - 2 && wrong.empty(); ++x)
        if (!Near(printed.At(x, y), kPosterClass[0]))
          wrong = std::to_string(x) + "," + std::to_string(y) + ": " + RgbText(printed.At(x, y));
    EXPECT_EQ(wrong, "");
  }
}

// Where a page read back is not an even hatch over white: a coloured pixel
// (a pattern not the hatch's), a page not half dark, or a row or column of
// pixels darker than the page (hatched twice) or, unless lighter lines are
// let be, lighter (a seam).
std::string HatchFaults(const SPrinted& page, bool lighterLines) {
  const int x0 = 2, x1 = page.columns - 2, y0 = 2, y1 = page.rows - 2;
  std::vector<double> rows(size_t(page.rows), 0.0), columns(size_t(page.columns), 0.0);
  double all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const COLORREF c = page.At(x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 16)
        return "a coloured pixel at " + std::to_string(x) + "," + std::to_string(y) + ": " + RgbText(c);
      const double grey = (r + g + b) / 3.0;
      rows[size_t(y)] += grey / (x1 - x0);
      columns[size_t(x)] += grey / (y1 - y0);
      all += grey / (double(x1 - x0) * (y1 - y0));
    }
  if (all < 96 || all > 160) return "a page of mean grey " + std::to_string(all);
  std::string faults;
  auto stripes = [&](const std::vector<double>& means, int from, int to, const char* what) {
    for (int i = from; i < to; ++i)
      if (means[size_t(i)] < all - 6 || (!lighterLines && means[size_t(i)] > all + 6))
        faults += std::string(" ") + what + " " + std::to_string(i) + ": " + std::to_string(means[size_t(i)]);
  };
  stripes(rows, y0, y1, "row");
  stripes(columns, x0, x1, "column");
  return faults.empty() ? faults : "page of mean grey " + std::to_string(all) + "," + faults;
}

// A turned grid's selection hatch, read back at several sizes, is as even on
// a page past one band as on one drawn whole, where the rows two bands
// shared were hatched twice; and a page wider than a memory DC takes (32,767
// pixels) shows the hatch, where it showed a new bitmap's fill pattern with
// success. A keyed raster wider than one image on the page meets itself
// without sharing pixels, where a reader may show a lighter line. The small
// page is cut into many bands; the A4 page at 600 dpi is as printed (it was
// three bands of 2^24 pixels).
TEST(PosterGridRaster, TurnedSelectionHatchIsEvenOnEveryPage) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  struct SCase {
    SPage page;
    int64_t bandPixels;  // 0: as printed
    bool lighterLines;
  };
  std::vector<SCase> cases = {
      {{"100 x 100 mm at 300 dpi in bands of 64 rows", 100, 100, 300}, 1181 * 64, false},
      {{"1,410 x 2 mm at 600 dpi (33,307 px wide)", 1410, 2, 600}, 0, true},
      {{"A4 at 600 dpi (4,961 x 7,016 px)", 210, 297, 600}, 0, false},
  };
  for (const SCase& c : cases) {
    const int64_t saved = g_tqRasterBandPixels;
    if (c.bandPixels) g_tqRasterBandPixels = c.bandPixels;
    const std::vector<SPrinted> read =
        PrintAndReadSizes(TempPdf("poster_hatch"), c.page, ReadSizes(c.page), DrawTurnedSelection);
    g_tqRasterBandPixels = saved;
    for (const SPrinted& printed : read) {
      SCOPED_TRACE(std::string(c.page.label) + ", read at " + std::to_string(printed.columns) + " x " +
                   std::to_string(printed.rows));
      EXPECT_EQ(printed.failure, "");
      EXPECT_GT(printed.endPage, 0);
      EXPECT_GT(printed.endDoc, 0);
      ASSERT_TRUE(printed.Read());
      EXPECT_EQ(HatchFaults(printed, c.lighterLines), "");
    }
  }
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
