// The finite-volume scene: a tidal bay on a flexible mesh (quadrangles in the
// channel, triangles over the flats) with a model result per cell (salinity
// and the two current components, two time steps). The ebb step is drawn from
// the model's arrays: the cells shaded by salinity with isolines, the cells
// that fell dry on the flats left out, and the currents drawn as arrows on a
// regular resampling grid, explained by a reference arrow below the colour
// legend: "finite-volume.png" and "finite-volume.pdf". The result is also
// written as a mesh data file "bay-result.grdu" and read back as a host
// would; the scene checks that the file gives back the cells it drew.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/geo/TqRefVectorOverlay.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqFvolVectorOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

constexpr double kEast = 500000.0, kNorth = 6100000.0;
constexpr int kColumns = 36, kRows = 24;
constexpr double kCell = 100.0;
constexpr float kDry = 1e-35f;

struct SBay {
  std::vector<double> x, y;
  std::vector<int> nodesPerElement, connectivity;
  // Per time step: salinity, u, v per element.
  std::vector<std::vector<std::vector<float>>> steps;
};

// Bed level (m, negative below the still water) of a point: a channel running
// up the bay, shallow flats to the east.
double Bed(double x, double y) {
  const double fx = (x - kEast) / (kColumns * kCell), fy = (y - kNorth) / (kRows * kCell);
  const double channel = 0.35 + 0.1 * std::sin(3.0 * fy);
  return -12.0 * std::exp(-std::pow((fx - channel) / 0.18, 2)) - 1.5 + 3.2 * fx;
}

SBay BuildBay() {
  SBay bay;
  for (int k = 0; k <= kRows; ++k)
    for (int j = 0; j <= kColumns; ++j) {
      bay.x.push_back(kEast + j * kCell);
      bay.y.push_back(kNorth + k * kCell);
    }
  auto node = [](int j, int k) { return k * (kColumns + 1) + j + 1; };
  std::vector<double> cx, cy;
  for (int k = 0; k < kRows; ++k)
    for (int j = 0; j < kColumns; ++j) {
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if (j < kColumns / 2) {
        bay.nodesPerElement.push_back(4);
        bay.connectivity.insert(bay.connectivity.end(), {a, b, c, d});
        cx.push_back(kEast + (j + 0.5) * kCell);
        cy.push_back(kNorth + (k + 0.5) * kCell);
      } else {
        for (int half = 0; half < 2; ++half) {
          bay.nodesPerElement.push_back(3);
          if (half == 0)
            bay.connectivity.insert(bay.connectivity.end(), {a, b, c});
          else
            bay.connectivity.insert(bay.connectivity.end(), {a, c, d});
          cx.push_back(kEast + (j + (half == 0 ? 0.67 : 0.33)) * kCell);
          cy.push_back(kNorth + (k + (half == 0 ? 0.33 : 0.67)) * kCell);
        }
      }
    }
  // Two time steps: flood and ebb, the water level 0.6 m above and 0.4 m below still water.
  for (double level : {0.6, -0.4}) {
    std::vector<float> salinity, u, v;
    for (size_t e = 0; e < cx.size(); ++e) {
      const double depth = level - Bed(cx[e], cy[e]);
      const double fy = (cy[e] - kNorth) / (kRows * kCell);
      if (depth < 0.3) {
        salinity.push_back(kDry);
        u.push_back(kDry);
        v.push_back(kDry);
        continue;
      }
      salinity.push_back(static_cast<float>(8.0 + 22.0 * (1.0 - fy) + 0.3 * depth));
      // The tide runs along the channel, fastest where it is deep, bending with it.
      const double speed = (level > 0 ? 1.0 : -1.0) * 0.15 * std::sqrt(depth);
      const double bend = 0.3 * std::cos(3.0 * fy);
      u.push_back(static_cast<float>(speed * bend));
      v.push_back(static_cast<float>(speed));
    }
    bay.steps.push_back({salinity, u, v});
  }
  return bay;
}

bool AddStatic(GrdHeader* h, const char* name, int32_t itemType, int32_t unit, int dataType, int n,
               const void* values) {
  GrdItem* item = nullptr;
  return grdAddStaticItem(h, &item) == 0 && grdSetItemInfo(h, item, itemType, name, unit, dataType) == 0 &&
         grdSetItemAxisMesh(item, 1000, 2, n) == 0 && grdSetStaticData(h, item, values) == 0;
}

