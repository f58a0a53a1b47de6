#include "TqSimpleRiverData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TqChart/mapbase/TqPointConverter.h"
#include "TqPointFileText.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/pset2004/pset2004.h"

// Where each point number stands in the point list, so that a lookup answers
// as the walk and the scan of GetPointListPointFast would, whether or not
// numbers repeat, without walking the list: a hash look-up and two searches of
// log n steps. The walk from a point towards a larger number answers the next
// place of that number only when no larger number lies before it (towards a
// smaller number the previous place, with no smaller number between); else the
// scan answers the first place. So the index keeps each number's places in
// file order, and the least and greatest number over any run of places.
class CTqSimpleRiverData::NumberIndex {
 public:
  explicit NumberIndex(CObList& list);
  // Whether position is null or the one the last lookup left: a position
  // from elsewhere is left to the walk, which finds its place itself.
  bool Knows(POSITION position) const {
    return !position || (m_last >= 0 && position == m_nodes[size_t(m_last)]);
  }
  // GetPointListPointFast's answer and position for a position it Knows.
  CTqSimpleRiverPoint* Find(long number, POSITION& position);

 private:
  // The point at place, with the position set to node (the last one known).
  CTqSimpleRiverPoint* _Answer(int place, int node, POSITION& position);
  // The least and greatest number at places [begin, end).
  std::pair<int, int> _Range(int begin, int end) const;

  std::vector<POSITION> m_nodes;               // by place in the list
  std::vector<CTqSimpleRiverPoint*> m_points;  // by place
  std::vector<int> m_numbers;                  // by place
  std::vector<int> m_byNumber;                 // the places of each number together, in file order
  std::unordered_map<long, std::pair<int, int>> m_places;  // a number's run [begin, end) in m_byNumber
  std::vector<std::pair<int, int>> m_tree;  // least and greatest number: node k covers 2k and 2k + 1
  int m_last = -1;                          // the place of the position last left, -1 for none
};

CTqSimpleRiverData::NumberIndex::NumberIndex(CObList& list) {
  const size_t count = size_t(list.GetCount());
  m_nodes.reserve(count);
  m_points.reserve(count);
  m_numbers.reserve(count);
  m_places.reserve(count);
  std::vector<std::pair<int, int>*> runOf;
  runOf.reserve(count);
  for (POSITION p = list.GetHeadPosition(); p;) {
    m_nodes.push_back(p);
    auto* point = static_cast<CTqSimpleRiverPoint*>(list.GetNext(p));
    m_points.push_back(point);
    m_numbers.push_back(point->m_number);
    // The count of the number's places for now.
    auto& run = m_places.try_emplace(point->m_number, 0, 0).first->second;
    ++run.second;
    runOf.push_back(&run);
  }
  int begin = 0;
  for (auto& entry : m_places) {
    auto& run = entry.second;
    const int places = run.second;
    run = {begin, begin};  // end counts up as the places are entered
    begin += places;
  }
  m_byNumber.resize(count);
  for (size_t place = 0; place < count; ++place) m_byNumber[size_t(runOf[place]->second++)] = int(place);
  m_tree.resize(2 * count);
  for (size_t place = 0; place < count; ++place) m_tree[count + place] = {m_numbers[place], m_numbers[place]};
  for (size_t k = count; k-- > 1;)
    m_tree[k] = {std::min(m_tree[2 * k].first, m_tree[2 * k + 1].first),
                 std::max(m_tree[2 * k].second, m_tree[2 * k + 1].second)};
}

std::pair<int, int> CTqSimpleRiverData::NumberIndex::_Range(int begin, int end) const {
  std::pair<int, int> range{INT_MAX, INT_MIN};
  auto take = [&](size_t k) {
    range.first = std::min(range.first, m_tree[k].first);
    range.second = std::max(range.second, m_tree[k].second);
  };
  for (size_t lo = m_numbers.size() + size_t(begin), hi = m_numbers.size() + size_t(end); lo < hi;
       lo /= 2, hi /= 2) {
    if (lo & 1) take(lo++);
    if (hi & 1) take(--hi);
  }
  return range;
}

CTqSimpleRiverPoint* CTqSimpleRiverData::NumberIndex::_Answer(int place, int node, POSITION& position) {
  const bool inList = node >= 0 && size_t(node) < m_nodes.size();
  position = inList ? m_nodes[size_t(node)] : nullptr;
  m_last = inList ? node : -1;
  return m_points[size_t(place)];
}

CTqSimpleRiverPoint* CTqSimpleRiverData::NumberIndex::Find(long number, POSITION& position) {
  const auto run = m_places.find(number);
  const int* first = run == m_places.end() ? nullptr : m_byNumber.data() + run->second.first;
  const int* last = run == m_places.end() ? nullptr : m_byNumber.data() + run->second.second;
  if (position) {
    const int start = m_last;
    if (m_numbers[size_t(start)] == number) return m_points[size_t(start)];  // the position stays
    // The number's first place after the start; the one before it lies before the start.
    const int* next = std::upper_bound(first, last, start);
    if (number > m_numbers[size_t(start)]) {
      if (next != last && _Range(start + 1, *next).second < number)
        return _Answer(*next, *next + 1, position);
    } else if (next != first) {
      const int place = next[-1];
      if (_Range(place + 1, start).first > number) return _Answer(place, place - 1, position);
    }
  }
  // The scan: the first place, the position after it; none without the number.
  if (first == last) {
    position = nullptr;
    m_last = -1;
    return nullptr;
  }
  return _Answer(*first, *first + 1, position);
}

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
  if (m_readIndex && m_readIndex->Knows(position)) return m_readIndex->Find(number, position);
  auto* start = position ? static_cast<CTqSimpleRiverPoint*>(m_pointList.GetAt(position)) : nullptr;
  if (start && start->m_number == number) return start;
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
  NumberIndex index(m_pointList);
  m_readIndex = &index;
  struct IndexInUse {
    NumberIndex*& slot;
    ~IndexInUse() { slot = nullptr; }
  } inUse{m_readIndex};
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
