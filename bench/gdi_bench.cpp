// Drawing through the device-context layer into a 1920x1080 image DC: many
// small filled polygons (as value-coloured cells are drawn) and many short
// polylines (as isolines and tracks are drawn).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gdi/DC.h"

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

}  // namespace

BENCHMARK_MAIN();
