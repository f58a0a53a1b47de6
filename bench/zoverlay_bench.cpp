// Colouring a float field through a value-coloured overlay's palette into a
// 24-bit image, as the grid shading renderers do: one GetColorIndex per cell,
// colours from a table of the n + 2 class colours, rows filled in parallel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TqChart/mapbase/TqZOverlay.h"
#include "bench/TqBenchMain.h"

namespace {

class FieldOverlay : public CTqZOverlay {
 public:
  double GetZMin() override { return 0.0; }
  double GetZMax() override { return 1.0; }
  void Draw(CDC*) override {}
};

void BM_ColourFieldIntoImage(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<float> field((size_t)n * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i)
      field[(size_t)j * n + i] = float(0.5 + 0.5 * std::sin(i * 0.01) * std::cos(j * 0.013));
  }
  FieldOverlay overlay;
  overlay.CreateFixedScaledRainbowPalette(0.0, 1.0);  // 16 classes
  BYTE colours[18][3];
  for (int k = 0; k < 18; ++k) {
    const COLORREF c = overlay.GetColor(k);
    colours[k][0] = GetBValue(c);
    colours[k][1] = GetGValue(c);
    colours[k][2] = GetRValue(c);
  }
  CTqImage image;
  image.CreateNewBitmap(n, n, 24, 1);
  BYTE* bits = image.GetBits();
  const int scan = image.GetScanLineWidth();
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    for (int row = 0; row < n; ++row) {
      BYTE* p = bits + (size_t)(n - 1 - row) * scan;
      const float* values = &field[(size_t)row * n];
      for (int i = 0; i < n; ++i, p += 3) {
        const BYTE* c = colours[overlay.GetColorIndex(values[i])];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    }
    benchmark::DoNotOptimize(bits);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)n * n);
}
BENCHMARK(BM_ColourFieldIntoImage)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TQ_BENCH_MAIN()
