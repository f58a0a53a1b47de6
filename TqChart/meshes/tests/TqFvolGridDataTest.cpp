#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "TqChart/meshes/TqFvolGridData.h"
#include "TqFvolTestFile.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using D = CTqFvolGridData;

std::string TempPath(const std::string& name) {
  const char* root = std::getenv("TQ_TEST_TMP");
  return std::string(root && *root ? root : "/tmp") + "/fvol_" + std::to_string(getpid()) + "_" + name;
}

// Two quadrangles [0, 1] x [0, 1] (value a) and [1, 3] x [0, 1] (value b); node 2 is (1, 0).
void TwoCells(D& data, float a, float b) {
  double x[6] = {0, 1, 3, 0, 1, 3}, y[6] = {0, 0, 0, 1, 1, 1};
  int per[2] = {4, 4}, connectivity[8] = {1, 2, 5, 4, 2, 3, 6, 5};
  float values[2] = {a, b};
  data.CreateNodesAndElements(6, 2, x, y, per, connectivity, values);
}

double NodeValue(D& data, int index) { return data.GetNodes(nullptr, nullptr)->data[index].z; }

TEST(TqFvolGridData, NodeValuesByEachWeightingRule) {
  // Node (1, 0) lies between cell A (centre (0.5, 0.5), area 1, value 1) and
  // cell B (centre (2, 0.5), area 2, value 3); node (0, 0) has only cell A.
  const double a = std::sqrt(0.5), b = std::sqrt(1.25);
  const struct {
    D::EInterpolationType type;
    double shared;
  } cases[] = {
      {D::E_AREA, (0.25 * 1 + 0.5 * 3) / 0.75},
      {D::E_EQUAL, 2.0},
      {D::E_DISTANCE, (a * 1 + b * 3) / (a + b)},
      {D::E_SQUARED_DISTANCE, (0.5 * 1 + 1.25 * 3) / 1.75},
      // Both pseudo-Laplacian weights clamp to 0 here: the inverse-distance fall-back decides, by
      // distances measured across the two cells' centres, which are both 1: their plain mean.
      {D::E_PSEUDO_LAPLACE, 2.0},
  };
  for (const auto& c : cases) {
    D data;
    data.SetInterpolationType(c.type);
    TwoCells(data, 1.0f, 3.0f);
    EXPECT_NEAR(NodeValue(data, 1), c.shared, 1e-9) << "type " << c.type;
    EXPECT_NEAR(NodeValue(data, 0), 1.0, 1e-9) << "type " << c.type;
    EXPECT_NEAR(NodeValue(data, 2), 3.0, 1e-9) << "type " << c.type;
  }
}

// A cell with a corner at no finite place (x or y not a number, or
// infinite) takes no part in its corners' values, by every rule, as it
// takes none in the lines: nodes 2 and 5, which it shares with the two
// cells, keep the values they have without it.
TEST(TqFvolGridData, CellWithANonFiniteCornerGivesNoNodeValues) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (const auto& [px, py] : {std::pair{nan, 0.5}, std::pair{2.0, nan}, std::pair{2.0, inf}, std::pair{-inf, 0.5}})
    for (int type = 0; type <= 4; ++type) {
      D without, with;
      without.SetInterpolationType(static_cast<D::EInterpolationType>(type));
      with.SetInterpolationType(static_cast<D::EInterpolationType>(type));
      TwoCells(without, 1.0f, 3.0f);
      double x[7] = {0, 1, 3, 0, 1, 3, px}, y[7] = {0, 0, 0, 1, 1, 1, py};
      int per[3] = {4, 4, 3}, connectivity[11] = {1, 2, 5, 4, 2, 3, 6, 5, 2, 7, 5};
      float values[3] = {1.0f, 3.0f, 100.0f};
      with.CreateNodesAndElements(7, 3, x, y, per, connectivity, values);
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(NodeValue(with, i), NodeValue(without, i), 1e-12)
            << "node " << i + 1 << ", corner (" << px << ", " << py << "), type " << type;
    }
}

// Rule 0 on a mesh of a quadrangle and a triangle: each cell weighs in with its
// own area over its own node count (4 / 4 and 2 / 3). Weighing both by area
// alone, or dividing both by three or by four, gives 20 instead of 22.
TEST(TqFvolGridData, AreaRuleDividesByEachCellsNodeCount) {
  double x[5] = {0, 2, 4, 0, 2}, y[5] = {0, 0, 0, 2, 2};
  int per[2] = {4, 3}, connectivity[7] = {1, 2, 5, 4, 2, 3, 5};
  float values[2] = {10.0f, 40.0f};
  D data;
  data.SetInterpolationType(D::E_AREA);
  data.CreateNodesAndElements(5, 2, x, y, per, connectivity, values);
  EXPECT_NEAR(NodeValue(data, 1), 22.0, 1e-9);
  EXPECT_NEAR(NodeValue(data, 4), 22.0, 1e-9);
  EXPECT_NEAR(NodeValue(data, 0), 10.0, 1e-9);
  EXPECT_NEAR(NodeValue(data, 2), 40.0, 1e-9);
}

