// Writes mesh data files (".grdu") through xfio for the mesh tests and the
// fuzz seeds: the custom block and the nine static items, as a reader expects
// them, with knobs to make them wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace tqmesh {

struct GrduFile {
  std::vector<int32_t> block;  // empty: node count, element count, dimension (and layers, sigma layers)
  int dimension = 2;
  int layers = 0;
  int sigmaLayers = 0;
  int coordinateType = XFIO_DOUBLE;  // XFIO_FLOAT, XFIO_DOUBLE, or XFIO_INT32 for a wrong file
  float deleteValue = 1e-35f;
  std::string projection = "UTM-32";
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<int32_t> codes;
  std::vector<int32_t> nodesPerElement;
  std::vector<int32_t> connectivity;
  int32_t zItemType = 100079;
  int32_t zUnit = 1000;

  int Nodes() const { return static_cast<int>(x.size()); }
  int Elements() const { return static_cast<int>(nodesPerElement.size()); }
};

inline bool AddStaticItem(GrdHeader* h, const char* name, int32_t itemType, int32_t unit, int dataType,
                          int dimension, int n, const void* values) {
  GrdItem* item = nullptr;
  return grdAddStaticItem(h, &item) == 0 && grdSetItemInfo(h, item, itemType, name, unit, dataType) == 0 &&
         grdSetItemAxisMesh(item, 0, dimension, n) == 0 && grdSetStaticData(h, item, values) == 0;
}

inline bool WriteGrdu(const std::string& path, const GrduFile& m) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Mesh", "tq", 1, 0, 1, &h) != 0) return false;
  grdSetDeleteValFloat(h, m.deleteValue);
  if (!m.projection.empty()) grdSetGeoInfoUTMProj(h, m.projection.c_str(), 0.0, 0.0, 0.0);
  std::vector<int32_t> block = m.block;
  if (block.empty()) {
    block = {m.Nodes(), m.Elements(), m.dimension};
    if (m.dimension == 3) block.insert(block.end(), {m.layers, m.sigmaLayers});
  }
  grdAddCustomBlock(h, "Mesh", static_cast<int>(block.size()), block.data());
  const int d = m.dimension == 3 ? 3 : 2;
  const int n = m.Nodes(), e = m.Elements();
  std::vector<int32_t> ids(static_cast<size_t>(std::max(n, e)));
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i + 1);
  std::vector<float> xf(m.x.begin(), m.x.end()), yf(m.y.begin(), m.y.end());
  // Whole numbers only for a file of them: a coordinate that is not finite has none.
  std::vector<int32_t> xi, yi;
  if (m.coordinateType == XFIO_INT32) {
    xi.assign(m.x.begin(), m.x.end());
    yi.assign(m.y.begin(), m.y.end());
  }
  const void* xs = m.coordinateType == XFIO_FLOAT   ? static_cast<const void*>(xf.data())
                   : m.coordinateType == XFIO_INT32 ? static_cast<const void*>(xi.data())
                                                    : static_cast<const void*>(m.x.data());
  const void* ys = m.coordinateType == XFIO_FLOAT   ? static_cast<const void*>(yf.data())
                   : m.coordinateType == XFIO_INT32 ? static_cast<const void*>(yi.data())
                                                    : static_cast<const void*>(m.y.data());
  std::vector<int32_t> codes = m.codes;
  codes.resize(static_cast<size_t>(n), 0);
  std::vector<int32_t> types(static_cast<size_t>(e), 1);
  bool ok = AddStaticItem(h, "Node id", 999, 0, XFIO_INT32, d, n, ids.data()) &&
            AddStaticItem(h, "X", 100183, 1000, m.coordinateType, d, n, xs) &&
            AddStaticItem(h, "Y", 100183, 1000, m.coordinateType, d, n, ys) &&
            AddStaticItem(h, "Z", m.zItemType, m.zUnit, XFIO_FLOAT, d, n, m.z.data()) &&
            AddStaticItem(h, "Code", 100370, 0, XFIO_INT32, d, n, codes.data()) &&
            AddStaticItem(h, "Element id", 999, 0, XFIO_INT32, d, e, ids.data()) &&
            AddStaticItem(h, "Element type", 999, 0, XFIO_INT32, d, e, types.data()) &&
            AddStaticItem(h, "No of nodes", 999, 0, XFIO_INT32, d, e, m.nodesPerElement.data()) &&
            AddStaticItem(h, "Connectivity", 999, 0, XFIO_INT32, d, static_cast<int>(m.connectivity.size()),
                          m.connectivity.data());
  xfioFile* f = nullptr;
  ok = ok && grdFileCreate(path.c_str(), h, &f) == 0;
  if (f) grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return ok;
}

// Two triangles and a quadrangle over [0, 2] x [0, 1] with z = 10 x + y and code = node number.
inline GrduFile SmallGrdu() {
  GrduFile m;
  m.x = {0, 1, 1, 0, 2, 2};
  m.y = {0, 0, 1, 1, 0, 1};
  for (size_t i = 0; i < m.x.size(); ++i) {
    m.z.push_back(static_cast<float>(10 * m.x[i] + m.y[i]));
    m.codes.push_back(static_cast<int32_t>(i + 1));
  }
  m.nodesPerElement = {3, 3, 4};
  m.connectivity = {1, 2, 3, 1, 3, 4, 2, 5, 6, 3};
  return m;
}

// Two columns of three prisms over the triangles (0, 0), (1, 0), (1, 1) and
// (0, 0), (1, 1), (0, 1); four levels z = -3, -2, -1, 0 at every vertical,
// nodes vertical by vertical from the bed up, elements column by column.
inline GrduFile LayeredGrdu() {
  GrduFile m;
  m.dimension = 3;
  m.layers = 3;
  m.sigmaLayers = 3;
  const double px[4] = {0, 1, 1, 0}, py[4] = {0, 0, 1, 1};
  for (int v = 0; v < 4; ++v) {
    for (int level = 0; level < 4; ++level) {
      m.x.push_back(px[v]);
      m.y.push_back(py[v]);
      m.z.push_back(static_cast<float>(level - 3));
      m.codes.push_back(100 * (v + 1) + level);
    }
  }
  auto node = [](int v, int level) { return 4 * v + level + 1; };
  const int columns[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& c : columns) {
    for (int level = 0; level < 3; ++level) {
      m.nodesPerElement.push_back(6);
      for (int k = 0; k < 3; ++k) m.connectivity.push_back(node(c[k], level));
      for (int k = 0; k < 3; ++k) m.connectivity.push_back(node(c[k], level + 1));
    }
  }
  return m;
}

}  // namespace tqmesh
