// File reading of CTq2DCurveGridData: grid data files with equidistant,
// uneven or curvilinear 2-D axes, and the plain text curvilinear grid format.
//
// A data-file reader that fails after its file opened leaves empty arrays
// with counts 0, so nothing reads past them. The text reader parses into
// its own arrays first and changes the grid only when the whole file matched
// its counts; a malformed, truncated or miscounted file leaves the grid as it was.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/TqGridFileAccess.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/xfio/xfio.h"

namespace {

const double kUnset = -1e-155;
// Node and cell counts the arrays can index with int.
const long long kMaxNodes = std::numeric_limits<int>::max() / 2;

// Grids whose node count fits the int-indexed arrays.
bool CountsFit(long long nj, long long nk) {
  return nj >= 0 && nk >= 0 && nj < kMaxNodes && nk < kMaxNodes && (nj + 1) * (nk + 1) <= kMaxNodes;
}

// Numbers of a text line in the "C" locale, whatever the process locale.
class CLineParser {
 public:
  // An integer as "%i" reads it (decimal, octal with 0, hex with 0x), in int range.
  bool Int(const char*& p, long long& out) const {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 0);
    if (end == p || errno == ERANGE || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
      return false;
    out = v;
    p = end;
    return true;
  }
  bool Double(const char*& p, double& out) const {
    char* end = nullptr;
    out = TqStrtodC(p, &end);
    if (end == p) return false;
    p = end;
    return true;
  }
};

// Lines of at most 4095 characters; a longer one is refused rather than split.
class CTextLines {
 public:
  explicit CTextLines(const char* path) : m_file(path ? std::fopen(path, "r") : nullptr) {}
  ~CTextLines() {
    if (m_file) std::fclose(m_file);
  }
  CTextLines(const CTextLines&) = delete;
  CTextLines& operator=(const CTextLines&) = delete;
  bool open() const { return m_file != nullptr; }
  // False at the end of the file or on a line too long for the buffer.
  bool Next() {
    if (!std::fgets(m_line, sizeof m_line, m_file)) return false;
    const size_t n = std::strlen(m_line);
    if (n + 1 == sizeof m_line && m_line[n - 1] != '\n' && !std::feof(m_file)) return false;
    return true;
  }
  const char* line() const { return m_line; }

 private:
  std::FILE* m_file;
  char m_line[4096];
};

}  // namespace

void CTq2DCurveGridData::_installEmpty() {
  CTq2DGridData::_dealloc();
  _dealloc();
  m_values = new CTqArray2D<float>;
  m_geometry = new CTqArray2D<CTqPoint>;
  m_jCount = m_kCount = 0;
  m_xMax = m_xMin = m_yMax = m_yMin = kUnset;
}

bool CTq2DCurveGridData::_ReadAxis(GrdItem* item) {
  int32_t unit = 0;
  const char* unitText = nullptr;
  int J = 0, K = 0;
  const int type = grdGetItemAxisType(item);
  auto sized = [&]() { return J > 0 && K > 0 && CountsFit(J, K) && m_geometry->Create(J + 1, K + 1, 0, 0); };
  switch (type) {
    case XFIO_AXIS_EQ_D2: {
      float x0 = 0, y0 = 0, dx = 0, dy = 0;
      if (grdGetItemAxisEqD2(item, &unit, &unitText, &J, &K, &x0, &y0, &dx, &dy) != XFIO_OK || !sized())
        return false;
      if (m_mapProjCoords) {
        const CTqCartography cartography(m_projection, m_geoOriginX, m_geoOriginY, m_orientation);
        for (int k = 0; k <= K; ++k)
          for (int j = 0; j <= J; ++j) {
            CTqPoint& p = (*m_geometry)(j, k);
            cartography.Xy2Proj((j - 0.5) * double(dx), (k - 0.5) * double(dy), &p.x, &p.y);
          }
      } else {
        for (int k = 0; k <= K; ++k)
          for (int j = 0; j <= J; ++j) {
            CTqPoint& p = (*m_geometry)(j, k);
            p.x = float(float(j) * dx);
            p.y = float(float(k) * dy);
          }
      }
      break;
    }
    case XFIO_AXIS_NEQ: {
      const double* x = nullptr;
      const double* y = nullptr;
      if (grdGetItemAxisNeqD2(item, &unit, &unitText, &J, &K, &x, &y) != XFIO_OK || !x || !y || !sized())
        return false;
      for (int k = 0; k <= K; ++k)
        for (int j = 0; j <= J; ++j) (*m_geometry)(j, k) = CTqPoint(x[j], y[k]);
      break;
    }
    case XFIO_AXIS_CURVILINEAR_D2: {
      const double* x = nullptr;
      const double* y = nullptr;
      if (grdGetItemAxisCurveLinearD2(item, &unit, &unitText, &J, &K, &x, &y) != XFIO_OK || !x || !y ||
          !sized())
        return false;
      for (int k = 0; k <= K; ++k)
        for (int j = 0; j <= J; ++j) {
          const size_t e = size_t(k) * size_t(J + 1) + size_t(j);
          (*m_geometry)(j, k) = CTqPoint(x[e], y[e]);
        }
      break;
    }
    default:
      return false;
  }
  m_axisUnit = unit;
  m_axisUnitText = unitText ? unitText : "";
  m_jCount = J;
  m_kCount = K;
  return true;
}

