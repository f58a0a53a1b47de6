// Element look-ups against testing every element in array order, at random
// points, at every node and on every edge.
#include <gtest/gtest.h>

#include <random>
#include <vector>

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

TEST(TqElementLookup, FindsTheFirstElementHoldingThePoint) {
  struct Case {
    const char* name;
    MeshArrays (*make)();
  };
  for (const Case& c : {Case{"square", Square}, Case{"overlapping", Overlapping}, Case{"thin", Thin}}) {
    MeshArrays arrays = c.make();
    CTqFemGridData mesh;
    arrays.Build(mesh);
    CTqFemGridOverlay overlay;
    overlay.SetGridData(&mesh);
    CTqRectangle area;
    mesh.GetDataArea(&area);
    area.Sort();
    CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
    // Points on the right or top border are left to the border rule.
    auto check = [&](double x, double y) {
      if (x == area.x1 || y == area.y1) return;
      CTqVertexElement* expected = nullptr;
      for (int i = 0; i < elements->size && !expected; ++i)
        if (elements->data[i]->IsInside(x, y)) expected = elements->data[i];
      ASSERT_EQ(overlay.FindElement(x, y), expected) << c.name << ": " << x << ", " << y;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> ux(area.x0 - 1, area.x1 + 1), uy(area.y0 - 1, area.y1 + 1), t(0, 1);
    for (int i = 0; i < 3000; ++i) check(ux(random), uy(random));
    for (size_t i = 0; i < arrays.x.size(); ++i) check(arrays.x[i], arrays.y[i]);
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
    overlay.SetGridData(nullptr);
  }
}

}  // namespace
