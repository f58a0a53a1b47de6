// The isoline export of an equidistant grid as the user's guide shows it: the
// demonstration's own CDemoGridIsolines (examples/DemoGridIsolines.h) on a
// grid of 1000 x 1000 nodes of uniform noise in [0, 1) with the 11 levels
// k / 12 (the field "random" of isoline_bench), 100 m cells in UTM zone 32, its chart made in grid cells as
// the grid page's is. Timed whole: the class's construction, CreateIsolines and ConnectIsolines.
//
// The roads, taken in turn in every iteration so that they share the
// machine's state: the library's traced lattice on the same values in grid
// coordinates (the peer), the grid facing north on the zone's central meridian
// (9.0 E), the grid at 11.5 E turned by the library's own meridian
// convergence there (so facing projection north again), and the grid turned
// by 30 degrees (cut cell by cell). Counters: the best milliseconds of each
// road and its phases, each road's best over the lattice's, and the
// polylines each road gives; on one thread also each road's best CPU
// milliseconds of the calling thread and their ratios to the lattice's,
// which hold on a loaded machine. Arg: threads (1 and 8).
//
// BM_GridIsolineExportUtm places the same values as a user's data lies: UTM
// zone 32 at 9 E 55 N (eastings near 500,000 m, northings near 6,100,000 m)
// with cells of 100, 10 and 1 m (Arg: the side in metres), on one thread.
// Its counters put the ratios the export is held to beside the figures
// above: the grid facing north over the traced lattice on the same values
// (goal: at most 1.5) and the grid turned by 30 degrees over it (goal: at
// most 3), by wall time and by the thread's CPU time, with each road's
// polylines.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "bench/TqBenchIsolines.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchTiming.h"
#include "bench/TqBenchWindow.h"
#include "examples/DemoGridIsolines.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

constexpr int kNodes = 1000;
constexpr float kCellMetres = 100.0f;
// The user's placement: the latitude of the grid's origin in UTM zone 32.
constexpr double kUtmLatitude = 55.0;
constexpr float kDelete = -1e30f;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Uniform noise in [0, 1), row k (y) after row k - 1: the field "random" of isoline_bench.
const std::vector<float>& Noise() {
  static const std::vector<float> values = [] {
    std::vector<float> v(size_t(kNodes) * kNodes);
    std::mt19937 random(2187);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (float& z : v) z = float(unit(random));
    return v;
  }();
  return values;
}

std::vector<float> Levels() {
  std::vector<float> levels;
  for (int k = 1; k <= 11; ++k) levels.push_back(float(k / 12.0));
  return levels;
}

// The grid page's set-up: the grid placed at (longitude, 56 N) with its
// orientation, a chart in grid cells with the shaded grid overlay on it.
struct SGridPage {
  SGridPage(double longitude, double orientation, float cell = kCellMetres, double latitude = 56.0) {
    auto* values = new CTqArray2D<float>;
    values->Create(kNodes, kNodes, 0, 0);
    const std::vector<float>& noise = Noise();
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j) (*values)(j, k) = noise[size_t(k) * kNodes + size_t(j)];
    delete grid.SwapContents(values, kNodes, kNodes, 1000, 0.0f, 0.0f, cell, cell, 1.0, 0.0);
    grid.SetDeleteValue(kDelete);
    grid.SetGeoInfo(CString("UTM-32"), longitude, latitude, orientation);
    chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kNodes - 0.5, kNodes - 0.5, CString(""),
                 CString(""), 0, 0);
    overlay = new CTq2DOrthoGridOverlay();
    chart.AddOverlay(overlay);
    overlay->SetGridData(&grid);
  }
  ~SGridPage() { overlay->SetGridData(nullptr); }

  CTq2DOrthoGridData grid;
  TqBenchWindow window{1600, 1200};
  CTqChart chart;
  CTq2DOrthoGridOverlay* overlay = nullptr;  // the chart's
};

// The best of the runs: wall milliseconds whole and by phase, and the
// calling thread's CPU milliseconds whole, which other work on a loaded
// machine does not inflate (the whole work on one thread).
struct STimes {
  double whole = HUGE_VAL, construct = HUGE_VAL, create = HUGE_VAL, connect = HUGE_VAL, cpu = HUGE_VAL;
  size_t polylines = 0;
  double cpu0 = 0;
  void Start() { cpu0 = TqBenchThreadCpuMs(); }
  void Take(Clock::time_point t0, Clock::time_point t1, Clock::time_point t2, Clock::time_point t3) {
    cpu = std::min(cpu, TqBenchThreadCpuMs() - cpu0);
    whole = std::min(whole, Ms(t0, t3));
    construct = std::min(construct, Ms(t0, t1));
    create = std::min(create, Ms(t1, t2));
    connect = std::min(connect, Ms(t2, t3));
  }
};

