#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqIso2DCurveGridOverlay.h"
#include "TqChart/grids/tests/TqUnevenGridScene.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqQuadElements.h"
#include "TqChart/mapbase/TqQuadrangle.h"

namespace {

using namespace uneventest;

const float D = -1e-35f;

// The same 4 x 3 cells twice: as a rotated uneven grid and as a curvilinear
// grid whose nodes are the rotated grid's turned nodes.
class CurveScene : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<double> x = {2, 4, 5, 9, 12}, y = {1, 3, 4, 7};
    const std::vector<float> v = {5,  15,  25, 5,   //
                                  D,  5,   15, 25,  //
                                  25, 200, 5,  15};
    rotated.CreateGridAndGeometry(4, 3, 1000, const_cast<double*>(x.data()), const_cast<double*>(y.data()),
                                  const_cast<float*>(v.data()), false);
    rotated.SetRotation(30, true);
    double px = 0, py = 0;
    rotated.GetPivotPoint(px, py);
    std::vector<double> nx, ny;
    for (int k = 0; k <= 3; ++k)
      for (int j = 0; j <= 4; ++j) {
        nx.push_back(x[size_t(j)]);
        ny.push_back(y[size_t(k)]);
      }
    rotated.RotateVector(px, py, nx, ny);
    curve.CreateGridAndGeometry(4, 3, 1000, nx.data(), ny.data(), const_cast<float*>(v.data()));
    for (CTqIMapOverlay* o :
         {static_cast<CTqIMapOverlay*>(&rotatedOverlay), static_cast<CTqIMapOverlay*>(&overlay)}) {
      o->SetParent(&chart);
      delete o->SwapCurrentPalette(ThreeClassPalette());
      o->EnableBorder(0);
    }
    rotatedOverlay.SetGridData(&rotated);
    overlay.SetGridData(&curve);
    chart.SetViewDirect(-4, -2, 16, 14);
  }
  void TearDown() override {
    rotatedOverlay.SetGridData(nullptr);
    overlay.SetGridData(nullptr);
    rotatedOverlay.SetParent(nullptr);
    overlay.SetParent(nullptr);
  }
  POINT Centre(int j, int k) {
    CTqPoint c;
    overlay_centre(j, k, c);
    return chart.Pixel(c.x, c.y);
  }
  void overlay_centre(int j, int k, CTqPoint& c) {
    const CTqArray2D<CTqPoint>& n = *curve.GetGeometry();
    c.x = (n(j, k).x + n(j + 1, k).x + n(j + 1, k + 1).x + n(j, k + 1).x) / 4;
    c.y = (n(j, k).y + n(j + 1, k).y + n(j + 1, k + 1).y + n(j, k + 1).y) / 4;
  }
  std::vector<COLORREF> Centres() {
    std::vector<COLORREF> all;
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 4; ++j) all.push_back(canvas.At(Centre(j, k)));
    return all;
  }

  LinearChart chart{20, -4, 14};
  CTq2DOrthoRotatedGridData rotated;
  CTq2DCurveGridData curve;
  CTq2DOrthoRotatedGridOverlay rotatedOverlay;
  CTq2DCurveGridOverlay overlay;
  Canvas canvas{401, 321};
};

