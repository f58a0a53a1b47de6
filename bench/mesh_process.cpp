// A mesh made from a host's arrays and its first isolines, as a program
// runs them: a process of its own. bench/mesh_process_compare.py times it
// beside matplotlib (Triangulation and tricontour) on the same meshes.
//
// A mesh folder holds nodes.xy (x then y, little-endian doubles), z.f32 (a
// float per node), counts.i32 (3 or 4 per element), corners.i32 (their
// 0-based node numbers, one after another) and levels (one a line).
//
//   mesh_process make <folder> [triangles]
// writes a graded coast mesh of about `triangles` triangles (1,070,700 by
// default) into the folder: rows of nodes along a straight coast whose
// wiggles fade offshore, the node spacing 50 m at the shore and growing by
// 2 % a row to 25 km, neighbouring rows joined by triangles; in UTM metres
// (eastings from 400,000 m, northings from 6,000,000 m), with a bathymetry
// whose features fade offshore and 19 levels. The compare script writes the
// other layouts itself.
//
//   mesh_process text <folder>
// writes the folder's mesh as a mesh text file, mesh.txt (a header line, a
// line "id x y z code" per node, the element header and a line "id c1 c2 c3
// [c4]" per element), nodes and elements in the folder's order.
//
//   mesh_process run <folder> shared|elementwise [text]
// reads the arrays (not timed) or, with `text`, reads mesh.txt as a host
// does (timed on its own), makes the mesh with CreateNodesAndElements
// (element-wise: every element with nodes of its own, copies of the shared
// ones) and collects and chains the isolines of the levels over the mesh's
// data area with the mesh overlay's isoline overlay (CreateIsolineOverlay,
// CreateIsolines, ConnectIsolines), and prints one line of JSON: the
// milliseconds of each step (wall and CPU), the polylines and vertices, the
// node and element counts and the process's peak resident MiB, over the
// whole process and before the making; and, after the isolines, the
// milliseconds of finding the mesh's node groups once more alone
// (CTqNodeGroups::Build on its arrays, groups_ms), the making's share of
// which the compare script prints.
//
//   mesh_process floor <folder> shared|elementwise [text]
// reads the arrays as `run` does and, where `run` makes the mesh, only
// allocates the storage the making leaves and writes each of its bytes
// once, in the same blocks with the same large-page requests: the node
// array, the element pointers, the element block (each element's bytes at
// the place the making puts it, one large page a chunk) and the element
// areas. Prints the same line with create_ms the floor's milliseconds and
// isolines_ms 0: what the making cannot do without.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqNodeGroups.h"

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
  Write(folder + "/counts.i32", std::vector<int32_t>(t.size() / 3, 3));
  Write(folder + "/corners.i32", t);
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

// The process's resident MiB by /proc/self/status: "VmHWM:" the peak,
// "VmRSS:" now.
double StatusMiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0.0;
  char line[256];
  double kib = 0.0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, std::strlen(field)) == 0) kib = std::atof(line + std::strlen(field));
  std::fclose(f);
  return kib / 1024.0;
}

double PeakMiB() { return StatusMiB("VmHWM:"); }

// A mesh as a host hands it over: coordinates, node values, corners per
// element and 1-based corner numbers.
struct SMesh {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> counts, connectivity;
};

SMesh ReadArrays(const std::string& folder) {
  SMesh m;
  std::vector<double> xy = Read<double>(folder + "/nodes.xy");
  m.z = Read<float>(folder + "/z.f32");
  const size_t nodes = m.z.size();
  if (xy.size() != 2 * nodes) {
    std::fprintf(stderr, "nodes.xy and z.f32 disagree\n");
    std::exit(1);
  }
  m.x.assign(xy.begin(), xy.begin() + std::ptrdiff_t(nodes));
  m.y.assign(xy.begin() + std::ptrdiff_t(nodes), xy.end());
  m.counts = Read<int32_t>(folder + "/counts.i32");
  m.connectivity = Read<int32_t>(folder + "/corners.i32");
  for (int& c : m.connectivity) ++c;
  return m;
}

