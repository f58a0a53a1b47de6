// Isolines of a finite-element mesh: 1000 x 1000 nodes over [-1, 1]^2, two
// triangles per cell, 11 levels, collected (CreateIsolines) and chained
// (ConnectIsolines) on one thread.
//
// Two fields: the smooth paraboloid (x*x + y*y)/2 with the levels
// 0.05 .. 0.95, and pure uniform noise in [0, 1) with the levels 0.0 .. 1.0.
// Each iteration contours the field twice, back to back: as the mesh
// isoline overlay does now (segment ends named by their element side) and
// as it did before (unnamed ends, chained by position), so that both meet
// the same load. The counters give the best and the median milliseconds of
// each, their ratio, the polylines and vertices, and whether both gave the
// same polylines (same_as_before: counts, closed flags, vertices bit for bit).
//
// With TQ_MESH_ISOLINE_FIELDS set to a folder, the mesh and the fields are
// written there for bench/mesh_contour_compare.py: nodes.xy (x then y, each
// 1,000,000 little-endian doubles), triangles.i32 (three 0-based node
// numbers per triangle), <field>.z (the node values as doubles),
// <field>.levels (one level per line) and <field>.lines (the polylines of
// the last run: per polyline the level index, the closed flag and the vertex
// count as 32-bit integers, then x y of each vertex as doubles).
//
// BM_MeshIsolinesThreads contours the field as the overlay does now on one
// thread and on all the machine's cores, back to back in each iteration, and
// gives the best and median milliseconds of each and their ratio (marked not
// measured when the load was above half the cores).
//
// TQ_MESH_ISOLINE_ORDER gives the order of the elements (the triangles of
// the mesh and of triangles.i32 alike): `cell` (the default: cell by cell,
// both triangles of a cell together), `lower-upper` (the first triangle of
// every cell, then the second of every cell) or `random` (a fixed
// pseudo-random permutation of the cell-by-cell order, seed 2024).
//
// TQ_MESH_ISOLINE_VIEW gives the view contoured: `data` (the default: the
// mesh's data area, [-1, 1]^2, as a chart shows a layer, its border nodes on
// the view's edge), `wider` (1 % wider than the mesh each way), `wide`
// ([-1.5, 1.5]^2), `half` (the mesh's left half) or `zoom` ([-0.1, 0.1]^2, a
// hundredth of the mesh, as a chart zoomed in shows it).
//
// TQ_MESH_ISOLINE_UNNAMED=0 leaves the unnamed contouring out (its counters
// are then 0), for comparing builds of the named one.
//
// BM_MeshIsolinesUtm places the noise field's mesh, with the 11 levels k /
// 12, as a user's data lies:
// nodes at (500000 + j s, 6100000 + k s) in UTM metres with sides s of 100,
// 10 and 1 m (Arg: s), against the same mesh in grid coordinates (node (j,
// k) at (j, k)), both as the overlay does now on one thread, back to back
// and alternating in each iteration. Counters: the best milliseconds and
// thread CPU milliseconds of each, the ratio UTM over grid (goal: at most
// 1.2) and the polylines of each.
//
// `mesh_isoline_bench --peak <field> [unnamed]` instead builds the mesh,
// contours the field once (as before with `unnamed`) and prints the process's resident memory before the
// contouring and its peak during it, in MiB, as one line of JSON.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TqBenchIsolines.h"
#include "TqBenchMain.h"
#include "TqBenchTiming.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"

