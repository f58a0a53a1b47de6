// Shapefile layers: reading a shapefile of 100,000 polylines with 10,000,000
// points (written once through shapelib) and drawing it into a 1920 x 1080
// image.
//
// Reading is set against BM_ShapeRawRead, which reads every entity through
// shapelib and touches its vertices and nothing else; drawing is
// BM_ShapeReadAndDraw - BM_ShapeRead, and BM_ShapeDraw alone. BM_ShapeCopyFloor
// copies the 160 MB of coordinates the records hold.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "bench/TqBenchMain.h"

namespace {

// Times five jobs on the same amount of data: reading a shapefile through shapelib, reading it
// through CTqShapeGUIData, drawing data already read, reading and drawing together, and a plain
// memory copy. The first benchmark to call Shared() has the file written, and later ones reuse it.
// Canvas keeps one chart, overlay, DC and bitmap across iterations, while the shape data belongs
// to the benchmark and reaches the overlay as a pointer, so it must stay alive while the overlay
// has it. Each job reports 10,000,000 points per iteration, so the rates compare directly.
constexpr int kLines = 100000;
constexpr int kPointsPerLine = 100;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 192,000 m over 1920 pixels and 108,000 m over 1080 are both 100 m per pixel of the image, so a
// walk's step of at most 150 m along an axis covers at most 1.5 pixels.
constexpr double kWorldWidth = 192000.0;  // metres
constexpr double kWorldHeight = 108000.0;

struct ShapeFile {
  std::string path;
  bool ok = false;
};

// Random walks of 100 points from random starts, written once per run.
const ShapeFile& Shared() {
  // The lambda runs in the first call only, and the callers make that call before their timing
  // loops, so writing the file is not timed. If shapelib cannot create it, ok stays false and the
  // callers skip.
  static const ShapeFile file = [] {
    ShapeFile f;
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("tq_shape_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    f.path = (dir / "lines.shp").string();
    SHPHandle shp = SHPCreate(f.path.c_str(), SHPT_ARC);
    if (!shp) return f;
    // The fixed seed gives the same lines in every run, so times from separate runs are
    // comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, kWorldWidth), y(0, kWorldHeight), step(-150, 150);
    std::vector<double> xs(kPointsPerLine), ys(kPointsPerLine);
    for (int line = 0; line < kLines; ++line) {
      xs[0] = x(random);
      ys[0] = y(random);
      for (int i = 1; i < kPointsPerLine; ++i) {
        xs[i] = xs[i - 1] + step(random);
        ys[i] = ys[i - 1] + step(random);
      }
      // The object gets its own copy of the vertices, so xs and ys can be refilled for the next
      // line. The null pointer stands for the z values, which these lines do not have.
      SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, kPointsPerLine, xs.data(), ys.data(), nullptr);
      // Entity number -1 appends the object as a new record.
      SHPWriteObject(shp, -1, o);
      SHPDestroyObject(o);
    }
    // Closing brings the file's headers up to date, so it has to come before any benchmark opens
    // the file.
    SHPClose(shp);
    f.ok = true;
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Shared().path).parent_path()); });
    return f;
  }();
  return file;
}

// A chart over the world area sized to the image, its DC selected into a 24-bit bitmap.
struct Canvas {
  Canvas() {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    chart.Create(nullptr, CTqChart::E_XY_PLOT, 0, 0, kWorldWidth, kWorldHeight, CString("x"), CString("y"), 0,
                 0);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    old = dc.SelectObject(&bitmap);
    chart.OnSize(&dc, 0, kWidth, kHeight);
  }
  // Members are destroyed in reverse order: bitmap, DC, overlay, chart. The overlay therefore has
  // to leave the chart while both exist, and the bitmap has to be selected out of the DC before it
  // is deleted.
  ~Canvas() {
    chart.RemoveOverlay(&overlay);
    dc.SelectObject(old);
  }
  // Can be called repeatedly with different data: the pointer is replaced each time, but the
  // overlay joins the chart only once.
  void Draw(CTqShapeGUIData& data) {
    overlay.SetShapeData(&data);
    if (!added) chart.AddOverlay(&overlay);
    added = true;
    chart.Draw(&dc);
  }
  CTqChart chart;
  CTqShapeOverlay overlay;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  bool added = false;
};

void BM_ShapeRawRead(benchmark::State& state) {
  const ShapeFile& file = Shared();
  if (!file.ok) return state.SkipWithError("cannot write the shapefile");
  for (auto _ : state) {
    SHPHandle shp = SHPOpen(file.path.c_str(), "rb");
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
      SHPObject* o = SHPReadObject(shp, i);
      // Summing the coordinates, with the sum kept by DoNotOptimize, makes the loop touch each
      // vertex.
      for (int v = 0; v < o->nVertices; ++v) sum += o->padfX[v] + o->padfY[v];
      SHPDestroyObject(o);
    }
    SHPClose(shp);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kPointsPerLine);
}

// Body of BM_ShapeRead and BM_ShapeReadAndDraw, which differ only in the draw flag, so subtracting
// their times leaves the drawing. Building and freeing the data falls inside the timed loop in
// both.
void Read(benchmark::State& state, bool draw) {
  const ShapeFile& file = Shared();
  if (!file.ok) return state.SkipWithError("cannot write the shapefile");
  Canvas canvas;
  for (auto _ : state) {
    CTqShapeGUIData data;
    if (!data.ReadShapeFile(file.path.c_str())) return state.SkipWithError("read failed");
    if (draw) canvas.Draw(data);
    // The data dies at the end of this iteration while the overlay lives on, so its pointer is
    // cleared first.
    canvas.overlay.SetShapeData(nullptr);
    benchmark::DoNotOptimize(data.GetShapeCount());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kPointsPerLine);
}

void BM_ShapeRead(benchmark::State& state) { Read(state, false); }
void BM_ShapeReadAndDraw(benchmark::State& state) { Read(state, true); }

void BM_ShapeDraw(benchmark::State& state) {
  const ShapeFile& file = Shared();
  if (!file.ok) return state.SkipWithError("cannot write the shapefile");
  // Declared before the canvas so that it is destroyed after it; the overlay has the pointer until
  // then.
  CTqShapeGUIData data;
  if (!data.ReadShapeFile(file.path.c_str())) return state.SkipWithError("read failed");
  Canvas canvas;
  for (auto _ : state) canvas.Draw(data);
  state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kPointsPerLine);
}

void BM_ShapeCopyFloor(benchmark::State& state) {
  // 100,000 x 100 x 2 = 20,000,000 doubles. Both vectors are filled before the loop, so
  // first-touch page costs stay out of the copy time.
  const size_t n = size_t(kLines) * kPointsPerLine * 2;  // x and y
  std::vector<double> from(n, 1.0), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * sizeof(double));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kPointsPerLine);
}

BENCHMARK(BM_ShapeRawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeReadAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
