#include <gtest/gtest.h>

#include <vector>

#include "TqChart/meshes/TqGrduVolume2Layer.h"
#include "TqGrduTestFile.h"

namespace {

// Two columns of three prisms (see LayeredGrdu): element i holds item value 10 i + 1.
class LayeredMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < m.Elements(); ++i) item.push_back(10.0f * i + 1);
    Bind(layer);
  }
  void Bind(CTqGrduVolume2Layer& l) {
    l.SetNodesAndElements(m.Nodes(), m.Elements(), m.x.data(), m.y.data(), m.z.data(),
                          m.nodesPerElement.data(), m.connectivity.data());
    l.AddItem(item.data());
  }
  std::vector<float> Values(CTqGrduVolume2Layer& l) {
    const float* v = l.GetLayerItem(0);
    return std::vector<float>(v, v + l.GetLayerElementCount());
  }
  std::vector<int> Connectivity(CTqGrduVolume2Layer& l) {
    int total = 0;
    for (int i = 0; i < l.GetLayerElementCount(); ++i) total += l.GetLayerElementNode()[i];
    return std::vector<int>(l.GetLayerElementNodeID(), l.GetLayerElementNodeID() + total);
  }
  std::vector<float> NodeZ(CTqGrduVolume2Layer& l) {
    return std::vector<float>(l.GetLayerNodeZ(), l.GetLayerNodeZ() + l.GetLayerNodeCount());
  }

  tqmesh::GrduFile m = tqmesh::LayeredGrdu();
  std::vector<float> item;
  CTqGrduVolume2Layer layer;
};

