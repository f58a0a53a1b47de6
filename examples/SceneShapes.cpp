// The shapefile layers scene: the land (a polygon), a coastline and a breakwater (polylines) and a
// layer of zones in the sea (polygons), written through shapelib as a GIS would hand them over
// (geometry, index, attribute table and projection file) and then read back as a host reads
// them: each layer labelled from its "NAME" column, the harbour highlighted, the coastline
// labelled along its straightest stretch (a straight beach), a symbol legend for the layers:
// "shapes.png" and "shapes.pdf".
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using namespace tqdemo;

// The features' origin in UTM zone 32 metres; their coordinates below are kilometres from it.
constexpr double kWest = 500000.0, kSouth = 6100000.0;
// The land reaches from kMapWest to kMapEast and up to kMapNorth; with 5 km of sea below the
// zones the map is 30 km by 27.5 km, a shape that fills a landscape A5 page beside the legend at
// one scale on both axes.
constexpr double kMapWest = 0.0, kMapEast = 30.0, kMapNorth = 24.5;

struct Feature {
  const char* name;
  std::vector<double> x, y;  // relative to the south-west corner, kilometres
};

// The shore: land to the north of it. A polyline's label lies along its
// straightest stretch with its foot on the line, so the shore has a straight
// beach, level from 13 to 20 km, where "North Shore" lies without the line
// crossing it.
double Shore(double xKm) {
  const double curve = 14.0 + 1.6 * std::sin(xKm / 4.0) + 0.7 * std::sin(xKm / 1.3), beach = 13.0;
  // How much of the curve shows: none along the beach, all from 2 km beyond it.
  const double t = std::clamp(std::max(13.0 - xKm, xKm - 20.0) / 2.0, 0.0, 1.0);
  return beach + (curve - beach) * t * t * (3.0 - 2.0 * t);
}

// The shore's vertices from west to east, every 250 m.
Feature ShoreLine(const char* name) {
  Feature shore{name, {}, {}};
  for (double x = kMapWest; x <= kMapEast; x += 0.25) {
    shore.x.push_back(x);
    shore.y.push_back(Shore(x));
  }
  return shore;
}

// The breakwater lies off the shore and parallel to its straight stretch east of the beach, so its
// label, laid along it with its foot on the line as the shore's, stands clear above it; along a
// sloping line the turned letters would come down onto the line.
std::vector<Feature> Coastline() {
  Feature breakwater{"Breakwater", {22.5, 28.0}, {9.5, 9.5}};
  return {ShoreLine("North Shore"), breakwater};
}

// The land: the shore closed along the map's north edge.
std::vector<Feature> Land() {
  Feature land = ShoreLine("Mainland");
  land.x.insert(land.x.end(), {kMapEast, kMapWest, land.x.front()});
  land.y.insert(land.y.end(), {kMapNorth, kMapNorth, land.y.front()});
  return {land};
}

std::vector<Feature> Zones() {
  return {
      {"Harbour", {3.0, 3.0, 9.0, 9.0, 3.0}, {9.6, 14.4, 14.4, 9.6, 9.6}},
      {"Nature reserve", {13.0, 12.0, 18.5, 20.0, 17.0, 13.0}, {3.0, 9.5, 11.0, 6.0, 2.5, 3.0}},
      {"Mussel farm", {22.0, 22.0, 28.5, 28.5, 22.0}, {2.0, 6.0, 6.0, 2.0, 2.0}},
      {"Dredged channel", {1.0, 1.0, 11.0, 11.0, 1.0}, {4.5, 7.0, 7.0, 4.5, 4.5}},
  };
}

// One shapefile set of features with their names: base.shp, .shx, .dbf and .prj.
bool WriteLayer(const std::string& base, int type, const std::vector<Feature>& features) {
  SHPHandle shp = SHPCreate((base + ".shp").c_str(), type);
  DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
  bool ok = shp && dbf && DBFAddField(dbf, "NAME", FTString, 24, 0) == 0;
  for (size_t i = 0; ok && i < features.size(); ++i) {
    std::vector<double> x, y;
    for (double v : features[i].x) x.push_back(kWest + 1000.0 * v);
    for (double v : features[i].y) y.push_back(kSouth + 1000.0 * v);
    SHPObject* object = SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    ok = SHPWriteObject(shp, -1, object) >= 0 &&
         DBFWriteStringAttribute(dbf, static_cast<int>(i), 0, features[i].name);
    SHPDestroyObject(object);
  }
  if (shp) SHPClose(shp);
  if (dbf) DBFClose(dbf);
  FILE* prj = std::fopen((base + ".prj").c_str(), "w");
  ok = ok && prj && std::fputs(CTqMapProjection("UTM-32").GetProjectionString(), prj) >= 0;
  if (prj) std::fclose(prj);
  return ok;
}

