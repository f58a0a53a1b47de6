#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqMeshFixtures.h"
#include "platform/core/MessageBox.h"
#include "suite/TqCart/TqMapProjection.h"

using tqmesh::MeshArrays;

namespace {

const double kUnset = -1e-155;

TEST(FemGridData, TwoTrianglesGiveBorderAreasAndEdgeLength) {
  CTqFemGridData mesh;
  MeshArrays m = tqmesh::TwoTriangles();
  m.Build(mesh);
  ASSERT_NE(mesh.GetElements(), nullptr);
  EXPECT_EQ(mesh.GetElements()->size, 2);
  EXPECT_EQ(mesh.GetBorderList()->size(), 4u);
  for (const CTqSegment& s : *mesh.GetBorderList()) {
    // The diagonal (0, 0) - (1, 1) is shared and never a border edge.
    EXPECT_NEAR(s.GetLengthXY(), 1.0, 1e-12);
  }
  EXPECT_DOUBLE_EQ(mesh.GetArea(0), 0.5);
  EXPECT_DOUBLE_EQ(mesh.GetArea(1), 0.5);
  EXPECT_DOUBLE_EQ(mesh.GetTotalArea(), 1.0);
  EXPECT_NEAR(mesh.GetAverageNodeDistance(), (4.0 + std::sqrt(2.0)) / 5.0, 1e-12);
  CTqRectangle area;
  mesh.GetDataArea(&area);
  EXPECT_EQ(area, CTqRectangle(0, 0, 1, 1));
  EXPECT_EQ((*mesh.GetElements())[0]->GetIDNo(), 1);
  EXPECT_EQ((*mesh.GetElements())[1]->GetIDNo(), 2);
  EXPECT_EQ((*mesh.GetNodes(nullptr, nullptr))[3].id, 4);
}

// A side met an odd number of times is a border side; the list runs by the
// lower node, then in the order the sides were last met an odd time.
TEST(FemGridData, BorderKeepsSidesMetAnOddNumberOfTimesInOrder) {
  MeshArrays m = tqmesh::TwoTriangles();
  m.AddElement({3, 2, 1});  // the first again, turned: 1-2 and 2-3 met three times, 1-3 four
  m.AddElement({1, 2, 3});
  CTqFemGridData mesh;
  m.Build(mesh);
  std::vector<std::pair<int, int>> border;
  for (const CTqSegment& s : *mesh.GetBorderList()) border.emplace_back(s.node1->id, s.node2->id);
  const std::vector<std::pair<int, int>> expected{{1, 4}, {1, 2}, {2, 3}, {3, 4}};
  EXPECT_EQ(border, expected);
}

TEST(FemGridData, ValueRangeLeavesOutDeleteValuesAndWidensFlatRanges) {
  const float d = 1e-35f;
  struct Case {
    const char* name;
    std::vector<float> z;
    double lo, hi;
  } cases[] = {
      {"one delete value", {d, 2, 3, 7}, 2, 7},
      {"all delete values", {d, d, d, d}, -0.5, 0.5},
      {"all equal", {4, 4, 4, 4}, 3.5, 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTqFemGridData mesh;
    MeshArrays m = tqmesh::TwoTriangles(c.z[0], c.z[1], c.z[2], c.z[3]);
    m.Build(mesh);
    double lo = 0, hi = 0;
    mesh.GetZRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
    double a = 0, b = 0;
    mesh.GetNodes(&a, &b);
    EXPECT_DOUBLE_EQ(a, c.lo);
    EXPECT_DOUBLE_EQ(b, c.hi);
  }
}

TEST(FemGridData, EmptyMeshHasUnsetExtremesAndNoBorder) {
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(0, 0, static_cast<double*>(nullptr), nullptr, nullptr, nullptr, nullptr);
  double lo = 0, hi = 0;
  mesh.GetXRange(lo, hi);
  EXPECT_EQ(lo, kUnset);
  EXPECT_EQ(hi, kUnset);
  mesh.GetZRange(lo, hi);
  EXPECT_EQ(lo, -0.5);
  EXPECT_EQ(hi, 0.5);
  EXPECT_TRUE(mesh.GetBorderList()->empty());
  EXPECT_EQ(mesh.GetTotalArea(), 0.0);
  EXPECT_EQ(mesh.GetAverageNodeDistance(), 0.0);
}

TEST(FemGridData, SwapNodesRecomputesExtremesWithoutWidening) {
  CTqFemGridData mesh;
  MeshArrays m = tqmesh::TwoTriangles();
  m.Build(mesh);
  auto* nodes = new CTqArray1D<CTqTriNode>;
  nodes->Create(4, 0);
  for (int i = 0; i < 4; ++i) nodes->data[i] = CTqTriNode(2.0 * i, -i, 6.0, i + 1);
  CTqArray1D<CTqTriNode>* previous = mesh.SwapNodes(nodes);
  // The elements still point into the previous array, so it goes back in before release.
  double lo = 0, hi = 0;
  mesh.GetZRange(lo, hi);
  EXPECT_EQ(lo, 6.0);
  EXPECT_EQ(hi, 6.0);
  mesh.GetXRange(lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 6.0);
  delete mesh.SwapNodes(previous);
}

// The data area is that of the nodes at finite places: a node whose x or y
// is not a number or infinite leaves its elements out, and the area with
// them, on making the mesh and on swapping its nodes.
TEST(FemGridData, DataAreaLeavesOutNodesAtNoFinitePlace) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (const auto& [x, y] : {std::pair{nan, 0.5}, std::pair{0.5, nan}, std::pair{0.5, inf}, std::pair{-inf, 0.5}}) {
    SCOPED_TRACE(testing::PrintToString(std::pair{x, y}));
    for (bool first : {false, true}) {
      MeshArrays m;
      if (first) m.AddNode(x, y, 1);
      for (const MeshArrays two = tqmesh::TwoTriangles(); size_t i : {0, 1, 2, 3}) m.AddNode(two.x[i], two.y[i], 1);
      if (!first) m.AddNode(x, y, 1);
      const int o = first ? 1 : 0, bad = first ? 1 : 5;
      m.AddElement({1 + o, 2 + o, 3 + o});
      m.AddElement({1 + o, 3 + o, 4 + o});
      m.AddElement({2 + o, bad, 3 + o});
      CTqFemGridData mesh;
      m.Build(mesh);
      CTqRectangle area;
      mesh.GetDataArea(&area);
      EXPECT_EQ(area, CTqRectangle(0, 0, 1, 1));
      mesh.XYMinMax();
      mesh.GetDataArea(&area);
      EXPECT_EQ(area, CTqRectangle(0, 0, 1, 1));
    }
  }
}

// A large mesh keeps its elements side by side and its nodes on large
// pages; what the caller takes out with SwapElements and SwapNodes stays
// the caller's, usable after the mesh is gone and released piece by piece.
TEST(FemGridData, ElementsAndNodesHandedOnOutliveALargeMesh) {
  // 331 x 331 nodes (some 4 MB) and 330 x 330 cells, each a quadrangle or two triangles.
  const int n = 331;
  MeshArrays m;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) m.AddNode(j, k, float(j + k));
  for (int k = 0; k + 1 < n; ++k)
    for (int j = 0; j + 1 < n; ++j) {
      const int a = k * n + j + 1, b = a + 1, c = a + n + 1, d = a + n;
      if ((j + k) % 2 == 0) {
        m.AddElement({a, b, c, d});
      } else {
        m.AddElement({a, b, c});
        m.AddElement({a, c, d});
      }
    }
  auto mesh = std::make_unique<CTqFemGridData>();
  m.Build(*mesh);
  const double total = mesh->GetTotalArea();
  ASSERT_DOUBLE_EQ(total, double(n - 1) * (n - 1));
  CTqArray1D<CTqVertexElement*>* elements = mesh->SwapElements(nullptr);
  CTqArray1D<CTqTriNode>* nodes = mesh->SwapNodes(nullptr);
  ASSERT_NE(elements, nullptr);
  ASSERT_NE(nodes, nullptr);
  // A copy of an element lies on the heap whatever its source.
  std::unique_ptr<CTqQuadrangle> copy(new CTqQuadrangle(*dynamic_cast<CTqQuadrangle*>(elements->data[0])));
  mesh.reset();
  double sum = 0.0;
  for (int i = 0; i < elements->count; ++i) sum += elements->data[i]->GetArea();
  EXPECT_DOUBLE_EQ(sum, total);
  EXPECT_EQ(nodes->data[n * n - 1].x, n - 1.0);
  for (int i = 0; i < elements->count; i += 2) delete elements->data[i];
  EXPECT_DOUBLE_EQ(copy->GetArea(), 1.0);
  EXPECT_DOUBLE_EQ(elements->data[1]->GetArea(), 0.5);
  for (int i = 1; i < elements->count; i += 2) delete elements->data[i];
  delete elements;
  EXPECT_DOUBLE_EQ(copy->GetValue(0.5, 0.5), 1.0);
  delete nodes;
}