// Cells so small that their area weights are no normal numbers (areas
// 1.2e-320): the weights have lost their precision, and still every node
// value lies within the values of its cells.
TEST(TqFvolGridData, WeightsBelowTheNormalNumbersKeepNodeValuesInRange) {
  const double a = 1e-160, b = 1.2e-160;
  double x[6] = {0, a, 2 * a, 0, a, 2 * a}, y[6] = {0, 0, 0, b, b, b};
  int per[2] = {4, 4}, connectivity[8] = {1, 2, 5, 4, 2, 3, 6, 5};
  const struct { float left, right; } values[] = {{0.777f, 0.777f}, {0.777f, 0.5f}, {-3.25f, 1e30f}};
  for (auto type : {D::E_AREA, D::E_SQUARED_DISTANCE})
    for (const auto& v : values) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", cells " << v.left << " and " << v.right);
      D data;
      data.SetInterpolationType(type);
      float cells[2] = {v.left, v.right};
      data.CreateNodesAndElements(6, 2, x, y, per, connectivity, cells);
      const double lo = std::min(v.left, v.right), hi = std::max(v.left, v.right);
      for (int node : {1, 4}) {
        EXPECT_GE(NodeValue(data, node), lo) << "node " << node;
        EXPECT_LE(NodeValue(data, node), hi) << "node " << node;
      }
      for (int node : {0, 3}) EXPECT_DOUBLE_EQ(NodeValue(data, node), v.left) << "node " << node;
      for (int node : {2, 5}) EXPECT_DOUBLE_EQ(NodeValue(data, node), v.right) << "node " << node;
    }
}

// Element-wise output (each cell with copies of its nodes, at their points
// or one ulp off) stores the same mesh: each copy takes the value the node
// shared by the cells round its place gets, under every weighting rule, a
// dry cell counting for none. Taking its own cell's value alone made every
// cell flat. Three by two cells at UTM, the middle two triangles.
TEST(TqFvolGridData, ElementWiseCopiesTakeTheValueOfTheCellsRoundTheirPlace) {
  const double x0 = 500000.25, y0 = 6100000.5;
  std::vector<double> x, y;
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 3; ++j) {
      const bool inner = j > 0 && j < 3 && k == 1;
      x.push_back(x0 + 40.0 * j + (inner ? 7.5 * j : 0.0));
      y.push_back(y0 + 30.0 * k - (inner ? 4.0 * j : 0.0));
    }
  auto node = [](int j, int k) { return k * 4 + j + 1; };
  std::vector<std::vector<int>> cells;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j) {
      if (j == 1) {
        cells.push_back({node(j, k), node(j + 1, k), node(j + 1, k + 1)});
        cells.push_back({node(j, k), node(j + 1, k + 1), node(j, k + 1)});
      } else {
        cells.push_back({node(j, k), node(j + 1, k), node(j + 1, k + 1), node(j, k + 1)});
      }
    }
  std::vector<float> values = {1.5f, 4.0f, -2.0f, 7.25f, 3.0f, 10.0f, 1e-35f, 6.5f};
  std::vector<int> per, connectivity;
  for (const auto& c : cells) {
    per.push_back(int(c.size()));
    connectivity.insert(connectivity.end(), c.begin(), c.end());
  }
  for (int type = D::E_AREA; type <= D::E_PSEUDO_LAPLACE; ++type) {
    D shared;
    shared.SetInterpolationType(D::EInterpolationType(type));
    shared.CreateNodesAndElements(int(x.size()), int(cells.size()), x.data(), y.data(), per.data(),
                                  connectivity.data(), values.data());
    for (const bool ulp : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << type << (ulp ? ", copies one ulp off" : ", exact copies"));
      std::vector<double> cx, cy;
      std::vector<int> own, base;
      for (int c : connectivity) {
        const size_t n = size_t(c - 1);
        const bool moved = ulp && cx.size() % 3 != 0;
        cx.push_back(moved ? std::nextafter(x[n], cx.size() % 2 ? HUGE_VAL : -HUGE_VAL) : x[n]);
        cy.push_back(moved && cx.size() % 5 == 0 ? std::nextafter(y[n], HUGE_VAL) : y[n]);
        own.push_back(int(cx.size()));
        base.push_back(int(n));
      }
      D copies;
      copies.SetInterpolationType(D::EInterpolationType(type));
      copies.CreateNodesAndElements(int(cx.size()), int(cells.size()), cx.data(), cy.data(), per.data(),
                                    own.data(), values.data());
      for (size_t i = 0; i < base.size(); ++i)
        EXPECT_NEAR(NodeValue(copies, int(i)), NodeValue(shared, base[i]), 1e-9)
            << "copy " << i << " of node " << base[i];
    }
  }
}