bool WriteResult(const std::string& path, const SBay& bay) {
  grdInitSystem();
  const int nodes = static_cast<int>(bay.x.size()), elements = static_cast<int>(bay.nodesPerElement.size());
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Bay", "tqdemo", 1, 3, 1, &h) != 0 || !h) return false;
  grdSetDeleteValFloat(h, kDry);
  grdSetGeoInfoUTMProj(h, "UTM-32", 9.0, 55.0, 0.0);
  grdSetEqTimeAxis(h, 1400, 0.0, 21600.0, 0);
  const int32_t block[3] = {nodes, elements, 2};
  grdAddCustomBlock(h, "Mesh", 3, block);
  const char* names[3] = {"Salinity", "U velocity", "V velocity"};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    GrdItem* item = grdItemD(h, i + 1);
    ok = ok && item && grdSetItemInfo(h, item, 100000 + i, names[i], i == 0 ? 0 : 2000, XFIO_FLOAT) == 0 &&
         grdSetItemAxisMesh(item, 1000, 2, elements) == 0;
  }
  std::vector<int32_t> ids(static_cast<size_t>(std::max(nodes, elements)));
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  std::vector<float> z(static_cast<size_t>(nodes));
  for (int i = 0; i < nodes; ++i) z[static_cast<size_t>(i)] = static_cast<float>(Bed(bay.x[i], bay.y[i]));
  std::vector<int32_t> codes(static_cast<size_t>(nodes), 0), types(static_cast<size_t>(elements), 1);
  ok = ok && AddStatic(h, "Node id", 999, 0, XFIO_INT32, nodes, ids.data()) &&
       AddStatic(h, "X", 100183, 1000, XFIO_DOUBLE, nodes, bay.x.data()) &&
       AddStatic(h, "Y", 100183, 1000, XFIO_DOUBLE, nodes, bay.y.data()) &&
       AddStatic(h, "Z", 100079, 1000, XFIO_FLOAT, nodes, z.data()) &&
       AddStatic(h, "Code", 100370, 0, XFIO_INT32, nodes, codes.data()) &&
       AddStatic(h, "Element id", 999, 0, XFIO_INT32, elements, ids.data()) &&
       AddStatic(h, "Element type", 999, 0, XFIO_INT32, elements, types.data()) &&
       AddStatic(h, "No of nodes", 999, 0, XFIO_INT32, elements, bay.nodesPerElement.data()) &&
       AddStatic(h, "Connectivity", 999, 0, XFIO_INT32, static_cast<int>(bay.connectivity.size()),
                 bay.connectivity.data());
  xfioFile* file = nullptr;
  ok = ok && grdFileCreate(path.c_str(), h, &file) == 0;
  for (size_t t = 0; ok && t < bay.steps.size(); ++t) {
    for (const auto& values : bay.steps[t]) ok = ok && grdWriteItemTimeStep(h, file, 0.0, values.data()) == 0;
    ok = ok && grdFileFlushTimeStep(h, file) == 0;
  }
  if (file) grdFileClose(h, &file);
  grdHeaderDestroy(&h);
  return ok;
}

// The cell values of one item at one time step of a mesh data file, in element order: the item
// read into a scratch object, whose cells carry it in their centre nodes.
std::vector<float> ReadCells(const std::string& path, int item, int step) {
  CTqFvolGridData scratch;
  std::vector<float> values;
  if (!scratch.ReadDynamicItem(path.c_str(), item, step)) return values;
  CTqArray1D<CTqVertexElement*>* elements = scratch.GetElements();
  for (int i = 0; i < elements->size; ++i)
    values.push_back(static_cast<float>(elements->data[i]->GetMassCenter()->z));
  return values;
}

