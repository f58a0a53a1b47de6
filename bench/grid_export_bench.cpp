// The isoline export of an equidistant grid as the user's guide shows it: the
// demonstration's own CDemoGridIsolines (examples/DemoGridIsolines.h) on a
// grid of 1000 x 1000 nodes of uniform noise in [0, 1) with the 11 levels
// k / 12 (the field "random" of isoline_bench), 100 m cells in UTM zone 32, its chart made in grid cells as
// the grid page's is. Timed whole: the class's construction, CreateIsolines and ConnectIsolines.
//
// The roads, taken in turn in every iteration so that they share the
// machine's state: the library's traced lattice on the same values in grid
// coordinates (the peer), the grid facing north on the zone's central meridian
// (9.0 E), the grid at 11.5 E turned by the library's own meridian
// convergence there (so facing projection north again), and the grid turned
// by 30 degrees (traced by its mapped nodes). Counters: the best milliseconds of each
// road and its phases, each road's best over the lattice's, and the
// polylines each road gives; on one thread also each road's best CPU
// milliseconds of the calling thread and their ratios to the lattice's,
// which hold on a loaded machine. Arg: threads (1 and 8).
//
// BM_GridIsolineExportUtm places the same values as a user's data lies: UTM
// zone 32 at 9 E 55 N (eastings near 500,000 m, northings near 6,100,000 m)
// with cells of 100, 10 and 1 m (first Arg: the side in metres), on one
// thread, for the noise and for an integer DEM (second Arg: 0 noise, 1 the
// DEM: whole metres of a smooth terrain from about 10 to 390 m with the 99
// levels 4, 8, .. 396, a quarter of its nodes on a level). Its counters put
// the ratios the export is held to beside the figures above: the grid facing
// north and the grid turned by 30 degrees over the traced lattice on the
// same values (goal: at most 1.5 each), by wall time and by the thread's CPU
// time, with each road's polylines; beside them the turned road as it was
// before it was traced (each cell cut by itself and the ends chained by
// name), whether the two give the same lines and how far apart their
// vertices lie.
//
// BM_GridExportWhole times the guide's export whole on one thread (Arg: 0
// the noise, 1 the DEM, 2 a smoother DEM of few lines), 1000 x 1000 nodes of 10 m in UTM zone 32 at 9 E
// 55 N: reading the grid file, the chart with the shaded overlay and its
// palette (whose class values are the levels), and the steps of
// WriteGridIsolines as quoted, each timed: the class, CreateIsolines and
// ConnectIsolines (the contouring), WriteShapeFile and WriteXYZFile (the
// writing). The files go to TQ_BENCH_EXPORT_DIR (else the temporary folder),
// where the same values are also left for a peer as a raster with its
// header and projection ("noise.bil", "dem.bil" or "smooth.bil", ".hdr", ".prj", rows from
// the north) and the levels one a line (".levels"): bench/grid_export_compare.py
// runs gdal_contour on them beside this benchmark.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "bench/TqBenchIsolines.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchTiming.h"
#include "bench/TqBenchWindow.h"
#include "examples/DemoGridIsolines.h"
#include "platform/core/TqFileReplacement.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/xfio/xfio.h"

namespace {

constexpr int kNodes = 1000;
constexpr float kCellMetres = 100.0f;
// The user's placement: the latitude of the grid's origin in UTM zone 32.
constexpr double kUtmLatitude = 55.0;
constexpr float kDelete = -1e30f;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Uniform noise in [0, 1), row k (y) after row k - 1: the field "random" of isoline_bench.
const std::vector<float>& Noise() {
  static const std::vector<float> values = [] {
    std::vector<float> v(size_t(kNodes) * kNodes);
    std::mt19937 random(2187);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (float& z : v) z = float(unit(random));
    return v;
  }();
  return values;
}

// Whole metres of a smooth terrain, about 10 to 390 m: many nodes lie exactly
// on a level.
const std::vector<float>& Dem() {
  static const std::vector<float> values = [] {
    std::vector<float> v(size_t(kNodes) * kNodes);
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j)
        v[size_t(k) * kNodes + size_t(j)] =
            float(std::round(200 + 120 * std::sin(j / 97.0) * std::cos(k / 131.0) +
                             50 * std::sin((j + 2 * k) / 41.0) + 20 * std::cos((3 * j - k) / 17.0)));
    return v;
  }();
  return values;
}

