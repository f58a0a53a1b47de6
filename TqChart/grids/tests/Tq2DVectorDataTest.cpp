/*
 * Checks the grids that hold a u and a v value for each cell, on uneven, rotated and curvilinear
 * geometry. The tests create values and edges or nodes, swap arrays in and out, and compare
 * counts, areas, spacing and pivots with numbers worked out from small grids. Values and geometry
 * are separate arrays that can stop matching, which the consistency calls report. The reprojection
 * tests run a scalar rotated grid alongside, because both must move and turn alike when drawn over
 * each other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "TqChart/grids/Tq2DCurveVectorData.h"
#include "TqChart/grids/Tq2DOrthoNeqVectorData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "suite/TqCart/TqDatumConverter.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(VectorStat, LengthMaxFollowsTheDeclaredBounds) {
  CTq2DOrthoNeqVectorDataEx data;
  EXPECT_DOUBLE_EQ(data.LengthMax(), std::sqrt(2.0));
  // The arguments are the lowest and highest u, then the lowest and highest v. The longest
  // possible arrow takes the larger magnitude of each, 3 and 4, which gives 5.
  data.SetMinMaxUV(-3, 1, 0, 4);
  EXPECT_DOUBLE_EQ(data.LengthMax(), 5.0);
  CTqVectorStat& stat = data;  // reached through the second base
  EXPECT_DOUBLE_EQ(stat.UMin(), -3.0);
  EXPECT_DOUBLE_EQ(stat.VMax(), 4.0);
}

TEST(VectorData, CreateSetAndSwapValues) {
  CTq2DCurveVectorDataEx data;
  data.CreateUV(3, 2, 1.5f, -1.0f);
  ASSERT_NE(data.GetUSpeed(), nullptr);
  EXPECT_EQ(std::vector<float>(data.GetUSpeed()->data, data.GetUSpeed()->data + 6),
            std::vector<float>(6, 1.5f));
  EXPECT_EQ(std::vector<float>(data.GetVSpeed()->data, data.GetVSpeed()->data + 6),
            std::vector<float>(6, -1.0f));

  std::vector<float> v = {1, 2, 3, 4, 5, 6};
  // A null pointer for one component leaves it unchanged, so u keeps its fill value while v is
  // replaced.
  data.SetUV(nullptr, v.data());
  EXPECT_EQ(data.GetUSpeed()->data[5], 1.5f);
  // With 3 columns, (2, 1) is element 1 * 3 + 2 = 5, the last of the six values.
  EXPECT_EQ((*data.GetVSpeed())(2, 1), 6.0f);  // j fastest

  auto* swapped = new CTqArray2D<float>;
  swapped->Create(4, 5, 0, 0);
  // The swap takes over the new array and returns the old one, which the caller deletes. The
  // grid's counts follow the u array at once.
  delete data.SwapUSpeed(swapped);
  EXPECT_EQ(data.GetJCount(), 4);
  EXPECT_EQ(data.GetKCount(), 5);
  // v still holds 3 x 2: the sizes no longer agree.
  EXPECT_FALSE(data.HasConsistentValues());
}

TEST(VectorData, UnevenSpacingAndNodeDistance) {
  // When the start is a cell centre, the first edge lies half a cell before it, at 100 - 10 / 2 =
  // 95; otherwise it is 100 itself. Three cells give four edges.
  struct Case {
    bool centre;
    std::vector<double> x;
  } cases[] = {{true, {95, 105, 115, 125}}, {false, {100, 110, 120, 130}}};
  for (const Case& c : cases) {
    CTq2DOrthoNeqVectorDataEx data;
    data.CreateUVandGeometry(3, 1, 100.0, 0.0, 10.0, 5.0, 0.0f, 0.0f, c.centre);
    const CTqArray1D<double>* x = data.GetXCoords();
    EXPECT_EQ(std::vector<double>(x->data, x->data + x->count), c.x);
    EXPECT_TRUE(data.HasConsistentGeometry());
  }

  // The average runs over all edges between neighbouring nodes. For 2 by 1 cells, four edges of
  // length 1 and three of length 3 make 13 over 7.
  struct Distance {
    const char* label;
    std::vector<double> x, y;
    double expected;
  } distances[] = {
      {"ascending", {0, 1, 2}, {0, 3}, 13.0 / 7.0},
      // Descending coordinates are as far apart as ascending ones.
      {"descending", {2, 1, 0}, {3, 0}, 13.0 / 7.0},
      {"no cells", {5}, {7}, 0.0},
  };
  for (const Distance& d : distances) {
    SCOPED_TRACE(d.label);
    CTq2DOrthoNeqVectorDataEx data;
    std::vector<double> x = d.x, y = d.y;
    // The counts are cells, one fewer than the coordinates. The last case therefore has no cells
    // and must give 0, not a division by zero.
    data.CreateUVandGeometry(LONG(x.size() - 1), LONG(y.size() - 1), x.data(), y.data(), 0.0f, 0.0f);
    EXPECT_DOUBLE_EQ(data.GetAverageNodeDistance(), d.expected);
  }
  CTq2DOrthoNeqVectorDataEx empty;
  EXPECT_EQ(empty.GetAverageNodeDistance(), 0.0);
  // Counts whose node counts do not fit create no geometry.
  empty.CreateUVandGeometry(INT_MAX, 0, 0.0, 0.0, 1.0, 1.0, 0.0f, 0.0f, false);
  // INT_MAX cells would need INT_MAX + 1 nodes, which an int cannot hold, so the coordinates stay
  // null.
  EXPECT_EQ(empty.GetXCoords(), nullptr);
  EXPECT_FALSE(empty.HasConsistentGeometry());
  CTq2DCurveVectorDataEx curve;
  // The cast picks the overload for double; a bare nullptr would suit the float one as well.
  curve.CreateUVandGeometry(0, INT_MAX, static_cast<double*>(nullptr), nullptr, 0.0f, 0.0f);
  EXPECT_EQ(curve.GetGeometry(), nullptr);
}

TEST(VectorData, RotationIsReducedAndRefusedWhenNotFinite) {
  struct Case {
    double angle;
    double stored;
  } cases[] = {{270, -kPi / 2}, {-270, -3 * kPi / 2}, {180, kPi}, {900, kPi}, {45, kPi / 4}};
  // One object runs through all cases, so the last angle, 45 degrees, is the one that must survive
  // the refused infinity. As for the scalar grid, -270 is kept and 900 loses two turns to become
  // 180.
  CTq2DOrthoRotatedVectorDataEx data;
  for (const Case& c : cases) {
    EXPECT_TRUE(data.SetRotation(c.angle, true));
    EXPECT_NEAR(data.GetRotation(), c.stored, 1e-12) << c.angle;
  }
  EXPECT_FALSE(data.SetRotation(INFINITY, true));
  EXPECT_NEAR(data.GetRotation(), kPi / 4, 1e-12);
}

TEST(VectorData, RotatedAreaAndPivot) {
  CTq2DOrthoRotatedVectorDataEx data;
  std::vector<double> x = {0, 1}, y = {0, 1};
  data.CreateUVandGeometry(1, 1, x.data(), y.data(), 0.0f, 0.0f, false);
  // The pivot is the first node (0, 0), so the unit square swings into x from -1 to 0 and y from 0
  // to 1.
  data.SetRotation(90, true);
  CTqRectangle area;
  data.GetDataArea(&area);
  EXPECT_NEAR(area.x0, -1, 1e-12);
  EXPECT_NEAR(area.x1, 0, 1e-12);
  EXPECT_NEAR(area.y0, 0, 1e-12);
  EXPECT_NEAR(area.y1, 1, 1e-12);

  double px = 0, py = 0;
  x = {0, 1, 3};
  y = {0, 1, 4};
  // With the flag on, the pivot is the centre of the first cell. Here edges are given, so it lies
  // halfway between 0 and 1; in the next call the start 10, 20 is already that centre.
  data.CreateUVandGeometry(2, 2, x.data(), y.data(), 0.0f, 0.0f, true);
  data.GetPivotPoint(px, py);
  EXPECT_DOUBLE_EQ(px, 0.5);
  EXPECT_DOUBLE_EQ(py, 0.5);
  data.CreateUVandGeometry(2, 2, 10.0, 20.0, 1.0, 1.0, 0.0f, 0.0f, true);
  data.GetPivotPoint(px, py);
  EXPECT_DOUBLE_EQ(px, 10.0);
  EXPECT_DOUBLE_EQ(py, 20.0);
}

// A conversion kind other than the two offered changes nothing, for the
// vector grids and for the scalar grid they are drawn over.
TEST(VectorData, ConversionsOfOtherKindsChangeNothing) {
  std::vector<double> x = {500000, 500100, 500300}, y = {6100000, 6100200, 6100300};
  std::vector<double> cx = {500000, 500100, 500000, 500100}, cy = {6100000, 6100000, 6100100, 6100100};
  // Casts numbers outside the two offered kinds to the enum. Exact comparison of the coordinates
  // shows that not even a rounding step took place.
  for (const int kind : {2, 7, -1}) {
    SCOPED_TRACE(kind);
    CTq2DOrthoRotatedVectorDataEx rotated;
    rotated.CreateUVandGeometry(2, 2, x.data(), y.data(), 1.0f, 0.0f, true);
    rotated.SetRotation(10, true);
    rotated.ConvertGeometry("UTM-32", "UTM-33", CTqIVectorData::EConvertType(kind), 1.0);
    EXPECT_EQ(rotated.GetXCoords()->data[0], 500000.0);
    EXPECT_DOUBLE_EQ(rotated.GetRotation(), 10 * kPi / 180);

    CTq2DCurveVectorDataEx curve;
    curve.CreateUVandGeometry(1, 1, cx.data(), cy.data(), 0.0f, 0.0f);
    curve.ConvertGeometry("UTM-32", "UTM-33", CTqIVectorData::EConvertType(kind), 1.0);
    EXPECT_EQ((*curve.GetGeometry())(1, 1).x, 500100.0);

    CTq2DOrthoRotatedGridData grid;
    grid.CreateGridAndGeometry(2, 2, 1000, x.data(), y.data(), 1.0f, true);
    grid.ConvertGeometry("UTM-32", "UTM-33", CTqIMapData::EConvertType(kind), 1.0);
    EXPECT_EQ(grid.GetXCoords()->data[0], 500000.0);
  }
}

TEST(VectorData, CurvilinearGeometry) {
  CTq2DCurveVectorDataEx data;
  // 2 x 1 cells, 3 x 2 nodes, a unit grid with one node pulled out.
  std::vector<float> x = {0, 1, 2, 0, 1, 2}, y = {0, 0, 0, 1, 1, 5};
  // Geometry is given per node and values per cell, so 2 by 1 cells take six points, again with j
  // fastest.
  data.CreateUVandGeometry(2, 1, x.data(), y.data(), 0.0f, 0.0f);
  ASSERT_TRUE(data.HasConsistentGeometry());
  EXPECT_EQ((*data.GetGeometry())(2, 1).y, 5.0);
  CTqRectangle area;
  data.GetDataArea(&area);
  EXPECT_EQ(area.y1, 5.0);
  // Edges along j: 1, 1, 1 and sqrt(17); along k: 1, 1 and 5; 7 in all.
  EXPECT_DOUBLE_EQ(data.GetAverageNodeDistance(), (10 + std::sqrt(17.0)) / 7.0);

  auto* other = new CTqArray2D<CTqPoint>;
  other->Create(4, 4, 0, 0);
  // The counts come from the values and stay 2 by 1, which needs 3 by 2 nodes. The new 4 by 4
  // geometry therefore no longer fits.
  delete data.SwapGeometry(other);
  EXPECT_EQ(data.GetJCount(), 2);
  EXPECT_FALSE(data.HasConsistentGeometry());
}

TEST(VectorData, ReprojectionTurnsRotatedArrowsByTheConvergence) {
  // The vector grid moves and turns exactly as the scalar grid of the same cells.
  std::vector<double> x = {500000, 500100, 500300}, y = {6100000, 6100200, 6100300};
  struct Case {
    const char* label;
    CTqIVectorData::EConvertType type;
  } cases[] = {{"datum converter", CTqIVectorData::E_FULL_DATUM_TRANSFORMATION},
               {"area reprojector", CTqIVectorData::E_AREA_REPROJECT_TRANSFORMATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DOrthoRotatedVectorDataEx vectors;
    vectors.CreateUVandGeometry(2, 2, x.data(), y.data(), 1.0f, 0.0f, true);
    vectors.SetRotation(10, true);
    CTq2DOrthoRotatedGridData grid;
    grid.CreateGridAndGeometry(2, 2, 1000, x.data(), y.data(), 1.0f, true);
    grid.SetRotation(10, true);
    vectors.ConvertGeometry("UTM-32", "UTM-33", c.type, 1.0);
    // The kind is carried over by its number, so both enums have to number the two kinds alike.
    grid.ConvertGeometry("UTM-32", "UTM-33", CTqIMapData::EConvertType(c.type), 1.0);
    EXPECT_GT(std::fabs(vectors.GetRotation() * 180 / kPi - 10), 1.0);
    EXPECT_NEAR(vectors.GetRotation(), grid.GetRotation(), 1e-9);
    EXPECT_NEAR(vectors.GetXCoords()->data[0], grid.GetXCoords()->data[0], 1e-6);
    // The grid moves as a rigid body: the rows still span 6100300 - 6100000 = 300.
    EXPECT_NEAR(vectors.GetYCoords()->data[2] - vectors.GetYCoords()->data[0], 300, 1e-6);
    double px = 0, py = 0;
    vectors.GetPivotPoint(px, py);
    // The pivot ends on the first node, although the grid was created with the flag that puts it
    // at the first cell's centre.
    EXPECT_EQ(px, vectors.GetXCoords()->data[0]);
  }

  // Curvilinear nodes are each converted.
  CTq2DCurveVectorDataEx curve;
  std::vector<double> cx = {500000, 500100, 500000, 500100}, cy = {6100000, 6100000, 6100100, 6100100};
  curve.CreateUVandGeometry(1, 1, cx.data(), cy.data(), 0.0f, 0.0f);
  const CTqDatumConverter converter("UTM-32", "UTM-33");
  curve.ConvertGeometry(&converter);
  // Element 3 is node (1, 1) of the 2 by 2 nodes, and it is converted alone as the expected value.
  double ex = cx[3], ey = cy[3];
  converter.Convert(ex, ey);
  EXPECT_NEAR((*curve.GetGeometry())(1, 1).x, ex, 1e-6);
  EXPECT_NEAR((*curve.GetGeometry())(1, 1).y, ey, 1e-6);
}

}  // namespace
