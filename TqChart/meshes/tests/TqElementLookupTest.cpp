// Element look-ups against testing every element in array order, at random
// points, at every node and on every edge; and what a look-up reads in meshes
// with spare nodes, far elements or elements of very different sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqMeshFixtures.h"

using tqmesh::MeshArrays;

namespace {

double Zero(double, double) { return 0.0; }

// Overlapping elements: the first in array order must win.
MeshArrays Overlapping() {
  MeshArrays m = tqmesh::RandomMesh(12, 9, 21, Zero);
  const int a = m.AddNode(2.5, 2.5, 0), b = m.AddNode(6.5, 3.0, 0), c = m.AddNode(4.0, 7.5, 0);
  m.AddElement({a, b, c});
  m.AddElement({c, b, a});  // the same triangle, clockwise
  m.AddElement({a, b, c});
  return m;
}

MeshArrays Square() { return tqmesh::RandomMesh(40, 40, 7, Zero); }
MeshArrays Thin() { return tqmesh::RandomMesh(300, 2, 9, Zero, 0.45); }

// Meshes of about 1.5 x `squares` elements (RandomMesh's) that a look-up
// should find its way in as quickly as in a plain one: a jittered mesh of
// 10 m squares at UTM coordinates (metres), and the same with what hosts'
// meshes hold.
enum EShape { E_PLAIN, E_SPARE_NODE, E_FAR_ELEMENT, E_GRADED, E_ELONGATED, E_THIN_ELEMENTS };
const char* const kShapes[] = {"plain", "spare node", "far element", "graded", "elongated", "thin elements"};
constexpr double kX0 = 500000, kY0 = 5000000;
MeshArrays Shaped(EShape shape, int squares) {
  int nx = int(std::sqrt(squares)), ny = nx;
  if (shape == E_ELONGATED) nx = squares, ny = 1;
  if (shape == E_THIN_ELEMENTS) nx = 2, ny = squares / 2;
  MeshArrays m = tqmesh::RandomMesh(nx, ny, 3, Zero);
  for (size_t i = 0; i < m.x.size(); ++i) {
    double& x = m.x[i];
    double& y = m.y[i];
    if (shape == E_GRADED) {
      // Element sides from 1 m to 550 m: the side grows by a factor r a column (row).
      const double r = std::pow(550.0, 1.0 / nx);
      x = (std::pow(r, x) - 1) / std::log(r);
      y = (std::pow(r, y) - 1) / std::log(r);
    }
    if (shape == E_ELONGATED) x *= 10000.0 / nx;               // 10,000 m x 1 m
    if (shape == E_THIN_ELEMENTS) x *= 10000.0 / ny, y /= ny;  // 10,000 times as wide as high
    if (shape == E_PLAIN || shape == E_SPARE_NODE || shape == E_FAR_ELEMENT) x *= 10, y *= 10;
    x += kX0;
    y += kY0;
  }
  if (shape == E_SPARE_NODE) m.AddNode(0, 0, 0);
  if (shape == E_FAR_ELEMENT) {
    const int a = m.AddNode(kX0 + 1e7, kY0, 0), b = m.AddNode(kX0 + 1e7 + 50, kY0, 0),
              c = m.AddNode(kX0 + 1e7, kY0 + 50, 0);
    m.AddElement({a, b, c});
  }
  return m;
}
MeshArrays SpareNode() { return Shaped(E_SPARE_NODE, 300); }
// The plain mesh (170 m square) with a node no element uses at (dx, dy) from
// its lower left corner: to the right of the elements or above them, their
// right or top edge lies inside the data area, where its points are found.
MeshArrays SpareNodeAt(double dx, double dy) {
  MeshArrays m = Shaped(E_PLAIN, 300);
  m.AddNode(kX0 + dx, kY0 + dy, 0);
  return m;
}
MeshArrays FarElement() { return Shaped(E_FAR_ELEMENT, 300); }
MeshArrays Graded() { return Shaped(E_GRADED, 300); }
MeshArrays Elongated() { return Shaped(E_ELONGATED, 300); }
MeshArrays ThinElements() { return Shaped(E_THIN_ELEMENTS, 300); }

// Changes after the mesh is built: the look-up must follow the elements as
// their own inside test does.
void Unchanged(CTqFemGridData&) {}
CTqArray1D<CTqTriNode>& Nodes(CTqFemGridData& mesh) { return *mesh.GetNodes(nullptr, nullptr); }
// Every node mirrored within the data area (the elements turn clockwise).
void Mirrored(CTqFemGridData& mesh) {
  CTqRectangle area;
  mesh.GetDataArea(&area);
  for (int i = 0; i < Nodes(mesh).size; ++i)
    Nodes(mesh).data[i].x = area.x0 + area.x1 - Nodes(mesh).data[i].x;
  mesh.UpdateDerivedData(true);
}
// Nodes moved and the search rebuilt, but the elements keep their old boxes.
void BoxesKept(CTqFemGridData& mesh) {
  for (int i = 0; i < Nodes(mesh).size; ++i) Nodes(mesh).data[i].y += 0.2 * std::sin(3.0 * i);
  mesh.UpdateElementSearch();
}
// Every third element replaced by a host's triangle that holds only the left
// half of its box.
class CLeftHalf : public CTqTriangle {
 public:
  explicit CLeftHalf(CTqTriNode** nodes) : CTqTriangle(nodes) {}
  bool IsInside(double x, double y) const override {
    return CTqTriangle::IsInside(x, y) && x <= (Box().x0 + Box().x1) / 2;
  }
};
void OwnClass(CTqFemGridData& mesh) {
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  for (int i = 0; i < elements->size; i += 3) {
    if (elements->data[i]->GetNoVertices() != 3) continue;
    auto* own = new CLeftHalf(elements->data[i]->GetRawData());
    delete elements->data[i];
    elements->data[i] = own;
  }
  mesh.UpdateDerivedData(true);
}

// The first element in array order whose own inside test holds the point;
// none on the area's right or top border (the border rule).
CTqVertexElement* BruteForce(const CTqArray1D<CTqVertexElement*>& elements, const CTqRectangle& area,
                             double x, double y) {
  for (int i = 0; i < elements.size && x < area.x1 && y < area.y1; ++i)
    if (elements.data[i]->IsInside(x, y)) return elements.data[i];
  return nullptr;
}

// A mesh built from arrays with a layer that looks elements up in it.
struct Layer {
  explicit Layer(MeshArrays arrays) {
    arrays.Build(mesh);
    overlay.SetGridData(&mesh);
  }
  ~Layer() { overlay.SetGridData(nullptr); }
  // The data area, sorted.
  CTqRectangle Area() {
    CTqRectangle area;
    mesh.GetDataArea(&area);
    area.Sort();
    return area;
  }
  CTqFemGridData mesh;
  CTqFemGridOverlay overlay;
};

TEST(TqElementLookup, FindsTheFirstElementHoldingThePoint) {
  struct Case {
    const char* name;
    MeshArrays (*make)();
    void (*change)(CTqFemGridData&);
  } cases[] = {
      {"square", Square, Unchanged},
      {"overlapping", Overlapping, Unchanged},
      {"thin", Thin, Unchanged},
      {"mirrored", Square, Mirrored},
      {"boxes kept", Square, BoxesKept},
      {"own class", Overlapping, OwnClass},
      {"spare node", SpareNode, Unchanged},
      {"spare node right", [] { return SpareNodeAt(1000, 85); }, Unchanged},
      {"spare node above", [] { return SpareNodeAt(85, 1000); }, Unchanged},
      {"far element", FarElement, Unchanged},
      {"graded", Graded, Unchanged},
      {"elongated", Elongated, Unchanged},
      {"thin elements", ThinElements, Unchanged},
      {"far element, own class", FarElement, OwnClass},
  };
  for (const Case& c : cases) {
    Layer layer(c.make());
    CTqFemGridData& mesh = layer.mesh;
    CTqFemGridOverlay& overlay = layer.overlay;
    CTqRectangle area = layer.Area();
    // A look-up before the change builds the fine grid, which the change must renew.
    overlay.FindElement((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2);
    c.change(mesh);
    area = layer.Area();
    CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
    auto check = [&](double x, double y) {
      ASSERT_EQ(overlay.FindElement(x, y), BruteForce(*elements, area, x, y))
          << c.name << ": " << x << ", " << y;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> ux(area.x0 - 1, area.x1 + 1), uy(area.y0 - 1, area.y1 + 1),
        t(0, 1);
    for (int i = 0; i < 3000; ++i) check(ux(random), uy(random));
    for (int i = 0; i < Nodes(mesh).size; ++i) check(Nodes(mesh).data[i].x, Nodes(mesh).data[i].y);
    for (int i = 0; i < elements->size; ++i) {
      CTqVertexElement* e = elements->data[i];
      for (int k = 0; k < e->GetNoVertices(); ++k) {
        const CTqTriNode& a = *e->GetRawData()[k];
        const CTqTriNode& b = *e->GetRawData()[(k + 1) % e->GetNoVertices()];
        check((a.x + b.x) / 2, (a.y + b.y) / 2);
        const double s = t(random);
        check(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
      }
    }
  }
}

// A look-up at each element's centre reads, on average, about as many
// entries and tests about as many elements whatever else the mesh holds: a
// node no element uses far from them, an element 10,000 km away, elements
// from 1 m to 550 m, a mesh 10,000 times as long as it is wide, elements
// 10,000 times as wide as they are high.
TEST(TqElementLookup, ReadsAsLittleWhateverTheMeshHolds) {
  double plainEntries = 0, plainTests = 0;
  for (EShape shape : {E_PLAIN, E_SPARE_NODE, E_FAR_ELEMENT, E_GRADED, E_ELONGATED, E_THIN_ELEMENTS}) {
    SCOPED_TRACE(kShapes[shape]);
    const MeshArrays arrays = Shaped(shape, 4000);
    Layer layer(arrays);
    CTqArray1D<CTqVertexElement*>* elements = layer.mesh.GetElements();
    const CTqElementLocator& locator = layer.mesh.GetElementLocator();
    CTqElementLocator::SWork work;
    const std::vector<CTqPoint> centres = tqmesh::Centres(arrays);
    for (const CTqPoint& centre : centres) {
      CTqVertexElement* found = nullptr;
      ASSERT_TRUE(locator.Find(elements, centre.x, centre.y, found, &work));
    }
    const double entries = double(work.entries) / centres.size(), tests = double(work.tests) / centres.size();
    if (shape == E_PLAIN) plainEntries = entries, plainTests = tests;
    EXPECT_LE(entries, 3 * plainEntries);
    EXPECT_LE(tests, 3 * plainTests);
  }
}

// The fine grid is built by the first look-up: threads that look up at once
// all wait for one build and get the answers of testing every element.
TEST(TqElementLookup, FirstLookUpsFromSeveralThreads) {
  Layer layer(Square());
  const CTqRectangle area = layer.Area();
  CTqArray1D<CTqVertexElement*>* elements = layer.mesh.GetElements();
  constexpr int kThreads = 8, kPoints = 400;
  std::vector<std::vector<std::pair<double, double>>> points(kThreads);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> ux(area.x0, area.x1), uy(area.y0, area.y1);
  for (auto& list : points)
    for (int i = 0; i < kPoints; ++i) list.emplace_back(ux(random), uy(random));
  std::vector<std::vector<CTqVertexElement*>> found(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (const auto& [x, y] : points[size_t(t)])
        found[size_t(t)].push_back(layer.overlay.FindElement(x, y));
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPoints; ++i) {
      const auto [x, y] = points[size_t(t)][size_t(i)];
      ASSERT_EQ(found[size_t(t)][size_t(i)], BruteForce(*elements, area, x, y)) << x << ", " << y;
    }
}

}  // namespace
