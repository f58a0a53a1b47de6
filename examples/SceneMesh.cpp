// The mesh scene: a flexible mesh of a harbour (triangles at sea, quadrangles
// in the harbour basin behind two breakwaters) with its bed levels, written
// as a mesh data file "harbour.grdu" and read back as a host would, shaded
// through a palette with labelled isolines, its mesh lines and its border and
// a colour legend beside the plot: "mesh.png"; its isolines exported as the
// shapefile set "harbour-isolines.shp". Then the same mesh extruded
// into five sigma layers with a salinity per 3-D element, cut along a line
// through the harbour entrance: the transect shaded in the plane of distance
// and elevation, "mesh-transect.png".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqGrduVolume2Layer.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

// The harbour in local metres: 40 x 30 cells of 100 m; land north of
// y = 2400 except the basin, two breakwaters at y = 2000 .. 2100 with the
// entrance between x = 1800 and 2300.
constexpr int kCellsX = 40;
constexpr int kCellsY = 30;
constexpr double kCell = 100.0;
// The mesh lies in UTM zone 32: local (0, 0) is this projected point.
constexpr double kEast = 520000.0;
constexpr double kNorth = 6100000.0;

bool IsLand(int j, int k) {
  const bool basin = j >= 14 && j < 28 && k >= 21 && k < 29;
  if (k >= 24 && !basin) return true;
  const bool breakwater = k == 20 && ((j >= 11 && j < 18) || (j >= 23 && j < 30));
  return breakwater;
}

bool InBasin(int j, int k) { return j >= 11 && j < 30 && k >= 20; }

// Bed level (m, negative below the datum): lower to the south, a dredged fairway into the basin.
double BedLevel(double x, double y) {
  const double fairway = 7.0 * std::exp(-std::pow((x - 2050.0) / 300.0, 2));
  return -(2.0 + 16.0 * (1.0 - y / (kCellsY * kCell)) + fairway);
}

// A host's mesh arrays: projected coordinates, bed levels, elements.
struct SMesh {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> nodesPerElement, connectivity;
};

SMesh BuildHarbour() {
  SMesh m;
  std::map<int, int> numbers;  // grid node -> 1-based mesh node
  auto node = [&](int j, int k) {
    const int key = k * (kCellsX + 1) + j;
    auto it = numbers.find(key);
    if (it != numbers.end()) return it->second;
    // Sea nodes away from the harbour are shifted a little, so the triangles vary.
    double dx = 0.0, dy = 0.0;
    if (k > 0 && k < 18 && j > 0 && j < kCellsX) {
      dx = 25.0 * std::sin(j * 1.7 + k * 0.9);
      dy = 25.0 * std::cos(j * 0.8 - k * 1.3);
    }
    const double x = j * kCell + dx, y = k * kCell + dy;
    m.x.push_back(kEast + x);
    m.y.push_back(kNorth + y);
    m.z.push_back(static_cast<float>(BedLevel(x, y)));
    return numbers[key] = static_cast<int>(m.x.size());
  };
  for (int k = 0; k < kCellsY; ++k) {
    for (int j = 0; j < kCellsX; ++j) {
      if (IsLand(j, k)) continue;
      const int a = node(j, k), b = node(j + 1, k), c = node(j + 1, k + 1), d = node(j, k + 1);
      if (InBasin(j, k)) {
        m.nodesPerElement.push_back(4);
        m.connectivity.insert(m.connectivity.end(), {a, b, c, d});
      } else if ((j + k) % 2 == 0) {
        m.nodesPerElement.insert(m.nodesPerElement.end(), {3, 3});
        m.connectivity.insert(m.connectivity.end(), {a, b, c, a, c, d});
      } else {
        m.nodesPerElement.insert(m.nodesPerElement.end(), {3, 3});
        m.connectivity.insert(m.connectivity.end(), {a, b, d, b, c, d});
      }
    }
  }
  return m;
}

bool AddStatic(GrdHeader* h, const char* name, int32_t itemType, int32_t unit, int dataType, int n,
               const void* values) {
  GrdItem* item = nullptr;
  return grdAddStaticItem(h, &item) == 0 && grdSetItemInfo(h, item, itemType, name, unit, dataType) == 0 &&
         grdSetItemAxisMesh(item, 1000, 2, n) == 0 && grdSetStaticData(h, item, values) == 0;
}

