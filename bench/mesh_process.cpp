// A mesh made from a host's arrays and its first isolines, as a program
// runs them: a process of its own. bench/mesh_process_compare.py times it
// beside matplotlib (Triangulation and tricontour) on the same mesh.
//
//   mesh_process make <folder> [triangles]
// writes a graded coast mesh of about `triangles` triangles (1,070,700 by
// default) into the folder: rows of nodes along a straight coast whose
// wiggles fade offshore, the node spacing 50 m at the shore and growing by
// 2 % a row to 25 km, neighbouring rows joined by triangles; in UTM metres
// (eastings from 400,000 m, northings from 6,000,000 m). Files: nodes.xy (x
// then y, little-endian doubles), triangles.i32 (three 0-based node numbers
// per triangle), z.f32 (a bathymetry with features that fade offshore, one
// float per node), levels (19 levels, one a line).
//
//   mesh_process run <folder> shared|elementwise
// reads the files (not timed), makes the mesh with CreateNodesAndElements
// (element-wise: every triangle with three nodes of its own, copies of the
// shared ones) and collects and chains the isolines of the 19 levels over
// the mesh's data area with the mesh overlay's isoline overlay
// (CreateIsolineOverlay, CreateIsolines, ConnectIsolines), and prints one
// line of JSON: the milliseconds of each step (wall and CPU), the polylines and vertices,
// the node and element counts and the process's peak resident MiB.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The process's CPU milliseconds so far (user and system): the load on a
// shared machine lengthens the wall time, not this.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const double kPi = 3.14159265358979323846;
const double kShore = 50.0, kOffshore = 25000.0, kGrowth = 1.02;
const double kEast = 400000.0, kNorth = 6000000.0;
const int kLevels = 19;

// A deterministic jitter in [-0.5, 0.5) from two integers.
double Jitter(long long a, long long b) {
  unsigned long long h = static_cast<unsigned long long>(a) * 0x9E3779B97F4A7C15ull ^
                         static_cast<unsigned long long>(b) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<double>(h >> 11) / 9007199254740992.0 - 0.5;
}

template <class T>
void Write(const std::string& path, const std::vector<T>& values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

template <class T>
std::vector<T> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<T> values(size_t(in.tellg()) / sizeof(T));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
  return values;
}

int Make(const std::string& folder, double triangles) {
  // Nodes come to about the coast's length over the shore spacing, times
  // growth / (growth - 1) over the graded rows; triangles to twice the nodes.
  const double length = triangles / 2.0 * kShore * (kGrowth - 1.0) / kGrowth;
  // The coast's wiggles (a few km) fade over some 20 km offshore, slower
  // than the rows part, so that no two rows cross.
  auto wiggle = [&](double x, double d) {
    const double fade = std::exp(-d / 20000.0);
    return fade * (2500.0 * std::sin(2 * kPi * x / 37000.0) + 900.0 * std::sin(2 * kPi * x / 9100.0 + 1.3));
  };
  std::vector<double> xs, ys;
  std::vector<float> z;
  std::vector<int32_t> t;
  std::vector<int> previous;
  std::vector<double> previousAt;
  double d = 0.0, h = kShore;
  int row = 0, capped = 0;
  while (capped < 3) {
    const int n = std::max(2, int(std::lround(length / h))) + 1;
    std::vector<int> current(size_t(n), 0);
    std::vector<double> at(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
      double u = length * i / (n - 1);
      if (i > 0 && i < n - 1) u += 0.3 * h * Jitter(row, i);
      const double y = d + 0.3 * h * (row > 0 ? Jitter(i, row + 7919) : 0.0) + wiggle(u, d);
      at[size_t(i)] = u;
      current[size_t(i)] = int(xs.size());
      xs.push_back(kEast + u);
      ys.push_back(kNorth + y);
      // Depth grows offshore; shoals and channels of a few km fade with it.
      const double km = d / 1000.0;
      const double value = -(3.0 + 6.0 * std::sqrt(km)) +
                           5.0 * std::exp(-km / 40.0) * std::sin(u / 1700.0) * std::cos(y / 2300.0) +
                           1.5 * std::exp(-km / 8.0) * std::sin(u / 310.0 + y / 470.0);
      z.push_back(float(value));
    }
    if (!previous.empty()) {
      // Zip the two rows: each step takes the next node of the row that lags.
      size_t i = 0, j = 0;
      const size_t na = previous.size(), nb = current.size();
      while (i + 1 < na || j + 1 < nb) {
        if (j + 1 == nb || (i + 1 < na && previousAt[i + 1] < at[j + 1])) {
          t.insert(t.end(), {previous[i], previous[i + 1], current[j]});
          ++i;
        } else {
          t.insert(t.end(), {previous[i], current[j + 1], current[j]});
          ++j;
        }
      }
    }
    previous.swap(current);
    previousAt.swap(at);
    d += h * std::sqrt(3.0) / 2.0;
    if (h >= kOffshore) ++capped;
    h = std::min(h * kGrowth, kOffshore);
    ++row;
  }
  std::vector<double> xy(xs);
  xy.insert(xy.end(), ys.begin(), ys.end());
  Write(folder + "/nodes.xy", xy);
  Write(folder + "/triangles.i32", t);
  Write(folder + "/z.f32", z);
  float lo = z[0], hi = z[0];
  for (float v : z) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  std::FILE* levels = std::fopen((folder + "/levels").c_str(), "w");
  if (!levels) return 1;
  for (int k = 1; k <= kLevels; ++k)
    std::fprintf(levels, "%.9g\n", double(float(lo + (hi - lo) * k / (kLevels + 1))));
  std::fclose(levels);
  std::printf(
      "{\"nodes\": %zu, \"triangles\": %zu, \"rows\": %d, \"coast_km\": %.1f, \"offshore_km\": %.1f}\n",
      z.size(), t.size() / 3, row, length / 1000.0, d / 1000.0);
  return 0;
}

double PeakMiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0.0;
  char line[256];
  double kib = 0.0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  std::fclose(f);
  return kib / 1024.0;
}

int Run(const std::string& folder, bool elementWise) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const auto t0 = Clock::now();
  std::vector<double> xy = Read<double>(folder + "/nodes.xy");
  std::vector<int32_t> t = Read<int32_t>(folder + "/triangles.i32");
  std::vector<float> z = Read<float>(folder + "/z.f32");
  std::vector<float> levels;
  {
    std::ifstream in(folder + "/levels");
    for (double level; in >> level;) levels.push_back(float(level));
  }
  const size_t nodes = z.size();
  std::vector<double> x(xy.begin(), xy.begin() + std::ptrdiff_t(nodes)),
      y(xy.begin() + std::ptrdiff_t(nodes), xy.end());
  std::vector<int> connectivity(t.size());
  for (size_t i = 0; i < t.size(); ++i) connectivity[i] = t[i] + 1;
  if (elementWise) {
    std::vector<double> ex(t.size()), ey(t.size());
    std::vector<float> ez(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      ex[i] = x[size_t(t[i])];
      ey[i] = y[size_t(t[i])];
      ez[i] = z[size_t(t[i])];
      connectivity[i] = int(i) + 1;
    }
    x.swap(ex);
    y.swap(ey);
    z.swap(ez);
  }
  std::vector<int> corners(t.size() / 3, 3);
  const auto t1 = Clock::now();
  const double c1 = CpuMs();
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(int(z.size()), int(corners.size()), x.data(), y.data(), z.data(),
                              corners.data(), connectivity.data());
  const auto t2 = Clock::now();
  const double c2 = CpuMs();
  CTqChart chart;
  CTqFemGridOverlay layer;
  layer.SetParent(&chart);
  layer.SetGridData(&mesh);
  CTqRectangle area;
  mesh.GetDataArea(&area);
  std::unique_ptr<CTqIsolineOverlay> isolines(layer.CreateIsolineOverlay());
  isolines->CreateIsolines(area, levels);
  isolines->ConnectIsolines();
  const auto t3 = Clock::now();
  const double c3 = CpuMs();
  long long lines = 0, vertices = 0;
  for (int k = 0; k < isolines->GetIsoLevelCount(); ++k)
    for (int i = 0; i < isolines->GetPolylineCount(k); ++i) {
      ++lines;
      vertices += isolines->GetPolylineVertexCount(isolines->GetPolyline(k, i));
    }
  std::printf(
      "{\"read_ms\": %.1f, \"create_ms\": %.1f, \"isolines_ms\": %.1f, \"create_cpu_ms\": %.1f, "
      "\"isolines_cpu_ms\": %.1f, \"polylines\": %lld, \"vertices\": %lld, \"nodes\": %zu, \"elements\": "
      "%zu, "
      "\"peak_mib\": %.1f}\n",
      Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), c2 - c1, c3 - c2, lines, vertices, z.size(), corners.size(),
      PeakMiB());
  isolines.reset();
  layer.SetGridData(nullptr);
  layer.SetParent(nullptr);
  return lines > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "make") == 0)
    return Make(argv[2], argc > 3 ? std::atof(argv[3]) : 1070700.0);
  if (argc == 4 && std::strcmp(argv[1], "run") == 0 &&
      (std::strcmp(argv[3], "shared") == 0 || std::strcmp(argv[3], "elementwise") == 0))
    return Run(argv[2], std::strcmp(argv[3], "elementwise") == 0);
  std::fprintf(stderr, "usage: %s make <folder> [triangles] | run <folder> shared|elementwise\n", argv[0]);
  return 2;
}