// Whole metres of a smoother terrain, about 20 to 380 m, for few lines: a valley and two hills
// across the grid (at 5 m levels, 187 lines).
const std::vector<float>& SmoothDem() {
  static const std::vector<float> values = [] {
    std::vector<float> v(size_t(kNodes) * kNodes);
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j)
        v[size_t(k) * kNodes + size_t(j)] =
            float(std::round(200 + 150 * std::sin(j / 210.0) * std::cos(k / 170.0) +
                             30 * std::sin((j + k) / 120.0) + 20 * std::sin(j / 53.0) * std::cos(k / 67.0)));
    return v;
  }();
  return values;
}

// The fields by number: 0 the noise, 1 the DEM, 2 the smoother DEM.
const std::vector<float>& Field(int field) { return field == 2 ? SmoothDem() : field ? Dem() : Noise(); }

std::vector<float> Levels(int field = 0) {
  std::vector<float> levels;
  if (field)
    for (int k = 1; k <= 99; ++k) levels.push_back(float(4 * k));
  else
    for (int k = 1; k <= 11; ++k) levels.push_back(float(k / 12.0));
  return levels;
}

// The grid page's set-up: the grid placed at (longitude, 56 N) with its
// orientation, a chart in grid cells with the shaded grid overlay on it.
struct SGridPage {
  SGridPage(double longitude, double orientation, float cell = kCellMetres, double latitude = 56.0,
            int field = 0) {
    auto* values = new CTqArray2D<float>;
    values->Create(kNodes, kNodes, 0, 0);
    const std::vector<float>& noise = Field(field);
    for (int k = 0; k < kNodes; ++k)
      for (int j = 0; j < kNodes; ++j) (*values)(j, k) = noise[size_t(k) * kNodes + size_t(j)];
    delete grid.SwapContents(values, kNodes, kNodes, 1000, 0.0f, 0.0f, cell, cell, 1.0, 0.0);
    grid.SetDeleteValue(kDelete);
    grid.SetGeoInfo(CString("UTM-32"), longitude, latitude, orientation);
    chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kNodes - 0.5, kNodes - 0.5, CString(""),
                 CString(""), 0, 0);
    overlay = new CTq2DOrthoGridOverlay();
    chart.AddOverlay(overlay);
    overlay->SetGridData(&grid);
  }
  ~SGridPage() { overlay->SetGridData(nullptr); }

  CTq2DOrthoGridData grid;
  TqBenchWindow window{1600, 1200};
  CTqChart chart;
  CTq2DOrthoGridOverlay* overlay = nullptr;  // the chart's
};

// The best of the runs: wall milliseconds whole and by phase, and the
// calling thread's CPU milliseconds whole, which other work on a loaded
// machine does not inflate (the whole work on one thread).
struct STimes {
  double whole = HUGE_VAL, construct = HUGE_VAL, create = HUGE_VAL, connect = HUGE_VAL, cpu = HUGE_VAL;
  size_t polylines = 0;
  double cpu0 = 0;
  void Start() { cpu0 = TqBenchThreadCpuMs(); }
  void Take(Clock::time_point t0, Clock::time_point t1, Clock::time_point t2, Clock::time_point t3) {
    cpu = std::min(cpu, TqBenchThreadCpuMs() - cpu0);
    whole = std::min(whole, Ms(t0, t3));
    construct = std::min(construct, Ms(t0, t1));
    create = std::min(create, Ms(t1, t2));
    connect = std::min(connect, Ms(t2, t3));
  }
};

// The export as the guide's WriteGridIsolines makes it, without the files.
void TimeExport(SGridPage& page, const std::vector<float>& levels, STimes& times) {
  times.Start();
  const auto t0 = Clock::now();
  tqdemo::CDemoGridIsolines isolines(page.overlay, &page.grid);
  const auto t1 = Clock::now();
  isolines.CreateIsolines(isolines.GetArea(), levels);
  const auto t2 = Clock::now();
  isolines.ConnectIsolines();
  const auto t3 = Clock::now();
  times.Take(t0, t1, t2, t3);
  times.polylines = tqbench::CountOutput(isolines).polylines;
}

