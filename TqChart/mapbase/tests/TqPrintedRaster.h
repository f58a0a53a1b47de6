// Raster layers printed on pages of any size and read back as a reader draws
// them (pdftoppm, from poppler-utils), at a small size: what a cartographer
// sees of a poster. For the tests of the layers at page sizes across the
// bounds of one bitmap (32,767 pixels a side).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/tests/TqLinearChart.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TqDrawFailure.h"

namespace tqposter {

inline bool HavePdfRenderer() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

// A page size in the tests' tables.
struct SPage {
  const char* label;
  double widthMm, heightMm;
  int dpi;
};

// The pages every layer is printed on: a small one, one wider and one higher
// than 32,767 pixels at 600 dpi (1,400 mm), thin so that they stay cheap.
inline const std::vector<SPage>& Pages() {
  static const std::vector<SPage> pages = {
      {"small 100 x 25 mm at 150 dpi", 100, 25, 150},
      {"1,410 x 2 mm at 600 dpi (33,307 px wide)", 1410, 2, 600},
      {"2 x 1,400 mm at 600 dpi (33,071 px high)", 2, 1400, 600},
  };
  return pages;
}

// A page as printed and read back: what the document calls answered and the
// page drawn at columns x rows pixels (red, green, blue).
struct SPrinted {
  int endPage = 0, endDoc = 0;
  std::string failure;  // the DC's reason for a drawing that did not reach it
  bool kept = false;    // whether the document was written
  int columns = 0, rows = 0;
  std::vector<unsigned char> rgb;
  bool Read() const { return !rgb.empty(); }
  COLORREF At(int x, int y) const {
    const unsigned char* p = rgb.data() + 3 * (size_t(y) * columns + x);
    return RGB(p[0], p[1], p[2]);
  }
  // The colour at fractions (fx, fy) of the page's width and height from its top left.
  COLORREF AtFraction(double fx, double fy) const {
    return At(std::min(columns - 1, int(fx * columns)), std::min(rows - 1, int(fy * rows)));
  }
};

// "r/g/b" of a colour, for messages.
inline std::string RgbText(COLORREF c) {
  return std::to_string(GetRValue(c)) + "/" + std::to_string(GetGValue(c)) + "/" +
         std::to_string(GetBValue(c));
}

inline bool Near(COLORREF a, COLORREF b, int tolerance = 24) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Reads a binary PPM (P6, 255) as pdftoppm writes it.
inline bool ReadPpm(const std::string& path, SPrinted& page) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0) return false;
  in.get();
  page.columns = w, page.rows = h;
  page.rgb.resize(size_t(w) * h * 3);
  return bool(in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size())));
}

// The page drawn at columns x rows pixels from a printed pdf, into page.
inline void ReadBack(const std::string& pdf, int columns, int rows, SPrinted& page) {
  const std::string stem = pdf + ".page";
  const std::string command = "pdftoppm -singlefile -scale-to-x " + std::to_string(columns) +
                              " -scale-to-y " + std::to_string(rows) + " '" + pdf + "' '" + stem +
                              "' 2>/dev/null";
  page.rgb.clear();
  if (std::system(command.c_str()) == 0) ReadPpm(stem + ".ppm", page);
  std::remove((stem + ".ppm").c_str());
}