namespace {

using tqbench::Median;
using tqbench::ResetPeak;
using tqbench::SamePolylines;
using tqbench::StatusMiB;

constexpr int kNodes = 1000;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Field {
  const char* name;
  std::vector<float> values;  // node (j, k) at k * kNodes + j
  std::vector<float> levels;
};

double Coordinate(int n) { return -1.0 + n * (2.0 / (kNodes - 1)); }

std::string Folder();

// <name>.f32 (node values) and <name>.levels from the folder; without them
// the field is the pure noise above with the levels k / 12.
Field ReadField(const char* name) {
  Field f;
  f.name = name;
  const std::string base = Folder() + "/" + name;
  f.values.resize(size_t(kNodes) * kNodes);
  std::ifstream in(base + ".f32", std::ios::binary);
  if (Folder().empty() ||
      !in.read(reinterpret_cast<char*>(f.values.data()), std::streamsize(f.values.size() * sizeof(float)))) {
    std::mt19937 random(2187);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (float& v : f.values) v = float(unit(random));
  }
  std::ifstream levels(base + ".levels");
  for (double level = 0; levels >> level;) f.levels.push_back(float(level));
  if (f.levels.empty())
    for (int k = 1; k <= 11; ++k) f.levels.push_back(float(k / 12.0));
  return f;
}

const Field& GetField(int which) {
  static const std::vector<Field> fields = [] {
    std::vector<Field> all(2);
    all[0].name = "smooth";
    all[1].name = "noise";
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j) {
        const double x = Coordinate(j), y = Coordinate(k);
        all[0].values.push_back(float((x * x + y * y) / 2));
        all[1].values.push_back(float(unit(random)));
      }
    for (int i = 0; i < 11; ++i) {
      all[0].levels.push_back(float(0.05 + 0.09 * i));
      all[1].levels.push_back(float(0.1 * i));
    }
    // The pure noise of the comparison scripts, when they put it in the folder.
    all.push_back(ReadField("random"));
    return all;
  }();
  return fields[size_t(which)];
}

// The element order TQ_MESH_ISOLINE_ORDER names: 0 cell by cell, 1 lower
// then upper triangles, 2 shuffled.
int Order() {
  const char* text = std::getenv("TQ_MESH_ISOLINE_ORDER");
  if (!text || !*text || std::strcmp(text, "cell") == 0) return 0;
  if (std::strcmp(text, "lower-upper") == 0) return 1;
  if (std::strcmp(text, "random") == 0) return 2;
  std::fprintf(stderr, "TQ_MESH_ISOLINE_ORDER: cell, lower-upper or random, not %s\n", text);
  std::exit(2);
}

// The triangles of cell (j, k): a b c and a c d, counter-clockwise, 0-based,
// in the element order of Order().
std::vector<int> Triangles() {
  std::vector<int> t;
  t.reserve(size_t(kNodes - 1) * (kNodes - 1) * 6);
  const int order = Order();
  for (int half = 0; half < (order == 1 ? 2 : 1); ++half)
    for (int k = 0; k + 1 < kNodes; ++k)
      for (int j = 0; j + 1 < kNodes; ++j) {
        const int a = k * kNodes + j, b = a + 1, c = a + kNodes + 1, d = a + kNodes;
        if (order != 1)
          t.insert(t.end(), {a, b, c, a, c, d});
        else if (half == 0)
          t.insert(t.end(), {a, b, c});
        else
          t.insert(t.end(), {a, c, d});
      }
  if (order == 2) {
    // Fisher-Yates with the generator's own numbers: the same permutation everywhere.
    std::mt19937 random(2024);
    for (size_t i = t.size() / 3 - 1; i > 0; --i) {
      const size_t r = size_t(random()) % (i + 1);
      std::swap_ranges(t.begin() + 3 * i, t.begin() + 3 * i + 3, t.begin() + 3 * r);
    }
  }
  return t;
}

// The mesh with node (j, k) at (x0 + j step, y0 + k step), or over [-1, 1]^2
// when step is 0.
std::unique_ptr<CTqFemGridData> Mesh(const Field& field, double x0 = 0, double y0 = 0, double step = 0) {
  std::vector<double> x, y;
  for (int k = 0; k < kNodes; ++k)
    for (int j = 0; j < kNodes; ++j) {
      x.push_back(step ? x0 + j * step : Coordinate(j));
      y.push_back(step ? y0 + k * step : Coordinate(k));
    }
  std::vector<int> connectivity = Triangles();
  for (int& n : connectivity) ++n;  // 1-based
  std::vector<int> corners(connectivity.size() / 3, 3);
  auto mesh = std::make_unique<CTqFemGridData>();
  std::vector<float> z = field.values;
  mesh->CreateNodesAndElements(int(x.size()), int(corners.size()), x.data(), y.data(), z.data(), corners.data(),
                               connectivity.data());
  return mesh;
}

