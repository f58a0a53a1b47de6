/*
 * Loads and serves scalar values on a grid with constant spacing, taken from dynamic or static
 * file items or from a picture. The file readers install an empty array first, then fetch the
 * delete value and map projection, check that the item fits the grid, and only then read the
 * values and settle the range. Other methods place one grid inside another in cell index units, or
 * use a polygon scan to mark, overwrite or average cells. In all of these, cell centres lie at
 * whole indices and cell edges half an index away.
 */
#include "TqChart/grids/Tq2DOrthoGridData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/grids/TqGridFileAccess.h"
#include "TqChart/grids/TqPolygonScan.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqImage.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "suite/xfio/xfio.h"

namespace {

using tqgrid::FitsGrid;
using tqgrid::OpenFile;
using tqgrid::StaticItem;
using tqgrid::TimeStepCount;

const double kUnset = -1e-155;

// Calls cell(j, k) for every cell whose centre a scan-line fill of the polygon
// reaches, within [jLo, jHi) x [kLo, kHi). Rows are integer k; on each row the
// crossings are paired left to right, and columns run from ceil(left) to the
// right end truncated towards zero. A last crossing without a partner is ignored.
template <class F>
void ScanPolygon(const CTqPolygon& polygon, int jLo, int jHi, int kLo, int kHi, F cell) {
  const int n = polygon.GetCount();
  if (n < 1) return;
  double yMin = polygon[0].y, yMax = polygon[0].y;
  for (int i = 1; i < n; ++i) {
    yMin = std::min(yMin, polygon[i].y);
    yMax = std::max(yMax, polygon[i].y);
  }
  std::vector<double> xs;
  // Rounding outwards makes sure no row is missed: a polygon from y = 1.2 to 3.7 is scanned from
  // row 4 down to row 1, and rows 4 and 1 simply yield no crossings.
  for (int k = static_cast<int>(std::ceil(yMax)); k >= static_cast<int>(std::floor(yMin)); --k) {
    const double h = k;
    CollectScanCrossings(polygon, h, xs);
    if (k < kLo || k >= kHi) continue;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Crossings at 1.3 and 4.8 give first = 2 and last = 4, so columns 2, 3 and 4 are visited.
      const int first = static_cast<int>(std::ceil(xs[i]));
      const int last = static_cast<int>(xs[i + 1]);  // truncated towards zero
      // The lower limit is inclusive and the upper one exclusive. Cutting to it here lets the
      // callbacks write to the array without a check of their own.
      for (int j = std::max(first, jLo); j <= last && j < jHi; ++j) cell(j, k);
    }
  }
}

}  // namespace

// The delete value marks origin and spacing as not yet known. The member belongs to a base class,
// so it is already initialised when it is read here.
CTq2DOrthoGridData::CTq2DOrthoGridData()
    : m_x0(m_deleteValue), m_y0(m_deleteValue), m_dx(m_deleteValue), m_dy(m_deleteValue) {}

CTq2DOrthoGridData::CTq2DOrthoGridData(const CTq2DOrthoGridData& other)
    : CTq2DGridData(other), m_x0(other.m_x0), m_y0(other.m_y0), m_dx(other.m_dx), m_dy(other.m_dy) {}

CTq2DOrthoGridData& CTq2DOrthoGridData::operator=(const CTq2DOrthoGridData& other) {
  if (this == &other) return *this;
  CTq2DGridData::operator=(other);
  m_x0 = other.m_x0;
  m_y0 = other.m_y0;
  m_dx = other.m_dx;
  m_dy = other.m_dy;
  return *this;
}

CTq2DOrthoGridData::~CTq2DOrthoGridData() = default;

// Starts a read with an allocated array object, zero counts and an unset range. A reader that
// fails later leaves this empty grid behind, not the previous values.
void CTq2DOrthoGridData::_installEmptyValues() {
  _dealloc();
  m_values = new CTqArray2D<float>;
  m_jCount = 0;
  m_kCount = 0;
  m_maxValue = m_minValue = kUnset;
}

