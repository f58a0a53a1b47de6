#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/mapbase/TqQuadElements.h"

namespace {

const float kDel = -1e-35f;

// Keeps the process-wide element delete value as it was.
class QuadElementsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = CTqVertexElement::GetDeleteValue(); }
  void TearDown() override { CTqVertexElement::SetDeleteValue(m_previous); }

  // A sheared nj x nk grid (node (j, k) at (2j + 0.5k, k)) with the given cell values.
  static void MakeGrid(CTq2DCurveGridData& grid, long nj, long nk, std::vector<float> values) {
    std::vector<double> x, y;
    for (long k = 0; k <= nk; ++k) {
      for (long j = 0; j <= nj; ++j) {
        x.push_back(2.0 * j + 0.5 * k);
        y.push_back(static_cast<double>(k));
      }
    }
    grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), values.data());
  }

  double m_previous = 0.0;
};

TEST_F(QuadElementsTest, NodesAverageTheValidCellsAroundThem) {
  // Cell values, row k = 0 first:
  //   k = 1:   4   D
  //   k = 0:   1   2
  CTq2DCurveGridData grid;
  MakeGrid(grid, 2, 2, {1, 2, 4, kDel});
  CTqQuadElements set;
  set.CreateFromCurvilinearGrid(&grid, false);
  EXPECT_EQ(CTqVertexElement::GetDeleteValue(), static_cast<double>(kDel));

  const std::vector<CTqTriNode>& nodes = *set.GetNodes();
  ASSERT_EQ(nodes.size(), 9u);
  // Border nodes count clamped cells twice and corners their cell four times.
  const struct {
    int j, k;
    double z;
  } cases[] = {
      {0, 0, 1.0},                        // corner: 1 x 4
      {1, 0, (1 + 2 + 2 + 1) / 4.0},      // bottom border
      {2, 0, 2.0},                        // corner
      {0, 1, (1 + 1 + 4 + 4) / 4.0},      // left border
      {1, 1, (1 + 2 + 4) / 3.0},          // interior, the missing cell left out
      {2, 1, 2.0},                        // right border: 2, 2 and two missing
      {0, 2, 4.0},                        // corner
      {1, 2, 4.0},                        // top border: 4, 4 and two missing
      {2, 2, static_cast<double>(kDel)},  // corner of the missing cell only
  };
  for (const auto& c : cases) {
    const CTqTriNode& node = nodes[c.j + 3 * c.k];
    SCOPED_TRACE(testing::Message() << "node " << c.j << "," << c.k);
    EXPECT_DOUBLE_EQ(node.z, c.z);
    EXPECT_EQ(node.id, c.j + 3 * c.k + 1);
    EXPECT_DOUBLE_EQ(node.x, 2.0 * c.j + 0.5 * c.k);
    EXPECT_DOUBLE_EQ(node.y, c.k);
  }
}

TEST_F(QuadElementsTest, ElementsSitOverTheirCellsWithTheCellValue) {
  CTq2DCurveGridData grid;
  MakeGrid(grid, 3, 2, {1, 2, 3, 4, 5, kDel});
  CTqQuadElements set;
  set.CreateFromCurvilinearGrid(&grid, true);
  std::vector<CTqQuadrangle>& elements = *set.GetElements();
  std::vector<CTqTriNode>& nodes = *set.GetNodes();
  ASSERT_EQ(elements.size(), 6u);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
      CTqQuadrangle& quad = elements[c + 3 * r];
      EXPECT_EQ(quad.GetIDNo(), c + 3 * r + 1);
      CTqTriNode** corners = quad.GetRawData();
      EXPECT_EQ(corners[0], &nodes[c + 4 * r]);
      EXPECT_EQ(corners[1], &nodes[c + 1 + 4 * r]);
      EXPECT_EQ(corners[2], &nodes[c + 1 + 4 * (r + 1)]);
      EXPECT_EQ(corners[3], &nodes[c + 4 * (r + 1)]);
      EXPECT_EQ(quad.GetMassCenter()->z, (*grid.GetData(nullptr, nullptr))(c, r));
      // A point inside the cell finds it.
      const double x = 2.0 * c + 0.5 * r + 1.25, y = r + 0.5;
      EXPECT_TRUE(quad.IsInside(x, y));
    }
  }
  // Only the grid corner beside the missing cell has no valid cell around it, so the
  // missing cell's element has one missing corner, cut finite-element style.
  EXPECT_EQ(elements[5].GetNoDeleteValues(), 1);
  EXPECT_NE(elements[5].GetDeleteValueMask() & 16, 0);
  EXPECT_EQ(elements[4].GetNoDeleteValues(), 0);
}

