/*
 * Exercises a grid with unevenly spaced edges: cell lookup, building and copying, polygon masks
 * and means, and reading from files. The in-memory tests build small grids through MakeGrid and
 * compare edges, values and ranges with numbers worked out by hand. The file tests describe a file
 * in a GridFile, write it to a temporary folder and load it through one of three readers. A file
 * the reader refuses must empty the grid, while an absent file must leave it unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/tests/TqGridTestFiles.h"

namespace {

using gridtest::GridFile;
using gridtest::GridItem;

// Given where a test supplies no value of its own, and returned by GetXRange when geometry was set
// without values.
const double kUnset = -1e-155;

// A grid with the given edges and values (j fastest); the values default to 0.
void MakeGrid(CTq2DOrthoNeqGridData& grid, std::vector<double> x, std::vector<double> y,
              std::vector<float> values = {}) {
  // One more edge than cells in each direction: the edges {0, 1, 3} make two columns. The vectors
  // are gone when this function returns, so the grid cannot keep pointers into them.
  const LONG nj = LONG(x.size()) - 1, nk = LONG(y.size()) - 1;
  if (values.empty()) values.assign(size_t(nj * nk), 0.0f);
  grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), values.data());
}

// Returns a copy, and an empty vector for a null or empty array. The array itself still belongs to
// whoever held it.
std::vector<double> Coords(CTqArray1D<double>* a) {
  return a && a->data ? std::vector<double>(a->data, a->data + a->count) : std::vector<double>{};
}

// With flag 1 a lookup gives the edge at or below the value, with 0 the edge above; -1 means there
// is none on that side. For edges {0, 1, 3, 7, 15} the value 16 gives 4, the index of the last
// edge, and -1.
TEST(Tq2DOrthoNeqGridData, CellLookupByBisection) {
  CTq2DOrthoNeqGridData grid;
  MakeGrid(grid, {0, 1, 3, 7, 15}, {-2, -1, 0, 1, 2});
  struct Case {
    double x;
    int lower, upper;
  };
  const Case cases[] = {
      {2, 1, 2},     // between edges: the column holding it, the edge above
      {0, 0, 0},     // the first edge
      {15, 4, 4},    // the last edge
      {-1, -1, 0},   // left of the grid
      {16, 4, -1},   // right of the grid
      {3, 2, 3},     // on an inner edge found by bisection: both cells around it
      {14.9, 3, 4},  // far from the even-spacing guess
      {0.5, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid.XWorld2JCell(c.x, 1), c.lower) << c.x;
    EXPECT_EQ(grid.XWorld2JCell(c.x, 0), c.upper) << c.x;
  }
  EXPECT_EQ(grid.YWorld2KCell(-0.5, 1), 1);
  EXPECT_EQ(grid.YWorld2KCell(-0.5, 0), 2);
  EXPECT_EQ(grid.YWorld2KCell(3, 1), 4);
}

// Edges that lie 1e-9 apart at one end and a million at the other make an estimate from even
// spacing useless, and NaN fails every ordered comparison. The search must still finish, with an
// index from -1 to 3.
TEST(Tq2DOrthoNeqGridData, LookupEndsOnAnyInput) {
  CTq2DOrthoNeqGridData grid;
  MakeGrid(grid, {0, 1e-9, 2e-9, 1e6}, {0, 1});
  const double probes[] = {1.5e-9, 5e5, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
  for (double x : probes) {
    const int j = grid.XWorld2JCell(x, 1);
    EXPECT_GE(j, -1);
    EXPECT_LE(j, 3);
  }
  EXPECT_EQ(grid.XWorld2JCell(1.5e-9, 1), 1);
  EXPECT_EQ(grid.XWorld2JCell(std::numeric_limits<double>::quiet_NaN(), 1), -1);
  // An empty grid has nothing to search.
  CTq2DOrthoNeqGridData empty;
  EXPECT_EQ(empty.XWorld2JCell(1.0, 1), -1);
  // The same pair as for a value left of the first edge: none below, and 0 as the upper index.
  EXPECT_EQ(empty.XWorld2JCell(1.0, 0), 0);
}

TEST(Tq2DOrthoNeqGridData, CreateAndInitPlaceTheEdges) {
  CTq2DOrthoNeqGridData grid;
  // With the flag true the origin 10 is the first cell's centre, so the edges start half a spacing
  // lower: 10 - 1 = 9, then 11, 13 and 15. The single value 5 would give a range of no width, so
  // it is widened by 0.5 on both sides.
  grid.CreateGridAndGeometry(3, 1, 1000, 10.0, 0.0, 2.0, 1.0, 5.0f, true);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{9, 11, 13, 15}));
  double zMin = 0, zMax = 0;
  grid.GetZRange(zMin, zMax);
  EXPECT_EQ(zMin, 4.5);
  EXPECT_EQ(zMax, 5.5);
  CTqRectangle area;
  grid.GetDataArea(&area);
  EXPECT_EQ(area.x0, 9);
  EXPECT_EQ(area.x1, 15);
  EXPECT_EQ(area.y0, -0.5);
  EXPECT_EQ(area.y1, 0.5);

  grid.CreateGridAndGeometry(3, 1, 1000, 10.0, 0.0, 2.0, 1.0, 5.0f, false);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{10, 12, 14, 16}));

  // The init operations' flag has the opposite sense: 0 means the origin is a cell centre.
  auto* values = new CTqArray2D<float>;
  values->Create(3, 1, 0, 0);
  std::fill_n(values->data, 3, 2.0f);
  grid.InitContentsAndGeometry(values, 3, 1, 1000, 10.0, 0.0, 2.0, 1.0, kUnset, kUnset, 0);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{9, 11, 13, 15}));
  grid.GetZRange(zMin, zMax);
  EXPECT_EQ(zMin, 1.5);  // a flat range is widened
  EXPECT_EQ(zMax, 2.5);

  // Without values the geometry is built but extremes and range stay unset.
  grid.InitContentsAndGeometry(nullptr, 3, 1, 1000, 10.0, 0.0, 2.0, 1.0, kUnset, kUnset, 1);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{10, 12, 14, 16}));
  double xMin = 0, xMax = 0;
  grid.GetXRange(xMin, xMax);
  EXPECT_EQ(xMin, kUnset);

  // SetGeometry keeps the values; a swap hands back the previous array.
  MakeGrid(grid, {0, 1, 4}, {0, 1}, {3, 4});
  // The edges {0, 1, 4} are replaced by evenly spaced ones from 0. The value 4 in cell (1, 0)
  // stays, since the number of cells is the same.
  grid.SetGeometry(1000, 0.0, 0.0, 1.0, 1.0, 1);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(1, 0), 4.0f);
  auto* x = new CTqArray1D<double>;
  x->Create(3, 0);
  x->data[0] = -5, x->data[1] = 0, x->data[2] = 5;
  // The caller receives the previous array and must delete it; the x range follows the new edges
  // at once.
  CTqArray1D<double>* previous = grid.SwapXCoords(x);
  EXPECT_EQ(Coords(previous), (std::vector<double>{0, 1, 2}));
  delete previous;
  grid.GetXRange(xMin, xMax);
  EXPECT_EQ(xMin, -5);
  EXPECT_EQ(xMax, 5);
}

// The copy is read after the inner block has destroyed its source, and is itself deleted last.
// Arrays shared between the two would be freed by then, or freed twice.
TEST(Tq2DOrthoNeqGridData, CopiesOwnTheirArrays) {
  auto* copy = new CTq2DOrthoNeqGridData;
  {
    CTq2DOrthoNeqGridData grid;
    MakeGrid(grid, {0, 1, 4}, {0, 2}, {1, 2});
    *copy = grid;
    CTq2DOrthoNeqGridData second(grid);
    EXPECT_EQ(Coords(second.GetXCoords()), (std::vector<double>{0, 1, 4}));
  }
  EXPECT_EQ(Coords(copy->GetXCoords()), (std::vector<double>{0, 1, 4}));
  EXPECT_EQ((*copy->GetData(nullptr, nullptr))(1, 0), 2.0f);
  delete copy;
}

TEST(Tq2DOrthoNeqGridData, PolygonMarksCellsByTheirCentres) {
  // Uneven cells: column centres 0.5, 2, 4.5, 8; row centres 0.5, 2, 4.5.
  CTq2DOrthoNeqGridData grid;
  MakeGrid(grid, {0, 1, 3, 6, 10}, {0, 1, 3, 6});
  // Corners at the centres of cells (1, 1) and (2, 2): the top edge on a row
  // centre counts, the bottom edge does not; side edges include their columns.
  CTqPolygon square;
  square.AddPoint(CTqPoint(2, 2));
  square.AddPoint(CTqPoint(4.5, 2));
  square.AddPoint(CTqPoint(4.5, 4.5));
  square.AddPoint(CTqPoint(2, 4.5));
  // With null as the last argument the call returns a new array of marks, which the caller
  // deletes.
  CTqArray2D<bool>* marks = grid.MarkPointsInsidePolygon(&square, true, nullptr);
  ASSERT_NE(marks, nullptr);
  std::vector<std::pair<int, int>> marked;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      if ((*marks)(j, k)) marked.emplace_back(j, k);
  EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  delete marks;

  // A triangle over the whole grid, its apex a local maximum on a row centre.
  CTqPolygon triangle;
  triangle.AddPoint(CTqPoint(-1, -1));
  triangle.AddPoint(CTqPoint(11, -1));
  triangle.AddPoint(CTqPoint(4.5, 4.5));
  // At the height of the lowest centres, 0.5, the triangle reaches from x = 0.5 to about 9.2. That
  // takes in centre 8 and, exactly on the side, centre 0.5. At height 2 its left side is at x = 2,
  // so centre 0.5 is out.
  grid.AssignPointsInsidePolygon(&triangle, 7.0f);
  const CTqArray2D<float>& v = *grid.GetData(nullptr, nullptr);
  EXPECT_EQ(v(0, 0), 7.0f);
  EXPECT_EQ(v(3, 0), 7.0f);
  EXPECT_EQ(v(2, 2), 7.0f);  // the apex itself: a zero-width span at x = 4.5
  EXPECT_EQ(v(1, 2), 0.0f);
  EXPECT_EQ(v(0, 1), 0.0f);  // centre (0.5, 2) lies left of the triangle's side
}

// The mean is taken over cells and not over area: (1 + 3) / 2 = 2, although the second cell is
// twice as wide. Cells with the delete value are skipped, and the polygon around the upper row
// finds no others, so the result is NaN.
TEST(Tq2DOrthoNeqGridData, MeanOfValidCellsInside) {
  CTq2DOrthoNeqGridData grid;
  grid.SetDeleteValue(-1.0f);
  MakeGrid(grid, {0, 1, 3}, {0, 1, 3}, {1, 3, -1, -1});
  CTqPolygon all;
  all.AddPoint(CTqPoint(-1, -1));
  all.AddPoint(CTqPoint(4, -1));
  all.AddPoint(CTqPoint(4, 4));
  all.AddPoint(CTqPoint(-1, 4));
  EXPECT_FLOAT_EQ(grid.GetMeanValue(&all), 2.0f);
  CTqPolygon top;
  top.AddPoint(CTqPoint(-1, 1.5));
  top.AddPoint(CTqPoint(4, 1.5));
  top.AddPoint(CTqPoint(4, 4));
  top.AddPoint(CTqPoint(-1, 4));
  EXPECT_TRUE(std::isnan(grid.GetMeanValue(&top)));
}

class NeqGridFiles : public ::testing::Test {
 protected:
  // A second call with the same name writes to the same path, so a test that needs two files at
  // once passes another name.
  std::string Write(const GridFile& spec, const char* name = "grid.grd2") {
    const std::string path = m_folder.File(name);
    gridtest::Write(path, spec);
    return path;
  }
  gridtest::TempFolder m_folder;
};

// Three columns need four edges and two rows need three. The values stay at the helper's defaults,
// which the tests expect to be 0 to 5 in step 0 and to start from 100 in step 1.
GridItem UnevenItem() {
  GridItem g;
  g.J = 3;
  g.K = 2;
  g.axisType = XFIO_AXIS_NEQ;
  g.xEdges = {0, 1, 3, 7};
  g.yEdges = {10, 11, 15};
  return g;
}

TEST_F(NeqGridFiles, AcceptedForms) {
  struct Case {
    const char* name;
    GridFile file;
    int reader;  // 0 bathymetry, 1 dynamic item 1 step 1, 2 static item 1
    std::vector<double> x;
    double firstValue;
  };
  GridFile uneven;
  uneven.steps = 2;
  uneven.dynamicItems = {UnevenItem()};
  // With spacing 100 the first centre is at 0 and the edges run from -50 to 250; in the local
  // projection below, the same item has edges from 0 to 300.
  GridFile equidistantUtm;  // grid points are cell centres in a georeferenced projection
  equidistantUtm.projection = "UTM-32";
  equidistantUtm.dynamicItems[0].dx = 100;
  GridFile equidistantLocal = equidistantUtm;  // a local projection places nodes at the edges
  equidistantLocal.projection = "NON-UTM";
  GridFile threeItems;
  threeItems.dataType = 1;
  threeItems.dynamicItems = {UnevenItem(), UnevenItem(), UnevenItem()};
  threeItems.staticItems = {UnevenItem()};
  // Values that differ from the dynamic items' show where the bathymetry came from: the expected 9
  // is the static item's first value.
  threeItems.staticItems[0].values = {9, 8, 7, 6, 5, 4};
  GridFile staticOnly;
  staticOnly.timeAxis = XFIO_TIME_NONE;
  staticOnly.dynamicItems = {UnevenItem()};
  staticOnly.staticItems = {UnevenItem()};
  staticOnly.staticItems[0].values = {1, 2, 3, 4, 5, 6};

  const Case cases[] = {
      {"uneven, dynamic", uneven, 1, {0, 1, 3, 7}, 100},
      {"uneven, bathymetry", uneven, 0, {0, 1, 3, 7}, 0},
      {"equidistant, georeferenced", equidistantUtm, 0, {-50, 50, 150, 250}, 0},
      {"equidistant, local", equidistantLocal, 0, {0, 100, 200, 300}, 0},
      {"three items of data type 1", threeItems, 0, {0, 1, 3, 7}, 9},
      {"static item", staticOnly, 2, {0, 1, 3, 7}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file);
    CTq2DOrthoNeqGridData grid;
    const int ok = c.reader == 0   ? grid.ReadBathymetryData(path.c_str())
                   : c.reader == 1 ? grid.ReadDynamicItem(path.c_str(), 1, 1)
                                   : grid.ReadStaticItem(path.c_str(), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(Coords(grid.GetXCoords()), c.x);
    LONG J = 0, K = 0;
    grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
    EXPECT_EQ(J, 3);
    EXPECT_EQ(K, 2);
    EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 0), c.firstValue);
    EXPECT_EQ(grid.GetQtyItemType(), 100079);
  }
}

// The bathymetry reader takes its range from the file's statistics, 105 at the top, although it
// loaded only values up to 5. The dynamic reader takes the range from the step it has just read.
TEST_F(NeqGridFiles, BathymetryRangeFromStatisticsOrValues) {
  GridFile one;
  one.dynamicItems = {UnevenItem()};
  one.steps = 2;  // the statistics cover both steps: 0 .. 105
  CTq2DOrthoNeqGridData grid;
  ASSERT_EQ(grid.ReadBathymetryData(Write(one).c_str()), 1);
  double zMin = 0, zMax = 0;
  grid.GetZRange(zMin, zMax);
  EXPECT_EQ(zMax, 105);
  ASSERT_EQ(grid.ReadDynamicItem(Write(one, "b.grd2").c_str(), 1, 0), 1);
  grid.GetZRange(zMin, zMax);
  EXPECT_EQ(zMax, 5);
}

// The edges are neither sorted nor refused. A lookup in such a grid need not find a meaningful
// cell, but its index must stay between -1 and 3; the polygon and range calls at the end only have
// to return.
TEST_F(NeqGridFiles, EdgesInAnyOrderAreReadAsTheyStand) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
  } cases[] = {
      {"x out of order", {0, 3, 1, 7}, {10, 12, 15}},
      {"y repeated", {0, 1, 3, 7}, {10, 10, 15}},
      {"both descending", {7, 3, 1, 0}, {15, 12, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridFile file;
    file.dynamicItems = {UnevenItem()};
    file.dynamicItems[0].xEdges = c.x;
    file.dynamicItems[0].yEdges = c.y;
    CTq2DOrthoNeqGridData grid;
    ASSERT_EQ(grid.ReadDynamicItem(Write(file).c_str(), 1, 0), 1);
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(grid.GetXCoords()->data[i], c.x[i]);
    for (size_t i = 0; i < c.y.size(); ++i) EXPECT_EQ(grid.GetYCoords()->data[i], c.y[i]);
    // Searching, masking and averaging stay inside the grid.
    for (double x : {-1.0, 0.0, 2.0, 5.0, 7.0, 8.0}) {
      const LONG j = grid.XWorld2JCell(x, 1);
      EXPECT_TRUE(j >= -1 && j <= 3) << x;
    }
    CTqPolygon p;
    p.AddPoint(CTqPoint(0, 9));
    p.AddPoint(CTqPoint(8, 9));
    p.AddPoint(CTqPoint(8, 16));
    grid.AssignPointsInsidePolygon(&p, 1.0f);
    grid.GetMeanValue(&p);
    grid.ZMinMax();
  }
}

// Items count from 1 and steps from 0, so in a file with one item and one step only item 1, step 0
// exists. The cases go one past these limits on either side, and add axes, time axes and item
// counts the readers do not accept.
TEST_F(NeqGridFiles, RefusedFormsLeaveAnEmptyGrid) {
  struct Case {
    const char* name;
    GridFile file;
    int reader;
    int item, step;
  };
  GridFile base;
  base.dynamicItems = {UnevenItem()};
  GridFile notFinite = base;
  notFinite.dynamicItems[0].xEdges = {0, 1, std::numeric_limits<double>::infinity(), 7};
  GridFile oneDimensional = base;
  oneDimensional.dynamicItems[0].axisType = XFIO_AXIS_CURVILINEAR_D2;
  GridFile twoItems = base;
  twoItems.dynamicItems = {UnevenItem(), UnevenItem()};
  GridFile noTime = base;
  noTime.timeAxis = XFIO_TIME_NONE;

  const Case cases[] = {
      {"edge not finite", notFinite, 0, 1, 0},
      {"curvilinear axis", oneDimensional, 1, 1, 0},
      {"item 0", base, 1, 0, 0},
      {"item beyond the file", base, 1, 2, 0},
      {"step equal to the step count", base, 1, 1, 1},
      {"step negative", base, 1, 1, -1},
      {"no time axis", noTime, 1, 1, 0},
      {"two items as bathymetry", twoItems, 0, 1, 0},
      {"static item absent", base, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file);
    CTq2DOrthoNeqGridData grid;
    // The grid starts out filled, so the zero counts below prove that the refused read emptied it.
    MakeGrid(grid, {0, 1, 2}, {0, 1}, {4, 5});
    const int ok = c.reader == 0   ? grid.ReadBathymetryData(path.c_str())
                   : c.reader == 1 ? grid.ReadDynamicItem(path.c_str(), c.item, c.step)
                                   : grid.ReadStaticItem(path.c_str(), c.item);
    EXPECT_EQ(ok, 0);
    // Starting at -1 shows that the zeros were really written. The edge and value arrays still
    // exist after a refusal, with a count of 0.
    LONG J = -1, K = -1;
    grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
    EXPECT_EQ(J, 0);
    EXPECT_EQ(K, 0);
    EXPECT_EQ(grid.GetXCoords()->count, 0);
    EXPECT_EQ(grid.GetData(nullptr, nullptr)->count, 0);
    // Nothing reads past the emptied arrays afterwards.
    EXPECT_EQ(grid.XWorld2JCell(0.5, 1), -1);
    CTqPolygon p;
    p.AddPoint(CTqPoint(0, 0));
    p.AddPoint(CTqPoint(1, 0));
    p.AddPoint(CTqPoint(1, 1));
    grid.AssignPointsInsidePolygon(&p, 1.0f);
    EXPECT_TRUE(std::isnan(grid.GetMeanValue(&p)));
    grid.ZMinMax();
  }

  // A missing file leaves everything as it was.
  CTq2DOrthoNeqGridData grid;
  MakeGrid(grid, {0, 1, 2}, {0, 1}, {4, 5});
  EXPECT_EQ(grid.ReadDynamicItem(m_folder.File("absent.grd2").c_str(), 1, 0), 0);
  EXPECT_EQ(Coords(grid.GetXCoords()), (std::vector<double>{0, 1, 2}));
}

TEST_F(NeqGridFiles, ConvertedUnitIsReported) {
  // Water level in feet; the user unit of its type is the metre.
  GridFile file;
  GridItem g = UnevenItem();
  g.itemType = 100000;
  g.unit = 1003;
  g.values = {10, 10, 10, 10, 10, 10};
  file.dynamicItems = {g};
  file.staticItems = {g};
  const std::string path = Write(file);
  for (int reader = 1; reader <= 2; ++reader) {
    SCOPED_TRACE(reader);
    CTq2DOrthoNeqGridData grid;
    // Conversion has to be switched on before reading, because the values are converted as they
    // are loaded: 10 feet become 3.048 metres, and the grid then reports unit 1000 and not the
    // file's 1003.
    grid.SetUBGConversion(true);
    ASSERT_EQ(reader == 1 ? grid.ReadDynamicItem(path.c_str(), 1, 0) : grid.ReadStaticItem(path.c_str(), 1),
              1);
    EXPECT_NEAR((*grid.GetData(nullptr, nullptr))(0, 0), 3.048f, 1e-5);
    EXPECT_EQ(grid.GetQtyItemUnit(), 1000);
  }
}

}  // namespace