// The mesh isoline overlay as it was before its segment ends were named:
// every element part by part through the intersection finder, each segment
// filed unnamed and so chained by position, all levels in one walk.
class UnnamedIsolines : public CTqIsoFemGridOverlay {
 public:
  explicit UnnamedIsolines(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) {
    m_namedSides = false;
    m_heldSegments = size_t(16) << 20;
  }
};

// The mesh isoline overlay as it was before lines were traced: every
// element walked, its segments filed with named ends and chained.
class SegmentWalkIsolines : public CTqIsoFemGridOverlay {
 public:
  explicit SegmentWalkIsolines(CTqFemGridOverlay* source) : CTqIsoFemGridOverlay(source) {
    m_traceLines = false;
  }
};

struct Setup {
  std::unique_ptr<CTqFemGridData> mesh;
  std::unique_ptr<CTqChart> chart;
  std::unique_ptr<CTqFemGridOverlay> layer;
};

Setup MakeSetup(const Field& field, double x0 = 0, double y0 = 0, double step = 0) {
  Setup s;
  s.mesh = Mesh(field, x0, y0, step);
  s.chart = std::make_unique<CTqChart>();
  s.layer = std::make_unique<CTqFemGridOverlay>();
  s.layer->SetParent(s.chart.get());
  s.layer->SetGridData(s.mesh.get());
  return s;
}

// The view TQ_MESH_ISOLINE_VIEW names, or `name` when given.
CTqRectangle View(const char* name = nullptr) {
  const char* text = name ? name : std::getenv("TQ_MESH_ISOLINE_VIEW");
  if (!text || !*text || std::strcmp(text, "data") == 0) return CTqRectangle(-1, -1, 1, 1);
  if (std::strcmp(text, "wider") == 0) return CTqRectangle(-1.01, -1.01, 1.01, 1.01);
  if (std::strcmp(text, "wide") == 0) return CTqRectangle(-1.5, -1.5, 1.5, 1.5);
  if (std::strcmp(text, "zoom") == 0) return CTqRectangle(-0.1, -0.1, 0.1, 0.1);
  if (std::strcmp(text, "half") == 0) return CTqRectangle(-1, -1, 0, 1);
  std::fprintf(stderr, "TQ_MESH_ISOLINE_VIEW: data, wider, wide, half or zoom, not %s\n", text);
  std::exit(2);
}

// One collecting and chaining over the view, in milliseconds.
double Contour(CTqIsolineOverlay& overlay, const Field& field, const CTqRectangle& view = View()) {
  const auto t0 = Clock::now();
  overlay.CreateIsolines(view, field.levels);
  overlay.ConnectIsolines();
  return Ms(t0, Clock::now());
}

std::string Folder() {
  const char* dir = std::getenv("TQ_MESH_ISOLINE_FIELDS");
  return dir && *dir ? dir : "";
}

void WriteMesh() {
  const std::string dir = Folder();
  if (dir.empty()) return;
  std::vector<double> xy;
  for (int k = 0; k < kNodes; ++k)
    for (int j = 0; j < kNodes; ++j) xy.push_back(Coordinate(j));
  for (int k = 0; k < kNodes; ++k)
    for (int j = 0; j < kNodes; ++j) xy.push_back(Coordinate(k));
  std::ofstream(dir + "/nodes.xy", std::ios::binary)
      .write(reinterpret_cast<const char*>(xy.data()), std::streamsize(xy.size() * sizeof(double)));
  const std::vector<int> t = Triangles();
  std::ofstream(dir + "/triangles.i32", std::ios::binary)
      .write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size() * sizeof(int)));
}

