// Mesh rasters and element look-ups against memory copies of the same data,
// in one run:
// - shading (discrete) and the rasterised box contour of a 1,000,000-triangle
//   mesh into 1920 x 1080, and the cell-mode shading and box contour of a
//   1000 x 1000-cell finite-volume mesh, on one thread and on eight; each
//   against BM_*Floor, a memcpy of the mesh's node array, its element array
//   and the image's bytes;
// - the fixed cost of a draw, BM_MeshFixedCost: the same shading of two
//   one-colour triangles that cover the image (image set-up, painting every
//   pixel once, the copy to the device), against the triangle mesh's floor;
// - the shading against BM_MeshShadedPixelTests, the element loop that tests
//   every pixel of each element's box (the painters' way before);
// - 1,000,000 element look-ups at random points of the triangle mesh (per
//   point: time / 1e6);
// - the four paintings again while half the cores are busy with other work
//   (BM_Loaded/*: processes started here that spin, as another program
//   would), on one thread and eight: eight should never be slower.
// The figures printed at the end are min and median ratios over the
// repetitions (run with --benchmark_repetitions=3 or more). Eight-thread
// figures are marked not measured when the load average is above half the
// cores: other work on the machine makes them meaningless.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TqBenchBusy.h"
#include "TqBenchImageChart.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using tqbench::kHeight;
using tqbench::kWidth;
// 708 x 707 cells of two triangles: 1,001,112 triangles over [0, 708] x [0, 707].
const int kNx = 708, kNy = 707;
const int kCells = 1000;  // finite volumes per side, unit cells

double g_load = 0.0;
int g_cores = 1;
bool Quiet() { return g_load <= g_cores / 2.0; }

// A jittered triangle mesh with a smooth field of hills.
CTqFemGridData& Triangles() {
  static CTqFemGridData* mesh = [] {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> x, y;
    std::vector<float> z;
    for (int k = 0; k <= kNy; ++k)
      for (int j = 0; j <= kNx; ++j) {
        const bool edge = j == 0 || k == 0 || j == kNx || k == kNy;
        x.push_back(j + (edge ? 0 : jitter(random)));
        y.push_back(k + (edge ? 0 : jitter(random)));
        z.push_back(float(20 * std::sin(x.back() * 0.02) * std::cos(y.back() * 0.017) + 0.01 * x.back()));
      }
    std::vector<int> npe, conn;
    for (int k = 0; k < kNy; ++k)
      for (int j = 0; j < kNx; ++j) {
        const int a = k * (kNx + 1) + j + 1, b = a + 1, c = a + kNx + 2, d = a + kNx + 1;
        npe.insert(npe.end(), {3, 3});
        conn.insert(conn.end(), {a, b, c, a, c, d});
      }
    auto* m = new CTqFemGridData;
    m->CreateNodesAndElements(int(x.size()), int(npe.size()), x.data(), y.data(), z.data(), npe.data(),
                              conn.data());
    return m;
  }();
  return *mesh;
}

// A finite-volume mesh of unit cells with a smooth field and a few dry patches.
CTqFvolGridData& Volumes() {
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

int Threads(benchmark::State& state) { return int(state.range(0)); }

bool Skip(benchmark::State& state) {
  if (Threads(state) > 1 && !Quiet()) {
    state.SkipWithError("not measured: load above half the cores");
    return true;
  }
  omp_set_num_threads(Threads(state));
  return false;
}

// Draws overlay into an image of the benchmark's size, once per iteration.
void DrawLoop(benchmark::State& state, CTqFemGridOverlay& overlay, CTqChart& chart) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  overlay.SetParent(&chart);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 19, 0, -1e-35, -1e-35);
  overlay.EnableBorder(0);
  overlay.EnableIsoline(0);
  overlay.SetBoxContourType(CTqIMapOverlay::BoxContourRasterized);
  overlay.SetColoringType(CTqIMapOverlay::DiscreteColoring);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  for (auto _ : state) overlay.Draw(&dc);
  dc.SelectObject(old);
  overlay.SetParent(nullptr);
  omp_set_num_threads(omp_get_num_procs());
}

// Arg: threads.
void MeshRaster(benchmark::State& state, CTqIMapOverlay::EShadingType shading) {
  if (Skip(state)) return;
  tqbench::ImageChart chart(CTqRectangle(0, 0, kNx, kNy));
  CTqFemGridOverlay overlay;
  overlay.SetGridData(&Triangles());
  overlay.SetShadingType(shading);
  DrawLoop(state, overlay, chart);
  overlay.SetGridData(nullptr);
}
void BM_MeshShaded(benchmark::State& state) { MeshRaster(state, CTqIMapOverlay::ShadedContour); }