// The mesh text file of the folder's arrays, in their order.
int Text(const std::string& folder) {
  const SMesh m = ReadArrays(folder);
  const std::string path = folder + "/mesh.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "100079 1000 %zu UTM-32\n", m.z.size());
  for (size_t i = 0; i < m.z.size(); ++i)
    std::fprintf(f, "%zu %.17g %.17g %.9g 0\n", i + 1, m.x[i], m.y[i], double(m.z[i]));
  const bool quadrangles = std::find(m.counts.begin(), m.counts.end(), 4) != m.counts.end();
  std::fprintf(f, "%zu %d\n", m.counts.size(), quadrangles ? 4 : 3);
  size_t p = 0;
  for (size_t i = 0; i < m.counts.size(); ++i) {
    const int* c = m.connectivity.data() + p;
    if (m.counts[i] == 4)
      std::fprintf(f, "%zu %d %d %d %d\n", i + 1, c[0], c[1], c[2], c[3]);
    else if (quadrangles)
      std::fprintf(f, "%zu %d %d %d 0\n", i + 1, c[0], c[1], c[2]);
    else
      std::fprintf(f, "%zu %d %d %d\n", i + 1, c[0], c[1], c[2]);
    p += size_t(m.counts[i]);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

// mesh.txt read as a host reads it: line by line, numbers in the C
// conventions, into arrays that grow as the lines come.
SMesh ReadText(const std::string& folder) {
  SMesh m;
  std::FILE* f = std::fopen((folder + "/mesh.txt").c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "cannot read %s/mesh.txt\n", folder.c_str());
    std::exit(1);
  }
  char line[4096];
  int item = 0, unit = 0;
  long nodes = 0, elements = 0;
  int perElement = 0;
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "%d %d %ld", &item, &unit, &nodes) != 3) {
    std::fprintf(stderr, "mesh.txt: no header\n");
    std::exit(1);
  }
  for (long i = 0; i < nodes && std::fgets(line, sizeof line, f); ++i) {
    char* p = line;
    std::strtol(p, &p, 10);
    m.x.push_back(std::strtod(p, &p));
    m.y.push_back(std::strtod(p, &p));
    m.z.push_back(float(std::strtod(p, &p)));
  }
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "%ld %d", &elements, &perElement) != 2) {
    std::fprintf(stderr, "mesh.txt: no element header\n");
    std::exit(1);
  }
  for (long i = 0; i < elements && std::fgets(line, sizeof line, f); ++i) {
    char* p = line;
    std::strtol(p, &p, 10);
    int c[4] = {0, 0, 0, 0};
    for (int k = 0; k < perElement; ++k) c[k] = int(std::strtol(p, &p, 10));
    const int n = perElement == 4 && c[3] != 0 ? 4 : 3;
    m.counts.push_back(n);
    m.connectivity.insert(m.connectivity.end(), c, c + n);
  }
  std::fclose(f);
  return m;
}

// Every element with nodes of its own: copies of the shared ones.
void ElementWise(SMesh& m) {
  SMesh e;
  const size_t n = m.connectivity.size();
  e.x.resize(n);
  e.y.resize(n);
  e.z.resize(n);
  e.connectivity.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t c = size_t(m.connectivity[i] - 1);
    e.x[i] = m.x[c];
    e.y[i] = m.y[c];
    e.z[i] = m.z[c];
    e.connectivity[i] = int(i) + 1;
  }
  e.counts.swap(m.counts);
  m = std::move(e);
}

// The making's storage, allocated as CreateNodesAndElements allocates it
// and each byte written once: nodes by their constructors (a node array of
// some megabytes on large pages), the element pointers advised to large
// pages, the element block in chunks of a large page (a 64-byte header,
// then each element rounded to 8 bytes, none across a chunk; mapped for the
// larger kind, as CTqElementBlock maps it), and the areas. Returns a value
// read from every block, so that no write is left out.
double Floor(const SMesh& m) {
  const size_t nodes = m.z.size(), elements = m.counts.size();
  std::unique_ptr<CTqTriNode[]> nodeArray(new CTqTriNode[nodes]);
  std::unique_ptr<CTqVertexElement*[]> pointers(new CTqVertexElement*[elements]);
  TqAdviseLargePages(pointers.get(), elements * sizeof(CTqVertexElement*));
  std::memset(pointers.get(), 0, elements * sizeof(CTqVertexElement*));
  constexpr size_t kChunk = size_t(2) << 20, kHeader = 64;
  auto roundUp = [](size_t v, size_t to) { return (v + to - 1) / to * to; };
  const size_t each = roundUp(std::max(sizeof(CTqTriangle), sizeof(CTqQuadrangle)), 8);
  const size_t triangle = roundUp(sizeof(CTqTriangle), 8), quadrangle = roundUp(sizeof(CTqQuadrangle), 8);
  const size_t perChunk = (kChunk - kHeader) / each;
  const size_t mapped = roundUp(elements, perChunk) / perChunk * kChunk;
  double seen = 0.0;
  char* block = nullptr;
  if (elements * each >= kChunk) {
    block = static_cast<char*>(TqMapLargePages(mapped));
    if (!block) std::exit(1);
    // Each chunk written from its header to the end of its last element.
    char* chunk = block;
    size_t used = kHeader;
    for (size_t i = 0; i < elements; ++i) {
      const size_t bytes = m.counts[i] == 4 ? quadrangle : triangle;
      if (used + bytes > kChunk) {
        std::memset(chunk, 1, used);
        chunk += kChunk;
        used = kHeader;
      }
      used += bytes;
    }
    std::memset(chunk, 1, used);
    seen += block[mapped / 2];
  }
  std::vector<double> areas;
  TqResizeLargePages(areas, elements);
  seen += areas[elements / 2] + nodeArray[nodes / 2].x + double(pointers[elements / 2] != nullptr);
  if (block) TqUnmapLargePages(block, mapped);
  return seen;
}