void WriteField(const Field& field, const CTqIsolineOverlay& overlay) {
  const std::string dir = Folder();
  if (dir.empty()) return;
  const std::string base = dir + "/" + field.name;
  std::vector<double> z(field.values.begin(), field.values.end());
  std::ofstream(base + ".z", std::ios::binary)
      .write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size() * sizeof(double)));
  std::ofstream levels(base + ".levels");
  char text[64];
  for (float level : field.levels) {
    std::snprintf(text, sizeof text, "%.9g\n", double(level));
    levels << text;
  }
  std::ofstream lines(base + ".lines", std::ios::binary);
  std::vector<CTqPoint> points;
  for (int k = 0; k < overlay.GetIsoLevelCount(); ++k)
    for (int i = 0; i < overlay.GetPolylineCount(k); ++i) {
      auto* line = overlay.GetPolyline(k, i);
      const int head[3] = {k, overlay.IsPolylineClosed(line) ? 1 : 0, overlay.GetPolylineVertexCount(line)};
      lines.write(reinterpret_cast<const char*>(head), sizeof head);
      points.resize(size_t(head[2]));
      overlay.GetPolylineVertices(line, points.data());
      for (const CTqPoint& p : points) {
        const double xy[2] = {p.x, p.y};
        lines.write(reinterpret_cast<const char*>(xy), sizeof xy);
      }
    }
}

void BM_MeshIsolines(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const Field& field = GetField(int(state.range(0)));
  Setup setup = MakeSetup(field);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  std::vector<double> named, walked, unnamed;
  const char* withUnnamed = std::getenv("TQ_MESH_ISOLINE_UNNAMED");
  const bool compare = !withUnnamed || std::strcmp(withUnnamed, "0") != 0;
  bool same = compare, sameWalk = true;
  size_t lines = 0, vertices = 0;
  for (auto _ : state) {
    auto now = std::make_unique<CTqIsoFemGridOverlay>(setup.layer.get());
    auto walk = std::make_unique<SegmentWalkIsolines>(setup.layer.get());
    auto before = std::make_unique<UnnamedIsolines>(setup.layer.get());
    // Alternating: the order of the roads turns from run to run.
    if (named.size() % 2) {
      walked.push_back(Contour(*walk, field));
      named.push_back(Contour(*now, field));
    } else {
      named.push_back(Contour(*now, field));
      walked.push_back(Contour(*walk, field));
    }
    unnamed.push_back(compare ? Contour(*before, field) : 0.0);
    same = same && compare && SamePolylines(*now, *before);
    sameWalk = sameWalk && SamePolylines(*now, *walk);
    walk.reset();
    before.reset();
    lines = vertices = 0;
    for (int k = 0; k < now->GetIsoLevelCount(); ++k)
      for (int i = 0; i < now->GetPolylineCount(k); ++i) {
        ++lines;
        vertices += size_t(now->GetPolylineVertexCount(now->GetPolyline(k, i)));
      }
    if (named.size() == size_t(state.max_iterations)) WriteField(field, *now);
  }
  omp_set_num_threads(saved);
  state.counters["named_best_ms"] = *std::min_element(named.begin(), named.end());
  state.counters["named_median_ms"] = Median(named);
  state.counters["walk_best_ms"] = *std::min_element(walked.begin(), walked.end());
  state.counters["walk_median_ms"] = Median(walked);
  state.counters["same_as_walk"] = sameWalk ? 1 : 0;
  state.counters["unnamed_best_ms"] = *std::min_element(unnamed.begin(), unnamed.end());
  state.counters["unnamed_median_ms"] = Median(unnamed);
  state.counters["named_over_unnamed_best"] =
      compare ? state.counters["named_best_ms"] / state.counters["unnamed_best_ms"] : 0.0;
  state.counters["polylines"] = double(lines);
  state.counters["vertices"] = double(vertices);
  state.counters["same_as_before"] = same ? 1 : 0;
}

