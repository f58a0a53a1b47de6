// Uneven and rotated grids beside the equidistant grid: one 2000 x 2000 field
// on an equidistant grid, on a grid whose cells widen towards the edges and
// on that grid turned by 30 degrees, each drawn into a 1920 x 1080 image as a
// shaded contour (argument 0) and as isolines at 19 levels (argument 1). The
// ratios to the equidistant figure are what matter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TqBenchImageChart.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"
#include "bench/TqBenchMain.h"

namespace {

const int kCells = 2000;
using tqbench::ImageChart;
using tqbench::kHeight;
using tqbench::kWidth;

// The field by cell, the same on every grid; a band of cells without a value.
std::vector<float> Field() {
  std::vector<float> v(size_t(kCells) * kCells);
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      float z = float(20 * std::sin(j * 0.01) * std::cos(k * 0.013) - 5);
      if (std::abs(j - k) < 5) z = -1e-35f;
      v[size_t(k) * kCells + j] = z;
    }
  return v;
}

// Edges whose spacing grows from 10 m in the middle to 90 m at the ends.
std::vector<double> WideningEdges() {
  std::vector<double> e(kCells + 1, 0.0);
  for (int i = 0; i < kCells; ++i) {
    const double t = (i + 0.5 - kCells / 2.0) / (kCells / 2.0);
    e[i + 1] = e[i] + 10.0 + 80.0 * t * t;
  }
  return e;
}

template <class Overlay, class Data>
void DrawInto(benchmark::State& state, Overlay& overlay, Data& data, const CTqRectangle& view) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  ImageChart chart(view);
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 19, 0, -1e-35, -1e-35);
  const bool isolines = state.range(0) == 1;
  overlay.SetShadingType(isolines ? CTqIMapOverlay::NoShading : CTqIMapOverlay::ShadedContour);
  overlay.EnableIsoline(isolines ? 1 : 0);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  for (auto _ : state) overlay.Draw(&dc);
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

void BM_Equidistant(benchmark::State& state) {
  CTq2DOrthoGridData data;
  auto* values = new CTqArray2D<float>;
  values->Create(kCells, kCells, 0, 0);
  const std::vector<float> field = Field();
  std::copy(field.begin(), field.end(), values->data);
  delete data.SwapContents(values, kCells, kCells, 1000, 0, 0, 50, 50, -1e-155, -1e-155);
  CTq2DOrthoGridOverlay overlay;
  DrawInto(state, overlay, data, CTqRectangle(-0.5, -0.5, kCells - 0.5, kCells - 0.5));
}

void BM_Uneven(benchmark::State& state) {
  CTq2DOrthoNeqGridData data;
  std::vector<double> x = WideningEdges(), y = WideningEdges();
  std::vector<float> field = Field();
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), field.data());
  CTq2DOrthoNeqGridOverlay overlay;
  DrawInto(state, overlay, data, CTqRectangle(x.front(), y.front(), x.back(), y.back()));
}

void BM_Rotated(benchmark::State& state) {
  CTq2DOrthoRotatedGridData data;
  std::vector<double> x = WideningEdges(), y = WideningEdges();
  std::vector<float> field = Field();
  data.CreateGridAndGeometry(kCells, kCells, 1000, x.data(), y.data(), field.data(), false);
  data.SetRotation(30, true);
  CTqRectangle area;
  data.GetDataArea(&area);
  CTq2DOrthoRotatedGridOverlay overlay;
  DrawInto(state, overlay, data, area);
}

BENCHMARK(BM_Equidistant)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uneven)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotated)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