TEST(FemGridData, SetNodeValuesAndFindElements) {
  CTqFemGridData mesh;
  MeshArrays m = tqmesh::TwoTriangles();
  m.Build(mesh);
  float values[4] = {10, 20, 30, 40};
  mesh.SetNodeValues(values);
  double lo = 0, hi = 0;
  mesh.GetZRange(lo, hi);
  EXPECT_EQ(lo, 10.0);
  EXPECT_EQ(hi, 40.0);
  EXPECT_DOUBLE_EQ((*mesh.GetElements())[0]->GetMassCenter()->z, 20.0);

  CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  std::vector<CTqVertexElement*> found = {nullptr};
  mesh.FindElements(&(*nodes)[0], found);  // on both triangles
  mesh.FindElements(&(*nodes)[1], found);  // on the first only
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0], nullptr);
  EXPECT_EQ(found[1], (*mesh.GetElements())[0]);
  EXPECT_EQ(found[2], (*mesh.GetElements())[1]);
  EXPECT_EQ(found[3], (*mesh.GetElements())[0]);
  // A copy of a node is not a corner.
  CTqTriNode copy = (*nodes)[0];
  std::vector<CTqVertexElement*> none;
  mesh.FindElements(&copy, none);
  EXPECT_TRUE(none.empty());
}