int CTq2DCurveGridData::_ReadFile(EReader reader, const char* path, int item, int timeStep) {
  tqgrid::OpenFile f(path);
  if (!f.ok()) {
    if (reader == eBathymetry || reader == eDynamic) FillBoundary();
    return 0;
  }
  if (reader != eBathymetry) grdEnablePlugin(f.header, f.file);
  const int conversion = GetUBGConversion() ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE;
  const int items = grdGetNoOfItems(f.header);

  if (reader == eUpdate) {
    // New values on the geometry held; the counts stay those of the geometry.
    CTq2DGridData::_dealloc();
    m_values = new CTqArray2D<float>;
    if (item < 1 || item > items || timeStep < 0 || timeStep >= tqgrid::TimeStepCount(f.header)) return 0;
    GrdItem* handle = grdItemD(f.header, item);
    if (!handle || !tqgrid::FitsGrid(handle, m_jCount, m_kCount) ||
        !m_values->Create(int(m_jCount), int(m_kCount), 0, 0))
      return 0;
    double time = 0.0;
    grdFindItemDynamic(f.header, f.file, timeStep, item);
    if (grdReadItemTimeStep(f.header, f.file, &time, m_values->data) != XFIO_OK) {
      CTq2DGridData::_dealloc();
      m_values = new CTqArray2D<float>;
      return 0;
    }
    ZMinMax();
    return 1;
  }

  _installEmpty();
  // Every failure from here on leaves the empty arrays with counts 0.
  const bool oneItem = items == 1;
  if (reader == eBathymetry && !oneItem && (grdGetDataType(f.header) != 1 || items != 3)) return 0;
  if (reader == eDynamic) {
    if (item < 1 || item > items) return 0;
    if (timeStep < 0 || timeStep >= tqgrid::TimeStepCount(f.header)) return 0;
  }
  m_deleteValue = grdGetDeleteValFloat(f.header);
  const char* projection = nullptr;
  grdGetGeoInfoUTMProj(f.header, &projection, &m_geoOriginX, &m_geoOriginY, &m_orientation);
  m_projection = projection ? projection : "";

  // The readers other than the update come in the order of the shared item kinds.
  static_assert(int(tqgrid::EItemRead::Bathymetry) == eBathymetry &&
                int(tqgrid::EItemRead::Dynamic) == eDynamic && int(tqgrid::EItemRead::Static) == eStatic);
  const auto read = static_cast<tqgrid::EItemRead>(reader);
  tqgrid::StaticItem s;
  GrdItem* handle = tqgrid::SelectItem(f, s, read, item, conversion);
  if (!handle || !_ReadAxis(handle)) {
    _installEmpty();
    return 0;
  }
  tqgrid::SItemValues info;
  const bool ok = tqgrid::ReadValues(f, s, handle, read, oneItem, item, timeStep, conversion, m_jCount,
                                     m_kCount, *m_values, info, &m_minValue, &m_maxValue);
  if (!ok) {
    _installEmpty();
    return 0;
  }
  m_qtyItemType = info.itemType;
  m_qtyItemUnit = info.itemUnit;
  XYMinMax();
  if (!(reader == eBathymetry && oneItem)) ZMinMax();
  FillBoundary();
  return 1;
}

int CTq2DCurveGridData::ReadBathymetryData(const char* path) { return _ReadFile(eBathymetry, path, 1, 0); }

