#include "TqSimpleRiverData.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "TqChart/mapbase/TqPointConverter.h"
#include "TqPointFileText.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/pset2004/pset2004.h"

// Each point number with the position of its point. Built only when every
// number is unique: then the point a lookup answers does not depend on the
// hint, and the index gives the same answers as the walk and the scan.
struct CTqSimpleRiverData::NumberIndex {
  std::unordered_map<long, POSITION> positions;
};

CTqSimpleRiverPoint::~CTqSimpleRiverPoint() = default;
CTqSimpleRiver::~CTqSimpleRiver() = default;

CTqSimpleRiverData::CTqSimpleRiverData() : CTqGeoReferencedData(), m_pointList(10), m_riverList(10) {}

CTqSimpleRiverData::~CTqSimpleRiverData() { Empty(); }

void CTqSimpleRiverData::ClearRiverList() {
  while (!m_riverList.IsEmpty()) {
    auto* river = static_cast<CTqSimpleRiver*>(m_riverList.RemoveHead());
    river->m_points.RemoveAll();
    delete river;
  }
}

void CTqSimpleRiverData::Empty() {
  ClearRiverList();
  while (!m_pointList.IsEmpty()) {
    auto* point = static_cast<CTqSimpleRiverPoint*>(m_pointList.RemoveHead());
    if (point->m_point) delete point->m_point->point;
    delete point->m_point;
    delete point;
  }
}

CString CTqSimpleRiverData::GetFileName(int full) {
  return full ? m_fileName : tqpointfile::FileNameOf(m_fileName);
}

CTqSimpleRiverPoint* CTqSimpleRiverData::GetPointListPointSlow(long number, POSITION& position) {
  position = m_pointList.GetHeadPosition();
  while (position) {
    auto* point = static_cast<CTqSimpleRiverPoint*>(m_pointList.GetNext(position));
    if (point->m_number == number) return point;
  }
  return nullptr;
}

CTqSimpleRiverPoint* CTqSimpleRiverData::GetPointListPointFast(long number, POSITION& position) {
  auto* start = position ? static_cast<CTqSimpleRiverPoint*>(m_pointList.GetAt(position)) : nullptr;
  if (start && start->m_number == number) return start;
  if (m_readIndex) {
    // The answer of the walk or of the scan; the position ends as after the
    // scan: at the node after the point found, null when no point has the number.
    const auto found = m_readIndex->positions.find(number);
    position = found == m_readIndex->positions.end() ? nullptr : found->second;
    return position ? static_cast<CTqSimpleRiverPoint*>(m_pointList.GetNext(position)) : nullptr;
  }
  if (!start) return GetPointListPointSlow(number, position);
  // Walk one node at a time towards the number, the walk position always
  // beyond the point last looked at; give up where the number is passed.
  const bool forward = number > start->m_number;
  POSITION walk = position;
  forward ? m_pointList.GetNext(walk) : m_pointList.GetPrev(walk);
  while (walk) {
    auto* point =
        static_cast<CTqSimpleRiverPoint*>(forward ? m_pointList.GetNext(walk) : m_pointList.GetPrev(walk));
    if (point->m_number == number) {
      position = walk;
      return point;
    }
    if (forward ? point->m_number > number : point->m_number < number) break;
  }
  return GetPointListPointSlow(number, position);
}

void CTqSimpleRiverData::_StartRead() {
  Empty();
  // Each read starts from unset extremes, so a second read does not keep the first's extent.
  SetDefaultMinMax();
  m_zMin = m_zMax = TQ_UNSET_EXTREME;
}

CTqSimpleRiverPoint* CTqSimpleRiverData::_AddPoint(int number, double x, double y,
                                                   const CTqPointConverter& converter) {
  converter.Convert(x, y);
  ScanMinMax(x, y, 0.0);
  auto* point = new CTqSimpleRiverPoint(number, new CTqPointWrapper(new CTqPoint(x, y), 0.0));
  m_pointList.AddTail(point);
  return point;
}

void CTqSimpleRiverData::_TakeProjection(const CString& projection) {
  if (projection.IsEmpty()) return;
  if (projection.CompareNoCase(CTqMapProjection::IDtoProjectionString(1)) == 0) return;
  SetSourceProjection(projection);
}

