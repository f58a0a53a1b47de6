#include "trk/trkCore/ParticleIndexMap.h"

#include <stdexcept>

#include "trk/trkBase/trkException.h"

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
      m_MinNumberSource(other.m_MinNumberSource) {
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
  auto found = m_Numbers.find(number);
  if (found != m_Numbers.end()) return m_Records[found->second.record].pid->first;

  const uint64_t pid = m_Counter + 1;
  if (m_PIDs.count(pid))
    throw trkException("PID alread in use!", __FILE_NAME__, __LINE__, "TRK::CParticleIndexMap::Insert");
  const size_t record = m_Records.size();
  auto numberEntry = m_Numbers.emplace(number, SNumberEntry{source, record}).first;
  auto pidEntry = m_PIDs.emplace(pid, record).first;
  m_Records.push_back(SRecord{numberEntry, pidEntry, {}});
  ++m_Counter;
  return pid;
}

bool CParticleIndexMap::FindPID(uint64_t number, uint64_t& pid) const {
  auto found = m_Numbers.find(number);
  if (found == m_Numbers.end()) return false;
  pid = m_Records[found->second.record].pid->first;
  return true;
}

bool CParticleIndexMap::FindNumber(uint64_t pid, uint64_t& number, int& source) const {
  // PIDs are issued one after the other with their records: PID n's record
  // is the n-th, found without a search of the map (a step's rows in any
  // order look their particles up at random).
  size_t at = static_cast<size_t>(pid - 1);
  if (pid == 0 || at >= m_Records.size() || m_Records[at].pid->first != pid) {
    auto found = m_PIDs.find(pid);
    if (found == m_PIDs.end()) return false;
    at = found->second;
  }
  const SRecord& record = m_Records[at];
  number = record.number->first;
  source = record.number->second.source;
  return true;
}

void CParticleIndexMap::GetnthParticle(size_t n, uint64_t& number, int& source) const {
  if (n >= m_Records.size()) throw std::out_of_range("invalid vector subscript");
  number = m_Records[n].number->first;
  source = m_Records[n].number->second.source;
}

void CParticleIndexMap::Clear() {
  m_Records.clear();
  m_Numbers.clear();
  m_PIDs.clear();
  m_Counter = 0;
  m_MaxNumber = m_MinNumber = 0;
  m_MaxNumberSource = m_MinNumberSource = 0;
}

}  // namespace TRK
