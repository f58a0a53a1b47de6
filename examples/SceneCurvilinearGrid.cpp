// The curvilinear grid scene. A ring-shaped grid around a centre (48 sectors
// by 16 rings, the last sector repeating the first so that the grid closes on
// itself) is written as a text grid "ring-grid.txt", read back as a host
// would and shaded as a grid that wraps around in its first index, with its
// outline and labelled isolines: "curvilinear-grid.png" and
// "curvilinear-grid.pdf". Its isolines are also computed as an isoline overlay
// of their own and exported as a shapefile set "ring-isolines.shp" and as
// "ring-isolines.xyz".
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

namespace {

using namespace tqdemo;

constexpr int kSectors = 48;
constexpr int kRings = 16;
constexpr int kColumns = kSectors + 1;  // the repeated first sector closes the ring

// Node (j, k): angle j / kSectors of a turn, radius from 400 m to 2000 m, the
// rings squeezed halfway out and widest at the inner and the outer edge. The
// first isoline label of a slot goes where the line crosses the innermost cells
// it meets: their centres lie some 80 m off the edge, so that a label stays off
// the hole in the middle and off the white outside.
void Node(int j, int k, double& x, double& y) {
  const double a = 2.0 * M_PI * (j % kSectors) / kSectors;
  const double t = double(k) / kRings;
  const double r = 400.0 + 1600.0 * (t + 0.6 * std::sin(2.0 * M_PI * t) / (2.0 * M_PI));
  x = r * std::cos(a);
  y = r * std::sin(a);
}

// Three lobes turning with the radius, over a rise towards the outside.
double Field(double x, double y) {
  const double r = std::hypot(x, y), a = std::atan2(y, x);
  return 2.0 + r / 400.0 + 1.5 * std::sin(3.0 * a + r / 500.0);
}

// The text grid layout: two header lines, two free lines, the nodes (j outer,
// k inner), a free line and the cells with their values.
bool WriteTextGrid(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "1\n0 0 %d %d\nring grid\nnodes\n", kRings, kColumns);
  int n = 1;
  for (int j = 0; j <= kColumns; ++j)
    for (int k = 0; k <= kRings; ++k) {
      double x = 0, y = 0;
      Node(j, k, x, y);
      std::fprintf(f, "%d %.6f %.6f\n", n++, x, y);
    }
  std::fprintf(f, "cells\n");
  n = 1;
  for (int j = 0; j < kColumns; ++j)
    for (int k = 0; k < kRings; ++k) {
      double cx = 0, cy = 0;
      for (int c = 0; c < 4; ++c) {
        double x = 0, y = 0;
        Node(j + (c == 1 || c == 2), k + (c >= 2), x, y);
        cx += x / 4;
        cy += y / 4;
      }
      std::fprintf(f, "%d %.6f %.6f %.6f\n", n++, cx, cy, Field(cx, cy));
    }
  return std::fclose(f) == 0;
}

void CurvilinearGridScene(CSceneOutput& output) {
  const auto text = output.Path("ring-grid.txt");
  output.Report(WriteTextGrid(text.string()), text);
  CTq2DCurveGridData grid;
  if (!grid.ReadBathymetryDataFromAscii(text.c_str())) return output.Fail("cannot read " + text.string());

  CTqRectangle area;
  grid.GetDataArea(&area);
  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_FIXED_ASPECT_PLOT, area.x0, area.y0, area.x1, area.y1, CString("m"),
               CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Distance east of the centre", "Distance north of the centre");
  chart.SetTitle(CString("A ring-shaped grid closing on itself"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the grid lines would cross the isoline labels
  auto* overlay = new CTq2DCurveGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&grid);
  overlay->SetWrapAround(CTq2DCurveGridOverlay::HorizontalWrapAround);
  overlay->CreatePalette(CTqZOverlay::Rainbow, 7, 0, 2.0, 9.0);
  overlay->GetCurrentPalette()->ShowTopmostValue(1);
  overlay->GetCurrentPalette()->SetTitle("Level (m)");
  overlay->SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay->EnableBorder(1);
  // The map's labelled isolines on a second overlay of the grid, above the outline, each label on
  // a white ground that keeps it readable on the darkest classes.
  auto* mapIsolines = AddIsolineOverlay(chart, &grid, overlay);
  mapIsolines->SetWrapAround(CTq2DCurveGridOverlay::HorizontalWrapAround);
  // Six by six label slots: every band of the ring gets its labels, and none lies on the rim,
  // where a label's white ground would break the outline (five by five put the "7" of the lower
  // left there).
  mapIsolines->SetIsolineLabelSlots(6, 6);

  // The isolines as an overlay of their own, at the palette's class values,
  // for the export only: it draws its lines as a check of their chaining (a
  // mark at each line's start), not as a map shows them.
  std::unique_ptr<CTqIsolineOverlay> isolines(overlay->CreateIsolineOverlay());
  if (!isolines) return output.Fail("no isoline overlay");
  CTqPalette* palette = overlay->GetCurrentPalette();
  const std::vector<float> levels(palette->GetValues(), palette->GetValues() + palette->GetColorCount());
  isolines->CreateIsolines(area, levels);
  isolines->ConnectIsolines();
  int lines = 0;
  for (int l = 0; l < isolines->GetIsoLevelCount(); ++l) lines += std::max(0, isolines->GetPolylineCount(l));
  if (lines == 0) return output.Fail("no isolines");

  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every cell has a value; the centre is no part of the grid
  chart.AddOverlay(legend);
  legend->SetDataValid(1);

  const auto shp = output.Path("ring-isolines.shp");
  isolines->WriteShapeFile(CString(shp.c_str()));
  output.Report(std::filesystem::exists(shp), shp);
  const auto xyz = output.Path("ring-isolines.xyz");
  isolines->WriteXYZFile(CString(xyz.c_str()));
  output.Report(std::filesystem::exists(xyz), xyz);
  const auto png = output.Path("curvilinear-grid.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("curvilinear-grid.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  mapIsolines->SetGridData(nullptr);
  overlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("curvilinear-grid", 35, CurvilinearGridScene);
