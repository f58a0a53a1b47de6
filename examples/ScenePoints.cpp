// The point scene: measurement stations in a coastal bay. The map is drawn
// from XYZ point files as a host reads them: the land as polygons whose pieces
// a connectivity column marks ("coast.xyz"), the water depth as soundings
// coloured through a palette ("soundings.xyz", with a header line of words).
// The stations come from an encrypted scatter file ("stations.exyz",
// encrypted with TqEncrypt as the suite ships such files, a name after each
// station's numbers): they are drawn as scatter points coloured by their
// depth and labelled with their text, the name and the depth to the
// decimetre the file holds; the same file read as XYZ data marks each with a
// cross.
// The map keeps one scale on both axes; a colour legend and a symbol legend
// explain it: "stations.png" and "stations.pdf".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/features/TqPointFileText.h"
#include "TqChart/features/TqScatterOverlay.h"
#include "TqChart/features/TqXYZOverlay.h"
#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "TqEncrypt/TqEncrypt.h"

namespace {

using namespace tqdemo;

// The bay in UTM zone 32 metres: 12 km east-west, 11 km north-south, a shape
// that fills a landscape A5 page beside the legends at one scale on both axes.
constexpr double kWest = 500000.0, kSouth = 6100000.0, kWidthM = 12000.0, kHeightM = 11000.0;
constexpr double kSpacing = 400.0;   // between soundings
constexpr double kDepthClass = 3.0;  // the depth classes' width, metres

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
// Each station's annotation runs from the station to the east, so the
// stations keep room for it from the map's east edge and from each other.
const SStation kStations[] = {
    {kWest + 1500, kSouth + 1200, "Buoy North Channel"}, {kWest + 6200, kSouth + 2100, "Pier Head"},
    {kWest + 1200, kSouth + 4300, "Mussel Bank"},        {kWest + 7800, kSouth + 700, "Outer Mark"},
    {kWest + 7400, kSouth + 3700, "Harbour Entrance"},
};

// The land as one polygon per piece: the mainland north of the zero depth line,
// which it follows column by column, and an island in the bay.
std::vector<CTqPolygon> LandPieces() {
  std::vector<CTqPolygon> pieces(2);
  CTqPolygon& mainland = pieces[0];
  const double north = kSouth + kHeightM + 500;
  mainland.AddPoint(CTqPoint(kWest - 500, north));
  for (double x = kWest - 500; x <= kWest + kWidthM + 500; x += 100) {
    double y = kSouth - 500;
    while (y < north && Depth(x, y) > 0) y += 20;
    mainland.AddPoint(CTqPoint(x, y));
  }
  mainland.AddPoint(CTqPoint(kWest + kWidthM + 500, north));
  const double cx = kWest + 3800, cy = kSouth + 2700;
  for (int i = 0; i <= 24; ++i) {
    const double a = 2 * M_PI * i / 24;
    const double r = 420 + 90 * std::sin(3 * a);
    pieces[1].AddPoint(CTqPoint(cx + 1.4 * r * std::cos(a), cy + r * std::sin(a)));
  }
  return pieces;
}

bool OnLand(const std::vector<CTqPolygon>& land, double x, double y) {
  return std::any_of(land.begin(), land.end(), [&](const CTqPolygon& piece) { return piece.IsInside(x, y); });
}

// The distance in pixels from (x, y) to the nearest edge of a polygon given in pixels.
double PixelDistance(const std::vector<CTqPoint>& outline, double x, double y) {
  double nearest = HUGE_VAL;
  for (size_t i = 0; i + 1 < outline.size(); ++i) {
    const CTqPoint &a = outline[i], &b = outline[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
  }
  return nearest;
}

// Leaves out the soundings whose circle would reach the land or lie under the
// stations' labels, as they are drawn on each device: a chart shows no sounding
// half under the coast and leaves its soundings out under its texts, and the
// circles and texts are larger against the map on a printed page than on the
// screen, so the room is measured where they are drawn. Added to the chart
// before the soundings, it draws nothing itself: it fills the soundings shown
// from all of them, leaving out each one whose circle would touch the land, a
// station's square or its text, or come within kClearMm of them (kShoreClearMm
// of the land). The room to the land is that between the inks, in the device's
// units: the land's outline (shoreMm wide) reaches half its width beyond the
// polygon, and the circle as far as the device draws it.
class CSoundingsClearOfLabelsAndLand : public CTqOverlay {
 public:
  CSoundingsClearOfLabelsAndLand(CTqXYZData* all, CTqXYZData* shown, CTqScatterData* stations,
                                 const std::vector<CTqPolygon>* land, float stationMm, float soundingMm,
                                 float shoreMm)
      : CTqOverlay("Soundings clear of labels and land"),
        m_all(all),
        m_shown(shown),
        m_stations(stations),
        m_land(land),
        m_stationMm(stationMm),
        m_soundingMm(soundingMm),
        m_shoreMm(shoreMm) {
    SetDataValid(1);
  }
  void Draw(CDC* dc) override {
    static constexpr float kClearMm = 0.25f;      // between a text or a square and the nearest sounding
    static constexpr float kShoreClearMm = 0.5f;  // between the land's ink and the nearest sounding's
    static constexpr float kOutlineMm = 0.2f;     // the width of a symbol's outline, as the overlays draw it
    const auto pixels = [&](float mm) {
      return HiMetric2DevPoints(dc, static_cast<int>(mm * 100.0f + 0.5f));
    };
    // The boxes in device pixels: each station's square and its text. The scatter overlay
    // writes the text from the station's row, a third of the text's height below it as its
    // baseline, after as many blanks as the square is wide.
    std::vector<CRect> boxes;
    SelectCurrentFontIntoDC(dc);
    TEXTMETRICA metrics{};
    dc->GetTextMetrics(&metrics);
    const CString blanks = mm2WhiteSpaces(dc, m_stationMm);
    for (CTqPointWrapper* station : *m_stations->GetPointList()) {
      int px = 0, py = 0;
      GetPixels(station->X(), station->Y(), &px, &py);
      const int half = pixels(m_stationMm), baseline = py + metrics.tmHeight / 3;
      boxes.emplace_back(px - half, py - half, px + half, py + half);
      const int from = px + dc->GetTextExtent(blanks).cx,
                to = px + dc->GetTextExtent(blanks + station->Text()).cx;
      boxes.emplace_back(from, baseline - metrics.tmAscent, to, baseline + metrics.tmDescent);
    }
    SelectCurrentFontOutOfDC(dc);
    // The land's outlines in device pixels.
    std::vector<std::vector<CTqPoint>> outlines;
    for (const CTqPolygon& piece : *m_land) {
      std::vector<CTqPoint>& outline = outlines.emplace_back();
      for (LONG i = 0; i <= piece.GetCount(); ++i) {
        int px = 0, py = 0;
        GetPixels(piece[i % piece.GetCount()].x, piece[i % piece.GetCount()].y, &px, &py);
        outline.emplace_back(px, py);
      }
    }
    // In device units: the circle as drawn (its outline lies inside its radius, its fill up to half a
    // unit off its centre: the radius and the outline's width hold both), half the land's outline,
    // and the room between them.
    const int reach = pixels(m_soundingMm + kClearMm);
    const double perMm = HiMetric2DevPoints(dc, 10000) / 100.0;
    const double shoreReach =
        pixels(m_soundingMm) + pixels(kOutlineMm) + pixels(m_shoreMm) / 2.0 + kShoreClearMm * perMm;
    std::vector<CTqZCPoint>& shown = *m_shown->GetData();
    shown.clear();
    for (const CTqZCPoint& p : *m_all->GetData()) {
      int px = 0, py = 0;
      GetPixels(p.x, p.y, &px, &py);
      const bool under = std::any_of(boxes.begin(), boxes.end(), [&](const CRect& b) {
        return px > b.left - reach && px < b.right + reach && py > b.top - reach && py < b.bottom + reach;
      });
      const bool ashore = OnLand(*m_land, p.x, p.y) ||
                          std::any_of(outlines.begin(), outlines.end(), [&](const std::vector<CTqPoint>& o) {
                            return PixelDistance(o, px, py) < shoreReach;
                          });
      if (!under && !ashore) shown.push_back(p);
    }
  }

 private:
  CTqXYZData* m_all;
  CTqXYZData* m_shown;
  CTqScatterData* m_stations;
  const std::vector<CTqPolygon>* m_land;
  float m_stationMm, m_soundingMm, m_shoreMm;
};

// The soundings on a regular grid over the water, none on land.
bool WriteSoundings(const std::string& path, const std::vector<CTqPolygon>& land) {
  std::ofstream out(path);
  out << "Easting Northing Depth\n";  // a header line, as survey exports have
  char line[96];
  for (double y = kSouth + kSpacing / 2; y < kSouth + kHeightM; y += kSpacing)
    for (double x = kWest + kSpacing / 2; x < kWest + kWidthM; x += kSpacing) {
      const double d = Depth(x, y);
      if (d <= 0 || OnLand(land, x, y)) continue;
      std::snprintf(line, sizeof line, "%.1f %.1f %.2f\n", x, y, d);
      out << line;
    }
  return bool(out);
}

// The land as one polygon per piece: connectivity 1 opens it, 0 closes it.
bool WriteCoast(const std::string& path, const std::vector<CTqPolygon>& land) {
  std::ofstream out(path);
  char line[96];
  for (const CTqPolygon& piece : land)
    for (LONG i = 0; i < piece.GetCount(); ++i) {
      std::snprintf(line, sizeof line, "%.1f %.1f %d\n", piece[i].x, piece[i].y,
                    i == 0                      ? 1
                    : i == piece.GetCount() - 1 ? 0
                                                : 2);
      out << line;
    }
  return bool(out);
}

// "x y depth text" lines, encrypted with the point-file password. The text is the station's name
// and its depth as the file holds it, to the decimetre.
bool WriteStations(const std::string& path) {
  std::string text;
  char line[128];
  for (const SStation& s : kStations) {
    const double depth = Depth(s.x, s.y);
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %s, %.1f m\n", s.x, s.y, depth, s.name, depth);
    text += line;
  }
  CTqEncrypt encrypt;
  return encrypt.EncryptText(path.c_str(), CTqPointFilePassword::Get(), text.data(), int(text.size())) == 0;
}

void PointScene(CSceneOutput& output) {
  const auto coastFile = output.Path("coast.xyz"), soundingFile = output.Path("soundings.xyz"),
             stationFile = output.Path("stations.exyz");
  const std::vector<CTqPolygon> landPieces = LandPieces();
  output.Report(WriteCoast(coastFile.string(), landPieces), coastFile);
  output.Report(WriteSoundings(soundingFile.string(), landPieces), soundingFile);
  output.Report(WriteStations(stationFile.string()), stationFile);

  // Readers return 1 when read; the encrypted file is told apart by its bytes.
  CTqXYZData coast, soundings, stationValues;
  CTqScatterData stations;
  if (!coast.ReadXYZfromTextFile(coastFile.c_str()) || !soundings.ReadXYZfromTextFile(soundingFile.c_str()) ||
      !stations.ReadXYZfromTextFile(stationFile.c_str()) ||
      !stationValues.ReadXYZfromTextFile(stationFile.c_str()))
    return output.Fail("cannot read the point files");

  // The station symbol: a square of the depth's colour framed in red, under a red cross.
  const COLORREF landColour = RGB(214, 200, 160), stationColour = RGB(200, 0, 0);
  constexpr float kStationMm = 2.5f, kSoundingMm = 1.4f, kShoreMm = 0.5f;

  CDemoWindow window;
  CTqChart chart;
  // The texts given to Create are the axes' units; the titles follow below.
  chart.Create(&window, CTqChart::E_XY_PLOT, kWest, kSouth, kWest + kWidthM, kSouth + kHeightM, CString("km"),
               CString("km"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  // A map: one scale on both axes.
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  chart.SetTitle(CString("Measurement stations in the bay"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the annotations read better without grid lines behind them
  chart.SetSpatialDataUnits(1000, 1000);
  chart.SetSpatialDisplayUnits(1001, 1001);  // the axes in kilometres of UTM zone 32
  SetAxisTitles(chart, "Easting", "Northing");

  // Depth classes of kDepthClass metres from the surface down to the deepest
  // sounding: the last class holds it, so no class of the legend is empty.
  double shallowest = 0, deepest = 0;
  soundings.GetZextreme(shallowest, deepest);
  const int classes = std::max(1, int(std::ceil(deepest / kDepthClass)));

  // Soundings: small circles coloured by depth, those reaching the land or under the stations'
  // labels left out.
  CTqXYZData shownSoundings = soundings;
  chart.AddOverlay(new CSoundingsClearOfLabelsAndLand(&soundings, &shownSoundings, &stations, &landPieces,
                                                      kStationMm, kSoundingMm, kShoreMm));
  auto* depth = new CTqXYZOverlay();
  chart.AddOverlay(depth);
  depth->SetData(&shownSoundings);
  depth->CreatePalette(CTqZOverlay::Light2DarkBlue, classes, 1, 0.0, classes * kDepthClass);
  depth->GetCurrentPalette()->SetTitle("Water depth (m)");
  depth->GetPointStyle()->SetPointType(CTqChartDef::E_CIRCLE);
  depth->GetPointStyle()->SetSizeIn_mm(kSoundingMm);
  depth->GetPointStyle()->SetColor(RGB(120, 140, 170));

  // Land: filled polygons, no symbols. The line style draws the polygons: it
  // must be shown, and fills them in its colour with this polygon style.
  auto* land = new CTqXYZOverlay();
  chart.AddOverlay(land);
  land->SetData(&coast);
  land->SetFileColumnOrder(CTqXYZOverlay::E_XYC);
  land->SetPolygonMode(1);
  land->GetPointStyle()->SetDisplayOn(0);
  CTqSegmentPresentation* shore = land->GetLineStyle();
  shore->SetDisplayOn(1);
  shore->SetThicknessIn_mm(kShoreMm);  // the soundings keep their room from this outline
  shore->SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_COLOR_FILLED);
  shore->SetColor(landColour);

  // Stations: squares coloured by their depth, framed in red, labelled with their text.
  auto* marks = new CTqScatterOverlay();
  chart.AddOverlay(marks);
  marks->SetScatterData(&stations);
  marks->CreatePalette(CTqZOverlay::Light2DarkBlue, classes, 1, 0.0, classes * kDepthClass);
  marks->SetDisplayType(CTqScatterOverlay::E_LABELLED_POINTS);
  marks->GetPointStyle()->SetSizeIn_mm(kStationMm);
  marks->GetPointStyle()->SetColor(stationColour);

  // The same stations read as XYZ data (the text is no number and is left out): a red cross on
  // each. Its annotations stay off: they would write the depth with six decimals over the label.
  auto* values = new CTqXYZOverlay();
  chart.AddOverlay(values);
  values->SetData(&stationValues);
  values->EnablePalette(0);
  values->GetPointStyle()->SetPointType(CTqChartDef::E_CROSS);
  values->GetPointStyle()->SetSizeIn_mm(kStationMm);
  values->GetPointStyle()->SetColor(stationColour);

  // Beside the map: the depth classes, and below them what the symbols are.
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(depth->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every sounding has a depth
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  // The legend's samples as the map draws them: the station symbol (filled with a middle depth
  // class) and a patch of land. Its point samples would show two small symbols of one colour. The
  // legend draws them only while the chart is drawn below.
  CTqEnhancedMetafile stationSample, landSample;
  const CTqPalette* depths = marks->GetCurrentPalette();
  const COLORREF middle = depths->GetColorCount() > 0 ? depths->GetRgbData()[depths->GetColorCount() / 2] : 0;
  const int half = kSampleHeight * 2 / 5, cx = kSampleWidth / 2, cy = kSampleHeight / 2;
  const bool recorded = RecordLegendSample(stationSample,
                                           [&](CDC& dc) {
                                             CPen frame(PS_SOLID, 5, stationColour);
                                             CBrush fill(middle);
                                             CPen* oldPen = dc.SelectObject(&frame);
                                             CBrush* oldBrush = dc.SelectObject(&fill);
                                             dc.Rectangle(cx - half, cy - half, cx + half, cy + half);
                                             dc.MoveTo(cx - half, cy - half);
                                             dc.LineTo(cx + half, cy + half);
                                             dc.MoveTo(cx - half, cy + half);
                                             dc.LineTo(cx + half, cy - half);
                                             dc.SelectObject(oldPen);
                                             dc.SelectObject(oldBrush);
                                           }) &&
                        RecordLegendSample(landSample, [&](CDC& dc) {
                          CPen frame(PS_SOLID, 1, landColour);
                          CBrush fill(landColour);
                          CPen* oldPen = dc.SelectObject(&frame);
                          CBrush* oldBrush = dc.SelectObject(&fill);
                          dc.Rectangle(8, 8, kSampleWidth - 8, kSampleHeight - 8);
                          dc.SelectObject(oldPen);
                          dc.SelectObject(oldBrush);
                        });
  if (!recorded) return output.Fail("cannot record the legend's samples");
  auto* symbols = new CTqSymbolLegendOverlay("Map symbols", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  symbols->AddSymbol(&stationSample, "Station, filled by depth");
  symbols->AddSymbol(&landSample, "Land");
  symbols->SetStackAttachedOverlays(1);
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  symbols->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  chart.AddOverlay(symbols);
  symbols->SetDataValid(1);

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
