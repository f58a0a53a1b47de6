// Flexible meshes: building the element search of a 1,000,000-triangle mesh
// and 1,000,000 element look-ups through it; making the mesh from its
// arrays (BM_CreateMesh) and, of that, finding its nodes at one place
// (BM_NodeGroups/0), and those of the same triangles each with nodes of its
// own (element-wise, /1); shading and isolines (19
// levels) of that mesh into a 1920 x 1080 image on one thread and on all.
// BM_Floor copies the image's bytes (memcpy), the floor the figures are
// compared with in the same run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "bench/TqBenchMain.h"
#include "platform/gdi/DC.h"

namespace {

const int kWidth = 1920, kHeight = 1080;
// 708 x 707 cells of two triangles: 1,001,112 triangles over [0, 708] x [0, 707].
const int kNx = 708, kNy = 707;

// Maps the mesh's area onto the image.
class ImageChart : public CTqChart {
 public:
  ImageChart() {
    auto* system = new CTqCoordinateSystem;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(0, 0, kNx, kNy);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = x * (kWidth - 1) / kNx;
    *py = (kNy - y) * (kHeight - 1) / kNy;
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

// A jittered mesh with a smooth field of hills.
CTqFemGridData& Mesh() {
  static CTqFemGridData* mesh = [] {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> x, y;
    std::vector<float> z;
    for (int k = 0; k <= kNy; ++k)
      for (int j = 0; j <= kNx; ++j) {
        const bool edge = j == 0 || k == 0 || j == kNx || k == kNy;
        const double px = j + (edge ? 0 : jitter(random)), py = k + (edge ? 0 : jitter(random));
        x.push_back(px);
        y.push_back(py);
        z.push_back(float(20 * std::sin(px * 0.02) * std::cos(py * 0.017) + 0.01 * px));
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

void BM_BuildElementSearch(benchmark::State& state) {
  CTqFemGridData& mesh = Mesh();
  for (auto _ : state) {
    mesh.UpdateElementSearch();  // built on the next look-up
    benchmark::DoNotOptimize(&mesh.GetElementSearch());
  }
  state.counters["elements"] = mesh.GetElements()->size;
}
BENCHMARK(BM_BuildElementSearch)->Unit(benchmark::kMillisecond);

// The mesh's triangles, each with nodes of its own.
CTqFemGridData& ElementWiseMesh() {
  static CTqFemGridData* mesh = [] {
    CTqFemGridData& shared = Mesh();
    CTqArray1D<CTqVertexElement*>* elements = shared.GetElements();
    std::vector<double> x, y;
    std::vector<float> z;
    std::vector<int> npe, conn;
    for (int i = 0; i < elements->size; ++i) {
      CTqTriNode** raw = elements->data[i]->GetRawData();
      npe.push_back(3);
      for (int k = 0; k < 3; ++k) {
        x.push_back(raw[k]->x);
        y.push_back(raw[k]->y);
        z.push_back(float(raw[k]->z));
        conn.push_back(int(x.size()));
      }
    }
    auto* m = new CTqFemGridData;
    m->CreateNodesAndElements(int(x.size()), int(npe.size()), x.data(), y.data(), z.data(), npe.data(),
                              conn.data());
    return m;
  }();
  return *mesh;
}

// Arg: 0 the mesh, 1 element-wise.
void BM_NodeGroups(benchmark::State& state) {
  CTqFemGridData& mesh = state.range(0) ? ElementWiseMesh() : Mesh();
  for (auto _ : state) {
    state.PauseTiming();
    mesh.UpdateElementSearch();  // the nodes may have moved: the groups are found again
    state.ResumeTiming();
    benchmark::DoNotOptimize(&mesh.GetNodeGroups());
  }
  state.counters["nodes"] = mesh.GetNodes(nullptr, nullptr)->count;
}
BENCHMARK(BM_NodeGroups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The mesh made again from the arrays it was made from.
void BM_CreateMesh(benchmark::State& state) {
  CTqFemGridData& shared = Mesh();
  CTqArray1D<CTqTriNode>* nodes = shared.GetNodes(nullptr, nullptr);
  CTqArray1D<CTqVertexElement*>* elements = shared.GetElements();
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> npe, conn;
  for (int i = 0; i < nodes->count; ++i) {
    x.push_back(nodes->data[i].x);
    y.push_back(nodes->data[i].y);
    z.push_back(float(nodes->data[i].z));
  }
  for (int i = 0; i < elements->size; ++i) {
    npe.push_back(3);
    for (int k = 0; k < 3; ++k) conn.push_back(int(elements->data[i]->GetRawData()[k] - nodes->data) + 1);
  }
  for (auto _ : state) {
    CTqFemGridData m;
    m.CreateNodesAndElements(int(x.size()), int(npe.size()), x.data(), y.data(), z.data(), npe.data(),
                             conn.data());
  }
}
BENCHMARK(BM_CreateMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lookups(benchmark::State& state) {
  CTqFemGridData& mesh = Mesh();
  CTqFemGridOverlay overlay;
  overlay.SetGridData(&mesh);
  std::mt19937 random(2);
  std::uniform_real_distribution<double> ux(0, kNx), uy(0, kNy);
  std::vector<double> points;
  for (int i = 0; i < 1000000; ++i) {
    points.push_back(ux(random));
    points.push_back(uy(random));
  }
  benchmark::DoNotOptimize(&mesh.GetElementSearch());  // the search grid is built on first use
  for (auto _ : state) {
    int found = 0;
    for (size_t i = 0; i < points.size(); i += 2)
      found += overlay.FindElement(points[i], points[i + 1]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  overlay.SetGridData(nullptr);
}
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);

// Arg: threads (0: all).
void Draw(benchmark::State& state, bool isolines) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int threads = state.range(0) > 0 ? int(state.range(0)) : omp_get_num_procs();
  omp_set_num_threads(threads);
  CTqFemGridData& mesh = Mesh();
  ImageChart chart;
  CTqFemGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&mesh);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 19, 0, -1e-35, -1e-35);
  overlay.EnableBorder(0);
  overlay.SetShadingType(isolines ? CTqIMapOverlay::NoShading : CTqIMapOverlay::ShadedContour);
  overlay.EnableIsoline(isolines ? 1 : 0);
  overlay.EnableIsolineLabelDraw(0);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  for (auto _ : state) overlay.Draw(&dc);
  state.counters["threads"] = threads;
  TqBenchThreads(state, threads);
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
  omp_set_num_threads(omp_get_num_procs());
}

void BM_ShadedContour(benchmark::State& state) { Draw(state, false); }
void BM_Isolines(benchmark::State& state) { Draw(state, true); }
BENCHMARK(BM_ShadedContour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Isolines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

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
