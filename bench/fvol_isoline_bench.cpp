// Isolines of a finite-volume harbour mesh, drawn as finite elements with
// dry cells left out (the road a chart's box shading takes for isolines),
// collected (CreateIsolines) and chained (ConnectIsolines) on one thread
// over the mesh's data area.
//
// The scene: 870 x 870 lattice cells of 10 m, a coast along the south with
// a harbour basin dredged into the land, three piers in it, two breakwaters
// leaving an entrance, and an island offshore; the cells of land, piers,
// breakwaters and island are dry (their value is the mesh's delete value).
// The field is an instantaneous water level as a phase-resolving harbour
// wave model gives it: a swell 110 m long from the north-north-west with
// bent crests, weaker waves reflected from the coast, both sheltered inside
// the breakwaters and lower towards the coast, over a smooth set-down; the
// node values are derived from the cell values. 11 levels from -0.5 m to
// 0.5 m: the ripples make the lines many and long, some 1.8 level crossings
// per wet element (1.4 over all elements), so that the trace's estimate
// (at least one per element) lets a triangle mesh be traced line by line.
//
// Two meshes of the same area, field and dry region:
//   mixed      the coastal band (the southern third or so: the coast, the
//              harbour and the breakwaters) in two triangles per lattice
//              cell, the open water in quadrangles: about 1.03 M cells,
//              half of each kind;
//   triangles  every lattice cell in two triangles: about 1.51 M cells.
// Roads: `now` (the isoline overlay as it is) and `walk` (every element
// walked and its segments chained: m_traceLines false).
//
// TQ_FVOL_ISOLINE_CELLS=1 draws the cells as cells instead: each cut into
// side triangles around its centre, which holds the cell's value.
//
// The chart is 1000 x 1000 pixels over the data area: a cell is about
// 1.15 pixels, so no quadrangle is subdivided.
//
// BM_FvolIsolines contours both meshes on both roads in each iteration, the
// roads taking turns in order, and gives each one's best and median
// milliseconds, its polylines and vertices (the output points), its
// milliseconds per million output points, whether `now` gives the walk's
// polylines and whether the trace served it, and the key figure: the mixed
// mesh's milliseconds per output point over the triangle mesh's, best and
// median. TQ_FVOL_ISOLINE_REPEAT sets the iterations (at least 3; 5).
//
// `fvol_isoline_bench --time <mesh> <road> <runs> [view]` builds the mesh
// once, over the view named (see ViewNamed; the data area unless told),
// contours it `runs` times and prints each run's milliseconds (and the
// thread's CPU milliseconds), the polylines and vertices, the floor of
// writing the points, and what building the mesh and its walk order cost,
// as one line of JSON (for bench/fvol_contour_compare.py).
// `fvol_isoline_bench --check <mesh> [view]` prints the mesh's cells by kind,
// whether the trace served and whether `now` gives the walk's polylines.
// `fvol_isoline_bench --peak <mesh> [walk]` contours once in a fresh process
// and prints its resident memory before and its peak during the contouring.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TqBenchImageChart.h"
#include "TqBenchIsolines.h"
#include "TqBenchMain.h"
#include "TqBenchTiming.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqChart/meshes/TqMeshWalk.h"
#include "TqChart/meshes/tests/TqFvolIsolineProbes.h"