void TimeLattice(const std::vector<float>& levels, STimes& times, int field = 0) {
  CTqChart chart;
  times.Start();
  const auto t0 = Clock::now();
  tqbench::LatticeIsolines lattice(Field(field), kNodes);
  lattice.SetParent(&chart);
  const auto t1 = Clock::now();
  lattice.CreateIsolines(CTqRectangle(-1, -1, 1, 1), levels);
  const auto t2 = Clock::now();
  lattice.ConnectIsolines();
  const auto t3 = Clock::now();
  times.Take(t0, t1, t2, t3);
  times.polylines = tqbench::CountOutput(lattice).polylines;
  lattice.SetParent(nullptr);
}

// The turned road before it was traced, for the figures before and after in
// one run: the class's mapped nodes (the same CTqCartography calls), each
// cell cut by itself with _ContourLatticeCell and the ends chained by name.
class CCellWalk : public CTqIsolineOverlay {
 public:
  CCellWalk(SGridPage& page) : m_grid(&page.grid) {
    Init(page.overlay);
    LONG columns = 0, rows = 0;
    float dx = 0.0f, dy = 0.0f;
    m_grid->GetXYAxisInfo(&columns, &rows, nullptr, nullptr, nullptr, nullptr, &dx, &dy);
    CString projection;
    double longitude = 0.0, latitude = 0.0, orientation = 0.0;
    m_grid->GetGeoInfoA(&projection, &longitude, &latitude, &orientation);
    const CTqCartography cartography(projection, longitude, latitude, orientation);
    m_columns = int(columns);
    m_rows = int(rows);
    m_x.resize(size_t(columns) * size_t(rows));
    m_y.resize(m_x.size());
    for (int k = 0; k < m_rows; ++k)
      for (int j = 0; j < m_columns; ++j)
        cartography.Xy2Proj(j * double(dx), k * double(dy), &m_x[size_t(k) * m_columns + j],
                            &m_y[size_t(k) * m_columns + j]);
    m_area =
        CTqRectangle(*std::min_element(m_x.begin(), m_x.end()), *std::min_element(m_y.begin(), m_y.end()),
                     *std::max_element(m_x.begin(), m_x.end()), *std::max_element(m_y.begin(), m_y.end()));
    SetHorizontalRange(m_area.x0, m_area.x1);
    SetVerticalRange(m_area.y0, m_area.y1);
    SetDataArea(&m_area, 1);
  }
  CTqRectangle GetArea() const { return m_area; }

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    CTqArray2D<float>* values = m_grid->GetData(nullptr, nullptr);
    float deleteValue = 0.0f;
    m_grid->GetDeleteValue(deleteValue);
    std::vector<float> adjusted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) adjusted[size_t(i)] = float(_ContourValueAdjust(levels[i]));
    const size_t stride = size_t(values->size);
    const float* v = values->data;
    auto missing = [deleteValue](float z) { return z == deleteValue || !std::isfinite(z); };
    _WalkInParts(
        m_rows - 1,
        [&](int firstRow, int lastRow) {
          for (int k = firstRow; k < lastRow; ++k) {
            for (int j = 0; j + 1 < m_columns; ++j) {
              const size_t n[4] = {size_t(k) * m_columns + j, size_t(k) * m_columns + j + 1,
                                   size_t(k + 1) * m_columns + j + 1, size_t(k + 1) * m_columns + j};
              const float z[4] = {v[size_t(k) * stride + j], v[size_t(k) * stride + j + 1],
                                  v[size_t(k + 1) * stride + j + 1], v[size_t(k + 1) * stride + j]};
              if (missing(z[0]) || missing(z[1]) || missing(z[2]) || missing(z[3])) continue;
              const double x[4] = {m_x[n[0]], m_x[n[1]], m_x[n[2]], m_x[n[3]]};
              const double y[4] = {m_y[n[0]], m_y[n[1]], m_y[n[2]], m_y[n[3]]};
              _ContourLatticeCell(x, y, z, adjusted.data(), 0, count, m_columns - 1, j, k, view);
            }
          }
        },
        size_t(m_columns - 1));
  }
  CString GetMapProjection() override { return CString(); }

 private:
  CTq2DOrthoGridData* m_grid;
  int m_columns = 0, m_rows = 0;
  std::vector<double> m_x, m_y;
  CTqRectangle m_area;
};