TEST_F(CurveScene, CellCentresTakeTheColoursOfTheRotatedGrid) {
  struct Case {
    const char* label;
    CTqIMapOverlay::EShadingType shading;
    CTqIMapOverlay::EBoxContourType box;
  } cases[] = {
      {"raster boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourRasterized},
      {"polygon boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourVectorized},
      {"shaded", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (CTqIMapOverlay* o :
         {static_cast<CTqIMapOverlay*>(&rotatedOverlay), static_cast<CTqIMapOverlay*>(&overlay)}) {
      o->SetShadingType(c.shading);
      o->SetBoxContourType(c.box);
    }
    canvas.Clear();
    rotatedOverlay.Draw(&canvas.dc);
    const std::vector<COLORREF> expected = Centres();
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    std::vector<COLORREF> centres = Centres();
    if (c.box == CTqIMapOverlay::BoxContourVectorized && c.shading == CTqIMapOverlay::BoxContour) {
      // Polygons draw the delete cell with the delete brush, unless delete-value drawing is off.
      EXPECT_EQ(centres[4], kDelete);
      overlay.SetDeleteValueDraw(0);
      canvas.Clear();
      overlay.Draw(&canvas.dc);
      overlay.SetDeleteValueDraw(1);
      centres = Centres();
    }
    EXPECT_EQ(centres, expected);
    // Something of every class was drawn, and outside the grid nothing.
    EXPECT_EQ(canvas.At(Centre(0, 0)), kClass[0]);
    EXPECT_EQ(canvas.At(chart.Pixel(12, 1.5)), kCanvas);
  }
}

TEST_F(CurveScene, TransparentBoxesBlendWithTheCanvas) {
  overlay.SetShadingType(CTqIMapOverlay::BoxContourTransparent);
  overlay.SetTransparencyIntensity(0.5f);
  for (auto box : {CTqIMapOverlay::BoxContourRasterized, CTqIMapOverlay::BoxContourVectorized}) {
    SCOPED_TRACE(box);
    overlay.SetBoxContourType(box);
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    // Red over the grey canvas: between the two in every channel.
    const COLORREF c = canvas.At(Centre(0, 0));
    EXPECT_GT(GetRValue(c), GetRValue(kCanvas));
    EXPECT_LT(GetGValue(c), GetGValue(kCanvas));
    EXPECT_EQ(canvas.At(chart.Pixel(12, 1.5)), kCanvas);
  }
}

TEST_F(CurveScene, DividersSeparateClassesWithDiscreteColouringOnly) {
  const COLORREF line = RGB(1, 2, 3);
  overlay.SetShadingType(CTqIMapOverlay::BoxContour);
  overlay.EnableBoxContourDivider(1);
  overlay.SetLineColor(CTqIMapOverlay::Isoline, line);
  overlay.SetLineThickness(CTqIMapOverlay::Isoline, 0.5f);
  const CTqArray2D<CTqPoint>& n = *curve.GetGeometry();
  auto edge = [&](int j0, int k0, int j1, int k1) {
    return chart.Pixel((n(j0, k0).x + n(j1, k1).x) / 2, (n(j0, k0).y + n(j1, k1).y) / 2);
  };
  for (auto coloring : {CTqIMapOverlay::DiscreteColoring, CTqIMapOverlay::ContinuousColoring}) {
    SCOPED_TRACE(coloring);
    overlay.SetColoringType(coloring);
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    const bool drawn = coloring == CTqIMapOverlay::DiscreteColoring;
    // Cells (0, 0) and (1, 0) differ in class; so do (0, 0) and the delete cell (0, 1).
    EXPECT_EQ(canvas.At(edge(1, 0, 1, 1)) == line, drawn);
    EXPECT_EQ(canvas.At(edge(0, 1, 1, 1)) == line, drawn);
  }
  overlay.EnableBoxContourDivider(0);
}

TEST_F(CurveScene, FiniteVolumesShadeFromTheirNodes) {
  CTq2DCurveGridOverlayEx volumes;
  volumes.SetParent(&chart);
  delete volumes.SwapCurrentPalette(ThreeClassPalette());
  volumes.EnableBorder(0);
  volumes.SetGridData(&curve);
  EXPECT_TRUE(volumes.IsFiniteVolumeRendering());
  EXPECT_EQ(volumes.GetOverlayType(), CString("2-D Extended Curvilinear Grid Overlay"));
  // At a cell's centre the shading shows the mean of its four node values,
  // each node the mean of the valid cells around it; with smooth edges off a
  // delete cell is painted in the delete colour.
  volumes.SetSmoothEdge(0);
  CTqQuadElements cells;
  cells.CreateFromCurvilinearGrid(&curve, false);
  std::vector<COLORREF> expected;
  for (CTqQuadrangle& q : *cells.GetElements()) {
    CTqTriNode** n = q.GetRawData();
    const float mean = float((n[0]->z + n[1]->z + n[2]->z + n[3]->z) / 4);
    expected.push_back(volumes.GetColor(volumes.GetColorIndex(mean)));
  }
  expected[4] = kDelete;
  volumes.SetShadingType(CTqIMapOverlay::ShadedContour);
  canvas.Clear();
  volumes.Draw(&canvas.dc);
  EXPECT_EQ(Centres(), expected);
  // Switched off, it draws as the plain overlay.
  volumes.SetFiniteVolumeRendering(false);
  volumes.SetSmoothEdge(overlay.IsSmoothEdge());
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  canvas.Clear();
  overlay.Draw(&canvas.dc);
  const std::vector<COLORREF> plain = canvas.Pixels();
  canvas.Clear();
  volumes.Draw(&canvas.dc);
  EXPECT_TRUE(canvas.Pixels() == plain);
  volumes.SetGridData(nullptr);
  volumes.SetParent(nullptr);
}

TEST_F(CurveScene, MissingNodesLeaveTheirCellsUndrawn) {
  CTqArray2D<CTqPoint>& nodes = *curve.GetGeometry();
  const CTqPoint kept = nodes(4, 3);
  nodes(4, 3) = CTqPoint(std::numeric_limits<double>::quiet_NaN(), 0);  // the corner of cell (3, 2)
  curve.XYMinMax();
  CTqRectangle area;
  curve.GetDataArea(&area);
  EXPECT_TRUE(std::isfinite(area.x1));
  for (auto shading : {CTqIMapOverlay::BoxContour, CTqIMapOverlay::ShadedContour}) {
    SCOPED_TRACE(shading);
    overlay.SetShadingType(shading);
    overlay.EnableElementMesh(1);
    overlay.EnableBorder(1);
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    const CTqArray2D<CTqPoint>& n = nodes;
    const CTqPoint c((n(3, 2).x + n(4, 2).x + n(3, 3).x + kept.x) / 4,
                     (n(3, 2).y + n(4, 2).y + n(3, 3).y + kept.y) / 4);
    // Left in the image's delete colour (transparent for boxes), not in the cell's class.
    EXPECT_EQ(canvas.At(chart.Pixel(c.x, c.y)), shading == CTqIMapOverlay::BoxContour ? kCanvas : kDelete);
    EXPECT_EQ(canvas.At(Centre(0, 0)), kClass[0]);
  }
  overlay.EnableElementMesh(0);
}

TEST_F(CurveScene, CellSearch) {
  // Pixel of each cell's centre; a walk from far away, a repeat, a point on a
  // shared edge and points outside.
  for (int k = 2; k >= 0; --k)
    for (int j = 3; j >= 0; --j) {
      SCOPED_TRACE(j * 10 + k);
      CTqZPoint cell(-1, -1, -1);
      const POINT p = Centre(j, k);
      ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), 1);
      EXPECT_EQ(cell.x, j);
      EXPECT_EQ(cell.y, k);
      CTqPoint plain(-1, -1);
      ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), plain), 1);
      EXPECT_EQ(plain.x, j);
    }
  CTqZPoint cell(-1, -1, -1);
  const POINT p = Centre(1, 1);
  ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), 1);
  EXPECT_EQ(cell.z, 5.0);
  for (POINT outside : {chart.Pixel(12, 1.5), chart.Pixel(-3, 13), chart.Pixel(15, -1)}) {
    CTqPoint untouched(7, 7);
    EXPECT_EQ(overlay.FindElement(CPoint(outside.x, outside.y), untouched), 0);
    EXPECT_EQ(untouched.x, 7);
  }
}

// A long strip of cells folded back over itself: the walk gets stuck, the scan finds it.
TEST(Tq2DCurveGridOverlay, CellSearchEndsOnLongAndFoldedGrids) {
  LinearChart chart{4, 0, 10};
  const int nj = 400;
  std::vector<double> x, y;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= nj; ++j) {
      x.push_back(j);
      y.push_back(k);
    }
  std::vector<float> v(nj, 1.0f);
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(nj, 1, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  struct Case {
    double x, y;
    int found, j;
  } cases[] = {
      {399.5, 0.5, 1, 399}, {0.5, 0.5, 1, 0}, {200.5, 0.5, 1, 200}, {250.25, 0.5, 1, 250}, {450, 0.5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const POINT p = chart.Pixel(c.x, c.y);
    CTqPoint cell(-1, -1);
    EXPECT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), c.found);
    if (c.found) {
      EXPECT_EQ(cell.x, c.j);
    }
  }
  overlay.SetParent(nullptr);
}

// A ring of 12 sectors by 3 rings, the last sector repeating the first so the
// grid closes in j; values are the radius of the cell centre.
struct Ring {
  explicit Ring(int sectors = 12) {
    nj = sectors + 1;
    for (int k = 0; k <= nk; ++k)
      for (int j = 0; j <= nj; ++j) {
        const double a = 2 * M_PI * (j % sectors) / sectors, r = 2.0 + k;  // columns 12, 13 repeat 0, 1
        x.push_back(r * std::cos(a));
        y.push_back(r * std::sin(a));
      }
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) v.push_back(float(2.5 + k));
    grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), v.data());
  }
  int nj, nk = 3;
  std::vector<double> x, y;
  std::vector<float> v;
  CTq2DCurveGridData grid;
};