TEST_F(QuadElementsTest, OneCellGridGivesFourNodesOfItsValue) {
  const float cases[] = {6.5f, kDel};
  for (float v : cases) {
    CTq2DCurveGridData grid;
    MakeGrid(grid, 1, 1, {v});
    CTqQuadElements set;
    set.CreateFromCurvilinearGrid(&grid, false);
    ASSERT_EQ(set.GetNodes()->size(), 4u);
    for (const CTqTriNode& node : *set.GetNodes()) EXPECT_EQ(node.z, static_cast<double>(v));
    ASSERT_EQ(set.GetElements()->size(), 1u);
    EXPECT_EQ((*set.GetElements())[0].GetIDNo(), 1);
  }
}

TEST_F(QuadElementsTest, RebuildAfterEmptyAndOnSmallerGrid) {
  CTq2DCurveGridData big, small;
  MakeGrid(big, 3, 3, std::vector<float>(9, 1.0f));
  MakeGrid(small, 1, 2, {7, 8});
  CTqQuadElements set;
  set.CreateFromCurvilinearGrid(&big, false);
  set.Empty();
  EXPECT_TRUE(set.GetNodes()->empty());
  EXPECT_TRUE(set.GetElements()->empty());
  set.CreateFromCurvilinearGrid(&big, false);
  EXPECT_EQ(set.GetElements()->size(), 9u);
  set.CreateFromCurvilinearGrid(&small, false);
  ASSERT_EQ(set.GetNodes()->size(), 6u);
  ASSERT_EQ(set.GetElements()->size(), 2u);
  EXPECT_EQ((*set.GetElements())[1].GetRawData()[2], &(*set.GetNodes())[5]);
  EXPECT_EQ((*set.GetNodes())[5].z, 8.0);
}

TEST_F(QuadElementsTest, GridWithoutArraysGivesNoElements) {
  CTq2DCurveGridData grid;
  CTqQuadElements set;
  set.CreateFromCurvilinearGrid(&grid, false);
  EXPECT_TRUE(set.GetNodes()->empty());
  EXPECT_TRUE(set.GetElements()->empty());
}

TEST_F(QuadElementsTest, CopiesPointAtTheirOwnNodes) {
  CTq2DCurveGridData grid;
  MakeGrid(grid, 2, 1, {1, 2});
  auto source = std::make_unique<CTqQuadElements>();
  source->CreateFromCurvilinearGrid(&grid, false);
  CTqQuadElements copy(*source);
  CTqQuadElements assigned;
  assigned = *source;
  source.reset();  // a copy that still pointed at the source's nodes would now read freed memory
  for (CTqQuadElements* set : {&copy, &assigned}) {
    std::vector<CTqTriNode>& nodes = *set->GetNodes();
    CTqQuadrangle& quad = (*set->GetElements())[1];
    EXPECT_EQ(quad.GetRawData()[0], &nodes[1]);
    EXPECT_EQ(quad.GetRawData()[3], &nodes[4]);
    // Corner values 1.5, 2, 2, 1.5: the bilinear mean at the cell's middle.
    EXPECT_NEAR(quad.GetValue(3.25, 0.5), 1.75, 1e-9);
    EXPECT_TRUE(quad.IsInside(3.25, 0.5));
  }
}

}  // namespace
