// The uneven and rotated grid scene. A grid whose cells widen towards its
// edges (fine in the middle, coarse outside) is written as a data file
// "uneven.grd2" with cell-edge coordinates, read back as a host would and
// shaded with labelled isolines and its grid lines: "uneven-grid.png" and
// "uneven-grid.pdf". The same field on a grid turned 30 degrees about its
// first node, shaded with labelled isolines and its outline, in a chart of
// equal x and y scales: "rotated-grid.png" and "rotated-grid.pdf".
#include <cmath>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

constexpr int kColumns = 48;
constexpr int kRows = 32;
constexpr float kDelete = -1e-35f;

// Edges 0..n whose spacing grows from 40 m in the middle to 200 m at the ends.
std::vector<double> WideningEdges(int n) {
  std::vector<double> edges(n + 1, 0.0);
  for (int i = 0; i < n; ++i) {
    const double t = (i + 0.5 - n / 2.0) / (n / 2.0);
    edges[i + 1] = edges[i] + 40.0 + 160.0 * t * t;
  }
  return edges;
}

// A ridge and a basin over the grid's extent (x and y in metres from the first node). No cell
// lies a hair above a class limit where its neighbours lie below it: at the grid's edges a
// cell's value reaches to the edge, so such a cell in a corner shows as a square of its class
// with the isoline drawn round it.
float Field(double x, double y, double width, double height) {
  const double u = x / width, v = y / height;
  const auto bump = [](double du, double dv, double r) { return std::exp(-(du * du + dv * dv) / r); };
  return static_cast<float>(10.0 * bump(u - 0.35, v - 0.6, 0.02) - 6.0 * bump(u - 0.7, v - 0.35, 0.03) +
                            3.9 * u + 2.0 * std::sin(6.0 * v));
}

std::vector<float> FieldAtCentres(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<float> values;
  for (int k = 0; k < kRows; ++k)
    for (int j = 0; j < kColumns; ++j)
      values.push_back(Field((x[j] + x[j + 1]) / 2, (y[k] + y[k + 1]) / 2, x.back(), y.back()));
  return values;
}

bool WriteUnevenFile(const std::string& path, const std::vector<double>& x, const std::vector<double>& y) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "tqdemo uneven grid", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, kDelete);
  grdSetGeoInfoUTMProj(header, "UTM-32", 9.0, 55.0, 0.0);
  grdSetEqTimeAxis(header, 1400, 0, 3600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100000, "Surface level", 1000, XFIO_FLOAT);
  grdSetItemAxisNeqD2(grdItemD(header, 1), 1000, kColumns, kRows, x.data(), y.data());
  const std::vector<float> values = FieldAtCentres(x, y);
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  if (ok) ok = grdWriteItemTimeStep(header, file, 0.0, values.data()) == 0;
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return ok;
}

// Palette, shading and outline shared by both grids.
void Style(CTq2DOrthoNeqGridOverlay* overlay) {
  overlay->CreatePalette(CTqZOverlay::Rainbow, 12, 0, -2.0, 10.0);  // classes of 1 m
  overlay->GetCurrentPalette()->SetTitle("Surface level (m)");
  // The ridge passes 10 m: the highest class says "Above 9", with no isoline inside it.
  OpenTopClass(overlay->GetCurrentPalette(), 20.0f);
  overlay->SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay->EnableBorder(1);
}

// The labelled isolines of both grids, above the grid lines and the outline; the chart's grid
// lines would cross their labels.
template <class TOverlay, class TData>
TOverlay* AddIsolines(CTqChart& chart, TData* data, TOverlay* shaded) {
  chart.SetDrawGrid(0);
  TOverlay* isolines = AddIsolineOverlay(chart, data, shaded);
  isolines->SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  // One label per slot: the ridge's rings lie close, so the slots are small enough that every
  // ring gets a label on the screen and on the printed page alike, although the page's labels are
  // larger beside its map and its sample grid is finer. Labels that would overlap or repeat a
  // neighbour's value are thinned out (on by default).
  isolines->SetIsolineLabelSlots(15, 9);
  return isolines;
}

void AddLegend(CTqChart& chart, CTq2DOrthoNeqGridOverlay* overlay) {
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every cell has a value
  chart.AddOverlay(legend);
  legend->SetDataValid(1);
}

void UnevenGridScene(CSceneOutput& output) {
  const std::vector<double> x = WideningEdges(kColumns), y = WideningEdges(kRows);
  const auto file = output.Path("uneven.grd2");
  output.Report(WriteUnevenFile(file.string(), x, y), file);
  CTq2DOrthoNeqGridData uneven;
  if (!uneven.ReadDynamicItem(file.c_str(), 1, 0)) return output.Fail("cannot read " + file.string());

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, x.front(), y.front(), x.back(), y.back(), CString("m"),
               CString("m"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Distance east", "Distance north");
  chart.SetTitle(CString("Cells widening towards the edges"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  // A map in metres: one scale on both axes.
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  auto* overlay = new CTq2DOrthoNeqGridOverlay();
  chart.AddOverlay(overlay);
  overlay->SetGridData(&uneven);
  Style(overlay);
  overlay->EnableElementMesh(1);
  overlay->SetLineColor(CTqIMapOverlay::Mesh, RGB(90, 90, 90));
  overlay->SetLineThickness(CTqIMapOverlay::Mesh, 0.05f);
  auto* isolines = AddIsolines(chart, &uneven, overlay);
  AddLegend(chart, overlay);
  const auto png = output.Path("uneven-grid.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("uneven-grid.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  isolines->SetGridData(nullptr);
  overlay->SetGridData(nullptr);

  // The same field on a grid turned 30 degrees counter-clockwise about its first node.
  CTq2DOrthoRotatedGridData rotated;
  std::vector<double> rx = x, ry = y;
  std::vector<float> values = FieldAtCentres(x, y);
  rotated.CreateGridAndGeometry(kColumns, kRows, 1000, rx.data(), ry.data(), values.data(), false);
  rotated.SetRotation(30.0, true);
  CTqRectangle area;
  rotated.GetDataArea(&area);
  CDemoWindow rotatedWindow;
  CTqChart rotatedChart;
  rotatedChart.Create(&rotatedWindow, CTqChart::E_XY_FIXED_ASPECT_PLOT, area.x0, area.y0, area.x1, area.y1,
                      CString("m"), CString("m"), 0, 0);
  if (!rotatedChart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(rotatedChart, "Distance east", "Distance north");
  rotatedChart.SetTitle(CString("A grid turned by 30 degrees"));
  rotatedChart.SetDrawTitle(1);
  rotatedChart.SetFrame(1);
  auto* rotatedOverlay = new CTq2DOrthoRotatedGridOverlay();
  rotatedChart.AddOverlay(rotatedOverlay);
  rotatedOverlay->SetGridData(&rotated);
  Style(rotatedOverlay);
  auto* rotatedIsolines = AddIsolines(rotatedChart, &rotated, rotatedOverlay);
  AddLegend(rotatedChart, rotatedOverlay);
  const auto rotatedPng = output.Path("rotated-grid.png");
  output.Report(WritePng(rotatedChart, rotatedPng), rotatedPng);
  const auto rotatedPdf = output.Path("rotated-grid.pdf");
  output.Report(WritePdf(rotatedChart, rotatedPdf), rotatedPdf);
  rotatedIsolines->SetGridData(nullptr);
  rotatedOverlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("uneven-rotated-grids", 30, UnevenGridScene);