// A grid wrapped in one direction repeats its last column (or row): box
// contours, dividers and mesh leave that column (or row) out, and only on the
// wrapped axis. Three by two cells of 4 x 4 units, the last column in another
// class than the others.
TEST(Tq2DCurveGridOverlay, WrapAroundLeavesOutTheLastColumnOrRowOnly) {
  LinearChart chart{20, -2, 10};
  chart.SetViewDirect(-2, -2, 14, 10);
  Canvas canvas{321, 241};
  std::vector<double> x, y;
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 3; ++j) x.push_back(4.0 * j), y.push_back(4.0 * k);
  std::vector<float> v = {15, 15, 25, 15, 15, 25};
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(3, 2, 1000, x.data(), y.data(), v.data());
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(ThreeClassPalette());
  overlay.EnableBorder(0);
  overlay.SetGridData(&grid);
  const COLORREF line = RGB(1, 2, 3), mesh = RGB(3, 2, 1);
  overlay.SetLineColor(CTqIMapOverlay::Isoline, line);
  overlay.SetLineThickness(CTqIMapOverlay::Isoline, 0.5f);
  overlay.SetLineColor(CTqIMapOverlay::Mesh, mesh);
  overlay.SetLineThickness(CTqIMapOverlay::Mesh, 0.5f);
  struct Case {
    CTq2DCurveGridOverlay::EWrapAroundType wrap;
    bool lastColumn, lastRow;
  } cases[] = {{CTq2DCurveGridOverlay::NoWrapAround, true, true},
               {CTq2DCurveGridOverlay::HorizontalWrapAround, false, true},
               {CTq2DCurveGridOverlay::VerticalWrapAround, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrap);
    overlay.SetWrapAround(c.wrap);
    // Boxes with dividers: the last column's centre, the last row's centre and the divider on
    // the last column's left edge (in the first row, which every wrap keeps).
    overlay.SetShadingType(CTqIMapOverlay::BoxContour);
    overlay.EnableBoxContourDivider(1);
    overlay.EnableElementMesh(0);
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(chart.Pixel(10, 2)) == kClass[2], c.lastColumn);
    EXPECT_EQ(canvas.At(chart.Pixel(2, 6)) == kClass[1], c.lastRow);
    EXPECT_EQ(canvas.At(chart.Pixel(2, 2)), kClass[1]);
    EXPECT_EQ(canvas.At(chart.Pixel(8, 1)) == line, c.lastColumn);
    // The mesh alone: the right edge of the last column and the top edge of the last row.
    overlay.SetShadingType(CTqIMapOverlay::NoShading);
    overlay.EnableBoxContourDivider(0);
    overlay.EnableElementMesh(1);
    canvas.Clear();
    overlay.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(chart.Pixel(12, 2)) == mesh, c.lastColumn);
    EXPECT_EQ(canvas.At(chart.Pixel(2, 8)) == mesh, c.lastRow);
    EXPECT_EQ(canvas.At(chart.Pixel(4, 2)), mesh);
  }
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

TEST(Tq2DCurveGridOverlay, WrappedGridSearchAcrossTheSeam) {
  LinearChart chart{50, -6, 6};
  Ring ring;
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&ring.grid);
  overlay.SetWrapAround(CTq2DCurveGridOverlay::HorizontalWrapAround);
  // Just below and just above the seam at angle 0, each on the far side of the last search.
  for (double angle : {-0.1, 0.1, -0.1, 3.0, 0.1}) {
    SCOPED_TRACE(angle);
    const POINT p = chart.Pixel(3.5 * std::cos(angle), 3.5 * std::sin(angle));
    CTqPoint cell(-1, -1);
    ASSERT_EQ(overlay.FindElement(CPoint(p.x, p.y), cell), 1);
    EXPECT_EQ(cell.y, 1);
    EXPECT_EQ(int(cell.x) % 12, angle < 0 ? 11 : angle > 1 ? 5 : 0);
  }
  overlay.SetParent(nullptr);
}

// Labels of the ring grid, placed over the whole grid on a canvas.
struct LabelProbe : CTq2DCurveGridOverlay {
  std::list<CTqIsolineLabel*> Labels(CDC* dc) {
    _UpdateImageRect();
    std::list<CTqIsolineLabel*> labels;
    CreateIsolineLabels(dc, nullptr, nullptr, labels);
    return labels;
  }
};

TEST(Tq2DCurveGridOverlay, LabelsOnePerSlotAndThinned) {
  LinearChart chart{50, -6, 6};
  Canvas canvas{600, 600};
  Ring ring;
  LabelProbe overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&ring.grid);
  chart.SetViewDirect(-6, -6, 6, 6);
  ASSERT_TRUE(overlay.CreatePalette(CTqZOverlay::Rainbow, 3, 0, 2.5, 5.5));
  overlay.SetWrapAround(CTq2DCurveGridOverlay::HorizontalWrapAround);
  struct Case {
    int sx, sy;
    int colliding, identical;
  } cases[] = {{1, 1, 0, 0}, {6, 6, 0, 0}, {6, 6, 1, 1}};
  size_t kept = 0, all = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sx * 10 + c.colliding);
    overlay.SetIsolineLabelSlots(c.sx, c.sy);
    overlay.EnableRemoveCollidingLabels(c.colliding);
    overlay.EnableRemoveAdjacentIdenticalLabels(c.identical);
    std::list<CTqIsolineLabel*> labels = overlay.Labels(&canvas.dc);
    EXPECT_LE(labels.size(), size_t((c.sx + 1) * (c.sy + 1)));
    EXPECT_GT(labels.size(), 0u);
    if (c.sx == 6) (c.colliding ? kept : all) = labels.size();
    for (CTqIsolineLabel* label : labels) delete label;
  }
  EXPECT_LT(kept, all);
  overlay.SetParent(nullptr);
}

struct SChart : CTqChart {
  SChart() { setenv("TQCHART_NO_REGISTRY", "1", 1); }
};

std::vector<std::vector<CTqPoint>> Polylines(CTqIsolineOverlay& iso, const std::vector<float>& levels,
                                             std::vector<bool>* closed = nullptr) {
  iso.CreateIsolines(CTqRectangle(-100, -100, 100, 100), levels);
  iso.ConnectIsolines();
  std::vector<std::vector<CTqPoint>> lines;
  for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
    for (int i = 0; i < iso.GetPolylineCount(l); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = iso.GetPolyline(l, i);
      lines.emplace_back(size_t(iso.GetPolylineVertexCount(line)));
      iso.GetPolylineVertices(line, lines.back().data());
      if (closed) closed->push_back(iso.IsPolylineClosed(line));
    }
  return lines;
}

