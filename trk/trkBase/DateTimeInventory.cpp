/*
 * Numbers date-times in the order of insertion and finds them again by index or by closeness in
 * time. The map holds each time once with its index, and m_Times holds iterators into that map, so
 * the two must change together. Insert and DropLast work at the end of the numbering, which leaves
 * the other indices as they are, while assignment rebuilds everything and may renumber.
 */
#include "trk/trkBase/DateTimeInventory.h"

#include <stdexcept>

namespace TRK {

CDateTimeInventory::CDateTimeInventory() : m_CurrentTimestep(-1), m_Specification(E_SPEC_UNDEFINED) {}

CDateTimeInventory::CDateTimeInventory(const CDateTimeInventory& other) : CDateTimeInventory() {
  *this = other;
}

CDateTimeInventory& CDateTimeInventory::operator=(const CDateTimeInventory& other) {
  // Without this check the clearing below would empty the source as well.
  if (this == &other) return *this;
  m_TimeMap.clear();
  m_Times.clear();
  m_Values.clear();
  // Rebuilt in ascending time order, each time with its own value; the
  // statistics name the new indices (the latest timestep is the last).
  m_Statistics = CSimpleStatisticsInfo<tq::CDateTime, uint64_t>();
  for (const auto& entry : other.m_TimeMap) {
    // Times inserted as 10:30 (0) and 10:00 (1) become 10:00 (0) and 10:30 (1) here. The iterators
    // cannot be copied, since they point into the other object's map.
    const size_t index = m_Times.size();
    auto inserted = m_TimeMap.emplace(entry.first, index).first;
    m_Times.push_back(inserted);
    m_Values.push_back(entry.second < other.m_Values.size() ? other.m_Values[entry.second] : 0);
    m_Statistics.Add(entry.first, index);
  }
  m_CurrentTimestep = other.m_CurrentTimestep;
  m_Specification = other.m_Specification;
  return *this;
}

void CDateTimeInventory::Clear() {
  m_TimeMap.clear();
  m_Times.clear();
  m_Values.clear();
  m_Statistics = CSimpleStatisticsInfo<tq::CDateTime, uint64_t>();
}

size_t CDateTimeInventory::Insert(const tq::CDateTime& time, uint64_t value) {
  auto found = m_TimeMap.find(time);
  // A known time returns before anything changes, the statistics and m_CurrentTimestep included.
  if (found != m_TimeMap.end()) return found->second;
  const size_t index = m_Times.size();
  auto inserted = m_TimeMap.emplace(time, index).first;
  m_Times.push_back(inserted);
  m_Values.push_back(value);
  m_Statistics.Add(time, index);
  m_CurrentTimestep = static_cast<int64_t>(index);
  return index;
}

void CDateTimeInventory::DropLast(const CSimpleStatisticsInfo<tq::CDateTime, uint64_t>& statistics,
                                  int64_t current) {
  if (m_Times.empty()) return;
  // The map entry goes first, because the iterator needed to erase it is lost with pop_back.
  m_TimeMap.erase(m_Times.back());
  m_Times.pop_back();
  m_Values.pop_back();
  m_Statistics = statistics;
  m_CurrentTimestep = current;
}

void CDateTimeInventory::Reserve(size_t n) {
  m_Times.reserve(n);
  m_Values.reserve(n);
}

const tq::CDateTime& CDateTimeInventory::GetTime(size_t index) const {
  if (index >= m_Times.size()) throw std::out_of_range("invalid vector subscript");
  // The reference is to the key in the map, so it ends with DropLast of that timestep, Clear or
  // assignment.
  return m_Times[index]->first;
}

uint64_t CDateTimeInventory::GetValue(size_t index) const {
  if (index >= m_Values.size()) throw std::out_of_range("invalid vector subscript");
  return m_Values[index];
}

bool CDateTimeInventory::Find(const tq::CDateTime& time, size_t& index, int mode,
                              const tq::CDateTimeSpan& tolerance) const {
  if (m_TimeMap.empty()) return false;
  // The two bounds differ only for a time that is present: with 10:00, 10:30 and 11:00 stored,
  // 10:30 gives 10:30 and 11:00, but 10:31 gives 11:00 twice.
  const auto atOrAfter = m_TimeMap.lower_bound(time);
  const auto after = m_TimeMap.upper_bound(time);
  auto answer = [&index](std::map<tq::CDateTime, size_t>::const_iterator it) {
    index = it->second;
    return true;
  };
  switch (mode) {
    case E_FIND_EXACT:
      if (atOrAfter == m_TimeMap.end() || !(atOrAfter->first == time)) return false;
      return answer(atOrAfter);
    case E_FIND_AT_OR_AFTER:
      if (atOrAfter == m_TimeMap.end()) return false;
      return answer(atOrAfter);
    case E_FIND_AFTER:
    case E_FIND_NEXT:
      if (after == m_TimeMap.end()) return false;
      return answer(after);
    case E_FIND_NEAREST:
    case E_FIND_NEAREST_WITHIN: {
      // Beyond the latest timestep there is no candidate at or after the time.
      if (atOrAfter == m_TimeMap.end()) return false;
      auto before = atOrAfter == m_TimeMap.begin() ? atOrAfter : std::prev(atOrAfter);
      const tq::CDateTimeSpan toLater = atOrAfter->first - time;
      const tq::CDateTimeSpan toEarlier = time - before->first;
      // Date-times are whole milliseconds; half a millisecond absorbs the
      // rounding of day fractions, so that equal distances compare equal.
      const tq::CDateTimeSpan slack(0.0005 / 86400.0);
      // Equal distances go to the later timestep: 10:15 between 10:00 and 10:30 answers 10:30.
      const bool earlier = toEarlier + slack < toLater;
      const tq::CDateTimeSpan distance = earlier ? toEarlier : toLater;
      if (mode == E_FIND_NEAREST_WITHIN && tolerance + slack < distance) return false;
      return answer(earlier ? before : atOrAfter);
    }
    case E_FIND_PREVIOUS:
      // A time past the latest timestep finds nothing here, not the latest one.
      if (atOrAfter == m_TimeMap.end() || atOrAfter == m_TimeMap.begin()) return false;
      return answer(std::prev(atOrAfter));
    default:
      return false;
  }
}

}  // namespace TRK