// Stretching one axis changes no node value where the weights stretch
// alike (by area, plain mean): two quadrangles beside a hole 1 wide and a
// triangle holding a copy of a corner 1e-7 off, stretched along x or y by up
// to 1:100,000. Stretched along y, the corner across the hole pooled the
// cells of both quadrangles; stretched along x, the copy kept its own cell.
TEST(TqFvolGridData, StretchingOneAxisChangesNoNodeValue) {
  const double at[][2] = {
      {0, 0},   {1, 0},  {1, 1}, {0, 1.3}, {2, 1.00001}, {2, 0}, {3, 0}, {3, 1.3}, {1 + 1e-7, 1 - 1e-7},
      {1, 2.3}, {0.2, 2}};
  int per[3] = {4, 4, 3}, connectivity[11] = {1, 2, 3, 4, 6, 7, 8, 5, 9, 10, 11};
  float values[3] = {2.0f, 9.0f, 5.0f};
  auto make = [&](D& data, double kx, double ky) {
    double x[11], y[11];
    for (int i = 0; i < 11; ++i) x[i] = kx * at[i][0], y[i] = ky * at[i][1];
    data.CreateNodesAndElements(11, 3, x, y, per, connectivity, values);
  };
  for (const D::EInterpolationType type : {D::E_AREA, D::E_EQUAL}) {
    D plain;
    plain.SetInterpolationType(type);
    make(plain, 1, 1);
    for (const bool alongY : {false, true})
      for (const double k : {1e3, 38121.83, 1e5}) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", " << (alongY ? "y" : "x") << " by " << k);
        D stretched;
        stretched.SetInterpolationType(type);
        make(stretched, alongY ? 1 : k, alongY ? k : 1);
        for (int i = 0; i < 11; ++i)
          EXPECT_NEAR(NodeValue(stretched, i), NodeValue(plain, i), 1e-9) << "node " << i;
      }
  }
}

// Node values derived from cells are the same for the mesh turned, mirrored
// or moved to UTM, thin cells included: a boundary layer whose first cells
// are 1:500 and a mesh drawn 1:100,000. Turned, such cells lost their real
// pseudo-Laplacian weights as rounding noise and their nodes took the
// inverse-distance mean; corner and border nodes (one or two cells) take it
// at every placement.
TEST(TqFvolGridData, NodeValuesOfThinCellsKeepUnderTurnsMirrorsAndMoves) {
  // 4 x 3 quadrangles of 100 m along x, rows at 0, 1, 3 and 7 times `across`.
  const double xs[] = {0, 100, 220, 310, 400}, ys[] = {0, 1, 3, 7};
  int per[12], connectivity[48];
  float values[12];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      const int e = j * 4 + i, a = j * 5 + i + 1;
      per[e] = 4;
      const int corners[4] = {a, a + 1, a + 6, a + 5};
      std::copy(corners, corners + 4, connectivity + 4 * e);
      values[e] = float(5 + 3 * std::sin(1.7 * e) + (e % 3));
    }
  const struct {
    const char* label;
    double x0, y0;
  } places[] = {{"at the origin", 0, 0}, {"at UTM", 500000, 6100000}};
  for (const double across : {0.2, 1e-3}) {
    auto build = [&](D& data, double degrees, double mirror, double x0, double y0) {
      const double turn = degrees * std::acos(-1.0) / 180, c = std::cos(turn), s = std::sin(turn);
      std::vector<double> x, y;
      for (const double v : ys)
        for (const double u : xs) {
          x.push_back(x0 + c * mirror * u - s * v * across);
          y.push_back(y0 + s * mirror * u + c * v * across);
        }
      data.CreateNodesAndElements(20, 12, x.data(), y.data(), per, connectivity, values);
    };
    D asLaid;
    build(asLaid, 0, 1, 0, 0);
    for (const double degrees : {43.5, 90.0, -160.0})
      for (const double mirror : {1.0, -1.0})
        for (const auto& place : places) {
          D moved;
          build(moved, degrees, mirror, place.x0, place.y0);
          for (int n = 0; n < 20; ++n)
            EXPECT_NEAR(NodeValue(moved, n), NodeValue(asLaid, n), 1e-5)
                << "1:" << 100 / across << ", turned " << degrees << (mirror < 0 ? ", mirrored, " : ", ")
                << place.label << ", node " << n;
        }
  }
}

