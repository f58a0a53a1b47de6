// Array templates: bounds, storage rules, external storage, copies.
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqTriNode.h"
#include "platform/core/WinTypes.h"

// Every element type the system stores, so each instance compiles in full.
// Types of later subsystems stand in as opaque pointers here.
class CTqVertexElement;
// A declaration is enough, since the arrays below hold only pointers to these types.
class CTqIsolineLabel;
// Explicit instantiation compiles each member function, including those no test calls.
template class CTqArray1D<float>;
template class CTqArray2D<float>;
template class CTqArray1D<double>;
template class CTqArray2D<double>;
template class CTqArray2D<bool>;
template class CTqArray2D<ULONG>;
template class CTqArray2D<CTqPoint>;
template class CTqArray1D<CTqTriNode>;
template class CTqArray2D<CTqTriNode>;
template class CTqArray1D<CTqVertexElement*>;
template class CTqArray2D<CTqIsolineLabel*>;
template class CTqArray2D<std::vector<int>*>;

// For 3 x 4 elements with lower bounds of 1, element (i, j) lies at (i - 1) + (j - 1) * 3, so (3,
// 4) is data[11].
TEST(TqArray, TwoDimensionalPlacementFirstIndexFastest) {
  CTqArray2D<int> a;
  ASSERT_TRUE(a.Create(3, 4, 1, 1));
  EXPECT_EQ(a.count, 12);
  // Upper bounds are exclusive: 1 + 3 = 4, so the last valid first index is 3.
  EXPECT_EQ(a.upperBound, 4);
  EXPECT_EQ(a.upperBound2, 5);
  EXPECT_EQ(&a(1, 1), &a.data[0]);
  EXPECT_EQ(&a(3, 1), &a.data[2]);
  EXPECT_EQ(&a(1, 2), &a.data[3]);
  EXPECT_EQ(&a(3, 4), &a.data[11]);

  CTqArray1D<double> b;
  ASSERT_TRUE(b.Create(5, -2));
  EXPECT_EQ(b.upperBound, 3);
  EXPECT_EQ(&b[-2], &b.data[0]);
  EXPECT_EQ(b.GetDimensionCount(), 1);
  EXPECT_EQ(a.GetDimensionCount(), 2);
}

// A size of 0 succeeds and leaves null data; a negative size or a product too large fails. 65536 x
// 65536 is 2^32, which would wrap to 0 in 32 bits and look like an empty array.
TEST(TqArray, CreateSizes) {
  struct Case {
    int size1, size2;
    bool ok;
    int count;
  };
  const Case cases[] = {
      {0, 5, true, 0},   {4, 0, true, 0},          {-1, 5, false, 0},
      {5, -1, false, 0}, {65536, 65536, false, 0},  // the product is beyond the int count
      {2, 3, true, 6},
  };
  for (const Case& c : cases) {
    CTqArray2D<float> a;
    // The array starts out filled, so the checks show that a failed Create also drops the old
    // storage and bounds.
    ASSERT_TRUE(a.Create(2, 2, 7, 7));  // holds storage and bounds before
    EXPECT_EQ(a.Create(c.size1, c.size2, 1, 1), c.ok) << c.size1 << "x" << c.size2;
    EXPECT_EQ(a.count, c.count);
    EXPECT_EQ(a.data == nullptr, c.count == 0);
    if (!c.ok) {
      EXPECT_EQ(a.lowerBound, 0);
      EXPECT_EQ(a.upperBound2, 0);
    }
  }
  CTqArray1D<int> b;
  EXPECT_FALSE(b.Create(-3, 4));
  EXPECT_EQ(b.upperBound, 0);
}

TEST(TqArray, AllocKeepsOnlyTheSameCount) {
  CTqArray1D<int> a;
  ASSERT_TRUE(a.Create(4, 0));
  for (int i = 0; i < 4; ++i) a[i] = 10 + i;
  int* before = a.data;
  // Asking for the same count keeps both the block and its contents.
  EXPECT_TRUE(a.Alloc(4));
  EXPECT_EQ(a.data, before);
  EXPECT_EQ(a[3], 13);
  EXPECT_TRUE(a.Alloc(6));
  EXPECT_EQ(a.count, 6);
  EXPECT_EQ(a.upperBound, 4);  // bounds are the holder's business after Alloc
  EXPECT_TRUE(a.Alloc(0));
  EXPECT_EQ(a.data, nullptr);
  EXPECT_FALSE(a.Alloc(-1));
  EXPECT_EQ(a.count, 0);
}

// Only the element counts have to match, not the shapes, so 2 x 3 can trade with 3 x 2. Each array
// then reads the received elements through its own sizes and bounds.
TEST(TqArray, SwapDataNeedsEqualCounts) {
  CTqArray2D<int> six, otherSix, eight;
  six.Create(2, 3, 0, 0);
  otherSix.Create(3, 2, 5, 5);
  eight.Create(2, 4, 0, 0);
  six.data[0] = 1;
  otherSix.data[0] = 2;
  int* sixData = six.data;
  EXPECT_FALSE(six.SwapData(&eight));
  EXPECT_EQ(six.data, sixData);
  CTqArrayBase<int>* asBase = &otherSix;
  EXPECT_TRUE(asBase->SwapData(&six));
  EXPECT_EQ(six.data[0], 2);
  EXPECT_EQ(otherSix.data[0], 1);
  EXPECT_EQ(six.size, 2);  // bounds stay where they were
  EXPECT_EQ(otherSix.lowerBound, 5);
}

TEST(TqArray, ExternalStorageIsNeverReleased) {
  float block[6] = {1, 2, 3, 4, 5, 6};
  CTqArray2D<float> view;
  view.AttachExternal(block, 6);
  view.lowerBound2 = 3;
  view.Free();  // lets go without releasing (ASan would report a bad free)
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(view.lowerBound2, 0);
  // Free clears the pointer and the bounds but not this flag, so the array still refuses to
  // allocate storage of its own, even for the count it had before.
  EXPECT_TRUE(view.external);
  EXPECT_FALSE(view.Alloc(6));
  EXPECT_FALSE(view.Create(2, 3, 0, 0));
  EXPECT_EQ(view.count, 0);

  // An external array shares a copied source's storage.
  CTqArray2D<float> source;
  source.Create(3, 2, 1, 1);
  source.data[4] = 42;
  ASSERT_TRUE(view.Copy(source));
  // The view only borrows the block, so it must not be used after the source is gone.
  EXPECT_EQ(view.data, source.data);
  EXPECT_EQ(view.upperBound, 4);
  EXPECT_EQ(block[0], 1);
}

TEST(TqArray, CopiesAreDeepAndEmptySourcesEmpty) {
  CTqArray2D<CTqPoint> source;
  ASSERT_TRUE(source.Create(2, 2, 0, 1));
  EXPECT_EQ(source(1, 2).x, 0);  // class elements are default-constructed
  source(1, 2) = CTqPoint(5, 6);
  CTqArray2D<CTqPoint> copy(source);
  // Changed after the copy was made, so a shared block would show up in the next check.
  source(1, 2).x = -1;
  EXPECT_EQ(copy(1, 2).x, 5);
  EXPECT_EQ(copy.lowerBound2, 1);

  CTqArray2D<CTqPoint> empty;
  // Assigning an empty array also discards the elements held before.
  copy = empty;
  EXPECT_EQ(copy.data, nullptr);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(copy.size2, 0);
  // Self-assignment is tried on an empty and on a filled array; releasing the target first would
  // lose the filled one's data.
  copy = copy;
  source = source;
  EXPECT_EQ(source(1, 2).y, 6);
}
