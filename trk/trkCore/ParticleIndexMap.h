// The particles of a class: every particle number (with the number of the
// source that released it) gets a particle id (PID) in order of first
// appearance; PIDs start at 1.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "trk/trkBase/SimpleStatisticsInfo.h"

namespace TRK {

class CParticleIndexMap {
 public:
  struct SNumberEntry {
    int source;
    size_t record;
  };
  typedef std::map<uint64_t, SNumberEntry> NumberMap;  // particle number -> entry
  typedef std::map<uint64_t, size_t> PIDMap;           // PID -> record index

  struct SRecord {
    NumberMap::iterator number;
    PIDMap::iterator pid;
    // One per stored variable; info: the timestep index.
    std::vector<CSimpleStatisticsInfo<double, uint64_t>> statistics;
  };

  CParticleIndexMap();
  CParticleIndexMap(const CParticleIndexMap& other);
  CParticleIndexMap& operator=(const CParticleIndexMap& other);

  // PID of the particle; a new number gets the next PID.
  uint64_t Insert(uint64_t number, int source);
  // PID of the particle number; false when the number is unknown.
  bool FindPID(uint64_t number, uint64_t& pid) const;
  // Number and source of the particle with that PID; false when unknown.
  bool FindNumber(uint64_t pid, uint64_t& number, int& source) const;
  // Number and source of the n-th record (0-based, in order of first appearance).
  void GetnthParticle(size_t n, uint64_t& number, int& source) const;
  size_t Size() const { return m_Records.size(); }
  // Removes the records from the count-th on (the last ones added) with
  // their numbers and PIDs; the PID counter and the bounds are the caller's.
  void Truncate(size_t count);
  void Clear();

  uint64_t m_Counter;  // PIDs issued so far
  NumberMap m_Numbers;
  PIDMap m_PIDs;
  std::vector<SRecord> m_Records;
  uint64_t m_MaxNumber;
  int m_MaxNumberSource;
  uint64_t m_MinNumber;
  int m_MinNumberSource;

 private:
  // The numbers' PIDs in an open-addressing hash table of a power-of-two
  // size, kept at most half full, beside the ordered map: a step's particles
  // in any order find their numbers there without a walk down the map's
  // tree at every lookup. PID 0 marks a free slot (PIDs start at 1).
  struct SNumberSlot {
    uint64_t number;
    uint64_t pid;
  };
  std::vector<SNumberSlot> m_NumberIndex;
  // Each record's number, source and PID, in record order: a PID's number
  // read without following the records into the maps' nodes.
  struct SRecordKeys {
    uint64_t number;
    uint64_t pid;
    int source;
  };
  std::vector<SRecordKeys> m_Keys;

  void _Relink();
  // The slot of the number, or the free slot where it would go.
  size_t _FindSlot(uint64_t number) const;
  void _IndexNumbers();
};

}  // namespace TRK