// A fan of six cells round a node, stretched 1:100,000 (the thinness the
// pseudo-Laplacian weights keep their own for) and turned any way, mirrored
// or not: at the origin the node's value stays that of the fan as laid to
// 2e-11, its weights taken in the axes of the fan; taken in axes turned
// the other way they moved it by 3e-10 to 1e-8.
TEST(TqFvolGridData, NodeValueOfAThinFanTurnedStaysAsLaid) {
  const double ring[6][2] = {{1.1, 0.1}, {0.5, 0.9}, {-0.6, 0.8}, {-1.2, -0.1}, {-0.4, -1.0}, {0.7, -0.8}};
  int per[6], connectivity[18];
  float values[6];
  for (int e = 0; e < 6; ++e) {
    per[e] = 3;
    const int corners[3] = {1, e + 2, (e + 1) % 6 + 2};
    std::copy(corners, corners + 3, connectivity + 3 * e);
    values[e] =
        float(2 + 3 * (ring[e][0] + ring[(e + 1) % 6][0]) / 3 - (ring[e][1] + ring[(e + 1) % 6][1]) / 3);
  }
  auto node = [&](double stretch, double degrees, double mirror) {
    const double turn = degrees * std::acos(-1.0) / 180, c = std::cos(turn), s = std::sin(turn);
    std::vector<double> x = {0}, y = {0};
    for (const auto& p : ring) {
      const double u = mirror * stretch * p[0], v = p[1];
      x.push_back(c * u - s * v);
      y.push_back(s * u + c * v);
    }
    D data;
    data.CreateNodesAndElements(7, 6, x.data(), y.data(), per, connectivity, values);
    return NodeValue(data, 0);
  };
  const double asLaid = node(1, 0, 1);
  for (const double degrees : {30.0, 43.5, 160.0, -120.0})
    for (const double mirror : {1.0, -1.0})
      EXPECT_NEAR(node(1e5, degrees, mirror), asLaid, 2e-11)
          << "turned " << degrees << (mirror < 0 ? ", mirrored" : "");
}

// Node values from cells hold under any linear map of the mesh and a move
// to UTM, at every node: turned, mirrored, stretched along one axis 1:100,000,
// sheared, and products of these. A mesh of 7 x 5 cells of 10 m, quadrangles
// and quadrangles cut into two triangles, with four dry cells: at a border
// corner, on the border, and two across an inner node from each other.
// Jittered or not, its border nodes of one and two wet cells took the mean
// by plain distances, which a stretch or a shear changes (by up to 1.0 and
// 1.1, 2.1 both). Laid regular, the two wet cells at that inner node lie on
// one line through it, and a node of one cell has one offset: arrangements
// with no width beyond rounding, across which a distance is noise.
TEST(TqFvolGridData, NodeValuesHoldUnderLinearMapsOfTheMesh) {
  const int nx = 7, ny = 5, nodes = (nx + 1) * (ny + 1);
  std::vector<int> per, connectivity;
  std::vector<float> values;
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      const int a = k * (nx + 1) + j + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
      const bool dry =
          (j == 0 && k == 0) || (j == 4 && k == ny - 1) || (j == 2 && k == 1) || (j == 3 && k == 2);
      auto cell = [&](std::initializer_list<int> corners, double cx, double cy) {
        per.push_back(int(corners.size()));
        connectivity.insert(connectivity.end(), corners);
        values.push_back(dry ? 1e-35f : float(20 + 3 * std::sin(0.9 * cx) + 0.4 * cy * cy - 0.7 * cx * cy));
      };
      if ((2 * j + k) % 5 == 1 && !dry) {
        cell({a, b, c}, j + 0.7, k + 0.3);
        cell({a, c, d}, j + 0.3, k + 0.7);
      } else {
        cell({a, b, c, d}, j + 0.5, k + 0.5);
      }
    }
  // Node (3, 2) has the dry cells (2, 1) and (3, 2) across it; (2, 2) and (3, 1) are wet.
  const double kPi = std::acos(-1.0);
  const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6), c = std::cos(0.7), s = std::sin(0.7);
  const struct {
    const char* label;
    double a[4], x0, y0;  // x' = x0 + a0 x + a1 y, y' = y0 + a2 x + a3 y
    double tolerance;
  } maps[] = {
      {"turned 0.7 rad", {c, -s, s, c}, 0, 0, 1e-8},
      {"mirrored", {-1, 0, 0, 1}, 0, 0, 1e-8},
      {"turned 150 degrees, mirrored", {c30, -s30, -s30, -c30}, 0, 0, 1e-8},
      {"at UTM", {1, 0, 0, 1}, 500000, 6100000, 1e-8},
      {"thin along x", {1e-5, 0, 0, 1}, 0, 0, 1e-8},
      {"thin along y", {1, 0, 0, 1e-5}, 0, 0, 1e-8},
      {"sheared along x", {1, 1.3, 0, 1}, 0, 0, 1e-8},
      {"sheared along y", {1, 0, -0.8, 1}, 0, 0, 1e-8},
      {"thin along y, turned", {c, -s * 1e-5, s, c * 1e-5}, 0, 0, 1e-8},
      {"sheared, thin along x", {1e-5, 1.3e-5, 0, 1}, 0, 0, 1e-8},
      // 60 um across at UTM, where the coordinates round by 1 nm: the values hold to 4e-5.
      {"sheared, thin along y, turned, at UTM",
       {c, c * 1.3 - s * 1e-5, s, s * 1.3 + c * 1e-5},
       500000,
       6100000,
       1e-4},
  };
  for (const double jitter : {0.0, 1.0}) {
    std::vector<double> x, y;
    for (int k = 0; k <= ny; ++k)
      for (int j = 0; j <= nx; ++j) {
        const double n = k * (nx + 1) + j;
        x.push_back(10 * j + jitter * 3 * std::sin(12.9898 * n + 1));
        y.push_back(10 * k + jitter * 3 * std::sin(78.233 * n + 2));
      }
    D asLaid;
    asLaid.CreateNodesAndElements(nodes, int(values.size()), x.data(), y.data(), per.data(),
                                  connectivity.data(), values.data());
    for (const auto& map : maps) {
      SCOPED_TRACE(testing::Message() << (jitter > 0 ? "jittered, " : "regular, ") << map.label);
      std::vector<double> mx, my;
      for (int n = 0; n < nodes; ++n) {
        mx.push_back(map.x0 + map.a[0] * x[n] + map.a[1] * y[n]);
        my.push_back(map.y0 + map.a[2] * x[n] + map.a[3] * y[n]);
      }
      D mapped;
      mapped.CreateNodesAndElements(nodes, int(values.size()), mx.data(), my.data(), per.data(),
                                    connectivity.data(), values.data());
      for (int n = 0; n < nodes; ++n)
        EXPECT_NEAR(NodeValue(mapped, n), NodeValue(asLaid, n), map.tolerance) << "node " << n;
    }
  }
}