namespace {

using tqbench::CountOutput;
using tqbench::Median;
using tqbench::Output;
using tqbench::SamePolylines;
using tqbench::StatusMiB;
using Clock = std::chrono::steady_clock;

constexpr int kCells = 870;      // lattice cells a side
constexpr double kCellM = 10.0;  // lattice cell side, metres
constexpr int kPixels = 1000;    // chart side: a cell is about 1.15 pixels
constexpr double kTwoPi = 6.283185307179586;

enum Mesh { kMixed = 0, kTriangles = 1 };
const char* const kMeshNames[] = {"mixed", "triangles"};

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The geometry in u, v: the lattice's fractions east and north, [0, 1].
double Coast(double u) {
  return 0.20 + 0.035 * std::sin(kTwoPi * 1.3 * u + 0.4) + 0.012 * std::sin(kTwoPi * 5.1 * u);
}

bool InBox(double u, double v, double u0, double u1, double v0, double v1) {
  return u0 <= u && u < u1 && v0 <= v && v < v1;
}

bool Dry(double u, double v) {
  // Breakwaters from the coast north to 0.30, turned towards each other,
  // leaving the entrance from 0.56 to 0.64.
  if (InBox(u, v, 0.330, 0.338, 0.0, 0.308) || InBox(u, v, 0.330, 0.560, 0.300, 0.308) ||
      InBox(u, v, 0.662, 0.670, 0.0, 0.308) || InBox(u, v, 0.640, 0.670, 0.300, 0.308))
    return true;
  for (double pier : {0.43, 0.49, 0.55})
    if (InBox(u, v, pier, pier + 0.007, 0.0, 0.17)) return true;
  if ((u - 0.78) * (u - 0.78) + (v - 0.62) * (v - 0.62) < 0.035 * 0.035) return true;
  if (InBox(u, v, 0.38, 0.62, 0.06, 1.0)) return false;  // the basin
  return v < Coast(u);
}

// Split into triangles in the mixed mesh: the coastal band.
bool Coastal(double u, double v) { return v < 0.36 + 0.03 * std::sin(kTwoPi * 2.0 * u); }

double Logistic(double t) { return 1.0 / (1.0 + std::exp(-t)); }

// The water level in metres.
double Level(double u, double v) {
  const double x = u * kCells, y = v * kCells;  // in cells
  const double setDown = 0.08 * (v - 0.5) + 0.04 * std::sin(kTwoPi * (0.8 * u + 0.3 * v));
  // Swell heading south-south-east, 11 cells long, crests bent by the depths.
  const double d1 = std::hypot(0.3, 1.0);
  const double swell =
      kTwoPi * (0.3 * x - 1.0 * y) / d1 / 11.0 + 3.0 * std::sin(kTwoPi * (0.6 * u + 0.3 * v));
  // Reflected from the coast, heading north-north-east, 12 cells long.
  const double d2 = std::hypot(0.45, 0.9);
  const double reflected = kTwoPi * (0.45 * x + 0.9 * y) / d2 / 12.0 + 1.3;
  const double harbour =
      Logistic((0.30 - v) / 0.015) * Logistic((u - 0.33) / 0.015) * Logistic((0.67 - u) / 0.015);
  const double amplitude = 0.65 * (0.55 + 0.45 * v) * (1.0 - 0.7 * harbour);
  return setDown + amplitude * (std::cos(swell) + 0.4 * std::cos(reflected));
}

std::vector<float> Levels() {
  std::vector<float> levels;
  for (int k = 0; k <= 10; ++k) levels.push_back(float(-0.5 + 0.1 * k));
  return levels;
}

struct Scene {
  std::unique_ptr<CTqFvolGridData> mesh;
  std::unique_ptr<tqbench::ImageChart> chart;
  std::unique_ptr<CTqFvolGridOverlay> source;
  CTqRectangle view;
  int triangles = 0, quadrangles = 0, dry = 0;
  ~Scene() {
    if (!source) return;
    source->SetGridData(nullptr);
    source->SetParent(nullptr);
  }
};

// The part of the data area the chart shows, by name: `data` (all of it),
// `half` (its western half: coast, harbour and open water) or `zoom` (a
// hundredth over the open water, as a chart zoomed in shows it: a cell
// some 11 pixels, so that quadrangles are cut into parts).
CTqRectangle ViewNamed(const char* name, const CTqRectangle& area) {
  const double w = area.x1 - area.x0, h = area.y1 - area.y0;
  if (std::strcmp(name, "data") == 0) return area;
  if (std::strcmp(name, "half") == 0) return CTqRectangle(area.x0, area.y0, area.x0 + 0.5 * w, area.y1);
  if (std::strcmp(name, "zoom") == 0)
    return CTqRectangle(area.x0 + 0.45 * w, area.y0 + 0.6 * h, area.x0 + 0.55 * w, area.y0 + 0.7 * h);
  std::fprintf(stderr, "view: data, half or zoom, not %s\n", name);
  std::exit(2);
}

std::unique_ptr<Scene> MakeScene(Mesh kind, const char* view = "data") {
  auto s = std::make_unique<Scene>();
  s->mesh = std::make_unique<CTqFvolGridData>();
  const float dryValue = float(s->mesh->GetElementDeleteValue());
  const int side = kCells + 1;
  std::vector<double> x, y;
  for (int k = 0; k < side; ++k)
    for (int j = 0; j < side; ++j) {
      x.push_back(j * kCellM);
      y.push_back(k * kCellM);
    }
  std::vector<int> corners, connectivity;
  std::vector<float> values;
  // Cell (j, k) over the nodes a b c d (1-based, counter-clockwise from the
  // south-west); its triangles split it along the diagonal that turns from
  // cell to cell.
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      const int a = k * side + j + 1, b = a + 1, c = a + side + 1, d = a + side;
      const double u = (j + 0.5) / kCells, v = (k + 0.5) / kCells;
      const bool dry = Dry(u, v);
      if (kind == kMixed && !Coastal(u, v)) {
        corners.push_back(4);
        connectivity.insert(connectivity.end(), {a, b, c, d});
        values.push_back(dry ? dryValue : float(Level(u, v)));
        ++s->quadrangles;
        s->dry += dry;
        continue;
      }
      const double h = 1.0 / (3 * kCells);  // a third of a cell in u, v
      if ((j + k) % 2 == 0) {
        connectivity.insert(connectivity.end(), {a, b, c, a, c, d});
        values.push_back(dry ? dryValue : float(Level(u + h, v - h)));
        values.push_back(dry ? dryValue : float(Level(u - h, v + h)));
      } else {
        connectivity.insert(connectivity.end(), {a, b, d, b, c, d});
        values.push_back(dry ? dryValue : float(Level(u - h, v - h)));
        values.push_back(dry ? dryValue : float(Level(u + h, v + h)));
      }
      corners.insert(corners.end(), {3, 3});
      s->triangles += 2;
      s->dry += dry ? 2 : 0;
    }
  s->mesh->CreateNodesAndElements(int(x.size()), int(corners.size()), x.data(), y.data(), corners.data(),
                                  connectivity.data(), values.data());
  CTqRectangle area;
  s->mesh->GetDataArea(&area);
  s->view = ViewNamed(view, area);
  s->chart = std::make_unique<tqbench::ImageChart>(s->view, kPixels, kPixels);
  s->source = std::make_unique<CTqFvolGridOverlay>();
  s->source->SetParent(s->chart.get());
  s->source->SetGridData(s->mesh.get());
  const char* cells = std::getenv("TQ_FVOL_ISOLINE_CELLS");
  s->source->EnableDrawAsFiniteElement(cells && std::strcmp(cells, "1") == 0 ? 0 : 1);
  s->source->SetSmoothEdge(0);
  return s;
}

