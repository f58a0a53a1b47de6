// A variable of a particle class and the list of a class's variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trk/trkBase/SimpleStatisticsInfo.h"

namespace TRK {

// The delete value of particle values: marks "no data", and so is no value
// in any statistics.
constexpr double kTrkDeleteValue = kStatisticsNoValue;

class CClassVariable {
 public:
  enum EConversion { E_CONVERSION_NONE = 0, E_CONVERSION_FROM_BASE = 1, E_CONVERSION_FROM_USER = 2 };
  enum EDataType { E_DATA_DOUBLE = 0, E_DATA_FLOAT = 1, E_DATA_INTEGER = 2 };

  CClassVariable();

  // Same code, description, quantity item and unit.
  bool IsEqual(const CClassVariable& other) const;
  // Stores a value in the statistics (info: the particle id).
  void AddStatistics(double value, uint64_t pid);
  // Chart-only. The value as it is stored: when convert is set, taken to the
  // base unit (conversion from base) or from the user unit (conversion from
  // user); otherwise unchanged.
  void ConvertValue(const double& value, double& result, bool convert) const;

  CSimpleStatisticsInfo<double, uint64_t> m_Statistics;
  std::string m_Code;
  std::string m_Description;
  int m_QtyItem;  // 999: none
  int m_QtyUnit;
  int m_Conversion;  // EConversion
  int m_DataType;    // EDataType, informative: values are held as double
  double m_DeleteValue;
  int64_t m_StorageColumn;  // position in a value row, -1 while not stored
  // The value column of the file the variable was read from, which a timestep
  // read on demand takes its values from; -1 for a variable the file does not
  // hold (added in memory, or of a class not read). Unlike the storage column
  // it follows the variable through every change of the class's variables.
  int64_t m_FileColumn;
};

class CClassVariableList {
 public:
  CClassVariableList();

  // Index of a new variable with default names.
  size_t AddVariable();
  // Index of the copy, or -1 when a variable with that code exists.
  int64_t AppendVariable(const CClassVariable& variable);
  // Index of the variable with exactly that code, or -1.
  int64_t FindVariable(const std::string& code) const;
  void RemoveVariable(size_t index);
  // Chart-only. One value per variable (by index) into a storage row at each
  // variable's column, converted as ConvertValue does; variables that are not
  // stored are skipped.
  void ConvertRow(const double* values, double* row, bool convert) const;

  size_t Size() const { return m_Variables.size(); }
  CClassVariable& operator[](size_t index) { return m_Variables[index]; }
  const CClassVariable& operator[](size_t index) const { return m_Variables[index]; }

  std::vector<CClassVariable> m_Variables;  // by variable index
  size_t m_StoredCount;                     // variables whose storage column is not -1
  bool m_StorageFixed;                      // columns fixed: prepared, or read from a file
};

}  // namespace TRK