TEST(TqFvolGridData, UniformGridInteriorNodeIsTheMeanOfItsCells) {
  for (int type = 0; type <= 4; ++type) {
    D data;
    data.SetInterpolationType(static_cast<D::EInterpolationType>(type));
    float z[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.0, 0.0, 0.0, 3, 3, 1000, 1.0,
                                1.0, z);
    // Grid node (1, 1) is node 5 of the 4 x 4 nodes: cells 0, 1, 3, 4.
    EXPECT_NEAR(NodeValue(data, 5), (1 + 2 + 4 + 5) / 4.0, 1e-9) << "type " << type;
  }
}

TEST(TqFvolGridData, DeleteValuedCellsGiveNoNodeValuesAndNoRange) {
  const float d = 1e-35f;
  for (int type = 0; type <= 4; ++type) {
    D data;
    data.SetInterpolationType(static_cast<D::EInterpolationType>(type));
    TwoCells(data, d, 3.0f);
    EXPECT_EQ(NodeValue(data, 0), static_cast<double>(d)) << "type " << type;
    EXPECT_NEAR(NodeValue(data, 1), 3.0, 1e-9) << "type " << type;
    double lo = 0, hi = 0;
    data.GetZRange(lo, hi);
    EXPECT_EQ(lo, 2.5);
    EXPECT_EQ(hi, 3.5);
  }
  D data;
  TwoCells(data, d, d);
  double lo = 0, hi = 0;
  data.GetZRange(lo, hi);
  EXPECT_EQ(lo, -0.5);
  EXPECT_EQ(hi, 0.5);
}