std::unique_ptr<CTqIsoFvolGridOverlay> MakeOverlay(Scene& s, bool walk) {
  if (walk) return std::make_unique<tqmesh::WalkedFvolIsolines>(s.source.get());
  return std::make_unique<CTqIsoFvolGridOverlay>(s.source.get());
}

// One collecting and chaining over the data area, in milliseconds.
double Contour(CTqIsolineOverlay& overlay, const Scene& s) {
  static const std::vector<float> levels = Levels();
  const auto t0 = Clock::now();
  overlay.CreateIsolines(s.view, levels);
  overlay.ConnectIsolines();
  return Ms(t0, Clock::now());
}

bool Traced(Scene& s) {
  tqmesh::ProbedFvolIsolines probed(s.source.get());
  Contour(probed, s);
  return probed.traced;
}

// Level crossings per element, about, as the trace's own estimate reckons
// them (the trace serves from one on).
double CrossingsPerElement(const Scene& s) {
  const CTqArray1D<CTqVertexElement*>* elements = s.mesh->GetElements();
  const std::vector<float> levels = Levels();
  int64_t crossings = 0;
  for (int64_t i = 0; i < elements->size; ++i) {
    const CTqVertexElement* e = elements->data[i];
    for (float l : levels) crossings += e->GetZMin() <= l && l <= e->GetZMax();
  }
  return double(crossings) / double(std::max<int64_t>(elements->size, 1));
}