namespace {
// The loaded parameter file, closed when the read ends.
using PsetFile = std::unique_ptr<void, void (*)(void*)>;

// The pieces of text between separators; runs of separators count as one.
template <class F>
void forEachPiece(std::string_view text, char separator, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(separator, start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > start) f(text.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

double toDouble(std::string_view text) { return TqStrtodC(std::string(text).c_str(), nullptr); }
}  // namespace

int CTqSimpleRiverData::ReadRvlnwkfromFile(const char* path) {
  m_fileName = path;
  PsetFile file(psetLoadFile(path, 0), &psetClose);
  if (!file) return 0;
  _StartRead();
  void* target = psetTargetByNameNum(file.get(), "Riverline_Network_editor", 1);
  if (void* area = psetSectionByNameNum(target, "DATA_AREA", 1)) {
    // x0, x1, y0, y1 give the extent; the extremes come from the points instead.
    CString projection;
    if (psetGetNoKeywords(area) >= 5 && psetGetParam(area, "projection", projection, 1, 1))
      _TakeProjection(projection);
  }
  const std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(1.0));
  void* points = psetSectionByNameNum(target, "POINTS", 1);
  for (int k = 1;; ++k) {
    double x = 0.0, y = 0.0;
    if (!psetGetParam(points, "point", y, k, 3)) break;
    psetGetParam(points, "point", x, k, 2);
    const int number = psetGetInt(psetParamByNum(psetKeywordByNum(points, k), 1));
    _AddPoint(number, x, y, *converter);
  }
  void* branches = psetSectionByNameNum(target, "BRANCHES", 1);
  // Branches may list their points in any order: without the index every
  // number out of file order would cost a scan of the point list.
  NumberIndex index;
  index.positions.reserve(size_t(m_pointList.GetCount()));
  bool unique = true;
  for (POSITION p = m_pointList.GetHeadPosition(); p && unique;) {
    const POSITION at = p;
    unique = index.positions.emplace(static_cast<CTqSimpleRiverPoint*>(m_pointList.GetNext(p))->m_number, at)
                 .second;
  }
  struct IndexInUse {
    const NumberIndex*& slot;
    ~IndexInUse() { slot = nullptr; }
  } inUse{m_readIndex};
  if (unique) m_readIndex = &index;
  const int count = psetGetNoSections(branches);
  for (int i = 1; i <= count; ++i) {
    void* branch = psetSectionByNameNum(branches, "branch", i);
    if (!branch) continue;
    CString name;
    psetGetParam(branch, "definitions", name, 1, 1);
    auto* river = new CTqSimpleRiver(name);
    void* numbers = psetKeywordByNameNum(branch, "points", 1);
    POSITION hint = nullptr;
    for (int p = 1, n = psetGetNoParams(numbers); p <= n; ++p) {
      const long number = psetGetInt(psetParamByNum(numbers, p));
      if (CTqSimpleRiverPoint* point = GetPointListPointFast(number, hint)) river->m_points.AddTail(point);
    }
    m_riverList.AddTail(river);
  }
  _WidenFlatExtremes(true);
  return 1;
}

int CTqSimpleRiverData::ReadBasinmarkfromFile(const char* path) {
  m_fileName = path;
  PsetFile file(psetLoadFile(path, 0), &psetClose);
  if (!file) return 0;
  void* target = psetTargetByNameNum(file.get(), "Basinmark", 1);
  void* system =
      psetSectionByNameNum(psetSectionByNameNum(target, "MapConfigurationsPset", 1), "CoordinateSystem", 1);
  void* branches = psetSectionByNameNum(psetSectionByNameNum(target, "BM_River_Network", 1), "Branches", 1);
  // Both sections are looked for before the old network goes, so a file
  // without them leaves the network as it was.
  if (!system || !branches) return 0;
  _StartRead();
  CString projection;
  if (psetGetParam(system, "FeatureProjection", projection, 1, 1)) _TakeProjection(projection);
  const std::unique_ptr<CTqPointConverter> converter(CreatePointConverter(1.0));
  int count = 0;
  psetGetParam(branches, "NorhavenSEPsetListItemCount", count, 1, 1);
  int number = 0;
  for (int i = 0; i < count; ++i) {
    char sectionName[32];
    std::snprintf(sectionName, sizeof sectionName, "Branch_%d", i);
    void* branch = psetSectionByNameNum(branches, sectionName, 1);
    // A count beyond the branches the file holds ends the list.
    if (!branch) break;
    CString name, shape;
    psetGetParam(branch, "Name", name, 1, 1);
    psetGetParam(branch, "Shape", shape, 1, 1);
    auto* river = new CTqSimpleRiver(name);
    // "LINESTRING(x y, x y, ...)": eleven leading characters and the closing one go.
    const std::string_view text(shape.GetString(), shape.GetLength());
    if (text.size() > 12) {
      forEachPiece(text.substr(11, text.size() - 12), ',', [&](std::string_view vertex) {
        double xy[2] = {0.0, 0.0};
        int piece = 0;
        forEachPiece(vertex, ' ', [&](std::string_view value) {
          if (piece < 2) xy[piece++] = toDouble(value);
        });
        if (piece == 0) return;  // blanks only: no vertex
        river->m_points.AddTail(_AddPoint(++number, xy[0], xy[1], *converter));
      });
    }
    m_riverList.AddTail(river);
  }
  _WidenFlatExtremes(true);
  return 1;
}
