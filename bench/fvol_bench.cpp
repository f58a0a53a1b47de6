// Finite-volume meshes: raster rendering of the cell values of a
// 1,000,000-cell mesh (1000 x 1000 quadrangles) into a 1920 x 1080 image,
// discrete and continuous colouring, on one thread and on all: the box
// contour (whole cells by cell value), the shaded contour on the node values
// and the cell-mode shaded contour on the side triangles. BM_Floor copies
// the image's bytes (memcpy), the floor the figures are compared with in the
// same run. BM_NodeValues derives the node values of a jittered mesh of
// quadrangles and triangles from its cell values by the default weights,
// beside the plain mean of each node's cells.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"
#include "bench/TqBenchMain.h"

namespace {

const int kWidth = 1920, kHeight = 1080;
const int kCells = 1000;  // per side, unit cells over [0, 1000] x [0, 1000]

class ImageChart : public CTqChart {
 public:
  ImageChart() {
    auto* system = new CTqCoordinateSystem;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(0, 0, kCells, kCells);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = x * (kWidth - 1) / kCells;
    *py = (kCells - y) * (kHeight - 1) / kCells;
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

// A smooth field of hills with a few dry patches.
CTqFvolGridData& Mesh() {
  static CTqFvolGridData* mesh = [] {
    std::vector<float> z;
    for (int k = 0; k < kCells; ++k)
      for (int j = 0; j < kCells; ++j) {
        const double v = 20 * std::sin(j * 0.02) * std::cos(k * 0.017) + 0.01 * j;
        z.push_back(v > 19.0 ? 1e-35f : float(v));
      }
    auto* m = new CTqFvolGridData;
    m->CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.5, 0.5, 0.0, kCells, kCells, 1000,
                              1.0, 1.0, z.data());
    return m;
  }();
  return *mesh;
}

// Args: coloring (0 discrete, 1 continuous), threads (0: all).
void Draw(benchmark::State& state, CTqIMapOverlay::EShadingType shading, int finiteElement) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int threads = state.range(1) > 0 ? int(state.range(1)) : omp_get_num_procs();
  omp_set_num_threads(threads);
  CTqFvolGridData& mesh = Mesh();
  ImageChart chart;
  CTqFvolGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&mesh);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 19, 0, -1e-35, -1e-35);
  overlay.EnableBorder(0);
  overlay.SetSmoothEdge(0);
  overlay.SetShadingType(shading);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.SetColoringType(state.range(0) ? CTqIMapOverlay::ContinuousColoring
                                         : CTqIMapOverlay::DiscreteColoring);
  overlay.EnableDrawAsFiniteElement(finiteElement);
  overlay.EnableIsoline(0);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  for (auto _ : state) overlay.Draw(&dc);
  state.counters["threads"] = threads;
  TqBenchThreads(state, threads);
  state.counters["cells"] = mesh.GetElements()->size;
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
  omp_set_num_threads(omp_get_num_procs());
}

void BM_BoxContourRaster(benchmark::State& state) { Draw(state, CTqIMapOverlay::BoxContour, 1); }
void BM_ShadedAsFiniteElement(benchmark::State& state) { Draw(state, CTqIMapOverlay::ShadedContour, 1); }
void BM_ShadedCellMode(benchmark::State& state) { Draw(state, CTqIMapOverlay::ShadedContour, 0); }
BENCHMARK(BM_BoxContourRaster)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShadedAsFiniteElement)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShadedCellMode)->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// 700 x 700 cells of 1 m with their nodes jittered by up to 0.3 m, every third cut into two
// triangles, dry where the field of Mesh() is: border nodes of one and two wet cells round the
// dry patches and along the sides, the rest of four to six.
struct SJittered {
  CTqFvolGridData mesh;
  std::vector<float> values;
};
SJittered& Jittered() {
  static SJittered* jittered = [] {
    const int n = 700;
    auto* j = new SJittered;
    std::vector<double> x, y;
    for (int k = 0; k <= n; ++k)
      for (int i = 0; i <= n; ++i) {
        const double h = double(k * (n + 1) + i);
        x.push_back(i + 0.3 * std::sin(12.9898 * h));
        y.push_back(k + 0.3 * std::sin(78.233 * h));
      }
    std::vector<int> per, connectivity;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        const int a = k * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
        const double v = 20 * std::sin(i * 0.02) * std::cos(k * 0.017) + 0.01 * i;
        if ((i + k) % 3 == 0) {
          per.insert(per.end(), {3, 3});
          connectivity.insert(connectivity.end(), {a, b, c, a, c, d});
          j->values.insert(j->values.end(), 2, v > 19.0 ? 1e-35f : float(v));
        } else {
          per.push_back(4);
          connectivity.insert(connectivity.end(), {a, b, c, d});
          j->values.push_back(v > 19.0 ? 1e-35f : float(v));
        }
      }
    j->mesh.CreateNodesAndElements(int(x.size()), int(per.size()), x.data(), y.data(), per.data(),
                                   connectivity.data(), j->values.data());
    return j;
  }();
  return *jittered;
}

// Arg: the interpolation type; the plain mean (1) is the peer of the default pseudo-Laplacian
// weights (4). One thread.
void BM_NodeValues(benchmark::State& state) {
  omp_set_num_threads(1);
  SJittered& j = Jittered();
  j.mesh.SetInterpolationType(CTqFvolGridData::EInterpolationType(state.range(0)));
  for (auto _ : state) j.mesh.SetElementValues(j.values.data());
  state.counters["cells"] = j.mesh.GetElements()->size;
  j.mesh.SetInterpolationType(CTqFvolGridData::E_PSEUDO_LAPLACE);
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_NodeValues)
    ->Arg(CTqFvolGridData::E_PSEUDO_LAPLACE)
    ->Arg(CTqFvolGridData::E_EQUAL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Floor(benchmark::State& state) {
  const size_t bytes = size_t(kWidth) * kHeight * 3;
  std::vector<char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