Mesh MeshNamed(const char* name) {
  if (std::strcmp(name, "mixed") == 0) return kMixed;
  if (std::strcmp(name, "triangles") == 0) return kTriangles;
  std::fprintf(stderr, "mesh: mixed or triangles, not %s\n", name);
  std::exit(2);
}

int Repeat() {
  const char* text = std::getenv("TQ_FVOL_ISOLINE_REPEAT");
  return std::max(3, text ? std::atoi(text) : 5);
}

void BM_FvolIsolines(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  std::unique_ptr<Scene> scenes[2] = {MakeScene(kMixed), MakeScene(kTriangles)};
  bool traced[2], same[2] = {true, true};
  for (int m = 0; m < 2; ++m) traced[m] = Traced(*scenes[m]);
  // Road r: mesh r / 2, walked when r is odd.
  std::vector<double> ms[4];
  Output out[4];
  for (auto _ : state) {
    std::unique_ptr<CTqIsoFvolGridOverlay> overlays[4];
    const bool backwards = ms[0].size() % 2 == 1;
    for (int i = 0; i < 4; ++i) {
      const int r = backwards ? 3 - i : i;
      overlays[r] = MakeOverlay(*scenes[r / 2], r % 2 == 1);
      ms[r].push_back(Contour(*overlays[r], *scenes[r / 2]));
      out[r] = CountOutput(*overlays[r]);
    }
    for (int m = 0; m < 2; ++m) same[m] = same[m] && SamePolylines(*overlays[2 * m], *overlays[2 * m + 1]);
  }
  omp_set_num_threads(saved);
  const char* const roads[] = {"mixed_now", "mixed_walk", "triangles_now", "triangles_walk"};
  double perPoint[4][2];
  for (int r = 0; r < 4; ++r) {
    const double best = *std::min_element(ms[r].begin(), ms[r].end()), median = Median(ms[r]);
    const double points = double(std::max<size_t>(out[r].vertices, 1)) / 1e6;
    perPoint[r][0] = best / points;
    perPoint[r][1] = median / points;
    const std::string road = roads[r];
    state.counters[road + "_best_ms"] = best;
    state.counters[road + "_median_ms"] = median;
    state.counters[road + "_ms_per_mpoint"] = perPoint[r][0];
    state.counters[road + "_polylines"] = double(out[r].polylines);
    state.counters[road + "_vertices"] = double(out[r].vertices);
  }
  for (int m = 0; m < 2; ++m) {
    state.counters[std::string(kMeshNames[m]) + "_traced"] = traced[m] ? 1 : 0;
    state.counters[std::string(kMeshNames[m]) + "_same_as_walk"] = same[m] ? 1 : 0;
  }
  state.counters["mixed_over_triangles_per_point_best"] = perPoint[0][0] / perPoint[2][0];
  state.counters["mixed_over_triangles_per_point_median"] = perPoint[0][1] / perPoint[2][1];
}

