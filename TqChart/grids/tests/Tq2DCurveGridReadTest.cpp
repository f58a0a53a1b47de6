/*
 * Fills curvilinear grids from small text and data files written to a temporary folder, then
 * compares nodes, cell values, ranges and return codes with what was written. Readers return 1 on
 * success and 0 on refusal. What a refusal leaves behind depends on the path: the text reader
 * keeps the former contents, a full read of a data file leaves an empty grid, and an update with a
 * step out of range drops the values while the geometry stays. Items count from 1 and time steps
 * from 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/tests/TqGridTestFiles.h"
#include "suite/TqCart/TqCartography.h"

namespace {

using gridtest::GridFile;
using gridtest::GridItem;

// GoogleTest builds a new fixture for each test, so tests do not share this folder object. Within
// one test, writing again under the same name replaces the earlier file, so a test that needs two
// files at once must pass a second name.
class CurveGridFiles : public ::testing::Test {
 protected:
  std::string Write(const GridFile& spec, const char* name = "grid.grd2") {
    const std::string path = m_folder.File(name);
    gridtest::Write(path, spec);
    return path;
  }
  std::string WriteText(const std::string& text, const char* name = "grid.txt") {
    const std::string path = m_folder.File(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a reader opens it.
    std::ofstream(path) << text;
    return path;
  }
  gridtest::TempFolder m_folder;
};

// The text grid of nj x nk cells: node (j, k) at (j + 0.1 k, k), cell value 10 j + k.
std::string TextGrid(int nj, int nk, const char* lineEnd = "\n") {
  std::ostringstream s;
  // Seventeen significant digits let a double survive the trip through text, so a node such as 1 +
  // 0.1 * 2 compares equal after reading.
  s.precision(17);
  // The second line gives the K count before the J count: 3 x 2 cells write 0 0 2 3. The malformed
  // cases search for exactly that text.
  s << "7" << lineEnd << "0 0 " << nk << " " << nj << lineEnd << "header" << lineEnd << "header" << lineEnd;
  int n = 1;
  // Nodes outnumber cells by one in each direction, so 3 x 2 cells need 4 * 3 = 12 node lines. k
  // runs fastest, and the cell lines below keep that order with a count restarted at 1.
  for (int j = 0; j <= nj; ++j)
    for (int k = 0; k <= nk; ++k) s << n++ << " " << j + 0.1 * k << " " << k << lineEnd;
  s << "cells" << lineEnd;
  n = 1;
  for (int j = 0; j < nj; ++j)
    for (int k = 0; k < nk; ++k) s << n++ << " 0 0 " << 10 * j + k << lineEnd;
  return s.str();
}

// Packs both cell counts into one number for a single comparison: 3 x 2 cells give 3002, an empty
// grid 0. This is unambiguous while K stays below 1000. Outputs left unwritten would give -1001,
// which no test expects.
LONG Cells(CTq2DCurveGridData& grid) {
  LONG J = -1, K = -1;
  grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
  return J * 1000 + K;
}

TEST_F(CurveGridFiles, TextGridRoundTrip) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CRLF" : "LF");
    CTq2DCurveGridData grid;
    ASSERT_EQ(grid.ReadBathymetryDataFromAscii(WriteText(TextGrid(3, 2, lineEnd)).c_str()), 1);
    EXPECT_EQ(Cells(grid), 3002);
    CTqArray2D<CTqPoint>& nodes = *grid.GetGeometry();
    for (int j = 0; j <= 3; ++j)
      for (int k = 0; k <= 2; ++k) {
        EXPECT_DOUBLE_EQ(nodes(j, k).x, j + 0.1 * k);
        EXPECT_DOUBLE_EQ(nodes(j, k).y, k);
      }
    CTqArray2D<float>& values = *grid.GetData(nullptr, nullptr);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(values(j, k), 10 * j + k);
    double lo = 0, hi = 0;
    grid.GetZRange(lo, hi);
    EXPECT_EQ(lo, 0);
    // The last cell is (2, 1), hence 10 * 2 + 1 = 21.
    EXPECT_EQ(hi, 21);
    grid.GetXRange(lo, hi);
    // Reached at node (3, 2): 3 + 0.1 * 2.
    EXPECT_DOUBLE_EQ(hi, 3.2);
    EXPECT_EQ(grid.GetQtyItemType(), 100079);
    // The outline of 3 x 2 cells passes 2 * (3 + 2) = 10 cell edges; the boundary holds two points
    // more, 12.
    EXPECT_EQ(grid.GetBoundary()->GetCount(), 2 * (3 + 2) + 2);
  }
}

// The last appended line has four fields like a cell line, so a reader running on past the sixth
// cell could take it for data. The counts in the header must end the reading.
TEST_F(CurveGridFiles, LinesAfterTheCellsAreNotRead) {
  CTq2DCurveGridData grid;
  ASSERT_EQ(grid.ReadBathymetryDataFromAscii(WriteText(TextGrid(3, 2) + "end of grid\n99 1 2 3\n").c_str()),
            1);
  EXPECT_EQ(Cells(grid), 3002);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(2, 1), 21);
}

// A range of zero width is widened by half a unit on each side, so two cells of 5 give 4.5 to 5.5.
// A grid with J = 0 has nodes but no values; it is still accepted and gets -0.5 to 0.5.
TEST_F(CurveGridFiles, TextGridRanges) {
  struct Case {
    const char* name;
    std::string text;
    double lo, hi;
  };
  std::string flat = TextGrid(2, 1);
  // Both cells hold 5.
  flat.replace(flat.rfind("0 0 0\n"), 6, "0 0 5\n");
  flat.replace(flat.rfind("0 0 10\n"), 7, "0 0 5\n");
  const Case cases[] = {
      {"all values equal", flat, 4.5, 5.5},
      {"no cells", TextGrid(0, 3), -0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTq2DCurveGridData grid;
    ASSERT_EQ(grid.ReadBathymetryDataFromAscii(WriteText(c.text).c_str()), 1);
    double lo = 0, hi = 0;
    grid.GetZRange(lo, hi);
    EXPECT_NEAR(lo, c.lo, 1e-12);
    EXPECT_NEAR(hi, c.hi, 1e-12);
  }
}

TEST_F(CurveGridFiles, MalformedTextGridsAreRefusedAndChangeNothing) {
  const std::string good = TextGrid(3, 2);
  std::string badNumber = good;
  // The line breaks in the pattern pin it to the first node line, since the first cell line, 1 0 0
  // 0, does not match. The + 1 keeps the leading break.
  badNumber.replace(badNumber.find("\n1 0 0\n") + 1, 5, "1 x 0");
  std::string wrongCountLarger = good;
  // Four cells along J call for 5 * 3 = 15 node lines where the text has 12. With the smaller
  // count below, 9 are expected and the tenth node line stands where the cells heading should be.
  wrongCountLarger.replace(wrongCountLarger.find("0 0 2 3"), 7, "0 0 2 4");
  std::string wrongCountSmaller = good;
  wrongCountSmaller.replace(wrongCountSmaller.find("0 0 2 3"), 7, "0 0 2 2");
  std::string hugeCount = good;
  // Each count fits a 32-bit integer but their product does not, so a size computed in 32 bits
  // would overflow.
  hugeCount.replace(hugeCount.find("0 0 2 3"), 7, "0 0 2000000000 2000000000");
  std::string negativeCount = good;
  negativeCount.replace(negativeCount.find("0 0 2 3"), 7, "0 0 -2 3");
  std::string overlong = "1\n0 0 1 1\n";
  overlong.append(10000, 'h').append("\n");
  // Cutting the last 8 characters leaves the final cell line, 6 0 0 21, with its leading number
  // alone.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, good.find("header"))},
      {"truncated in the nodes", good.substr(0, good.size() / 3)},
      {"truncated in the cells", good.substr(0, good.size() - 8)},
      {"count larger than the lines", wrongCountLarger},
      {"count smaller than the lines", wrongCountSmaller},
      {"count beyond any array", hugeCount},
      {"negative count", negativeCount},
      {"number not a number", badNumber},
      {"overlong line", overlong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The grid starts with one filled cell, because an empty grid could not show whether a refused
    // read had altered its counts, values or nodes.
    CTq2DCurveGridData grid;
    std::vector<double> x = {0, 1, 0, 1}, y = {0, 0, 1, 1};
    float v = 4;
    grid.CreateGridAndGeometry(1, 1, 1000, x.data(), y.data(), &v);
    EXPECT_EQ(grid.ReadBathymetryDataFromAscii(WriteText(c.text).c_str()), 0);
    EXPECT_EQ(Cells(grid), 1001);
    EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 0), 4.0f);
    EXPECT_EQ((*grid.GetGeometry())(1, 1).x, 1.0);
  }
  CTq2DCurveGridData grid;
  EXPECT_EQ(grid.ReadBathymetryDataFromAscii(m_folder.File("absent.txt").c_str()), 0);
}

GridItem CurveItem() {
  GridItem g;
  g.J = 3;
  g.K = 2;
  g.axisType = XFIO_AXIS_CURVILINEAR_D2;
  return g;
}

TEST_F(CurveGridFiles, DataFileAxesBecomeNodes) {
  struct Case {
    const char* name;
    GridFile file;
    int reader;  // 0 bathymetry, 1 dynamic item 1 step 1, 2 static item 1, 3 dynamic with projection switch
    CTqPoint node00, node32;
    float firstValue;
  };
  GridFile curve;
  curve.steps = 2;
  curve.dynamicItems = {CurveItem()};
  GridFile uneven;
  uneven.dynamicItems[0].axisType = XFIO_AXIS_NEQ;
  // Edges number one more than cells: four along x and three along y bound 3 x 2 cells, which puts
  // node (3, 2) at (7, 15).
  uneven.dynamicItems[0].xEdges = {0, 1, 3, 7};
  uneven.dynamicItems[0].yEdges = {10, 11, 15};
  GridFile equidistant;
  // With the switch off, node (3, 2) lies at (3 * 10, 2 * 5), with no half-cell shift.
  equidistant.dynamicItems[0].dx = 10;
  equidistant.dynamicItems[0].dy = 5;
  GridFile threeItems;
  // Three items pass as bathymetry with this data type, and the values then come from the static
  // item, whose first value is the 9 expected below.
  threeItems.dataType = 1;
  threeItems.dynamicItems = {CurveItem(), CurveItem(), CurveItem()};
  threeItems.staticItems = {CurveItem()};
  threeItems.staticItems[0].values = {9, 8, 7, 6, 5, 4};
  GridFile staticOnly;
  staticOnly.timeAxis = XFIO_TIME_NONE;
  staticOnly.dynamicItems = {CurveItem()};
  staticOnly.staticItems = {CurveItem()};
  staticOnly.staticItems[0].values = {1, 2, 3, 4, 5, 6};

  const Case cases[] = {
      {"curvilinear, dynamic", curve, 1, {0, 0}, {3, 2}, 100},
      {"curvilinear, bathymetry", curve, 0, {0, 0}, {3, 2}, 0},
      {"uneven", uneven, 0, {0, 10}, {7, 15}, 0},
      {"equidistant, switch off", equidistant, 0, {0, 0}, {30, 10}, 0},
      {"uneven ignores the switch", uneven, 3, {0, 10}, {7, 15}, 0},
      {"three items of data type 1", threeItems, 0, {0, 0}, {3, 2}, 9},
      {"static item", staticOnly, 2, {0, 0}, {3, 2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file);
    CTq2DCurveGridData grid;
    grid.EnableMapProjCoords(c.reader == 3);
    // Step 1 is the second step, whose values start at 100 where those of step 0 start at 0.
    const int ok = c.reader == 0   ? grid.ReadBathymetryData(path.c_str())
                   : c.reader == 1 ? grid.ReadDynamicItem(path.c_str(), 1, 1)
                   : c.reader == 2 ? grid.ReadStaticItem(path.c_str(), 1)
                                   : grid.ReadDynamicItem(path.c_str(), 1, 0);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(Cells(grid), 3002);
    const CTqArray2D<CTqPoint>& nodes = *grid.GetGeometry();
    // The local frame of a projection-less file is the plane itself.
    EXPECT_NEAR(nodes(0, 0).x, c.node00.x, 1e-6);
    EXPECT_NEAR(nodes(0, 0).y, c.node00.y, 1e-6);
    EXPECT_NEAR(nodes(3, 2).x, c.node32.x, 1e-6);
    EXPECT_NEAR(nodes(3, 2).y, c.node32.y, 1e-6);
    EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 0), c.firstValue);
    EXPECT_EQ(grid.GetBoundary()->GetCount(), 12);
  }

  // With the switch on, nodes are the projection of the half-cell shifted local frame.
  equidistant.projection = "UTM-32";
  equidistant.originX = 9;
  equidistant.originY = 55;
  equidistant.orientation = 10;
  CTq2DCurveGridData grid;
  grid.EnableMapProjCoords(1);
  ASSERT_EQ(grid.ReadBathymetryData(Write(equidistant, "utm.grd2").c_str()), 1);
  const CTqCartography frame("UTM-32", 9, 55, 10);
  for (const auto& jk : {std::pair<int, int>{0, 0}, {3, 2}, {1, 2}}) {
    double x = 0, y = 0;
    // Before projection, node (0, 0) lies half a cell below the origin at (-5, -2.5) and node (3,
    // 2) at (25, 7.5).
    frame.Xy2Proj((jk.first - 0.5) * 10, (jk.second - 0.5) * 5, &x, &y);
    EXPECT_NEAR((*grid.GetGeometry())(jk.first, jk.second).x, x, 1e-6);
    EXPECT_NEAR((*grid.GetGeometry())(jk.first, jk.second).y, y, 1e-6);
  }
}

// Bathymetry takes neither two items nor three of data type 0. Item numbers outside 1 to the item
// count and steps outside 0 to the step count less one are refused too.
TEST_F(CurveGridFiles, RefusedFilesLeaveAnEmptyGrid) {
  GridFile base;
  base.dynamicItems = {CurveItem()};
  GridFile twoItems = base;
  twoItems.dynamicItems = {CurveItem(), CurveItem()};
  GridFile threeNotType1 = base;
  threeNotType1.dynamicItems = {CurveItem(), CurveItem(), CurveItem()};
  const struct {
    const char* name;
    GridFile file;
    int reader, item, step;
  } cases[] = {
      {"two items as bathymetry", twoItems, 0, 1, 0},
      {"three items of data type 0", threeNotType1, 0, 1, 0},
      {"item 0", base, 1, 0, 0},
      {"item beyond the file", base, 1, 2, 0},
      {"step -1", base, 1, 1, -1},
      {"step equal to the step count", base, 1, 1, 1},
      {"static item absent", base, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file);
    CTq2DCurveGridData grid;
    // A successful read first gives the grid contents to lose, so the zero counts below show that
    // the failed read cleared them. The separate file name keeps the file of the case intact.
    ASSERT_EQ(grid.ReadDynamicItem(Write(base, "good.grd2").c_str(), 1, 0), 1);
    const int ok = c.reader == 0   ? grid.ReadBathymetryData(path.c_str())
                   : c.reader == 1 ? grid.ReadDynamicItem(path.c_str(), c.item, c.step)
                                   : grid.ReadStaticItem(path.c_str(), c.item);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(Cells(grid), 0);
    // The array object remains and only its count is zero, so a null check alone does not detect
    // an empty grid here.
    EXPECT_EQ(grid.GetData(nullptr, nullptr)->count, 0);
    // Both range computations must also cope with a grid that has no values and no nodes.
    grid.ZMinMax();
    grid.XYMinMax();
  }
}

// An update replaces the values with those of another step and keeps the same geometry object, so
// a pointer to it taken earlier stays usable even after an update that fails on its step.
TEST_F(CurveGridFiles, UpdateKeepsTheGeometry) {
  GridFile two;
  two.steps = 2;
  two.dynamicItems = {CurveItem()};
  const std::string path = Write(two);
  CTq2DCurveGridData grid;
  ASSERT_EQ(grid.ReadDynamicItem(path.c_str(), 1, 0), 1);
  CTqArray2D<CTqPoint>* geometry = grid.GetGeometry();
  ASSERT_EQ(grid.UpdateDynamicItem(path.c_str(), 1, 1), 1);
  EXPECT_EQ(grid.GetGeometry(), geometry);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 0), 100.0f);
  double lo = 0, hi = 0;
  grid.GetZRange(lo, hi);
  // The six cells of step 1 hold 100 to 105, so the range has followed the new values.
  EXPECT_EQ(hi, 105);
  // A step out of range empties the values alone.
  EXPECT_EQ(grid.UpdateDynamicItem(path.c_str(), 1, 2), 0);
  EXPECT_EQ(grid.GetData(nullptr, nullptr)->count, 0);
  EXPECT_EQ(grid.GetGeometry(), geometry);
  // Values of another shape do not fit the geometry held.
  GridFile other;
  other.dynamicItems[0].J = 2;
  EXPECT_EQ(grid.UpdateDynamicItem(Write(other, "other.grd2").c_str(), 1, 0), 0);
}

}  // namespace