// A mesh made from node values: each cell takes the mean of its corners with
// a value and is dry where none has one; the range is over the cells with a
// value. Two quadrangles side by side, node values 1 2 3 below, 5 6 7 above,
// some of them without a value (the delete value, or not a number).
TEST(TqFvolGridData, CellsFromNodeValuesTakeTheMeanOfTheirWetCorners) {
  const float d = 1e-35f, nan = NAN;
  const struct {
    const char* name;
    std::vector<float> nodes;
    double left, right;  // the cells' values (d: dry)
    double lo, hi;
  } cases[] = {
      {"all wet", {1, 2, 3, 5, 6, 7}, 3.5, 4.5, 3.5, 4.5},
      {"a shared corner dry", {1, d, 3, 5, 6, 7}, 4, 16 / 3.0, 4, 16 / 3.0},
      {"a corner not a number", {1, 2, 3, 5, 6, nan}, 3.5, 11 / 3.0, 3.5, 11 / 3.0},
      {"the right cell dry", {1, d, d, 5, d, d}, 3, d, 2.5, 3.5},
      {"one wet corner each", {1, d, d, d, d, 7}, 1, 7, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double x[6] = {0, 1, 2, 0, 1, 2}, y[6] = {0, 0, 0, 1, 1, 1};
    int per[2] = {4, 4}, connectivity[8] = {1, 2, 5, 4, 2, 3, 6, 5};
    std::vector<float> z = c.nodes;
    D data;
    data.CreateNodesAndElements(6, 2, x, y, z.data(), per, connectivity);
    EXPECT_DOUBLE_EQ(data.GetElements()->data[0]->GetMassCenter()->z, c.left);
    EXPECT_DOUBLE_EQ(data.GetElements()->data[1]->GetMassCenter()->z, c.right);
    double lo = 0, hi = 0;
    data.GetZRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
  }
}

TEST(TqFvolGridData, RangeIsOverCellsNotNodes) {
  D data;
  TwoCells(data, -4.0f, 10.0f);
  double lo = 0, hi = 0;
  data.GetZRange(lo, hi);
  EXPECT_EQ(lo, -4.0);
  EXPECT_EQ(hi, 10.0);
  float again[2] = {2.0f, 5.0f};
  data.SetElementValues(again);
  data.GetZRange(lo, hi);
  EXPECT_EQ(lo, 2.0);
  EXPECT_EQ(hi, 5.0);
  EXPECT_EQ(data.GetElements()->data[1]->GetMassCenter()->z, 5.0);
}

TEST(TqFvolGridData, RegularGridBoundaryListsAndCellOrder) {
  D data;
  float z[2] = {7, 8};
  std::vector<int> cells;
  std::vector<D::SBoundaryNode> lists[4];
  data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 100.0, 200.0, 0.0, 2, 1, 1000, 10.0,
                              5.0, z, 0.0f, D::E_UNUSED, cells, lists[0], lists[1], lists[2], lists[3]);
  auto text = [](const std::vector<D::SBoundaryNode>& l) {
    std::string s;
    for (const auto& b : l) {
      s.append("{").append(std::to_string(b.j)).append(",").append(std::to_string(b.k));
      s.append(",").append(std::to_string(b.index)).append("}");
    }
    return s;
  };
  EXPECT_EQ(text(lists[0]), "{1,0,1}{2,0,2}");
  EXPECT_EQ(text(lists[1]), "{2,1,5}");
  EXPECT_EQ(text(lists[2]), "{0,1,3}{1,1,4}");
  EXPECT_EQ(text(lists[3]), "{0,0,0}");
  EXPECT_EQ(cells, (std::vector<int>{0, 1}));
  // Cell (j, k) is centred on the local point (j dx, k dy) from the origin.
  CTqArray1D<CTqVertexElement*>* e = data.GetElements();
  ASSERT_EQ(e->size, 2);
  EXPECT_NEAR(e->data[1]->GetMassCenter()->x, 110.0, 1e-9);
  EXPECT_NEAR(e->data[1]->GetMassCenter()->y, 200.0, 1e-9);
  EXPECT_EQ(e->data[1]->GetMassCenter()->z, 8.0);
  EXPECT_EQ(e->data[1]->GetIDNo(), 2);
}

TEST(TqFvolGridData, RotatedGridFollowsTheOrientation) {
  D data;
  data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.0, 0.0, 90.0, 2, 1, 1000, 1.0, 1.0,
                              4.0f);
  // Turned 90 degrees clockwise: the local x axis points south.
  const CTqTriNode* c = data.GetElements()->data[1]->GetMassCenter();
  EXPECT_NEAR(c->x, 0.0, 1e-9);
  EXPECT_NEAR(c->y, -1.0, 1e-9);
}

TEST(TqFvolGridData, ExclusionOperators) {
  const struct {
    D::EOperator op;
    float value;
    bool kept;
  } cases[] = {
      {D::E_LT, 5.000001f, true}, {D::E_LTE, 5.000001f, false}, {D::E_LT, 4.99f, false},
      {D::E_LTE, 4.99f, false},   {D::E_GT, 6.0f, false},       {D::E_GTE, 5.0f, false},
      {D::E_GT, 5.0f, true},      {D::E_EQ, 5.0f, false},       {D::E_NEQ, 5.0f, true},
      {D::E_NEQ, 4.0f, false},    {D::E_UNUSED, 4.0f, true},    {static_cast<D::EOperator>(7), 9.0f, false},
      {D::E_GT, NAN, true},       {D::E_EQ, NAN, false},
  };
  for (const auto& c : cases) {
    D data;
    float z[2] = {c.value, 100.0f};
    data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.0, 0.0, 0.0, 2, 1, 1000, 1.0,
                                1.0, z, 5.0f, c.op);
    const CTqArray1D<CTqVertexElement*>* e = data.GetElements();
    bool kept = false;
    for (int i = 0; i < e->size; ++i) kept = kept || e->data[i]->GetMassCenter()->x < 0.5;
    EXPECT_EQ(kept, c.kept) << "operator " << c.op << " value " << c.value;
  }
  // Nodes only where a kept cell uses them.
  D data;
  float z[3] = {1, 9, 1};
  std::vector<int> cells;
  std::vector<D::SBoundaryNode> b, r, t, l;
  data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.0, 0.0, 0.0, 3, 1, 1000, 1.0, 1.0,
                              z, 5.0f, D::E_GT, cells, b, r, t, l);
  EXPECT_EQ(cells, (std::vector<int>{0, 2}));
  EXPECT_EQ(data.GetNodes(nullptr, nullptr)->size, 8);
}

