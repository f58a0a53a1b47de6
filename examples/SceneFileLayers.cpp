// The file-backed layers scene: a result file of a basin ("basin.grdu": a
// mesh of quadrangles with the water level of a tide wave at four time steps)
// shown as a host that steps through a file would: the data learn the file's
// items, the overlay reloads the item from the data's file, and each time step
// is read from the file held open and drawn on one colour range, titled with
// its time from the file's calendar axis: "file-layers-0.png" to
// "file-layers-3.png".
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/meshes/TqVpeGrduOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

constexpr int kCellsX = 30;
constexpr int kCellsY = 20;
constexpr double kCell = 100.0;
constexpr double kEast = 520000.0;
constexpr double kNorth = 6100000.0;
constexpr int kSteps = 4;

// The water level at a cell centre: a wave running east, damped to the north.
float Level(double x, double y, int step) {
  const double phase = 2.0 * M_PI * (x / 2000.0 - step / static_cast<double>(kSteps));
  return static_cast<float>(0.8 * std::sin(phase) * std::exp(-y / 3000.0));
}

bool AddStatic(GrdHeader* h, const char* name, int32_t itemType, int32_t unit, int dataType, int n,
               const void* values) {
  GrdItem* item = nullptr;
  return grdAddStaticItem(h, &item) == 0 && grdSetItemInfo(h, item, itemType, name, unit, dataType) == 0 &&
         grdSetItemAxisMesh(item, 1000, 2, n) == 0 && grdSetStaticData(h, item, values) == 0;
}

bool WriteBasin(const std::string& path) {
  const int nx = kCellsX + 1, ny = kCellsY + 1, nodes = nx * ny, elements = kCellsX * kCellsY;
  std::vector<double> x, y;
  std::vector<float> z;
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      x.push_back(kEast + j * kCell);
      y.push_back(kNorth + k * kCell);
      z.push_back(static_cast<float>(-5.0 - 0.1 * j));
    }
  std::vector<int32_t> perElement(static_cast<size_t>(elements), 4), connectivity;
  for (int k = 0; k < kCellsY; ++k)
    for (int j = 0; j < kCellsX; ++j) {
      const int a = k * nx + j + 1;
      connectivity.insert(connectivity.end(), {a, a + 1, a + nx + 1, a + nx});
    }
  std::vector<int32_t> ids(static_cast<size_t>(nodes));
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  const std::vector<int32_t> codes(static_cast<size_t>(nodes), 1), types(static_cast<size_t>(elements), 21);

  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Basin", "tqdemo", 1, 1, 1, &h) != 0 || !h) return false;
  grdSetDeleteValFloat(h, 1e-35f);
  grdSetGeoInfoUTMProj(h, "UTM-32", 9.0, 55.0, 0.0);
  grdSetEqCalendarAxis(h, "2024-05-14", "06:00:00", 1400, 0.0, 3600.0, 0);  // hourly from 06:00
  const int32_t block[3] = {nodes, elements, 2};
  grdAddCustomBlock(h, "Mesh", 3, block);
  GrdItem* level = grdItemD(h, 1);
  bool ok = grdSetItemInfo(h, level, 100079, "Water level", 1000, XFIO_FLOAT) == 0 &&
            grdSetItemAxisMesh(level, 1000, 2, elements) == 0;
  ok = ok && AddStatic(h, "Node id", 999, 0, XFIO_INT32, nodes, ids.data()) &&
       AddStatic(h, "X", 100183, 1000, XFIO_DOUBLE, nodes, x.data()) &&
       AddStatic(h, "Y", 100183, 1000, XFIO_DOUBLE, nodes, y.data()) &&
       AddStatic(h, "Bathymetry", 100079, 1000, XFIO_FLOAT, nodes, z.data()) &&
       AddStatic(h, "Code", 100370, 0, XFIO_INT32, nodes, codes.data()) &&
       AddStatic(h, "Element id", 999, 0, XFIO_INT32, elements, ids.data()) &&
       AddStatic(h, "Element type", 999, 0, XFIO_INT32, elements, types.data()) &&
       AddStatic(h, "No of nodes", 999, 0, XFIO_INT32, elements, perElement.data()) &&
       AddStatic(h, "Connectivity", 999, 0, XFIO_INT32, static_cast<int>(connectivity.size()),
                 connectivity.data());
  xfioFile* file = nullptr;
  ok = ok && grdFileCreate(path.c_str(), h, &file) == 0;
  for (int step = 0; ok && step < kSteps; ++step) {
    std::vector<float> values;
    for (int k = 0; k < kCellsY; ++k)
      for (int j = 0; j < kCellsX; ++j) values.push_back(Level((j + 0.5) * kCell, (k + 0.5) * kCell, step));
    ok = grdWriteItemTimeStep(h, file, step * 3600.0, values.data()) == 0 &&
         grdFileFlushTimeStep(h, file) == 0;
  }
  if (file) grdFileClose(h, &file);
  grdHeaderDestroy(&h);
  return ok;
}

// The times of a file's steps as a reader reads them, "14 May 2024 06:00".
std::vector<std::string> StepTimes(const std::string& path) {
  std::vector<std::string> times;
  for (const CTqDateTime& at : GridStepTimes(path)) times.push_back(at.Format("%d %B %Y %H:%M").GetString());
  return times;
}

void FileLayersScene(CSceneOutput& output) {
  const auto path = output.Path("basin.grdu");
  output.Report(WriteBasin(path.string()), path);

  const std::vector<std::string> times = StepTimes(path.string());
  if (times.size() != kSteps) return output.Fail("no calendar time axis in " + path.string());
  CTqVpeGrduData data;
  data.ReadItemNames(path.c_str());  // the item names, and the file the overlay reloads from
  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, kEast, kNorth, kEast + kCellsX * kCell, kNorth + kCellsY * kCell,
               CString("m"), CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Easting", "Northing");
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  auto* overlay = new CTqVpeGrduOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&data);
  overlay->CreatePalette(CTqZOverlay::Rainbow, 16, 0, -0.8, 0.8);
  overlay->GetCurrentPalette()->SetTitle("Water level (m)");
  overlay->EnableIsoline(1);
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every element has a level
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  if (!overlay->UpdateData("UTM-32", 0, 1)) return output.Fail("cannot read " + path.string());
  overlay->SetDataValid(1);
  for (int step = 0; step < kSteps; ++step) {
    if (!data.UpdateItem(1, step)) return output.Fail("cannot read time step " + std::to_string(step));
    char title[96];
    std::snprintf(title, sizeof title, "%s, %s", data.GetCurrentItemTitle().GetString(), times[step].c_str());
    chart.SetTitle(CString(title));
    const auto png = output.Path(("file-layers-" + std::to_string(step) + ".png").c_str());
    output.Report(WritePng(chart, png), png);
  }
  overlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("file-layers", 75, FileLayersScene);