// Writes the mesh as a 2-D mesh data file: the mesh block, then node ids, x,
// y, z, codes, element ids, element types, nodes per element, connectivity.
bool WriteMeshFile(const std::string& path, const SMesh& m) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Harbour", "tqdemo", 1, 0, 1, &h) != 0 || !h) return false;
  grdSetDeleteValFloat(h, 1e-35f);
  grdSetGeoInfoUTMProj(h, "UTM-32", 9.0, 55.0, 0.0);
  const int nodes = static_cast<int>(m.x.size()), elements = static_cast<int>(m.nodesPerElement.size());
  const int32_t block[3] = {nodes, elements, 2};
  grdAddCustomBlock(h, "Mesh", 3, block);
  std::vector<int32_t> ids(static_cast<size_t>(std::max(nodes, elements)));
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  const std::vector<int32_t> codes(static_cast<size_t>(nodes), 1), types(static_cast<size_t>(elements), 21);
  bool ok = AddStatic(h, "Node id", 999, 0, XFIO_INT32, nodes, ids.data()) &&
            AddStatic(h, "X", 100183, 1000, XFIO_DOUBLE, nodes, m.x.data()) &&
            AddStatic(h, "Y", 100183, 1000, XFIO_DOUBLE, nodes, m.y.data()) &&
            AddStatic(h, "Bathymetry", 100079, 1000, XFIO_FLOAT, nodes, m.z.data()) &&
            AddStatic(h, "Code", 100370, 0, XFIO_INT32, nodes, codes.data()) &&
            AddStatic(h, "Element id", 999, 0, XFIO_INT32, elements, ids.data()) &&
            AddStatic(h, "Element type", 999, 0, XFIO_INT32, elements, types.data()) &&
            AddStatic(h, "No of nodes", 999, 0, XFIO_INT32, elements, m.nodesPerElement.data()) &&
            AddStatic(h, "Connectivity", 999, 0, XFIO_INT32, static_cast<int>(m.connectivity.size()),
                      m.connectivity.data());
  xfioFile* file = nullptr;
  ok = ok && grdFileCreate(path.c_str(), h, &file) == 0;
  if (file) grdFileClose(h, &file);
  grdHeaderDestroy(&h);
  return ok;
}

// The mesh extruded into five sigma levels from the bed to the surface: node
// (v, level) is v x 5 + level + 1; each element becomes a column of four
// prisms or hexahedra; the salinity of each 3-D element rises with depth and
// towards the open sea.
struct SLayered {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> nodesPerElement, connectivity;
  std::vector<float> salinity;
};

SLayered Extrude(const SMesh& m) {
  constexpr int kLevels = 5;
  SLayered l;
  for (size_t v = 0; v < m.x.size(); ++v) {
    for (int level = 0; level < kLevels; ++level) {
      l.x.push_back(m.x[v]);
      l.y.push_back(m.y[v]);
      l.z.push_back(m.z[v] * (1.0f - level / float(kLevels - 1)));
    }
  }
  size_t offset = 0;
  for (int count : m.nodesPerElement) {
    const int* corners = &m.connectivity[offset];
    offset += static_cast<size_t>(count);
    double cy = 0.0, cz = 0.0;
    for (int k = 0; k < count; ++k) {
      cy += m.y[static_cast<size_t>(corners[k] - 1)] / count;
      cz += m.z[static_cast<size_t>(corners[k] - 1)] / count;
    }
    for (int level = 0; level + 1 < kLevels; ++level) {
      l.nodesPerElement.push_back(2 * count);
      for (int face = 0; face < 2; ++face)
        for (int k = 0; k < count; ++k)
          l.connectivity.push_back((corners[k] - 1) * kLevels + level + face + 1);
      const double depth = -cz * (1.0 - (level + 0.5) / (kLevels - 1));
      l.salinity.push_back(static_cast<float>(24.0 + 0.4 * depth - 6.0 * (cy - kNorth) / 3000.0));
    }
  }
  return l;
}

// A chart over a world rectangle in metres with a fixed or free aspect.
void SetUpChart(CTqChart& chart, CDemoWindow& window, const CTqRectangle& area, const char* xTitle,
                const char* yTitle, const char* title, bool fixedAspect) {
  chart.Create(&window, CTqChart::E_XY_PLOT, area.x0, area.y0, area.x1, area.y1, CString("m"), CString("m"), 0,
               0);
  SetAxisTitles(chart, xTitle, yTitle);
  chart.SetTitle(CString(title));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  if (fixedAspect)
    if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
      system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
}

CTqColorLegendOverlay* AddLegend(CTqChart& chart, CTqFemGridOverlay* overlay) {
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  return legend;
}

