// The chart's primitives into a 1920x1080 image DC: a polyline of 1,000,000
// points (inner runs batched through one line set) and 100,000 point symbols.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/gdi/DC.h"
#include "bench/TqBenchMain.h"

namespace {

// Times the drawing calls alone: each benchmark builds its image DC, chart and points before its
// loop. The chart is used without Create, since LinearChart supplies a fixed linear mapping
// between world and pixels. Nothing clears the bitmap between iterations, so later ones paint over
// the same pixels.
constexpr int kWidth = 1920, kHeight = 1080;

class PixelArea : public CTqCoordinateSystem {
 public:
  void GetArea(RECT* area) const override { *area = RECT{0, 0, kWidth, kHeight}; }
};

// World (0, 0)-(1000, 1000) on the whole image, y up.
class LinearChart : public CTqChart {
 public:
  LinearChart() {
    auto* system = new PixelArea();
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(0, 0, 1000, 1000);
  }
  // Pixel rows grow downwards, so y is flipped: world (500, 250) gives pixel (960, 810).
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = x * kWidth / 1000.0;
    *py = kHeight - y * kHeight / 1000.0;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = std::lround(x * kWidth / 1000.0);
    *py = std::lround(kHeight - y * kHeight / 1000.0);
  }
  // Rounds to the nearest pixel where a plain cast would truncate: x = 1 gives 1.92, hence 2, not
  // 1.
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = static_cast<int>(std::lround(x * kWidth / 1000.0));
    *py = static_cast<int>(std::lround(kHeight - y * kHeight / 1000.0));
  }
  void GetWorldCoords(double px, double py, double* x, double* y) const override {
    *x = px * 1000.0 / kWidth;
    *y = (kHeight - py) * 1000.0 / kHeight;
  }
  void GetWorldCoords(int px, int py, double* x, double* y) const override {
    // The casts pick the double overload; without them this would call itself without end.
    GetWorldCoords(static_cast<double>(px), static_cast<double>(py), x, y);
  }
};

struct ImageDC {
  ImageDC() {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    // Members are built before this body runs, so pen and brush already exist here.
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
  }
  // Runs before the members are destroyed, so the bitmap leaves the DC while both still exist.
  ~ImageDC() { dc.SelectObject(old); }
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  CPen pen{PS_SOLID, 1, RGB(0, 0, 0)};
  CBrush brush{RGB(200, 60, 30)};
};

void BM_PolyLineMillionPoints(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  ImageDC image;
  LinearChart chart;
  const int n = 1000000;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the last point at 1000; some 520 points share each pixel column.
    x[i] = 1000.0 * i / (n - 1);
    y[i] = 500.0 + 450.0 * std::sin(x[i] / 7.0) * std::cos(x[i] / 131.0);
  }
  for (auto _ : state) chart.DrawPolyLine(&image.dc, x.data(), y.data(), n, -1e-35);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolyLineMillionPoints)->Unit(benchmark::kMillisecond);

void BM_PointSymbols(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  ImageDC image;
  LinearChart chart;
  const int n = 100000;
  std::vector<double> x(n), y(n);
  // The fixed seed gives each symbol type the same points.
  std::srand(7);
  for (int i = 0; i < n; ++i) {
    x[i] = 1000.0 * std::rand() / RAND_MAX;
    y[i] = 1000.0 * std::rand() / RAND_MAX;
  }
  const auto type = static_cast<CTqChartDef::EPointType>(state.range(0));
  // One iteration draws the whole set, so the time reported is for 100,000 symbols.
  for (auto _ : state)
    for (int i = 0; i < n; ++i) chart.DrawPoint(&image.dc, x[i], y[i], 3, type, 1);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PointSymbols)
    ->Arg(CTqChartDef::E_CROSS)
    ->Arg(CTqChartDef::E_SQUARE)
    ->Arg(CTqChartDef::E_CIRCLE)
    ->Arg(CTqChartDef::E_UP_TRIANGLE)
    ->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