// Prints one page of the size given, draw(dc, width, height) drawing on it in
// device pixels, and reads it back at each of the sizes (columns, rows).
inline std::vector<SPrinted> PrintAndReadSizes(const std::string& pdf, const SPage& size,
                                               const std::vector<std::pair<int, int>>& sizes,
                                               const std::function<void(CDC*, int, int)>& draw) {
  SPrinted page;
  {
    CDC printer;
    if (!printer.Attach(TqCreatePdfPrinterDC(pdf.c_str(), size.widthMm, size.heightMm, size.dpi)))
      return {page};
    if (printer.StartDoc("poster") <= 0 || printer.StartPage() <= 0) return {page};
    draw(&printer, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
    page.failure = TqGetDrawFailure(printer.GetSafeHdc());
    page.endPage = printer.EndPage();
    page.endDoc = printer.EndDoc();
    printer.DeleteDC();
  }
  page.kept = std::ifstream(pdf).good();
  std::vector<SPrinted> read;
  for (const auto& [columns, rows] : sizes) {
    read.push_back(page);
    ReadBack(pdf, columns, rows, read.back());
  }
  std::remove(pdf.c_str());
  return read;
}

// PrintAndReadSizes at one size.
inline SPrinted PrintAndRead(const std::string& pdf, const SPage& size, int columns, int rows,
                             const std::function<void(CDC*, int, int)>& draw) {
  return PrintAndReadSizes(pdf, size, {{columns, rows}}, draw).front();
}

// The classes of the poster grids: values 5, 15, 25 and 35 fall in classes
// red, green, blue and grey (up to 10, 20, 30 and 40); nothing is land.
const COLORREF kPosterClass[4] = {RGB(220, 0, 0), RGB(0, 180, 0), RGB(0, 0, 220), RGB(120, 120, 120)};

inline CTqPalette* PosterPalette() {
  auto* p = new CTqPalette;
  p->SetColorCount(4);
  for (int i = 0; i < 4; ++i) {
    (*p)[i] = kPosterClass[i];
    p->GetValues()[i] = 10.0f * (i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1000);
  p->SetLandAbove(1);
  p->SetDeleteColor(RGB(255, 255, 0));
  return p;
}

// The class index of cell (j, k) of a poster grid of n x n cells: along each
// side the four classes follow in turn, so both directions show them.
inline int PosterClass(int j, int k) { return (j + 2 * k) % 4; }
inline float PosterValue(int j, int k) { return 5.0f + 10.0f * PosterClass(j, k); }

// The page drawn over n x n cells (row k = 0 at the bottom) shows each
// cell's class colour all over it, but for a pixel along its edges (uniform
// cells: box contours), or around its centre (shading, whose classes change
// between the cells' centres): no seam where the pieces of a
// raster meet, nothing cut. Returns the cells that do not, with a colour found.
inline std::string WrongCells(const SPrinted& page, int n, bool uniform = true) {
  std::string wrong;
  const double inset = uniform ? 0.0 : 0.45;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const int x0 = int((j + inset) * page.columns / n) + 1,
                x1 = int((j + 1 - inset) * page.columns / n) - 1;
      const int y0 = int((n - 1 - k + inset) * page.rows / n) + 1,
                y1 = int((n - k - inset) * page.rows / n) - 1;
      const COLORREF expected = kPosterClass[PosterClass(j, k)];
      bool found = false;
      for (int y = y0; y < y1 && !found; ++y)
        for (int x = x0; x < x1 && !found; ++x) {
          const COLORREF got = page.At(x, y);
          if (Near(got, expected)) continue;
          found = true;
          wrong += " (" + std::to_string(j) + "," + std::to_string(k) + ") at " + std::to_string(x) + "," +
                   std::to_string(y) + ": " + RgbText(got);
        }
    }
  return wrong;
}

// World x from xLeft scaled by sx, y from yTop scaled by sy downwards; the
// plot is the whole page.
class PageChart : public tqtest::LinearChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    System(int w, int h) : width(w), height(h) {}
    void GetArea(RECT* area) const override { *area = RECT{0, 0, width, height}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, width, height); }
    int width, height;
  };
  PageChart(double sx, double sy, double xLeft, double yTop, int width, int height)
      : LinearChart(sx, sy, xLeft, yTop, new System(width, height)) {}
  // World coordinates the page's pixels, y up from its bottom, and the view the whole page.
  PageChart(int width, int height) : PageChart(1, 1, 0, height, width, height) {
    SetViewDirect(0, 0, width, height);
  }
};

// Edges splitting a length into n equal parts.
inline std::vector<double> Edges(double length, int n) {
  std::vector<double> e;
  for (int i = 0; i <= n; ++i) e.push_back(length * i / n);
  return e;
}

