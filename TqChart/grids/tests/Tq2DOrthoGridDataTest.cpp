/*
 * Exercises a two-dimensional grid of float values that can be read from grid files and bitmaps,
 * or handed over in memory. The file tests describe a file as a GridFile, have the fixture write
 * it and read it back through the grid. The other tests set the contents directly through
 * SwapContents, mostly by way of Fill. Cells are addressed as (j, k), with j varying fastest in
 * storage and k = 0 as the bottom row. Polygons and areas use cell units in which the centres lie
 * on whole numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqGridTestFiles.h"

namespace {

using gridtest::GridFile;
using gridtest::GridItem;

// A grid of J x K values given row by row from the bottom (k = 0 first).
void Fill(CTq2DOrthoGridData& grid, int J, int K, const std::vector<float>& values, float dx = 1,
          float dy = 1) {
  // The grid takes over this array, so it has to come from the heap.
  auto* array = new CTqArray2D<float>;
  array->Create(J, K, 0, 0);
  // The copy has no bounds check of its own, so values must not hold more than J * K entries.
  // Value number i lands in cell (i % J, i / J); with J = 3 the sixth value, i = 5, goes to (2,
  // 1).
  std::copy(values.begin(), values.end(), array->data);
  // SwapContents returns the array held before, which the caller must free; on a new grid that is
  // null, and deleting null does nothing. The two -1e-155 arguments mark the value range as unset
  // instead of giving one.
  delete grid.SwapContents(array, J, K, 1000, 0, 0, dx, dy, -1e-155, -1e-155);
}

// Takes the corners without repeating the first one at the end: four points make a square.
CTqPolygon Polygon(const std::vector<CTqPoint>& points) {
  CTqPolygon polygon;
  for (const CTqPoint& p : points) polygon.AddPoint(p);
  return polygon;
}

// The marked cells as rows from the top, '#' marked.
std::vector<std::string> Picture(const CTqArray2D<bool>& marks) {
  // Row 0 is the bottom of the grid, so the loop runs k downwards to make the strings read like
  // the picture they are compared with.
  std::vector<std::string> rows;
  for (int k = marks.size2 - 1; k >= 0; --k) {
    std::string row;
    for (int j = 0; j < marks.size; ++j) row += marks(j, k) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Writes grid files for the tests under names that count up. googletest builds a new fixture for
// each test, so the numbering starts again at f1.grd2 every time, and several files written in one
// test do not overwrite each other.
class OrthoGridFiles : public ::testing::Test {
 protected:
  std::string Write(const GridFile& spec) {
    const std::string path = folder.File("f" + std::to_string(++counter) + ".grd2");
    gridtest::Write(path, spec);
    return path;
  }
  gridtest::TempFolder folder;
  int counter = 0;
};

TEST_F(OrthoGridFiles, DynamicItemReadsGeometryValuesAndPlacement) {
  GridFile spec;
  spec.deleteValue = -99.0f;
  spec.steps = 5;
  GridItem item;
  item.J = 4;
  item.K = 3;
  item.x0 = 100;
  item.y0 = 200;
  item.dx = 20;
  item.dy = 10;
  // Items are numbered from 1 and steps from 0, so the read of item 2, step 3 below needs two
  // items and at least four steps.
  spec.dynamicItems = {item, item};
  const std::string path = Write(spec);

  CTq2DOrthoGridData grid;
  ASSERT_EQ(grid.ReadDynamicItem(path.c_str(), 2, 3), 1);
  LONG J = 0, K = 0, unit = 0;
  CString unitText;
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  grid.GetXYAxisInfo(&J, &K, &unit, &unitText, &x0, &y0, &dx, &dy);
  EXPECT_EQ(J, 4);
  EXPECT_EQ(K, 3);
  EXPECT_EQ(unit, 1000);
  EXPECT_EQ(x0, 100);
  EXPECT_EQ(y0, 200);
  EXPECT_EQ(dx, 20);
  EXPECT_EQ(dy, 10);
  float del = 0;
  grid.GetDeleteValue(del);
  EXPECT_EQ(del, -99.0f);
  CString projection;
  double ox = 0, oy = 0;
  grid.GetGeoInfoA(&projection, &ox, &oy, nullptr);
  EXPECT_EQ(projection, "NON-UTM");
  EXPECT_EQ(ox, 10);
  EXPECT_EQ(oy, 55);
  EXPECT_EQ(grid.GetQtyItemType(), 100079);
  double minimum = 0, maximum = 0;
  CTqArray2D<float>* values = grid.GetData(&minimum, &maximum);
  ASSERT_NE(values, nullptr);
  // The expected value is the cell's storage index plus 100 per step: 2 * 4 + 1 = 9, plus 300. The
  // twelve cells have indices 0 to 11, which gives the range 300 to 311 below.
  EXPECT_EQ((*values)(1, 2), 2 * 4 + 1 + 300.0f);  // step 3
  EXPECT_EQ(minimum, 300);
  EXPECT_EQ(maximum, 311);
  CTqRectangle area;
  grid.GetDataArea(&area);
  // The area is in cell units and reaches half a cell beyond the outer centres: four columns run
  // from -0.5 to 3.5, whatever dx and x0 are.
  EXPECT_EQ(area, CTqRectangle(-0.5, -0.5, 3.5, 2.5));
  // The ratio is dy / dx, here 10 / 20.
  EXPECT_FLOAT_EQ(grid.GetAspectRatio(), 0.5f);
}

TEST_F(OrthoGridFiles, RejectedRequestsEmptyTheGrid) {
  GridFile fiveSteps;
  fiveSteps.steps = 5;
  GridFile noTimeAxis;
  noTimeAxis.timeAxis = XFIO_TIME_NONE;
  const std::string steps = Write(fiveSteps);
  const std::string none = Write(noTimeAxis);
  struct Case {
    const char* label;
    const std::string* path;
    int item, step, expected;
  } cases[] = {
      {"first step", &steps, 1, 0, 1},
      {"last step", &steps, 1, 4, 1},
      {"step past the end", &steps, 1, 5, 0},
      {"negative step", &steps, 1, -1, 0},
      {"item 0", &steps, 0, 0, 0},
      {"item past the end", &steps, 2, 0, 0},
      {"no time axis", &none, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DOrthoGridData grid;
    // Each case starts from a filled grid, so an empty one afterwards can only come from the
    // refused read.
    Fill(grid, 2, 2, {1, 2, 3, 4});
    ASSERT_EQ(grid.ReadDynamicItem(c.path->c_str(), c.item, c.step), c.expected);
    if (c.expected) continue;
    // Nothing left to read past: counts 0 and an array without elements.
    LONG J = -1, K = -1;
    // J and K start at -1 so that the zeros must have been written by the call.
    grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
    EXPECT_EQ(J, 0);
    EXPECT_EQ(K, 0);
    // The range of the old values went with them: unset, as in a new grid.
    double minimum = 0, maximum = 0;
    CTqArray2D<float>* values = grid.GetData(&minimum, &maximum);
    EXPECT_EQ(minimum, -1e-155);
    EXPECT_EQ(maximum, -1e-155);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->data, nullptr);
    CTqPolygon square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Assigning on an empty grid has to be harmless, and the mean over no cells is NaN instead of
    // 0.
    grid.AssignPointsInsidePolygon(&square, 5);
    EXPECT_TRUE(std::isnan(grid.GetMeanValue(&square)));
  }
}

TEST_F(OrthoGridFiles, MissingFileLeavesTheGridUntouched) {
  CTq2DOrthoGridData grid;
  Fill(grid, 2, 1, {1, 2});
  // A file that is absent differs from a refused item: all three readers return 0 but keep the old
  // contents, whereas a bad item or step in an existing file clears them.
  EXPECT_EQ(grid.ReadDynamicItem(folder.File("absent.grd2").c_str(), 1, 0), 0);
  EXPECT_EQ(grid.ReadBathymetryData(folder.File("absent.grd2").c_str()), 0);
  EXPECT_EQ(grid.ReadStaticItem(folder.File("absent.grd2").c_str(), 1), 0);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(1, 0), 2.0f);
}

TEST_F(OrthoGridFiles, BathymetryFormsAndRejections) {
  GridItem plain;
  GridItem statics;
  // The last value equals the delete value. It is still returned for cell (2, 1), but the range
  // covers just 5 to 9.
  statics.values = {5, 6, 7, 8, 9, -1e-35f};
  GridFile one;
  GridFile three;
  three.dataType = 1;
  three.dynamicItems = {plain, plain, plain};
  three.staticItems = {statics};
  GridFile two;
  two.dynamicItems = {plain, plain};
  // Copied from the accepted file so that the data type alone causes the refusal.
  GridFile threeOfType2 = three;
  threeOfType2.dataType = 2;
  struct Case {
    const char* label;
    GridFile spec;
    int expected;
    float cell21;  // value (2, 1)
    double minimum, maximum;
  } cases[] = {
      {"one item: step 0, range from the file statistics", one, 1, 5, 0, 5},
      {"three items of type 1: first static item", three, 1, -1e-35f, 5, 9},
      {"two items", two, 0, 0, 0, 0},
      {"three items of type 2", threeOfType2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DOrthoGridData grid;
    // The path string is a temporary that lives until the end of the full expression, long enough
    // for the read to use its pointer.
    ASSERT_EQ(grid.ReadBathymetryData(Write(c.spec).c_str()), c.expected);
    if (!c.expected) continue;
    double minimum = 0, maximum = 0;
    EXPECT_EQ((*grid.GetData(&minimum, &maximum))(2, 1), c.cell21);
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
  }
}

// Items stored as doubles read into the float values with each reader; the
// double delete value becomes the grid's delete value. An item that does not
// give J x K values on an equidistant axis is still refused.
TEST_F(OrthoGridFiles, DoubleItemsReadAsFloats) {
  GridItem doubles;
  // In a 3 x 2 item these fill (0, 0), (1, 0), (2, 0) and then (0, 1), (1, 1), (2, 1). The delete
  // value therefore sits at (2, 0) and 1e300, too large for a float, at (1, 1).
  doubles.doubles = {0.5, 1.25, gridtest::kDeleteDouble, 3.0, 1e300, 123456.789};
  GridItem misfit = doubles;
  misfit.axisType = XFIO_AXIS_NEQ;
  GridFile dynamicFile;
  dynamicFile.dynamicItems = {doubles, misfit};
  GridFile staticFile;
  staticFile.staticItems = {doubles, misfit};
  const std::string dynamicPath = Write(dynamicFile);
  const std::string staticPath = Write(staticFile);
  struct Case {
    const char* label;
    // Lambdas without captures convert to plain function pointers, which lets two readers with
    // different parameters share one loop.
    int (*read)(CTq2DOrthoGridData&, const std::string&, int);
    const std::string* path;
  } cases[] = {
      {"dynamic item",
       [](CTq2DOrthoGridData& g, const std::string& p, int item) {
         return g.ReadDynamicItem(p.c_str(), item, 0);
       },
       &dynamicPath},
      {"static item",
       [](CTq2DOrthoGridData& g, const std::string& p, int item) {
         return g.ReadStaticItem(p.c_str(), item);
       },
       &staticPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DOrthoGridData grid;
    ASSERT_EQ(c.read(grid, *c.path, 1), 1);
    float del = 0;
    grid.GetDeleteValue(del);
    double minimum = 0, maximum = 0;
    const CTqArray2D<float>& v = *grid.GetData(&minimum, &maximum);
    EXPECT_EQ(v(0, 0), 0.5f);
    EXPECT_EQ(v(1, 0), 1.25f);
    EXPECT_EQ(v(2, 0), del);
    EXPECT_EQ(v(1, 1), std::numeric_limits<float>::infinity()) << "beyond the float range";
    EXPECT_EQ(v(2, 1), 123456.789f);
    // Neither the delete value nor the infinity at (1, 1) counts towards the range, so the maximum
    // is the largest finite value.
    EXPECT_EQ(minimum, 0.5);
    EXPECT_FLOAT_EQ(maximum, 123456.789f);
    // The refused read comes last because it empties the grid, after which v must no longer be
    // used.
    EXPECT_EQ(c.read(grid, *c.path, 2), 0);
  }
  GridFile bathymetry;
  bathymetry.dynamicItems = {doubles};
  CTq2DOrthoGridData grid;
  ASSERT_EQ(grid.ReadBathymetryData(Write(bathymetry).c_str()), 1);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(0, 1), 3.0f);
}

TEST_F(OrthoGridFiles, StaticItemNeedsAnEquidistantAxis) {
  GridItem eq;
  eq.values = {1, 2, 3, 4, 5, 6};
  // The copy keeps the values, so the axis type is the only reason for item 2 to be refused. Item
  // 3 fails because the file holds two.
  GridItem neq = eq;
  neq.axisType = XFIO_AXIS_NEQ;
  GridFile spec;
  spec.staticItems = {eq, neq};
  const std::string path = Write(spec);
  CTq2DOrthoGridData grid;
  ASSERT_EQ(grid.ReadStaticItem(path.c_str(), 1), 1);
  EXPECT_EQ((*grid.GetData(nullptr, nullptr))(2, 1), 6.0f);
  EXPECT_EQ(grid.ReadStaticItem(path.c_str(), 2), 0);
  EXPECT_EQ(grid.ReadStaticItem(path.c_str(), 3), 0);
  LONG J = -1;
  grid.GetXYAxisInfo(&J, nullptr, nullptr, nullptr);
  EXPECT_EQ(J, 0);
}

TEST_F(OrthoGridFiles, PictureBecomesGreyLevelsWithTheTopRowOnTop) {
  CTqImage picture;
  ASSERT_TRUE(picture.CreateNewBitmap(3, 2, 24, 0));
  BYTE* bits = picture.GetBits();
  // Rows are addressed through the image's own scan line width, since three pixels of three bytes
  // make 9 bytes and bitmap rows may be padded beyond that.
  const int scan = picture.GetScanLineWidth();
  // Top-left pixel 200, every other pixel 10 (storage rows are bottom-up).
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) std::fill_n(bits + r * scan + 3 * c, 3, static_cast<BYTE>(10));
  // Storage row 1 is the top of a two-row picture. All three colour bytes are equal, so the grey
  // level is 200 however the channels are weighted.
  std::fill_n(bits + 1 * scan, 3, static_cast<BYTE>(200));
  const std::string path = folder.File("picture.bmp");
  ASSERT_TRUE(picture.SaveFile(path.c_str()));

  CTq2DOrthoGridData grid;
  ASSERT_NE(grid.ReadBitmapData(path.c_str()), 0);
  LONG J = 0, K = 0;
  grid.GetXYAxisInfo(&J, &K, nullptr, nullptr);
  EXPECT_EQ(J, 3);
  EXPECT_EQ(K, 2);
  double minimum = 0, maximum = 0;
  const CTqArray2D<float>& values = *grid.GetData(&minimum, &maximum);
  EXPECT_EQ(values(0, 1), 200.0f);
  EXPECT_EQ(values(0, 0), 10.0f);
  // The range is the full grey scale, not the 10 to 200 that occur in the picture.
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 255);
  EXPECT_EQ(grid.ReadBitmapData(folder.File("absent.png").c_str()), 0);
  // The reference taken before the failed read is still used here, which relies on the grid
  // keeping its array when the file is absent.
  EXPECT_EQ(values(0, 1), 200.0f);
}

// Pins down which cells a polygon takes when its edges pass through centres. A row counts if it
// lies above an edge's lower end and up to its upper end, so the square from 0 to 2 marks rows 1
// and 2 but not 0. For the right end, -0.5 truncates to 0 and marks column 0; rounding down would
// give -1 and mark nothing.
TEST(Tq2DOrthoGridData, PolygonScanMarksCellCentres) {
  struct Case {
    const char* label;
    std::vector<CTqPoint> polygon;
    std::vector<std::string> expected;  // 5 x 3 grid, top row first
  } cases[] = {
      {"square around centres",
       {{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 2.5}},
       {".###.", ".###.", "....."}},
      {"triangle: apex twice, base on the row adds none",
       {{0, 0}, {4, 0}, {2, 1}},
       {".....", "..#..", "....."}},
      {"square on centres: bottom row open, top row closed",
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
       {"###..", "###..", "....."}},
      {"right end truncated towards zero",
       {{-2.3, -0.2}, {-0.5, -0.2}, {-0.5, 0.2}, {-2.3, 0.2}},
       {".....", ".....", "#...."}},
      {"beyond the grid is ignored", {{-9, -9}, {9, -9}, {9, 9}, {-9, 9}}, {"#####", "#####", "#####"}},
  };
  CTq2DOrthoGridData grid;
  Fill(grid, 5, 3, std::vector<float>(15, 1.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTqPolygon polygon = Polygon(c.polygon);
    // Without an array to fill, the method allocates one that the caller must delete.
    CTqArray2D<bool>* marks = grid.MarkPointsInsidePolygon(&polygon, true, nullptr);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(Picture(*marks), c.expected);
    delete marks;
  }
}

TEST(Tq2DOrthoGridData, AssignAndMeanUseTheSameCells) {
  CTq2DOrthoGridData grid;
  const float D = -1e-35f;
  Fill(grid, 3, 2, {1, 2, 3, D, 5, 6});
  // Covers columns 0 and 1 in both rows, that is the values 1, 2, D and 5. Three of them count, so
  // the mean is 8 / 3.
  CTqPolygon left = Polygon({{-0.5, -0.5}, {1.4, -0.5}, {1.4, 1.5}, {-0.5, 1.5}});
  EXPECT_FLOAT_EQ(grid.GetMeanValue(&left), (1 + 2 + 5) / 3.0f);  // the delete value is skipped
  CTqPolygon away = Polygon({{10, 10}, {11, 10}, {11, 11}});
  EXPECT_TRUE(std::isnan(grid.GetMeanValue(&away)));
  grid.AssignPointsInsidePolygon(&left, 9);
  const CTqArray2D<float>& v = *grid.GetData(nullptr, nullptr);
  EXPECT_EQ(v(0, 0), 9);
  EXPECT_EQ(v(1, 1), 9);
  EXPECT_EQ(v(2, 0), 3);
  // An existing mark array keeps what lies outside the polygon.
  CTqArray2D<bool> marks;
  marks.Create(3, 2, 0, 0);
  std::fill_n(marks.data, marks.count, true);
  // Encloses the centre of cell (2, 0) alone. Marking it with false clears that cell, and the rest
  // of the array stays true.
  CTqPolygon cell = Polygon({{1.5, -0.5}, {2.5, -0.5}, {2.5, 0.5}, {1.5, 0.5}});
  // The array passed in is returned itself, so there is nothing to delete here; marks lives on the
  // stack.
  EXPECT_EQ(grid.MarkPointsInsidePolygon(&cell, false, &marks), &marks);
  EXPECT_EQ(Picture(marks), (std::vector<std::string>{"###", "##."}));
}

TEST(Tq2DOrthoGridData, SwapContentsSetsGeometryAndRange) {
  CTq2DOrthoGridData grid;
  auto* array = new CTqArray2D<float>;
  array->Create(2, 1, 0, 0);
  array->data[0] = array->data[1] = 3;
  EXPECT_EQ(grid.SwapContents(array, 2, 1, 1000, 5, 6, 20, 10, 3.0, 3.0), nullptr);
  double minimum = 0, maximum = 0;
  grid.GetZRange(minimum, maximum);
  // A range of zero width is widened by 0.5 on both sides: 3 to 3 becomes 2.5 to 3.5.
  EXPECT_EQ(minimum, 2.5);
  EXPECT_EQ(maximum, 3.5);
  CString text;
  grid.GetXYAxisInfo(nullptr, nullptr, nullptr, &text);
  EXPECT_EQ(text, "meter");
  // Detaching keeps the range and hands the array back.
  CTqArray2D<float>* back = grid.SwapContents(nullptr, 0, 0, 1000, 0, 0, 1, 1, 7.0, 1.0);
  EXPECT_EQ(back, array);
  delete back;
  // The limits 7 and 1 passed while detaching are ignored.
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(maximum, 3.5);
}

TEST(Tq2DOrthoGridData, CopiesOwnTheirValues) {
  CTq2DOrthoGridData grid;
  Fill(grid, 2, 1, {1, 2}, 20, 10);
  CTq2DOrthoGridData copy(grid);
  CTq2DOrthoGridData assigned;
  assigned = grid;
  (*grid.GetData(nullptr, nullptr))(0, 0) = 7;
  // The original was changed after both copies were made. A shared array would show 7 here, and
  // would also be freed more than once if each grid deletes its own.
  for (CTq2DOrthoGridData* other : {&copy, &assigned}) {
    EXPECT_NE(other->GetData(nullptr, nullptr), grid.GetData(nullptr, nullptr));
    EXPECT_EQ((*other->GetData(nullptr, nullptr))(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(other->GetAspectRatio(), 0.5f);
  }
}

TEST(Tq2DOrthoGridData, NestedRectangleInFineCells) {
  CTq2DOrthoGridData coarse, fine;
  Fill(coarse, 10, 10, std::vector<float>(100, 0), 100, 100);
  Fill(fine, 4, 4, std::vector<float>(16, 0), 25, 25);
  // Gives the coarse grid's rectangle in fine cells, with fine cell (0, 0) centred at coarse
  // position (2, 3). One coarse cell spans 100 / 25 = 4 fine cells, so the left edge is (-0.5 - 2)
  // * 4 = -10 and the top edge (9.5 - 3) * 4 = 26.
  const CTqRectangle r = fine.GetNestedBoundingRect(&coarse, 2, 3, nullptr);
  EXPECT_DOUBLE_EQ(r.x0, -10);
  EXPECT_DOUBLE_EQ(r.x1, 30);
  EXPECT_DOUBLE_EQ(r.y0, -14);
  EXPECT_DOUBLE_EQ(r.y1, 26);
  const CTqRectangle part(0, 0, 1, 1);
  // With a part given, that rectangle in coarse cells is converted instead of the whole grid: x0 =
  // (0 - 2) * 4 and y1 = (1 - 3) * 4, both -8.
  const CTqRectangle p = fine.GetNestedBoundingRect(&coarse, 2, 3, &part);
  EXPECT_DOUBLE_EQ(p.x0, -8);
  EXPECT_DOUBLE_EQ(p.y1, -8);

  // On a local projection the fine grid's geo origin is its position in the
  // coarse grid's frame: (200, 300) m is coarse cell position (2, 3).
  coarse.SetGeoInfo(
      "LOCAL_CS[\"Local\",LOCAL_DATUM[\"Local\",0],UNIT[\"Meter\",1.0],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]",
      0, 0, 0);
  fine.SetGeoInfo("", 200, 300, 0);
  // This overload takes no cell position and works it out from the two geo origins, so the result
  // must match the first rectangle above.
  const CTqRectangle placed = fine.GetNestedBoundingRect(&coarse, nullptr);
  EXPECT_DOUBLE_EQ(placed.x0, -10);
  EXPECT_DOUBLE_EQ(placed.x1, 30);
  EXPECT_DOUBLE_EQ(placed.y0, -14);
  EXPECT_DOUBLE_EQ(placed.y1, 26);
}

}  // namespace