// The cell walk's contouring (its node mapping not counted: the class's is
// the same), and whether its lines are the class's, with the farthest apart
// their vertices lie.
void TimeCellWalk(SGridPage& page, const std::vector<float>& levels, STimes& times,
                  const tqdemo::CDemoGridIsolines& traced, bool& same, double& farthest) {
  CCellWalk walk(page);
  times.Start();
  const auto t0 = Clock::now();
  walk.CreateIsolines(walk.GetArea(), levels);
  const auto t1 = Clock::now();
  walk.ConnectIsolines();
  const auto t2 = Clock::now();
  times.Take(t0, t0, t1, t2);
  times.polylines = tqbench::CountOutput(walk).polylines;
  same = tqbench::SameLines(walk, traced, farthest);
}

void BM_GridIsolineExport(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int threads = int(state.range(0));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  const std::vector<float> levels = Levels();
  SGridPage north(9.0, 0.0);
  const double convergence = CTqMapProjection(CString("UTM-32")).GetConvergence(11.5, 56.0);
  SGridPage convergent(11.5, convergence);
  SGridPage turned(9.0, 30.0);
  STimes lattice, facing, along, cut;
  for (auto _ : state) {
    TimeLattice(levels, lattice);
    TimeExport(north, levels, facing);
    TimeExport(convergent, levels, along);
    TimeExport(turned, levels, cut);
  }
  omp_set_num_threads(saved);
  auto put = [&state, threads](const std::string& name, const STimes& t) {
    state.counters[name + "_ms"] = t.whole;
    state.counters[name + "_construct_ms"] = t.construct;
    state.counters[name + "_create_ms"] = t.create;
    state.counters[name + "_connect_ms"] = t.connect;
    state.counters[name + "_polylines"] = double(t.polylines);
    if (threads == 1) state.counters[name + "_cpu_ms"] = t.cpu;
  };
  put("lattice", lattice);
  put("north", facing);
  put("convergence", along);
  put("turned", cut);
  state.counters["north_over_lattice"] = facing.whole / lattice.whole;
  state.counters["convergence_over_lattice"] = along.whole / lattice.whole;
  state.counters["turned_over_lattice"] = cut.whole / lattice.whole;
  if (threads == 1) {
    state.counters["north_over_lattice_cpu"] = facing.cpu / lattice.cpu;
    state.counters["convergence_over_lattice_cpu"] = along.cpu / lattice.cpu;
    state.counters["turned_over_lattice_cpu"] = cut.cpu / lattice.cpu;
  }
  TqBenchThreads(state, threads);
}

// The goal's placement: on one thread, the traced lattice, the grid facing
// north and the grid turned by 30 degrees in turn in every iteration.
void BM_GridIsolineExportUtm(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const float cell = float(state.range(0));
  const int field = int(state.range(1));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<float> levels = Levels(field);
  SGridPage north(9.0, 0.0, cell, kUtmLatitude, field);
  SGridPage turned(9.0, 30.0, cell, kUtmLatitude, field);
  STimes lattice, facing, cut, walked;
  bool same = false;
  double farthest = 0;
  for (auto _ : state) {
    TimeLattice(levels, lattice, field);
    TimeExport(north, levels, facing);
    TimeExport(turned, levels, cut);
    // The road before, beside the class's turned road made once more.
    tqdemo::CDemoGridIsolines isolines(turned.overlay, &turned.grid);
    isolines.CreateIsolines(isolines.GetArea(), levels);
    isolines.ConnectIsolines();
    TimeCellWalk(turned, levels, walked, isolines, same, farthest);
  }
  // The road before whole: the class's construction, then the walk.
  walked.whole = cut.construct + walked.whole;
  omp_set_num_threads(saved);
  const CTqRectangle area = tqdemo::CDemoGridIsolines(north.overlay, &north.grid).GetArea();
  state.counters["easting"] = area.x0;
  state.counters["northing"] = area.y0;
  auto put = [&state](const std::string& name, const STimes& t) {
    state.counters[name + "_ms"] = t.whole;
    state.counters[name + "_cpu_ms"] = t.cpu;
    state.counters[name + "_polylines"] = double(t.polylines);
  };
  put("lattice", lattice);
  put("north", facing);
  put("turned", cut);
  put("walked", walked);
  state.counters["north_over_lattice"] = facing.whole / lattice.whole;
  state.counters["turned_over_lattice"] = cut.whole / lattice.whole;
  state.counters["walked_over_lattice"] = walked.whole / lattice.whole;
  state.counters["north_over_lattice_cpu"] = facing.cpu / lattice.cpu;
  state.counters["turned_over_lattice_cpu"] = cut.cpu / lattice.cpu;
  state.counters["turned_same_as_walked"] = same ? 1 : 0;
  state.counters["turned_walked_farthest_m"] = farthest;
  TqBenchThreads(state, 1);
}

