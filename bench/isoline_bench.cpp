// Isoline construction on a 1000 x 1000 node lattice: collecting the contour
// segments (CreateIsolines), chaining them into polylines (ConnectIsolines)
// and releasing them again, on 1 thread and on 8.
//
// Three fields over [-1, 1] x [-1, 1]: the paraboloid (x*x + y*y)/2 with 19
// levels 0.05 .. 0.95, the same paraboloid with uniform noise of +-0.05 and
// 11 levels 0.0 .. 1.0, and pure uniform noise in [0, 1) with 11 levels
// 0.0 .. 1.0. The counters give milliseconds per run for each phase, the best
// run of collecting plus chaining, and the number of segments, polylines and
// vertices.
//
// BM_HostRoadNoise and BM_TurnedHostRoadNoise contour the pure noise as a host
// of its own isoline overlay does, cell by cell: the first with the
// rectangle finder and unnamed segments, the second as the demonstration's
// grid scene contours a grid turned on the map; the lattice road
// (BM_IsolinesNoise) is the one it takes for a grid facing projection north.
//
// BM_DrawIsolines draws the pure-noise field as a grid layer with DrawIsolines
// into a 1920 x 1080 image three times and, between the draws, collects and
// chains its isolines on one thread: the counters give the mean and the best
// draw, the best collecting and chaining, and the ratio of the two bests.
//
// With TQ_ISOLINE_FIELDS set to a folder, each field is written there as
// <name>.f32 (1000 x 1000 little-endian floats, rows of constant y from the
// bottom) and <name>.levels (one level per line), for bench/contour_compare.py.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "bench/TqBenchBusy.h"
#include "bench/TqBenchIsolines.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchTiming.h"
#include "platform/gdi/DC.h"

namespace {

constexpr int kNodes = 1000;
constexpr int kWidth = 1920, kHeight = 1080;

using Clock = std::chrono::steady_clock;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// CPU seconds of the process so far, in the kernel (system) and all together.
void CpuSeconds(double* kernel, double* all) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  *kernel = double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
  *all = *kernel + double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

using tqbench::LatticeIsolines;

// The same isolines from a walk cell by cell that files every segment for
// the chaining (what _ContourLattice falls back to): the road before the
// lines were traced, measured beside it.
class CellWalkIsolines : public CTqIsolineOverlay {
 public:
  explicit CellWalkIsolines(const std::vector<float>& values) : m_values(values) {}

 protected:
  // Each cell looks only at the levels inside its value range (the levels are
  // sorted), so the work grows with cells plus crossings. A cell of noise,
  // whose range ends at a level no neighbour predicts, is handed them all.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    // The levels as the intersection finders move them.
    std::vector<double> adjusted(static_cast<size_t>(count));
    for (int l = 0; l < count; ++l) adjusted[size_t(l)] = _ContourValueAdjust(levels[l]);
    // Rows of cells in parts on the threads; each level still gets its
    // segments in row order.
    _WalkInParts(kNodes - 1, [&](int firstRow, int lastRow) {
      const double h = 2.0 / (kNodes - 1);
      // The node coordinates, each computed once.
      std::vector<double> at(kNodes);
      for (int n = 0; n < kNodes; ++n) at[size_t(n)] = -1.0 + n * h;
      double x[4], y[4], z[4];
      // A cell whose values span more than a quarter of the levels' range.
      const double wide = count > 1 ? (levels[count - 1] - levels[0]) / 4 : HUGE_VAL;
      for (int k = firstRow; k < lastRow; ++k) {
        for (int j = 0; j + 1 < kNodes; ++j) {
          const int dj[4] = {0, 1, 1, 0}, dk[4] = {0, 0, 1, 1};
          double lo = 1e300, hi = -1e300;
          for (int c = 0; c < 4; ++c) {
            x[c] = at[size_t(j + dj[c])];
            y[c] = at[size_t(k + dk[c])];
            z[c] = m_values[size_t(k + dk[c]) * kNodes + size_t(j + dj[c])];
            lo = std::min(lo, z[c]);
            hi = std::max(hi, z[c]);
          }
          if (hi - lo > wide) {
            // Values spread over many levels (noise): the cell walk picks its
            // levels itself, without a guess per level.
            _ContourLatticeCell(x, y, z, adjusted.data(), 0, count, kNodes - 1, j, k, view);
            continue;
          }
          // The finders move a level by a relative 1e-7; the margin keeps those in range.
          const float* first =
              std::lower_bound(levels, levels + count, float(lo - 1e-6 * (1 + std::abs(lo))));
          const float* end = first;
          while (end < levels + count && *end <= hi + 1e-6 * (1 + std::abs(hi))) ++end;
          if (first == end) continue;
          _ContourLatticeCell(x, y, z, adjusted.data(), int(first - levels), int(end - levels), kNodes - 1, j, k,
                              view);
        }
      }
    }, kNodes - 1);
  }
  CString GetMapProjection() override { return CString(); }

