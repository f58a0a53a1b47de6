/*
 * Exercises the value side of a grid: taking over an array, copying values in, tracking the
 * minimum and maximum, and copying the grid itself. The range is stored with the grid and renewed
 * by SwapContents and SetGridValues, so it can outlive the array it came from. SwapContents passes
 * ownership both ways: the grid keeps the new array, and the caller must delete the one returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TqChart/grids/Tq2DGridData.h"

namespace {

const float kDel = -1e-35f;
// Marks an extreme as not given; SwapContents then computes both from the values.
const double kUnset = -1e-155;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The base holds values only; a grid of J x K values handed in through SwapContents.
class ValueGrid : public CTq2DGridData {
 public:
  // The counts are set directly in the members because SwapContents takes none. values must hold
  // no more than j * k elements, as the copy does not check the size of the array.
  ValueGrid(LONG j, LONG k, const std::vector<float>& values) {
    m_jCount = j;
    m_kCount = k;
    auto* array = new CTqArray2D<float>;
    array->Create(static_cast<int>(j), static_cast<int>(k), 0, 0);
    std::copy(values.begin(), values.end(), array->data);
    // A new base holds no array, so the pointer returned is null and deleting it does nothing.
    delete SwapContents(array, kUnset, kUnset);
  }
};

TEST(Tq2DGridData, NewGridIsEmptyWithUnsetRangeAndMapDataDefaults) {
  CTq2DGridData grid;
  // The start values differ from the expected ones, so an output left unwritten fails its check.
  LONG j = -1, k = -1, unit = -1;
  CString text = "x";
  grid.GetXYAxisInfo(&j, &k, &unit, &text);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(text, "");
  double minimum = 0, maximum = 0;
  EXPECT_EQ(grid.GetData(&minimum, &maximum), nullptr);
  EXPECT_EQ(minimum, kUnset);
  EXPECT_EQ(maximum, kUnset);
  float del = 0;
  grid.GetDeleteValue(del);
  EXPECT_EQ(del, kDel);
  EXPECT_EQ(grid.GetQtyItemType(), 999);
  EXPECT_EQ(grid.GetQtyItemUnit(), 0);
  // The base keeps no extents: the outputs stay as they were.
  double x0 = 7, x1 = 8;
  grid.GetXRange(x0, x1);
  EXPECT_EQ(x0, 7);
  EXPECT_EQ(x1, 8);
}

// If the delete value counted, the second case would start near 0 instead of 4. With no usable
// value left the range becomes -0.5 to 0.5, and a lone constant 2.5 becomes 2 to 3.
TEST(Tq2DGridData, ValueRangeSkipsDeleteAndNonFiniteValues) {
  const struct {
    const char* label;
    std::vector<float> values;  // 2 x 2
    double minimum, maximum;
  } cases[] = {
      {"plain", {3, -1, 7, 2}, -1, 7},
      {"delete and NaN skipped", {kDel, 4, kNaN, 6}, 4, 6},
      {"infinities skipped", {kInf, -kInf, 1, 5}, 1, 5},
      {"all missing", {kDel, kNaN, kInf, kDel}, -0.5, 0.5},
      {"one constant widened", {2.5f, kDel, 2.5f, 2.5f}, 2.0, 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ValueGrid grid(2, 2, c.values);
    double minimum = 0, maximum = 0;
    grid.GetZRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, c.minimum);
    EXPECT_DOUBLE_EQ(maximum, c.maximum);
  }
}

// One unusable extreme discards the pair: an unset maximum with minimum 0 gives 1 to 4 from the
// values, not 0 to 4. Usable extremes are kept even when wider than the values, as with -10 to 10.
TEST(Tq2DGridData, SwapContentsTakesGivenExtremesOrRecomputes) {
  const struct {
    const char* label;
    double maximum, minimum;  // the order SwapContents takes them
    double expectMin, expectMax;
  } cases[] = {
      {"given kept", 10, -10, -10, 10},
      {"unset maximum recomputes", kUnset, 0, 1, 4},
      {"NaN recomputes both", std::nan(""), 100, 1, 4},
      {"infinite recomputes both", 100, -HUGE_VAL, 1, 4},
      {"equal pair widened", 3, 3, 2.5, 3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ValueGrid grid(2, 2, {1, 2, 3, 4});
    auto* values = new CTqArray2D<float>;
    values->Create(2, 2, 0, 0);
    // The temporary vector lives until the end of this statement, long enough for the copy.
    std::copy_n(std::vector<float>{4, 3, 2, 1}.data(), 4, values->data);
    CTqArray2D<float>* previous = grid.SwapContents(values, c.maximum, c.minimum);
    ASSERT_NE(previous, nullptr);
    EXPECT_NE(previous, values);
    delete previous;
    double minimum = 0, maximum = 0;
    EXPECT_EQ(grid.GetData(&minimum, &maximum), values);
    EXPECT_DOUBLE_EQ(minimum, c.expectMin);
    EXPECT_DOUBLE_EQ(maximum, c.expectMax);
  }
}

TEST(Tq2DGridData, SwapContentsWithNullDetachesAndKeepsRange) {
  ValueGrid grid(2, 1, {1, 5});
  CTqArray2D<float>* held = grid.GetData(nullptr, nullptr);
  // With a null array the two zeros are ignored, and the range 1 to 5 remains.
  CTqArray2D<float>* detached = grid.SwapContents(nullptr, 0, 0);
  EXPECT_EQ(detached, held);
  delete detached;
  double minimum = 0, maximum = 0;
  EXPECT_EQ(grid.GetData(&minimum, &maximum), nullptr);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 5);
  // Without an array nothing is copied and the range stays.
  float values[2] = {9, 9};
  grid.SetGridValues(values);
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(maximum, 5);
}

TEST(Tq2DGridData, SetGridValuesCopiesThenRecomputes) {
  ValueGrid grid(2, 2, {1, 2, 3, 4});
  float values[4] = {-3, 0, 8, kDel};
  grid.SetGridValues(values);
  const CTqArray2D<float>* array = grid.GetData(nullptr, nullptr);
  // j runs fastest in the flat input: with two cells along J, (0, 1) is element 0 + 1 * 2 = 2,
  // which holds 8.
  EXPECT_EQ((*array)(0, 1), 8);
  double minimum = 0, maximum = 0;
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(minimum, -3);
  EXPECT_EQ(maximum, 8);
  // A null pointer only recomputes the range from the held values.
  (*grid.GetData(nullptr, nullptr))(1, 1) = 20;
  grid.SetGridValues(nullptr);
  grid.GetZRange(minimum, maximum);
  EXPECT_EQ(maximum, 20);
}

// Copy construction and assignment must each duplicate the array. If it were shared, the 50
// written to the source would show up in both copies.
TEST(Tq2DGridData, CopiesOwnTheirValues) {
  ValueGrid grid(2, 1, {1, 2});
  CTq2DGridData copy(grid);
  CTq2DGridData assigned;
  assigned = grid;
  ASSERT_NE(copy.GetData(nullptr, nullptr), grid.GetData(nullptr, nullptr));
  ASSERT_NE(assigned.GetData(nullptr, nullptr), grid.GetData(nullptr, nullptr));
  (*grid.GetData(nullptr, nullptr))(0, 0) = 50;
  EXPECT_EQ((*copy.GetData(nullptr, nullptr))(0, 0), 1);
  EXPECT_EQ((*assigned.GetData(nullptr, nullptr))(0, 0), 1);
}

// Equal arguments yield 1, the same as a larger first argument, so the result tells only less from
// not less and cannot be used to detect equality.
TEST(TqIMapData, SortComparisonsNeverReportEqual) {
  const double a = 1.0, b = 2.0;
  EXPECT_EQ(CTqIMapData::_qsdouble(&a, &b), -1);
  EXPECT_EQ(CTqIMapData::_qsdouble(&b, &a), 1);
  EXPECT_EQ(CTqIMapData::_qsdouble(&a, &a), 1);
  const float f = 1.0f, g = 2.0f;
  EXPECT_EQ(CTqIMapData::_qsfloat(&f, &g), -1);
  EXPECT_EQ(CTqIMapData::_qsfloat(&f, &f), 1);
}

// A null pointer skips that output, so callers can ask for the projection and orientation alone.
TEST(TqIMapData, GeoInfoFillsOnlyGivenOutputs) {
  CTq2DGridData grid;
  grid.SetGeoInfo("UTM-32", 9.0, 45.0, 12.0);
  CString projection;
  double orientation = 0;
  grid.GetGeoInfoA(&projection, nullptr, nullptr, &orientation);
  EXPECT_EQ(projection, "UTM-32");
  EXPECT_EQ(orientation, 12.0);
}

}  // namespace
