// The timestep inventory of a track: the date-time and value of every
// timestep, found by index directly and by time through an ordered map.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "trk/trkBase/SimpleStatisticsInfo.h"

namespace TRK {

class CDateTimeInventory {
 public:
  // Search modes of Find.
  enum EFindMode {
    E_FIND_EXACT = 0,
    E_FIND_AT_OR_AFTER = 1,
    E_FIND_AFTER = 2,
    E_FIND_NEAREST = 3,
    E_FIND_NEAREST_WITHIN = 4,
    E_FIND_PREVIOUS = 5,
    E_FIND_NEXT = 6
  };
  // Timestep specification.
  enum ESpecification { E_SPEC_UNDEFINED = 0, E_SPEC_FIXED = 1, E_SPEC_VARIABLE = 2 };

  CDateTimeInventory();
  CDateTimeInventory(const CDateTimeInventory& other);
  CDateTimeInventory& operator=(const CDateTimeInventory& other);

  void Clear();
  // Index of the time; an existing time keeps its index and value.
  size_t Insert(const tq::CDateTime& time, uint64_t value);
  // Takes back the last timestep inserted, given the statistics and current
  // index from before that insert (what the removal cannot work out again).
  void DropLast(const CSimpleStatisticsInfo<tq::CDateTime, uint64_t>& statistics, int64_t current);
  // Writes the index of the timestep found and answers true; false leaves
  // index unchanged.
  bool Find(const tq::CDateTime& time, size_t& index, int mode,
            const tq::CDateTimeSpan& tolerance = tq::CDateTimeSpan()) const;
  size_t Size() const { return m_Times.size(); }
  void Reserve(size_t n);
  const tq::CDateTime& GetTime(size_t index) const;
  uint64_t GetValue(size_t index) const;

  // Earliest and latest time, throwing "no data" when empty.
  const tq::CDateTime& Min() const { return m_Statistics.Min(); }
  const tq::CDateTime& Max() const { return m_Statistics.Max(); }

  CSimpleStatisticsInfo<tq::CDateTime, uint64_t> m_Statistics;
  int64_t m_CurrentTimestep;  // index returned by the last insert, -1 when none
  std::map<tq::CDateTime, size_t> m_TimeMap;
  std::vector<std::map<tq::CDateTime, size_t>::const_iterator> m_Times;  // by timestep index
  std::vector<uint64_t> m_Values;                                        // by timestep index
  int m_Specification;                                                   // ESpecification
};

}  // namespace TRK