 private:
  const std::vector<float>& m_values;
};

// The road the demonstration's grid scene took for an equidistant grid
// without an isoline overlay of its own, measured beside the roads it takes
// now: every cell as a rectangle element, cut with _FindIntersections at
// every level it spans, each segment handed to AddLine without naming its
// side (the field has no missing values).
class HostRoadIsolines : public CTqIsolineOverlay {
 public:
  explicit HostRoadIsolines(const std::vector<float>& values) : m_values(values) {}

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    const double h = 2.0 / (kNodes - 1);
    std::vector<double> at(kNodes);
    for (int n = 0; n < kNodes; ++n) at[size_t(n)] = -1.0 + n * h;
    std::vector<float> moved(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) moved[size_t(i)] = float(_ContourValueAdjust(levels[i]));
    CRectElement cell;
    cell.deleteValue = -1e30f;
    CIntersections crossing;
    for (int k = 0; k + 1 < kNodes; ++k) {
      for (int j = 0; j + 1 < kNodes; ++j) {
        cell.x0 = at[size_t(j)];
        cell.x1 = at[size_t(j) + 1];
        cell.y0 = at[size_t(k)];
        cell.y1 = at[size_t(k) + 1];
        const float* row = m_values.data() + size_t(k) * kNodes;
        cell.z00 = row[j];
        cell.z10 = row[j + 1];
        cell.z01 = row[kNodes + j];
        cell.z11 = row[kNodes + j + 1];
        const float low = std::min(std::min(cell.z00, cell.z10), std::min(cell.z01, cell.z11));
        const float high = std::max(std::max(cell.z00, cell.z10), std::max(cell.z01, cell.z11));
        for (int i = 0; i < count; ++i) {
          if (!(moved[size_t(i)] < high) || low > moved[size_t(i)]) continue;  // crosses no edge
          const int crossed = _FindIntersections(&cell, levels[i], &crossing);
          if (!crossed) continue;
          AddLine(i, crossing.x[0], crossing.y[0], crossing.x[1], crossing.y[1], view);
          if (crossed == kSaddleCrossing) AddLine(i, crossing.x[2], crossing.y[2], crossing.x[3], crossing.y[3], view);
        }
      }
    }
  }
  CString GetMapProjection() override { return CString(); }

 private:
  const std::vector<float>& m_values;
};