std::vector<std::string>* g_messages = nullptr;
int RecordMessage(const char* text, const char*, UINT, UINT) {
  if (g_messages) g_messages->push_back(text);
  return IDOK;
}

// Collects the message boxes shown while it lives.
class MessageLog {
 public:
  MessageLog() : m_previous(TqSetMessageBoxHandler(RecordMessage)) { g_messages = &m_texts; }
  ~MessageLog() {
    TqSetMessageBoxHandler(m_previous);
    g_messages = nullptr;
  }
  const std::vector<std::string>& Texts() const { return m_texts; }

 private:
  std::vector<std::string> m_texts;
  TqMessageBoxHandler m_previous;
};

TEST(FemGridData, BadElementsAreLeftOutAndTheOthersKeepTheirIds) {
  MeshArrays m = tqmesh::TwoTriangles();
  // Element 3 has five corners, element 4 a corner beyond the nodes, element 5 is fine.
  m.AddElement({1, 2, 3, 4, 1});
  m.AddElement({1, 2, 9});
  m.AddElement({2, 3, 4});
  CTqFemGridData mesh;
  MessageLog log;
  m.Build(mesh);
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  ASSERT_EQ(elements->size, 3);
  EXPECT_EQ((*elements)[2]->GetIDNo(), 5);
  EXPECT_EQ((*elements)[2]->GetRawData()[0], &(*mesh.GetNodes(nullptr, nullptr))[1]);
  EXPECT_EQ(mesh.GetElementSearch().GetNx(), 10);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0].rfind("2 of 5 mesh elements were left out", 0), 0u) << log.Texts()[0];
}

// Corners numbered from 0, as many hosts keep them, lose every element that
// uses node 0, and the host is told how many.
TEST(FemGridData, ZeroBasedCornersAreReportedWithACount) {
  MeshArrays m = tqmesh::TwoTriangles();
  for (int& corner : m.connectivity) --corner;
  CTqFemGridData mesh;
  MessageLog log;
  m.Build(mesh);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_NE(log.Texts()[0].find("of 2 mesh elements were left out"), std::string::npos) << log.Texts()[0];
  // A clean build says nothing.
  MessageLog quiet;
  tqmesh::TwoTriangles().Build(mesh);
  EXPECT_TRUE(quiet.Texts().empty());
}