int TimeRuns(const char* meshName, const char* road, int runs, const char* view) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);
  const auto b0 = Clock::now();
  std::unique_ptr<Scene> s = MakeScene(MeshNamed(meshName), view);
  const double buildMs = Ms(b0, Clock::now());
  const bool walk = std::strcmp(road, "walk") == 0;
  // Made once per mesh and kept (empty where the mesh is not all triangles).
  const auto w0 = Clock::now();
  const size_t walkBytes = s->mesh->GetContourWalk().Bytes();
  const double walkMs = Ms(w0, Clock::now());
  std::string times, cpu;
  Output out;
  for (int r = 0; r < std::max(runs, 1); ++r) {
    auto overlay = MakeOverlay(*s, walk);
    const double cpu0 = TqBenchThreadCpuMs();
    times.append(r ? ", " : "").append(std::to_string(Contour(*overlay, *s)));
    cpu.append(r ? ", " : "").append(std::to_string(TqBenchThreadCpuMs() - cpu0));
    out = CountOutput(*overlay);
  }
  std::printf(
      "{\"ms\": [%s], \"cpu_ms\": [%s], \"polylines\": %zu, \"vertices\": %zu, \"floor_ms\": %.3f, "
      "\"warm_floor_ms\": %.3f, \"build_ms\": %.1f, \"walk_build_ms\": %.1f, \"walk_mib\": %.1f}\n",
      times.c_str(), cpu.c_str(), out.polylines, out.vertices, TqBenchWriteFloorMs(out.vertices),
      TqBenchWriteFloorMs(out.vertices, true), buildMs, walkMs, double(walkBytes) / (1 << 20));
  return 0;
}

int Check(const char* meshName, const char* view) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);
  std::unique_ptr<Scene> s = MakeScene(MeshNamed(meshName), view);
  const bool traced = Traced(*s);
  auto now = MakeOverlay(*s, false);
  auto walk = MakeOverlay(*s, true);
  Contour(*now, *s);
  Contour(*walk, *s);
  const Output a = CountOutput(*now), b = CountOutput(*walk);
  double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  s->chart->GetPixels(0.0, 0.0, &px0, &py0);
  s->chart->GetPixels(kCellM, kCellM, &px1, &py1);
  std::printf(
      "{\"cells\": %d, \"triangles\": %d, \"quadrangles\": %d, \"dry\": %d, \"cell_px\": [%.2f, %.2f], "
      "\"crossings_per_element\": %.2f, \"traced\": %s, \"same_as_walk\": %s, \"polylines\": %zu, "
      "\"vertices\": %zu, \"walk_polylines\": %zu, \"walk_vertices\": %zu}\n",
      s->triangles + s->quadrangles, s->triangles, s->quadrangles, s->dry, std::fabs(px1 - px0),
      std::fabs(py1 - py0), CrossingsPerElement(*s), traced ? "true" : "false",
      SamePolylines(*now, *walk) ? "true" : "false", a.polylines, a.vertices, b.polylines, b.vertices);
  return 0;
}

int Peak(const char* meshName, const char* road) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);
  std::unique_ptr<Scene> s = MakeScene(MeshNamed(meshName));
  tqbench::ResetPeak();
  const double before = StatusMiB("VmRSS:");
  auto overlay = MakeOverlay(*s, std::strcmp(road, "walk") == 0);
  const double ms = Contour(*overlay, *s);
  std::printf("{\"mesh\": \"%s\", \"resident_mib\": %.1f, \"peak_mib\": %.1f, \"ms\": %.1f}\n", meshName,
              before, StatusMiB("VmHWM:"), ms);
  return 0;
}

}  // namespace

BENCHMARK(BM_FvolIsolines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Repeat());

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--time") == 0)
    return TimeRuns(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : "data");
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--check") == 0)
    return Check(argv[2], argc == 4 ? argv[3] : "data");
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--peak") == 0)
    return Peak(argv[2], argc == 4 ? argv[3] : "");
  return TqBenchMain(argc, argv);
}
