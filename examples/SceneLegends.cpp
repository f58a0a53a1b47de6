// The legends scene: a land-use map on a UTM grid, each cell shaded in the
// colour of its class through a class palette, with a colour legend that names
// the classes and a symbol legend for the gauges, the survey line and the
// measured line beside it, and a tape-measure run across the map with its
// floating distance label in kilometres, captured from the window as
// "legends.png"; the measured line is drawn over the run in one solid pen for
// the picture.
#include <cmath>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/TqIntPalette.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqColorLegendCustomOverlay.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "TqChart/geo/TqTapeMeasureOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Wnd.h"
#include "suite/qty/qty.h"

namespace {

using namespace tqdemo;

constexpr double kX0 = 480000.0, kY0 = 6100000.0, kCell = 1000.0;
constexpr int kColumns = 40, kRows = 30;

// The land-use classes, lowest value first: each class's value, colour and name in one row.
struct SLandUse {
  int value;
  COLORREF colour;
  const char* name;
};
constexpr SLandUse kLandUse[] = {{1, RGB(70, 130, 200), "Open water"},
                                 {2, RGB(150, 190, 150), "Marsh"},
                                 {3, RGB(220, 230, 140), "Meadow"},
                                 {5, RGB(40, 120, 60), "Forest"}};
constexpr int kClasses = 4;

// The land-use class of a cell: water in the west, then marsh, meadow and forest.
int LandUse(int column, int row) {
  const double coast = 8.0 + 4.0 * std::sin(row / 4.0);
  if (column < coast) return 1;
  if (column < coast + 3.0) return 2;
  return std::sin(column / 3.0) * std::cos(row / 5.0) > 0.2 ? 5 : 3;
}

// The gauges as point symbols and the survey line, over the land-use map.
class CObservationsOverlay : public CTqOverlay {
 public:
  CObservationsOverlay(CTqPointPresentation* gauge, CTqSegmentPresentation* line)
      : CTqOverlay("Observations"), m_gauge(gauge), m_line(line) {
    SetDataValid(1);
  }
  void Draw(CDC* dc) override {
    SLineStyle* line = SelectLineStyle(dc, m_line);
    DrawLine(dc, kX0 + 14000.0, kY0 + 28000.0, kX0 + 37500.0, kY0 + 6000.0, 1);
    RestoreLineStyle(dc, line);
    SPointStyle* point = SelectPointStyle(dc, m_gauge);
    for (const double* p : {kGauges[0], kGauges[1], kGauges[2]})
      DrawPoint(dc, kX0 + p[0], kY0 + p[1], 2.5f, m_gauge->GetPointType(), 1);
    RestorePointStyle(dc, point);
  }

 private:
  static constexpr double kGauges[3][2] = {{9000.0, 6000.0}, {15000.0, 21000.0}, {30500.0, 14500.0}};
  CTqPointPresentation* m_gauge;
  CTqSegmentPresentation* m_line;
};

// The measured line as the picture shows it: one solid black line through the run's vertices, a
// black cross on each, the pen width pixels wide and each arm arm pixels long. The tape itself
// draws by inverting the pixels under its figure, so that the next mouse move can take the figure
// away again; that shows well on a screen where it moves, but in a still picture its line takes
// another colour over each class (orange over water, pink over forest). Drawn over the run, this
// pen covers those pixels and leaves the tape's label beside the last vertex as it is. The
// legend's sample of the measured line is drawn by the same function.
void DrawMeasuredLine(CDC& dc, const std::vector<CPoint>& vertices, int width = 3, int arm = 8) {
  CPen pen(PS_SOLID, width, RGB(0, 0, 0));
  CPen* old = dc.SelectObject(&pen);
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (i == 0)
      dc.MoveTo(vertices[i]);
    else
      dc.LineTo(vertices[i]);
  }
  for (const CPoint& p : vertices) {
    dc.MoveTo(p.x - arm, p.y);
    dc.LineTo(p.x + arm + 1, p.y);
    dc.MoveTo(p.x, p.y - arm);
    dc.LineTo(p.x, p.y + arm + 1);
  }
  dc.SelectObject(old);
}

// The window the tape measure draws on: the map as the user sees it.
class CMapView : public CView {
 public:
  CMapView() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "tqdemo map", WS_VISIBLE, rect, nullptr, 0);
  }
  void OnDraw(CDC*) override {}
};