TEST(FemGridData, TriangleAndQuadrangleKinds) {
  MeshArrays m;
  for (int i = 0; i < 6; ++i) m.AddNode(i % 3, i / 3, static_cast<float>(i));
  m.AddElement({1, 2, 5, 4});
  m.AddElement({2, 3, 6});
  CTqFemGridData mesh;
  m.Build(mesh);
  EXPECT_NE(dynamic_cast<CTqQuadrangle*>((*mesh.GetElements())[0]), nullptr);
  EXPECT_NE(dynamic_cast<CTqTriangle*>((*mesh.GetElements())[1]), nullptr);
  EXPECT_DOUBLE_EQ(mesh.GetTotalArea(), 1.5);
  // The quadrangle 1-2-5-4 and the triangle 2-3-6 meet only at node 2: no edge is shared.
  EXPECT_EQ(mesh.GetBorderList()->size(), 7u);
}

// Each mesh keeps its own delete value: node values that are another mesh's
// delete value are ordinary values here, and the process-wide element value
// is the same after every operation as before it.
TEST(FemGridData, EachMeshKeepsTheDeleteValueItWasBuiltWith) {
  const double before = CTqVertexElement::GetDeleteValue();
  CTqFemGridData a, b;
  MeshArrays ma = tqmesh::TwoTriangles(1e-35f, 2, 3, 4);
  MeshArrays mb = tqmesh::TwoTriangles(-999.0f, 1e-35f, 3, 4);
  ma.Build(a);
  CTqVertexElement::SetDeleteValue(-999.0);
  mb.Build(b);
  EXPECT_EQ(b.GetElementDeleteValue(), -999.0);
  // Rebuilding the derived data of the first mesh later keeps its own value.
  a.UpdateDerivedData(false);
  double lo = 0, hi = 0;
  a.GetZRange(lo, hi);
  EXPECT_EQ(lo, 2.0);
  b.GetZRange(lo, hi);
  EXPECT_EQ(lo, 1e-35f);
  EXPECT_EQ((*a.GetElements())[0]->GetNoDeleteValues(), 1);
  EXPECT_EQ((*b.GetElements())[0]->GetNoDeleteValues(), 1);
  EXPECT_EQ(CTqVertexElement::GetDeleteValue(), -999.0);
  CTqVertexElement::SetDeleteValue(before);
}

TEST(FemGridData, CopiesOwnTheirNodesAndElements) {
  auto original = std::make_unique<CTqFemGridData>();
  // Wide enough that a search built before the copy knows its extent finds nothing.
  MeshArrays m;
  m.AddNode(0, 0, 1);
  m.AddNode(1000, 0, 2);
  m.AddNode(1000, 1000, 3);
  m.AddNode(0, 1000, 4);
  m.AddElement({1, 2, 3});
  m.AddElement({1, 3, 4});
  m.Build(*original);
  CTqFemGridData copy(*original);
  CTqFemGridData assigned;
  assigned = *original;
  original.reset();
  for (CTqFemGridData* mesh : {&copy, &assigned}) {
    ASSERT_EQ(mesh->GetElements()->size, 2);
    CTqTriNode* first = &(*mesh->GetNodes(nullptr, nullptr))[0];
    EXPECT_EQ((*mesh->GetElements())[1]->GetRawData()[0], first);
    EXPECT_EQ(mesh->GetBorderList()->size(), 4u);
    EXPECT_DOUBLE_EQ(mesh->GetTotalArea(), 1e6);
    // Point look-ups find the copy's own elements everywhere in its area.
    const struct {
      double x, y;
      int element;
    } points[] = {{900, 100, 0}, {100, 900, 1}, {990, 500, 0}, {10, 500, 1}, {500, 10, 0}};
    CTqFemGridOverlay overlay;
    overlay.SetGridData(mesh);
    for (const auto& p : points)
      EXPECT_EQ(overlay.FindElement(p.x, p.y), (*mesh->GetElements())[p.element]) << p.x << " " << p.y;
    overlay.SetGridData(nullptr);
  }
}

