// Peak resident memory of a PDF page holding one raster layer, against the
// floor: a bare Cairo program that paints the same raster, in the same image
// tiles (bands of TqRasterBandRows rows cut by TqTileSpans, without the
// overlaps), onto a PDF page of the same size. Cairo's PDF surface keeps a
// page's images until the page ends, 4 bytes a pixel, so that is what a
// printer DC must hold at least.
//
// Each layer and each floor runs in a process of its own (its ru_maxrss).
// Layers: a regular grid, a grid turned 1 degree, a curvilinear grid and a
// finite-element mesh, each drawn as raster boxes over the whole page, and a
// colour-ramp legend whose ramp takes most of the page's height. The figures
// are the peak (GB), the bytes a raster pixel and the peak against the floor
// of the same raster.
//
// The page: TQ_POSTER_PAGE = "A2" (the default, 420 x 594 mm), "A0"
// (841 x 1,189 mm) or "<width>x<height>" in mm, at TQ_POSTER_DPI dots an inch
// (600). A0 at 600 dpi peaks near 5 GB a case and takes minutes; run it with
// nothing else beside it. The PDF files go to $TQ_TEST_TMP (default /tmp);
// with TQ_POSTER_KEEP set, each layer's page stays there.
//
// Links: TqChart (grids, meshes, legend), the platform layer, Cairo, Google
// Benchmark.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TqBenchImageChart.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchPeak.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlusFlat.h"
#include "platform/gdi/TqDrawFailure.h"
#include "platform/gdi/Wnd.h"

namespace {

using tqbench::ImageChart;

struct SPage {
  std::string name;
  double widthMm = 420, heightMm = 594;
  int dpi = 600;
  int Width() const { return int(std::lround(widthMm / 25.4 * dpi)); }
  int Height() const { return int(std::lround(heightMm / 25.4 * dpi)); }
};

const SPage& Page() {
  static const SPage page = [] {
    SPage p;
    const char* name = std::getenv("TQ_POSTER_PAGE");
    p.name = name && *name ? name : "A2";
    if (p.name == "A0") {
      p.widthMm = 841, p.heightMm = 1189;
    } else if (p.name != "A2" && std::sscanf(p.name.c_str(), "%lfx%lf", &p.widthMm, &p.heightMm) != 2) {
      std::fprintf(stderr, "TQ_POSTER_PAGE: A2, A0 or <width>x<height> in mm\n");
      std::exit(2);
    }
    if (const char* dpi = std::getenv("TQ_POSTER_DPI"); dpi && std::atoi(dpi) > 0) p.dpi = std::atoi(dpi);
    return p;
  }();
  return page;
}

std::string PdfPath(const char* what) {
  const char* dir = std::getenv("TQ_TEST_TMP");
  return std::string(dir && *dir ? dir : "/tmp") + "/poster_memory_" + what + "_" + std::to_string(getpid()) +
         ".pdf";
}

// ---- The floor ----

// A width x height raster at (x, y) of a bare Cairo PDF page, in the tiles a
// printer DC cuts it into, each made, painted and let go of.
bool PaintFloor(const SPage& page, int x, int y, int width, int height) {
  const std::string path = PdfPath("floor");
  cairo_surface_t* pdf =
      cairo_pdf_surface_create(path.c_str(), page.widthMm / 25.4 * 72, page.heightMm / 25.4 * 72);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, 72.0 / page.dpi, 72.0 / page.dpi);
  const int bandRows = std::max(1, TqRasterBandRows(width));
  for (int band = 0; band < height; band += bandRows) {
    const int rows = std::min(bandRows, height - band);
    int tileWidth = 0, tileHeight = 0;
    TqTileSpans(width, rows, tileWidth, tileHeight);
    for (int ty = band; ty < band + rows; ty += tileHeight)
      for (int tx = 0; tx < width; tx += tileWidth) {
        const int w = std::min(tileWidth, width - tx), h = std::min(tileHeight, band + rows - ty);
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
        const int stride = cairo_image_surface_get_stride(tile) / 4;
        // Four colours in cells of a sixteenth of the raster, as the layers paint.
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            const int cell = ((tx + c) * 16 / width + 2 * ((ty + r) * 16 / height)) % 4;
            static const uint32_t kColours[4] = {0xFFDC0000u, 0xFF00B400u, 0xFF0000DCu, 0xFF787878u};
            data[size_t(r) * stride + c] = kColours[cell];
          }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -(x + tx), -(y + ty));
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(cr, x + tx, y + ty, w, h);
        cairo_fill(cr);
        cairo_surface_destroy(tile);
      }
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  std::remove(path.c_str());
  return ok;
}

// ---- The layers ----

constexpr int kCells = 64;

// Values 5, 15, 25, 35 in classes of four colours, changing along both sides.
float CellValue(int j, int k) { return 5.0f + 10.0f * float((j + 2 * k) % 4); }

std::vector<float> CellValues() {
  std::vector<float> v;
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) v.push_back(CellValue(j, k));
  return v;
}