// The road the demonstration's grid scene takes for a grid turned on the map
// (off the central meridian of its zone, or with an orientation): every node
// computed once in map coordinates, here turned by 2.07 degrees (a grid at
// 11.5 E 56 N in UTM zone 32), and each cell cut as the quadrangle it is
// there by _ContourLatticeCell, its ends named by the cell side, rows in
// parts. A grid facing projection north takes the lattice road
// (LatticeIsolines) instead.
class TurnedHostRoadIsolines : public CTqIsolineOverlay {
 public:
  explicit TurnedHostRoadIsolines(const std::vector<float>& values) : m_values(values) {
    // Inside [-1, 1] x [-1, 1] however turned, so that the view clips nothing.
    const double turn = 2.07 * M_PI / 180.0, c = std::cos(turn), s = std::sin(turn);
    m_x.resize(size_t(kNodes) * kNodes);
    m_y.resize(m_x.size());
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j) {
        const double gx = -0.95 + j * kStep, gy = -0.95 + k * kStep;
        m_x[size_t(k) * kNodes + size_t(j)] = gx * c + gy * s;
        m_y[size_t(k) * kNodes + size_t(j)] = -gx * s + gy * c;
      }
  }

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    std::vector<float> adjusted(static_cast<size_t>(count));
    for (int l = 0; l < count; ++l) adjusted[size_t(l)] = float(_ContourValueAdjust(levels[l]));
    _WalkInParts(
        kNodes - 1,
        [&](int firstRow, int lastRow) {
          for (int k = firstRow; k < lastRow; ++k)
            for (int j = 0; j + 1 < kNodes; ++j) {
              const size_t n[4] = {size_t(k) * kNodes + size_t(j), size_t(k) * kNodes + size_t(j) + 1,
                                   size_t(k + 1) * kNodes + size_t(j) + 1,
                                   size_t(k + 1) * kNodes + size_t(j)};
              const double x[4] = {m_x[n[0]], m_x[n[1]], m_x[n[2]], m_x[n[3]]};
              const double y[4] = {m_y[n[0]], m_y[n[1]], m_y[n[2]], m_y[n[3]]};
              const float z[4] = {m_values[n[0]], m_values[n[1]], m_values[n[2]], m_values[n[3]]};
              _ContourLatticeCell(x, y, z, adjusted.data(), 0, count, kNodes - 1, j, k, view);
            }
        },
        kNodes - 1);
  }
  CString GetMapProjection() override { return CString(); }

 private:
  static constexpr double kStep = 1.9 / (kNodes - 1);
  const std::vector<float>& m_values;
  std::vector<double> m_x, m_y;  // node (j, k) at [k * kNodes + j]
};

struct Field {
  const char* name;
  std::vector<float> values;  // kNodes x kNodes, row k (y) after row k - 1
  std::vector<float> levels;
};

std::vector<float> Levels(double first, double step, int count) {
  std::vector<float> levels;
  for (int i = 0; i < count; ++i) levels.push_back(float(first + i * step));
  return levels;
}

// paraboloid + noise * uniform(-1, 1), or pure uniform noise in [0, 1).
std::vector<float> Values(double paraboloid, double noise) {
  std::vector<float> values(size_t(kNodes) * kNodes);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> symmetric(-noise, noise), unit(0.0, 1.0);
  const double h = 2.0 / (kNodes - 1);
  for (int k = 0; k < kNodes; ++k) {
    for (int j = 0; j < kNodes; ++j) {
      const double x = -1.0 + j * h, y = -1.0 + k * h;
      double z = paraboloid * (x * x + y * y) / 2;
      if (paraboloid == 0)
        z = unit(random);
      else if (noise > 0)
        z += symmetric(random);
      values[size_t(k) * kNodes + j] = float(z);
    }
  }
  return values;
}

void WriteField(const Field& f) {
  const char* dir = std::getenv("TQ_ISOLINE_FIELDS");
  if (!dir || !*dir) return;
  const std::string base = std::string(dir) + "/" + f.name;
  if (FILE* out = std::fopen((base + ".f32").c_str(), "wb")) {
    std::fwrite(f.values.data(), sizeof(float), f.values.size(), out);
    std::fclose(out);
  }
  if (FILE* out = std::fopen((base + ".levels").c_str(), "w")) {
    for (float level : f.levels) std::fprintf(out, "%.9g\n", double(level));
    std::fclose(out);
  }
}

// The comparison scripts' pure noise: <name>.f32 and <name>.levels read
// from TQ_ISOLINE_FIELDS when there; else uniform noise with the levels k / 12.
Field ReadField(const char* name) {
  Field f{name, std::vector<float>(size_t(kNodes) * kNodes), {}};
  const char* dir = std::getenv("TQ_ISOLINE_FIELDS");
  const std::string base = std::string(dir ? dir : "") + "/" + name;
  FILE* in = dir && *dir ? std::fopen((base + ".f32").c_str(), "rb") : nullptr;
  const bool read = in && std::fread(f.values.data(), sizeof(float), f.values.size(), in) == f.values.size();
  if (in) std::fclose(in);
  if (!read) {
    std::mt19937 random(2187);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (float& v : f.values) v = float(unit(random));
  }
  if (FILE* levels = dir && *dir ? std::fopen((base + ".levels").c_str(), "r") : nullptr) {
    for (double level = 0; std::fscanf(levels, "%lf", &level) == 1;) f.levels.push_back(float(level));
    std::fclose(levels);
  }
  if (f.levels.empty())
    for (int k = 1; k <= 11; ++k) f.levels.push_back(float(k / 12.0));
  return f;
}