TEST(FemGridData, ConvertGeometry) {
  CTqFemGridData mesh;
  MeshArrays m;
  m.AddNode(500000, 6000000, 1);
  m.AddNode(510000, 6000000, 2);
  m.AddNode(500000, 6010000, 3);
  m.AddElement({1, 2, 3});
  m.Build(mesh);
  const CString longLat = CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_LONG_LAT);
  double lo = 0, hi = 0;
  // A conversion kind other than the two offered changes nothing.
  for (const int kind : {2, 7}) {
    mesh.ConvertGeometry("UTM-32", longLat, static_cast<CTqIMapData::EConvertType>(kind), 1.0);
    mesh.GetXRange(lo, hi);
    EXPECT_EQ(lo, 500000.0) << kind;
  }
  mesh.ConvertGeometry("UTM-32", longLat, CTqIMapData::E_FULL_DATUM_TRANSFORMATION, 1.0);
  mesh.GetXRange(lo, hi);
  EXPECT_NEAR(lo, 9.0, 1e-6);  // the zone's central meridian
  mesh.GetYRange(lo, hi);
  EXPECT_NEAR(lo, 54.14, 0.01);
  const CTqVertexElement* e = (*mesh.GetElements())[0];
  EXPECT_LT(e->GetTranscribedBox().GetWidth(), 1.0);
  // Back through an area reprojector: close to the start.
  mesh.ConvertGeometry(longLat, "UTM-32", CTqIMapData::E_AREA_REPROJECT_TRANSFORMATION, 0.01);
  mesh.GetXRange(lo, hi);
  EXPECT_NEAR(lo, 500000.0, 1.0);
  EXPECT_NEAR(hi, 510000.0, 1.0);
  mesh.GetZRange(lo, hi);
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 3.0);
}

// ---- Element search ----

TEST(ElementSearch, GridSizeFollowsTheElementCount) {
  struct Case {
    double w, h;
    int n, columns, rows;
  } cases[] = {
      {2, 1, 500, 10, 10},
      {1, 1, 1000000, 100, 100},
      {4, 1, 40000, 40, 10},
      {1, 1, 12100, 11, 11},
      {0, 1, 5000000, 10, 10},
      {1, 0, 5000000, 10, 10},
      {1, 1, 0, 10, 10},
      // Long and thin: no more cells along a side than elements.
      {1e298, 1, 3, 10, 10},
      {1, 1e298, 3, 10, 10},
      {1e6, 1, 100, 100, 10},
  };
  for (const Case& c : cases) {
    int columns = 0, rows = 0;
    CTqElementSearch::GridSize(c.w, c.h, c.n, columns, rows);
    EXPECT_EQ(columns, c.columns) << c.w << " x " << c.h << ", " << c.n;
    EXPECT_EQ(rows, c.rows) << c.w << " x " << c.h << ", " << c.n;
  }
}

// The first element (in array order) that holds the point, by testing all.
const CTqVertexElement* BruteForce(CTqFemGridData& mesh, double x, double y) {
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  for (int i = 0; i < elements->size; ++i)
    if ((*elements)[i]->IsInside(x, y)) return (*elements)[i];
  return nullptr;
}

const CTqVertexElement* Search(CTqFemGridData& mesh, double x, double y) {
  const std::vector<int>* candidates = mesh.GetElementSearch().GetCandidates(x, y);
  if (!candidates) return nullptr;
  for (int i : *candidates)
    if ((*mesh.GetElements())[i]->IsInside(x, y)) return (*mesh.GetElements())[i];
  return nullptr;
}

TEST(ElementSearch, AgreesWithTestingEveryElement) {
  // 120 x 110 cells give about 19,800 elements, a grid finer than 10 x 10.
  MeshArrays m = tqmesh::RandomMesh(120, 110, 7, [](double x, double y) { return x + y; });
  CTqFemGridData mesh;
  m.Build(mesh);
  EXPECT_GT(mesh.GetElementSearch().GetNx(), 10);
  std::vector<std::pair<double, double>> points;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> ux(-2.0, 122.0), uy(-2.0, 112.0);
  for (int i = 0; i < 3000; ++i) points.emplace_back(ux(random), uy(random));
  // Points on shared edges and nodes, and on the outer border.
  CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  for (int i = 0; i < 600; ++i) {
    const CTqVertexElement* e = (*mesh.GetElements())[i * 31 % mesh.GetElements()->size];
    CTqTriNode** raw = const_cast<CTqVertexElement*>(e)->GetRawData();
    points.emplace_back(raw[0]->x, raw[0]->y);
    points.emplace_back((raw[0]->x + raw[1]->x) / 2, (raw[0]->y + raw[1]->y) / 2);
    points.emplace_back((raw[0]->x + raw[2]->x) / 2, (raw[0]->y + raw[2]->y) / 2);
  }
  for (double t : {0.0, 0.5, 37.25, 110.0}) {
    points.emplace_back(120.0, t);
    points.emplace_back(t, 110.0);
    points.emplace_back(0.0, t);
  }
  points.emplace_back((*nodes)[nodes->size - 1].x, (*nodes)[nodes->size - 1].y);
  CTqRectangle area;
  mesh.GetDataArea(&area);
  int found = 0;
  for (const auto& p : points) {
    // The right and top borders of the data area lie in no search cell.
    const bool onFarBorder = p.first >= area.x1 || p.second >= area.y1;
    const CTqVertexElement* expected = onFarBorder ? nullptr : BruteForce(mesh, p.first, p.second);
    EXPECT_EQ(Search(mesh, p.first, p.second), expected) << p.first << ", " << p.second;
    if (expected) ++found;
  }
  EXPECT_GT(found, 2000);
  EXPECT_EQ(Search(mesh, -0.5, 5.0), nullptr);
  EXPECT_EQ(Search(mesh, 200.0, 5.0), nullptr);
}