TEST(TqIso2DCurveGridOverlay, PlaneGivesStraightLines) {
  // A sheared grid whose cell values are 2 x + 1 at the cell centres: the lines
  // are x = (level - 1) / 2 from the bottom to the top midpoint outline.
  SChart chart;
  const int nj = 6, nk = 4;
  std::vector<double> x, y;
  for (int k = 0; k <= nk; ++k)
    for (int j = 0; j <= nj; ++j) {
      x.push_back(j + 0.0 * k);
      y.push_back(k * 1.5 + 0.2 * j);
    }
  std::vector<float> v;
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j) v.push_back(float(2 * (j + 0.5) + 1));
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), v.data());
  const std::vector<float> levels = {3.0f, 6.0f, 10.5f};
  CTq2DCurveGridOverlay plainOverlay;
  CTq2DCurveGridOverlayEx exOverlay;
  exOverlay.SetFiniteVolumeRendering(false);
  CTq2DCurveGridOverlayEx volumeOverlay;
  for (CTq2DCurveGridOverlay* o : {&plainOverlay, static_cast<CTq2DCurveGridOverlay*>(&exOverlay),
                                   static_cast<CTq2DCurveGridOverlay*>(&volumeOverlay)}) {
    o->SetParent(&chart);
    o->SetGridData(&grid);
  }
  struct Case {
    const char* name;
    CTq2DCurveGridOverlay* overlay;
    const char* type;
  } cases[] = {
      {"centre quadrangles", &plainOverlay, "2-D Curvilinear Grid Isoline Overlay"},
      {"extended, mode off", &exOverlay, "2-D Extended Curvilinear Grid Isoline Overlay"},
      {"finite volumes", &volumeOverlay, "2-D Extended Curvilinear Grid Isoline Overlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CTqIsolineOverlay> iso(c.overlay->CreateIsolineOverlay());
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->GetOverlayType(), CString(c.type));
    EXPECT_EQ(iso->GetZMin(), 2.0);
    EXPECT_EQ(iso->GetZMax(), 12.0);
    const auto lines = Polylines(*iso, levels);
    ASSERT_EQ(lines.size(), levels.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      double yMin = 1e9, yMax = -1e9;
      for (const CTqPoint& p : lines[i]) {
        EXPECT_NEAR(p.x, (levels[i] - 1) / 2, 1e-5);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
      }
      // The centre-quadrangle lines run out to the edge midpoints; the cell
      // quadrangles reach the boundary itself.
      EXPECT_NEAR(yMin, 0.2 * (levels[i] - 1) / 2, 1e-5);
      EXPECT_NEAR(yMax, 6 + 0.2 * (levels[i] - 1) / 2, 1e-5);
    }
    iso->SetParent(nullptr);
  }
  for (CTq2DCurveGridOverlay* o : {&plainOverlay, static_cast<CTq2DCurveGridOverlay*>(&exOverlay),
                                   static_cast<CTq2DCurveGridOverlay*>(&volumeOverlay)})
    o->SetParent(nullptr);
}

// The nodes of a grid of columns x rows cells of `cell` centred on (j, k)
// cells from (east, north), turned by `turn` (radians) about that point.
void CentredCells(int columns, int rows, double cell, double east, double north, double turn,
                  std::vector<double>& x, std::vector<double>& y) {
  for (int k = 0; k <= rows; ++k)
    for (int j = 0; j <= columns; ++j) {
      const double dx = (j - 0.5) * cell, dy = (k - 0.5) * cell;
      x.push_back(east + dx * std::cos(turn) - dy * std::sin(turn));
      y.push_back(north + dx * std::sin(turn) + dy * std::cos(turn));
    }
}

// Cells of 23 cm turned by 142.5 degrees, values at the levels: the same
// lines (counts, closed flags, vertex counts) at the origin and at UTM
// coordinates. Crossings a hair from a node lie on different sides of the
// centre quadrangles' lattice, and on its edge they end their lines. In
// the second grid a side lies at the level with values rising on both
// sides (drawn by neither) beside a node a hair below the level: the
// sides' names join the lines at every placement, where a search by
// position met the crossings a hair apart.
TEST(TqIso2DCurveGridOverlay, SameLinesAtTheOriginAndAtMapCoordinates) {
  SChart chart;
  const double cell = 0.22873962375292697, turn = -142.52041184124798 * M_PI / 180;
  const struct {
    const char* name;
    int columns, rows;
    std::vector<float> values;  // from the bottom row up
    std::vector<float> levels;
  } grids[] = {
      {"values at the levels", 2, 4, {0.5f, 0, 0.75f, 1, 0, 0.5f, 0.5f, 1}, {0.25f, 0.5f, 0.75f}},
      {"a side at the level beside a node a hair below it",
       5,
       3,
       {2, 2, 2, 2, 2, 2, 0.25f, 2, 0.25f, 2, 2, 0.24999f, 2, 0.25f, 2},
       {0.25f}},
  };
  for (const auto& g : grids) {
    SCOPED_TRACE(g.name);
    auto shapes = [&](double east, double north) {
      std::vector<double> x, y;
      CentredCells(g.columns, g.rows, cell, east, north, turn, x, y);
      std::vector<float> v = g.values;
      CTq2DCurveGridData grid;
      grid.CreateGridAndGeometry(g.columns, g.rows, 1000, x.data(), y.data(), v.data());
      CTq2DCurveGridOverlay overlay;
      overlay.SetParent(&chart);
      overlay.SetGridData(&grid);
      std::multiset<std::tuple<double, bool, int>> out;
      {
        std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
        const double reach = (g.columns + g.rows + 2) * cell;
        iso->CreateIsolines(CTqRectangle(east - reach, north - reach, east + reach, north + reach), g.levels);
        iso->ConnectIsolines();
        for (int l = 0; l < iso->GetIsoLevelCount(); ++l)
          for (int i = 0; i < iso->GetPolylineCount(l); ++i) {
            CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(l, i);
            out.insert({iso->GetPolylineIsoLevel(line), iso->IsPolylineClosed(line),
                        iso->GetPolylineVertexCount(line)});
          }
        iso->SetParent(nullptr);
      }
      overlay.SetGridData(nullptr);
      overlay.SetParent(nullptr);
      return out;
    };
    const auto atOrigin = shapes(0, 0);
    EXPECT_FALSE(atOrigin.empty());
    EXPECT_EQ(shapes(498084.81239943794, 6100598.8692193069), atOrigin);
  }
}

