/*
 * Builds a base line from the axis of the file's first item and places one spatial point against
 * each base line point, using the values the reader currently holds. CreateGeometry comes first:
 * it stores the reader, fills three parallel point lists and hands over to UpdateData, which picks
 * SetDataDist or SetDataXY by the reader's line location. Both placing methods work from file
 * coordinates and then send the new points through the conversions recorded so far, so a later
 * update matches the base line as shown. ConvertGeometry moves the lines already built and, for
 * datum conversions, extends that record.
 */
#include "TqMapProfileData.h"

#include <algorithm>

#include "TqChart/mapbase/TqUnitConverter.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"

CTqMapProfileData::CTqMapProfileData()
    : CTqGeoReferencedData(), m_reader(nullptr), m_distScaleFactor(1.0), m_axisUnit(0) {}

CTqMapProfileData::CTqMapProfileData(const CTqMapProfileData& other) = default;
CTqMapProfileData& CTqMapProfileData::operator=(const CTqMapProfileData& other) = default;
CTqMapProfileData::~CTqMapProfileData() = default;

CString CTqMapProfileData::GetFileName() { return m_reader ? m_reader->GetFileName() : CString(); }

void CTqMapProfileData::CreateGeometry(const CTqMapProfileGrdReader& reader) {
  if (!reader.GetHeader() || !reader.GetFile()) return;
  // The pointer refers to the caller's object, so the reader has to outlive these data and their
  // copies.
  m_reader = const_cast<CTqMapProfileGrdReader*>(&reader);
  CString projection;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  reader.GetGeoInfoA(projection, longitude, latitude, orientation);
  SetGeoOrigin(projection, longitude, latitude, orientation);
  SetSourceProjection(projection);
  const CTqCartography frame(projection, longitude, latitude, orientation);

  std::vector<CTqPoint> points;
  GrdItem* item = grdItemD(reader.GetHeader(), 1);
  int32_t unit = 0;
  const char* unitText = nullptr;
  int n = 0;
  switch (grdGetItemAxisType(item)) {
    case XFIO_AXIS_EQ_D1: {
      float x0 = 0.0f, dx = 0.0f;
      if (grdGetItemAxisEqD1(item, &unit, &unitText, &n, &x0, &dx) != 0) break;
      m_axisUnit = unit;
      for (int i = 0; i < n; ++i) {
        // Axis positions run along local y at local x 0 of the file's frame: with x0 = 100 and dx
        // = 50 the third point (i = 2) has s = 200.
        const float s = static_cast<float>(i) * dx + x0;
        CTqPoint p;
        frame.Xy2Proj(0.0, s, &p.x, &p.y);
        points.push_back(p);
      }
      break;
    }
    case XFIO_AXIS_NEQ: {
      const float* xyz = nullptr;
      if (grdGetItemAxisNeqD1(item, &unit, &unitText, &n, &xyz) != 0 || !xyz) break;
      m_axisUnit = unit;
      // Listed points come as triples whose first two numbers are taken directly as projection
      // coordinates, without the frame; the third is not used.
      for (int i = 0; i < n; ++i) points.emplace_back(xyz[3 * i], xyz[3 * i + 1]);
      break;
    }
    default:
      break;
  }
  // The three lists grow together and keep equal lengths, because SetDataDist indexes
  // m_sourcePoints by spatial line position. The source copy stays unconverted while m_baseline
  // follows each conversion.
  for (const CTqPoint& p : points) {
    ScanMinMax(p.x, p.y, TQ_UNSET_EXTREME);
    m_sourcePoints.push_back(p);
    m_baseline.push_back(p);
    m_spatialLine.emplace_back();
  }
  if (unitText) m_axisUnitText = unitText;
  UpdateData(reader);
}

void CTqMapProfileData::UpdateData(const CTqMapProfileGrdReader& reader) {
  switch (reader.GetLineLocation()) {
    case CTqMapProfileGrdReader::E_LINE_DISTANCE:
      SetDataDist(reader);
      break;
    case CTqMapProfileGrdReader::E_LINE_XY:
      SetDataXY(reader);
      break;
    default:
      break;
  }
}

namespace {
// The element count of selected item k that a line of n points can use.
size_t usableCount(const CTqMapProfileGrdReader& reader, size_t k, size_t n) {
  // The smaller count keeps reads inside the item's array and writes inside the line: an item of
  // 80 elements on a line of 100 points gives 80.
  return std::min<size_t>(reader.GetItemSize((*reader.GetItemNo())[k]), n);
}
}  // namespace

void CTqMapProfileData::_SetValues(const CTqMapProfileGrdReader& reader, size_t first) {
  const std::vector<float*>& data = *reader.GetItemData();
  const float missing = reader.GetDeleteValueFloat();
  const double missingDouble = reader.GetDeleteValueDouble();
  // A selection that ends before first + 2 leaves the remaining values of the points as they were.
  for (size_t v = 0; v < 3 && first + v < data.size(); ++v) {
    const size_t n = usableCount(reader, first + v, m_spatialLine.size());
    for (size_t k = 0; k < n; ++k) {
      const float g = data[first + v][k];
      double& value = v == 0 ? m_spatialLine[k].value1 : v == 1 ? m_spatialLine[k].value2 : m_spatialLine[k].value3;
      // The marker is swapped rather than widened, since a float delete value cast to double need
      // not equal the double delete value that the drawing code compares with.
      value = g == missing ? missingDouble : static_cast<double>(g);
    }
  }
}