void ShapesScene(CSceneOutput& output) {
  const std::string landBase = output.Path("land").string(), coastBase = output.Path("coastline").string(),
                    zonesBase = output.Path("zones").string();
  output.Report(WriteLayer(landBase, SHPT_POLYGON, Land()), landBase + ".shp");
  output.Report(WriteLayer(coastBase, SHPT_ARC, Coastline()), coastBase + ".shp");
  output.Report(WriteLayer(zonesBase, SHPT_POLYGON, Zones()), zonesBase + ".shp");

  // Read as a host does: the chart's projection as geo origin, one attribute column for the labels.
  CTqShapeGUIData land, coast, zones;
  for (CTqShapeGUIData* data : {&land, &coast, &zones}) data->SetGeoOrigin("UTM-32", 9.0, 55.0, 0.0);
  for (const auto& [data, base] : {std::pair{&land, landBase}, {&coast, coastBase}, {&zones, zonesBase}})
    if (!data->ReadShapeAndDbfFile((base + ".shp").c_str(), "NAME"))
      return output.Fail("cannot read " + base + ".shp");

  // The samples of the legend's areas: a patch of each area as the map draws it, filled or
  // outlined (the legend's point samples are two small symbols and its line samples a line, which
  // would read as a dotted line or a border). They outlive the chart.
  const COLORREF landColour = RGB(214, 200, 160), zoneColour = RGB(0, 110, 60);
  CTqEnhancedMetafile landSample, highlightSample, zoneSample;
  const auto patch = [](COLORREF fill, COLORREF outline, bool filled) {
    return [=](CDC& dc) {
      CPen pen(PS_SOLID, 4, outline);
      CBrush brush(fill);
      CPen* oldPen = dc.SelectObject(&pen);
      CGdiObject* oldBrush =
          filled ? dc.SelectObject(static_cast<CGdiObject*>(&brush)) : dc.SelectStockObject(NULL_BRUSH);
      dc.Rectangle(8, 8, kSampleWidth - 8, kSampleHeight - 8);
      dc.SelectObject(oldPen);
      dc.SelectObject(oldBrush);
    };
  };
  if (!RecordLegendSample(landSample, patch(landColour, landColour, true)) ||
      !RecordLegendSample(highlightSample, patch(RGB(255, 0, 0), zoneColour, true)) ||
      !RecordLegendSample(zoneSample, patch(zoneColour, zoneColour, false)))
    return output.Fail("cannot record the legend's samples");

  // The map over the layers' extent, in the chart's eastings and northings as read, with open
  // sea below the southernmost zone.
  CTqRectangle area, layerArea;
  land.GetDataArea(area);
  for (CTqShapeGUIData* data : {&coast, &zones}) {
    data->GetDataArea(layerArea);
    area.Set(std::min(area.x0, layerArea.x0), std::min(area.y0, layerArea.y0), std::max(area.x1, layerArea.x1),
             std::max(area.y1, layerArea.y1));
  }
  const double sea = 5000.0;  // metres
  CDemoWindow window;
  CTqChart chart;
  // The texts given to Create are the axes' units.
  chart.Create(&window, CTqChart::E_XY_PLOT, area.x0, area.y0 - sea, area.x1, area.y1, CString("km"), CString("km"),
               0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.SetTitle(CString("Zones and coastline read from shapefiles"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  chart.SetSpatialDataUnits(1000, 1000);
  chart.SetSpatialDisplayUnits(1001, 1001);  // the axes in kilometres of UTM zone 32
  SetAxisTitles(chart, "Easting", "Northing");

  // The land: filled in its colour, its name at its centre.
  auto* landLayer = new CTqShapeOverlay(0.3f, landColour);
  landLayer->SetOverlayTitle(CString("Land"));  // the layer's name, which the legend shows
  landLayer->GetPolygonStyle()->SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  landLayer->GetPolygonStyle()->SetTextColor(RGB(90, 70, 30));
  landLayer->GetPolygonStyle()->SetTextColorStyle(1);
  landLayer->SetShapeData(&land);
  chart.AddOverlay(landLayer);

  // The zones: outlined, labelled in dark green; the one named "Harbour" is
  // filled red, and the others are left unfilled while one is highlighted.
  auto* zoneLayer = new CTqShapeOverlay(0.3f, zoneColour);
  zoneLayer->SetOverlayTitle(CString("Zones"));
  zoneLayer->GetPolygonStyle()->SetTextColor(RGB(0, 60, 30));
  zoneLayer->GetPolygonStyle()->SetTextColorStyle(1);
  zoneLayer->ColourActiveShapes(CString("Harbour"), 1);
  zoneLayer->SetShapeData(&zones);
  chart.AddOverlay(zoneLayer);

  // The coastline and the breakwater: lines labelled in the line's colour.
  auto* coastLayer = new CTqShapeOverlay(0.4f, RGB(120, 70, 20));
  coastLayer->SetOverlayTitle(CString("Coastline"));
  coastLayer->SetShapeData(&coast);
  chart.AddOverlay(coastLayer);

  // The legend: a sample of each layer, drawn with the layer's own style, and its name.
  auto* legend = new CTqSymbolLegendOverlay("Layers", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->AddSymbol(&highlightSample, "Highlighted zone");
  legend->AddSymbol(&zoneSample, zoneLayer->GetOverlayTitle());
  legend->AddSymbol(coastLayer->GetPolylineStyle(), coastLayer->GetOverlayTitle());
  legend->AddSymbol(&landSample, landLayer->GetOverlayTitle());
  chart.AddOverlay(legend);
  legend->SetDataValid(1);

  const auto png = output.Path("shapes.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("shapes.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  landLayer->SetShapeData(nullptr);
  zoneLayer->SetShapeData(nullptr);
  coastLayer->SetShapeData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("shapes", 78, ShapesScene);
