// Equidistant grids: reading a 2000 x 2000 grid result file and shading it
// into a 1920 x 1080 image (shaded contour and raster box contour), on 1 and
// on 8 threads. The counter x_memcpy sets each drawing against one memcpy of
// the bytes it touches (the grid's values, the image it fills and the target
// it draws into), timed in the same run.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"
#include "suite/xfio/xfio.h"
#include "bench/TqBenchMain.h"

namespace {

const int kCells = 2000;
const int kWidth = 1920, kHeight = 1080;

// Maps the whole grid [-0.5, n - 0.5]^2 onto the image.
class ImageChart : public CTqChart {
 public:
  ImageChart() {
    auto* system = new CTqCoordinateSystem;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(-0.5, -0.5, kCells - 0.5, kCells - 0.5);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = (x + 0.5) * kWidth / kCells;
    *py = (kCells - 0.5 - y) * kHeight / kCells;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    double dx = 0, dy = 0;
    GetPixels(x, y, &dx, &dy);
    *px = std::lround(dx);
    *py = std::lround(dy);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    long lx = 0, ly = 0;
    GetPixels(x, y, &lx, &ly);
    *px = int(lx);
    *py = int(ly);
  }
};

// The grid file, removed when the program ends.
struct BenchFile {
  std::string path;
  ~BenchFile() { unlink(path.c_str()); }
};

// An analytic field with a land corner and a band of delete values.
const std::string& GridFile() {
  static const BenchFile file{[] {
    const char* root = std::getenv("TQ_TEST_TMP");
    const std::string file =
        std::string(root && *root ? root : "/tmp") + "/grids_bench_" + std::to_string(getpid()) + ".grd2";
    grdInitSystem();
    GrdHeader* h = nullptr;
    grdHeaderCreate(2, "bench", "bench", 1, 1, 1, &h);
    grdSetDeleteValFloat(h, -1e-35f);
    grdSetEqTimeAxis(h, 1400, 0, 3600, 0);
    grdSetItemInfo(h, grdItemD(h, 1), 100079, "Depth", 1000, XFIO_FLOAT);
    grdSetItemAxisEqD2(grdItemD(h, 1), 1000, kCells, kCells, 0, 0, 50, 50);
    std::vector<float> v(size_t(kCells) * kCells);
    for (int k = 0; k < kCells; ++k)
      for (int j = 0; j < kCells; ++j) {
        float z = float(20 * std::sin(j * 0.01) * std::cos(k * 0.013) - 5);
        if (j + k < 300) z = 150;              // land
        if (std::abs(j - k) < 5) z = -1e-35f;  // no value
        v[size_t(k) * kCells + j] = z;
      }
    xfioFile* f = nullptr;
    grdFileCreate(file.c_str(), h, &f);
    grdWriteItemTimeStep(h, f, 0.0, v.data());
    grdFileClose(h, &f);
    grdHeaderDestroy(&h);
    return file;
  }()};
  return file.path;
}

void BM_ReadGrid(benchmark::State& state) {
  const std::string& path = GridFile();
  for (auto _ : state) {
    CTq2DOrthoGridData data;
    benchmark::DoNotOptimize(data.ReadDynamicItem(path.c_str(), 1, 0));
  }
}
BENCHMARK(BM_ReadGrid)->Unit(benchmark::kMillisecond);

// CPU seconds this process has used, all threads together.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The fastest of a few memcpy passes over as many bytes as a drawing touches,
// by the clock on the wall and in CPU time (the latter holds on a loaded machine).
double MemcpySeconds(double* cpuSeconds = nullptr) {
  const size_t bytes = sizeof(float) * size_t(kCells) * kCells + 2 * 3 * size_t(kWidth) * kHeight;
  std::vector<char> from(bytes, 1), to(bytes, 0);
  double best = 1e300, bestCpu = 1e300;
  for (int i = 0; i < 5; ++i) {
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    bestCpu = std::min(bestCpu, CpuSeconds() - c0);
  }
  if (cpuSeconds) *cpuSeconds = bestCpu;
  return best;
}

void Shade(benchmark::State& state, CTqIMapOverlay::EShadingType shading) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  CTq2DOrthoGridData data;
  if (!data.ReadDynamicItem(GridFile().c_str(), 1, 0)) {
    state.SkipWithError("grid file not read");
    return;
  }
  ImageChart chart;
  CTq2DOrthoGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 16, 0, -1e-35, -1e-35);
  overlay.SetShadingType(shading);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(int(state.range(0)));
  double total = 0, totalCpu = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    overlay.Draw(&dc);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    totalCpu += CpuSeconds() - c0;
  }
  omp_set_num_threads(saved);
  TqBenchThreads(state, int(state.range(0)));
  double memcpyCpu = 0;
  state.counters["x_memcpy"] = total / double(state.iterations()) / MemcpySeconds(&memcpyCpu);
  // On one thread: the CPU time of a drawing against that of the memcpy.
  if (state.range(0) == 1) state.counters["x_memcpy_cpu"] = totalCpu / double(state.iterations()) / memcpyCpu;
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

void BM_ShadedContour(benchmark::State& state) { Shade(state, CTqIMapOverlay::ShadedContour); }
void BM_BoxContour(benchmark::State& state) { Shade(state, CTqIMapOverlay::BoxContour); }
BENCHMARK(BM_ShadedContour)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxContour)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TQ_BENCH_MAIN()
