// The river scene: a river network with the water level of a flood wave drawn
// along its main river. The network is read from a network-editor parameter
// file ("rivers.nwk": a main river running south to the sea and two brooks
// joining it from the east); the water levels come from a line-series data
// file along the main river ("levels.lser", hourly steps), read between two
// steps. The profile stands west of the river: each point is moved off the
// river by its water level, joined by a line, coloured by the level and tied
// to the river by arrows; chainage marks sit on every third point of the
// river, every other one with its distance from the source: "rivers.png" and
// "rivers.pdf".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/features/TqMapProfileOverlay.h"
#include "TqChart/features/TqSimpleRiverOverlay.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

// The catchment in local metres reaches from 0 to 20 km east and 0 to 24 km
// north; the map shows it from 5 km east, where the profile begins.
constexpr double kMapWest = 5000.0, kMapSouth = 0.0, kMapEast = 20000.0, kMapNorth = 24000.0;
constexpr int kMainPoints = 31;       // from the source (north) to the mouth (south)
constexpr int kSteps = 7;             // hourly
constexpr double kLevelScale = 220.0;  // map metres per metre of water level
constexpr int kEastJoins = 12, kSouthJoins = 21;  // the main river points the brooks join

struct SPoint {
  double x, y;
};

// The main river meanders south; point 1 is its source.
SPoint MainRiver(int k) {
  const double y = 23000.0 - 22000.0 * k / (kMainPoints - 1);
  return {11500.0 + 1300.0 * std::sin(y / 2600.0) + 300.0 * std::sin(y / 900.0), y};
}

// The brooks run from the east hills to a point of the main river.
std::vector<SPoint> Brook(SPoint from, int joins, int points) {
  const SPoint to = MainRiver(joins);
  std::vector<SPoint> brook;
  for (int i = 0; i < points; ++i) {
    const double t = double(i) / (points - 1);
    brook.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t + 700.0 * std::sin(M_PI * t)});
  }
  return brook;
}

// Water level (m above datum) at point k of the main river at hour h: falling
// towards the sea, with a flood wave travelling downstream.
float Level(int k, double h) {
  const double bed = 1.0 + 10.5 * (kMainPoints - 1 - k) / (kMainPoints - 1);
  const double crest = 4.0 + 3.2 * h;  // the point index of the wave's crest
  return static_cast<float>(bed + 3.0 * std::exp(-std::pow((k - crest) / 4.0, 2)));
}

bool WriteNetwork(const std::string& path, const std::vector<SPoint>& east, const std::vector<SPoint>& south) {
  std::ofstream out(path);
  out << "// River network of the demonstration catchment\n[Riverline_Network_editor]\n  [DATA_AREA]\n"
      << "    x0 = 0\n    x1 = " << kMapEast << "\n    y0 = " << kMapSouth << "\n    y1 = " << kMapNorth
      << "\n  EndSect\n  [POINTS]\n";
  char line[96];
  int number = 0;
  auto point = [&](SPoint p) {
    std::snprintf(line, sizeof line, "    point = %d, %.1f, %.1f\n", ++number, p.x, p.y);
    out << line;
    return number;
  };
  std::string main = "", eastList = "", southList = "";
  for (int k = 0; k < kMainPoints; ++k) main += (k ? ", " : "") + std::to_string(point(MainRiver(k)));
  // A brook's last point is the junction: the main river's point of that number.
  auto brook = [&](const std::vector<SPoint>& b, int joins) {
    std::string list;
    for (size_t i = 0; i + 1 < b.size(); ++i) list += std::to_string(point(b[i])) + ", ";
    return list + std::to_string(joins + 1);
  };
  eastList = brook(east, kEastJoins);
  southList = brook(south, kSouthJoins);
  out << "  EndSect\n  [BRANCHES]\n";
  for (const auto& [name, list] : {std::pair<const char*, std::string>{"Main river", main},
                                   {"East brook", eastList},
                                   {"South brook", southList}})
    out << "    [branch]\n      definitions = \"" << name << "\"\n      points = " << list << "\n    EndSect\n";
  out << "  EndSect\nEndSect\n";
  return bool(out);
}