void HarbourScene(CSceneOutput& output) {
  const SMesh harbour = BuildHarbour();
  const auto meshFile = output.Path("harbour.grdu");
  output.Report(WriteMeshFile(meshFile.string(), harbour), meshFile);
  CTqFemGridData mesh;
  if (!mesh.ReadBathymetryData(meshFile.c_str())) return output.Fail("cannot read " + meshFile.string());
  std::printf("harbour mesh: %d nodes, %d elements, %zu border edges\n",
              mesh.GetNodes(nullptr, nullptr)->size, mesh.GetElements()->size, mesh.GetBorderList()->size());

  CDemoWindow window;
  CTqChart chart;
  CTqRectangle area;
  mesh.GetDataArea(&area);
  SetUpChart(chart, window, area, "Easting", "Northing", "Bed level of a harbour on a flexible mesh", true);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  auto* overlay = new CTqFemGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&mesh);
  // Bed levels below the datum, classes every 2 m from -24 m to -2 m: limits at round values, the
  // deepest darkest. The highest bed, in the basin, lies above -4 m: the highest class says
  // "Above -4". The colours run from pale yellow over green and blue-green to deep blue, so that
  // neighbouring classes differ in hue as well as in lightness and a reader tells a depth by its
  // colour.
  COLORREF depths[] = {RGB(255, 255, 217), RGB(237, 248, 177), RGB(199, 233, 180), RGB(127, 205, 187),
                       RGB(65, 182, 196),  RGB(29, 145, 192),  RGB(34, 94, 168),   RGB(37, 52, 148)};
  overlay->CreatePalette(depths, 8, 11, 0, -24.0, -2.0);
  overlay->GetCurrentPalette()->SetTitle("Bed level (m)");
  OpenTopClass(overlay->GetCurrentPalette(), 0.0f);
  overlay->EnableElementMesh(1);
  overlay->SetLineColor(CTqIMapOverlay::Mesh, RGB(150, 150, 150));
  overlay->SetLineThickness(CTqIMapOverlay::Mesh, 0.05f);
  overlay->SetLineColor(CTqIMapOverlay::Border, RGB(90, 60, 20));
  overlay->SetLineThickness(CTqIMapOverlay::Border, 0.5f);
  // The grid lines would cross the isoline labels.
  chart.SetDrawGrid(0);
  CTqFemGridOverlay* isolines = AddIsolineOverlay(chart, &mesh, overlay);
  isolines->SetIsolineLabelSlots(6, 5);
  AddLegend(chart, overlay)->SetDrawDeleteValue(0);  // every node has a level
  const auto png = output.Path("mesh.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("mesh.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  // The isolines at the palette's class values as a shapefile set in the
  // mesh's coordinates; the isoline overlay is the host's to delete.
  {
    std::unique_ptr<CTqIsolineOverlay> isolines(overlay->CreateIsolineOverlay());
    CTqPalette* palette = overlay->GetCurrentPalette();
    const std::vector<float> levels(palette->GetValues(), palette->GetValues() + palette->GetColorCount());
    isolines->CreateIsolines(area, levels);
    isolines->ConnectIsolines();
    const auto shp = output.Path("harbour-isolines.shp");
    isolines->WriteShapeFile(CString(shp.c_str()));
    output.Report(std::filesystem::exists(shp), shp);
  }
  isolines->SetGridData(nullptr);
  overlay->SetGridData(nullptr);

  // The transect: from the open sea in the south-west through the entrance into the basin.
  SLayered layered = Extrude(harbour);
  CTqGrduVolume2Layer volume(true);
  volume.SetNodesAndElements(
      static_cast<int>(layered.x.size()), static_cast<int>(layered.nodesPerElement.size()), layered.x.data(),
      layered.y.data(), layered.z.data(), layered.nodesPerElement.data(), layered.connectivity.data());
  volume.AddItem(layered.salinity.data());
  std::vector<CTqPoint> line = {
      {kEast + 500, kNorth + 300}, {kEast + 2050, kNorth + 1500}, {kEast + 2050, kNorth + 2750}};
  volume.ExtractTransect(line);
  const int nodes = volume.GetLayerNodeCount(), elements = volume.GetLayerElementCount();
  if (elements == 0) return output.Fail("the transect crossed no column");
  // The section's values sit on its quadrangles, a row of them per layer. A node takes the mean of
  // the quadrangles in the rows above and below it within 50 m along the transect, each by its
  // length inside that stretch: where the line grazes a mesh node and cuts an element over a few
  // metres only, that element counts no more than it is long, and the section has no seam there.
  constexpr double kStretch = 50.0;
  const double* distance = volume.GetLayerNodeX();
  const float* values = volume.GetLayerItem(0);
  const int* ids = volume.GetLayerElementNodeID();
  // The nodes of a vertical follow each other from the top: each node's level in its vertical.
  std::vector<int> level(static_cast<size_t>(nodes), 0);
  for (int i = 1; i < nodes; ++i)
    if (distance[i] == distance[i - 1]) level[static_cast<size_t>(i)] = level[static_cast<size_t>(i - 1)] + 1;
  std::vector<double> sum(static_cast<size_t>(nodes), 0.0), length(static_cast<size_t>(nodes), 0.0);
  for (int e = 0; e < elements; ++e) {
    // Every quadrangle lists its upper left, lower left, lower right and upper right node.
    const int upperLeft = ids[4 * e] - 1, lowerRight = ids[4 * e + 2] - 1;
    const int row = level[static_cast<size_t>(upperLeft)];
    for (int i = 0; i < nodes; ++i) {
      const size_t n = static_cast<size_t>(i);
      if (level[n] != row && level[n] != row + 1) continue;
      const double inside = std::min(distance[lowerRight], distance[i] + kStretch) -
                            std::max(distance[upperLeft], distance[i] - kStretch);
      if (inside <= 0.0) continue;
      sum[n] += inside * values[e];
      length[n] += inside;
    }
  }
  std::vector<float> nodeValues(static_cast<size_t>(nodes));
  for (size_t i = 0; i < nodeValues.size(); ++i)
    nodeValues[i] = length[i] > 0.0 ? static_cast<float>(sum[i] / length[i]) : 1e-35f;
  CTqFemGridData section;
  section.CreateNodesAndElements(nodes, elements, volume.GetLayerNodeX(), volume.GetLayerNodeY(),
                                 nodeValues.data(), volume.GetLayerElementNode(),
                                 volume.GetLayerElementNodeID());
  std::printf("transect: %d nodes, %d quadrangles\n", nodes, elements);

  CDemoWindow sectionWindow;
  CTqChart sectionChart;
  section.GetDataArea(&area);
  // The section is some 3 km long and 17 m deep: drawn at one scale it would be a hair. Its heights
  // are drawn kExaggeration times the scale of its distances, a ratio the plot keeps on every
  // device and the title states, so that no slope is read at face value.
  constexpr double kExaggeration = 100.0;
  char sectionTitle[96];
  std::snprintf(sectionTitle, sizeof sectionTitle,
                "Salinity along a harbour transect, vertical exaggeration %.0f:1", kExaggeration);
  SetUpChart(sectionChart, sectionWindow, area, "Distance along the transect", "Elevation", sectionTitle,
             false);
  if (CTqCoordinateSystem* system = sectionChart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, kExaggeration);
  auto* sectionOverlay = new CTqFemGridOverlay();
  sectionChart.AddOverlay(sectionOverlay);
  sectionOverlay->SetGridData(&section);
  sectionOverlay->CreatePalette(CTqZOverlay::Rainbow, 8, 0, 20.0, 28.0);
  sectionOverlay->GetCurrentPalette()->SetTitle("Salinity (PSU)");
  // The saltiest water, near the bed at sea, passes 28 PSU: the highest class says "Above 27".
  OpenTopClass(sectionOverlay->GetCurrentPalette(), 40.0f);
  // No mesh lines: the section's quadrangle sides stand wherever the line crosses an element side,
  // crowding into grey bars where it crosses many close together, and say nothing about salinity.
  sectionChart.SetDrawGrid(0);
  CTqFemGridOverlay* sectionIsolines = AddIsolineOverlay(sectionChart, &section, sectionOverlay);
  // 6 by 4 label slots, about square on this long section: a line repeats its label about every
  // other slot, and the default 11 by 11 slots, flat on this plot, put five "24" along one line;
  // 8 by 4 put a repeated "25" at the left end, its ground over the plot's frame.
  sectionIsolines->SetIsolineLabelSlots(5, 3);
  // The section's white is the ground under the bed: no part of the section, no missing value.
  AddLegend(sectionChart, sectionOverlay)->OverrideUndefinedValueText("Below the bed");
  const auto sectionPng = output.Path("mesh-transect.png");
  output.Report(WritePng(sectionChart, sectionPng), sectionPng);
  const auto sectionPdf = output.Path("mesh-transect.pdf");
  output.Report(WritePdf(sectionChart, sectionPdf), sectionPdf);
  sectionIsolines->SetGridData(nullptr);
  sectionOverlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("mesh", 40, HarbourScene);
