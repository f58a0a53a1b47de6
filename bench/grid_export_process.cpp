// The isoline export of docs/isoline-export.md as a host runs it, a process
// of its own: reads the grid file, makes the chart with the shaded grid
// overlay and its palette (whose class values are the levels), and takes the
// steps of the page's WriteGridIsolines: the export class, CreateIsolines,
// ConnectIsolines, WriteShapeFile and WriteXYZFile. bench/grid_export_compare.py
// times it whole from outside, beside gdal_contour on the same values, on the
// grid files BM_GridExportWhole of grid_export_bench leaves.
//   grid_export_process <grid.grd2> <out.shp> <out.xyz> <classes> <top>
// Prints the milliseconds of each step after the process started its main,
// one line: "read class create connect shp xyz polylines".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "bench/TqBenchWindow.h"
#include "examples/DemoGridIsolines.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <grid.grd2> <out.shp> <out.xyz> <classes> <top>\n", argv[0]);
    return 2;
  }
  const auto t0 = Clock::now();
  CTq2DOrthoGridData grid;
  if (!grid.ReadDynamicItem(argv[1], 1, 0)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  LONG columns = 0, rows = 0;
  grid.GetXYAxisInfo(&columns, &rows, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  TqBenchWindow window{1600, 1200};
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, columns - 0.5, rows - 0.5, CString(""), CString(""),
               0, 0);
  if (!chart.IsCreated()) return 1;
  auto* overlay = new CTq2DOrthoGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&grid);
  overlay->CreatePalette(CTqZOverlay::Rainbow, std::atoi(argv[4]), 0, 0.0, std::atof(argv[5]));
  const auto t1 = Clock::now();
  int lines = 0;
  Clock::time_point t2, t3, t4, t5, t6;
  {
    // WriteGridIsolines of the page, step by step.
    const CTqPalette* palette = overlay->GetCurrentPalette();
    tqdemo::CDemoGridIsolines isolines(overlay, &grid);
    t2 = Clock::now();
    const float* values = palette->GetValues();
    const std::vector<float> levels(values, values + palette->GetColorCount());
    isolines.CreateIsolines(isolines.GetArea(), levels);
    t3 = Clock::now();
    isolines.ConnectIsolines();
    t4 = Clock::now();
    for (int level = 0; level < isolines.GetIsoLevelCount(); ++level)
      lines += isolines.GetPolylineCount(level);
    isolines.WriteShapeFile(CString(argv[2]));
    t5 = Clock::now();
    isolines.WriteXYZFile(CString(argv[3]));
    t6 = Clock::now();
  }
  overlay->SetGridData(nullptr);
  std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %d\n", Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t3, t4),
              Ms(t4, t5), Ms(t5, t6), lines);
  return lines > 0 ? 0 : 1;
}
