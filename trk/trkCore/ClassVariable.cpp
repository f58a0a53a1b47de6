/*
 * Holds class variable definitions and an ordered list of them, addressed by index or by code.
 * Additions pass through one append step that refuses duplicate codes. Append and remove together
 * maintain a count of variables that have a storage column.
 */
#include "trk/trkCore/ClassVariable.h"

namespace TRK {

CClassVariable::CClassVariable()
    : m_QtyItem(999),
      m_QtyUnit(0),
      m_Conversion(E_CONVERSION_NONE),
      m_DataType(E_DATA_DOUBLE),
      m_DeleteValue(kTrkDeleteValue),
      m_StorageColumn(-1),
      m_FileColumn(-1) {}

// Conversion, data type, delete value, columns and statistics are ignored, so variables differing
// only there compare equal.
bool CClassVariable::IsEqual(const CClassVariable& other) const {
  return m_Code == other.m_Code && m_Description == other.m_Description && m_QtyItem == other.m_QtyItem &&
         m_QtyUnit == other.m_QtyUnit;
}

void CClassVariable::AddStatistics(double value, uint64_t pid) { m_Statistics.Add(value, pid); }

CClassVariableList::CClassVariableList() : m_StoredCount(0), m_StorageFixed(false) {}

size_t CClassVariableList::AddVariable() {
  // Removals can leave the size-based number taken: with only Variable_2 left, n starts at 2 and
  // moves to 3.
  size_t n = m_Variables.size() + 1;
  while (FindVariable("Variable_" + std::to_string(n)) >= 0) ++n;
  CClassVariable variable;
  variable.m_Code = "Variable_" + std::to_string(n);
  variable.m_Description = "Description Variable " + std::to_string(n);
  return static_cast<size_t>(AppendVariable(variable));
}

int64_t CClassVariableList::AppendVariable(const CClassVariable& variable) {
  if (FindVariable(variable.m_Code) >= 0) return -1;
  m_Variables.push_back(variable);
  // A storage column of -1 means not stored.
  if (variable.m_StorageColumn != -1) ++m_StoredCount;
  return static_cast<int64_t>(m_Variables.size() - 1);
}

int64_t CClassVariableList::FindVariable(const std::string& code) const {
  for (size_t i = 0; i < m_Variables.size(); ++i)
    if (m_Variables[i].m_Code == code) return static_cast<int64_t>(i);
  return -1;
}

void CClassVariableList::RemoveVariable(size_t index) {
  // Later variables shift down one index, so previously returned indices may go stale.
  if (index >= m_Variables.size()) return;
  if (m_Variables[index].m_StorageColumn != -1 && m_StoredCount > 0) --m_StoredCount;
  m_Variables.erase(m_Variables.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace TRK