// Items count from 1 and time steps from 0. Returns 1 on success and 0 otherwise; once the file is
// open, a failure has already discarded the old values.
int CTq2DOrthoGridData::ReadDynamicItem(const char* path, int item, int timeStep) {
  OpenFile f(path);
  if (!f.ok()) return 0;
  grdEnablePlugin(f.header, f.file);
  _installEmptyValues();
  if (item < 1 || item > grdGetNoOfItems(f.header)) return 0;
  if (timeStep < 0 || timeStep >= TimeStepCount(f.header)) return 0;

  // Must be set before ZMinMax runs, which uses it to leave out missing values.
  m_deleteValue = grdGetDeleteValFloat(f.header);
  const char* projection = nullptr;
  grdGetGeoInfoUTMProj(f.header, &projection, &m_geoOriginX, &m_geoOriginY, &m_orientation);
  m_projection = projection ? projection : "";

  GrdItem* handle = grdItemD(f.header, item);
  // The conversion is chosen before axis, item info and data are read, so it is in force for the
  // whole read.
  grdSetItemUnitConversion(handle, GetUBGConversion() ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE, 0);
  int32_t unit = 0;
  const char* unitText = nullptr;
  int jCount = 0, kCount = 0;
  grdGetItemAxisEqD2(handle, &unit, &unitText, &jCount, &kCount, &m_x0, &m_y0, &m_dx, &m_dy);
  m_axisUnit = unit;
  m_axisUnitText = unitText ? unitText : "";
  int32_t itemType = 0, itemUnit = 0;
  grdGetItemInfo(handle, &itemType, nullptr, nullptr, &itemUnit, nullptr, nullptr);
  m_qtyItemType = itemType;
  m_qtyItemUnit = itemUnit;
  // The read below gets a bare pointer without a length, so the item has to be checked against the
  // grid and the array allocated first.
  if (!FitsGrid(handle, jCount, kCount) || !m_values->Create(jCount, kCount, 0, 0)) return 0;
  // The counts are stored only once the array exists, so they stay 0 after a failure; ZMinMax
  // needs them to find the cells.
  m_jCount = jCount;
  m_kCount = kCount;

  double time = 0.0;
  // Positions the file at the wanted step and item, which the read that follows depends on.
  grdFindItemDynamic(f.header, f.file, timeStep, item);
  grdReadItemTimeStep(f.header, f.file, &time, m_values->data);
  ZMinMax();
  return 1;
}

// Accepts two layouts: a file with a single dynamic item, whose values come from the dynamic
// block, or one with data type 1 and three items, whose values come from a static item. Counts,
// item type and unit are stored only after the values have been read.
int CTq2DOrthoGridData::ReadBathymetryData(const char* path) {
  OpenFile f(path);
  if (!f.ok()) return 0;
  _installEmptyValues();
  const int items = grdGetNoOfItems(f.header);
  const bool dynamicForm = items == 1;
  if (!dynamicForm && (grdGetDataType(f.header) != 1 || items != 3)) return 0;

  m_deleteValue = grdGetDeleteValFloat(f.header);
  const char* projection = nullptr;
  grdGetGeoInfoUTMProj(f.header, &projection, &m_geoOriginX, &m_geoOriginY, &m_orientation);
  m_projection = projection ? projection : "";

  // The geometry comes from dynamic item 1 in both forms.
  GrdItem* first = grdItemD(f.header, 1);
  const int conversion = GetUBGConversion() ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE;
  int32_t unit = 0;
  const char* unitText = nullptr;
  int jCount = 0, kCount = 0;
  grdGetItemAxisEqD2(first, &unit, &unitText, &jCount, &kCount, &m_x0, &m_y0, &m_dx, &m_dy);
  m_axisUnit = unit;
  grdSetItemUnitConversion(first, conversion, 0);
  m_axisUnitText = unitText ? unitText : "";
  // The file's range becomes the grid's only when the read succeeds.
  double minimum = kUnset, maximum = kUnset;
  // These limits belong to dynamic item 1, so they are used further down only when the values come
  // from that item too.
  grdGetItemStatsGlobal(first, &minimum, &maximum, nullptr);
  if (jCount <= 0 || kCount <= 0 || !m_values->Create(jCount, kCount, 0, 0)) return 0;

  int32_t itemType = 0, itemUnit = 0;
  if (dynamicForm) {
    grdSetItemUnitConversion(first, conversion, 0);
    grdGetItemInfo(first, &itemType, nullptr, nullptr, &itemUnit, nullptr, nullptr);
    if (!FitsGrid(first, jCount, kCount)) return 0;
    double time = 0.0;
    grdFindBlockDynamic(f.header, f.file);
    grdReadItemTimeStep(f.header, f.file, &time, m_values->data);
  } else {
    int error = 0;
    StaticItem s;
    s.item = grdStaticRead(f.file, &error);
    if (!s.item) return 0;
    GrdItem* handle = grdItemS(s.item);
    grdSetItemUnitConversion(handle, conversion, 0);
    grdGetItemInfo(handle, &itemType, nullptr, nullptr, &itemUnit, nullptr, nullptr);
    // The static item is a different item from the one that supplied the counts, so its size must
    // be compared with them before its data go into the array.
    if (!FitsGrid(handle, jCount, kCount)) return 0;
    grdStaticGetData(s.item, m_values->data);
  }
  m_qtyItemType = itemType;
  m_qtyItemUnit = itemUnit;
  m_jCount = jCount;
  m_kCount = kCount;
  // The single-item form takes over the range recorded in the file without a scan. The static form
  // has to scan, since the recorded range describes another item.
  if (dynamicForm) {
    m_minValue = minimum;
    m_maxValue = maximum;
  } else {
    ZMinMax();
  }
  return 1;
}

