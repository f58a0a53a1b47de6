// Isolines of an uneven grid through its isoline-only overlay
// (CTqIso2DOrthoNeqGridOverlay): the grid of 1000 x 1000 cells is resampled
// on the default raster of 5000 x 5000 points and every raster cell is
// contoured, then the segments are chained.
//
// The fields are those of isoline_bench: over [-1, 1] x [-1, 1] the
// paraboloid (x*x + y*y)/2 with 19 levels 0.05 .. 0.95, and the same with
// uniform noise of +-0.05 and 11 levels 0.0 .. 1.0, here as cell values at the
// cell centres. Arg: threads (1, and all the machine has). Counters: the
// milliseconds per level of collecting and chaining, polylines and vertices,
// and the milliseconds of a memcpy of the raster's bytes (25 M floats), the
// floor that any pass over the raster cannot beat.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"
#include "bench/TqBenchMain.h"

namespace {

constexpr int kCells = 1000;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<float> Levels(double first, double step, int count) {
  std::vector<float> levels;
  for (int i = 0; i < count; ++i) levels.push_back(float(first + i * step));
  return levels;
}

std::vector<float> Values(double noise) {
  std::vector<float> values(size_t(kCells) * kCells);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> symmetric(-noise, noise);
  const double h = 2.0 / (kCells - 1);
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      const double x = -1.0 + j * h, y = -1.0 + k * h;
      double z = (x * x + y * y) / 2;
      if (noise > 0) z += symmetric(random);
      values[size_t(k) * kCells + j] = float(z);
    }
  return values;
}

double MemcpyFloorMs() {
  static const double ms = [] {
    const size_t bytes = size_t(5000) * 5000 * sizeof(float);
    std::vector<char> a(bytes, 1), b(bytes, 0);
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
      const auto t0 = Clock::now();
      std::memcpy(b.data(), a.data(), bytes);
      benchmark::DoNotOptimize(b.data());
      best = std::min(best, Ms(t0, Clock::now()));
    }
    return best;
  }();
  return ms;
}

void Run(benchmark::State& state, double noise, const std::vector<float>& levels) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int threads = int(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  // Cell centres on the lattice -1 + j h, edges half way between.
  const double h = 2.0 / (kCells - 1);
  std::vector<double> edges(kCells + 1);
  for (int i = 0; i <= kCells; ++i) edges[size_t(i)] = -1.0 + (i - 0.5) * h;
  std::vector<float> values = Values(noise);
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(kCells, kCells, 1000, edges.data(), edges.data(), values.data());
  CTqChart chart;
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  CTqIso2DOrthoNeqGridOverlay iso(&overlay);
  const CTqRectangle view(-1.1, -1.1, 1.1, 1.1);
  double collect = 0, chain = 0;
  int runs = 0;
  long long lines = 0, vertices = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    iso.CreateIsolines(view, levels);
    const auto t1 = Clock::now();
    iso.ConnectIsolines();
    const auto t2 = Clock::now();
    collect += Ms(t0, t1);
    chain += Ms(t1, t2);
    ++runs;
    lines = vertices = 0;
    for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
      for (int i = 0; i < iso.GetPolylineCount(l); ++i) {
        ++lines;
        vertices += iso.GetPolylineVertexCount(iso.GetPolyline(l, i));
      }
  }
  omp_set_num_threads(saved);
  const double n = double(levels.size());
  state.counters["collect_ms_per_level"] = collect / runs / n;
  state.counters["chain_ms_per_level"] = chain / runs / n;
  state.counters["ms_per_level"] = (collect + chain) / runs / n;
  state.counters["polylines"] = double(lines);
  state.counters["vertices"] = double(vertices);
  state.counters["raster_memcpy_ms"] = MemcpyFloorMs();
  TqBenchThreads(state, threads);
  overlay.SetParent(nullptr);
  iso.SetParent(nullptr);
}

void BM_NeqIsolinesParaboloid(benchmark::State& state) { Run(state, 0.0, Levels(0.05, 0.05, 19)); }
void BM_NeqIsolinesNoisy(benchmark::State& state) { Run(state, 0.05, Levels(0.0, 0.1, 11)); }

void ThreadArgs(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  if (omp_get_num_procs() > 1) b->Arg(omp_get_num_procs());
}

}  // namespace

BENCHMARK(BM_NeqIsolinesParaboloid)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NeqIsolinesNoisy)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
TQ_BENCH_MAIN()
