/*
 * Reads lines of numbers into points and keeps their extremes in step with them.
 * ReadXYZfromTextFile clears the old points, loads the text and passes it with a point converter
 * to _ReadLines, which parses, converts and scans one line at a time. Later changes of projection
 * go through the ConvertGeometry overloads to _ConvertXY, which rewrites x and y in place and
 * leaves z and c alone.
 */
#include "TqXYZData.h"

#include <memory>
#include <string>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "TqChart/mapbase/TqPointConverter.h"
#include "TqEncrypt/TqFileProbe.h"
#include "TqPointFileText.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/qty/qty.h"

namespace {
// The units-library item of z values (bathymetry level).
constexpr int kZItem = 100079;
}  // namespace

CTqXYZData::CTqXYZData()
    : CTqGeoReferencedData(), m_columnCount(0), m_cMax(TQ_UNSET_EXTREME), m_cMin(TQ_UNSET_EXTREME) {}

CTqXYZData::~CTqXYZData() = default;

// The caller owns the returned converter; the reader below holds it in a unique_ptr.
CTqPointConverter* CTqXYZData::CreatePointConverter(double axisUnitFactor) {
  CTqPointConverter* converter = _NewPointConverter(axisUnitFactor);
  int userUnit = 0;
  qtyGetItemUserUnit(kZItem, &userUnit);
  converter->SetUnits(m_sourceUnitXY, m_sourceUnitZ, userUnit);
  return converter;
}

void CTqXYZData::Empty() {
  m_points.clear();
  // clear alone keeps the capacity, so this asks for the memory of a large file to be given back.
  m_points.shrink_to_fit();
  m_fileSample.clear();
}

CString CTqXYZData::GetFileName(int full) { return full ? m_fileName : tqpointfile::FileNameOf(m_fileName); }

void CTqXYZData::GetCextreme(double& min, double& max) {
  min = m_cMin;
  max = m_cMax;
}

int CTqXYZData::ReadXYZfromTextFile(const char* path) {
  Empty();
  // Each file decides its own column count.
  m_columnCount = 0;
  CTqFileProbe probe(path);
  // Stored before the text is loaded, so after a failed read GetFileName names the file that
  // failed, and the points are already gone.
  m_fileName = path;
  tqpointfile::CText text;
  if (!tqpointfile::ReadText(path, probe.IsASCII(1) != 1, text)) return 0;
  const std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(1.0));
  _ReadLines(text.View(), *converter);
  return 1;
}

void CTqXYZData::_ReadLines(std::string_view text, const CTqPointConverter& converter) {
  m_xMax = m_xMin = m_yMax = m_yMin = m_zMax = m_zMin = TQ_UNSET_EXTREME;
  m_cMax = m_cMin = TQ_UNSET_EXTREME;
  // The vector grows with the points found: a line feed promises no point.
  std::string_view previous = tqpointfile::kFirstPrevious;
  tqpointfile::ForEachLine(text, [&](std::string_view line) {
    if (line.find(tqpointfile::kSkipMarker) != std::string_view::npos) return;
    // Drops a repeat of the last line that gave a point. Lines that gave none do not update
    // previous, so two equal lines with such a line between them still give one point.
    if (line == previous) return;
    // A result of 0 leaves the decision to the next line; any other result holds for the rest of
    // the file.
    if (m_columnCount == 0) m_columnCount = tqpointfile::CountLeadingNumbers(line);
    if (m_fileSample.size() < kSampleLines) m_fileSample.emplace_back(line);

    const char* start = line.data();
    const char* end = start + line.size();
    double x = 0.0, y = 0.0, z = 0.0, c = -1.0;
    const char* afterX = tqpointfile::ParseNumber(start, end, x);
    // A line needs x and y to become a point; a missing z does not reject it.
    if (afterX == start) return;
    const char* afterY = tqpointfile::ParseNumber(afterX, end, y);
    if (afterY == afterX) return;
    const char* afterZ = tqpointfile::ParseNumber(afterY, end, z);
    // In a four-column file the line "1 2 3" gets c = 0, while in a three-column file c stays at
    // -1 for every point.
    if (m_columnCount == 4) {
      c = 0.0;  // nothing to parse reads as 0
      tqpointfile::ParseNumber(afterZ, end, c);
    }
    converter.Convert(x, y, z);
    // Scanned after the conversion, so the extremes are in the same coordinates and units as the
    // stored points.
    ScanMinMax(x, y, z);
    if (m_cMax == TQ_UNSET_EXTREME || c > m_cMax) m_cMax = c;
    if (m_cMin == TQ_UNSET_EXTREME || c < m_cMin) m_cMin = c;
    m_points.emplace_back(x, y, z, c);
    previous = line;
  });
  _WidenFlatExtremes(true);
}

void CTqXYZData::ConvertGeometry(const CString& source, const CString& target, EConvertType kind,
                                 double accuracy) {
  _ConvertGeometry(
      source, target, kind, accuracy, [this](const CTqDatumConverter* c) { ConvertGeometry(c); },
      [this](const CTqAreaReprojector* r) { ConvertGeometry(r); });
}

template <class Converter>
void CTqXYZData::_ConvertXY(const Converter& converter) {
  m_xMax = m_xMin = m_yMax = m_yMin = TQ_UNSET_EXTREME;
  // ScanMinMax also widens z, and the 0.0 passed below would pull z extremes of 5 to 9 down to 0
  // to 9. They are saved here and put back after the loop.
  const double zMin = m_zMin, zMax = m_zMax;
  for (CTqZCPoint& p : m_points) {
    // Overwrites the stored coordinates, so a second call starts from the converted values, not
    // from those of the file.
    converter.Convert(p.x, p.y);
    ScanMinMax(p.x, p.y, 0.0);
  }
  m_zMin = zMin;
  m_zMax = zMax;
  _WidenFlatExtremes(false);
}

void CTqXYZData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (reprojector) _ConvertXY(*reprojector);
}

void CTqXYZData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (converter) _ConvertXY(*converter);
}
