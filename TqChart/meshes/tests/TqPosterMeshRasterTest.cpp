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

struct SLayer {
  const char* label;
  CTqIMapOverlay::EShadingType shading;
  CTqIMapOverlay::EBoxContourType box;
};
const SLayer kLayers[] = {
    {"raster boxes", CTqIMapOverlay::BoxContour, CTqIMapOverlay::BoxContourRasterized},
    {"shading", CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContourRasterized},
    {"transparent vector boxes", CTqIMapOverlay::BoxContourTransparent, CTqIMapOverlay::BoxContourVectorized},
};

void Prepare(CTqIMapOverlay& overlay, CTqChart& chart, const SLayer& layer) {
  overlay.SetParent(&chart);
  delete overlay.SwapCurrentPalette(PosterPalette());
  overlay.EnableBorder(0);
  overlay.SetShadingType(layer.shading);
  overlay.SetBoxContourType(layer.box);
  overlay.SetSmoothEdge(0);
  overlay.SetTransparencyIntensity(0.0f);
}

// Finite elements: each cell of the page's 4 x 4 a quadrangle of its own
// four nodes, all of the cell's value, so that every layer paints it whole.
void DrawFiniteElements(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(1, 1, 0, h, w, h);
  chart.SetViewDirect(0, 0, w, h);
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
  overlay.SetGridData(&mesh);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

// Finite volumes: the 4 x 4 cells share their nodes and hold the values.
void DrawFiniteVolumes(CDC* dc, int w, int h, const SLayer& layer) {
  PageChart chart(1, 1, 0, h, w, h);
  chart.SetViewDirect(0, 0, w, h);
  const std::vector<double> xe = Edges(w, kCells), ye = Edges(h, kCells);
  std::vector<double> x, y;
  for (int k = 0; k <= kCells; ++k)
    for (int j = 0; j <= kCells; ++j) x.push_back(xe[size_t(j)]), y.push_back(ye[size_t(k)]);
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
  overlay.SetGridData(&mesh);
  overlay.Draw(dc);
  overlay.SetGridData(nullptr);
  overlay.SetParent(nullptr);
}

using DrawMesh = std::function<void(CDC*, int, int, const SLayer&)>;

void ExpectEveryPageShowsTheMesh(const char* mesh, const DrawMesh& draw) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm is not installed";
  for (const SLayer& layer : kLayers) {
    for (const SPage& page : Pages()) {
      SCOPED_TRACE(std::string(mesh) + ", " + layer.label + ", " + page.label);
      int columns = 0, rows = 0;
      ReadSize(page, columns, rows);
      const SPrinted printed = PrintAndRead(TempPdf("poster_mesh"), page, columns, rows,
                                            [&](CDC* dc, int w, int h) { draw(dc, w, h, layer); });
      EXPECT_EQ(printed.failure, "");
      EXPECT_GT(printed.endPage, 0);
      EXPECT_GT(printed.endDoc, 0);
      ASSERT_TRUE(printed.Read());
      EXPECT_EQ(WrongCells(printed, kCells, layer.shading != CTqIMapOverlay::ShadedContour), "");
    }
  }
}

TEST(PosterMeshRaster, FiniteElementLayersShowOnEveryPage) {
  ExpectEveryPageShowsTheMesh("finite elements", DrawFiniteElements);
}

TEST(PosterMeshRaster, FiniteVolumeLayersShowOnEveryPage) {
  ExpectEveryPageShowsTheMesh("finite volumes", DrawFiniteVolumes);
}

}  // namespace
