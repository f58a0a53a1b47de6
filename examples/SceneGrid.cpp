// The grid scene: a small equidistant grid written as a data file "grid.grd2",
// read back as a host would, shaded through a palette with land and labelled
// isolines over it and a colour legend beside the plot; written as "grid.png"
// and "grid.pdf", and as a box contour "grid-boxes.png" and "grid-boxes.pdf".
// The grid's isolines at the palette's class values, in the grid's map
// coordinates (UTM zone 32), exported as the shapefile set
// "grid-isolines.shp" (with ".shx", ".dbf" and ".prj") and as the text file
// "grid-isolines.xyz".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/xfio/xfio.h"

// The isoline overlay of the export, which the isoline export's benchmark runs too.
#include "DemoGridIsolines.h"

namespace {

using namespace tqdemo;

// The grid of the scene: a surface with two hills and a hollow, and a strip of
// cells without a value.
constexpr int kGridJ = kDemoGridJ;
constexpr int kGridK = kDemoGridK;
constexpr float kGridDelete = -1e-35f;

float GridValue(int j, int k) {
  if (j >= 44 && j <= 47 && k >= 4 && k <= 14) return kGridDelete;
  const auto bump = [](double dx, double dy, double width) { return std::exp(-(dx * dx + dy * dy) / width); };
  return static_cast<float>(12.0 * bump(j - 18, k - 24, 120.0) + 8.0 * bump(j - 42, k - 28, 80.0) -
                            7.0 * bump(j - 32, k - 8, 60.0) + 0.05 * j);
}

// Writes the grid as a one-item, one-step equidistant data file with square cells of the given
// side in metres, the lower-left cell centre at the given place.
bool WriteGridFile(const std::string& path, double cellMetres, double longitude, double latitude) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "tqdemo grid", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, kGridDelete);
  // A projected grid in UTM zone 32: the grid scene puts the lower-left cell centre at
  // 9 E, 55 N on the zone's central meridian, so the grid's axes are the projection's.
  grdSetGeoInfoUTMProj(header, "UTM-32", longitude, latitude, 0.0);
  grdSetEqTimeAxis(header, 1400, 0, 3600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100000, "Surface level", 1000, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(header, 1), 1000, kGridJ, kGridK, 0, 0, float(cellMetres), float(cellMetres));
  std::vector<float> values(static_cast<size_t>(kGridJ) * kGridK);
  for (int k = 0; k < kGridK; ++k)
    for (int j = 0; j < kGridJ; ++j) values[static_cast<size_t>(k) * kGridJ + j] = GridValue(j, k);
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  if (ok) ok = grdWriteItemTimeStep(header, file, 0.0, values.data()) == 0;
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return ok;
}

}  // namespace

bool tqdemo::WriteDemoGridFile(const std::string& path, double cellMetres, double longitude,
                               double latitude) {
  return WriteGridFile(path, cellMetres, longitude, latitude);
}

std::vector<CTqDateTime> tqdemo::GridStepTimes(const std::string& path) {
  std::vector<CTqDateTime> times;
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  const char *date = nullptr, *time = nullptr;
  int32_t unit = 0;
  double start = 0.0, step = 0.0;
  int steps = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (grdFileRead(path.c_str(), &header, &file) == 0 &&
      grdGetEqCalendarAxis(header, &date, &time, &unit, nullptr, &start, &step, &steps, nullptr) == 0 &&
      unit == 1400 && std::sscanf(date, "%d-%d-%d", &year, &month, &day) == 3 &&
      std::sscanf(time, "%d:%d:%d", &hour, &minute, &second) == 3)
    for (int n = 0; n < steps; ++n) {
      CTqDateTime at(year, month, day, hour, minute, second, 0);
      at.IncSecond(static_cast<int>(std::lround(start + n * step)));
      times.push_back(at);
    }
  if (file) grdFileClose(header, &file);
  if (header) grdHeaderDestroy(&header);
  return times;
}

