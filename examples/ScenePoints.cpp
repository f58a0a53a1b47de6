// The point scene: measurement stations in a coastal bay. The map is drawn
// from XYZ point files as a host reads them: the land as polygons whose pieces
// a connectivity column marks ("coast.xyz"), the water depth as soundings
// coloured through a palette ("soundings.xyz", with a header line of words).
// The stations come from an encrypted scatter file ("stations.exyz",
// encrypted with TqEncrypt as the suite ships such files, a name after each
// station's numbers): they are drawn as scatter points coloured by their
// depth, and annotated with their depth and position from the same file read
// as XYZ data: "stations.png" and "stations.pdf".
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "DemoScene.h"
#include "TqChart/features/TqPointFileText.h"
#include "TqChart/features/TqScatterOverlay.h"
#include "TqChart/features/TqXYZOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqEncrypt/TqEncrypt.h"

namespace {

using namespace tqdemo;

// The bay in UTM zone 32 metres: 12 km east-west, 8 km north-south.
constexpr double kWest = 500000.0, kSouth = 6100000.0, kWidthM = 12000.0, kHeightM = 8000.0;
constexpr double kSpacing = 400.0;  // between soundings

// Water depth (m, positive down) at a point; zero or less is land.
double Depth(double x, double y) {
  const double fx = (x - kWest) / kWidthM, fy = (y - kSouth) / kHeightM;
  // Land along the north and east, a channel running in from the south-west.
  const double shore = 0.75 - 0.25 * fx + 0.08 * std::sin(9.0 * fx);
  const double channel = std::exp(-std::pow((fy - 0.45 * fx - 0.15) / 0.12, 2));
  return 22.0 * (shore - fy) + 9.0 * channel * (shore - fy > 0 ? 1 : 0) + 1.5 * std::sin(7.0 * fx) - 0.8;
}

struct SStation {
  double x, y;
  const char* name;
};
const SStation kStations[] = {
    {kWest + 1500, kSouth + 1200, "Buoy North Channel"}, {kWest + 6200, kSouth + 2100, "Pier Head"},
    {kWest + 2800, kSouth + 4300, "Mussel Bank"},        {kWest + 8600, kSouth + 900, "Outer Mark"},
    {kWest + 7400, kSouth + 3700, "Harbour Entrance"},
};

// Whether a sounding would lie under a station's annotation block (right of
// the station, three lines high): those are left out so the text stays readable.
bool UnderAnnotation(double x, double y) {
  for (const SStation& s : kStations)
    if (x > s.x - 300 && x < s.x + 2700 && std::fabs(y - s.y) < 450) return true;
  return false;
}

bool WriteSoundings(const std::string& path) {
  std::ofstream out(path);
  out << "Easting Northing Depth\n";  // a header line, as survey exports have
  char line[96];
  for (double y = kSouth + kSpacing / 2; y < kSouth + kHeightM; y += kSpacing)
    for (double x = kWest + kSpacing / 2; x < kWest + kWidthM; x += kSpacing) {
      const double d = Depth(x, y);
      if (d <= 0 || UnderAnnotation(x, y)) continue;
      std::snprintf(line, sizeof line, "%.1f %.1f %.2f\n", x, y, d);
      out << line;
    }
  return bool(out);
}

// The land as one polygon per piece: connectivity 1 opens it, 0 closes it.
// The coastline follows the zero depth line column by column.
bool WriteCoast(const std::string& path) {
  std::ofstream out(path);
  char line[96];
  const double north = kSouth + kHeightM + 500;
  std::snprintf(line, sizeof line, "%.1f %.1f 1\n", kWest - 500, north);
  out << line;
  for (double x = kWest - 500; x <= kWest + kWidthM + 500; x += 100) {
    double y = kSouth - 500;
    while (y < north && Depth(x, y) > 0) y += 20;
    std::snprintf(line, sizeof line, "%.1f %.1f 2\n", x, y);
    out << line;
  }
  std::snprintf(line, sizeof line, "%.1f %.1f 0\n", kWest + kWidthM + 500, north);
  out << line;
  // An island in the bay.
  const double cx = kWest + 3800, cy = kSouth + 2700;
  for (int i = 0; i <= 24; ++i) {
    const double a = 2 * M_PI * i / 24;
    const double r = 420 + 90 * std::sin(3 * a);
    std::snprintf(line, sizeof line, "%.1f %.1f %d\n", cx + 1.4 * r * std::cos(a), cy + r * std::sin(a),
                  i == 0    ? 1
                  : i == 24 ? 0
                            : 2);
    out << line;
  }
  return bool(out);
}

// "x y depth name" lines, encrypted with the point-file password.
bool WriteStations(const std::string& path) {
  std::string text;
  char line[128];
  for (const SStation& s : kStations) {
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %s\n", s.x, s.y, Depth(s.x, s.y), s.name);
    text += line;
  }
  CTqEncrypt encrypt;
  return encrypt.EncryptText(path.c_str(), CTqPointFilePassword::Get(), text.data(), int(text.size())) == 0;
}

void PointScene(CSceneOutput& output) {
  const auto coastFile = output.Path("coast.xyz"), soundingFile = output.Path("soundings.xyz"),
             stationFile = output.Path("stations.exyz");
  output.Report(WriteCoast(coastFile.string()), coastFile);
  output.Report(WriteSoundings(soundingFile.string()), soundingFile);
  output.Report(WriteStations(stationFile.string()), stationFile);

  // Readers return 1 when read; the encrypted file is told apart by its bytes.
  CTqXYZData coast, soundings, stationValues;
  CTqScatterData stations;
  if (!coast.ReadXYZfromTextFile(coastFile.c_str()) || !soundings.ReadXYZfromTextFile(soundingFile.c_str()) ||
      !stations.ReadXYZfromTextFile(stationFile.c_str()) ||
      !stationValues.ReadXYZfromTextFile(stationFile.c_str()))
    return output.Fail("cannot read the point files");

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, kWest, kSouth, kWest + kWidthM, kSouth + kHeightM,
               CString("Easting [m]"), CString("Northing [m]"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.SetTitle(CString("Measurement stations in the bay"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the annotations read better without grid lines behind them

  // Soundings: small circles coloured by depth.
  auto* depth = new CTqXYZOverlay();
  chart.AddOverlay(depth);
  depth->SetData(&soundings);
  depth->CreatePalette(CTqZOverlay::Light2DarkBlue, 8, 1, 0.0, 32.0);
  depth->GetCurrentPalette()->SetTitle("Water depth (m)");
  depth->GetPointStyle()->SetPointType(CTqChartDef::E_CIRCLE);
  depth->GetPointStyle()->SetSizeIn_mm(1.4f);
  depth->GetPointStyle()->SetColor(RGB(120, 140, 170));

  // Land: filled polygons, no symbols.
  auto* land = new CTqXYZOverlay();
  chart.AddOverlay(land);
  land->SetData(&coast);
  land->SetFileColumnOrder(CTqXYZOverlay::E_XYC);
  land->SetPolygonMode(1);
  land->GetPointStyle()->SetDisplayOn(0);
  CTqSegmentPresentation* shore = land->GetLineStyle();
  shore->SetDisplayOn(1);
  shore->SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  shore->SetColor(RGB(214, 200, 160));

  // Stations: squares coloured by their depth, framed in red.
  auto* marks = new CTqScatterOverlay();
  chart.AddOverlay(marks);
  marks->SetScatterData(&stations);
  marks->CreatePalette(CTqZOverlay::Light2DarkBlue, 8, 1, 0.0, 32.0);
  marks->SetDisplayType(CTqScatterOverlay::E_FRAME_POINTS);
  marks->GetPointStyle()->SetSizeIn_mm(2.5f);
  marks->GetPointStyle()->SetColor(RGB(200, 0, 0));

  // The same stations read as XYZ data (a name is no number and is left out):
  // their depth and position beside them.
  auto* values = new CTqXYZOverlay();
  chart.AddOverlay(values);
  values->SetData(&stationValues);
  values->EnablePalette(0);
  values->GetPointStyle()->SetPointType(CTqChartDef::E_CROSS);
  values->GetPointStyle()->SetSizeIn_mm(2.5f);
  values->GetPointStyle()->SetColor(RGB(200, 0, 0));
  values->SetAnnotationParameters(CTqXYZOverlay::E_ANNOTATION_LABEL_VALUE, 1,
                                  CTqXYZOverlay::E_ANNOTATION_ALIGNED, CTqChart::E_TEXTLIST_CENTER,
                                  RGB(0, 0, 0));
  values->SetAnnotations({CTqXYZOverlay::CAnnotation("", "Depth", 2),
                          CTqXYZOverlay::CAnnotation("", "East", 0),
                          CTqXYZOverlay::CAnnotation("", "North", 1)});

  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(depth->GetCurrentPalette());
  chart.AddOverlay(legend);
  legend->SetDataValid(1);

  const auto png = output.Path("stations.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("stations.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  // The chart deletes its overlays; they let go of the data first.
  depth->SetData(nullptr);
  land->SetData(nullptr);
  marks->SetScatterData(nullptr);
  values->SetData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("points", 55, PointScene);
