// The mesh layers drawn as rasters, printed on pages wider or higher than one
// bitmap takes (32,767 pixels a side), show the picture of a small page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TqChart/mapbase/tests/TqPrintedRaster.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"

namespace {

using namespace tqposter;

constexpr int kCells = 4;

// Finite elements: each cell of the page's 4 x 4 a quadrangle of its own
// four nodes, all of the cell's value, so that every layer paints it whole.
void DrawFiniteElements(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(w, h);
  const std::vector<double> xe = Edges(w, kCells), ye = Edges(h, kCells);
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int> per, connectivity;
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      const int first = int(x.size()) + 1;
      for (const auto& [dj, dk] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        x.push_back(xe[size_t(j + dj)]);
        y.push_back(ye[size_t(k + dk)]);
        z.push_back(PosterValue(j, k));
      }
      per.push_back(4);
      for (int c = 0; c < 4; ++c) connectivity.push_back(first + c);
    }
  CTqFemGridData mesh;
  mesh.CreateNodesAndElements(int(x.size()), int(per.size()), x.data(), y.data(), z.data(), per.data(),
                              connectivity.data());
  CTqFemGridOverlay overlay;
  Prepare(overlay, chart, layer);
  DrawAndRelease(overlay, mesh, dc);
}

// Finite volumes: the 4 x 4 cells share their nodes and hold the values.
void DrawFiniteVolumes(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(w, h);
  std::vector<double> x, y;
  NodeGrid(w, h, kCells, x, y);
  std::vector<int> per, connectivity;
  std::vector<float> cells;
  auto node = [](int j, int k) { return k * (kCells + 1) + j + 1; };
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j) {
      per.push_back(4);
      for (int n : {node(j, k), node(j + 1, k), node(j + 1, k + 1), node(j, k + 1)})
        connectivity.push_back(n);
      cells.push_back(PosterValue(j, k));
    }
  CTqFvolGridData mesh;
  mesh.CreateNodesAndElements(int(x.size()), int(per.size()), x.data(), y.data(), per.data(),
                              connectivity.data(), cells.data());
  CTqFvolGridOverlay overlay;
  Prepare(overlay, chart, layer);
  // Shading by the cells' own values; a node's value would blend its cells.
  overlay.EnableDrawAsFiniteElement(0);
  DrawAndRelease(overlay, mesh, dc);
}

TEST(PosterMeshRaster, FiniteElementLayersShowOnEveryPage) {
  ExpectEveryPageShows("finite elements", "poster_mesh", kCells, DrawFiniteElements);
}

TEST(PosterMeshRaster, FiniteVolumeLayersShowOnEveryPage) {
  ExpectEveryPageShows("finite volumes", "poster_mesh", kCells, DrawFiniteVolumes);
}

}  // namespace