const Field& GetField(int which) {
  static const std::vector<Field> fields = [] {
    std::vector<Field> all;
    all.push_back({"paraboloid", Values(1, 0), Levels(0.05, 0.05, 19)});
    all.push_back({"noisy", Values(1, 0.05), Levels(0.0, 0.1, 11)});
    all.push_back({"noise", Values(0, 0), Levels(0.0, 0.1, 11)});
    for (const Field& f : all) WriteField(f);
    all.push_back(ReadField("random"));
    return all;
  }();
  return fields[size_t(which)];
}

int FieldNumber(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(GetField(i).name, name) == 0) return i;
  return -1;
}

// One collecting and chaining of the field's isolines on the current threads, in milliseconds.
double CollectChainMs(const Field& field) {
  CTqChart chart;
  LatticeIsolines overlay(field.values);
  overlay.SetParent(&chart);
  const auto t0 = Clock::now();
  overlay.CreateIsolines(CTqRectangle(-1, -1, 1, 1), field.levels);
  overlay.ConnectIsolines();
  const double ms = Ms(t0, Clock::now());
  overlay.SetParent(nullptr);
  return ms;
}

// The polylines and vertices of every level, and a digest of every bit of
// every vertex in order and of whether each line closes: two roads give the
// same polylines when their digests agree.
void Tally(const CTqIsolineOverlay& overlay, size_t& lines, size_t& vertices, uint64_t& digest) {
  lines = vertices = 0;
  digest = 1469598103934665603ull;
  auto mix = [&digest](uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k)
    for (int i = 0; i < overlay.GetPolylineCount(k); ++i) {
      const CTqIsolineOverlay::CIsoPolyLine* line = overlay.GetPolyline(k, i);
      ++lines;
      vertices += line->m_vertices.size();
      mix(uint64_t(line->m_closed));
      const CTqIsolineVertices::SPoint* p = line->m_vertices.data();
      for (size_t v = 0; v < line->m_vertices.size(); ++v) {
        mix(std::bit_cast<uint64_t>(p[v].x));
        mix(std::bit_cast<uint64_t>(p[v].y));
      }
    }
}

template <class Overlay = LatticeIsolines>
void Run(benchmark::State& state, int which, bool loaded = false) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const Field& field = GetField(which);
  const int threads = int(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  std::unique_ptr<TqBenchBusyHalf> busy(loaded ? new TqBenchBusyHalf : nullptr);
  CTqChart chart;
  const CTqRectangle view(-1, -1, 1, 1);
  double collect = 0, chain = 0, release = 0, best = HUGE_VAL;
  size_t lines = 0, vertices = 0;
  long faults = LONG_MAX;
  double kernel = 0, cpu = 0;
  for (auto _ : state) {
    auto overlay = std::make_unique<Overlay>(field.values);
    overlay->SetParent(&chart);
    const long faults0 = MinorFaults();
    double kernel0 = 0, cpu0 = 0;
    CpuSeconds(&kernel0, &cpu0);
    const auto t0 = Clock::now();
    overlay->CreateIsolines(view, field.levels);
    const auto t1 = Clock::now();
    overlay->ConnectIsolines();
    const auto t2 = Clock::now();
    faults = std::min(faults, MinorFaults() - faults0);
    double kernel1 = 0, cpu1 = 0;
    CpuSeconds(&kernel1, &cpu1);
    kernel += kernel1 - kernel0;
    cpu += cpu1 - cpu0;
    uint64_t digest = 0;
    Tally(*overlay, lines, vertices, digest);
    overlay->SetParent(nullptr);
    const auto t3 = Clock::now();
    overlay.reset();
    const auto t4 = Clock::now();
    collect += Ms(t0, t1);
    best = std::min(best, Ms(t0, t2));
    chain += Ms(t1, t2);
    release += Ms(t3, t4);
  }
  busy.reset();
  omp_set_num_threads(saved);
  const double runs = double(state.iterations());
  state.counters["collect_ms"] = collect / runs;
  state.counters["chain_ms"] = chain / runs;
  state.counters["collect_chain_ms"] = (collect + chain) / runs;
  state.counters["collect_chain_best_ms"] = best;
  state.counters["release_ms"] = release / runs;
  state.counters["polylines"] = double(lines);
  state.counters["vertices"] = double(vertices);
  // Pages the system had to hand out (and clear) for the least costly run.
  state.counters["page_faults"] = double(faults);
  // The share of the collecting and chaining's CPU time spent in the kernel.
  state.counters["kernel_share"] = cpu > 0 ? kernel / cpu : 0;
  TqBenchThreads(state, threads);
}