// The folder the whole export writes to.
std::filesystem::path ExportFolder() {
  const char* given = std::getenv("TQ_BENCH_EXPORT_DIR");
  std::error_code error;
  const std::filesystem::path folder = given && *given
                                           ? std::filesystem::path(given)
                                           : std::filesystem::temp_directory_path(error) / "tq-grid-export";
  std::filesystem::create_directories(folder, error);
  return folder;
}

// The field as the grid data file a host reads ("<name>.grd2": one item, one
// step, cells of `cell` metres with node (0, 0) at 9 E 55 N in UTM zone 32),
// and for the peer as a raster with its header and projection, rows from the
// north, node (0, 0) at `origin`, with the levels one a line.
bool WriteFieldFiles(int field, const std::filesystem::path& base, float cell, double x0, double y0,
                     const std::vector<float>& levels) {
  const std::vector<float>& values = Field(field);
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "grid export bench", "tqbench", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, kDelete);
  grdSetGeoInfoUTMProj(header, "UTM-32", 9.0, kUtmLatitude, 0.0);
  grdSetEqTimeAxis(header, 1400, 0, 3600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100000, "Surface level", 1000, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(header, 1), 1000, kNodes, kNodes, 0, 0, cell, cell);
  xfioFile* file = nullptr;
  const std::string grid = base.string() + ".grd2";
  bool ok = grdFileCreate(grid.c_str(), header, &file) == 0 && file;
  if (ok) ok = grdWriteItemTimeStep(header, file, 0.0, values.data()) == 0;
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  std::ofstream raster(base.string() + ".bil", std::ios::binary);
  for (int k = kNodes - 1; k >= 0; --k)
    raster.write(reinterpret_cast<const char*>(values.data() + size_t(k) * kNodes), kNodes * sizeof(float));
  std::FILE* text = std::fopen((base.string() + ".hdr").c_str(), "w");
  if (!text) return false;
  std::fprintf(text,
               "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\n"
               "ULXMAP %.6f\nULYMAP %.6f\nXDIM %g\nYDIM %g\nNODATA %g\n",
               kNodes, kNodes, x0, y0 + (kNodes - 1) * double(cell), double(cell), double(cell),
               double(kDelete));
  std::fclose(text);
  std::ofstream(base.string() + ".prj")
      << CTqMapProjection(CString("UTM-32")).GetProjectionString().GetString();
  std::FILE* list = std::fopen((base.string() + ".levels").c_str(), "w");
  if (!list) return false;
  for (const float level : levels) std::fprintf(list, "%.9g\n", double(level));
  std::fclose(list);
  return ok && raster.good();
}

// The writers as they were before they wrote in blocks, for the figures
// before and after in one run: the shapefile library's own file calls on the
// set (which the export's hooks passed on to the streams as they came), an
// object made and freed and a level formatted by the library for each line,
// and a printf per vertex.
double PlainShapeFileMs(const CTqIsolineOverlay& isolines, const std::string& base) {
  const auto t0 = Clock::now();
  SHPHandle created = SHPCreate((base + ".shp").c_str(), SHPT_ARC);
  if (created) SHPClose(created);
  DBFHandle table = DBFCreateEx((base + ".dbf").c_str(), "LDID/87");
  if (table) {
    DBFAddField(table, "Iso Depth", FTDouble, 25, 10);
    DBFClose(table);
  }
  table = DBFOpen((base + ".dbf").c_str(), "rb+");
  SHPHandle shape = SHPOpen((base + ".shp").c_str(), "rb+");
  if (table && shape) {
    const CTqCNumericScope cNumbers;
    int record = 0;
    std::vector<CTqPoint> points;
    std::vector<double> x, y;
    for (int k = 0; k < isolines.GetIsoLevelCount(); ++k) {
      for (int i = 0; i < isolines.GetPolylineCount(k); ++i) {
        CTqIsolineOverlay::CIsoPolyLine* line = isolines.GetPolyline(k, i);
        points.resize(size_t(isolines.GetPolylineVertexCount(line)));
        isolines.GetPolylineVertices(line, points.data());
        x.clear();
        y.clear();
        for (const CTqPoint& p : points) {
          x.push_back(p.x);
          y.push_back(p.y);
        }
        if (isolines.IsPolylineClosed(line) && !x.empty()) {
          x.push_back(x.front());
          y.push_back(y.front());
        }
        SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, int(x.size()), x.data(), y.data(), nullptr);
        SHPWriteObject(shape, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(table, record++, 0, isolines.GetPolylineIsoLevel(line));
      }
    }
  }
  if (shape) SHPClose(shape);
  if (table) DBFClose(table);
  return Ms(t0, Clock::now());
}