// The export as the guide's WriteGridIsolines makes it, without the files.
void TimeExport(SGridPage& page, const std::vector<float>& levels, STimes& times) {
  times.Start();
  const auto t0 = Clock::now();
  tqdemo::CDemoGridIsolines isolines(page.overlay, &page.grid);
  const auto t1 = Clock::now();
  isolines.CreateIsolines(isolines.GetArea(), levels);
  const auto t2 = Clock::now();
  isolines.ConnectIsolines();
  const auto t3 = Clock::now();
  times.Take(t0, t1, t2, t3);
  times.polylines = tqbench::CountOutput(isolines).polylines;
}

void TimeLattice(const std::vector<float>& levels, STimes& times) {
  CTqChart chart;
  times.Start();
  const auto t0 = Clock::now();
  tqbench::LatticeIsolines lattice(Noise(), kNodes);
  lattice.SetParent(&chart);
  const auto t1 = Clock::now();
  lattice.CreateIsolines(CTqRectangle(-1, -1, 1, 1), levels);
  const auto t2 = Clock::now();
  lattice.ConnectIsolines();
  const auto t3 = Clock::now();
  times.Take(t0, t1, t2, t3);
  times.polylines = tqbench::CountOutput(lattice).polylines;
  lattice.SetParent(nullptr);
}

void BM_GridIsolineExport(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int threads = int(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  const std::vector<float> levels = Levels();
  SGridPage north(9.0, 0.0);
  const double convergence = CTqMapProjection(CString("UTM-32")).GetConvergence(11.5, 56.0);
  SGridPage convergent(11.5, convergence);
  SGridPage turned(9.0, 30.0);
  STimes lattice, facing, along, cut;
  for (auto _ : state) {
    TimeLattice(levels, lattice);
    TimeExport(north, levels, facing);
    TimeExport(convergent, levels, along);
    TimeExport(turned, levels, cut);
  }
  omp_set_num_threads(saved);
  auto put = [&state, threads](const std::string& name, const STimes& t) {
    state.counters[name + "_ms"] = t.whole;
    state.counters[name + "_construct_ms"] = t.construct;
    state.counters[name + "_create_ms"] = t.create;
    state.counters[name + "_connect_ms"] = t.connect;
    state.counters[name + "_polylines"] = double(t.polylines);
    if (threads == 1) state.counters[name + "_cpu_ms"] = t.cpu;
  };
  put("lattice", lattice);
  put("north", facing);
  put("convergence", along);
  put("turned", cut);
  state.counters["north_over_lattice"] = facing.whole / lattice.whole;
  state.counters["convergence_over_lattice"] = along.whole / lattice.whole;
  state.counters["turned_over_lattice"] = cut.whole / lattice.whole;
  if (threads == 1) {
    state.counters["north_over_lattice_cpu"] = facing.cpu / lattice.cpu;
    state.counters["convergence_over_lattice_cpu"] = along.cpu / lattice.cpu;
    state.counters["turned_over_lattice_cpu"] = cut.cpu / lattice.cpu;
  }
  TqBenchThreads(state, threads);
}

// The goal's placement: on one thread, the traced lattice, the grid facing
// north and the grid turned by 30 degrees in turn in every iteration.
void BM_GridIsolineExportUtm(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const float cell = float(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<float> levels = Levels();
  SGridPage north(9.0, 0.0, cell, kUtmLatitude);
  SGridPage turned(9.0, 30.0, cell, kUtmLatitude);
  STimes lattice, facing, cut;
  for (auto _ : state) {
    TimeLattice(levels, lattice);
    TimeExport(north, levels, facing);
    TimeExport(turned, levels, cut);
  }
  omp_set_num_threads(saved);
  const CTqRectangle area = tqdemo::CDemoGridIsolines(north.overlay, &north.grid).GetArea();
  state.counters["easting"] = area.x0;
  state.counters["northing"] = area.y0;
  auto put = [&state](const std::string& name, const STimes& t) {
    state.counters[name + "_ms"] = t.whole;
    state.counters[name + "_cpu_ms"] = t.cpu;
    state.counters[name + "_polylines"] = double(t.polylines);
  };
  put("lattice", lattice);
  put("north", facing);
  put("turned", cut);
  state.counters["north_over_lattice"] = facing.whole / lattice.whole;
  state.counters["turned_over_lattice"] = cut.whole / lattice.whole;
  state.counters["north_over_lattice_cpu"] = facing.cpu / lattice.cpu;
  state.counters["turned_over_lattice_cpu"] = cut.cpu / lattice.cpu;
  TqBenchThreads(state, 1);
}

}  // namespace

BENCHMARK(BM_GridIsolineExportUtm)
    ->Arg(100)
    ->Arg(10)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_GridIsolineExport)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
TQ_BENCH_MAIN()