void CTqMapProfileData::_ToShownProjection(const CTqMapProfileGrdReader& reader, size_t count) {
  CString projection, origin;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  reader.GetGeoInfoA(projection, longitude, latitude, orientation);
  GetGeoInfoA(&origin, nullptr, nullptr, nullptr);
  const CTqDatumConverter toOrigin(projection, origin);
  const double missing = reader.GetDeleteValueDouble();
  for (size_t k = 0; k < count; ++k) {
    CTqSpatialLinePoint& p = m_spatialLine[k];
    // Converting a marker would turn it into an ordinary-looking position, so points without one
    // are passed over.
    if (p.x == missing || p.y == missing) continue;
    toOrigin.Convert(p.x, p.y);
    m_shownConversion.Convert(p.x, p.y);
  }
}

void CTqMapProfileData::SetDataDist(const CTqMapProfileGrdReader& reader) {
  const std::vector<float*>& data = *reader.GetItemData();
  if (data.empty()) return;
  const int item = (*reader.GetItemNo())[0];
  const CTqUnitConverter units(reader.GetQtyItemUserUnit(item), reader.GetQtyItemProjUnit(item));
  CString projection;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  reader.GetGeoInfoA(projection, longitude, latitude, orientation);
  const CTqCartography frame(projection, longitude, latitude, orientation);
  const float missing = reader.GetDeleteValueFloat();
  const double missingDouble = reader.GetDeleteValueDouble();
  const size_t n = usableCount(reader, 0, m_spatialLine.size());
  for (size_t k = 0; k < n; ++k) {
    const float g = data[0][k];
    CTqSpatialLinePoint& p = m_spatialLine[k];
    if (g == missing) {
      p.x = p.y = missingDouble;
      continue;
    }
    double d = g;
    units.Convert(d);
    d = static_cast<float>(d);
    double X = 0.0, Y = 0.0;
    // Starting from the unconverted source point makes a repeated update replace the position
    // instead of adding to it. Distances count towards negative local x: with X = 0, d = 30 and a
    // scale factor of 2 the point goes to local x -60, Y unchanged.
    frame.Proj2Xy(m_sourcePoints[k].x, m_sourcePoints[k].y, &X, &Y);
    frame.Xy2Proj(X - d * m_distScaleFactor, Y, &p.x, &p.y);
  }
  // Points beyond the item keep what they held; only those just placed move.
  _ToShownProjection(reader, n);
  _SetValues(reader, 1);
}

void CTqMapProfileData::SetDataXY(const CTqMapProfileGrdReader& reader) {
  const std::vector<float*>& data = *reader.GetItemData();
  if (data.size() < 2) return;
  const float missing = reader.GetDeleteValueFloat();
  const double missingDouble = reader.GetDeleteValueDouble();
  // Points that only one of the two items reaches keep what they held.
  const size_t n = std::min(usableCount(reader, 0, m_spatialLine.size()), usableCount(reader, 1, m_spatialLine.size()));
  // Each axis has its own item and so its own unit conversion. A point missing in just one of them
  // keeps a marker there, which is enough for _ToShownProjection to skip it.
  for (int axis = 0; axis < 2; ++axis) {
    const int item = (*reader.GetItemNo())[axis];
    const CTqUnitConverter units(reader.GetQtyItemUserUnit(item), reader.GetQtyItemProjUnit(item));
    for (size_t k = 0; k < n; ++k) {
      const float g = data[axis][k];
      double value = missingDouble;
      if (g != missing) {
        value = g;
        units.Convert(value);
        value = static_cast<float>(value);
      }
      (axis == 0 ? m_spatialLine[k].x : m_spatialLine[k].y) = value;
    }
  }
  _SetValues(reader, 2);
  _ToShownProjection(reader, n);
}

void CTqMapProfileData::ConvertGeometry(const CString& source, const CString& target, EConvertType kind,
                                        double accuracy) {
  _ConvertGeometry(
      source, target, kind, accuracy, [this](const CTqDatumConverter* c) { ConvertGeometry(c); },
      [&](const CTqAreaReprojector* r) {
        ConvertGeometry(r);
        // The reprojector approximates this conversion: later values follow it exactly.
        m_shownConversion.AddToBack(CTqDatumConverter(source, target));
      });
}

template <class Converter>
void CTqMapProfileData::_Convert(const Converter& converter) {
  // The extent is reset and rebuilt from the converted base line alone; spatial points do not
  // widen it.
  SetDefaultMinMax();
  for (CTqPoint& p : m_baseline) {
    converter.Convert(p.x, p.y);
    ScanMinMax(p.x, p.y, TQ_UNSET_EXTREME);
  }
  const double missing = m_reader ? m_reader->GetDeleteValueDouble() : -1e-255;
  for (CTqSpatialLinePoint& p : m_spatialLine) {
    if (p.x == missing || p.y == missing) continue;
    converter.Convert(p.x, p.y);
  }
}

void CTqMapProfileData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (reprojector) _Convert(*reprojector);
}

void CTqMapProfileData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!converter) return;
  _Convert(*converter);
  // Recorded so that positions placed by the next UpdateData go through the same conversion;
  // without it they would land in the former projection.
  m_shownConversion.AddToBack(*converter);
}