TEST(TqIso2DCurveGridOverlay, WrappedGridGivesClosedRings) {
  SChart chart;
  Ring ring;
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&ring.grid);
  for (auto wrap : {CTq2DCurveGridOverlay::HorizontalWrapAround, CTq2DCurveGridOverlay::NoWrapAround}) {
    SCOPED_TRACE(wrap);
    overlay.SetWrapAround(wrap);
    std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
    std::vector<bool> closed;
    const auto lines = Polylines(*iso, {3.0f, 4.0f}, &closed);
    const bool wrapped = wrap == CTq2DCurveGridOverlay::HorizontalWrapAround;
    if (!wrapped) {
      // The strips along the seam add open ends over the repeated column.
      EXPECT_GT(std::count(closed.begin(), closed.end(), false), 0);
      iso->SetParent(nullptr);
      continue;
    }
    // Wrapped, each level is one ring closed across the seam.
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(closed[i]);
      for (const CTqPoint& p : lines[i]) EXPECT_NEAR(std::hypot(p.x, p.y), 3.0 + double(i), 0.25);
    }
    iso->SetParent(nullptr);
  }
  overlay.SetParent(nullptr);
}

// A cell value exactly at a level between lower neighbours counts as below
// it, as every node at a level does: the lattice of the cell centres gives
// no line there, and the edge strips, which carry the value out to the
// grid's edge, give none either: no line that runs out along a strip's side
// and back, wherever the grid lies. Cells of 1 unit centred on (j, k) from the
// placement on; a lone cell at the level in the top row, in the middle, and
// two beside each other in the top row.
TEST(TqIso2DCurveGridOverlay, ACellAtTheLevelBetweenLowerOnesGivesNoLineOfNoArea) {
  SChart chart;
  const struct {
    const char* name;
    int columns, rows;
    std::vector<float> values;
    size_t lines;  // at level 0
  } grids[] = {
      {"top row", 3, 2, {1, -2, -2, -2, 0, -1}, 1},
      {"middle", 3, 3, {-1, -2, -3, -2, 0, -1, -3, -2, -1}, 0},
      {"two in the top row", 4, 2, {-1, -2, -2, -3, -2, 0, 0, -1}, 0},
  };
  const struct {
    const char* name;
    double x0, y0;
  } placements[] = {{"origin", 0, 0}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& g : grids)
    for (const auto& at : placements) {
      SCOPED_TRACE(testing::Message() << g.name << ", " << at.name);
      std::vector<double> x, y;
      for (int k = 0; k <= g.rows; ++k)
        for (int j = 0; j <= g.columns; ++j) x.push_back(at.x0 + j - 0.5), y.push_back(at.y0 + k - 0.5);
      std::vector<float> v = g.values;
      CTq2DCurveGridData grid;
      grid.CreateGridAndGeometry(g.columns, g.rows, 1000, x.data(), y.data(), v.data());
      CTq2DCurveGridOverlay overlay;
      overlay.SetParent(&chart);
      overlay.SetGridData(&grid);
      std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
      iso->CreateIsolines(CTqRectangle(at.x0 - 2, at.y0 - 2, at.x0 + g.columns + 2, at.y0 + g.rows + 2),
                          {0.0f});
      iso->ConnectIsolines();
      EXPECT_EQ(size_t(iso->GetPolylineCount(0)), g.lines);
      for (int i = 0; i < iso->GetPolylineCount(0); ++i) {
        CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(0, i);
        std::vector<CTqPoint> p(size_t(iso->GetPolylineVertexCount(line)));
        iso->GetPolylineVertices(line, p.data());
        // No segment run twice, either way.
        std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> runs;
        const size_t n = p.size(), segments = iso->IsPolylineClosed(line) ? n : n - 1;
        for (size_t s = 0; s < segments; ++s) {
          const CTqPoint &a = p[s], &b = p[(s + 1) % n];
          const auto from = std::make_pair(a.x, a.y), to = std::make_pair(b.x, b.y);
          EXPECT_TRUE(runs.insert(from < to ? std::make_pair(from, to) : std::make_pair(to, from)).second)
              << "line " << i << " runs back at vertex " << s;
        }
      }
      iso->SetParent(nullptr);
      overlay.SetGridData(nullptr);
      overlay.SetParent(nullptr);
    }
}

// Integer values with integer levels, a quarter of the cells at a level:
// the levels pass exactly through corners and through nodes of the split
// centre quadrangles, on their sides and inside them. Each line passes
// through such a node once: no two vertices in a row a rounding apart, and
// the same lines wherever the grid lies, facing north or turned, in a view
// around the grid and in views whose edge falls on a cell edge (between
// cells, and along the cell centres, where the centre quadrangles meet).
TEST(TqIso2DCurveGridOverlay, LevelsThroughSplitNodesPassThemOnce) {
  SChart chart;
  constexpr int kColumns = 5, kRows = 4;
  constexpr double kCell = 10;
  const std::vector<float> values = {1,  -1, 0,  2,  -2,  //
                                     0,  2,  -1, 0,  1,   //
                                     -2, 0,  1,  -1, 0,   //
                                     2,  -1, 0,  1,  -2};
  const std::vector<float> levels = {-1.0f, 0.0f, 1.0f};
  const struct {
    const char* name;
    double turn;          // degrees, about the placement
    double left, bottom;  // the view's, in cells from the placement
  } views[] = {
      {"around the grid", 0, -2, -2},
      {"turned, around the grid", 30, -6, -6},
      {"left edge between cells", 0, 1.5, -2},
      {"bottom edge along cell centres", 0, -2, 1},
  };
  const struct {
    const char* name;
    double x0, y0;
  } placements[] = {{"origin", 0, 0}, {"(1000, 1000)", 1000, 1000}, {"UTM", 500000, 6100000}};
  for (const auto& view : views) {
    std::multiset<std::tuple<double, bool, size_t>> atOrigin;
    for (const auto& at : placements) {
      SCOPED_TRACE(testing::Message() << view.name << ", " << at.name);
      std::vector<double> x, y;
      CentredCells(kColumns, kRows, kCell, at.x0, at.y0, view.turn * M_PI / 180, x, y);
      std::vector<float> v = values;
      CTq2DCurveGridData grid;
      grid.CreateGridAndGeometry(kColumns, kRows, 1000, x.data(), y.data(), v.data());
      CTq2DCurveGridOverlay overlay;
      overlay.SetParent(&chart);
      overlay.SetGridData(&grid);
      std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
      iso->CreateIsolines(CTqRectangle(at.x0 + view.left * kCell, at.y0 + view.bottom * kCell,
                                       at.x0 + (kColumns + 2) * kCell, at.y0 + (kRows + 2) * kCell),
                          levels);
      iso->ConnectIsolines();
      std::multiset<std::tuple<double, bool, size_t>> lines;
      for (int l = 0; l < iso->GetIsoLevelCount(); ++l)
        for (int i = 0; i < iso->GetPolylineCount(l); ++i) {
          CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(l, i);
          std::vector<CTqPoint> p(size_t(iso->GetPolylineVertexCount(line)));
          iso->GetPolylineVertices(line, p.data());
          const bool closed = iso->IsPolylineClosed(line);
          lines.insert({iso->GetPolylineIsoLevel(line), closed, p.size()});
          const size_t n = p.size(), segments = closed ? n : n - 1;
          for (size_t e = 0; e < segments; ++e) {
            const CTqPoint &a = p[e], &b = p[(e + 1) % n];
            const double rounding =
                1e-15 * std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), kCell});
            EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), rounding)
                << "level " << levels[size_t(l)] << " line " << i << " vertex " << e << " at " << a.x - at.x0
                << ", " << a.y - at.y0;
          }
        }
      EXPECT_FALSE(lines.empty());
      if (at.x0 == 0)
        atOrigin = lines;
      else
        EXPECT_EQ(lines, atOrigin);
      iso->SetParent(nullptr);
      overlay.SetGridData(nullptr);
      overlay.SetParent(nullptr);
    }
  }
}

