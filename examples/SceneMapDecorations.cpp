// The map decorations scene: the grid of the grid scene with 1.5 km cells (a
// 90 x 60 km map in UTM zone 32 near 9 E, 55 N), shaded, with a geographic
// graticule labelled in degrees and minutes at the plot's edges, a compass
// needle turned to true north, the colour legend beside the plot and the
// true-scale legend below it; written as "map.png" and "map.pdf".
#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqTrueNorthOverlay.h"
#include "TqChart/geo/TqTrueScaleLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

// The graticule labels a parallel from the plot's left edge and a meridian from its bottom edge,
// along the line: a meridian closer to the left edge than a label is long runs through the
// parallels' labels, and a parallel that close to the bottom through the meridians' labels. With
// cells of 1.5 km the lines lie 15' apart both in the PNG and on the PDF page, more than a label's
// length, and the lower-left cell centre puts the first meridian (9 E) and the first parallel
// (55 N) more than a label's length, but less than that spacing, from the left and bottom edges.
constexpr double kCellMetres = 1500.0;
constexpr double kLongitude = 8.82;
constexpr double kLatitude = 54.88;

void MapScene(CSceneOutput& output) {
  const auto gridFile = output.Path("map.grd2");
  output.Report(WriteDemoGridFile(gridFile.string(), kCellMetres, kLongitude, kLatitude), gridFile);
  CTq2DOrthoGridData grid;
  if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0))
    return output.Fail("cannot read " + gridFile.string() + ": " + grdGetLastErrorText());
  CDemoWindow window;
  CTqChart chart;
  // World coordinates are the grid's cells; the map keeps its true shape.
  chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kDemoGridJ - 0.5, kDemoGridK - 0.5, CString("x"),
               CString("y"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  chart.SetTitle(CString("Surface level, UTM zone 32"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the graticule is the map's grid

  auto* shading = new CTq2DOrthoGridOverlay();
  chart.AddOverlay(shading);
  shading->SetGridData(&grid);
  chart.SetSpatialDataUnits(1000, 1000);
  chart.SetSpatialDisplayUnits(1001, 1001);  // axes in kilometres
  shading->UpdateAxisLabels(1);
  SetAxisTitles(chart, "Distance east", "Distance north");
  // Classes every 2 m over the surface's range, at round limits, in tints of a relief map from
  // dark green up to dark brown, listed from the highest class down. Each class differs from its
  // neighbours in lightness as well as in hue: a ramp of a few stops spread over nine classes
  // gives neighbouring greens that a reader cannot tell apart.
  COLORREF tints[] = {RGB(110, 50, 30),   RGB(160, 90, 45),   RGB(205, 140, 70),
                      RGB(235, 195, 110), RGB(245, 240, 160), RGB(185, 220, 120),
                      RGB(120, 185, 90),  RGB(55, 145, 70),   RGB(20, 95, 50)};
  shading->CreatePalette(tints, 9, 9, 0, -4.0, 14.0);
  shading->GetCurrentPalette()->SetTitle("Surface level (m)");
  shading->SetShadingType(CTqIMapOverlay::ShadedContour);

  // The local grid's placement as the data file gives it: the centre of cell (0, 0) at the
  // grid's origin, its y axis to true north, 1 km per cell.
  auto* graticule = new CTqGeoGridOverlay();
  graticule->SetReferenceProjection("UTM-32");
  graticule->SetDisplayProjection("UTM-32");
  graticule->SetGeoOrigin(kLongitude, kLatitude);
  graticule->SetOrigin(0.0, 0.0);
  graticule->SetGridExtents(kDemoGridJ, kDemoGridK, kCellMetres, kCellMetres);
  graticule->EnableMapProjGrid(0);
  chart.AddOverlay(graticule);
  graticule->SetDataValid(1);

  auto* north = new CTqTrueNorthOverlay();
  north->SetReferenceProjection("UTM-32");
  north->SetGeoOrigin(kLongitude, kLatitude);
  north->SetGridExtents(kDemoGridJ, kDemoGridK, kCellMetres, kCellMetres);
  chart.AddOverlay(north);
  north->SetDataValid(1);
  north->SetPosition(kDemoGridJ - 6.0, kDemoGridK - 9.0);

  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(shading->GetCurrentPalette());
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  // The white strip is the grid's cells without a value. The legend's longest text, this one,
  // sets the legend's width and so the plot's: a wider plot in the PNG would put the graticule's
  // lines 6' apart, where its labels crowd the plot's edges.
  legend->OverrideUndefinedValueText("Cells without a value");
  auto* scale = new CTqTrueScaleLegendOverlay(CTqAttachedOverlay::E_RECT_BELOW);
  chart.AddOverlay(scale);
  scale->SetDataValid(1);

  const auto png = output.Path("map.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("map.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  shading->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("map", 25, MapScene);
