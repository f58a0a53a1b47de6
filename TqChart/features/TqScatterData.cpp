/*
 * Builds a list of valued points from a text file or from arrays. Both kinds of file are gathered
 * whole and then share _ReadLines, which drops repeated lines and lets _ParseLine convert the
 * values, extend the extremes and append the point. Each point is pushed together with one
 * wrapper, so both lists stay in step by index. Flat extremes are widened once, after the last
 * point.
 */
#include "TqScatterData.h"

#include <memory>
#include <string>

#include "TqChart/mapbase/TqPointConverter.h"
#include "TqEncrypt/TqFileProbe.h"
#include "TqPointFileText.h"

CTqScatterData::CTqScatterData() : CTqGeoReferencedData(), m_xyzAndText(0) {}

CTqScatterData::~CTqScatterData() { Empty(); }

int CTqScatterData::ReadXYZfromTextFile(const char* path) {
  CTqFileProbe probe(path);
  // Any probe answer but 1 leads to the encrypted read.
  return probe.IsASCII(1) == 1 ? ReadAscii(path) : ReadEncrypted(path);
}

void CTqScatterData::Empty() {
  // Wrappers go first, so none is left referring to a deleted point.
  for (CTqPointWrapper* wrapper : m_pointList) delete wrapper;
  for (CTqPoint* point : m_points) delete point;
  m_pointList.clear();
  m_points.clear();
  m_xyzAndText = 0;
}

CString CTqScatterData::GetFileName(int full) {
  return full ? m_fileName : tqpointfile::FileNameOf(m_fileName);
}

void CTqScatterData::SetData(const double* x, const double* y, const double* z, int count) {
  Empty();
  // A negative count turned into size_t would be huge and make reserve throw; taken as 0, it
  // leaves the object without points.
  m_points.reserve(count > 0 ? count : 0);
  m_pointList.reserve(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) {
    ScanMinMax(x[i], y[i], z[i]);
    auto* point = new CTqPoint(x[i], y[i]);
    m_points.push_back(point);
    m_pointList.push_back(new CTqPointWrapper(point, z[i]));
  }
  _WidenFlatExtremes(true);
}

int CTqScatterData::ReadAscii(const char* path) {
  // Opened first, so that a file that cannot be opened changes nothing.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), &std::fclose);
  if (!file) return 0;
  m_fileName = path;
  std::string text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, n);
  _ReadLines(text, false);
  return 1;
}

int CTqScatterData::ReadEncrypted(const char* path) {
  m_fileName = path;
  tqpointfile::CText text;
  if (!tqpointfile::ReadText(path, true, text)) return 0;
  _ReadLines(text.View(), true);
  return 1;
}

void CTqScatterData::_ReadLines(std::string_view text, bool skipMarked) {
  const std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(1.0));
  std::string_view previous = tqpointfile::kFirstPrevious;
  tqpointfile::ForEachLine(text, [&](std::string_view line) {
    if (skipMarked && line.find(tqpointfile::kSkipMarker) != std::string_view::npos) return;
    // Only neighbours are compared: A, B, A keeps all three lines. A marked line returns before it
    // becomes previous, so A, marked, A keeps one A.
    if (line == previous) return;
    previous = line;
    _ParseLine(line, *converter);
  });
  _WidenFlatExtremes(true);
}

namespace {
bool isSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// "1 2 3\r" ends with the token "3\r", which reads as 3 and gets a plain wrapper; "1,2,3" is a
// single token and makes no point.
int CTqScatterData::_ParseLine(std::string_view line, const CTqPointConverter& converter) {
  const char* p = line.data();
  const char* end = p + line.size();
  double values[3] = {0.0, 0.0, 0.0};
  for (double& value : values) {
    while (p < end && isSeparator(*p)) ++p;
    const char* token = p;
    while (p < end && !isSeparator(*p)) ++p;
    if (token == p) return 0;  // fewer than three tokens
    // The token's leading number; text after it is ignored, a token of words
    // makes no point (a header line is not the point 0, 0, 0).
    if (tqpointfile::ParseNumber(token, p, value) == token) return 0;
  }
  double x = values[0], y = values[1], z = values[2];
  // Converted before the scan, so the extremes are in the same coordinates as the stored points.
  converter.Convert(x, y, z);
  ScanMinMax(x, y, z);
  auto* point = new CTqPoint(x, y);
  m_points.push_back(point);
  if (p < end) {
    // The rest after the one separator that ended the third token, trimmed.
    CString text(std::string_view(p + 1, end - p - 1));
    text.Trim();
    m_pointList.push_back(new CTqPointTextWrapper(point, z, text));
    m_xyzAndText = 1;
  } else {
    m_pointList.push_back(new CTqPointWrapper(point, z));
  }
  return 1;
}
