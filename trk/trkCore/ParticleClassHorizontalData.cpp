#include "trk/trkCore/ParticleClassHorizontalData.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "trk/trkCore/HashSlots.h"

namespace TRK {

CParticleClassHorizontalData::CParticleClassHorizontalData(size_t valuesPerRow, size_t timestep)
    : m_ValuesPerRow(valuesPerRow),
      m_ValueRowCount(0),
      m_Sorted(true),
      m_KeepSorted(true),
      m_Timestep(timestep),
      m_KeepTimestepStatistics(false),
      m_Modified(false),
      m_AsRead(false),
      m_PIDsCompared(0) {}

CParticleClassHorizontalData::~CParticleClassHorizontalData() = default;

void CParticleClassHorizontalData::SetValues(uint64_t pid, const double* values) {
  m_AsRead = false;
  if (m_Sorted && m_KeepSorted && !m_Rows.empty() && pid <= m_Rows.back().pid) m_Sorted = false;
  m_Rows.push_back(SRow{pid, m_ValueRowCount++});
  if (!m_Sorted) {
    // Kept at most half full: grown, it is made again from the rows. Past
    // the places it can hold the rows are searched from the start.
    if (m_Rows.size() >= std::numeric_limits<uint32_t>::max())
      std::vector<uint32_t>().swap(m_RowIndex);
    else if (2 * m_Rows.size() > m_RowIndex.size())
      _IndexRows();
    else
      _IndexRow(m_Rows.size() - 1);
  }
  const std::less<const double*> before;
  if (!before(values, m_Values.data()) && before(values, m_Values.data() + m_Values.size())) {
    // A row of this block copied into a new row: growing may move it.
    const std::vector<double> copy(values, values + m_ValuesPerRow);
    m_Values.insert(m_Values.end(), copy.begin(), copy.end());
  } else {
    m_Values.insert(m_Values.end(), values, values + m_ValuesPerRow);
  }
  if (m_KeepTimestepStatistics) {
    if (m_TimestepStatistics.size() < m_ValuesPerRow) m_TimestepStatistics.resize(m_ValuesPerRow);
    for (size_t i = 0; i < m_ValuesPerRow; ++i) m_TimestepStatistics[i].Add(values[i], pid);
  } else {
    m_Modified = true;
  }
}

int64_t CParticleClassHorizontalData::FindRow(uint64_t pid) const {
  if (m_Sorted) {
    auto it = std::lower_bound(m_Rows.begin(), m_Rows.end(), pid, [this](const SRow& row, uint64_t key) {
      ++m_PIDsCompared;
      return row.pid < key;
    });
    if (it != m_Rows.end() && it->pid == pid) return static_cast<int64_t>(it->valueRow);
    return -1;
  }
  if (m_RowIndex.empty()) {
    for (const SRow& row : m_Rows) {
      ++m_PIDsCompared;
      if (row.pid == pid) return static_cast<int64_t>(row.valueRow);
    }
    return -1;
  }
  const size_t mask = m_RowIndex.size() - 1;
  for (size_t slot = HashHome(pid, mask); m_RowIndex[slot] != 0; slot = (slot + 1) & mask) {
    const SRow& row = m_Rows[m_RowIndex[slot] - 1];
    ++m_PIDsCompared;
    if (row.pid == pid) return static_cast<int64_t>(row.valueRow);
  }
  return -1;
}

void CParticleClassHorizontalData::_IndexRows() {
  // Room for the rows reserved (a step reserves those of the step before): a
  // step of as many rows as that one makes its table once.
  m_RowIndex.assign(HashSlotsFor(std::max(m_Rows.size() + 1, m_Rows.capacity())), 0);
  for (size_t place = 0; place < m_Rows.size(); ++place) _IndexRow(place);
}

void CParticleClassHorizontalData::_IndexRow(size_t place) {
  const uint64_t pid = m_Rows[place].pid;
  const size_t mask = m_RowIndex.size() - 1;
  size_t slot = HashHome(pid, mask);
  for (; m_RowIndex[slot] != 0; slot = (slot + 1) & mask)
    if (m_Rows[m_RowIndex[slot] - 1].pid == pid) return;  // a PID set again keeps its first row
  m_RowIndex[slot] = static_cast<uint32_t>(place + 1);
}

void CParticleClassHorizontalData::Remap(const std::vector<CClassVariable>& variables) {
  bool same = variables.size() == m_ValuesPerRow;
  for (size_t i = 0; same && i < variables.size(); ++i)
    same = variables[i].m_StorageColumn == static_cast<int64_t>(i);
  if (same) return;
  // Rows laid out anew are rows changed: a file written by saves writes them again.
  m_Modified = true;
  m_AsRead = false;
  std::vector<double> remapped(m_ValueRowCount * variables.size(), kTrkDeleteValue);
  for (size_t r = 0; r < m_ValueRowCount; ++r) {
    const double* row = GetValueRow(r);
    for (size_t i = 0; i < variables.size(); ++i) {
      const int64_t column = variables[i].m_StorageColumn;
      if (column >= 0 && static_cast<size_t>(column) < m_ValuesPerRow)
        remapped[r * variables.size() + i] = row[static_cast<size_t>(column)];
    }
  }
  m_Values.swap(remapped);
  m_ValuesPerRow = variables.size();
}

void CParticleClassHorizontalData::Reserve(size_t rows, size_t valueRows) {
  m_Rows.reserve(rows);
  m_Values.reserve(valueRows * m_ValuesPerRow);
}

void CParticleClassHorizontalData::Clear() {
  m_Rows.clear();
  m_Values.clear();
  m_ValueRowCount = 0;
  m_TimestepStatistics.clear();
  std::vector<uint32_t>().swap(m_RowIndex);
  m_Sorted = true;
  m_AsRead = false;
}

void CParticleClassHorizontalData::Sort() {
  if (m_Sorted || !m_KeepSorted) return;
  m_Rows.shrink_to_fit();
  std::stable_sort(m_Rows.begin(), m_Rows.end(), [](const SRow& a, const SRow& b) { return a.pid < b.pid; });
  std::vector<uint32_t>().swap(m_RowIndex);
  m_Sorted = true;
}

}  // namespace TRK