int CTq2DOrthoGridData::ReadStaticItem(const char* path, int staticItem) {
  OpenFile f(path);
  if (!f.ok()) return 0;
  _installEmptyValues();
  m_deleteValue = grdGetDeleteValFloat(f.header);
  const char* projection = nullptr;
  grdGetGeoInfoUTMProj(f.header, &projection, &m_geoOriginX, &m_geoOriginY, &m_orientation);
  m_projection = projection ? projection : "";

  if (grdFindItemStatic(f.header, f.file, staticItem) != XFIO_OK) return 0;
  int error = 0;
  StaticItem s;
  s.item = grdStaticRead(f.file, &error);
  if (!s.item) return 0;
  GrdItem* handle = grdItemS(s.item);
  // Only an equidistant two-dimensional axis can be described by one origin and one spacing per
  // direction; other axis types are refused.
  if (grdGetItemAxisType(handle) != XFIO_AXIS_EQ_D2) return 0;
  int32_t unit = 0;
  int jCount = 0, kCount = 0;
  grdGetItemAxisEqD2(handle, &unit, nullptr, &jCount, &kCount, &m_x0, &m_y0, &m_dx, &m_dy);
  m_axisUnit = unit;
  if (!m_values->Create(jCount, kCount, 0, 0)) return 0;
  grdSetItemUnitConversion(handle, GetUBGConversion() ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE, 0);
  int32_t itemType = 0, itemUnit = 0;
  grdGetItemInfo(handle, &itemType, nullptr, nullptr, &itemUnit, nullptr, nullptr);
  m_qtyItemType = itemType;
  m_qtyItemUnit = itemUnit;
  // The array was sized from the axis, so this check has to pass before the data are copied
  // without a length.
  if (!FitsGrid(handle, jCount, kCount)) return 0;
  grdStaticGetData(s.item, m_values->data);
  m_jCount = jCount;
  m_kCount = kCount;
  ZMinMax();
  return 1;
}

// Turns a picture into a grid of grey values from 0 to 255 with unit spacing and origin 0.
int CTq2DOrthoGridData::ReadBitmapData(const char* path) {
  CTqImage image;
  int converted = 0;
  try {
    // Loading and grey conversion are finished before the held array is released, so a picture
    // that cannot be read leaves the grid as it was.
    if (!image.LoadFile(path)) return 0;
    converted = image.ConvertToGrayScale();
  } catch (...) {  // decoder failures: a picture that cannot be read
    return 0;
  }
  if (!converted) return 0;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  _dealloc();
  m_values = new CTqArray2D<float>;
  m_jCount = width;
  m_kCount = height;
  m_x0 = m_y0 = 0.0f;
  m_dx = m_dy = 1.0f;
  // The range is the full span of a byte and not the span found in the picture, so pictures of
  // different brightness share one scale.
  m_minValue = 0.0;
  m_maxValue = 255.0;
  if (!m_values->Create(width, height, 0, 0)) {
    m_jCount = m_kCount = 0;
    return 0;
  }
  // Picture rows run downwards and grid rows upwards, so they are flipped: with a height of 4,
  // picture row 0 goes to k = 3 and row 3 to k = 0. After the grey conversion the low byte is
  // enough.
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      (*m_values)(x, height - 1 - y) = static_cast<float>(image.GetColorAt(x, y) & 0xFF);
  // Hands on the non-zero result of the grey conversion, so callers should test for non-zero and
  // not for 1.
  return converted;
}