void LegendsScene(CSceneOutput& output) {
  CMapView view;
  CTqChart chart;
  chart.Create(&view, CTqChart::E_XY_PLOT, kX0, kY0, kX0 + kColumns * kCell, kY0 + kRows * kCell,
               CString("m"), CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.SetTitle(CString("Land use on UTM zone 32 with a tape measure"));
  chart.SetDrawTitle(1);
  SetAxisTitles(chart, "Easting", "Northing");
  chart.SetDrawGrid(0);  // grid lines would cross the classes' cells and the gauges
  // A map keeps one scale on both axes.
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem())
    system->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);

  // The class palette: one colour per class, in the order of the class values, lowest first.
  CTqIntPalette palette;
  palette.SetPaletteType(CTqPalette::Fixed);
  palette.SetColorCount(kClasses);
  int values[kClasses];
  for (int k = 0; k < kClasses; ++k) {
    values[k] = kLandUse[k].value;
    palette.GetRgbData()[k] = kLandUse[k].colour;
  }
  palette.SetAssociatedValues(values, kClasses);  // class limits halfway between the values
  palette.SetTitle("Land use");

  CTqPointPresentation gauge(CTqChartDef::E_CIRCLE, 2.5f,
                             CTqPointPresentation::E_POINT_COLOR_FILLED_BLACK_OUTLINE, "", "",
                             RGB(230, 80, 40), 1);
  CTqSegmentPresentation survey(0.5f, 0, "", "", RGB(120, 0, 120), 1);
  // The legend's point sample is two small symbols: the gauge is shown instead as the map draws
  // it, one circle filled in its colour and outlined in black; the measured line as the picture
  // shows it, with a cross on each vertex. They outlive the chart.
  CTqEnhancedMetafile gaugeSample, measuredSample;
  const bool recorded =
      RecordLegendSample(gaugeSample,
                         [&](CDC& dc) {
                           CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
                           CBrush fill(gauge.GetColor());
                           CPen* oldPen = dc.SelectObject(&pen);
                           CBrush* oldBrush = dc.SelectObject(&fill);
                           const int r = kSampleHeight / 2 - 6;
                           dc.Ellipse(kSampleWidth / 2 - r, kSampleHeight / 2 - r, kSampleWidth / 2 + r,
                                      kSampleHeight / 2 + r);
                           dc.SelectObject(oldPen);
                           dc.SelectObject(oldBrush);
                         }) &&
      RecordLegendSample(measuredSample, [](CDC& dc) {
        const int arm = kSampleHeight / 3, y = kSampleHeight / 2;
        DrawMeasuredLine(dc, {CPoint(arm + 2, y), CPoint(kSampleWidth - arm - 3, y)}, 6, arm);
      });
  if (!recorded) return output.Fail("cannot record the legend's samples");
  // The map: one class value per cell, row by row from the south, on cells of 1 km in UTM metres.
  std::vector<float> cells;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) cells.push_back(float(LandUse(column, row)));
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(kColumns, kRows, 1000, kX0, kY0, kCell, kCell, cells.data(), false);
  auto* map = new CTq2DOrthoNeqGridOverlay();
  chart.AddOverlay(map);
  map->SetGridData(&grid);
  // The overlay owns its palette: it takes a copy of the class palette and hands back its own.
  delete map->SwapCurrentPalette(new CTqIntPalette(palette));
  map->SetShadingType(CTqIMapOverlay::BoxContour);  // each cell whole in its class's colour
  map->EnableBorder(0);

  chart.AddOverlay(new CObservationsOverlay(&gauge, &survey));

  // The legend names the classes instead of printing their values: one text per colour, from the
  // top row (the highest class) down, so the class table is read from its end.
  auto* classLegend =
      new CTqColorLegendCustomOverlay(map->GetCurrentPalette(), "Land use", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  for (int k = kClasses - 1; k >= 0; --k) classLegend->AddString(kLandUse[k].name);
  classLegend->SetDrawDeleteValue(0);
  classLegend->SetRightTextAlignment(0);  // names start at the boxes
  classLegend->SetDataValid(1);
  chart.AddOverlay(classLegend);
  auto* symbols = new CTqSymbolLegendOverlay("Observations", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  symbols->AddSymbol(&gaugeSample, "Water level gauge");
  symbols->AddSymbol(&survey, "Survey line");
  symbols->AddSymbol(&measuredSample, "Measured line");
  symbols->SetStackAttachedOverlays(1);
  // Two legends share the band right of the map: it takes the wider of them.
  classLegend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  symbols->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  symbols->SetDataValid(1);
  chart.AddOverlay(symbols);
  auto* tape = new CTqTapeMeasureOverlay();
  tape->SetMapProjection("UTM-32");
  // The label is written to three decimals in the user unit of the tape's
  // length item: in kilometres a run of some 30 km reads to the metre, where
  // metres would give millimetres. The user unit holds for the whole process.
  qtySetItemUserUnit(100187, 1001);  // length, kilometre
  tape->SetSpatialItem(100187);
  chart.AddOverlay(tape);

  // The map as the window shows it, the window as high as the map needs at
  // this width, then a measuring run with two fixed vertices and the mouse
  // resting on the third.
  classLegend->Resize();
  symbols->Resize();
  const int height = FittedHeight(chart);
  view.MoveWindow(0, 0, kWidth, height);
  CClientDC screen(&view);
  Render(chart, &screen, kWidth, height);
  // The tape takes the window's pixels: the chart maps world coordinates (UTM metres) to them.
  double px = 0, py = 0;
  const auto device = [&](double x, double y) {
    chart.GetPixels(kX0 + x, kY0 + y, &px, &py);
    return CPoint(static_cast<int>(px), static_cast<int>(py));
  };
  // From the open water across the marsh and meadow into the forest; off the gauges, so that no
  // cross of the tape falls on a gauge's circle.
  const CPoint a = device(4000.0, 4000.0), b = device(19000.0, 25000.0), c = device(28000.0, 9000.0);
  tape->Initialize(&view, 0, a);
  tape->Update(0, b);
  tape->AddPoint(b);
  tape->Update(0, c);
  // The window now shows the run as the user sees it, in inverted pixels; the picture shows the
  // measured line in one solid pen instead (DrawMeasuredLine), with the tape's distance label.
  DrawMeasuredLine(screen, {a, b, c});
  const auto png = output.Path("legends.png");
  output.Report(TqSaveDCAsPng(screen.GetSafeHdc(), png.c_str()) != FALSE, png);
  tape->Finalize();
  qtySetItemUserUnit(100187, 1000);  // the other scenes show lengths in metres
  map->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("legends", 95, LegendsScene);