CTqPalette* ClassPalette() {
  static const COLORREF kColours[4] = {RGB(220, 0, 0), RGB(0, 180, 0), RGB(0, 0, 220), RGB(120, 120, 120)};
  auto* p = new CTqPalette;
  p->SetColorCount(4);
  for (int i = 0; i < 4; ++i) {
    (*p)[i] = kColours[i];
    p->GetValues()[i] = 10.0f * float(i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1000);
  p->SetLandAbove(1);
  return p;
}

// Draws data through overlay as raster boxes over the whole page, the view
// the world rectangle given.
template <class Overlay, class Data>
void DrawBoxes(CDC* dc, Overlay& overlay, Data& data, const CTqRectangle& view, const SPage& page) {
  ImageChart chart(view, page.Width(), page.Height());
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(ClassPalette());
  overlay.EnableBorder(0);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.SetSmoothEdge(0);
  overlay.SetTransparencyIntensity(0.0f);
  overlay.SetGridData(&data);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

std::vector<double> Edges() {
  std::vector<double> e;
  for (int i = 0; i <= kCells; ++i) e.push_back(i);
  return e;
}

void DrawRegular(CDC* dc, const SPage& page) {
  CTq2DOrthoGridData data;
  auto* values = new CTqArray2D<float>;
  values->Create(kCells, kCells, 0, 0);
  const std::vector<float> v = CellValues();
  std::copy(v.begin(), v.end(), values->data);
  delete data.SwapContents(values, kCells, kCells, 1000, 0, 0, 1, 1, -1e-155, -1e-155);
  CTq2DOrthoGridOverlay overlay;
  DrawBoxes(dc, overlay, data, CTqRectangle(-0.5, -0.5, kCells - 0.5, kCells - 0.5), page);
}

void DrawTurned(CDC* dc, const SPage& page) {
  CTq2DOrthoRotatedGridData data;
  std::vector<double> x = Edges(), y = Edges();
  std::vector<float> v = CellValues();
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data(), false);
  data.SetRotation(1, true);
  CTqRectangle area;
  data.GetDataArea(&area);
  CTq2DOrthoRotatedGridOverlay overlay;
  DrawBoxes(dc, overlay, data, area, page);
}

void DrawCurvilinear(CDC* dc, const SPage& page) {
  std::vector<double> x, y;
  for (int k = 0; k <= kCells; ++k)
    for (int j = 0; j <= kCells; ++j) x.push_back(j), y.push_back(k);
  std::vector<float> v = CellValues();
  CTq2DCurveGridData data;
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  DrawBoxes(dc, overlay, data, CTqRectangle(0, 0, kCells, kCells), page);
}

// Each cell a quadrangle of its own four nodes, all of the cell's value.
void DrawMesh(CDC* dc, const SPage& page) {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> per, connectivity;
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      const int first = int(x.size()) + 1;
      for (const auto& [dj, dk] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        x.push_back(j + dj);
        y.push_back(k + dk);
        z.push_back(CellValue(j, k));
      }
      per.push_back(4);
      for (int c = 0; c < 4; ++c) connectivity.push_back(first + c);
    }
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(int(x.size()), int(per.size()), x.data(), y.data(), z.data(), per.data(),
                              connectivity.data());
  CTqFemGridOverlay overlay;
  DrawBoxes(dc, overlay, mesh, CTqRectangle(0, 0, kCells, kCells), page);
}

// ---- The legend ramp ----

constexpr int kRampColours = 4;