void CTq2DOrthoGridData::GetDataArea(CTqRectangle* area) {
  // The area is in cell indices, not map units: 10 x 5 values cover -0.5 to 9.5 and -0.5 to 4.5.
  if (area) area->Set(-0.5, -0.5, m_jCount - 0.5, m_kCount - 0.5);
}

void CTq2DOrthoGridData::GetXYAxisInfo(LONG* jCount, LONG* kCount, LONG* axisUnit, CString* axisUnitText,
                                       float* x0, float* y0, float* dx, float* dy) const {
  GetXYAxisInfo(jCount, kCount, axisUnit, axisUnitText);
  if (x0) *x0 = m_x0;
  if (y0) *y0 = m_y0;
  if (dx) *dx = m_dx;
  if (dy) *dy = m_dy;
}

CTqArray2D<float>* CTq2DOrthoGridData::SwapContents(CTqArray2D<float>* values, LONG jCount, LONG kCount,
                                                    LONG axisUnit, float x0, float y0, float dx, float dy,
                                                    double maximum, double minimum) {
  const char* key = nullptr;
  // The unit text is looked up from the unit number so that the two agree; an unknown key leaves
  // it empty.
  qtyGetUnitKey(static_cast<int>(axisUnit), &key);
  m_axisUnitText = key ? key : "";
  // Counts, unit and geometry are replaced even when values is null. They must be set before
  // ZMinMax, which loops over the new counts.
  m_jCount = jCount;
  m_kCount = kCount;
  m_axisUnit = axisUnit;
  m_x0 = x0;
  m_y0 = y0;
  m_dx = dx;
  m_dy = dy;
  CTqArray2D<float>* previous = m_values;
  m_values = values;
  // Without an array there is nothing to scan, and the old range stays.
  if (!values) return previous;
  // Non-finite limits count as not given, which leads to a scan instead of a NaN in the range.
  if (!std::isfinite(maximum) || !std::isfinite(minimum)) maximum = minimum = kUnset;
  if (maximum == kUnset || minimum == kUnset) {
    ZMinMax();
  } else {
    m_maxValue = maximum;
    m_minValue = minimum;
  }
  _widenEqualRange();
  return previous;
}

void CTq2DOrthoGridData::GuessUTMZone(CString& projection) const {
  // Takes the x origin as a longitude, so it is meant for grids whose origin is geographic.
  projection = CTqMapProjection::LongitudeToUTMZone(m_geoOriginX);
}

// Converts a rectangle in the other grid's cell indices into this grid's. The offsets are counted
// in cells of the other grid, so they are subtracted before scaling. With spacings of 30 there and
// 10 here, the factor is 3, and an edge at 5 with an offset of 2 lands at (5 - 2) * 3 = 9.
CTqRectangle CTq2DOrthoGridData::GetNestedBoundingRect(const CTq2DOrthoGridData* other, float xOffset,
                                                       float yOffset, const CTqRectangle* rect) {
  CTqRectangle r;
  if (!other) return r;
  float left, right, bottom, top;
  if (rect) {
    left = float(rect->x0);
    right = float(rect->x1);
    bottom = float(rect->y0);
    top = float(rect->y1);
  } else {
    // Without a rectangle the whole other grid is meant, including the half cell outside its
    // outermost centres.
    left = bottom = -0.5f;
    right = float(other->m_jCount) - 0.5f;
    top = float(other->m_kCount) - 0.5f;
  }
  const float fx = other->m_dx / m_dx;
  const float fy = other->m_dy / m_dy;
  r.x0 = (left - xOffset) * fx;
  r.x1 = (right - xOffset) * fx;
  r.y0 = (bottom - yOffset) * fy;
  r.y1 = (top - yOffset) * fy;
  return r;
}

