// Element look-ups (the mesh overlay's FindElement) in meshes of the same
// number of triangles that differ in what else they hold or how their
// elements are sized: plain (a jittered mesh of squares, 20 km across, at UTM
// coordinates), the same with a spare node at (0, 0) that no element uses,
// or with one element 10,000 km away, a graded mesh whose element sides
// run from 1 to 550 (in both directions), an elongated one 10,000 times as
// long as it is wide, and one of elements 10,000 times as wide as they are
// high. The searches are at element centres drawn at random.
//
// Args: case, triangles. Counter "us" is the processor time of one search,
// "x plain" its ratio to the plain mesh of the same size in this run (the
// plain mesh runs first). BM_Build gives the processor time ("ms") of
// building the look-up grid that the first search builds, with "x plain"
// likewise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "bench/TqBenchMain.h"

namespace {

enum ECase { kPlain, kSpareNode, kFarElement, kGraded, kElongated, kThin, kCases };
const char* const kNames[kCases] = {"plain",        "spare node",        "far element",
                                    "graded 550:1", "elongated 10000:1", "thin elements 10000:1"};
const double kX0 = 500000, kY0 = 5000000;  // UTM metres
const int kSearches = 10000;

// Node coordinates along one side: n + 1 of them from 0, steps growing
// geometrically from 1 to `grade` (1: even steps), scaled to `length`.
std::vector<double> Steps(int n, double grade, double length) {
  std::vector<double> at(size_t(n) + 1, 0.0);
  const double r = n > 1 ? std::pow(grade, 1.0 / (n - 1)) : 1.0;
  double step = 1.0;
  for (int i = 1; i <= n; ++i, step *= r) at[size_t(i)] = at[size_t(i) - 1] + step;
  for (double& v : at) v *= length / at[size_t(n)];
  return at;
}

// A mesh of about `triangles` triangles as the case says.
std::unique_ptr<CTqFemGridData> MakeMesh(ECase c, int triangles) {
  const int squares = triangles / 2;
  int nx = int(std::sqrt(double(squares))), ny = nx;
  double grade = 1.0, width = 20000.0, height = 20000.0, jitter = 0.3;
  if (c == kGraded) grade = 550.0, jitter = 0.0;
  if (c == kElongated)
    ny = std::max(1, int(std::sqrt(squares / 10000.0))), nx = squares / ny, height = width / 1e4;
  if (c == kThin) nx = std::max(1, int(std::sqrt(squares / 10000.0))), ny = squares / nx, jitter = 0.0;
  const std::vector<double> xs = Steps(nx, grade, width), ys = Steps(ny, grade, height);
  std::mt19937 random(1);
  std::uniform_real_distribution<double> shift(-jitter, jitter);
  std::vector<double> x, y;
  for (int k = 0; k <= ny; ++k)
    for (int j = 0; j <= nx; ++j) {
      const bool edge = j == 0 || k == 0 || j == nx || k == ny;
      x.push_back(kX0 + xs[size_t(j)] + (edge ? 0.0 : shift(random) * (xs[1] - xs[0])));
      y.push_back(kY0 + ys[size_t(k)] + (edge ? 0.0 : shift(random) * (ys[1] - ys[0])));
    }
  std::vector<int> npe, conn;
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      const int a = k * (nx + 1) + j + 1, b = a + 1, d = a + nx + 1, e = d + 1;
      npe.insert(npe.end(), {3, 3});
      conn.insert(conn.end(), {a, b, e, a, e, d});
    }
  if (c == kSpareNode) {
    x.push_back(0.0);
    y.push_back(0.0);
  }
  if (c == kFarElement) {
    const int n = int(x.size());
    for (double dx : {0.0, 1000.0, 0.0}) x.push_back(kX0 + 1e7 + dx);
    for (double dy : {0.0, 0.0, 1000.0}) y.push_back(kY0 + dy);
    npe.push_back(3);
    conn.insert(conn.end(), {n + 1, n + 2, n + 3});
  }
  std::vector<float> z(x.size(), 0.0f);
  auto mesh = std::make_unique<CTqFemGridData>();
  mesh->CreateNodesAndElements(int(x.size()), int(npe.size()), x.data(), y.data(), z.data(), npe.data(),
                               conn.data());
  return mesh;
}

// Centres of elements drawn at random.
std::vector<double> Centres(CTqFemGridData& mesh) {
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  std::mt19937 random(2);
  std::uniform_int_distribution<int> pick(0, elements->size - 1);
  std::vector<double> points;
  for (int i = 0; i < kSearches; ++i) {
    const CTqVertexElement* e = elements->data[pick(random)];
    double x = 0, y = 0;
    for (int k = 0; k < e->VertexCount(); ++k) x += e->Vertex(k).x, y += e->Vertex(k).y;
    points.push_back(x / e->VertexCount());
    points.push_back(y / e->VertexCount());
  }
  return points;
}

// The plain mesh's figure for each size, for the ratios.
std::map<int, double> g_plainSearch, g_plainBuild;

// Sets counter `name` to the figure and "x plain" to its ratio to the plain mesh's.
void Report(benchmark::State& state, std::map<int, double>& plain, const char* name, double figure) {
  const int triangles = int(state.range(1));
  if (state.range(0) == kPlain) plain[triangles] = figure;
  state.counters[name] = figure;
  if (plain.count(triangles)) state.counters["x plain"] = figure / plain[triangles];
  state.counters["load"] = TqBenchLoad();
  state.SetLabel(kNames[state.range(0)]);
}

// The thread's processor time: the machine may be shared.
double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_Search(benchmark::State& state) {
  const std::unique_ptr<CTqFemGridData> mesh = MakeMesh(ECase(state.range(0)), int(state.range(1)));
  CTqFemGridOverlay overlay;
  overlay.SetGridData(mesh.get());
  const std::vector<double> points = Centres(*mesh);
  overlay.FindElement(points[0], points[1]);  // builds the grids
  int found = 0;
  double spent = 0.0;
  for (auto _ : state) {
    const double start = Seconds();
    for (size_t i = 0; i < points.size(); i += 2)
      found += overlay.FindElement(points[i], points[i + 1]) != nullptr;
    spent += Seconds() - start;
    benchmark::DoNotOptimize(found);
  }
  const double searches = double(state.iterations()) * kSearches;
  state.counters["found"] = found / searches;
  Report(state, g_plainSearch, "us", 1e6 * spent / searches);
  overlay.SetGridData(nullptr);
}

void BM_Build(benchmark::State& state) {
  const std::unique_ptr<CTqFemGridData> mesh = MakeMesh(ECase(state.range(0)), int(state.range(1)));
  double spent = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    mesh->UpdateElementSearch();
    state.ResumeTiming();
    const double start = Seconds();
    benchmark::DoNotOptimize(&mesh->GetElementLocator());
    spent += Seconds() - start;
  }
  Report(state, g_plainBuild, "ms", 1e3 * spent / double(state.iterations()));
}

void Args(benchmark::internal::Benchmark* b) {
  for (int triangles : {125000, 500000, 2000000})
    for (int c = 0; c < kCases; ++c) b->Args({c, triangles});
}

}  // namespace

BENCHMARK(BM_Search)->Apply(Args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build)->Apply(Args)->Unit(benchmark::kMillisecond);

TQ_BENCH_MAIN()