int CTq2DCurveGridData::ReadDynamicItem(const char* path, int item, int timeStep) {
  return _ReadFile(eDynamic, path, item, timeStep);
}

int CTq2DCurveGridData::ReadStaticItem(const char* path, int item) {
  return _ReadFile(eStatic, path, item, 0);
}

int CTq2DCurveGridData::UpdateDynamicItem(const char* path, int item, int timeStep) {
  return _ReadFile(eUpdate, path, item, timeStep);
}

int CTq2DCurveGridData::ReadBathymetryDataFromAscii(const char* path) {
  CTextLines lines(path);
  if (!lines.open()) return 0;
  const CLineParser parse;
  long long a = 0, b = 0, nk = 0, nj = 0, number = 0;
  // Line 1: one integer; line 2: two integers, then nk and nj; lines 3 and 4: not used.
  if (!lines.Next()) return 0;
  const char* p = lines.line();
  if (!parse.Int(p, a)) return 0;
  if (!lines.Next()) return 0;
  p = lines.line();
  if (!parse.Int(p, a) || !parse.Int(p, b) || !parse.Int(p, nk) || !parse.Int(p, nj)) return 0;
  if (!CountsFit(nj, nk)) return 0;
  if (!lines.Next() || !lines.Next()) return 0;

  // Node (j, k) for j outer and k inner; the arrays grow with the lines read,
  // so a count larger than the file asks for no memory it does not fill.
  std::vector<CTqPoint> nodes;
  double xMin = kUnset, xMax = kUnset, yMin = kUnset, yMax = kUnset;
  bool first = true;
  const long long nodeCount = (nj + 1) * (nk + 1);
  for (long long i = 0; i < nodeCount; ++i) {
    if (!lines.Next()) return 0;
    p = lines.line();
    double x = 0.0, y = 0.0;
    if (!parse.Int(p, number) || !parse.Double(p, x) || !parse.Double(p, y)) return 0;
    nodes.emplace_back(x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (first) {
      xMin = xMax = x;
      yMin = yMax = y;
      first = false;
    } else {
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
    }
  }
  if (!lines.Next()) return 0;
  std::vector<float> cells;
  double zMin = kUnset, zMax = kUnset;
  const long long cellCount = nj * nk;
  for (long long i = 0; i < cellCount; ++i) {
    if (!lines.Next()) return 0;
    p = lines.line();
    double x = 0.0, y = 0.0, v = 0.0;
    if (!parse.Int(p, number) || !parse.Double(p, x) || !parse.Double(p, y) || !parse.Double(p, v)) return 0;
    const float value = static_cast<float>(v);
    cells.push_back(value);
    if (i == 0) {
      zMin = zMax = value;
    } else {
      zMin = std::min<double>(zMin, value);
      zMax = std::max<double>(zMax, value);
    }
  }
  // Lines after the cells are not read.

  auto values = std::make_unique<CTqArray2D<float>>();
  auto geometry = std::make_unique<CTqArray2D<CTqPoint>>();
  if (!values->Create(int(nj), int(nk), 0, 0) || !geometry->Create(int(nj + 1), int(nk + 1), 0, 0)) return 0;
  // The file lists j outer, k inner; the arrays hold j fastest.
  for (long long j = 0; j <= nj; ++j)
    for (long long k = 0; k <= nk; ++k) (*geometry)(int(j), int(k)) = nodes[size_t(j * (nk + 1) + k)];
  for (long long j = 0; j < nj; ++j)
    for (long long k = 0; k < nk; ++k) (*values)(int(j), int(k)) = cells[size_t(j * nk + k)];

  CTq2DGridData::_dealloc();
  _dealloc();
  m_values = values.release();
  m_geometry = geometry.release();
  m_jCount = LONG(nj);
  m_kCount = LONG(nk);
  m_xMin = xMin;
  m_xMax = xMax;
  m_yMin = yMin;
  m_yMax = yMax;
  m_minValue = zMin;
  m_maxValue = zMax;
  if (m_minValue == m_maxValue) {
    // No cells at all: the range of an unset pair widened.
    if (m_minValue == kUnset) m_minValue = m_maxValue = 0.0;
    m_minValue -= 0.5;
    m_maxValue += 0.5;
  }
  FillBoundary();
  m_qtyItemType = 100079;
  m_qtyItemUnit = 1000;
  return 1;
}