// Two triangles over the triangle mesh's area, all nodes at one value.
CTqFemGridData& TwoTriangles() {
  static CTqFemGridData* mesh = [] {
    const double x[] = {0, kNx, kNx, 0}, y[] = {0, 0, kNy, kNy};
    const float z[] = {5, 5, 5, 5};
    const int npe[] = {3, 3}, conn[] = {1, 2, 3, 1, 3, 4};
    auto* m = new CTqFemGridData;
    m->CreateNodesAndElements(4, 2, const_cast<double*>(x), const_cast<double*>(y), const_cast<float*>(z),
                              const_cast<int*>(npe), const_cast<int*>(conn));
    return m;
  }();
  return *mesh;
}
void BM_MeshFixedCost(benchmark::State& state) {
  if (Skip(state)) return;
  tqbench::ImageChart chart(CTqRectangle(0, 0, kNx, kNy));
  CTqFemGridOverlay overlay;
  overlay.SetGridData(&TwoTriangles());
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  DrawLoop(state, overlay, chart);
  overlay.SetGridData(nullptr);
}
void BM_MeshBox(benchmark::State& state) { MeshRaster(state, CTqIMapOverlay::BoxContour); }

void FvolRaster(benchmark::State& state, CTqIMapOverlay::EShadingType shading) {
  if (Skip(state)) return;
  tqbench::ImageChart chart(CTqRectangle(0, 0, kCells, kCells));
  CTqFvolGridOverlay overlay;
  overlay.SetGridData(&Volumes());
  overlay.SetSmoothEdge(0);
  overlay.SetShadingType(shading);
  overlay.EnableDrawAsFiniteElement(0);
  DrawLoop(state, overlay, chart);
  overlay.SetGridData(nullptr);
}
void BM_FvolCellShaded(benchmark::State& state) { FvolRaster(state, CTqIMapOverlay::ShadedContour); }
void BM_FvolBox(benchmark::State& state) { FvolRaster(state, CTqIMapOverlay::BoxContour); }

// A painting with half the cores busy (the load average is read before the busy work starts).
void BM_Loaded(benchmark::State& state, void (*painting)(benchmark::State&)) {
  const TqBenchBusyHalf busy;
  painting(state);
}