// One item, the water level, along an axis through the main river's points.
bool WriteLevels(const std::string& path) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(1, "Main river, flood wave", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, -1e-35f);
  grdSetEqCalendarAxis(header, "2024-05-14", "00:00:00", 1402, 0.0, 1.0, 0);
  std::vector<float> axis;
  for (int k = 0; k < kMainPoints; ++k) {
    const SPoint p = MainRiver(k);
    axis.insert(axis.end(), {static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
  }
  GrdItem* item = grdItemD(header, 1);
  grdSetItemInfo(header, item, 100000, "Water level", 1000, XFIO_FLOAT);
  grdSetItemAxisNeqD1(item, 1000, kMainPoints, axis.data());
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  std::vector<float> levels(kMainPoints);
  for (int s = 0; ok && s < kSteps; ++s) {
    for (int k = 0; k < kMainPoints; ++k) levels[k] = Level(k, s);
    ok = grdWriteItemTimeStep(header, file, 0.0, levels.data()) == 0;
  }
  if (file) ok = grdFileClose(header, &file) == 0 && ok;
  grdHeaderDestroy(&header);
  return ok;
}

// The chainage, the distance along the base line from its first point, written
// east of every n-th point, clear of the profile (west): the marks of the base
// line overlay say where, this says how far. The base line overlay draws no
// texts of its own. Each text goes below and right of its mark, or, where a
// river line runs through that place, right of it or above and right, the first
// of them that no line of the river network crosses.
class CChainageLabels : public CTqOverlay {
 public:
  CChainageLabels(CTqMapProfileData* profile, int every, std::vector<std::vector<SPoint>> brooks)
      : CTqOverlay("Chainage"), m_profile(profile), m_every(every), m_brooks(std::move(brooks)) {
    SetDataValid(1);
  }
  void Draw(CDC* dc) override {
    const std::vector<CTqPoint>& line = *m_profile->GetBaseline();
    // The lines of the network in device pixels: the main river and the brooks.
    std::vector<std::vector<CPoint>> lines(1);
    for (const CTqPoint& p : line) lines[0].push_back(Pixel(p.x, p.y));
    for (const std::vector<SPoint>& brook : m_brooks) {
      lines.emplace_back();
      for (const SPoint& p : brook) lines.back().push_back(Pixel(p.x, p.y));
    }
    const UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int background = dc->SetBkMode(TRANSPARENT);
    const int gap = HiMetric2DevPoints(dc, 150);  // 1.5 mm from the mark, on any device
    double chainage = 0.0;
    char text[32];
    for (size_t k = 0; k < line.size(); ++k) {
      if (k > 0) chainage += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
      if (k % m_every != 0) continue;
      std::snprintf(text, sizeof text, "%.1f km", chainage / 1000.0);
      const CPoint mark = Pixel(line[k].x, line[k].y);
      const CSize size = dc->GetTextExtent(CString(text));
      // Below and right, right (twice as far, clear of the mark's arm), above and right of the mark.
      const CPoint corners[] = {{mark.x + gap, mark.y + gap / 2},
                                {mark.x + 2 * gap, mark.y - size.cy / 2},
                                {mark.x + gap, mark.y - gap / 2 - size.cy}};
      CPoint at = corners[0];
      for (const CPoint& corner : corners) {
        if (!Crossed(lines, CRect(corner, size))) {
          at = corner;
          break;
        }
      }
      DrawTextA(dc, at.x, at.y, CString(text), 1);
    }
    dc->SetBkMode(background);
    dc->SetTextAlign(align);
  }

 private:
  CPoint Pixel(double x, double y) {
    int px = 0, py = 0;
    GetPixels(x, y, &px, &py);
    return CPoint(px, py);
  }
  // Whether a polyline runs through the box: its segments are followed a pixel at a time.
  static bool Crossed(const std::vector<std::vector<CPoint>>& lines, const CRect& box) {
    for (const std::vector<CPoint>& points : lines)
      for (size_t i = 1; i < points.size(); ++i) {
        const CPoint a = points[i - 1], b = points[i];
        const int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
        for (int s = 0; s <= steps; ++s) {
          const double t = double(s) / steps;
          const int x = int(std::lround(a.x + t * (b.x - a.x))), y = int(std::lround(a.y + t * (b.y - a.y)));
          if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) return true;
        }
      }
    return false;
  }

  CTqMapProfileData* m_profile;
  int m_every;
  std::vector<std::vector<SPoint>> m_brooks;  // the other lines of the network, in map metres
};