double PrintfXyzMs(const CTqIsolineOverlay& isolines, const std::string& path) {
  const auto t0 = Clock::now();
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return 0;
  std::vector<CTqPoint> points;
  for (int k = 0; k < isolines.GetIsoLevelCount(); ++k) {
    for (int i = 0; i < isolines.GetPolylineCount(k); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = isolines.GetPolyline(k, i);
      points.resize(size_t(isolines.GetPolylineVertexCount(line)));
      isolines.GetPolylineVertices(line, points.data());
      const double z = isolines.GetPolylineIsoLevel(line);
      const bool closed = isolines.IsPolylineClosed(line);
      for (size_t v = 0; v < points.size(); ++v)
        std::fprintf(file, "%lf %lf %lf %d\n", points[v].x, points[v].y, z,
                     closed || v + 1 < points.size() ? 1 : 0);
      if (closed && !points.empty()) std::fprintf(file, "%lf %lf %lf %d\n", points[0].x, points[0].y, z, 0);
    }
  }
  std::fclose(file);
  return Ms(t0, Clock::now());
}

// The floor of writing: the export's bytes (a file for each of the set's
// shapes and its text) saved as the export saves them, a new file beside the
// old one that is synced and takes its place, from a block in memory. The
// system's copy of the bytes, the sync and the release of the old file cost
// this much whatever formats them.
double FloorMs(const std::filesystem::path& folder, const std::vector<uintmax_t>& sizes) {
  static const std::vector<char> block(size_t(1) << 20, '7');
  const auto t0 = Clock::now();
  for (size_t i = 0; i < sizes.size(); ++i) {
    CTqFileReplacement save;
    if (!save.Open((folder / ("floor-" + std::to_string(i))).c_str())) return 0;
    bool written = true;
    for (uintmax_t left = sizes[i]; left > 0 && written;) {
      const size_t n = size_t(std::min<uintmax_t>(left, block.size()));
      written = std::fwrite(block.data(), 1, n, save.Stream()) == n;
      left -= n;
    }
    if (!save.Commit(written)) return 0;
  }
  return Ms(t0, Clock::now());
}