TEST_F(LayeredMesh, LayersCountFromTheTop) {
  layer.ExtractLayer(1);
  ASSERT_EQ(layer.GetLayerElementCount(), 2);
  ASSERT_EQ(layer.GetLayerNodeCount(), 4);  // the shared nodes once
  EXPECT_EQ(Values(layer), (std::vector<float>{21, 51}));
  EXPECT_EQ(Connectivity(layer), (std::vector<int>{1, 2, 3, 1, 3, 4}));
  EXPECT_EQ(NodeZ(layer), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(layer.GetLayerNodeX()[1], 1.0);
  EXPECT_EQ(layer.GetLayerNodeY()[3], 1.0);

  layer.ExtractLayer(3);
  EXPECT_EQ(Values(layer), (std::vector<float>{1, 31}));
  EXPECT_EQ(NodeZ(layer), (std::vector<float>{-2, -2, -2, -2}));
  for (int outside : {4, 0, -1}) {
    layer.ExtractLayer(outside);
    EXPECT_EQ(layer.GetLayerElementCount(), 0) << outside;
    EXPECT_EQ(layer.GetLayerNodeCount(), 0) << outside;
  }
}

TEST_F(LayeredMesh, BedGivesEachSurfaceNodeTheLowestLevelOfItsVertical) {
  layer.ExtractBathymetry();
  ASSERT_EQ(layer.GetLayerElementCount(), 2);
  EXPECT_EQ(NodeZ(layer), (std::vector<float>{-3, -3, -3, -3}));
  EXPECT_EQ(Connectivity(layer), (std::vector<int>{1, 2, 3, 1, 3, 4}));
}

TEST_F(LayeredMesh, DepthSlices) {
  const float d = 1e-35f;
  // Centres lie at -2.5, -1.5 and -0.5; the bed at -3, the surface at 0.
  struct Case {
    float depth;
    std::vector<float> values;
  } cases[] = {
      {-2.0f, {6, 36}},   // half way between the two lower centres
      {-1.5f, {11, 41}},  // exactly at a centre
      {-0.2f, {21, 51}},  // above the top centre
      {-2.8f, {1, 31}},   // below the bottom centre
      {0.5f, {d, d}},     // above the surface
      {-4.0f, {}},        // below the bed: the columns are left out
  };
  for (const Case& c : cases) {
    layer.ExtractDepth(c.depth);
    EXPECT_EQ(Values(layer), c.values) << c.depth;
    if (!c.values.empty()) {
      EXPECT_EQ(NodeZ(layer), std::vector<float>(4, c.depth)) << c.depth;
      EXPECT_EQ(Connectivity(layer), (std::vector<int>{1, 2, 3, 1, 3, 4}));
    }
  }
  CTqGrduVolume2Layer sigma(true);
  Bind(sigma);
  sigma.ExtractDepth(-4.0f);
  EXPECT_EQ(Values(sigma), (std::vector<float>{d, d}));
}

TEST_F(LayeredMesh, SingleLayerMeshesUseEveryElement) {
  // Keep only the bottom prism of each column.
  tqmesh::GrduFile one = m;
  one.nodesPerElement = {6, 6};
  one.connectivity = {m.connectivity.begin(), m.connectivity.begin() + 6};
  one.connectivity.insert(one.connectivity.end(), m.connectivity.begin() + 18, m.connectivity.begin() + 24);
  CTqGrduVolume2Layer l;
  l.SetNodesAndElements(one.Nodes(), 2, one.x.data(), one.y.data(), one.z.data(), one.nodesPerElement.data(),
                        one.connectivity.data());
  std::vector<float> values = {7, 8};
  l.AddItem(values.data());
  l.ExtractLayer(1);
  EXPECT_EQ(Values(l), (std::vector<float>{7, 8}));
  l.ExtractDepth(-2.5f);  // the single element's centre
  EXPECT_EQ(Values(l), (std::vector<float>{7, 8}));
}

TEST_F(LayeredMesh, ItemsAndStateBeforeAMesh) {
  EXPECT_EQ(layer.GetItemCount(), 1);
  EXPECT_EQ(layer.GetLayerItem(-1), nullptr);
  EXPECT_EQ(layer.GetLayerItem(1), nullptr);
  CTqGrduVolume2Layer empty;
  empty.ExtractLayer(1);
  empty.ExtractTransect(std::vector<CTqPoint>{{0, 0}, {1, 1}});
  EXPECT_EQ(empty.GetLayerNodeCount(), 0);
  // An extraction without a mesh leaves an earlier layer as it was.
  layer.ExtractLayer(1);
  CTqGrduVolume2Layer copy(layer);
  EXPECT_EQ(copy.GetLayerElementCount(), 2);
  layer.RemoveItems();
  EXPECT_EQ(layer.GetItemCount(), 0);
}

TEST_F(LayeredMesh, ElementsNamingMissingNodesAreLeftOut) {
  m.connectivity[20] = 99;  // in element 3, the bottom of column 2
  CTqGrduVolume2Layer l;
  Bind(l);
  l.ExtractLayer(1);
  EXPECT_EQ(Values(l), (std::vector<float>{21, 51}));
  l.ExtractLayer(3);
  EXPECT_EQ(Values(l), (std::vector<float>{1}));
}

// The section x = 0.5 from y = -0.5 upward crosses the first column's top
// face at y = 0 and 0.5 and the second's at 0.5 and 1.
TEST_F(LayeredMesh, TransectThroughBothColumns) {
  double xs[2] = {0.5, 0.5}, ys[2] = {-0.5, 2.0};
  layer.ExtractTransect(xs, ys, 2);
  ASSERT_EQ(layer.GetLayerNodeCount(), 12);
  ASSERT_EQ(layer.GetLayerElementCount(), 6);
  for (int i = 0; i < 12; ++i) {
    EXPECT_DOUBLE_EQ(layer.GetLayerNodeX()[i], 0.5 * (1 + i / 4)) << i;  // distance along the line
    EXPECT_DOUBLE_EQ(layer.GetLayerNodeY()[i], -(i % 4)) << i;           // levels top first
    EXPECT_EQ(layer.GetLayerNodeZ()[i], 0.0f);
  }
  EXPECT_EQ(Values(layer), (std::vector<float>{21, 11, 1, 51, 41, 31}));
  const std::vector<int> c = Connectivity(layer);
  EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 4), (std::vector<int>{1, 2, 6, 5}));
  EXPECT_EQ(std::vector<int>(c.begin() + 12, c.begin() + 16), (std::vector<int>{5, 6, 10, 9}));
}

TEST_F(LayeredMesh, TransectsWithTooFewCrossingsAreEmpty) {
  const std::vector<std::vector<CTqPoint>> lines = {
      {{0.5, 0.5}},                // a single point
      {{0.5, -0.5}, {0.5, 0.25}},  // ends inside the first column: one crossing
      {{5, 5}, {6, 6}},            // misses the mesh
  };
  for (const auto& line : lines) {
    layer.ExtractTransect(line);
    EXPECT_EQ(layer.GetLayerElementCount(), 0);
    EXPECT_EQ(layer.GetLayerNodeCount(), 0);
  }
}

