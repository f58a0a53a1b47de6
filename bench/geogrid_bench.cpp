// A graticule with its labels on a 1920 x 1080 map in UTM zone 32 (local
// metres of a grid at 9 E, 55 N; a view of 192 x 108 km), against the peer:
// the same number of straight lines (the very pieces the graticule drew) handed
// to the chart's line primitive with the same pen. Each iteration times both,
// one after the other; the ratio of the sums is what matters. The load average
// and core count are printed with the results: the machine is shared.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "TqBenchContext.h"
#include "TqBenchImageChart.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"

namespace {

using tqbench::ImageChart;
using tqbench::kHeight;
using tqbench::kWidth;

struct Piece {
  double x0, y0, x1, y1;
};

// The graticule, remembering the straight pieces it draws when asked to.
class CountingGrid : public CTqGeoGridOverlay {
 public:
  using CTqGeoGridOverlay::DrawLine;
  int DrawLine(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    if (record) pieces.push_back({x0, y0, x1, y1});
    return CTqGeoGridOverlay::DrawLine(dc, x0, y0, x1, y1, clip);
  }
  bool record = false;
  std::vector<Piece> pieces;
};

struct Canvas {
  Canvas() {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    image.CreateNewBitmap(kWidth, kHeight, 24, 0);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(&image);
  }
  ~Canvas() { dc.SelectObject(old); }
  CTqImage image;
  CDC dc;
  CBitmap* old = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_GraticuleAgainstLines(benchmark::State& state) {
  ImageChart chart(CTqRectangle(-96000, -54000, 96000, 54000));
  CountingGrid grid;
  grid.SetParent(&chart);
  grid.SetReferenceProjection("UTM-32");
  grid.SetDisplayProjection("UTM-32");
  grid.SetGeoOrigin(9.0, 55.0);
  grid.EnableMapProjGrid(0);
  grid.SetDataValid(1);
  Canvas canvas;
  grid.record = true;
  grid.Draw(&canvas.dc);
  grid.record = false;
  CTqSegmentPresentation pen(0.15f, 0, CString(), CString(), 0, 1);
  double graticule = 0, lines = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    grid.Draw(&canvas.dc);
    const auto t1 = std::chrono::steady_clock::now();
    auto* style = grid.SelectLineStyle(&canvas.dc, &pen);
    for (const Piece& p : grid.pieces) chart.DrawLine(&canvas.dc, p.x0, p.y0, p.x1, p.y1, 1);
    grid.RestoreLineStyle(&canvas.dc, style);
    const auto t2 = std::chrono::steady_clock::now();
    graticule += Seconds(t0, t1);
    lines += Seconds(t1, t2);
  }
  const double runs = double(state.iterations());
  state.counters["pieces"] = double(grid.pieces.size());
  state.counters["graticule_ms"] = graticule / runs * 1e3;
  state.counters["lines_ms"] = lines / runs * 1e3;
  state.counters["x_lines"] = lines > 0 ? graticule / lines : 0;
  grid.SetParent(nullptr);
}

}  // namespace

BENCHMARK(BM_GraticuleAgainstLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  tqbench::AddMachineContext();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