// The guide's export whole, one thread: see the head of this file.
void BM_GridExportWhole(benchmark::State& state) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const int field = int(state.range(0));
  const float cell = 10.0f;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::filesystem::path folder = ExportFolder();
  const char* const names[] = {"noise", "dem", "smooth"};
  const std::filesystem::path base = folder / names[field];
  // The palette's classes: 12 of 1/12 up to 1 on the noise (levels k / 12;
  // the last crosses nothing), 100 of 4 m up to 400 m on the DEM, 80 of 5 m
  // up to 400 m on the smoother DEM.
  const int classes = field == 2 ? 80 : field ? 100 : 12;
  const double top = field ? 400.0 : 1.0;
  std::vector<float> levels;
  CTqRectangle area;
  {
    SGridPage page(9.0, 0.0, cell, kUtmLatitude, field);
    page.overlay->CreatePalette(CTqZOverlay::Rainbow, classes, 0, 0.0, top);
    const CTqPalette* palette = page.overlay->GetCurrentPalette();
    levels.assign(palette->GetValues(), palette->GetValues() + palette->GetColorCount());
    area = tqdemo::CDemoGridIsolines(page.overlay, &page.grid).GetArea();
  }
  if (!WriteFieldFiles(field, base, cell, area.x0, area.y0, levels)) {
    state.SkipWithError("the grid files could not be written");
    return;
  }
  const std::string gridFile = base.string() + ".grd2";
  const std::string shp = (folder / (std::string(names[field]) + "-isolines.shp")).string();
  const std::string xyz = (folder / (std::string(names[field]) + "-isolines.xyz")).string();
  double read = HUGE_VAL, contour = HUGE_VAL, shape = HUGE_VAL, text = HUGE_VAL, whole = HUGE_VAL;
  double plainShape = 0, printfXyz = 0, floor = HUGE_VAL;
  size_t polylines = 0, vertices = 0;
  bool first = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    CTq2DOrthoGridData grid;
    if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0)) {
      state.SkipWithError("the grid file could not be read");
      break;
    }
    TqBenchWindow window{1600, 1200};
    CTqChart chart;
    chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kNodes - 0.5, kNodes - 0.5, CString(""),
                 CString(""), 0, 0);
    auto* overlay = new CTq2DOrthoGridOverlay();
    chart.AddOverlay(overlay);
    overlay->SetGridData(&grid);
    overlay->CreatePalette(CTqZOverlay::Rainbow, classes, 0, 0.0, top);
    const auto t1 = Clock::now();
    {
      // WriteGridIsolines as quoted, step by step.
      const CTqPalette* palette = overlay->GetCurrentPalette();
      tqdemo::CDemoGridIsolines isolines(overlay, &grid);
      const float* values = palette->GetValues();
      isolines.CreateIsolines(isolines.GetArea(),
                              std::vector<float>(values, values + palette->GetColorCount()));
      isolines.ConnectIsolines();
      const auto t2 = Clock::now();
      isolines.WriteShapeFile(CString(shp.c_str()));
      const auto t3 = Clock::now();
      isolines.WriteXYZFile(CString(xyz.c_str()));
      const auto t4 = Clock::now();
      const tqbench::Output out = tqbench::CountOutput(isolines);
      polylines = out.polylines;
      vertices = out.vertices;
      read = std::min(read, Ms(t0, t1));
      contour = std::min(contour, Ms(t1, t2));
      shape = std::min(shape, Ms(t2, t3));
      text = std::min(text, Ms(t3, t4));
      whole = std::min(whole, Ms(t0, t4));
      std::error_code error;
      const std::string shpBase = shp.substr(0, shp.size() - 4);
      floor = std::min(floor, FloorMs(folder, {std::filesystem::file_size(shp, error),
                                               std::filesystem::file_size(shpBase + ".shx", error),
                                               std::filesystem::file_size(shpBase + ".dbf", error),
                                               std::filesystem::file_size(xyz, error)}));
      if (first) {
        const std::string plain = (folder / (std::string(names[field]) + "-plain")).string();
        plainShape = PlainShapeFileMs(isolines, plain);
        printfXyz = PrintfXyzMs(isolines, plain + ".xyz");
        first = false;
      }
    }
    overlay->SetGridData(nullptr);
  }
  omp_set_num_threads(saved);
  std::error_code error;
  state.counters["read_ms"] = read;
  state.counters["contour_ms"] = contour;
  state.counters["shp_ms"] = shape;
  state.counters["xyz_ms"] = text;
  state.counters["write_ms"] = shape + text;
  state.counters["whole_ms"] = whole;
  state.counters["write_over_contour"] = (shape + text) / contour;
  // The writing beside its floor, and the contouring with the floor beside it.
  state.counters["floor_ms"] = floor;
  state.counters["write_over_floor"] = (shape + text) / floor;
  state.counters["contour_and_floor_over_contour"] = (contour + floor) / contour;
  // The writers before, once.
  state.counters["before_shp_ms"] = plainShape;
  state.counters["before_xyz_ms"] = printfXyz;
  state.counters["before_write_over_contour"] = (plainShape + printfXyz) / contour;
  state.counters["levels"] = double(levels.size());
  state.counters["polylines"] = double(polylines);
  state.counters["vertices"] = double(vertices);
  state.counters["shp_mb"] = double(std::filesystem::file_size(shp, error)) / 1e6;
  state.counters["xyz_mb"] = double(std::filesystem::file_size(xyz, error)) / 1e6;
  TqBenchThreads(state, 1);
}

}  // namespace

BENCHMARK(BM_GridExportWhole)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_GridIsolineExportUtm)
    ->ArgsProduct({{100, 10, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_GridIsolineExport)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
TQ_BENCH_MAIN()