void BM_IsolinesParaboloid(benchmark::State& state) { Run(state, 0); }
void BM_IsolinesNoisy(benchmark::State& state) { Run(state, 1); }
void BM_IsolinesNoise(benchmark::State& state) { Run(state, 2); }
void BM_IsolinesRandom(benchmark::State& state) { Run(state, 3); }
void BM_CellWalkRandom(benchmark::State& state) { Run<CellWalkIsolines>(state, 3); }
void BM_HostRoadNoise(benchmark::State& state) { Run<HostRoadIsolines>(state, 2); }
void BM_TurnedHostRoadNoise(benchmark::State& state) { Run<TurnedHostRoadIsolines>(state, 2); }
void BM_CellWalkNoise(benchmark::State& state) { Run<CellWalkIsolines>(state, 2); }
// With half the cores busy with other work (made here), on 1 and 8 threads.
void BM_LoadedParaboloid(benchmark::State& state) { Run(state, 0, true); }
void BM_LoadedNoise(benchmark::State& state) { Run(state, 2, true); }

BENCHMARK(BM_IsolinesParaboloid)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsolinesNoisy)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsolinesNoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IsolinesRandom)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CellWalkRandom)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CellWalkNoise)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HostRoadNoise)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TurnedHostRoadNoise)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadedParaboloid)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadedNoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Maps the whole grid [-0.5, n - 0.5]^2 onto the image.
class ImageChart : public CTqChart {
 public:
  ImageChart() {
    auto* system = new CTqCoordinateSystem;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view.Set(-0.5, -0.5, kNodes - 0.5, kNodes - 0.5);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = (x + 0.5) * kWidth / kNodes;
    *py = (kNodes - 0.5 - y) * kHeight / kNodes;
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

void BM_DrawIsolines(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const Field& field = GetField(2);
  CTq2DOrthoGridData data;
  auto* array = new CTqArray2D<float>;
  array->Create(kNodes, kNodes, 0, 0);
  for (int k = 0; k < kNodes; ++k)
    for (int j = 0; j < kNodes; ++j) (*array)(j, k) = field.values[size_t(k) * kNodes + size_t(j)];
  delete data.SwapContents(array, kNodes, kNodes, 1000, 0, 0, 1, 1, -1e-155, -1e-155);
  ImageChart chart;
  CTq2DOrthoGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&data);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 11, 0, 0.0, 1.0);
  CTqImage target;
  target.CreateNewBitmap(kWidth, kHeight, 24, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&target);
  // Between the draws, the field's isolines are collected and chained on one
  // thread, so that the two are set side by side in one run.
  double draws = 0, bestDraw = HUGE_VAL, best = HUGE_VAL;
  const int saved = omp_get_max_threads();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    overlay.DrawIsolines(&dc, 0);
    const auto t1 = Clock::now();
    draws += Ms(t0, t1);
    bestDraw = std::min(bestDraw, Ms(t0, t1));
    state.PauseTiming();
    omp_set_num_threads(1);
    best = std::min(best, CollectChainMs(field));
    omp_set_num_threads(saved);
    state.ResumeTiming();
  }
  state.counters["draw_ms"] = draws / double(state.iterations());
  state.counters["draw_best_ms"] = bestDraw;
  state.counters["collect_chain_best_ms"] = best;
  // Best against best, as bench/contour_compare.py sets ours against contourpy.
  state.counters["draw_over_collect_chain"] = bestDraw / best;
  dc.SelectObject(old);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}