// The peer: the element loop of a shaded (discrete) painting that tests
// every pixel of each element's box with IsInside, as the painters did
// before scan conversion; the image, its colour tables and its drawing are
// left out.
void BM_MeshShadedPixelTests(benchmark::State& state) {
  tqbench::ImageChart chart(CTqRectangle(0, 0, kNx, kNy));
  CTqFemGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&Triangles());
  overlay.CreatePalette(CTqZOverlay::Rainbow, 19, 0, -1e-35, -1e-35);
  const int W = kWidth, H = kHeight;
  const CTqRectangle view(0, 0, kNx, kNy);
  std::vector<uint32_t> pixels(size_t(W) * H);
  CTqArray1D<CTqVertexElement*>* elements = Triangles().GetElements();
  std::vector<double> xs, ys;
  for (auto _ : state) {
    for (int i = 0; i < elements->size; ++i) {
      const CTqVertexElement& e = *elements->data[i];
      CTqVertexElement::SRect range{};
      if (!e.IsVisible(view) || !e.CalculateIndexTable(view, W, H, range, xs, ys)) continue;
      int index = 0;
      const bool whole = overlay.IsSolidColor(&e, index);
      for (size_t iy = 0; iy < ys.size(); ++iy) {
        const int line = H - 1 - range.bottom + int(iy);
        if (ys[iy] < view.y0 || ys[iy] > view.y1 || line < 0 || line >= H) continue;
        for (size_t ix = 0; ix < xs.size(); ++ix) {
          const int column = range.left + int(ix);
          if (xs[ix] < view.x0 || xs[ix] > view.x1 || column < 0 || column >= W ||
              !e.IsInside(xs[ix], ys[iy]))
            continue;
          pixels[size_t(line) * W + column] =
              uint32_t(whole ? index : overlay.GetColorIndex(float(e.GetValue(xs[ix], ys[iy]))));
        }
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

// The floor: one memcpy of the mesh's node array, its element array and the image.
void Floor(benchmark::State& state, CTqFemGridData& mesh) {
  const size_t bytes = size_t(mesh.GetNodes(nullptr, nullptr)->count) * sizeof(CTqTriNode) +
                       size_t(mesh.GetElements()->count) * sizeof(CTqVertexElement*) +
                       size_t(kWidth) * kHeight * 3;
  std::vector<char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
void BM_MeshFloor(benchmark::State& state) { Floor(state, Triangles()); }
void BM_FvolFloor(benchmark::State& state) { Floor(state, Volumes()); }

void BM_Lookups(benchmark::State& state) {
  CTqFemGridOverlay overlay;
  overlay.SetGridData(&Triangles());
  std::mt19937 random(2);
  std::uniform_real_distribution<double> ux(0, kNx), uy(0, kNy);
  std::vector<double> points;
  for (int i = 0; i < 1000000; ++i) {
    points.push_back(ux(random));
    points.push_back(uy(random));
  }
  for (auto _ : state) {
    int found = 0;
    for (size_t i = 0; i < points.size(); i += 2)
      found += overlay.FindElement(points[i], points[i + 1]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  overlay.SetGridData(nullptr);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define TQ_RASTER(name) \
  BENCHMARK(name)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min)
TQ_RASTER(BM_MeshShaded);
TQ_RASTER(BM_MeshBox);
TQ_RASTER(BM_MeshFixedCost);
TQ_RASTER(BM_FvolCellShaded);
TQ_RASTER(BM_FvolBox);
#define TQ_LOADED(name)                         \
  BENCHMARK_CAPTURE(BM_Loaded, name, BM_##name) \
      ->Arg(1)                                  \
      ->Arg(8)                                  \
      ->Unit(benchmark::kMillisecond)           \
      ->UseRealTime()                           \
      ->ComputeStatistics("min", Min)
TQ_LOADED(MeshShaded);
TQ_LOADED(MeshBox);
TQ_LOADED(FvolCellShaded);
TQ_LOADED(FvolBox);
BENCHMARK(BM_MeshShadedPixelTests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_MeshFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min);
BENCHMARK(BM_FvolFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min);
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min);

// Keeps the min and median times of every benchmark for the ratios printed at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && !run.error_occurred)
        m_times[run.run_name.str()][run.aggregate_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratios() const {
    std::printf("\nload average %.2f, %d cores (the machine is shared)\n", g_load, g_cores);
    auto ratio = [&](const std::string& name, const std::string& floor, const char* what) {
      auto a = m_times.find(name), b = m_times.find(floor);
      if (a == m_times.end() || b == m_times.end() || !a->second.count("min") || !b->second.count("min")) {
        std::printf("%-34s not measured\n", name.c_str());
        return;
      }
      std::printf("%-34s %s: min %.2f  median %.2f\n", name.c_str(), what,
                  a->second.at("min") / b->second.at("min"), a->second.at("median") / b->second.at("median"));
    };
    for (const char* name : {"BM_MeshShaded", "BM_MeshBox", "BM_MeshFixedCost"})
      for (const char* t : {"/1", "/8"})
        ratio(std::string(name) + t + "/real_time", "BM_MeshFloor/real_time", "x floor");
    for (const char* name : {"BM_FvolCellShaded", "BM_FvolBox"})
      for (const char* t : {"/1", "/8"})
        ratio(std::string(name) + t + "/real_time", "BM_FvolFloor/real_time", "x floor");
    ratio("BM_MeshShaded/1/real_time", "BM_MeshShadedPixelTests/real_time", "x pixel tests");
    for (const char* name : {"BM_MeshShaded", "BM_MeshBox", "BM_FvolCellShaded", "BM_FvolBox"})
      ratio(std::string(name) + "/1/real_time", std::string(name) + "/8/real_time", "speed-up on 8 threads");
    for (const char* name :
         {"BM_Loaded/MeshShaded", "BM_Loaded/MeshBox", "BM_Loaded/FvolCellShaded", "BM_Loaded/FvolBox"})
      ratio(std::string(name) + "/1/real_time", std::string(name) + "/8/real_time",
            "half the cores busy, 1 / 8 threads (>= 1: threads do not hurt)");
    auto lookups = m_times.find("BM_Lookups/real_time");
    if (lookups != m_times.end() && lookups->second.count("min"))
      std::printf("%-34s per point: min %.0f ns  median %.0f ns\n", "BM_Lookups", lookups->second.at("min"),
                  lookups->second.at("median"));  // milliseconds per 1e6 points are nanoseconds per point
  }

 private:
  std::map<std::string, std::map<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
  g_load = load[0];
  g_cores = int(sysconf(_SC_NPROCESSORS_ONLN));
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  benchmark::AddCustomContext("load_average", text);
  benchmark::AddCustomContext("cores", std::to_string(g_cores));
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  benchmark::Shutdown();
  return 0;
}
