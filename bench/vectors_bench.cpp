// Arrows of a 1000 x 1000 vector field drawn into a 1920 x 1080 image: by the
// grid vector overlay with skip 1 at a user scale, and with its automatic
// scale brought up to date before each drawing; by the index-space arrow
// overlay with its automatic scale (a pass over every vector for the longest,
// then the arrows). The floor is a memcpy of the u and v bytes the drawing
// reads; the peer hands the same arrows straight to the chart's arrow
// primitive. The ratios to the peer and to the floor are what matter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TqBenchImageChart.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/grids/Tq2DVectorOverlay.h"
#include "TqChart/grids/TqVectorOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"
#include "bench/TqBenchMain.h"

namespace {

const int kCells = 1000;
using tqbench::ImageChart;
using tqbench::kHeight;
using tqbench::kWidth;

// A gyre: u and v by cell, j fastest.
void Field(std::vector<float>& u, std::vector<float>& v) {
  u.resize(size_t(kCells) * kCells);
  v.resize(u.size());
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      const double x = (j - kCells / 2.0) / kCells, y = (k - kCells / 2.0) / kCells;
      u[size_t(k) * kCells + j] = float(-y * 2);
      v[size_t(k) * kCells + j] = float(x * 2);
    }
}

struct Canvas {
  Canvas() {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    image.CreateNewBitmap(kWidth, kHeight, 24, 0);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(&image);
  }
  ~Canvas() { dc.SelectObject(old); }
  CTqImage image;
  CDC dc;
  CBitmap* old = nullptr;
};

void GridArrows(benchmark::State& state, bool autoscale) {
  std::vector<float> u, v;
  Field(u, v);
  CTq2DOrthoNeqVectorDataEx data;
  data.CreateUVandGeometry(kCells, kCells, 0.0, 0.0, 1.0, 1.0, u.data(), v.data(), false);
  ImageChart chart(CTqRectangle(0, 0, kCells, kCells));
  CTq2DOrthoNeqVectorOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetVectorData(&data);
  overlay.EnableAutomaticScaling(autoscale ? 1 : 0);
  overlay.SetScale(CTqIVectorOverlay::UserScale, 1.0);
  Canvas canvas;
  for (auto _ : state) {
    if (autoscale) overlay.UpdateAutoscaleFactor();
    overlay.Draw(&canvas.dc);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCells) * kCells);
  overlay.SetVectorData(nullptr);
  overlay.SetParent(nullptr);
}

void BM_GridArrowsSkip1(benchmark::State& state) { GridArrows(state, false); }
void BM_GridArrowsAutoscale(benchmark::State& state) { GridArrows(state, true); }

void BM_IndexArrowsAutoscale(benchmark::State& state) {
  std::vector<float> u, v;
  Field(u, v);
  CTqArray2D<float> ua, va;
  ua.Create(kCells, kCells, 0, 0);
  va.Create(kCells, kCells, 0, 0);
  std::memcpy(ua.data, u.data(), u.size() * sizeof(float));
  std::memcpy(va.data, v.data(), v.size() * sizeof(float));
  ImageChart chart(CTqRectangle(-0.5, -0.5, kCells - 0.5, kCells - 0.5));
  CTqVectorOverlay overlay;
  overlay.SetParent(&chart);
  overlay.EnableReferenceDraw(0);
  overlay.SetDataXY(&ua, &va);
  overlay.SetDataArea(-1, -1, kCells, kCells, 0);
  Canvas canvas;
  for (auto _ : state) {
    overlay.SetAutoScaleInfo(1.0, 1.0);
    overlay.Draw(&canvas.dc);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCells) * kCells);
  overlay.SetParent(nullptr);
}

// The peer: the same arrows handed straight to the chart's arrow primitive,
// without the overlay's loop, delete test, scaling and pen passes.
void BM_BareChartArrows(benchmark::State& state) {
  std::vector<float> u, v;
  Field(u, v);
  ImageChart chart(CTqRectangle(0, 0, kCells, kCells));
  Canvas canvas;
  for (auto _ : state) {
    for (int k = 0; k < kCells; ++k)
      for (int j = 0; j < kCells; ++j) {
        const size_t i = size_t(k) * kCells + j;
        chart.DrawArrow(&canvas.dc, j + 0.5, k + 0.5, j + 0.5 + u[i], k + 0.5 + v[i], 1);
      }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCells) * kCells);
}

// The floor: copying the u and v bytes once.
void BM_MemcpyFloor(benchmark::State& state) {
  std::vector<float> u, v, out(size_t(kCells) * kCells * 2);
  Field(u, v);
  for (auto _ : state) {
    std::memcpy(out.data(), u.data(), u.size() * sizeof(float));
    std::memcpy(out.data() + u.size(), v.data(), v.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCells) * kCells);
}

}  // namespace

BENCHMARK(BM_GridArrowsSkip1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridArrowsAutoscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexArrowsAutoscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareChartArrows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
TQ_BENCH_MAIN()