int Run(const std::string& folder, bool elementWise, bool text, bool floor) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const auto t0 = Clock::now();
  const double c0 = CpuMs();
  SMesh m = text ? ReadText(folder) : ReadArrays(folder);
  std::vector<float> levels;
  {
    std::ifstream in(folder + "/levels");
    for (double level; in >> level;) levels.push_back(float(level));
  }
  if (elementWise) ElementWise(m);
  const auto t1 = Clock::now();
  const double c1 = CpuMs();
  const double peakBefore = PeakMiB();
  if (floor) {
    const double seen = Floor(m);
    const auto t2 = Clock::now();
    const double c2 = CpuMs();
    std::printf(
        "{\"read_ms\": %.1f, \"read_cpu_ms\": %.1f, \"create_ms\": %.1f, \"isolines_ms\": 0, "
        "\"create_cpu_ms\": %.1f, \"isolines_cpu_ms\": 0, \"polylines\": 0, \"vertices\": 0, "
        "\"nodes\": %zu, \"elements\": %zu, \"peak_mib\": %.1f, \"peak_before_mib\": %.1f, "
        "\"peak_made_mib\": %.1f, \"resident_made_mib\": %.1f, \"seen\": %g}\n",
        Ms(t0, t1), c1 - c0, Ms(t1, t2), c2 - c1, m.z.size(), m.counts.size(), PeakMiB(), peakBefore,
        PeakMiB(), PeakMiB(), seen);
    return 0;
  }
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(int(m.z.size()), int(m.counts.size()), m.x.data(), m.y.data(), m.z.data(),
                              m.counts.data(), m.connectivity.data());
  const auto t2 = Clock::now();
  const double c2 = CpuMs();
  const double peakMade = PeakMiB(), residentMade = StatusMiB("VmRSS:");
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
  const double residentDrawn = StatusMiB("VmRSS:");
  // The node groups the making found, found again alone: their share of the making.
  CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  const auto t4 = Clock::now();
  const double c4 = CpuMs();
  {
    CTqNodeGroups groups;
    groups.Build(nodes->data, nodes->count, elements->data, elements->count);
  }
  const auto t5 = Clock::now();
  const double c5 = CpuMs();
  long long lines = 0, vertices = 0;
  for (int k = 0; k < isolines->GetIsoLevelCount(); ++k)
    for (int i = 0; i < isolines->GetPolylineCount(k); ++i) {
      ++lines;
      vertices += isolines->GetPolylineVertexCount(isolines->GetPolyline(k, i));
    }
  std::printf(
      "{\"read_ms\": %.1f, \"read_cpu_ms\": %.1f, \"create_ms\": %.1f, \"isolines_ms\": %.1f, "
      "\"create_cpu_ms\": %.1f, \"isolines_cpu_ms\": %.1f, \"polylines\": %lld, \"vertices\": %lld, "
      "\"nodes\": %zu, \"elements\": %zu, \"peak_mib\": %.1f, \"peak_before_mib\": %.1f, "
      "\"peak_made_mib\": %.1f, \"resident_made_mib\": %.1f, \"resident_drawn_mib\": %.1f, "
      "\"groups_ms\": %.1f, \"groups_cpu_ms\": %.1f}\n",
      Ms(t0, t1), c1 - c0, Ms(t1, t2), Ms(t2, t3), c2 - c1, c3 - c2, lines, vertices, m.z.size(),
      m.counts.size(), PeakMiB(), peakBefore, peakMade, residentMade, residentDrawn, Ms(t4, t5), c5 - c4);
  isolines.reset();
  layer.SetGridData(nullptr);
  layer.SetParent(nullptr);
  return lines > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "make") == 0)
    return Make(argv[2], argc > 3 ? std::atof(argv[3]) : 1070700.0);
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) return Text(argv[2]);
  const bool text = argc == 5 && std::strcmp(argv[4], "text") == 0;
  const bool floor = argc >= 4 && std::strcmp(argv[1], "floor") == 0;
  if ((argc == 4 || text) && (floor || std::strcmp(argv[1], "run") == 0) &&
      (std::strcmp(argv[3], "shared") == 0 || std::strcmp(argv[3], "elementwise") == 0))
    return Run(argv[2], std::strcmp(argv[3], "elementwise") == 0, text, floor);
  std::fprintf(stderr,
               "usage: %s make <folder> [triangles] | text <folder> | run|floor <folder> shared|elementwise "
               "[text]\n",
               argv[0]);
  return 2;
}
