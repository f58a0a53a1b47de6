// One timestep of one particle class: a row of values per particle present.
#pragma once

#include <cstdint>
#include <vector>

#include "trk/trkBase/SimpleStatisticsInfo.h"
#include "trk/trkCore/ClassVariable.h"

namespace TRK {

class CXYProjectionConverter;

class CParticleClassHorizontalData {
 public:
  struct SRow {
    uint64_t pid;
    size_t valueRow;  // index of the row's values in m_Values (in rows)
  };

  CParticleClassHorizontalData(size_t valuesPerRow, size_t timestep);
  virtual ~CParticleClassHorizontalData();

  // Appends a row for the PID with a copy of valuesPerRow values.
  void SetValues(uint64_t pid, const double* values);
  // Value row index of the PID's first row, or -1: a bisection while the
  // rows are in PID order, a hash probe otherwise.
  int64_t FindRow(uint64_t pid) const;
  // Rebuilds every value row as one value per variable, taken from the old
  // row at the variable's storage column (-1e-35 where it is -1), and marks
  // the block modified; rows already laid out so stay as they are.
  void Remap(const std::vector<CClassVariable>& variables);
  void Reserve(size_t rows, size_t valueRows);
  void Clear();
  // Sorts the rows by PID when they are out of order and may be sorted.
  void Sort();
  // The PIDs FindRow compared since the block was made: the work of its lookups.
  uint64_t CountPIDsCompared() const { return m_PIDsCompared; }
  // Chart-only. Converts every value row of the block.
  void ConvertXY(const CXYProjectionConverter& converter);

  double* GetValueRow(size_t valueRow) { return m_Values.data() + valueRow * m_ValuesPerRow; }
  const double* GetValueRow(size_t valueRow) const { return m_Values.data() + valueRow * m_ValuesPerRow; }
  size_t CountRows() const { return m_Rows.size(); }
  size_t CountValueRows() const { return m_ValueRowCount; }

  size_t m_ValuesPerRow;
  std::vector<SRow> m_Rows;
  // The value rows one after the other, m_ValuesPerRow values each: one
  // block per timestep rather than an allocation per particle.
  std::vector<double> m_Values;
  size_t m_ValueRowCount;
  bool m_Sorted;      // rows in increasing PID order
  bool m_KeepSorted;  // rows may be sorted at finalisation
  size_t m_Timestep;
  bool m_KeepTimestepStatistics;
  bool m_Modified;
  std::vector<CSimpleStatisticsInfo<double, uint64_t>> m_TimestepStatistics;  // info: PID
  // The rows are those the file holds, read on demand and unchanged since:
  // the timestep may be let go of and read again. Every change clears it.
  bool m_AsRead;
  // While the rows are out of PID order (set in the order a model keeps its
  // particles), the rows' places by PID: an open-addressing hash table of
  // a power-of-two size holding a row's place + 1 (0: free), the first row
  // of a PID only. The rows themselves stay in the order they were set,
  // which is the order the writers write them.
  std::vector<uint32_t> m_RowIndex;
  mutable uint64_t m_PIDsCompared;

 private:
  void _IndexRows();
  void _IndexRow(size_t place);
};

}  // namespace TRK