// Does the same conversion but derives the offsets itself, by expressing this grid's origin in the
// other grid's local system.
CTqRectangle CTq2DOrthoGridData::GetNestedBoundingRect(const CTq2DOrthoGridData* other,
                                                       const CTqRectangle* rect) {
  CTqRectangle r;
  if (!other) return r;
  double px = 0.0, py = 0.0;
  if (CTqMapProjection::IsType(12, other->m_projection)) {
    // For this projection type the origin is used as it stands, with no conversion to local
    // coordinates.
    px = m_geoOriginX;
    py = m_geoOriginY;
  } else {
    CString projection = other->m_projection;
    // The guess goes into a local copy, so the other grid keeps its own projection text.
    if (!CTqMapProjection::IsValid(projection)) other->GuessUTMZone(projection);
    const CTqCartography cartography(projection, other->m_geoOriginX, other->m_geoOriginY,
                                     other->m_orientation);
    cartography.Geo2Xy(m_geoOriginX, m_geoOriginY, &px, &py);
  }
  // Distances become cells of the other grid: px = 600 with a spacing of 30 gives 20. An edge at
  // 25 and a factor of 3 then end at (25 - 20) * 3 = 15.
  const double xOffset = px / other->m_dx;
  const double yOffset = py / other->m_dy;
  double left, right, bottom, top;
  if (rect) {
    left = float(rect->x0);
    right = float(rect->x1);
    bottom = float(rect->y0);
    top = float(rect->y1);
  } else {
    left = bottom = -0.5f;
    right = float(other->m_jCount) - 0.5f;
    top = float(other->m_kCount) - 0.5f;
  }
  const double fx = double(other->m_dx) / m_dx;
  const double fy = double(other->m_dy) / m_dy;
  r.x0 = (left - xOffset) * fx;
  r.x1 = (right - xOffset) * fx;
  r.y0 = (bottom - yOffset) * fy;
  r.y1 = (top - yOffset) * fy;
  return r;
}

// Passing the result back in combines several polygons, and a call with mark set to false cuts a
// hole into earlier marks. Without marks, an array shaped like the values is created and passes to
// the caller; null comes back when there are no values or the allocation fails.
CTqArray2D<bool>* CTq2DOrthoGridData::MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                                              CTqArray2D<bool>* marks) const {
  if (!marks) {
    if (!m_values) return nullptr;
    marks = new CTqArray2D<bool>;
    if (!marks->Create(m_values->size, m_values->size2, m_values->lowerBound, m_values->lowerBound2)) {
      delete marks;
      return nullptr;
    }
    // The new marks must start out false, because the scan writes only the cells it reaches.
    std::fill_n(marks->data, marks->count, false);
  }
  if (polygon && marks->data) {
    ScanPolygon(*polygon, marks->lowerBound, marks->upperBound, marks->lowerBound2, marks->upperBound2,
                [marks, mark](int j, int k) { (*marks)(j, k) = mark; });
  }
  return marks;
}

// Writes into the held array directly and leaves the stored range alone, so ZMinMax has to be run
// when the range should follow the new values.
void CTq2DOrthoGridData::AssignPointsInsidePolygon(CTqPolygon* polygon, float value) {
  if (!m_values || !m_values->data || !polygon) return;
  CTqArray2D<float>* values = m_values;
  ScanPolygon(*polygon, values->lowerBound, values->upperBound, values->lowerBound2, values->upperBound2,
              [values, value](int j, int k) { (*values)(j, k) = value; });
}

float CTq2DOrthoGridData::GetMeanValue(CTqPolygon* polygon) {
  // The temporary marks are deleted by _MeanOfMarked. It also accepts the null returned for a grid
  // without values, and the mean is then NaN.
  return _MeanOfMarked(MarkPointsInsidePolygon(polygon, true, nullptr));
}

// Height of a cell over its width: spacings of dx = 10 and dy = 20 give 2.
float CTq2DOrthoGridData::GetAspectRatio() { return m_dy / m_dx; }