// Lines of two levels never cross, and none runs along a side and back:
// each centre quadrangle has one surface at every level, and a node at a
// level counts as below it at every level. Small grids of cells of 1 unit
// centred on the placement, facing north and turned: one quadrangle 1 2 /
// 1 1 at 1 and 1.2 (the level at two of its sides, and a level through
// it); a valley of 1 between values of 2 (a side at the level with values
// rising on both sides) and its ridge twin; valleys at 0 that meet or
// turn at a node, which the line around them reaches from both sides of a
// valley (one line, through the node once); a terrace and a peak at
// integer, half and fifth steps. Checked in each level: no segment run
// twice (either way), no vertex listed twice, no closed line of no area;
// between levels: no two segments that cross.
TEST(TqIso2DCurveGridOverlay, LinesOfTwoLevelsNeverCrossNorRunBack) {
  auto steps = [](float from, float to, float step) {
    std::vector<float> out;
    for (int i = 0; from + i * step <= to + 1e-6f; ++i)
      out.push_back(float(std::round((from + i * step) * 1e6) / 1e6));
    return out;
  };
  const std::vector<float> peak = {0, 0, 0, 0, 0, 0,  //
                                   0, 1, 1, 1, 1, 0,  //
                                   0, 1, 3, 2, 1, 0,  //
                                   0, 1, 2, 2, 1, 0,  //
                                   0, 1, 1, 1, 1, 0,  //
                                   0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    int columns, rows;
    std::vector<float> values;  // from the bottom row up
    std::vector<float> levels;
  } grids[] = {
      {"one quadrangle 1 2 / 1 1", 2, 2, {1, 1, 1, 2}, {1.0f, 1.2f}},
      {"valley", 5, 4, {2, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2}, {1.0f, 1.5f}},
      {"ridge", 5, 4, {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {0.5f, 1.0f}},
      {"valleys at the level meeting at a node", 3, 3, {1, 0, 1, 0, 0, 0, 1, 0, 1}, {0.0f, 0.5f}},
      {"a valley at the level turning at a node", 3, 3, {1, 1, 1, 0, 0, 1, 1, 0, 1}, {0.0f, 0.5f}},
      {"terrace, fifth steps",
       7,
       6,
       {0, 0, 1, 1, 2, 2, 3,  //
        0, 1, 1, 2, 2, 3, 3,  //
        0, 1, 1, 2, 2, 3, 3,  //
        1, 1, 2, 2, 3, 3, 4,  //
        1, 1, 2, 2, 3, 4, 4,  //
        1, 2, 2, 3, 3, 4, 4},
       steps(0, 4, 0.2f)},
      {"peak, half steps", 6, 6, peak, steps(0, 3, 0.5f)},
      {"peak, integer steps", 6, 6, peak, steps(0, 3, 1)},
  };
  const struct {
    const char* name;
    double x0, y0;
  } placements[] = {{"origin", 0, 0}, {"UTM", 500000, 6100000}};
  using Segment = std::pair<CTqPoint, CTqPoint>;
  // Whether segments a and b (relative to the placement) cross, each passing strictly through the other.
  auto cross = [](const Segment& a, const Segment& b) {
    auto side = [](const CTqPoint& p, const CTqPoint& q, const CTqPoint& r) {
      const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      return (v > 0) - (v < 0);
    };
    return side(a.first, a.second, b.first) * side(a.first, a.second, b.second) < 0 &&
           side(b.first, b.second, a.first) * side(b.first, b.second, a.second) < 0;
  };
  SChart chart;
  for (const auto& g : grids)
    for (const auto& at : placements)
      for (const double turn : {0.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << g.name << ", " << at.name << ", turned by " << turn);
        std::vector<double> x, y;
        CentredCells(g.columns, g.rows, 1, at.x0, at.y0, turn * M_PI / 180, x, y);
        std::vector<float> v = g.values;
        CTq2DCurveGridData grid;
        grid.CreateGridAndGeometry(g.columns, g.rows, 1000, x.data(), y.data(), v.data());
        CTq2DCurveGridOverlay overlay;
        overlay.SetParent(&chart);
        overlay.SetGridData(&grid);
        std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
        const double reach = 2 * (g.columns + g.rows);
        iso->CreateIsolines(CTqRectangle(at.x0 - reach, at.y0 - reach, at.x0 + reach, at.y0 + reach),
                            g.levels);
        iso->ConnectIsolines();
        std::vector<std::vector<Segment>> segments(g.levels.size());
        for (int l = 0; l < iso->GetIsoLevelCount(); ++l) {
          std::set<std::pair<double, double>> vertices;
          std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> runs;
          for (int i = 0; i < iso->GetPolylineCount(l); ++i) {
            CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(l, i);
            std::vector<CTqPoint> p(size_t(iso->GetPolylineVertexCount(line)));
            iso->GetPolylineVertices(line, p.data());
            const bool closed = iso->IsPolylineClosed(line);
            double area = 0;
            for (const CTqPoint& q : p) {
              EXPECT_TRUE(vertices.insert({q.x, q.y}).second)
                  << "level " << g.levels[size_t(l)] << " lists " << q.x - at.x0 << ", " << q.y - at.y0
                  << " twice";
            }
            const size_t n = p.size(), count = closed ? n : n - 1;
            for (size_t e = 0; e < count; ++e) {
              const CTqPoint a(p[e].x - at.x0, p[e].y - at.y0),
                  b(p[(e + 1) % n].x - at.x0, p[(e + 1) % n].y - at.y0);
              area += a.x * b.y - b.x * a.y;
              const auto from = std::make_pair(a.x, a.y), to = std::make_pair(b.x, b.y);
              EXPECT_TRUE(runs.insert(from < to ? std::make_pair(from, to) : std::make_pair(to, from)).second)
                  << "level " << g.levels[size_t(l)] << " runs back at " << a.x << ", " << a.y;
              segments[size_t(l)].push_back({a, b});
            }
            if (closed) {
              EXPECT_GT(std::fabs(area), 1e-6) << "level " << g.levels[size_t(l)] << ": a ring of no area";
            }
          }
        }
        int crossings = 0;
        for (size_t l = 0; l < segments.size(); ++l)
          for (size_t m = l + 1; m < segments.size(); ++m)
            for (const Segment& a : segments[l])
              for (const Segment& b : segments[m]) crossings += cross(a, b);
        EXPECT_EQ(crossings, 0);
        iso->SetParent(nullptr);
        overlay.SetGridData(nullptr);
        overlay.SetParent(nullptr);
      }
}

// Two pieces of a level that meet only at a point at the level are lines
// that pass it once, where the chaining joins them elsewhere into one line
// through it twice. A ring of 2 round a hollow, broken at a cell of 1 (the
// level): the level bounds the ring outside and inside, both lines through
// that cell's centre. A ring whose ends meet across a side at the level,
// the values rising from it on one half of it on one side and on the other
// half on the other side, the ring open at the grid's edge: both lines
// pass the point between the halves. Facing north and turned, at the
// origin and at UTM; no line of the level crosses another or itself.
TEST(TqIso2DCurveGridOverlay, PiecesMeetingAtAPointAreLinesPassingItOnce) {
  const struct {
    const char* name;
    int columns, rows;
    std::vector<float> values;  // from the bottom row up
    size_t lines, closed;
  } grids[] = {
      {"a ring broken at a cell at the level",
       7,
       5,
       {0, 0, 0, 0, 0, 0, 0,  //
        0, 2, 2, 1, 2, 2, 0,  //
        0, 2, 0, 0, 0, 2, 0,  //
        0, 2, 2, 2, 2, 2, 0,  //
        0, 0, 0, 0, 0, 0, 0},
       2,
       2},
      {"a ring whose ends meet across a side at the level",
       6,
       5,
       {0, 0, 0, 3, 3, 0,  //
        0, 3, 1, 1, 3, 0,  //
        0, 3, 3, 0, 3, 0,  //
        0, 3, 3, 3, 3, 0,  //
        0, 0, 0, 0, 0, 0},
       2,
       1},
  };
  const struct {
    const char* name;
    double x0, y0;
  } placements[] = {{"origin", 0, 0}, {"UTM", 500000, 6100000}};
  using Segment = std::pair<CTqPoint, CTqPoint>;
  auto cross = [](const Segment& a, const Segment& b) {
    auto side = [](const CTqPoint& p, const CTqPoint& q, const CTqPoint& r) {
      const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      return (v > 0) - (v < 0);
    };
    return side(a.first, a.second, b.first) * side(a.first, a.second, b.second) < 0 &&
           side(b.first, b.second, a.first) * side(b.first, b.second, a.second) < 0;
  };
  SChart chart;
  for (const auto& g : grids)
    for (const auto& at : placements)
      for (const double turn : {0.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << g.name << ", " << at.name << ", turned by " << turn);
        std::vector<double> x, y;
        CentredCells(g.columns, g.rows, 1, at.x0, at.y0, turn * M_PI / 180, x, y);
        std::vector<float> v = g.values;
        CTq2DCurveGridData grid;
        grid.CreateGridAndGeometry(g.columns, g.rows, 1000, x.data(), y.data(), v.data());
        CTq2DCurveGridOverlay overlay;
        overlay.SetParent(&chart);
        overlay.SetGridData(&grid);
        std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
        const double reach = 2 * (g.columns + g.rows);
        iso->CreateIsolines(CTqRectangle(at.x0 - reach, at.y0 - reach, at.x0 + reach, at.y0 + reach), {1.0f});
        iso->ConnectIsolines();
        EXPECT_EQ(size_t(iso->GetPolylineCount(0)), g.lines);
        std::vector<Segment> segments;
        size_t closed = 0;
        for (int i = 0; i < iso->GetPolylineCount(0); ++i) {
          CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(0, i);
          std::vector<CTqPoint> p(size_t(iso->GetPolylineVertexCount(line)));
          iso->GetPolylineVertices(line, p.data());
          closed += iso->IsPolylineClosed(line);
          std::set<std::pair<double, double>> vertices;
          for (const CTqPoint& q : p)
            EXPECT_TRUE(vertices.insert({q.x, q.y}).second)
                << "line " << i << " passes " << q.x - at.x0 << ", " << q.y - at.y0 << " twice";
          const size_t n = p.size(), count = iso->IsPolylineClosed(line) ? n : n - 1;
          for (size_t e = 0; e < count; ++e)
            segments.push_back({CTqPoint(p[e].x - at.x0, p[e].y - at.y0),
                                CTqPoint(p[(e + 1) % n].x - at.x0, p[(e + 1) % n].y - at.y0)});
        }
        EXPECT_EQ(closed, g.closed);
        int crossings = 0;
        for (size_t a = 0; a < segments.size(); ++a)
          for (size_t b = a + 1; b < segments.size(); ++b) crossings += cross(segments[a], segments[b]);
        EXPECT_EQ(crossings, 0);
        iso->SetParent(nullptr);
        overlay.SetGridData(nullptr);
        overlay.SetParent(nullptr);
      }
}

// An open line across the seam of a wrapped grid is one line: the ends on
// the seam's two sides lie on one point and join there. On the ring, value
// k + 2 (1 - cos a) of the cell at angle a in ring k: level 1 runs from the
// inner edge at about -60 degrees across the seam at 0 to the inner edge at
// about 60 degrees.
TEST(TqIso2DCurveGridOverlay, OpenLineAcrossAWrappedSeamIsOneLine) {
  SChart chart;
  Ring ring;
  for (int k = 0; k < ring.nk; ++k)
    for (int j = 0; j < ring.nj; ++j) {
      const double a = 2 * M_PI * ((j % (ring.nj - 1)) + 0.5) / (ring.nj - 1);
      ring.v[size_t(k * ring.nj + j)] = float(k + 2 * (1 - std::cos(a)));
    }
  ring.grid.CreateGridAndGeometry(ring.nj, ring.nk, 1000, ring.x.data(), ring.y.data(), ring.v.data());
  CTq2DCurveGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&ring.grid);
  overlay.SetWrapAround(CTq2DCurveGridOverlay::HorizontalWrapAround);
  std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
  std::vector<bool> closed;
  const auto lines = Polylines(*iso, {1.0f}, &closed);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(closed[0]);
  // From the inner edge (the chords between the nodes at radius 2) to the
  // inner edge, on both sides of the seam (x > 0, y = 0).
  for (const CTqPoint& end : {lines[0].front(), lines[0].back()}) EXPECT_LT(std::hypot(end.x, end.y), 2.0);
  for (const double side : {-1.0, 1.0})
    EXPECT_TRUE(std::any_of(lines[0].begin(), lines[0].end(),
                            [side](const CTqPoint& p) { return p.x > 0 && side * p.y > 0.5; }));
  iso->SetParent(nullptr);
  overlay.SetParent(nullptr);
}