void FiniteVolumeScene(CSceneOutput& output) {
  SBay bay = BuildBay();
  const int step = 1;  // ebb: the flats have fallen dry
  std::vector<float>& salinity = bay.steps[step][0];
  std::vector<float>& u = bay.steps[step][1];
  std::vector<float>& v = bay.steps[step][2];
  const int nodes = static_cast<int>(bay.x.size()), elements = static_cast<int>(bay.nodesPerElement.size());
  // The mesh from the model's arrays: node coordinates, corners per cell, the corners (numbered
  // from 1) cell after cell, and one salinity per cell, kDry where the cell fell dry.
  CTqFvolVectorDataEx data;
  data.CreateNodesAndElements(nodes, elements, bay.x.data(), bay.y.data(), bay.nodesPerElement.data(),
                              bay.connectivity.data(), salinity.data());
  // The current components per cell, in the same order, and the bounds they keep within.
  data.CreateUV(elements, u.data(), v.data());
  data.SetMinMaxUV(-0.2, 0.2, -0.6, 0.6);
  // The arrows resampled on 12 x 8 cells over the mesh: squares of 300 m, three mesh cells wide.
  constexpr int kArrowColumns = 12, kArrowRows = 8;
  data.CreateStructuredElements(kArrowColumns, kArrowRows);

  // The same result as a host finds it: written as a mesh data file and read back, the salinity
  // with the mesh, the current components as cell values of their own items.
  const auto file = output.Path("bay-result.grdu");
  output.Report(WriteResult(file.string(), bay), file);
  CTqFvolVectorDataEx fromFile;
  if (!fromFile.ReadDynamicItem(file.c_str(), 1, step)) return output.Fail("cannot read " + file.string());
  std::vector<float> readU = ReadCells(file.string(), 2, step), readV = ReadCells(file.string(), 3, step);
  if (fromFile.GetElements()->size != elements || readU != u || readV != v)
    return output.Fail("the file does not give back the cells written");
  int dry = 0;
  for (int i = 0; i < elements; ++i)
    dry += fromFile.GetElements()->data[i]->GetMassCenter()->z == kDry ? 1 : 0;
  std::printf("bay result: %d cells, %d dry\n", elements, dry);

  CDemoWindow window;
  CTqChart chart;
  CTqRectangle area;
  data.GetDataArea(&area);
  // An arrow starts at the centre of its resampling cell and is at most half a cell long (the
  // scale below): it ends within its cell, so the view is the mesh itself, framed on its outline,
  // and no arrow near the edge runs out of the mesh, is cut by the frame or left out.
  const double arrowCell = (area.x1 - area.x0) / kArrowColumns;
  chart.Create(&window, CTqChart::E_XY_PLOT, area.x0, area.y0, area.x1, area.y1, CString("m"), CString("m"),
               0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Easting", "Northing");
  chart.SetTitle(CString("Salinity and currents at ebb tide in a bay (finite volumes)"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the grid lines would cross the isoline labels
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);

  auto* overlay = new CTqFvolGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&data);
  // Dry cells white whole: with smooth edges on, as after construction, the shading would paint
  // the wet classes half a cell into every dry cell along the waterline.
  overlay->SetSmoothEdge(0);
  overlay->CreatePalette(CTqZOverlay::Rainbow, 8, 0, 8.0, 32.0);  // classes of 3 PSU
  overlay->GetCurrentPalette()->SetTitle("Salinity (PSU)");
  // The saltiest cells pass 32 PSU: the highest class says "Above 29".
  OpenTopClass(overlay->GetCurrentPalette(), 40.0f);
  // The classes lightened by two fifths towards white: the black arrows show on the darkest too.
  if (CTqPalette* classes = overlay->GetCurrentPalette()) {
    for (int i = 0; i < classes->GetColorCount(); ++i) {
      const COLORREF c = (*classes)[i];
      const auto lighter = [](int v) { return v + (255 - v) * 2 / 5; };
      (*classes)[i] = RGB(lighter(GetRValue(c)), lighter(GetGValue(c)), lighter(GetBValue(c)));
    }
    overlay->UpdatePalette(1);  // the brushes of the new colours
  }
  overlay->SetShadingColorType(CTqImage::CopyColorsWithTransparancy);

  auto* arrows = new CTqFvolVectorOverlay();
  chart.AddOverlay(arrows);
  arrows->SetVectorData(&data);
  arrows->SetVectorStyle(CTqFvolVectorOverlay::StructuredVectors);
  arrows->SetLineColor(RGB(20, 20, 20));
  arrows->SetLineThickness(CTqIVectorOverlay::NormalVector, 0.25f);
  // Drawing keeps the automatic scale it has (1 until set): UpdateAutoscaleFactor draws the
  // strongest declared current one average node distance long; the scene then makes it half a
  // resampling cell long.
  arrows->UpdateAutoscaleFactor();
  arrows->SetScale(CTqIVectorOverlay::AutomaticScale, 0.5 * arrowCell / data.LengthMax());

  // The isolines on an overlay of their own, added after the arrows so that no arrow crosses a
  // label.
  CTqFvolGridOverlay* isolines = AddIsolineOverlay(chart, &data, overlay);
  isolines->SetSmoothEdge(0);
  isolines->SetIsolineLabelSlots(5, 4);

  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  // The cells without a value are the flats fallen dry: the row of their colour says so.
  legend->OverrideUndefinedValueText("Dry");
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);  // shares the band with the arrow legend
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  // A reference arrow below the colour legend gives the arrows' lengths a value.
  auto* arrowLegend = new CTqRefVectorOverlay();
  chart.AddOverlay(arrowLegend);
  arrowLegend->SynchronizeDisplayStyle(arrows);
  arrowLegend->SetQtyItem(100002);  // current speed
  arrowLegend->SetStackAttachedOverlays(1);
  arrowLegend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  arrowLegend->SetDataValid(1);

  const auto png = output.Path("finite-volume.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("finite-volume.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  arrows->SetVectorData(nullptr);
  isolines->SetGridData(nullptr);
  overlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("finite-volume", 45, FiniteVolumeScene);
