// Grid result files for the grid tests, written through the data-file library
// into a temporary folder (TQ_TEST_TMP when set, else /tmp).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace gridtest {

// Creates a folder of its own for each object and removes it with its contents on destruction, so
// it must outlive every use of the files in it.
class TempFolder {
 public:
  TempFolder() {
    const char* root = std::getenv("TQ_TEST_TMP");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/tqgrids-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure the path stays empty, which the destructor takes as nothing to remove.
    if (mkdtemp(buffer.data())) m_path = buffer.data();
  }
  ~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// One equidistant 2-D axis and its values.
struct GridItem {
  int J = 3, K = 2;
  float x0 = 0, y0 = 0, dx = 1, dy = 1;
  int axisType = XFIO_AXIS_EQ_D2;      // XFIO_AXIS_NEQ writes node coordinates instead
  std::vector<float> values;           // J x K, j fastest; empty: (k * J + j) + step * 100
  // Takes precedence over both values and valueType.
  std::vector<double> doubles;         // when given: a double item of these values, in every step
  // One more entry than cells: J + 1 along x and K + 1 along y.
  std::vector<double> xEdges, yEdges;  // node coordinates of XFIO_AXIS_NEQ; empty: 0, 1, 2, ...
  int valueType = XFIO_FLOAT;          // XFIO_DOUBLE stores the same values as doubles
  int32_t itemType = 100079, unit = 1000;
};

// The delete value of double items in the files written here.
constexpr double kDeleteDouble = -1e-255;

struct GridFile {
  int dataType = 0;
  float deleteValue = -1e-35f;
  const char* projection = "NON-UTM";
  double originX = 10, originY = 55, orientation = 0;
  int steps = 1;
  int timeAxis = XFIO_TIME_EQ;  // XFIO_TIME_NONE for a file without one
  // A default file thus holds one dynamic item of 3 x 2 cells.
  std::vector<GridItem> dynamicItems{GridItem{}};
  std::vector<GridItem> staticItems;
};

// Node-based axes take cell edges, not centres. Only the equidistant axis uses x0, y0, dx and dy,
// and only the uneven one uses the edge lists.
inline void SetAxis(GrdItem* item, const GridItem& g) {
  if (g.axisType == XFIO_AXIS_NEQ) {
    std::vector<double> x(g.J + 1), y(g.K + 1);
    for (int j = 0; j <= g.J; ++j) x[j] = j;
    for (int k = 0; k <= g.K; ++k) y[k] = k;
    if (!g.xEdges.empty()) x = g.xEdges;
    if (!g.yEdges.empty()) y = g.yEdges;
    grdSetItemAxisNeqD2(item, 1000, g.J, g.K, x.data(), y.data());
  } else if (g.axisType == XFIO_AXIS_CURVILINEAR_D2) {
    // One coordinate pair per node, j fastest: 3 x 2 cells need 4 * 3 = 12 pairs. The nodes form
    // unit squares, a regular grid stored as a curvilinear one.
    std::vector<double> x, y;
    for (int k = 0; k <= g.K; ++k)
      for (int j = 0; j <= g.J; ++j) {
        x.push_back(j);
        y.push_back(k);
      }
    grdSetItemAxisCurveLinearD2(item, 1000, g.J, g.K, x.data(), y.data());
  } else {
    grdSetItemAxisEqD2(item, 1000, g.J, g.K, g.x0, g.y0, g.dx, g.dy);
  }
}

inline std::vector<float> ValuesOf(const GridItem& g, int step) {
  // Given values repeat in every step; only generated ones change with time. With J = 3, cell (1,
  // 1) in step 2 holds 4 + 200 = 204.
  if (!g.values.empty()) return g.values;
  std::vector<float> v(static_cast<size_t>(g.J) * g.K);
  for (size_t e = 0; e < v.size(); ++e) v[e] = static_cast<float>(e) + 100.0f * step;
  return v;
}

// Describes all items in the header first, creates the file from it, then appends the time steps.
// ASSERT_EQ returns from this function only, so a caller goes on after a failure unless it checks
// for one.
inline void Write(const std::string& path, const GridFile& spec) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(2, "grid", "tests", 1, static_cast<int>(spec.dynamicItems.size()), 1, &h),
            XFIO_OK);
  grdSetDataType(h, spec.dataType);
  grdSetDeleteValFloat(h, spec.deleteValue);
  grdSetDeleteValDouble(h, kDeleteDouble);
  grdSetGeoInfoUTMProj(h, spec.projection, spec.originX, spec.originY, spec.orientation);
  if (spec.timeAxis == XFIO_TIME_EQ) grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0);
  for (size_t i = 0; i < spec.dynamicItems.size(); ++i) {
    // Item numbers start at 1 in the library, while the vector starts at 0.
    GrdItem* item = grdItemD(h, static_cast<int>(i) + 1);
    const GridItem& g = spec.dynamicItems[i];
    // The declared type must match the block handed over later, so the same choice between
    // doubles, valueType and float is made at each write.
    grdSetItemInfo(h, item, g.itemType, "Depth", g.unit, g.doubles.empty() ? g.valueType : XFIO_DOUBLE);
    SetAxis(item, g);
  }
  for (const GridItem& g : spec.staticItems) {
    GrdItem* item = nullptr;
    grdAddStaticItem(h, &item);
    grdSetItemInfo(h, item, g.itemType, "Static", g.unit, g.doubles.empty() ? g.valueType : XFIO_DOUBLE);
    SetAxis(item, g);
    // Static items have no time, so generated values are those of step 0.
    const std::vector<float> v = ValuesOf(g, 0);
    const std::vector<double> d(v.begin(), v.end());
    grdSetStaticData(h, item,
                     !g.doubles.empty()              ? static_cast<const void*>(g.doubles.data())
                     : g.valueType == XFIO_DOUBLE ? static_cast<const void*>(d.data())
                                                  : v.data());
  }
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK) << grdGetLastErrorText();
  // Without a time axis no dynamic values are written; the items exist in the header only.
  if (spec.timeAxis != XFIO_TIME_NONE) {
    // The write call gets no item number, so the order of calls identifies the block: all items of
    // one step, in header order, before the next step.
    for (int s = 0; s < spec.steps; ++s)
      for (const GridItem& g : spec.dynamicItems) {
        const std::vector<float> v = ValuesOf(g, s);
        // Holds the widened copy until the write below is done, as block may point into it.
        const std::vector<double> d(v.begin(), v.end());
        const void* block = !g.doubles.empty()              ? static_cast<const void*>(g.doubles.data())
                            : g.valueType == XFIO_DOUBLE ? static_cast<const void*>(d.data())
                                                         : v.data();
        ASSERT_EQ(grdWriteItemTimeStep(h, f, 0.0, block), XFIO_OK) << grdGetLastErrorText();
      }
  }
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
}

}  // namespace gridtest
