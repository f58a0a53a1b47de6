// libFuzzer target: the chart's grid data-file readers on a file of the bytes:
// the bathymetry, a dynamic item at two time steps and a static item, each
// read then walked over its whole value array, and a grid that holds values
// drawn into a small chart, searched by pixel and contoured as a host does
// (options from the input's last bytes). Seeds: files the data-file
// library writes (equidistant and node-coordinate axes, static items, a
// three-item bathymetry file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/tests/TqHostDraw.h"
#include "platform/core/fuzz/FuzzScratch.h"
#include "suite/xfio/xfio.h"

namespace {

std::string g_file;

void SetAxis(GrdItem* item, bool nodes, int J, int K) {
  if (nodes) {
    std::vector<double> x(J + 1), y(K + 1);
    for (int j = 0; j <= J; ++j) x[j] = 0.5 * j;
    for (int k = 0; k <= K; ++k) y[k] = 2.0 * k;
    grdSetItemAxisNeqD2(item, 1000, J, K, x.data(), y.data());
  } else {
    grdSetItemAxisEqD2(item, 1000, J, K, 0, 0, 10, 20);
  }
}

void WriteGrid(const std::string& path, int items, int statics, bool nodes, int dataType) {
  const int J = 4, K = 3;
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(2, "grid", "fuzz", 1, items, 1, &h) != XFIO_OK) return;
  grdSetDataType(h, dataType);
  grdSetDeleteValFloat(h, -1e-35f);
  grdSetGeoInfoUTMProj(h, "UTM-32", 500000, 6000000, 12.5);
  grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0);
  std::vector<float> values(J * K);
  for (size_t e = 0; e < values.size(); ++e) values[e] = e == 5 ? -1e-35f : 0.25f * e;
  for (int i = 1; i <= items; ++i) {
    grdSetItemInfo(h, grdItemD(h, i), 100079, "Depth", 1000, XFIO_FLOAT);
    SetAxis(grdItemD(h, i), nodes, J, K);
  }
  for (int s = 0; s < statics; ++s) {
    GrdItem* item = nullptr;
    grdAddStaticItem(h, &item);
    grdSetItemInfo(h, item, 100079, "Static", 1000, XFIO_FLOAT);
    SetAxis(item, nodes, J, K);
    grdSetStaticData(h, item, values.data());
  }
  xfioFile* f = nullptr;
  if (grdFileCreate(path.c_str(), h, &f) == XFIO_OK) {
    for (int step = 0; step < 2; ++step)
      for (int i = 1; i <= items; ++i) grdWriteItemTimeStep(h, f, 0.0, values.data());
    grdFileClose(h, &f);
  }
  grdHeaderDestroy(&h);
}

void WriteSeeds(const std::string& dir) {
  grdInitSystem();
  WriteGrid(dir + "/eq.grd2", 1, 0, false, 0);
  WriteGrid(dir + "/nodes.grd2", 2, 1, true, 0);
  WriteGrid(dir + "/bathymetry.grd2", 0, 3, false, 1);
}

void Walk(CTq2DOrthoGridData& grid) {
  double minimum = 0, maximum = 0;
  CTqArray2D<float>* values = grid.GetData(&minimum, &maximum);
  LONG J = 0, K = 0, unit = 0;
  float x0, y0, dx, dy;
  CString unitText;
  grid.GetXYAxisInfo(&J, &K, &unit, &unitText, &x0, &y0, &dx, &dy);
  if (!values) return;
  volatile float sum = 0;
  for (long k = 0; k < K; ++k)
    for (long j = 0; j < J; ++j) sum = sum + (*values)(j, k);
}

void Draw(CTq2DOrthoGridData& grid, const tqhost::SOptions& options) {
  const CTqArray2D<float>* values = grid.GetData(nullptr, nullptr);
  if (!values || !values->data) return;
  CTqRectangle area;
  grid.GetDataArea(&area);
  auto* overlay = new CTq2DOrthoGridOverlay;
  overlay->SetGridData(&grid);
  CTqPoint cell;
  tqhost::DrawLayer(area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p, cell); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  grdInitSystem();
  g_file = "/dev/shm/tq-grid-fuzz-" + std::to_string(getpid()) + ".grd2";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file};
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const tqhost::SOptions options = tqhost::OptionsFromBytes(data, size);
  CTq2DOrthoGridData grid;
  if (grid.ReadBathymetryData(g_file.c_str())) Draw(grid, options);
  Walk(grid);
  grid.ReadDynamicItem(g_file.c_str(), 1, 0);
  Walk(grid);
  if (grid.ReadDynamicItem(g_file.c_str(), 2, 1)) Draw(grid, options);
  Walk(grid);
  if (grid.ReadStaticItem(g_file.c_str(), 1)) Draw(grid, options);
  Walk(grid);
  return 0;
}
