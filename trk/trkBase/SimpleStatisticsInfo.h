// Running statistics of a series of values: minimum, maximum, sum and count,
// with an info (a particle id or a timestep index) kept for each end.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "Helpkit/Helpkit.h"
#include "trk/trkBase/trkException.h"

namespace TRK {
// Type names as the exception texts spell them.
template <typename T>
struct StatisticsTypeName;
template <>
struct StatisticsTypeName<double> {
  static constexpr const char* value = "double";
};
template <>
struct StatisticsTypeName<uint64_t> {
  static constexpr const char* value = "unsigned __int64";
};
template <>
struct StatisticsTypeName<tq::CDateTime> {
  static constexpr const char* value = "class tq::CDateTime";
};

// The value that marks no value in a track's rows (the track core's delete
// value of particle values).
inline constexpr double kStatisticsNoValue = -1e-35;

// A value that is not a number, or the mark of no value, is no value in any
// statistics: counted, the mark would end as a minimum near 0 and in the count.
inline bool StatisticsIsNoValue(double v) { return std::isnan(v) || v == kStatisticsNoValue; }
inline bool StatisticsIsNoValue(const tq::CDateTime& v) { return std::isnan(static_cast<double>(v)); }
inline double StatisticsAbs(double v) { return std::fabs(v); }
inline double StatisticsAbs(const tq::CDateTime& v) { return std::fabs(static_cast<double>(v)); }
inline double StatisticsValue(double v) { return v; }
inline double StatisticsValue(const tq::CDateTime& v) { return static_cast<double>(v); }
}  // namespace TRK

template <typename T, typename Info>
class CSimpleStatisticsInfo {
 public:
  CSimpleStatisticsInfo()
      : m_DeleteValue(),
        m_Min(),
        m_Max(),
        m_Sum(),
        m_Count(0),
        m_HasDeleteValue(false),
        m_MinInfo(),
        m_MaxInfo() {}

  // Adds a value; with a delete value set, values whose magnitude does not
  // exceed it are ignored. A value that is not a number is no value: it would
  // end in the sum, and as the first value every later comparison with it
  // fails, so the minimum and maximum would keep it. Neither is the mark of
  // no value (-1e-35), whatever the delete value.
  void Add(const T& value, const Info& info) {
    if (TRK::StatisticsIsNoValue(value)) return;
    if (m_HasDeleteValue && TRK::StatisticsAbs(value) <= TRK::StatisticsAbs(m_DeleteValue)) return;
    if (m_Count == 0) {
      m_Min = m_Max = m_Sum = value;
      m_MinInfo = m_MaxInfo = info;
    } else {
      m_Sum = T(TRK::StatisticsValue(m_Sum) + TRK::StatisticsValue(value));
      if (value < m_Min) {
        m_Min = value;
        m_MinInfo = info;
      }
      if (value > m_Max) {
        m_Max = value;
        m_MaxInfo = info;
      }
    }
    ++m_Count;
  }

  const T& Min() const {
    _CheckData("Min");
    return m_Min;
  }
  const T& Max() const {
    _CheckData("Max");
    return m_Max;
  }
  const Info& MinInfo() const {
    _CheckData("MinInfo");
    return m_MinInfo;
  }
  const Info& MaxInfo() const {
    _CheckData("MaxInfo");
    return m_MaxInfo;
  }
  const T& Sum() const {
    _CheckData("Sum");
    return m_Sum;
  }
  double Average() const {
    _CheckData("Average");
    return TRK::StatisticsValue(m_Sum) / static_cast<double>(m_Count);
  }
  const T& DeleteValue() const {
    if (!m_HasDeleteValue) _Throw("delete value not supported", "DeleteValue");
    return m_DeleteValue;
  }
  void SetDeleteValue(const T& value) {
    if (m_Count != 0) _Throw("can not set delete value if data has been added", "SetDeleteValue");
    m_DeleteValue = value;
    m_HasDeleteValue = true;
  }
  bool HasDeleteValue() const { return m_HasDeleteValue; }
  uint64_t Count() const { return m_Count; }
  bool IsEmpty() const { return m_Count == 0; }
  void Clear() {
    m_Min = m_Max = m_Sum = T();
    m_MinInfo = m_MaxInfo = Info();
    m_Count = 0;
  }

  // The members are public so that drivers can store and restore statistics
  // read from a file.
  T m_DeleteValue;
  T m_Min;
  T m_Max;
  T m_Sum;
  uint64_t m_Count;
  bool m_HasDeleteValue;
  Info m_MinInfo;
  Info m_MaxInfo;

 private:
  void _CheckData(const char* member) const {
    if (m_Count == 0) _Throw("no data", member);
  }
  [[noreturn]] static void _Throw(const char* message, const char* member) {
    const std::string function = std::string("CSimpleStatisticsInfo<") + TRK::StatisticsTypeName<T>::value +
                                 "," + TRK::StatisticsTypeName<Info>::value + ">::" + member;
    throw trkException(message, __FILE_NAME__, __LINE__, function.c_str());
  }
};
