/*
 * Checks a grid index that keeps cell centre coordinates and one list of ints per cell. A stub
 * iterator supplies evenly spaced centres to Create, and the tests read back the counts, spacings,
 * area and coordinates. They then fill cells with heap lists to check ownership through copying,
 * recreating and releasing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TqChart/mapbase/TqStructuredElements.h"

namespace {

// Cell centres origin + (index + 0.5) * spacing, as the mesh data hand them in.
class CentreIterator : public CTqStructuredElements::CCoordIterator {
 public:
  CentreIterator(double origin, double spacing) : m_origin(origin), m_spacing(spacing) {}
  CCoordIterator& Advance() override {
    ++m_index;
    return *this;
  }
  double Current() override { return m_origin + (m_index + 0.5) * m_spacing; }
  void Rewind() override { m_index = 0; }
  // Public so that a test can read how many coordinates Create consumed.
  int m_index = 0;

 private:
  double m_origin;
  double m_spacing;
};

// Before Create the arrays are null; Create with zero counts still gives a non-null X array, of
// size 0.
TEST(TqStructuredElements, NewIndexHasNoCellsAndUnitSpacing) {
  CTqStructuredElements index;
  EXPECT_EQ(index.GetElements(), nullptr);
  EXPECT_EQ(index.GetX(), nullptr);
  EXPECT_EQ(index.GetNx(), 0);
  EXPECT_EQ(index.GetDx(), 1.0);
  EXPECT_EQ(index.GetDy(), 1.0);
}

TEST(TqStructuredElements, CreateTakesCoordinatesFromIterators) {
  const struct {
    const char* label;
    int nx, ny;
    double dx, dy;  // expected spacings
  } cases[] = {
      {"several cells", 4, 3, 2.5, 0.5},
      {"one column keeps unit spacing", 1, 2, 1.0, 0.5},
      {"no cells", 0, 0, 1.0, 1.0},
      {"negative counts taken as none", -2, 3, 1.0, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CentreIterator xs(10.0, 2.5), ys(-1.0, 0.5);
    CTqStructuredElements index;
    // The same area goes in whatever the counts, so the index must store it as given, not work it
    // out from the cells.
    const CTqRectangle area(10, -1, 20, 0.5);
    index.Create(c.nx, c.ny, xs, ys, area);
    // A count of -2 must act as 0: no coordinate taken and dx left at 1.0, while the 3 rows still
    // give dy 0.5.
    const int nx = std::max(c.nx, 0);
    EXPECT_EQ(index.GetNx(), nx);
    EXPECT_EQ(index.GetDx(), c.dx);
    EXPECT_EQ(index.GetDy(), c.dy);
    EXPECT_EQ(index.GetArea(), area);
    // Every coordinate taken consumes one step; the iterators are not rewound.
    EXPECT_EQ(xs.m_index, nx);
    ASSERT_NE(index.GetX(), nullptr);
    ASSERT_EQ(index.GetX()->size, nx);
    if (nx > 0) {
      // With four columns the last centre is 10 + 3.5 * 2.5 = 18.75.
      EXPECT_EQ((*index.GetX())[nx - 1], 10.0 + (nx - 0.5) * 2.5);
    }
    ASSERT_NE(index.GetElements(), nullptr);
    for (int i = 0; i < index.GetElements()->count; ++i) EXPECT_EQ(index.GetElements()->data[i], nullptr);
  }
}

// The index deletes the lists put into its cells, so a copy needs lists of its own; sharing the
// pointers would free them twice.
TEST(TqStructuredElements, OwnsCellListsAndCopiesThem) {
  CentreIterator xs(0, 1), ys(0, 1);
  CTqStructuredElements index;
  index.Create(2, 2, xs, ys, CTqRectangle(0, 0, 2, 2));
  (*index.GetElements())(1, 0) = new std::vector<int>{3, 4};
  (*index.GetElements())(0, 1) = new std::vector<int>{7};

  CTqStructuredElements copy(index);
  CTqStructuredElements assigned;
  assigned = index;
  for (CTqStructuredElements* other : {&copy, &assigned}) {
    std::vector<int>* list = (*other->GetElements())(1, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, (*index.GetElements())(1, 0));
    EXPECT_EQ(*list, (std::vector<int>{3, 4}));
    EXPECT_EQ((*other->GetElements())(0, 0), nullptr);
    EXPECT_NE(other->GetX(), index.GetX());
    // The second centre from origin 0 and spacing 1 is (1 + 0.5) * 1.
    EXPECT_EQ((*other->GetY())[1], 1.5);
  }
  // Recreating releases the filled lists (the sanitizer reports any leak).
  index.Create(1, 1, xs, ys, CTqRectangle());
  EXPECT_EQ((*index.GetElements())(0, 0), nullptr);
  index.Deallocate();
  EXPECT_EQ(index.GetElements(), nullptr);
  EXPECT_EQ(index.GetY(), nullptr);
}

}  // namespace