// The chart's window: the chart is sized to the page when drawn on it.
class HostWindow : public CWnd {
 public:
  HostWindow() {
    const RECT rect{0, 0, 640, 480};
    Create(nullptr, "poster host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// The legend with the size of its ramp opened.
class RampLegend : public CTqColorLegendOverlay {
 public:
  using CTqColorLegendOverlay::CTqColorLegendOverlay;
  // The ramp's width and height as the legend draws it (chart font scaled by 0.9).
  void RampSize(CDC* dc, int& width, int& height) {
    SFontSize* saved = ScaleFont(0.9);
    SelectCurrentFontIntoDC(dc);
    const SMeasures m = _Measures(dc);
    SelectCurrentFontOutOfDC(dc);
    RescaleFont(saved);
    width = 2 * m.a;
    height = int(m.b * _ColorCount() - 0.2 * m.a);
  }
};

// A chart of nothing but a colour-ramp legend of four colours, its font
// chosen for a ramp some 30 % of the page high, drawn on dc; the ramp's
// size in *width x *height when asked.
void DrawLegend(CDC* dc, const SPage& page, int* width = nullptr, int* height = nullptr) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  CTqPalette palette;
  palette.SetPaletteType(CTqPalette::Fixed);
  palette.SetColorCount(kRampColours);
  static const COLORREF kColours[kRampColours] = {RGB(0, 0, 200), RGB(0, 160, 0), RGB(240, 220, 0),
                                                  RGB(200, 0, 0)};
  for (int i = 0; i < kRampColours; ++i) {
    palette.GetRgbData()[i] = kColours[i];
    palette.GetValues()[i] = float(i + 1);
  }
  palette.SetTitle("Depth");
  HostWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("x"), CString("y"), 0, 0);
  // The ramp is about 1.2 x 0.9 x 0.9 text heights a colour: a text height
  // of 30 % of the page over the colours, in tenths of a point.
  LOGFONTA font{};
  chart.GetLogFontCopy(&font);
  const double textPixels = 0.3 * page.Height() / (kRampColours * 1.2 * 0.81);
  font.lfHeight = LONG(textPixels * 720 / page.dpi);
  chart.SetFont(&font, dc);
  auto* legend = new RampLegend(&palette, "Legend", CTqAttachedOverlay::E_RECT_LEFT_OF);
  legend->SetDisplayAsColorRamp(1);
  legend->SetDrawDeleteValue(0);
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  chart.ComputeLayout();
  chart.OnSize(dc, 0, page.Width(), page.Height());
  if (width && height)
    legend->RampSize(dc, *width, *height);
  else
    chart.Draw(dc);
}

// ---- Cases ----

struct SCase {
  const char* name;
  std::function<void(CDC*, const SPage&)> draw;
  bool legend;
};

const SCase kCases[] = {
    {"regular grid", DrawRegular, false},
    {"turned grid", DrawTurned, false},
    {"curvilinear grid", DrawCurvilinear, false},
    {"mesh raster", DrawMesh, false},
    {"legend ramp", [](CDC* dc, const SPage& page) { DrawLegend(dc, page); }, true},
};

// Prints a page holding what draw draws; false when the page failed.
bool PrintPage(const SPage& page, const std::function<void(CDC*, const SPage&)>& draw) {
  const std::string path = PdfPath("layer");
  CDC printer;
  if (!printer.Attach(TqCreatePdfPrinterDC(path.c_str(), page.widthMm, page.heightMm, page.dpi)))
    return false;
  bool ok = printer.StartDoc("poster") > 0 && printer.StartPage() > 0;
  if (ok) draw(&printer, page);
  const std::string failure = TqGetDrawFailure(printer.GetSafeHdc());
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  ok = printer.EndPage() > 0 && ok;
  ok = printer.EndDoc() > 0 && ok;
  printer.DeleteDC();
  // TQ_POSTER_KEEP set: the page stays, to be looked at.
  if (!std::getenv("TQ_POSTER_KEEP")) std::remove(path.c_str());
  return ok && failure.empty();
}

// The raster a case draws: the whole page, or the legend's ramp.
void RasterSize(const SCase& c, const SPage& page, int& width, int& height) {
  width = page.Width(), height = page.Height();
  if (!c.legend) return;
  const std::string path = PdfPath("measure");
  CDC printer;
  if (!printer.Attach(TqCreatePdfPrinterDC(path.c_str(), page.widthMm, page.heightMm, page.dpi))) return;
  printer.StartDoc("measure");
  printer.StartPage();
  DrawLegend(&printer, page, &width, &height);
  printer.AbortDoc();
  printer.DeleteDC();
  std::remove(path.c_str());
}

void BM_PosterPeak(benchmark::State& state) {
  const SCase& c = kCases[state.range(0)];
  const SPage& page = Page();
  int width = 0, height = 0;
  RasterSize(c, page, width, height);
  // The floor of each raster size, once a run: the grids share the page's.
  static std::map<std::pair<int, int>, std::pair<double, double>> floors;
  double seconds = 0, peakMiB = -1;
  for (auto _ : state) {
    auto& known = floors[{width, height}];
    if (known.first <= 0)
      known.first = TqBenchChildPeakMiB([&] { return PaintFloor(page, 0, 0, width, height); }, &known.second);
    peakMiB = TqBenchChildPeakMiB([&] { return PrintPage(page, c.draw); }, &seconds);
  }
  const double floorMiB = floors[{width, height}].first, floorSeconds = floors[{width, height}].second;
  if (floorMiB <= 0 || peakMiB <= 0) {
    state.SkipWithError("a page failed");
    return;
  }
  const double pixels = double(width) * height;
  state.counters["floor_GB"] = floorMiB / 1024;
  state.counters["peak_GB"] = peakMiB / 1024;
  state.counters["B_per_px"] = peakMiB * 1048576 / pixels;
  state.counters["vs_floor"] = peakMiB / floorMiB;
  state.counters["floor_s"] = floorSeconds;
  state.counters["page_s"] = seconds;
  TqBenchThreads(state, 1);
  char label[160];
  std::snprintf(label, sizeof label, "%s, %s %.0f x %.0f mm at %d dpi, raster %d x %d px", c.name,
                page.name.c_str(), page.widthMm, page.heightMm, page.dpi, width, height);
  state.SetLabel(label);
}

BENCHMARK(BM_PosterPeak)->DenseRange(0, int(std::size(kCases)) - 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

TQ_BENCH_MAIN()