// Face interpolation exposed.
class FaceProbe : public CTqGrduVolume2Layer {
 public:
  using CTqGrduVolume2Layer::ZInterpolate;
};

TEST_F(LayeredMesh, FaceInterpolationAlongEdges) {
  FaceProbe probe;
  probe.SetDeleteValue(-7.0f);
  std::vector<float> z = {0, 10, 20, 0};
  std::vector<double> x = {0, 1, 1, 0}, y = {0, 0, 1, 1};
  std::vector<int> npe = {6}, conn = {1, 2, 3, 1, 2, 3};
  probe.SetNodesAndElements(4, 1, x.data(), y.data(), z.data(), npe.data(), conn.data());
  const int face[3] = {0, 1, 2};
  EXPECT_FLOAT_EQ(probe.ZInterpolate(0.25, 0, face, 3), 2.5f);
  EXPECT_FLOAT_EQ(probe.ZInterpolate(1, 0.5, face, 3), 15.0f);
  EXPECT_FLOAT_EQ(probe.ZInterpolate(0.5, 0.5, face, 3), 10.0f);  // on the edge back to the first node
  EXPECT_EQ(probe.ZInterpolate(1.5, 0.5, face, 3), -7.0f);        // beside the face, in no edge box
  EXPECT_EQ(probe.ZInterpolate(3, 3, face, 3), -7.0f);
}

// The long side of a right triangle, listed first, holds the points of both short sides in its
// rectangle and strip: a point takes its z from the edge it lies on all the same.
TEST_F(LayeredMesh, FaceInterpolationTakesTheEdgeThePointLiesOn) {
  FaceProbe probe;
  std::vector<float> z = {0, 8, 4};
  std::vector<double> x = {0, 4, 4}, y = {0, 4, 0};
  std::vector<int> npe = {6}, conn = {1, 2, 3, 1, 2, 3};
  probe.SetNodesAndElements(3, 1, x.data(), y.data(), z.data(), npe.data(), conn.data());
  const int face[3] = {0, 1, 2};
  const struct {
    double x, y;
    float z;
  } cases[] = {
      {4, 1, 5},  // on the side from (4, 4) to (4, 0)
      {3, 0, 3},  // on the side from (4, 0) back to (0, 0)
      {2, 2, 4},  // on the long side itself
      {4, 4, 8},  // a corner
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(probe.ZInterpolate(c.x, c.y, face, 3), c.z) << c.x << ", " << c.y;
}

// The harbour of the demonstration in miniature: a section through right triangles whose long
// sides come first crosses their short sides, and every vertical of the section stands on the bed
// below its crossing, the depth interpolated along the side crossed.
TEST_F(LayeredMesh, TransectLevelsFollowTheCrossedSides) {
  // Two triangles of one square cell, (0, 0) to (4, 4), each a column of one prism; the bed is
  // z = -x - 2 y, the surface at 0.
  std::vector<double> x = {0, 0, 4, 4, 4, 4, 0, 0}, y = {0, 0, 0, 0, 4, 4, 4, 4};
  std::vector<float> z;
  for (size_t i = 0; i < x.size(); i += 2) z.insert(z.end(), {static_cast<float>(-x[i] - 2 * y[i]), 0.0f});
  // Nodes (corner, level) = 2 corner + level + 1; corners (0,0), (4,0), (4,4), (0,4).
  std::vector<int> npe = {6, 6}, conn = {1, 5, 3, 2, 6, 4, 5, 1, 7, 6, 2, 8};
  std::vector<float> values = {1, 2};
  CTqGrduVolume2Layer l;
  l.SetNodesAndElements(8, 2, x.data(), y.data(), z.data(), npe.data(), conn.data());
  l.AddItem(values.data());
  l.ExtractTransect(std::vector<CTqPoint>{{-1, 1}, {5, 1}});
  ASSERT_EQ(l.GetLayerNodeCount(), 6);  // three crossings of two levels each
  const double bed[3] = {-2, -3, -6};   // at (0, 1), (1, 1) on the diagonal, (4, 1)
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(l.GetLayerNodeX()[2 * i], 1 + (i == 0 ? 0 : i == 1 ? 1 : 4)) << i;
    EXPECT_DOUBLE_EQ(l.GetLayerNodeY()[2 * i], 0) << i;
    EXPECT_NEAR(l.GetLayerNodeY()[2 * i + 1], bed[i], 1e-5) << i;
  }
}

}  // namespace