void BM_MeshIsolinesThreads(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const Field& field = GetField(int(state.range(0)));
  const int threads = int(state.range(1));
  Setup setup = MakeSetup(field);
  const int saved = omp_get_max_threads();
  std::vector<double> one, many;
  bool same = true;
  for (auto _ : state) {
    auto a = std::make_unique<CTqIsoFemGridOverlay>(setup.layer.get());
    auto b = std::make_unique<CTqIsoFemGridOverlay>(setup.layer.get());
    omp_set_num_threads(1);
    one.push_back(Contour(*a, field));
    omp_set_num_threads(threads);
    many.push_back(Contour(*b, field));
    same = same && SamePolylines(*a, *b);
  }
  omp_set_num_threads(saved);
  state.counters["one_best_ms"] = *std::min_element(one.begin(), one.end());
  state.counters["one_median_ms"] = Median(one);
  state.counters["many_best_ms"] = *std::min_element(many.begin(), many.end());
  state.counters["many_median_ms"] = Median(many);
  state.counters["many_over_one_best"] = state.counters["many_best_ms"] / state.counters["one_best_ms"];
  state.counters["many_over_one_median"] = state.counters["many_median_ms"] / state.counters["one_median_ms"];
  state.counters["same_as_one"] = same ? 1 : 0;
  TqBenchThreads(state, threads);
}

void BM_MeshIsolinesUtm(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  Field field = GetField(1);
  field.levels.clear();
  for (int k = 1; k <= 11; ++k) field.levels.push_back(float(k / 12.0));
  const double side = double(state.range(0));
  const double east = 500000, north = 6100000;
  Setup grid = MakeSetup(field, 0, 0, 1);
  Setup utm = MakeSetup(field, east, north, side);
  const CTqRectangle gridView(0, 0, kNodes - 1, kNodes - 1);
  const CTqRectangle utmView(east, north, east + (kNodes - 1) * side, north + (kNodes - 1) * side);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  std::vector<double> gridMs, utmMs, gridCpu, utmCpu;
  size_t gridLines = 0, utmLines = 0;
  auto run = [&](Setup& s, const CTqRectangle& view, std::vector<double>& ms, std::vector<double>& cpu,
                 size_t& lines) {
    CTqIsoFemGridOverlay overlay(s.layer.get());
    const double cpu0 = TqBenchThreadCpuMs();
    ms.push_back(Contour(overlay, field, view));
    cpu.push_back(TqBenchThreadCpuMs() - cpu0);
    lines = tqbench::CountOutput(overlay).polylines;
  };
  for (auto _ : state) {
    // Alternating: the order of the placements turns from run to run.
    if (gridMs.size() % 2) {
      run(utm, utmView, utmMs, utmCpu, utmLines);
      run(grid, gridView, gridMs, gridCpu, gridLines);
    } else {
      run(grid, gridView, gridMs, gridCpu, gridLines);
      run(utm, utmView, utmMs, utmCpu, utmLines);
    }
  }
  omp_set_num_threads(saved);
  const double gridBest = *std::min_element(gridMs.begin(), gridMs.end());
  const double utmBest = *std::min_element(utmMs.begin(), utmMs.end());
  const double gridCpuBest = *std::min_element(gridCpu.begin(), gridCpu.end());
  const double utmCpuBest = *std::min_element(utmCpu.begin(), utmCpu.end());
  state.counters["grid_best_ms"] = gridBest;
  state.counters["utm_best_ms"] = utmBest;
  state.counters["grid_cpu_ms"] = gridCpuBest;
  state.counters["utm_cpu_ms"] = utmCpuBest;
  state.counters["utm_over_grid"] = utmBest / gridBest;
  state.counters["utm_over_grid_cpu"] = utmCpuBest / gridCpuBest;
  state.counters["grid_polylines"] = double(gridLines);
  state.counters["utm_polylines"] = double(utmLines);
  TqBenchThreads(state, 1);
}

int Repeat() {
  const char* text = std::getenv("TQ_MESH_ISOLINE_REPEAT");
  return std::max(3, text ? std::atoi(text) : 5);
}

