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

// An isoline overlay of an equidistant grid in the grid's map coordinates: a
// host supplies the contour segments of its own data in ComputeIsolines, and
// the base chains, draws and exports them.
class CDemoGridIsolines : public CTqIsolineOverlay {
 public:
  CDemoGridIsolines(CTqIMapOverlay* source, CTq2DOrthoGridData* grid) : m_grid(grid) {
    Init(source);
    LONG jCount = 0, kCount = 0;
    float dx = 0.0f, dy = 0.0f;
    grid->GetXYAxisInfo(&jCount, &kCount, nullptr, nullptr, nullptr, nullptr, &dx, &dy);
    double longitude = 0.0, latitude = 0.0, orientation = 0.0;
    grid->GetGeoInfoA(&m_projection, &longitude, &latitude, &orientation);
    // The library's own mapping of the grid, as the chart and its graticule
    // place it: turned by the grid's orientation and by the meridian
    // convergence at its origin, so off the central meridian a grid column
    // does not run north on the map.
    const CTqCartography cartography(m_projection, longitude, latitude, orientation);
    // Every node (cell centre) in map coordinates, computed once: cells
    // sharing a side then cut it at the same point, and their segments join.
    m_columns = std::max(0L, long(jCount));
    m_rows = std::max(0L, long(kCount));
    m_x.resize(size_t(m_columns) * size_t(m_rows));
    m_y.resize(m_x.size());
    for (long k = 0; k < m_rows; ++k)
      for (long j = 0; j < m_columns; ++j)
        cartography.Xy2Proj(j * double(dx), k * double(dy), &m_x[size_t(k * m_columns + j)],
                            &m_y[size_t(k * m_columns + j)]);
    // The grid's axes are the map's where each column keeps one easting and
    // each row one northing (a grid facing projection north).
    m_alongMap = true;
    for (size_t n = 0; n < m_x.size(); ++n)
      m_alongMap =
          m_alongMap && m_x[n] == m_x[n % size_t(m_columns)] && m_y[n] == m_y[n - n % size_t(m_columns)];
    double side = std::min(std::fabs(double(dx)), std::fabs(double(dy))), largest = 0.0;
    for (size_t n = 0; n < m_x.size(); ++n) {
      m_area.x0 = n ? std::min(m_area.x0, m_x[n]) : m_x[n];
      m_area.x1 = n ? std::max(m_area.x1, m_x[n]) : m_x[n];
      m_area.y0 = n ? std::min(m_area.y0, m_y[n]) : m_y[n];
      m_area.y1 = n ? std::max(m_area.y1, m_y[n]) : m_y[n];
      largest = std::max({largest, std::fabs(m_x[n]), std::fabs(m_y[n])});
    }
    // Ends closer to a node than this are not named by their cell side, so
    // that ends named on different sides never fall together.
    m_margin = _LatticeMargin(side, largest);
    if (!m_x.empty()) {
      SetHorizontalRange(m_area.x0, m_area.x1);
      SetVerticalRange(m_area.y0, m_area.y1);
      SetDataArea(&m_area, 1);
    }
  }

  // The area the grid's nodes cover on the map.
  CTqRectangle GetArea() const { return m_area; }

 protected:
  // Each cell between four neighbouring nodes is contoured at every level it
  // spans; a cell with a node without a value is left out. A grid facing
  // projection north goes whole to the lattice contouring, which traces each
  // line through the cells; a turned grid is cut cell by cell as the
  // quadrangle it is on the map, its segments named by the cell side they end
  // on so that the chaining joins them by name.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    CTqArray2D<float>* values = m_grid->GetData(nullptr, nullptr);
    if (!values || !values->data || count < 1) return;
    float deleteValue = 0.0f;
    m_grid->GetDeleteValue(deleteValue);
    // The levels as the finders move them, compared in float with the values.
    std::vector<float> adjusted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) adjusted[size_t(i)] = float(_ContourValueAdjust(levels[i]));
    const int columns = int(std::min(m_columns, long(values->size)));
    const int rows = int(std::min(m_rows, long(values->size2)));
    if (columns < 2 || rows < 2) return;
    const size_t stride = size_t(values->size);
    if (m_alongMap) {
      std::vector<double> xs(m_x.begin(), m_x.begin() + columns), ys(static_cast<size_t>(rows));
      for (int k = 0; k < rows; ++k) ys[size_t(k)] = m_y[size_t(k) * size_t(m_columns)];
      SLattice<float> lattice;
      lattice.columns = columns - 1;
      lattice.rows = rows - 1;
      lattice.xs = xs.data();
      lattice.ys = ys.data();
      lattice.values = values->data;
      lattice.stride = stride;
      lattice.hasDelete = true;
      lattice.deleteValue = deleteValue;
      _ContourLattice(lattice, adjusted.data(), count, m_margin, view);
      return;
    }
    // Rows of cells in parts on the threads; each level still gets its
    // segments in row order.
    const float* v = values->data;
    auto node = [this](int j, int k) { return size_t(k) * size_t(m_columns) + size_t(j); };
    auto value = [v, stride](int j, int k) { return v[size_t(k) * stride + size_t(j)]; };
    // The delete value, or a value that is not finite, stands for none.
    auto missing = [deleteValue](float z) { return z == deleteValue || !std::isfinite(z); };
    _WalkInParts(
        rows - 1,
        [&](int firstRow, int lastRow) {
          for (int k = firstRow; k < lastRow; ++k) {
            for (int j = 0; j + 1 < columns; ++j) {
              // The corners counter-clockwise from node (j, k).
              const float z[4] = {value(j, k), value(j + 1, k), value(j + 1, k + 1), value(j, k + 1)};
              if (missing(z[0]) || missing(z[1]) || missing(z[2]) || missing(z[3])) continue;
              const size_t n[4] = {node(j, k), node(j + 1, k), node(j + 1, k + 1), node(j, k + 1)};
              const double x[4] = {m_x[n[0]], m_x[n[1]], m_x[n[2]], m_x[n[3]]};
              const double y[4] = {m_y[n[0]], m_y[n[1]], m_y[n[2]], m_y[n[3]]};
              _ContourLatticeCell(x, y, z, adjusted.data(), 0, count, columns - 1, j, k, m_margin, view);
            }
          }
        },
        size_t(columns - 1));
  }
  CString GetMapProjection() override { return m_projection; }

 private:
  CTq2DOrthoGridData* m_grid;  // not owned
  CString m_projection;
  long m_columns = 0;
  long m_rows = 0;
  std::vector<double> m_x;  // node (j, k) at [k * columns + j]
  std::vector<double> m_y;
  bool m_alongMap = false;
  double m_margin = 0.0;
  CTqRectangle m_area;
};

// Contours the grid at the palette's class values and writes the lines as a
// shapefile set and as XYZ text.
bool WriteGridIsolines(CTq2DOrthoGridOverlay* overlay, CTq2DOrthoGridData* grid,
                       const std::filesystem::path& shapeFile, const std::filesystem::path& xyzFile) {
  const CTqPalette* palette = overlay->GetCurrentPalette();
  if (!palette || palette->GetColorCount() < 1) return false;
  CDemoGridIsolines isolines(overlay, grid);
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
