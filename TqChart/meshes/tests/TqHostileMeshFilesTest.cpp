// Mesh data files that once broke drawing, searching or node values after a
// clean read: each is read and used as a host does, in the options that broke it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TqChart/mapbase/tests/TqHostDraw.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"

namespace {

std::string Fixture(const char* name) {
  std::string path = TQ_SOURCE_DIR "/TqChart/meshes/tests/fixtures/";
  path += name;
  return path;
}

void Draw(CTqFemGridData& mesh, CTqFemGridOverlay* overlay, const tqhost::SOptions& options) {
  CTqRectangle area;
  mesh.GetDataArea(&area);
  overlay->SetGridData(&mesh);
  tqhost::DrawLayer(area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p); });
}

// Box contours far outside the view, in every box form.
TEST(HostileMeshFiles, BoxContoursOfAMeshFarOutsideTheView) {
  for (const char* name : {"femesh-boxcontour-rastercontext-int-overflow.grdu",
                           "femesh-boxcontour-rastercontext-int-overflow-2.grdu"}) {
    SCOPED_TRACE(name);
    CTqFemGridData mesh;
    ASSERT_TRUE(mesh.ReadBathymetryData(Fixture(name).c_str()));
    for (auto shading : {CTqIMapOverlay::BoxContourTransparent, CTqIMapOverlay::BoxContour})
      for (auto boxes : {CTqIMapOverlay::BoxContourVectorized, CTqIMapOverlay::BoxContourRasterized}) {
        tqhost::SOptions o;
        o.shading = shading;
        o.boxes = boxes;
        o.mesh = o.border = true;
        Draw(mesh, new CTqFemGridOverlay, o);
      }
  }
}

// Three elements 1e298 long: a search grid of at most one cell per element along a side.
TEST(HostileMeshFiles, LongThinMeshesGetASmallSearchGrid) {
  CTqFemGridData fe;
  ASSERT_TRUE(fe.ReadBathymetryData(Fixture("femesh-thin-mesh-search-grid-46340x10-slow.grdu").c_str()));
  CTqFvolGridData fv;
  ASSERT_TRUE(fv.ReadDynamicItem(Fixture("fvmesh-thin-mesh-search-grid-46340x10-slow.grdu").c_str(), 1, 0));
  for (CTqFemGridData* mesh : {static_cast<CTqFemGridData*>(&fe), static_cast<CTqFemGridData*>(&fv)}) {
    const int elements = mesh->GetElements()->size;
    mesh->UpdateDerivedData(true);
    const CTqElementSearch& search = mesh->GetElementSearch();
    EXPECT_LE(search.GetNx(), std::max(10, elements));
    EXPECT_LE(search.GetNy(), std::max(10, elements));
    tqhost::SOptions o;
    o.isolines = true;
    Draw(*mesh, new CTqFemGridOverlay, o);
  }
}

// Node values by squared distance stay within the range of the cell values around them.
TEST(HostileMeshFiles, SquaredDistanceNodeValuesStayWithinTheCellValues) {
  CTqFvolGridData fv;
  fv.SetInterpolationType(CTqFvolGridData::E_SQUARED_DISTANCE);
  ASSERT_TRUE(fv.ReadDynamicItem(Fixture("fvmesh-squared-distance-node-value-inf.grdu").c_str(), 1, 0));
  double lowest = 0, highest = 0;
  CTqArray1D<CTqVertexElement*>* elements = fv.GetElements();
  bool first = true;
  for (int i = 0; i < elements->size; ++i) {
    const double z = elements->data[i]->GetMassCenter()->z;
    if (z == fv.GetElementDeleteValue() || !std::isfinite(z)) continue;
    lowest = first ? z : std::min(lowest, z);
    highest = first ? z : std::max(highest, z);
    first = false;
  }
  ASSERT_FALSE(first);
  CTqArray1D<CTqTriNode>* nodes = fv.GetNodes(nullptr, nullptr);
  for (int i = 0; i < nodes->size; ++i) {
    const double z = nodes->data[i].z;
    if (z == fv.GetElementDeleteValue()) continue;
    ASSERT_TRUE(std::isfinite(z)) << "node " << i;
    EXPECT_GE(z, lowest - 1e-6 * std::fabs(lowest)) << "node " << i;
    EXPECT_LE(z, highest + 1e-6 * std::fabs(highest)) << "node " << i;
  }
  for (auto coloring : {CTqIMapOverlay::DiscreteColoring, CTqIMapOverlay::ContinuousColoring}) {
    tqhost::SOptions o;
    o.coloring = coloring;
    o.isolines = true;
    Draw(fv, new CTqFvolGridOverlay, o);
  }
}

// A mesh block that claims 2,147,483,647 elements in a file of a few
// kilobytes (a small result written by our writer with its block's element
// count raised): each reader refuses it before it sizes anything by the count.
TEST(HostileMeshFiles, AnElementCountTheFileCannotHoldIsRefused) {
  const std::string path = Fixture("mesh-element-count-2147483647-bad-alloc.grdu");
  CTqFemGridData fe;
  EXPECT_EQ(fe.ReadBathymetryData(path.c_str()), 0);
  EXPECT_EQ(fe.ReadCodeValueData(path.c_str()), 0);
  CTqFvolGridData fv;
  EXPECT_EQ(fv.ReadBathymetryData(path.c_str()), 0);
  EXPECT_EQ(fv.ReadDynamicItem(path.c_str(), 1, 0), 0);
}

}  // namespace