void RiverScene(CSceneOutput& output) {
  const std::vector<SPoint> east = Brook({18800, 17800}, kEastJoins, 9),
                            south = Brook({18500, 8200}, kSouthJoins, 8);
  const auto networkFile = output.Path("rivers.nwk"), levelFile = output.Path("levels.lser");
  output.Report(WriteNetwork(networkFile.string(), east, south), networkFile);
  output.Report(WriteLevels(levelFile.string()), levelFile);

  CTqSimpleRiverData rivers;
  if (!rivers.ReadRvlnwkfromFile(networkFile.c_str())) return output.Fail("cannot read " + networkFile.string());
  // The water level at 03:30, between the steps of 03:00 and 04:00; the line is
  // placed by the level (line location 0) and coloured by it (point item 1).
  CTqMapProfileGrdReader reader;
  reader.SetLineLocation(CTqMapProfileGrdReader::E_LINE_DISTANCE);
  reader.SetLineItems(1, 1, 1);
  reader.SetPointItems(1, 1, 1);
  if (!reader.OpenFile(levelFile.c_str())) return output.Fail("cannot read " + levelFile.string());
  reader.ReadItems(reader.GetStartTime() + CTqDateTimeSpan(3.5 / 24.0));
  CTqMapProfileData profile;
  profile.SetDistScaleFactor(kLevelScale);
  profile.CreateGeometry(reader);

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, kMapWest, kMapSouth, kMapEast, kMapNorth, CString("m"),
               CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  // The title is centred over the plot and is not wrapped: keep it shorter than
  // the plot is wide, or it runs off the page. What the profile means goes
  // into the legend's heading, which wraps.
  chart.SetTitle(CString("Flood wave, 14 May 03:30"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);  // the arrows and the profile read better without grid lines
  SetAxisTitles(chart, "Easting", "Northing");
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);

  // Arrows from the river to the profile, evenly spread.
  auto* arrows = new CTqMapProfileSpatialLineOverlay();
  chart.AddOverlay(arrows);
  arrows->SetProfileData(&profile);
  arrows->SetLineType(CTqMapProfileSpatialLineOverlay::E_LINE_VECTOR_PROFILE);
  arrows->SetVectorStyle(CTqMapProfileSpatialLineOverlay::E_VECTOR_INTERPOLATED, 16);
  arrows->GetLineStyle()->SetColor(RGB(150, 150, 150));
  arrows->GetLineStyle()->SetThicknessIn_mm(0.2f);
  arrows->GetPointStyle()->SetDisplayOn(0);

  // The river network: blue lines with small white points.
  auto* network = new CTqSimpleRiverOverlay();
  chart.AddOverlay(network);
  network->SetSimpleRiverData(&rivers);
  network->SetDisplayType(CTqSimpleRiverOverlay::E_CUSTOM_POINTS);
  network->GetPointStyle()->SetPointType(CTqChartDef::E_CIRCLE);
  network->GetPointStyle()->SetSizeIn_mm(1.0f);
  network->GetPointStyle()->SetColor(RGB(20, 80, 200));

  // Chainage marks on the main river, every third point, with their distance.
  auto* chainage = new CTqMapProfileBaselineOverlay();
  chart.AddOverlay(chainage);
  chainage->SetProfileData(&profile);
  chainage->GetLineStyle()->SetDisplayOn(0);
  chainage->GetPointStyle()->SetDisplayOn(1);
  chainage->GetPointStyle()->SetPointType(CTqChartDef::E_PLUS);
  chainage->GetPointStyle()->SetSizeIn_mm(1.6f);
  chainage->SetPointFrequency(3);
  // Every other mark carries its distance: on the printed page, where the
  // texts are large beside the plot, more would run into the east brook.
  chart.AddOverlay(new CChainageLabels(&profile, 6, {east, south}));

  // The profile: a dark line with points coloured by the water level.
  auto* levels = new CTqMapProfileSpatialLineOverlay();
  chart.AddOverlay(levels);
  levels->SetProfileData(&profile);
  levels->GetLineStyle()->SetColor(RGB(30, 30, 60));
  levels->GetLineStyle()->SetThicknessIn_mm(0.35f);
  levels->GetPointStyle()->SetPointType(CTqChartDef::E_CIRCLE);
  levels->GetPointStyle()->SetSizeIn_mm(1.5f);
  // Classes of 2 m between the lowest and the highest level drawn, so that every class of the
  // legend shows on the profile.
  double lowest = HUGE_VAL, highest = -HUGE_VAL;
  for (const CTqSpatialLinePoint& point : *profile.GetSpatialLine()) {
    lowest = std::min(lowest, point.value1);
    highest = std::max(highest, point.value1);
  }
  if (!CreateClassesFromData(levels, CTqZOverlay::Rainbow, 0, lowest, highest, 2.0))
    return output.Fail("the water levels hold no class limit");
  levels->GetCurrentPalette()->SetTitle("Water level (m)");

  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(levels->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every point has a level
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  // The lines and marks of the map, in a symbol legend below the colour legend. Its samples are
  // pictures of the map's symbols: its own point samples are two small symbols, its line samples
  // a bare line, where the map has a river with node circles, a cross on one of them and arrows
  // with heads. The samples outlive the chart.
  const COLORREF riverColour = network->GetPointStyle()->GetColor(),
                 markColour = chainage->GetPointStyle()->GetColor(),
                 profileColour = levels->GetLineStyle()->GetColor(),
                 arrowColour = arrows->GetLineStyle()->GetColor();
  const CTqPalette* classes = levels->GetCurrentPalette();
  const COLORREF middle = classes->GetRgbData()[classes->GetColorCount() / 2];
  // The symbols against the sample's height, which is 1.2 times the legend's text height: as large
  // against the text as the map draws them (the node circles of 1 mm two thirds of the sample's
  // height), or as near as the sample's height allows (the profile's points of 1.5 mm). Drawn
  // smaller, a circle of a few pixels shows as a square in a picture drawn without smoothing.
  const int cy = kSampleHeight / 2, node = kSampleHeight / 3, dot = kSampleHeight * 9 / 20;
  // A line across the sample with circles on it, as the map draws the river and the profile.
  const auto lineWithNodes = [&](COLORREF line, COLORREF frame, COLORREF fill, int width, int radius) {
    return [=](CDC& dc) {
      CPen pen(PS_SOLID, width, line), framePen(PS_SOLID, width, frame);
      CBrush brush(fill);
      CPen* oldPen = dc.SelectObject(&pen);
      dc.MoveTo(0, cy);
      dc.LineTo(kSampleWidth, cy);
      dc.SelectObject(&framePen);
      CBrush* oldBrush = dc.SelectObject(&brush);
      for (int x : {kSampleWidth / 5, kSampleWidth * 4 / 5})
        dc.Ellipse(x - radius, cy - radius, x + radius, cy + radius);
      dc.SelectObject(oldBrush);
      dc.SelectObject(oldPen);
    };
  };
  CTqEnhancedMetafile riverSample, markSample, profileSample, arrowSample;
  const bool recorded =
      RecordLegendSample(riverSample, lineWithNodes(riverColour, riverColour, RGB(255, 255, 255), 3, node)) &&
      RecordLegendSample(markSample,
                         [&](CDC& dc) {
                           // One node circle of the river under the cross of the chainage mark.
                           CPen river(PS_SOLID, 3, riverColour), cross(PS_SOLID, 4, markColour);
                           CPen* oldPen = dc.SelectObject(&river);
                           dc.MoveTo(0, cy);
                           dc.LineTo(kSampleWidth, cy);
                           dc.Ellipse(kSampleWidth / 2 - node, cy - node, kSampleWidth / 2 + node, cy + node);
                           dc.SelectObject(&cross);
                           const int arm = kSampleHeight * 2 / 5;
                           dc.MoveTo(kSampleWidth / 2 - arm, cy);
                           dc.LineTo(kSampleWidth / 2 + arm, cy);
                           dc.MoveTo(kSampleWidth / 2, cy - arm);
                           dc.LineTo(kSampleWidth / 2, cy + arm);
                           dc.SelectObject(oldPen);
                         }) &&
      RecordLegendSample(profileSample, lineWithNodes(profileColour, profileColour, middle, 4, dot)) &&
      RecordLegendSample(arrowSample, [&](CDC& dc) {
        // From the river (east, right) to the profile (west, left), its head at the profile.
        CPen pen(PS_SOLID, 2, arrowColour);
        CPen* oldPen = dc.SelectObject(&pen);
        dc.MoveTo(kSampleWidth - 4, cy);
        dc.LineTo(4, cy);
        dc.MoveTo(kSampleWidth / 3, cy - node);
        dc.LineTo(4, cy);
        dc.LineTo(kSampleWidth / 3, cy + node);
        dc.SelectObject(oldPen);
      });
  if (!recorded) return output.Fail("cannot record the legend's samples");
  auto* symbols = new CTqSymbolLegendOverlay("Map", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  symbols->AddSymbol(&riverSample, "River and its nodes");
  symbols->AddSymbol(&markSample, "Chainage mark");
  symbols->AddSymbol(&profileSample, "Water level profile");
  // What the arrows' length means: the profile stands west of the river by kLevelScale
  // metres per metre of water level.
  char arrowText[64];
  std::snprintf(arrowText, sizeof arrowText, "Arrow: %.0f m per 1 m of water level", kLevelScale);
  symbols->AddSymbol(&arrowSample, arrowText);
  symbols->SetStackAttachedOverlays(1);
  // Two legends share the band right of the map: it takes the wider of them.
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  symbols->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  chart.AddOverlay(symbols);
  symbols->SetDataValid(1);

  const auto png = output.Path("rivers.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("rivers.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  // The chart deletes its overlays; they let go of the data first.
  arrows->SetProfileData(nullptr);
  network->SetSimpleRiverData(nullptr);
  chainage->SetProfileData(nullptr);
  levels->SetProfileData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("rivers", 57, RiverScene);
