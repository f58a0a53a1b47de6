// Writes seed files for grid_fuzz with the data-file library: uneven and
// equidistant axes, dynamic, static and three-item bathymetry forms.
#include <cstdio>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace {

void Write(const std::string& path, bool uneven, int items, int statics, int dataType) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(2, "seed", "seed", 1, items, 1, &h) != XFIO_OK) return;
  grdSetDataType(h, dataType);
  grdSetDeleteValFloat(h, -1e-35f);
  grdSetGeoInfoUTMProj(h, "UTM-32", 9.0, 55.0, 10.0);
  grdSetEqTimeAxis(h, 1400, 0, 3600, 0);
  const int J = 4, K = 3;
  const std::vector<double> x = {0, 1, 3, 6, 10}, y = {0, 2, 3, 6};
  auto axis = [&](GrdItem* item) {
    if (uneven)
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
  grdHeaderDestroy(&h);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  Write(dir + "/uneven.grd2", true, 1, 0, 0);
  Write(dir + "/equidistant.grd2", false, 2, 0, 0);
  Write(dir + "/three-items.grd2", true, 3, 1, 1);
  Write(dir + "/static.grd2", true, 1, 2, 0);
  std::printf("seeds in %s\n", dir.c_str());
  return 0;
}