// The edge strips under each wrap-around, on a 3 x 3 grid of unit cells over
// [0, 3] x [0, 3] whose values vary along one axis: with 10 j level 15 runs
// up x = 2 through the bottom strip, the interior and the top strip; with
// 10 k it runs along y = 2 through the left strip, the interior and the
// right strip. Horizontal wrap-around leaves out the left and right strips,
// vertical the bottom and top ones, each only on its own axis: in the
// isoline overlay, in the drawn isolines and in the labels alike.
struct StripProbe : CTq2DCurveGridOverlay {
  int AddLineExtended(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip) override {
    drawn.push_back({CTqPoint(x0, y0), CTqPoint(x1, y1)});
    return CTq2DCurveGridOverlay::AddLineExtended(set, x0, y0, x1, y1, clip);
  }
  std::list<CTqIsolineLabel*> Labels(CDC* dc) {
    _UpdateImageRect();
    std::list<CTqIsolineLabel*> labels;
    CreateIsolineLabels(dc, nullptr, nullptr, labels);
    return labels;
  }
  std::vector<std::vector<CTqPoint>> drawn;
};

TEST(TqIso2DCurveGridOverlay, WrapAroundLeavesOutTheStripsAcrossItsSeam) {
  LinearChart chart{100, -0.5, 3.5};
  chart.SetViewDirect(-0.5, -0.5, 3.5, 3.5);
  Canvas canvas{400, 400};
  std::vector<double> x, y;
  for (int k = 0; k <= 3; ++k)
    for (int j = 0; j <= 3; ++j) x.push_back(j), y.push_back(k);
  StripProbe overlay;
  overlay.SetParent(&chart);
  auto* palette = new CTqPalette;
  palette->SetColorCount(1);
  palette->GetValues()[0] = 15;
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(1e6);
  palette->SetLandAbove(1);
  delete overlay.SwapCurrentPalette(palette);
  overlay.SetShadingType(CTqIMapOverlay::NoShading);
  overlay.EnableBorder(0);
  overlay.EnableIsoline(1);
  overlay.EnableIsolineLabelDraw(0);
  overlay.SetIsolineLabelSlots(40, 40);  // a slot per tenth of a unit
  overlay.EnableRemoveCollidingLabels(0);
  overlay.EnableRemoveAdjacentIdenticalLabels(0);

  for (const bool alongJ : {true, false}) {
    std::vector<float> v;
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) v.push_back(float(10 * (alongJ ? j : k)));
    CTq2DCurveGridData grid;
    grid.CreateGridAndGeometry(3, 3, 1000, x.data(), y.data(), v.data());
    overlay.SetGridData(&grid);
    // The line's extent along it; every point lies on it.
    struct Extent {
      bool alongJ;
      double lo = 1e9, hi = -1e9;
      void Add(const CTqPoint& p) {
        EXPECT_NEAR(alongJ ? p.x : p.y, 2.0, 1e-6) << p.x << ", " << p.y;
        lo = std::min(lo, alongJ ? p.y : p.x);
        hi = std::max(hi, alongJ ? p.y : p.x);
      }
    };
    struct Case {
      CTq2DCurveGridOverlay::EWrapAroundType wrap;
      bool bottomTop, sides;  // strips kept
    } cases[] = {{CTq2DCurveGridOverlay::NoWrapAround, true, true},
                 {CTq2DCurveGridOverlay::HorizontalWrapAround, true, false},
                 {CTq2DCurveGridOverlay::VerticalWrapAround, false, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (alongJ ? "10 j" : "10 k") << ", wrap " << c.wrap);
      overlay.SetWrapAround(c.wrap);
      // The strips the line crosses at its ends.
      const bool kept = alongJ ? c.bottomTop : c.sides;
      // Lines end on the outline (0 and 3) or at the outer cell centres (0.5 and 2.5).
      auto expectEnds = [&](const Extent& e, const char* what) {
        EXPECT_NEAR(e.lo, kept ? 0.0 : 0.5, 1e-6) << what;
        EXPECT_NEAR(e.hi, kept ? 3.0 : 2.5, 1e-6) << what;
      };

      std::unique_ptr<CTqIsolineOverlay> iso(overlay.CreateIsolineOverlay());
      ASSERT_NE(iso, nullptr);
      iso->CreateIsolines(CTqRectangle(-1, -1, 4, 4), {15.0f});
      iso->ConnectIsolines();
      Extent computed{alongJ};
      for (int i = 0; i < iso->GetPolylineCount(0); ++i) {
        CTqIsolineOverlay::CIsoPolyLine* line = iso->GetPolyline(0, i);
        std::vector<CTqPoint> points(size_t(iso->GetPolylineVertexCount(line)));
        iso->GetPolylineVertices(line, points.data());
        for (const CTqPoint& p : points) computed.Add(p);
      }
      expectEnds(computed, "isoline overlay");
      // One line: each strip it crosses joins the lattice beside it.
      EXPECT_EQ(iso->GetPolylineCount(0), 1);
      iso->SetParent(nullptr);

      overlay.drawn.clear();
      canvas.Clear();
      overlay.Draw(&canvas.dc);
      Extent drawn{alongJ};
      for (const auto& segment : overlay.drawn)
        for (const CTqPoint& p : segment) drawn.Add(p);
      expectEnds(drawn, "drawn");

      // Labels stand on the parts of the line drawn: in both end strips or
      // in neither (the outer cell centres are at 0.5 and 2.5).
      Extent anchors{alongJ};
      for (CTqIsolineLabel* label : overlay.Labels(&canvas.dc)) {
        anchors.Add(CTqPoint(label->m_x, label->m_y));
        delete label;
      }
      EXPECT_EQ(anchors.lo < 0.5, kept) << "labels from " << anchors.lo;
      EXPECT_EQ(anchors.hi > 2.5, kept) << "labels to " << anchors.hi;
      EXPECT_GE(anchors.lo, 0.0);
      EXPECT_LE(anchors.hi, 3.0);
    }
    overlay.SetGridData(nullptr);
  }
  overlay.SetParent(nullptr);
}

}  // namespace
