// The vector scene. Currents circling a basin on a grid of uneven cells,
// drawn as arrows over the shaded depth, with a reference-vector legend that
// explains the arrow scale: "vectors.png" and "vectors.pdf". Flow paths over
// a terrain on a grid turned 20 degrees: with the terrain's hollows filled,
// every cell drains into its lowest neighbour, lines show the paths that
// gather at least a set number of cells, with direction arrows and the
// outlets marked: "flow-paths.png" and "flow-paths.pdf".
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/geo/TqRefVectorOverlay.h"
#include "TqChart/geo/TqSymbolLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedFlowPathOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/Tq2DVectorOverlay.h"

namespace {

using namespace tqdemo;

constexpr int kColumns = 40;
constexpr int kRows = 28;

// Edges 0..n whose spacing grows from 60 m in the middle to 180 m at the ends.
std::vector<double> WideningEdges(int n) {
  std::vector<double> edges(n + 1, 0.0);
  for (int i = 0; i < n; ++i) {
    const double t = (i + 0.5 - n / 2.0) / (n / 2.0);
    edges[i + 1] = edges[i] + 60.0 + 120.0 * t * t;
  }
  return edges;
}

// A basin deepest at (cx, cy) of the unit square, and its geostrophic
// current: along the depth contours, fastest on the basin's slopes.
double Depth(double u, double v) {
  return 5.0 + 25.0 * std::exp(-((u - 0.5) * (u - 0.5) + (v - 0.45) * (v - 0.45)) / 0.06);
}

void Current(double u, double v, float& cu, float& cv) {
  const double h = 1e-3;
  const double dx = (Depth(u + h, v) - Depth(u - h, v)) / (2 * h),
               dy = (Depth(u, v + h) - Depth(u, v - h)) / (2 * h);
  // Clockwise around the deep centre, about 1 m/s on the steepest slope.
  cu = static_cast<float>(-dy / 90.0);
  cv = static_cast<float>(dx / 90.0);
}

void CurrentScene(CSceneOutput& output) {
  std::vector<double> x = WideningEdges(kColumns), y = WideningEdges(kRows);
  std::vector<float> depth, u, v;
  for (int k = 0; k < kRows; ++k)
    for (int j = 0; j < kColumns; ++j) {
      const double cu = (x[j] + x[j + 1]) / 2 / x.back(), cv = (y[k] + y[k + 1]) / 2 / y.back();
      depth.push_back(static_cast<float>(Depth(cu, cv)));
      float a = 0, b = 0;
      Current(cu, cv, a, b);
      u.push_back(a);
      v.push_back(b);
    }
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(kColumns, kRows, 1000, x.data(), y.data(), depth.data());
  CTq2DOrthoNeqVectorDataEx currents;
  currents.CreateUVandGeometry(kColumns, kRows, x.data(), y.data(), u.data(), v.data());
  // The host declares the range of the components; the automatic scale draws
  // the longest such vector one mean cell edge long.
  currents.SetMinMaxUV(-0.6, 0.6, -0.6, 0.6);

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_FIXED_ASPECT_PLOT, x.front(), y.front(), x.back(), y.back(),
               CString("m"), CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Distance east", "Distance north");
  chart.SetTitle(CString("Currents around a basin"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  auto* shading = new CTq2DOrthoNeqGridOverlay();
  chart.AddOverlay(shading);
  shading->SetGridData(&grid);
  // Depth classes at round values, light in the shallows and dark in the deep.
  shading->CreatePalette(CTqZOverlay::Light2DarkBlue, 5, 1, 5.0, 30.0);
  shading->GetCurrentPalette()->SetTitle("Depth (m)");
  shading->GetCurrentPalette()->ShowTopmostValue(1);
  shading->SetShadingType(CTqIMapOverlay::ShadedContour);
  auto* depthLegend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  depthLegend->SetPalette(shading->GetCurrentPalette());
  depthLegend->SetDrawDeleteValue(0);
  depthLegend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);  // shares the band with the arrow legend
  chart.AddOverlay(depthLegend);
  depthLegend->SetDataValid(1);
  auto* arrows = new CTq2DOrthoNeqVectorOverlay();
  chart.AddOverlay(arrows);
  arrows->SetVectorData(&currents);
  arrows->UpdateAutoscaleFactor();
  arrows->SetSkipFactors(2, 0, 2, 0);
  arrows->SetLineThickness(CTqIVectorOverlay::NormalVector, 0.2f);
  // Arrows of more than 0.8 m/s are cut to that length and drawn heavier.
  arrows->SetLimitVectorLengthOptions(1, 0.8);
  auto* legend = new CTqRefVectorOverlay();
  chart.AddOverlay(legend);
  legend->SynchronizeDisplayStyle(arrows);
  // The vector overlays know no quantity; naming it writes its unit under the arrow.
  legend->SetQtyItem(100002);           // current speed
  legend->SetStackAttachedOverlays(1);  // below the depth legend
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  legend->SetDataValid(1);

  const auto png = output.Path("vectors.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("vectors.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  // The chart deletes its overlays; they let go of the data first.
  arrows->SetVectorData(nullptr);
  shading->SetGridData(nullptr);
}

// Terrain of two valleys joining towards the lower edge.
float Terrain(double u, double v) {
  const double valleyA = std::fabs(u - 0.3 - 0.1 * std::sin(5 * v));
  const double valleyB = std::fabs(u - 0.72 + 0.08 * std::cos(4 * v));
  return static_cast<float>(25.0 * v + 80.0 * std::min(valleyA, valleyB) +
                            3.0 * std::sin(17 * u) * std::cos(13 * v));
}

constexpr int kStep[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// The terrain with its hollows filled, as drainage is traced on it: flooded from the lower edge
// inwards, lowest cell first, each cell reached is raised, where it lies lower, to a millimetre
// above the cell it was reached from. Every cell then has a lower neighbour on a way to the lower
// edge, and no path ends in one of the hollows that the terrain's ripples leave in the valleys.
std::vector<float> FillHollows(const std::vector<float>& height, int nj, int nk) {
  std::vector<float> filled(height);
  std::vector<char> reached(height.size(), 0);
  using SCell = std::pair<float, int>;
  std::priority_queue<SCell, std::vector<SCell>, std::greater<SCell>> front;
  for (int j = 0; j < nj; ++j) {
    reached[j] = 1;
    front.push({height[j], j});
  }
  while (!front.empty()) {
    const auto [level, c] = front.top();
    front.pop();
    for (const auto& step : kStep) {
      const int tj = c % nj + step[0], tk = c / nj + step[1];
      if (tj < 0 || tj >= nj || tk < 0 || tk >= nk || reached[tk * nj + tj]) continue;
      const int t = tk * nj + tj;
      reached[t] = 1;
      filled[t] = std::max(filled[t], level + 1e-3f);
      front.push({filled[t], t});
    }
  }
  return filled;
}

// Each cell drains into its lowest lower neighbour (direction 1 to 8), or is
// an outlet (9) on the lower edge; the count is the number of cells upstream,
// itself included.
std::vector<ULONG> FlowCodes(const std::vector<float>& height, int nj, int nk) {
  const int n = nj * nk;
  std::vector<int> direction(n, 0), target(n, -1);
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j) {
      const int c = k * nj + j;
      float lowest = height[c];
      for (int d = 0; d < 8; ++d) {
        const int tj = j + kStep[d][0], tk = k + kStep[d][1];
        if (tj < 0 || tj >= nj || tk < 0 || tk >= nk) continue;
        if (height[tk * nj + tj] < lowest) {
          lowest = height[tk * nj + tj];
          direction[c] = d + 1;
          target[c] = tk * nj + tj;
        }
      }
      if (direction[c] == 0 && k == 0) direction[c] = 9;
    }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return height[a] > height[b]; });
  std::vector<ULONG> count(n, 1);
  for (int c : order)
    if (target[c] >= 0) count[target[c]] += count[c];
  std::vector<ULONG> codes(n);
  for (int c = 0; c < n; ++c) codes[c] = (ULONG(direction[c]) << 28) | count[c];
  return codes;
}

void FlowPathScene(CSceneOutput& output) {
  constexpr int nj = 60, nk = 45;
  std::vector<double> x(nj + 1), y(nk + 1);
  for (int i = 0; i <= nj; ++i) x[i] = 50.0 * i;
  for (int i = 0; i <= nk; ++i) y[i] = 50.0 * i;
  std::vector<float> height;
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j) height.push_back(Terrain((j + 0.5) / nj, (k + 0.5) / nk));
  CTq2DOrthoRotatedGridData grid;
  grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), height.data(), false);
  grid.SetRotation(20.0, true);
  CTq2DOrthoRotatedFlowPathData flow(&grid);
  const std::vector<ULONG> codes = FlowCodes(FillHollows(height, nj, nk), nj, nk);
  flow.SetGridValues(codes.data());

  CTqRectangle area;
  grid.GetDataArea(&area);
  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_FIXED_ASPECT_PLOT, area.x0, area.y0, area.x1, area.y1, CString("m"),
               CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Distance east", "Distance north");
  chart.SetTitle(CString("Flow paths on a grid turned by 20 degrees"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  auto* shading = new CTq2DOrthoRotatedGridOverlay();
  chart.AddOverlay(shading);
  shading->SetGridData(&grid);
  // Classes of 10 m between the lowest and the highest cell, so that every class of the legend
  // shows on the map.
  CreateClassesFromData(shading, CTqZOverlay::Rainbow, 0, shading->GetZMin(), shading->GetZMax(), 10.0);
  shading->GetCurrentPalette()->SetTitle("Terrain height (m)");
  shading->SetShadingType(CTqIMapOverlay::ShadedContour);
  shading->EnableBorder(1);
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(shading->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
  auto* paths = new CTq2DOrthoRotatedFlowPathOverlay();
  chart.AddOverlay(paths);
  paths->SetGridData(&flow);
  // A path is drawn from 60 cells upwards: on the valleys' sides the cells drain side by side
  // down the slope, and from 12 cells upwards those runs drew bundles of parallel lines a cell apart
  // near the outlets before they joined the valley. From 60 they have joined it, and the drawn
  // paths form a tree of the valleys and their larger side valleys.
  constexpr ULONG kThreshold = 60;
  paths->SetThreshold(kThreshold);
  paths->SetLineColor(RGB(0, 0, 0));
  paths->EnableDirection(1);
  paths->SetMaxNumberOfDirectionArrows(20, 15);
  paths->EnableDownstreamIndicator(1);
  paths->SetIndicatorSize(CTq2DOrthoRotatedFlowPathOverlay::E_DOWNSTREAM_INDICATOR, 1.6f);
  // Below the colour legend, what the lines and the diamonds are, drawn as the map draws them: a
  // path with its direction arrow, an outlet's white diamond.
  CTqEnhancedMetafile pathSample, outletSample;
  const int cy = kSampleHeight / 2;
  const bool recorded = RecordLegendSample(pathSample,
                                           [&](CDC& dc) {
                                             CPen pen(PS_SOLID, 5, RGB(0, 0, 0));
                                             CBrush fill(RGB(0, 0, 0));
                                             CPen* oldPen = dc.SelectObject(&pen);
                                             CBrush* oldBrush = dc.SelectObject(&fill);
                                             dc.MoveTo(4, cy);
                                             dc.LineTo(kSampleWidth - 4, cy);
                                             const POINT head[3] = {{62, cy}, {42, cy - 12}, {42, cy + 12}};
                                             dc.Polygon(head, 3);
                                             dc.SelectObject(oldPen);
                                             dc.SelectObject(oldBrush);
                                           }) &&
                        RecordLegendSample(outletSample, [&](CDC& dc) {
                          CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
                          CBrush fill(RGB(255, 255, 255));
                          CPen* oldPen = dc.SelectObject(&pen);
                          CBrush* oldBrush = dc.SelectObject(&fill);
                          const int x = kSampleWidth / 2, r = kSampleHeight / 3;
                          const POINT diamond[4] = {{x, cy - r}, {x + r, cy}, {x, cy + r}, {x - r, cy}};
                          dc.Polygon(diamond, 4);
                          dc.SelectObject(oldPen);
                          dc.SelectObject(oldBrush);
                        });
  if (!recorded) return output.Fail("cannot record the legend's samples");
  auto* symbols = new CTqSymbolLegendOverlay("Drainage", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  const std::string pathText = "Flow path of " + std::to_string(kThreshold) + " or more cells";
  symbols->AddSymbol(&pathSample, pathText.c_str());
  symbols->AddSymbol(&outletSample, "Outlet");
  symbols->SetStackAttachedOverlays(1);
  legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  symbols->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
  chart.AddOverlay(symbols);
  symbols->SetDataValid(1);

  const auto png = output.Path("flow-paths.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("flow-paths.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  paths->SetGridData(nullptr);
  shading->SetGridData(nullptr);
}

void VectorScene(CSceneOutput& output) {
  CurrentScene(output);
  FlowPathScene(output);
}

}  // namespace

TQ_DEMO_SCENE("vectors", 50, VectorScene);
