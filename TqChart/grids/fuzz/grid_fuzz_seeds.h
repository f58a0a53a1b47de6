// Seed files for grid_fuzz, written with the data-file library: uneven,
// equidistant and curvilinear axes, dynamic, static and three-item bathymetry
// forms, and a text curvilinear grid.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace gridfuzz {

// Writes one grid file of 4 x 3 cells with the given numbers of dynamic and static items, the
// dynamic ones at two time steps. All items share one axis form, and curve wins over uneven. If
// the header cannot be created, no file is written.
inline void Write(const std::string& path, bool uneven, int items, int statics, int dataType,
                  bool curve = false) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(2, "seed", "seed", 1, items, 1, &h) != XFIO_OK) return;
  grdSetDataType(h, dataType);
  grdSetDeleteValFloat(h, -1e-35f);
  grdSetGeoInfoUTMProj(h, "UTM-32", 9.0, 55.0, 10.0);
  grdSetEqTimeAxis(h, 1400, 0, 3600, 0);
  const int J = 4, K = 3;
  // Node positions, one more than the cells each way: 5 for J = 4 and 4 for K = 3.
  const std::vector<double> x = {0, 1, 3, 6, 10}, y = {0, 2, 3, 6};
  auto axis = [&](GrdItem* item) {
    if (curve) {
      std::vector<double> cx, cy;
      // j runs fastest, so node (j, k) is element k * 5 + j; node (4, 3) lies at (4.6, 9).
      for (int k = 0; k <= K; ++k)
        for (int j = 0; j <= J; ++j) {
          cx.push_back(j + 0.2 * k);
          cy.push_back(k * k);
        }
      grdSetItemAxisCurveLinearD2(item, 1000, J, K, cx.data(), cy.data());
    } else if (uneven)
      grdSetItemAxisNeqD2(item, 1000, J, K, x.data(), y.data());
    else
      grdSetItemAxisEqD2(item, 1000, J, K, 0, 0, 10, 10);
  };
  for (int i = 1; i <= items; ++i) {
    grdSetItemInfo(h, grdItemD(h, i), 100000, "Level", 1003, XFIO_FLOAT);
    axis(grdItemD(h, i));
  }
  std::vector<float> v(J * K);
  for (int e = 0; e < J * K; ++e) v[e] = float(e) - 3;
  // Replaces the 2 at element 5 by the delete value set in the header, so the values from -3 to 8
  // include a gap.
  v[5] = -1e-35f;
  for (int s = 0; s < statics; ++s) {
    GrdItem* item = nullptr;
    grdAddStaticItem(h, &item);
    grdSetItemInfo(h, item, 100000, "Static", 1003, XFIO_FLOAT);
    axis(item);
    grdSetStaticData(h, item, v.data());
  }
  xfioFile* f = nullptr;
  if (grdFileCreate(path.c_str(), h, &f) == XFIO_OK) {
    for (int step = 0; step < 2; ++step)
      for (int i = 1; i <= items; ++i) grdWriteItemTimeStep(h, f, 0.0, v.data());
    grdFileClose(h, &f);
  }
  // Reached also when the file could not be created, so the header is freed either way.
  grdHeaderDestroy(&h);
}

// A text curvilinear grid of 3 x 2 cells.
inline void WriteText(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "1\n0 0 2 3\nnodes\n-\n");
  int n = 1;
  // Here k runs fastest, unlike in the curvilinear arrays above; the 12 nodes are numbered from 1
  // throughout.
  for (int j = 0; j <= 3; ++j)
    for (int k = 0; k <= 2; ++k) std::fprintf(f, "%d %g %g\n", n++, j + 0.5 * k, 2.0 * k);
  std::fprintf(f, "cells\n");
  n = 1;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 2; ++k) std::fprintf(f, "%d 0 0 %g\n", n++, 1.5 * j - k);
  std::fclose(f);
}

// Every seed into dir.
inline void WriteSeeds(const std::string& dir) {
  Write(dir + "/uneven.grd2", true, 1, 0, 0);
  Write(dir + "/equidistant.grd2", false, 2, 0, 0);
  Write(dir + "/three-items.grd2", true, 3, 1, 1);
  Write(dir + "/static.grd2", true, 1, 2, 0);
  Write(dir + "/curvilinear.grd2", false, 1, 1, 0, true);
  WriteText(dir + "/curvilinear.txt");
}

}  // namespace gridfuzz
