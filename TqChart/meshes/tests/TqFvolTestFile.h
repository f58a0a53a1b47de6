// Writes finite-volume results (".grdu" with dynamic items) through xfio for
// the finite-volume tests and the fuzz seeds.
#pragma once

#include <string>
#include <vector>

#include "TqGrduTestFile.h"

namespace tqmesh {

// The first time step fixes the layout: its item count and each item's value count go into the
// header. Later steps must match it, since their data is passed on without a length.
struct FvolResult {
  GrduFile mesh;
  // steps[t][i]: the values of dynamic item i + 1 at time step t.
  std::vector<std::vector<std::vector<float>>> steps;
  std::vector<int> itemTypes;  // per item; empty: 100079
  int timeAxis = 1;            // 1 equidistant, 3 equidistant calendar, other: none
  int yCoordinateType = 0;     // 0: that of x; another makes a file of mixed types
};

// Builds the header with its dynamic and static items, then creates the file from it and writes
// the steps. After the header exists, a failure clears ok, which skips the remaining checked calls
// but still reaches the cleanup at the end.
inline bool WriteFvolGrdu(const std::string& path, const FvolResult& r) {
  const GrduFile& m = r.mesh;
  grdInitSystem();
  const int items = r.steps.empty() ? 0 : static_cast<int>(r.steps[0].size());
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Result", "tq", 1, items, 1, &h) != 0) return false;
  grdSetDeleteValFloat(h, m.deleteValue);
  if (!m.projection.empty()) grdSetGeoInfoUTMProj(h, m.projection.c_str(), 0.0, 0.0, 0.0);
  if (r.timeAxis == 1) grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0);
  if (r.timeAxis == 3) grdSetEqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 600.0, 0);
  std::vector<int32_t> block = m.block;
  // An empty block is replaced by node count, element count and dimension, plus the two layer
  // counts in 3D.
  if (block.empty()) {
    block = {m.Nodes(), m.Elements(), m.dimension};
    if (m.dimension == 3) block.insert(block.end(), {m.layers, m.sigmaLayers});
  }
  grdAddCustomBlock(h, "Mesh", static_cast<int>(block.size()), block.data());
  const int d = m.dimension == 3 ? 3 : 2;
  const int n = m.Nodes(), e = m.Elements();
  bool ok = true;
  for (int i = 0; i < items; ++i) {
    GrdItem* item = grdItemD(h, i + 1);
    const int type = i < static_cast<int>(r.itemTypes.size()) ? r.itemTypes[static_cast<size_t>(i)] : 100079;
    // Taken from the item itself, so a test can give a count that differs from the element count.
    const int values = static_cast<int>(r.steps[0][static_cast<size_t>(i)].size());
    ok = ok && item && grdSetItemInfo(h, item, type, "Item", 1000, XFIO_FLOAT) == 0 &&
         grdSetItemAxisMesh(item, 0, d, values) == 0;
  }
  // One 1-based list serves both nodes and elements, hence the larger size: with 9 nodes and 4
  // elements it holds 1 to 9, and the elements use the first 4.
  std::vector<int32_t> ids(static_cast<size_t>(std::max(n, e)));
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  std::vector<float> xf(m.x.begin(), m.x.end()), yf(m.y.begin(), m.y.end());
  // Whole numbers only for a file of them: a coordinate that is not finite has none.
  std::vector<int32_t> xi, yi;
  if (m.coordinateType == XFIO_INT32 || r.yCoordinateType == XFIO_INT32) {
    xi.assign(m.x.begin(), m.x.end());
    yi.assign(m.y.begin(), m.y.end());
  }
  // The pointer returned must match the type passed beside it to AddStaticItem; types other than
  // float and int32 get the doubles.
  auto pick = [&](const std::vector<float>& f, const std::vector<int32_t>& k, const std::vector<double>& v,
                  int type) {
    return type == XFIO_FLOAT   ? static_cast<const void*>(f.data())
           : type == XFIO_INT32 ? static_cast<const void*>(k.data())
                                : static_cast<const void*>(v.data());
  };
  const int yType = r.yCoordinateType ? r.yCoordinateType : m.coordinateType;
  // Padded with zeros or cut to n, because the item is declared with n values whatever the caller
  // supplied.
  std::vector<int32_t> codes = m.codes;
  codes.resize(static_cast<size_t>(n), 0);
  std::vector<float> z = m.z;
  z.resize(static_cast<size_t>(n), 0.0f);
  std::vector<int32_t> types(static_cast<size_t>(e), 1);
  ok = ok && AddStaticItem(h, "Node id", 999, 0, XFIO_INT32, d, n, ids.data()) &&
       AddStaticItem(h, "X", 100183, 1000, m.coordinateType, d, n, pick(xf, xi, m.x, m.coordinateType)) &&
       AddStaticItem(h, "Y", 100183, 1000, yType, d, n, pick(yf, yi, m.y, yType)) &&
       AddStaticItem(h, "Z", 100079, 1000, XFIO_FLOAT, d, n, z.data()) &&
       AddStaticItem(h, "Code", 100370, 0, XFIO_INT32, d, n, codes.data()) &&
       AddStaticItem(h, "Element id", 999, 0, XFIO_INT32, d, e, ids.data()) &&
       AddStaticItem(h, "Element type", 999, 0, XFIO_INT32, d, e, types.data()) &&
       AddStaticItem(h, "No of nodes", 999, 0, XFIO_INT32, d, e, m.nodesPerElement.data()) &&
       AddStaticItem(h, "Connectivity", 999, 0, XFIO_INT32, d, static_cast<int>(m.connectivity.size()),
                     m.connectivity.data());
  xfioFile* f = nullptr;
  ok = ok && grdFileCreate(path.c_str(), h, &f) == 0;
  // The step index is passed as the time, and the flush comes once all items of the step are
  // written.
  for (size_t t = 0; ok && t < r.steps.size(); ++t) {
    for (const auto& values : r.steps[t])
      ok = ok && grdWriteItemTimeStep(h, f, static_cast<double>(t), values.data()) == 0;
    ok = ok && grdFileFlushTimeStep(h, f) == 0;
  }
  // f stays null when an earlier failure skipped the creation. Closing takes the header, so the
  // header is destroyed last.
  if (f) grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return ok;
}

}  // namespace tqmesh