// The (n + 1) x (n + 1) nodes of n x n equal cells over a page of w x h
// pixels, row by row from the bottom.
inline void NodeGrid(int w, int h, int n, std::vector<double>& x, std::vector<double>& y) {
  const std::vector<double> xe = Edges(w, n), ye = Edges(h, n);
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j) x.push_back(xe[size_t(j)]), y.push_back(ye[size_t(k)]);
}

inline std::string TempPdf(const char* name) {
  const char* dir = std::getenv("TQ_TEST_TMP");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(getpid()) + ".pdf";
}

// The read-back size of a page: 400 pixels along its longer side, 40 along a thin one.
inline void ReadSize(const SPage& page, int& columns, int& rows, int longer = 400) {
  const bool wide = page.widthMm >= page.heightMm;
  const double ratio = wide ? page.heightMm / page.widthMm : page.widthMm / page.heightMm;
  const int shorter = std::max(40, int(longer * ratio));
  columns = wide ? longer : shorter;
  rows = wide ? shorter : longer;
}

// Read-back sizes whose pixels span the pieces' edges at different places:
// 297, 333 and 400 pixels along the longer side.
inline std::vector<std::pair<int, int>> ReadSizes(const SPage& page) {
  std::vector<std::pair<int, int>> sizes;
  for (const int longer : {297, 333, 400}) {
    int columns = 0, rows = 0;
    ReadSize(page, columns, rows, longer);
    sizes.emplace_back(columns, rows);
  }
  return sizes;
}

// The layers every poster test prints: raster boxes, shading, and boxes drawn
// as vectors with a transparent fill.
struct SLayer {
  const char* label;
  CTqIMapOverlay::EShadingType shading;
  CTqIMapOverlay::EBoxContourType box;
};
inline const SLayer kLayers[] = {
    {"raster boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourRasterized},
    {"shading", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized},
    {"transparent vector boxes", CTqIMapOverlay::BoxContourTransparent, CTqIMapOverlay::BoxContourVectorized},
};

// Sets a layer's shading and the poster palette on an overlay of the chart.
inline void Prepare(CTqIMapOverlay& overlay, CTqChart& chart, const SLayer& layer) {
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(PosterPalette());
  overlay.EnableBorder(0);
  overlay.SetShadingType(layer.shading);
  overlay.SetBoxContourType(layer.box);
  overlay.SetSmoothEdge(0);
  overlay.SetTransparencyIntensity(0.0f);
}

// Draws a prepared overlay showing data, then lets go of both.
template <class Overlay, class Data>
void DrawAndRelease(Overlay& overlay, Data& data, CDC* dc) {
  overlay.SetGridData(&data);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

// Draws a layer of a grid or mesh of n x n poster cells over a page of w x h device pixels.
using DrawLayer = std::function<void(CDC*, int, int, const SLayer&)>;

// A layer of what printed on a page shows each of its n x n cells in its
// class colour; pdf names the temporary file.
inline void ExpectPageShows(const char* what, const char* pdf, int n, const DrawLayer& draw,
                            const SLayer& layer, const SPage& page) {
  SCOPED_TRACE(std::string(what) + ", " + layer.label + ", " + page.label);
  int columns = 0, rows = 0;
  ReadSize(page, columns, rows);
  const SPrinted printed =
      PrintAndRead(TempPdf(pdf), page, columns, rows, [&](CDC* dc, int w, int h) { draw(dc, w, h, layer); });
  EXPECT_EQ(printed.failure, "");
  EXPECT_GT(printed.endPage, 0);
  EXPECT_GT(printed.endDoc, 0);
  ASSERT_TRUE(printed.Read());
  EXPECT_EQ(WrongCells(printed, n, layer.shading != CTqIMapOverlay::ShadedContour), "");
}

// Every layer of what, printed on every page, shows each of its n x n cells.
inline void ExpectEveryPageShows(const char* what, const char* pdf, int n, const DrawLayer& draw) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  for (const SLayer& layer : kLayers)
    for (const SPage& page : Pages()) ExpectPageShows(what, pdf, n, draw, layer, page);
}

}  // namespace tqposter