TEST(TqFvolGridData, CopyKeepsCellValuesAndSettings) {
  D data;
  data.SetInterpolationType(D::E_EQUAL);
  data.Set3DHorizontalSlice(0, 3, -2.5f);
  TwoCells(data, 1.0f, 3.0f);
  D copy(data);
  EXPECT_EQ(copy.GetElements()->data[0]->GetMassCenter()->z, 1.0);
  EXPECT_EQ(copy.GetElements()->data[1]->GetMassCenter()->z, 3.0);
  EXPECT_NEAR(copy.GetNodes(nullptr, nullptr)->data[1].z, 2.0, 1e-12);
  int byLayer = 1, layer = 0;
  float depth = 0;
  copy.Get3DHorizontalSlice(byLayer, layer, depth);
  EXPECT_EQ(byLayer, 0);
  EXPECT_EQ(layer, 3);
  EXPECT_EQ(depth, -2.5f);
  EXPECT_EQ(copy.GetInterpolationType(), D::E_EQUAL);
}

TEST(TqFvolGridData, SwapNodesMovesOnlyTheExtremes) {
  D data;
  TwoCells(data, 1.0f, 3.0f);
  auto* moved = new CTqArray1D<CTqTriNode>;
  moved->Create(6, 0);
  for (int i = 0; i < 6; ++i) moved->data[i] = data.GetNodes(nullptr, nullptr)->data[i];
  for (int i = 0; i < 6; ++i) moved->data[i].x += 100;
  CTqArray1D<CTqTriNode>* previous = data.SwapNodes(moved);
  double lo = 0, hi = 0;
  data.GetXRange(lo, hi);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 103.0);
  EXPECT_NEAR(data.GetElements()->data[0]->GetMassCenter()->x, 0.5, 1e-12);
  EXPECT_EQ(data.SwapNodes(nullptr), nullptr);
  // The elements still point into the previous nodes: give those back before releasing.
  delete data.SwapNodes(previous);
}

// ----- reading -----

tqmesh::FvolResult SmallResult() {
  tqmesh::FvolResult r;
  r.mesh = tqmesh::SmallGrdu();
  // Two items, three time steps: item 1 = 10 t + element, item 2 = -(element).
  for (int t = 0; t < 3; ++t) {
    std::vector<float> a, b;
    for (int e = 0; e < 3; ++e) {
      a.push_back(static_cast<float>(10 * t + e + 1));
      b.push_back(static_cast<float>(-(e + 1)));
    }
    r.steps.push_back({a, b});
  }
  r.itemTypes = {100000, 100001};
  return r;
}

TEST(TqFvolGridData, ReadsOneItemAtOneTimeStep) {
  const std::string path = TempPath("small.grdu");
  ASSERT_TRUE(tqmesh::WriteFvolGrdu(path, SmallResult()));
  D data;
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 2), 1);
  CTqArray1D<CTqVertexElement*>* e = data.GetElements();
  ASSERT_EQ(e->size, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e->data[i]->GetMassCenter()->z, 20.0 + i + 1);
  double lo = 0, hi = 0;
  data.GetZRange(lo, hi);
  EXPECT_EQ(lo, 21.0);
  EXPECT_EQ(hi, 23.0);
  EXPECT_EQ(data.GetQtyItemType(), 100000);
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 2, 0), 1);
  EXPECT_EQ(data.GetElements()->data[2]->GetMassCenter()->z, -3.0);
  EXPECT_EQ(data.GetQtyItemType(), 100001);
  // The origin is the geographic position of the lower-left extreme.
  CString projection;
  double lon = 0, lat = 0, orientation = 0;
  data.GetGeoInfoA(&projection, &lon, &lat, &orientation);
  const CTqMapProjection utm("UTM-32");
  double elon = 0, elat = 0;
  utm.Proj2Geo(0.0, 0.0, &elon, &elat);
  EXPECT_NEAR(lon, elon, 1e-9);
  EXPECT_NEAR(lat, elat, 1e-9);
  EXPECT_NEAR(orientation, utm.GetConvergence(elon, elat), 1e-9);
  std::remove(path.c_str());
}

