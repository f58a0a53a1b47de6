/*
 * Issues consecutive ids for particle numbers and answers lookups both ways, from number to PID
 * and from PID to number. Insert adds each new particle to two ordered maps, a record list, a flat
 * key list and a hash table, which must stay in step. FindPID reads only the hash table, while
 * FindNumber reads the key list and falls back on the PID map. Truncate and Clear undo insertions
 * across all five containers.
 */
#include "trk/trkCore/ParticleIndexMap.h"

#include <stdexcept>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/HashSlots.h"

namespace TRK {

CParticleIndexMap::CParticleIndexMap()
    : m_Counter(0), m_MaxNumber(0), m_MaxNumberSource(0), m_MinNumber(0), m_MinNumberSource(0) {}

CParticleIndexMap::CParticleIndexMap(const CParticleIndexMap& other)
    : m_Counter(other.m_Counter),
      m_Numbers(other.m_Numbers),
      m_PIDs(other.m_PIDs),
      m_Records(other.m_Records),
      m_MaxNumber(other.m_MaxNumber),
      m_MaxNumberSource(other.m_MaxNumberSource),
      m_MinNumber(other.m_MinNumber),
      m_MinNumberSource(other.m_MinNumberSource),
      m_NumberIndex(other.m_NumberIndex),
      m_Keys(other.m_Keys) {
  // Until this runs, the copied records hold iterators into the other object's maps, and Truncate
  // would erase through them.
  _Relink();
}

CParticleIndexMap& CParticleIndexMap::operator=(const CParticleIndexMap& other) {
  if (this == &other) return *this;
  m_Counter = other.m_Counter;
  m_Numbers = other.m_Numbers;
  m_PIDs = other.m_PIDs;
  m_Records = other.m_Records;
  m_MaxNumber = other.m_MaxNumber;
  m_MaxNumberSource = other.m_MaxNumberSource;
  m_MinNumber = other.m_MinNumber;
  m_MinNumberSource = other.m_MinNumberSource;
  m_NumberIndex = other.m_NumberIndex;
  m_Keys = other.m_Keys;
  _Relink();
  return *this;
}

// The records link into the maps; after a copy they must point into our own.
void CParticleIndexMap::_Relink() {
  for (auto it = m_Numbers.begin(); it != m_Numbers.end(); ++it) m_Records[it->second.record].number = it;
  for (auto it = m_PIDs.begin(); it != m_PIDs.end(); ++it) m_Records[it->second].pid = it;
}

uint64_t CParticleIndexMap::Insert(uint64_t number, int source) {
  if (m_Records.empty() && m_Numbers.empty()) {
    m_MinNumber = m_MaxNumber = number;
    m_MinNumberSource = m_MaxNumberSource = source;
  } else {
    if (number < m_MinNumber) {
      m_MinNumber = number;
      m_MinNumberSource = source;
    }
    if (number > m_MaxNumber) {
      m_MaxNumber = number;
      m_MaxNumberSource = source;
    }
  }
  size_t slot = m_NumberIndex.empty() ? 0 : _FindSlot(number);
  // A known number keeps its PID and the source it was first given; the source passed now is
  // ignored.
  if (!m_NumberIndex.empty() && m_NumberIndex[slot].pid != 0) return m_NumberIndex[slot].pid;

  const uint64_t pid = m_Counter + 1;
  if (m_PIDs.count(pid))
    throw trkException("PID alread in use!", __FILE_NAME__, __LINE__, "TRK::CParticleIndexMap::Insert");
  const size_t record = m_Records.size();
  auto numberEntry = m_Numbers.emplace(number, SNumberEntry{source, record}).first;
  auto pidEntry = m_PIDs.emplace(pid, record).first;
  m_Records.push_back(SRecord{numberEntry, pidEntry, {}});
  m_Keys.push_back(SRecordKeys{number, pid, source});
  ++m_Counter;
  // The slot found above is valid only while the table keeps its size, so growth rebuilds the
  // table from the records, the new one included. With 16 slots the 8th record is written in place
  // (16 > 16 is false) and the 9th forces a rebuild. The first record always does, as the table is
  // still empty.
  if (2 * m_Records.size() > m_NumberIndex.size())
    _IndexNumbers();
  else
    m_NumberIndex[slot] = SNumberSlot{number, pid};
  return pid;
}

size_t CParticleIndexMap::_FindSlot(uint64_t number) const {
  // Needs a non-empty table whose size is a power of two, so that the mask wraps the probe round
  // to slot 0. The probe ends because free slots always remain.
  const size_t mask = m_NumberIndex.size() - 1;
  size_t slot = HashHome(number, mask);
  while (m_NumberIndex[slot].pid != 0 && m_NumberIndex[slot].number != number) slot = (slot + 1) & mask;
  return slot;
}

void CParticleIndexMap::_IndexNumbers() {
  m_NumberIndex.assign(HashSlotsFor(m_Records.size()), SNumberSlot{0, 0});
  for (const SRecord& record : m_Records)
    m_NumberIndex[_FindSlot(record.number->first)] = SNumberSlot{record.number->first, record.pid->first};
}

bool CParticleIndexMap::FindPID(uint64_t number, uint64_t& pid) const {
  if (m_NumberIndex.empty()) return false;
  const SNumberSlot& slot = m_NumberIndex[_FindSlot(number)];
  if (slot.pid == 0) return false;
  pid = slot.pid;
  return true;
}

bool CParticleIndexMap::FindNumber(uint64_t pid, uint64_t& number, int& source) const {
  // PIDs are issued one after the other with their records: PID n's record
  // is the n-th, found without a search of the map (a step's rows in any
  // order look their particles up at random).
  size_t at = static_cast<size_t>(pid - 1);
  // Position and PID part ways when records are truncated but the counter is not set back: with 5
  // issued and 3 kept, the next PID is 6 at index 3, so the map must find it. PID 0 is tested
  // because the subtraction wraps.
  if (pid == 0 || at >= m_Keys.size() || m_Keys[at].pid != pid) {
    auto found = m_PIDs.find(pid);
    if (found == m_PIDs.end()) return false;
    at = found->second;
  }
  number = m_Keys[at].number;
  source = m_Keys[at].source;
  return true;
}

void CParticleIndexMap::GetnthParticle(size_t n, uint64_t& number, int& source) const {
  if (n >= m_Records.size()) throw std::out_of_range("invalid vector subscript");
  number = m_Records[n].number->first;
  source = m_Records[n].number->second.source;
}

void CParticleIndexMap::Truncate(size_t count) {
  if (count >= m_Records.size()) return;
  while (m_Records.size() > count) {
    // The map entries are erased through the record's iterators, so this must come before the
    // record itself is popped.
    const SRecord& record = m_Records.back();
    m_Numbers.erase(record.number);
    m_PIDs.erase(record.pid);
    m_Records.pop_back();
  }
  m_Keys.resize(count);
  // Made again from the records kept (an undo, seldom): no stale number
  // keeps the PID of a record gone.
  _IndexNumbers();
}

void CParticleIndexMap::Clear() {
  // Swapping with a temporary also gives back the table's memory. An empty table makes FindPID
  // report every number as unknown and the next Insert build a new one.
  std::vector<SNumberSlot>().swap(m_NumberIndex);
  m_Keys.clear();
  m_Records.clear();
  m_Numbers.clear();
  m_PIDs.clear();
  m_Counter = 0;
  m_MaxNumber = m_MinNumber = 0;
  m_MaxNumberSource = m_MinNumberSource = 0;
}

}  // namespace TRK