// The look-up's cells hold their left and bottom edges only, so a point
// exactly on the data area's right or top border finds no element, although
// it lies on an element's edge; a point on the left or bottom border, or just
// inside the right or top one, is found. Squares of several sides, because
// the cell size may round either way.
TEST(ElementSearch, PointsOnTheRightAndTopBorderFindNothing) {
  for (const double side : {10.0, 0.3, 0.7, 1e5 + 0.1, 3e-7}) {
    SCOPED_TRACE(side);
    MeshArrays m;
    m.AddNode(0, 0, 1);
    m.AddNode(side, 0, 2);
    m.AddNode(side, side, 3);
    m.AddNode(0, side, 4);
    m.AddElement({1, 2, 3});
    m.AddElement({1, 3, 4});
    CTqFemGridData mesh;
    m.Build(mesh);
    const CTqVertexElement* lower = (*mesh.GetElements())[0];
    const CTqVertexElement* upper = (*mesh.GetElements())[1];
    const double half = side / 2, inside = side * (1 - 1e-9);
    struct Case {
      double x, y;
      const CTqVertexElement* found;
    } cases[] = {
        {side, half, nullptr}, {half, side, nullptr}, {side, side, nullptr}, {side, 0, nullptr},
        {0, side, nullptr},    {0, half, upper},      {half, 0, lower},      {0, 0, lower},
        {inside, half, lower}, {half, inside, upper},
    };
    for (const Case& c : cases) EXPECT_EQ(Search(mesh, c.x, c.y), c.found) << c.x << ", " << c.y;
  }
}

TEST(ElementSearch, DegenerateMeshesStillSearch) {
  // All nodes on one vertical line, then on one horizontal line, then one point.
  const double lines[3][6] = {{2, 0, 2, 1, 2, 3}, {0, 5, 1, 5, 4, 5}, {1, 1, 1, 1, 1, 1}};
  for (const auto& l : lines) {
    MeshArrays m;
    m.AddNode(l[0], l[1], 1);
    m.AddNode(l[2], l[3], 2);
    m.AddNode(l[4], l[5], 3);
    m.AddElement({1, 2, 3});
    CTqFemGridData mesh;
    m.Build(mesh);
    const CTqElementSearch& search = mesh.GetElementSearch();
    EXPECT_EQ(search.GetNx(), 10);
    EXPECT_EQ(search.GetNy(), 10);
    EXPECT_GT(search.GetDx(), 0.0);
    EXPECT_GT(search.GetDy(), 0.0);
    const std::vector<int>* candidates = search.GetCandidates(l[2], l[3]);
    ASSERT_NE(candidates, nullptr);
    EXPECT_EQ(candidates->front(), 0);
  }
}

TEST(ElementSearch, ElementsLeftOfTheAreaEnterColumnZeroOnlyWhenNear) {
  CTqElementSearch search;
  auto* elements = new CTqArray1D<CTqVertexElement*>;
  elements->Create(0, 0);
  search.Build(CTqRectangle(0, 0, 10, 10), elements);
  delete elements;
  CTqTriNode near[3] = {{-0.5, 1, 0}, {-0.1, 1, 0}, {-0.3, 1.5, 0}};
  CTqTriNode far[3] = {{-5, 1, 0}, {-3, 1, 0}, {-4, 1.5, 0}};
  CTqTriangle a(&near[0], &near[1], &near[2]), b(&far[0], &far[1], &far[2]);
  a.UpdateDerivedData();
  b.UpdateDerivedData();
  search.AddElement(a, 0);
  search.AddElement(b, 1);
  const std::vector<int>* cell = search.GetCandidates(0.5, 1.2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, std::vector<int>{0});
}

}  // namespace
