// Drawing through the device-context layer into a 1920x1080 image DC: many
// small filled polygons (as value-coloured cells are drawn), many short
// polylines (as isolines and tracks are drawn), and many one-segment lines
// into a 24-bit DIB section, drawn there and back as grid isolines are.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gdi/DC.h"
#include "bench/TqBenchMain.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct ImageDC {
  ImageDC() {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
  }
  ~ImageDC() { dc.SelectObject(old); }
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
};

// Quadrangles of a 10-pixel grid over the image, slightly skewed.
void BM_SmallPolygons(benchmark::State& state) {
  ImageDC img;
  CBrush brush(RGB(40, 120, 200));
  CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
  img.dc.SelectObject(&brush);
  img.dc.SelectObject(&pen);
  const int n = (int)state.range(0);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      int x = (i * 10) % kWidth, y = ((i * 10) / kWidth * 10) % kHeight;
      POINT quad[4] = {{x, y}, {x + 10, y + 1}, {x + 11, y + 10}, {x + 1, y + 11}};
      img.dc.Polygon(quad, 4);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SmallPolygons)->Arg(10000)->Unit(benchmark::kMillisecond);

// Polylines of 8 points, 5 pixels per step, spread over the image.
void BM_ShortPolylines(benchmark::State& state) {
  ImageDC img;
  CPen pen(PS_SOLID, 0, RGB(200, 0, 0));
  img.dc.SelectObject(&pen);
  const int n = (int)state.range(0);
  std::vector<POINT> line(8);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      int x0 = (i * 37) % (kWidth - 40), y0 = (i * 53) % (kHeight - 40);
      for (int k = 0; k < 8; ++k) line[k] = POINT{x0 + 5 * k, y0 + ((k & 1) ? 4 : 0)};
      img.dc.Polyline(line.data(), 8);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ShortPolylines)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same polylines batched into one PolyPolyline call.
void BM_ShortPolylinesBatched(benchmark::State& state) {
  ImageDC img;
  CPen pen(PS_SOLID, 0, RGB(200, 0, 0));
  img.dc.SelectObject(&pen);
  const int n = (int)state.range(0);
  std::vector<POINT> points(8 * n);
  std::vector<DWORD> counts(n, 8);
  for (int i = 0; i < n; ++i) {
    int x0 = (i * 37) % (kWidth - 40), y0 = (i * 53) % (kHeight - 40);
    for (int k = 0; k < 8; ++k) points[8 * i + k] = POINT{x0 + 5 * k, y0 + ((k & 1) ? 4 : 0)};
  }
  for (auto _ : state) img.dc.PolyPolyline(points.data(), counts.data(), n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ShortPolylinesBatched)->Arg(10000)->Unit(benchmark::kMillisecond);

// Segments of 1 to 3 pixels over a 24-bit bottom-up DIB section, walked
// down columns 2 pixels apart a pixel at a time, each drawn there and back
// (MoveTo, LineTo, LineTo) in advanced graphics mode, as a grid's isolines
// are: one drawing call per LineTo, each touching a few pixels.
void BM_DibSegments(benchmark::State& state) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  HPEN pen = ::CreatePen(PS_SOLID, 0, RGB(200, 30, 0));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  const int mode = ::SetGraphicsMode(dc, GM_ADVANCED);
  const int n = (int)state.range(0);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const int x = (i / (kHeight - 4) * 2) % (kWidth - 4), y = i % (kHeight - 4);
      const int x1 = x + 1 + i % 3, y1 = y + (i / 3) % 3;
      ::MoveToEx(dc, x, y, nullptr);
      ::LineTo(dc, x1, y1);
      ::LineTo(dc, x, y);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  ::SetGraphicsMode(dc, mode);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(pen);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}
BENCHMARK(BM_DibSegments)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
