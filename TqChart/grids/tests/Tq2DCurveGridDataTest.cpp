/*
 * Tests curvilinear grid data built from arrays in memory: the layout of nodes and values,
 * extents, value range, boundary ring, ownership on swap and copy, and conversion between
 * projections. Nodes produces the coordinates of a sheared grid, which CreateGridAndGeometry turns
 * into grid data, and Ring copies the boundary out for checking. A grid of nj x nk cells has (nj +
 * 1) x (nk + 1) nodes, and the expected numbers follow from that. The value -1e-155 marks an
 * extent or limit as unset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqDatumConverter.h"

namespace {

const double kUnset = -1e-155;

// Node (j, k) of a sheared grid: x = j + 0.25 k, y = k + 0.1 j.
struct Nodes {
  std::vector<double> x, y;
  // k is the outer loop, so node (j, k) is element k * (nj + 1) + j, the order
  // CreateGridAndGeometry expects.
  Nodes(LONG nj, LONG nk, double x0 = 0.0, double y0 = 0.0, double step = 1.0) {
    for (LONG k = 0; k <= nk; ++k) {
      for (LONG j = 0; j <= nj; ++j) {
        x.push_back(x0 + step * (j + 0.25 * k));
        y.push_back(y0 + step * (k + 0.1 * j));
      }
    }
  }
};

std::vector<CTqPoint> Ring(CTq2DCurveGridData& grid) {
  std::vector<CTqPoint> ring;
  CTqPolygon* boundary = grid.GetBoundary();
  // Without a boundary the ring is returned empty.
  for (LONG i = 0; boundary && i < boundary->GetCount(); ++i) ring.push_back((*boundary)[i]);
  return ring;
}

TEST(Tq2DCurveGridData, NewGridHasNothingAndUnsetExtents) {
  CTq2DCurveGridData grid;
  EXPECT_EQ(grid.GetGeometry(), nullptr);
  EXPECT_EQ(grid.GetBoundary(), nullptr);
  // Filled with other numbers first, so the check proves that GetDataArea writes all four.
  CTqRectangle area(1, 2, 3, 4);
  grid.GetDataArea(&area);
  EXPECT_EQ(area, CTqRectangle(kUnset, kUnset, kUnset, kUnset));
  // Reading files is not available: every reader reports failure.
  EXPECT_EQ(grid.ReadBathymetryData("/nonexistent.dfs2"), 0);
  EXPECT_EQ(grid.ReadBathymetryDataFromAscii("/nonexistent.txt"), 0);
}

TEST(Tq2DCurveGridData, CreateFromArraysLaysOutNodesAndValues) {
  const LONG nj = 3, nk = 2;
  Nodes nodes(nj, nk);
  std::vector<float> values = {1, 2, 3, 4, 5, 6};
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(nj, nk, 1000, nodes.x.data(), nodes.y.data(), values.data());

  LONG j = 0, k = 0;
  grid.GetXYAxisInfo(&j, &k, nullptr, nullptr);
  EXPECT_EQ(j, nj);
  EXPECT_EQ(k, nk);
  const CTqArray2D<CTqPoint>* geometry = grid.GetGeometry();
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->size, nj + 1);
  EXPECT_EQ(geometry->size2, nk + 1);
  // Node (3, 1) lies at x = 3 + 0.25 * 1 = 3.25 and y = 1 + 0.1 * 3 = 1.3.
  EXPECT_DOUBLE_EQ((*geometry)(3, 1).x, 3.25);
  EXPECT_DOUBLE_EQ((*geometry)(3, 1).y, 1.3);
  double minimum = 0, maximum = 0;
  const CTqArray2D<float>* array = grid.GetData(&minimum, &maximum);
  EXPECT_EQ((*array)(2, 1), 6);  // value (j, k) is element k * nj + j
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 6);

  CTqRectangle area;
  grid.GetDataArea(&area);
  EXPECT_DOUBLE_EQ(area.x0, 0.0);
  EXPECT_DOUBLE_EQ(area.y0, 0.0);
  // The farthest node is (3, 2): x = 3 + 0.25 * 2 = 3.5 and y = 2 + 0.1 * 3 = 2.3.
  EXPECT_DOUBLE_EQ(area.x1, 3.5);
  EXPECT_DOUBLE_EQ(area.y1, 2.3);
  double y0 = 0, y1 = 0;
  grid.GetYRange(y0, y1);
  EXPECT_DOUBLE_EQ(y1, 2.3);
  // 2 * (3 + 2) + 2 = 12 points: the 10 perimeter nodes plus two repeats, one corner and the
  // closing point.
  EXPECT_EQ(Ring(grid).size(), 2u * (nj + nk) + 2);
}

TEST(Tq2DCurveGridData, SingleValueGivesRangeAroundIt) {
  Nodes nodes(2, 2);
  std::vector<float> x(nodes.x.begin(), nodes.x.end()), y(nodes.y.begin(), nodes.y.end());
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(2, 2, 1000, x.data(), y.data(), 7.0f);
  double minimum = 0, maximum = 0;
  // Every cell holds 7, so minimum and maximum coincide and the range is widened by 0.5 each way.
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(minimum, 6.5);
  EXPECT_EQ(maximum, 7.5);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(1, 1), 7.0f);
}

TEST(Tq2DCurveGridData, BoundaryOfOneCellRunsRoundWithRepeatedCorner) {
  Nodes nodes(1, 1);
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(1, 1, 1000, nodes.x.data(), nodes.y.data(), 0.0f);
  // Index-space corners (0,0), (1,0), (1,1), (0,1), (0,1), (0,0).
  const int expected[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {0, 0}};
  const std::vector<CTqPoint> ring = Ring(grid);
  ASSERT_EQ(ring.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    // Each row holds two nodes, so corner (1, 1) is element 1 * 2 + 1 = 3.
    const int n = expected[i][1] * 2 + expected[i][0];
    EXPECT_EQ(ring[i].x, nodes.x[n]) << i;
    EXPECT_EQ(ring[i].y, nodes.y[n]) << i;
  }
}

TEST(Tq2DCurveGridData, InitContentsTakesArraysAndComputesUnsetRange) {
  // The maximum comes before the minimum, as in InitContentsAndGeometry. If either is unset, both
  // are computed from the values 2 and 5 and the one given is dropped. A range given in full is
  // kept even where it is wider than the values, and 4 to 4 becomes 3.5 to 4.5.
  const struct {
    const char* label;
    double maximum, minimum;
    double expectMin, expectMax;
  } cases[] = {
      {"given", 9, -9, -9, 9},
      {"unset minimum", 9, kUnset, 2, 5},
      {"unset maximum", kUnset, -9, 2, 5},
      {"equal widened", 4, 4, 3.5, 4.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The grid keeps these very arrays instead of copying them, as the pointer checks below show,
    // and the test does not delete them.
    auto* values = new CTqArray2D<float>;
    values->Create(2, 1, 0, 0);
    values->data[0] = 2;
    values->data[1] = 5;
    auto* geometry = new CTqArray2D<CTqPoint>;
    geometry->Create(3, 2, 0, 0);
    for (int i = 0; i < 6; ++i) geometry->data[i] = CTqPoint(i % 3, i / 3);
    CTq2DCurveGridData grid;
    grid.InitContentsAndGeometry(values, geometry, 2, 1, 1000, c.maximum, c.minimum);
    EXPECT_EQ(grid.GetGeometry(), geometry);
    EXPECT_EQ(grid.GetData(nullptr, nullptr), values);
    double minimum = 0, maximum = 0;
    grid.GetZRange(minimum, maximum);
    EXPECT_EQ(minimum, c.expectMin);
    EXPECT_EQ(maximum, c.expectMax);
    double x0 = 0, x1 = 0;
    grid.GetXRange(x0, x1);
    EXPECT_EQ(x1, 2.0);
    // 2 * (2 + 1) + 2 = 8 points for 2 x 1 cells.
    EXPECT_EQ(Ring(grid).size(), 8u);
  }
}

TEST(Tq2DCurveGridData, GeometryChangesUpdateExtentsAndBoundary) {
  Nodes nodes(2, 1);
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(2, 1, 1000, nodes.x.data(), nodes.y.data(), 1.0f);

  Nodes moved(2, 1, 100.0, -50.0, 2.0);
  grid.SetGeometry(moved.x.data(), moved.y.data());
  double x0 = 0, x1 = 0;
  grid.GetXRange(x0, x1);
  EXPECT_DOUBLE_EQ(x0, 100.0);
  // The largest x belongs to node (2, 1): 100 + 2 * (2 + 0.25) = 104.5.
  EXPECT_DOUBLE_EQ(x1, 104.5);
  EXPECT_DOUBLE_EQ(Ring(grid)[1].x, 102.0);

  // A swapped-in array too small for the counts is never read: extents unset, empty ring.
  auto* small = new CTqArray2D<CTqPoint>;
  // Holds 2 x 2 nodes, where 2 x 1 cells need 3 x 2.
  small->Create(2, 2, 0, 0);
  CTqArray2D<CTqPoint>* previous = grid.SwapGeometry(small);
  ASSERT_NE(previous, nullptr);
  EXPECT_DOUBLE_EQ((*previous)(1, 0).x, 102.0);
  grid.GetXRange(x0, x1);
  EXPECT_EQ(x0, kUnset);
  EXPECT_TRUE(Ring(grid).empty());
  // Puts the old nodes back and deletes the small array, which SwapGeometry hands over to the
  // caller.
  delete grid.SwapGeometry(previous);
  grid.GetXRange(x0, x1);
  EXPECT_DOUBLE_EQ(x1, 104.5);
}

TEST(Tq2DCurveGridData, CreateWithBadCountsOrNoValuesStaysSafe) {
  Nodes nodes(1, 1);
  CTq2DCurveGridData grid;
  // A negative count must leave the grid without geometry and values, not partly built.
  grid.CreateGridAndGeometry(-1, 2, 1000, nodes.x.data(), nodes.y.data(), 1.0f);
  EXPECT_EQ(grid.GetGeometry(), nullptr);
  EXPECT_EQ(grid.GetData(nullptr, nullptr), nullptr);
  // Without a value array every cell is missing, so the range falls back to [-0.5, 0.5].
  grid.CreateGridAndGeometry(1, 1, 1000, nodes.x.data(), nodes.y.data(), static_cast<float*>(nullptr));
  float del = 0;
  grid.GetDeleteValue(del);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 0), del);
  double minimum = 0, maximum = 0;
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(minimum, -0.5);
  EXPECT_EQ(maximum, 0.5);
}

TEST(Tq2DCurveGridData, CopiesOwnGeometryAndBoundary) {
  Nodes nodes(2, 2);
  CTq2DCurveGridData grid;
  grid.CreateGridAndGeometry(2, 2, 1000, nodes.x.data(), nodes.y.data(), 3.0f);
  CTq2DCurveGridData copy(grid);
  CTq2DCurveGridData assigned;
  assigned = grid;
  for (CTq2DCurveGridData* other : {&copy, &assigned}) {
    EXPECT_NE(other->GetGeometry(), grid.GetGeometry());
    EXPECT_NE(other->GetBoundary(), grid.GetBoundary());
    EXPECT_EQ(Ring(*other).size(), Ring(grid).size());
  }
  (*grid.GetGeometry())(0, 0).x = -99;
  // The original's node was changed after both copies were made; finding 0 here shows that no
  // nodes are shared.
  EXPECT_EQ((*copy.GetGeometry())(0, 0).x, 0.0);
  EXPECT_EQ((*assigned.GetGeometry())(0, 0).x, 0.0);
}

TEST(Tq2DCurveGridData, ConvertGeometryMovesEveryNode) {
  // A grid in UTM zone 31 near its eastern border, converted to zone 32.
  Nodes nodes(4, 3, 700000.0, 5000000.0, 1000.0);
  // The full transformation must agree with converting each node by itself, while the area
  // reprojection may be off by up to a metre.
  const struct {
    const char* label;
    CTqIMapData::EConvertType type;
    double tolerance;  // metres
  } cases[] = {
      {"full datum transformation", CTqIMapData::E_FULL_DATUM_TRANSFORMATION, 1e-6},
      {"area reprojection", CTqIMapData::E_AREA_REPROJECT_TRANSFORMATION, 1.0},
  };
  CTqDatumConverter converter("UTM-31", "UTM-32");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DCurveGridData grid;
    grid.CreateGridAndGeometry(4, 3, 1000, nodes.x.data(), nodes.y.data(), 1.0f);
    grid.ConvertGeometry("UTM-31", "UTM-32", c.type, 0.01);
    const CTqArray2D<CTqPoint>& geometry = *grid.GetGeometry();
    double xMin = 1e300;
    for (int k = 0; k <= 3; ++k) {
      for (int j = 0; j <= 4; ++j) {
        // A row holds 5 nodes for 4 cells. Convert overwrites x and y, so it works on copies and
        // leaves the source arrays intact for the next case.
        double x = nodes.x[k * 5 + j], y = nodes.y[k * 5 + j];
        converter.Convert(x, y);
        EXPECT_NEAR(geometry(j, k).x, x, c.tolerance);
        EXPECT_NEAR(geometry(j, k).y, y, c.tolerance);
        xMin = std::min(xMin, geometry(j, k).x);
      }
    }
    double x0 = 0, x1 = 0;
    grid.GetXRange(x0, x1);
    // Compared exactly, because the extents must come from the converted nodes themselves; the
    // ring is checked in the same way.
    EXPECT_EQ(x0, xMin);
    EXPECT_EQ(Ring(grid)[0].x, geometry(0, 0).x);
  }
}

}  // namespace
