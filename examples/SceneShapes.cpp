// The shapefile layers scene: a coastline and a breakwater (polylines) and a layer of zones in
// the sea (polygons), written through shapelib as a GIS would hand them over
// (geometry, index, attribute table and projection file) and then read back as
// a host reads them: the zones labelled from their "NAME" column with the
// harbour highlighted, the coastline labelled along its straightest stretch:
// "shapes.png" and "shapes.pdf".
#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using namespace tqdemo;

constexpr double kWest = 500000.0, kEast = 530000.0;  // UTM zone 32, metres
constexpr double kSouth = 6100000.0, kNorth = 6120000.0;

struct Feature {
  const char* name;
  std::vector<double> x, y;  // relative to the south-west corner, kilometres
};

// The shore: land to the north of it.
double Shore(double xKm) { return 14.0 + 1.6 * std::sin(xKm / 4.0) + 0.7 * std::sin(xKm / 1.3); }

std::vector<Feature> Coastline() {
  Feature coast{"North Shore", {}, {}};
  for (double x = 0.0; x <= 30.0; x += 0.25) {
    coast.x.push_back(x);
    coast.y.push_back(Shore(x));
  }
  Feature breakwater{"Breakwater", {22.5, 28.0}, {10.6, 8.2}};
  return {coast, breakwater};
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
  const std::string coastBase = output.Path("coastline").string(), zonesBase = output.Path("zones").string();
  output.Report(WriteLayer(coastBase, SHPT_ARC, Coastline()), coastBase + ".shp");
  output.Report(WriteLayer(zonesBase, SHPT_POLYGON, Zones()), zonesBase + ".shp");

  // Read as a host does: the chart's projection as geo origin, one attribute column for the labels.
  CTqShapeGUIData coast, zones;
  for (CTqShapeGUIData* data : {&coast, &zones}) data->SetGeoOrigin("UTM-32", 9.0, 55.0, 0.0);
  if (!coast.ReadShapeAndDbfFile((coastBase + ".shp").c_str(), "NAME"))
    return output.Fail("cannot read " + coastBase + ".shp");
  if (!zones.ReadShapeAndDbfFile((zonesBase + ".shp").c_str(), "NAME"))
    return output.Fail("cannot read " + zonesBase + ".shp");

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, kWest, kSouth, kEast, kNorth, CString("Easting (m)"),
               CString("Northing (m)"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.SetTitle(CString("Zones and coastline read from shapefiles, the harbour highlighted"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);

  auto* zoneLayer = new CTqShapeOverlay(0.3f, RGB(0, 110, 60));
  zoneLayer->SetOverlayTitle(CString(zones.GetFileName(0)));
  zoneLayer->GetPolygonStyle()->SetTextColor(RGB(0, 60, 30));
  zoneLayer->GetPolygonStyle()->SetTextColorStyle(1);
  zoneLayer->ColourActiveShapes(CString("Harbour"), 1);
  zoneLayer->SetShapeData(&zones);
  chart.AddOverlay(zoneLayer);

  auto* coastLayer = new CTqShapeOverlay(0.6f, RGB(120, 70, 20));
  coastLayer->SetOverlayTitle(CString(coast.GetFileName(0)));
  coastLayer->SetShapeData(&coast);
  chart.AddOverlay(coastLayer);

  const auto png = output.Path("shapes.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("shapes.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  zoneLayer->SetShapeData(nullptr);
  coastLayer->SetShapeData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("shapes", 78, ShapesScene);