BENCHMARK(BM_DrawIsolines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `isoline_bench --time <field> <road> <runs> [threads]`: the field's
// isolines collected and chained `runs` times in this process on the road,
// each run's milliseconds, the polylines and vertices as one line of JSON,
// for the comparison scripts. Roads: chart, the road a chart takes (one
// overlay kept from draw to draw on a chart whose data area is the lattice,
// over the view a chart starts with: its data area); engine, a new overlay
// every run over the lattice; cell, cell by cell.
int TimeRuns(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int which = FieldNumber(argv[2]);
  if (which < 0) return 2;
  const Field& field = GetField(which);
  const bool cell = std::strcmp(argv[3], "cell") == 0;
  const bool kept = std::strcmp(argv[3], "chart") == 0;
  const int runs = std::max(1, std::atoi(argv[4]));
  omp_set_num_threads(argc > 5 ? std::max(1, std::atoi(argv[5])) : 1);
  CTqChart chart;
  // The lattice's nodes span [-1, 1] both ways.
  chart.SetDataArea(-1.0, -1.0, 1.0, 1.0, 0);
  CTqRectangle area;
  chart.GetDataArea(&area);
  chart.SetView(&area, 0);
  std::string times, cpu, faults;
  size_t lines = 0, vertices = 0;
  uint64_t digest = 0;
  std::string levels;
  std::unique_ptr<CTqIsolineOverlay> overlay;
  for (int r = 0; r < runs; ++r) {
    if (cell)
      overlay = std::make_unique<CellWalkIsolines>(field.values);
    else if (!kept || !overlay)
      overlay = std::make_unique<LatticeIsolines>(field.values);
    overlay->SetParent(&chart);
    CTqRectangle view(-1, -1, 1, 1);
    if (kept) chart.GetDataArea(&view);
    const long faults0 = MinorFaults();
    const double cpu0 = TqBenchThreadCpuMs();
    const auto t0 = Clock::now();
    overlay->CreateIsolines(view, field.levels);
    overlay->ConnectIsolines();
    const double ms = Ms(t0, Clock::now());
    faults.append(r ? ", " : "").append(std::to_string(MinorFaults() - faults0));
    times.append(r ? ", " : "").append(std::to_string(ms));
    cpu.append(r ? ", " : "").append(std::to_string(TqBenchThreadCpuMs() - cpu0));
    Tally(*overlay, lines, vertices, digest);
    // Per level: the polylines, and how many close, to set beside a peer's.
    levels.clear();
    for (int k = 0; k < overlay->GetIsoLevelCount(); ++k) {
      int closed = 0;
      for (int i = 0; i < overlay->GetPolylineCount(k); ++i) closed += overlay->GetPolyline(k, i)->m_closed;
      char pair[48];
      std::snprintf(pair, sizeof pair, "%s[%d, %d]", k ? ", " : "", overlay->GetPolylineCount(k), closed);
      levels += pair;
    }
    if (!kept) overlay->SetParent(nullptr);
  }
  if (overlay) overlay->SetParent(nullptr);
  std::printf(
      "{\"ms\": [%s], \"cpu_ms\": [%s], \"faults\": [%s], \"polylines\": %zu, \"vertices\": %zu, \"floor_ms\": %.3f, "
      "\"warm_floor_ms\": %.3f, \"digest\": \"%016llx\", \"levels\": [%s]}\n",
      times.c_str(), cpu.c_str(), faults.c_str(), lines, vertices, TqBenchWriteFloorMs(vertices), TqBenchWriteFloorMs(vertices, true),
      (unsigned long long)digest, levels.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--time") == 0) return TimeRuns(argc, argv);
  return TqBenchMain(argc, argv);
}