namespace {

// Contours the grid at the palette's class values and writes the lines as a
// shapefile set and as XYZ text.
bool WriteGridIsolines(CTq2DOrthoGridOverlay* overlay, CTq2DOrthoGridData* grid,
                       const std::filesystem::path& shapeFile, const std::filesystem::path& xyzFile) {
  const CTqPalette* palette = overlay->GetCurrentPalette();
  if (!palette || palette->GetColorCount() < 1) return false;
  tqdemo::CDemoGridIsolines isolines(overlay, grid);
  const float* values = palette->GetValues();
  const std::vector<float> levels(values, values + palette->GetColorCount());
  isolines.CreateIsolines(isolines.GetArea(), levels);
  isolines.ConnectIsolines();
  int lines = 0;
  for (int level = 0; level < isolines.GetIsoLevelCount(); ++level) lines += isolines.GetPolylineCount(level);
  isolines.WriteShapeFile(CString(shapeFile.c_str()));
  isolines.WriteXYZFile(CString(xyzFile.c_str()));
  std::printf("%d isolines at %d levels\n", lines, isolines.GetIsoLevelCount());
  std::error_code error;
  return lines > 0 && std::filesystem::file_size(shapeFile, error) > 100 && !error &&
         std::filesystem::file_size(xyzFile, error) > 0 && !error;
}

void GridScene(CSceneOutput& output) {
  // The chart's world coordinates are the grid's cell coordinates.
  const auto gridFile = output.Path("grid.grd2");
  output.Report(WriteGridFile(gridFile.string(), 100, 9.0, 55.0), gridFile);
  CTq2DOrthoGridData grid;
  // A failed read returns 0; the data-file library keeps the reason of its last failure.
  if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0))
    return output.Fail("cannot read " + gridFile.string() + ": " + grdGetLastErrorText());
  CDemoWindow gridWindow;
  CTqChart gridChart;
  gridChart.Create(&gridWindow, CTqChart::E_XY_PLOT, -0.5, -0.5, kGridJ - 0.5, kGridK - 0.5,
                   CString(""), CString(""), 0, 0);
  if (!gridChart.IsCreated()) return output.Fail("the chart library did not start");
  gridChart.SetTitle(CString("Surface level on an equidistant grid"));
  gridChart.SetDrawTitle(1);
  gridChart.SetFrame(1);
  gridChart.SetDrawGrid(0);  // the grid lines would cross the isoline labels
  // The cells are square: one scale on both axes keeps the map's true shape.
  gridChart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  auto* gridOverlay = new CTq2DOrthoGridOverlay();
  gridChart.AddOverlay(gridOverlay);
  // Handing the data over marks the overlay's data valid; the chart draws only
  // overlays whose data are valid. The overlay never owns the grid.
  gridOverlay->SetGridData(&grid);
  // The axes in metres from the grid origin: cells times the grid spacing.
  gridChart.SetSpatialDataUnits(1000, 1000);
  gridChart.SetSpatialDisplayUnits(1000, 1000);
  gridOverlay->UpdateAxisLabels(1);
  SetAxisTitles(gridChart, "Distance east", "Distance north");
  // Classes every 2 m from -6 m up to the land level, 10 m: the top of the
  // higher hill stands above it and shows as land. A land-water palette type
  // puts land into the legend too, and the classes end where land begins.
  gridOverlay->CreatePalette(CTqZOverlay::Rainbow, 8, 0, -6.0, 10.0);
  CTqPalette* palette = gridOverlay->GetCurrentPalette();
  palette->SetTitle("Surface level (m)");
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(10.0f);
  palette->SetLandAbove(1);
  // The highest class reads "Above 8" and ends at land; its upper value lies
  // above the surface. An isoline at the land level itself would close small
  // lenses at the coast wherever the surface passes that level just outside
  // the plateau that land is for the isolines.
  palette->ShowTopmostValue(0);
  palette->GetValues()[palette->GetColorCount() - 1] = 14.0f;
  gridOverlay->SetShadingType(CTqIMapOverlay::ShadedContourWithLand);
  gridOverlay->EnableIsoline(1);
  // Land is a plateau at the land level for the isolines too: none crosses it.
  gridOverlay->SetIsolineType(CTqIMapOverlay::IsolineSmoothWithLand);
  gridOverlay->EnableIsolineLabelDraw(1);
  // Labels on a white ground: black text stays readable on the darkest classes.
  gridOverlay->SetIsolineLabelType(CTqIMapOverlay::OpaqueLabel);
  // 11 by 8 label slots, about square on this 3:2 map: in the default 11 by 11, half again as wide
  // as high, three "2" stood in a row on the outer ring below the left hill. Every ring keeps a label.
  gridOverlay->SetIsolineLabelSlots(10, 7);
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(gridOverlay->GetCurrentPalette());
  gridChart.AddOverlay(legend);
  legend->SetDataValid(1);
  legend->OverrideUndefinedValueText("Cells without a value");

  const auto gridPng = output.Path("grid.png");
  output.Report(WritePng(gridChart, gridPng), gridPng);
  const auto gridPdf = output.Path("grid.pdf");
  output.Report(WritePdf(gridChart, gridPdf), gridPdf);
  const auto isolineShp = output.Path("grid-isolines.shp");
  const auto isolineXyz = output.Path("grid-isolines.xyz");
  output.Report(WriteGridIsolines(gridOverlay, &grid, isolineShp, isolineXyz), isolineShp);
  // The same grid as a box contour: one palette colour per cell, no isolines.
  gridOverlay->SetShadingType(CTqIMapOverlay::BoxContour);
  gridOverlay->EnableIsoline(0);
  const auto boxesPng = output.Path("grid-boxes.png");
  output.Report(WritePng(gridChart, boxesPng), boxesPng);
  const auto boxesPdf = output.Path("grid-boxes.pdf");
  output.Report(WritePdf(gridChart, boxesPdf), boxesPdf);
  // The chart deletes its overlays; the grid overlay lets go of the data first.
  gridOverlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("grid", 20, GridScene);
