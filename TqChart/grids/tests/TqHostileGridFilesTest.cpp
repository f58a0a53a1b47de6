// Grid files that once broke drawing after a clean read: each is read and
// drawn, searched and contoured as a host does, in the options that broke it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/tests/TqHostDraw.h"

namespace {

std::string Fixture(const char* name) {
  std::string path = TQ_SOURCE_DIR "/TqChart/grids/tests/fixtures/";
  path += name;
  return path;
}

// The first of the data-file readers that accepts the file.
template <class Grid>
bool ReadAny(Grid& grid, const std::string& path) {
  return grid.ReadBathymetryData(path.c_str()) || grid.ReadDynamicItem(path.c_str(), 1, 0) ||
         grid.ReadStaticItem(path.c_str(), 1);
}

// Uneven-grid isolines are sampled 5000 x 5000 by default: seconds under the sanitizers.
void CoarseIsolines(CTqIsolineOverlay* isolines) {
  if (auto* uneven = dynamic_cast<CTqIso2DOrthoNeqGridOverlay*>(isolines)) uneven->SetMinimumResolution(100, 100);
}

tqhost::SOptions Options(CTqIMapOverlay::EShadingType shading, CTqIMapOverlay::EColoringType coloring,
                         bool isolines) {
  tqhost::SOptions o;
  o.shading = shading;
  o.coloring = coloring;
  o.isolines = isolines;
  o.labels = isolines;
  o.border = true;
  return o;
}

TEST(HostileGridFiles, UnevenGridShadedInContinuousColouring) {
  CTq2DOrthoNeqGridData grid;
  ASSERT_TRUE(ReadAny(grid, Fixture("grid2d-uneven-continuous-nan-to-int.grd2")));
  CTqRectangle area;
  grid.GetDataArea(&area);
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::ShadedContourWithLand,
                       CTqIMapOverlay::BoxContour}) {
    auto* overlay = new CTq2DOrthoNeqGridOverlay;
    overlay->SetGridData(&grid);
    CTqPoint cell;
    tqhost::DrawLayer(area, overlay, Options(shading, CTqIMapOverlay::ContinuousColoring, false),
                      [&](const CPoint& p) { overlay->FindElement(p, cell); }, CoarseIsolines);
  }
}

TEST(HostileGridFiles, CurvilinearGridsWithFarCornersOrAFlatArea) {
  for (const char* name : {"grid2d-curve-isoline-subdimension-int-overflow.grd2",
                           "grid2d-curve-flat-area-drawtitle-int-overflow.grd2"}) {
    SCOPED_TRACE(name);
    CTq2DCurveGridData grid;
    ASSERT_TRUE(ReadAny(grid, Fixture(name)));
    CTqRectangle area;
    grid.GetDataArea(&area);
    for (auto coloring : {CTqIMapOverlay::DiscreteColoring, CTqIMapOverlay::ContinuousColoring}) {
      auto* overlay = new CTq2DCurveGridOverlay;
      overlay->SetGridData(&grid);
      CTqPoint cell;
      tqhost::DrawLayer(area, overlay, Options(CTqIMapOverlay::ShadedContour, coloring, true),
                        [&](const CPoint& p) { overlay->FindElement(p, cell); });
    }
  }
}

// A cell whose corners lie far outside the view in pixels is split into at
// most 100 x 100 parts, however far apart they are.
TEST(HostileGridFiles, FarApartCornersSplitIntoAtMostAHundredParts) {
  tqhost::CWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0, 0, 1, 1, CString("x"), CString("y"), 0, 0);
  struct Probe : CTq2DCurveGridOverlay {
    using CTq2DCurveGridOverlay::_FindElementSubDimension;
  };
  auto* overlay = new Probe;
  chart.AddOverlay(overlay);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  chart.ComputeLayout();
  chart.OnSize(&dc, 0, tqhost::kWidth, tqhost::kHeight);
  CTqTriNode nodes[4];
  const double far = 1e300;
  nodes[0].x = -far, nodes[0].y = -far;
  nodes[1].x = far, nodes[1].y = -far;
  nodes[2].x = far, nodes[2].y = far;
  nodes[3].x = -far, nodes[3].y = far;
  CTqQuadrangle quadrangle(false);
  quadrangle.SetNodes(nodes);
  int columns = 0, rows = 0;
  overlay->_FindElementSubDimension(&quadrangle, columns, rows);
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 100);
}

}  // namespace