TEST(TqFvolGridData, FailedReadsLeaveNoMeshOnceTheFileIsOpen) {
  const std::string good = TempPath("good.grdu");
  ASSERT_TRUE(tqmesh::WriteFvolGrdu(good, SmallResult()));
  struct SCase {
    const char* name;
    int item, step;
    void (*spoil)(tqmesh::FvolResult&);
    int result;  // 1: the file reads as no mesh
  };
  const SCase cases[] = {
      {"item 0", 0, 0, [](tqmesh::FvolResult&) {}, 0},
      {"item past the last", 3, 0, [](tqmesh::FvolResult&) {}, 0},
      {"step past the last", 1, 3, [](tqmesh::FvolResult&) {}, 0},
      {"negative step", 1, -1, [](tqmesh::FvolResult&) {}, 0},
      {"no time axis", 1, 0, [](tqmesh::FvolResult& r) { r.timeAxis = 0; }, 0},
      {"fewer cell values than cells", 1, 0,
       [](tqmesh::FvolResult& r) {
         for (auto& s : r.steps) s[0].pop_back();
       },
       0},
      {"element count beyond the file", 1, 0,
       [](tqmesh::FvolResult& r) {
         r.mesh.block = {6, 4, 2};
       },
       0},
      {"other dimension", 1, 0,
       [](tqmesh::FvolResult& r) {
         r.mesh.block = {6, 3, 1};
       },
       1},
      {"mixed x and y types", 1, 0, [](tqmesh::FvolResult& r) { r.yCoordinateType = XFIO_FLOAT; }, 1},
      {"integer coordinates", 1, 0, [](tqmesh::FvolResult& r) { r.mesh.coordinateType = XFIO_INT32; }, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("bad.grdu");
    tqmesh::FvolResult r = SmallResult();
    c.spoil(r);
    ASSERT_TRUE(tqmesh::WriteFvolGrdu(path, r));
    D data;
    ASSERT_EQ(data.ReadDynamicItem(good.c_str(), 1, 1), 1);
    EXPECT_EQ(data.ReadDynamicItem(path.c_str(), c.item, c.step), c.result);
    EXPECT_TRUE(data.GetElements() == nullptr || data.GetElements()->size == 0);
    EXPECT_TRUE(data.GetNodes(nullptr, nullptr) == nullptr || data.GetNodes(nullptr, nullptr)->size == 0);
    std::remove(path.c_str());
  }
  // A file that cannot be opened leaves the mesh as it was.
  D data;
  ASSERT_EQ(data.ReadDynamicItem(good.c_str(), 1, 1), 1);
  EXPECT_EQ(data.ReadDynamicItem(TempPath("absent.grdu").c_str(), 1, 0), 0);
  ASSERT_NE(data.GetElements(), nullptr);
  EXPECT_EQ(data.GetElements()->size, 3);
  EXPECT_EQ(data.GetElements()->data[0]->GetMassCenter()->z, 11.0);
  std::remove(good.c_str());
}

TEST(TqFvolGridData, LayeredFileBySliceLayerAndDepth) {
  tqmesh::FvolResult r;
  r.mesh = tqmesh::LayeredGrdu();
  // Item 1: node z per step (the static z lifted by 10 at step 1); item 2: 3-D cell values
  // column by column from the bed: column c, level l -> 100 c + l.
  for (int t = 0; t < 2; ++t) {
    std::vector<float> z = r.mesh.z;
    for (float& v : z) v += static_cast<float>(10 * t);
    std::vector<float> cells;
    for (int c = 0; c < 2; ++c)
      for (int l = 0; l < 3; ++l) cells.push_back(static_cast<float>(100 * c + l));
    r.steps.push_back({z, cells});
  }
  const std::string path = TempPath("layered.grdu");
  ASSERT_TRUE(tqmesh::WriteFvolGrdu(path, r));
  auto values = [](D& data) {
    std::vector<double> v;
    for (int i = 0; i < data.GetElements()->size; ++i)
      v.push_back(data.GetElements()->data[i]->GetMassCenter()->z);
    return v;
  };
  D data;
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 0), 1);
  EXPECT_EQ(values(data), (std::vector<double>{2, 102}));  // top layer
  data.Set3DHorizontalSlice(1, 3, 0.0f);
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 0), 1);
  EXPECT_EQ(values(data), (std::vector<double>{0, 100}));  // bottom layer
  // A depth slice cuts by the node z of the step: -2.5 lies in level 0 at step 0,
  // and below the lifted bed (-3 + 10) at step 1.
  data.Set3DHorizontalSlice(0, 1, -2.5f);
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 0), 1);
  EXPECT_EQ(values(data), (std::vector<double>{0, 100}));
  data.Set3DHorizontalSlice(0, 1, 8.5f);
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 1), 1);
  EXPECT_EQ(values(data), (std::vector<double>{1, 101}));
  // The z item is not a data item: item 2 does not exist behind it.
  EXPECT_EQ(data.ReadDynamicItem(path.c_str(), 2, 0), 0);
  std::remove(path.c_str());
}

}  // namespace