int Peak(const char* name, const char* road) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);
  const int which = std::strcmp(name, "random") == 0 ? 2 : std::strcmp(name, "noise") == 0 ? 1 : 0;
  const Field& field = GetField(which);
  Setup setup = MakeSetup(field);
  ResetPeak();
  const double before = StatusMiB("VmRSS:");
  std::unique_ptr<CTqIsoFemGridOverlay> overlay;
  if (std::strcmp(road, "unnamed") == 0)
    overlay = std::make_unique<UnnamedIsolines>(setup.layer.get());
  else if (std::strcmp(road, "walk") == 0)
    overlay = std::make_unique<SegmentWalkIsolines>(setup.layer.get());
  else
    overlay = std::make_unique<CTqIsoFemGridOverlay>(setup.layer.get());
  const auto t0 = Clock::now();
  overlay->CreateIsolines(View(), field.levels);
  const double collected = StatusMiB("VmHWM:");
  const double collectMs = Ms(t0, Clock::now());
  overlay->ConnectIsolines();
  const double ms = Ms(t0, Clock::now());
  std::printf(
      "{\"field\": \"%s\", \"resident_mib\": %.1f, \"collected_peak_mib\": %.1f, \"peak_mib\": %.1f, "
      "\"collect_ms\": %.1f, \"ms\": %.1f}\n",
      name, before, collected, StatusMiB("VmHWM:"), collectMs, ms);
  return 0;
}

// `mesh_isoline_bench --time <field> <road> <runs> [view]`: the mesh built once
// (its derived data made by a first contouring, not timed), then the
// field's isolines collected and chained `runs` times on one thread on the
// road (now: traced where it can; walk: every element walked and its
// segments chained) over the view TQ_MESH_ISOLINE_VIEW names, or over
// `view` when given (see View), each run's milliseconds, the polylines and vertices
// and the floor of writing the points, as one line of JSON.
int TimeRuns(const char* name, const char* road, int runs, const char* viewName) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);
  const int which = std::strcmp(name, "random") == 0 ? 2 : std::strcmp(name, "noise") == 0 ? 1 : 0;
  const Field& field = GetField(which);
  Setup setup = MakeSetup(field);
  const bool walk = std::strcmp(road, "walk") == 0;
  const CTqRectangle view = View(viewName);
  auto make = [&]() -> std::unique_ptr<CTqIsoFemGridOverlay> {
    if (walk) return std::make_unique<SegmentWalkIsolines>(setup.layer.get());
    return std::make_unique<CTqIsoFemGridOverlay>(setup.layer.get());
  };
  // Made once per mesh and kept: its cost on its own.
  const auto t0 = Clock::now();
  const size_t walkBytes = setup.mesh->GetContourWalk().Bytes();
  const double walkMs = Ms(t0, Clock::now());
  std::string times, cpu;
  size_t lines = 0, vertices = 0;
  for (int r = 0; r < std::max(runs, 1); ++r) {
    auto overlay = make();
    const double cpu0 = TqBenchThreadCpuMs();
    times.append(r ? ", " : "").append(std::to_string(Contour(*overlay, field, view)));
    cpu.append(r ? ", " : "").append(std::to_string(TqBenchThreadCpuMs() - cpu0));
    lines = vertices = 0;
    for (int k = 0; k < overlay->GetIsoLevelCount(); ++k)
      for (int i = 0; i < overlay->GetPolylineCount(k); ++i) {
        ++lines;
        vertices += size_t(overlay->GetPolylineVertexCount(overlay->GetPolyline(k, i)));
      }
  }
  std::printf(
      "{\"ms\": [%s], \"cpu_ms\": [%s], \"polylines\": %zu, \"vertices\": %zu, \"floor_ms\": %.3f, \"warm_floor_ms\": %.3f, "
      "\"walk_build_ms\": %.1f, "
      "\"walk_mib\": %.1f}\n",
      times.c_str(), cpu.c_str(), lines, vertices, TqBenchWriteFloorMs(vertices), TqBenchWriteFloorMs(vertices, true), walkMs,
      double(walkBytes) / (1 << 20));
  return 0;
}

}  // namespace

BENCHMARK(BM_MeshIsolines)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(Repeat());
BENCHMARK(BM_MeshIsolinesUtm)
    ->Arg(100)
    ->Arg(10)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_MeshIsolinesThreads)
    ->Args({0, TqBenchCores()})
    ->Args({1, TqBenchCores()})
    ->Args({2, TqBenchCores()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(Repeat());

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--time") == 0)
    return TimeRuns(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--peak") == 0)
    return Peak(argv[2], argc == 4 ? argv[3] : "");
  WriteMesh();
  return TqBenchMain(argc, argv);
}
