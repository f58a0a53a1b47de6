/*
 * Holds the ranges and axis settings of a time-series chart and moves them to and from a
 * parameter-file section named by m_title. Init marks the ranges as unset, the reader or direct
 * writes to the fields fill them, IsValid tells whether both vertical ends were set, and Validate
 * repairs a logarithmic range. The calendar flag selects which horizontal pair, dates or relative
 * times, is stored. Reading does not call Validate; that is a separate step for the caller.
 */
#include "TqChart/foundation/TqTimeAxisDef.h"

#include <cmath>

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"

const CString CTqTimeAxisDef::TIME_AXIS_DEF_TARGET TQ_INIT_TEXT("Velmora_Time_Axis_Definition");
const CString CTqTimeAxisDef::ID_CALENDAR_AXIS TQ_INIT_TEXT("Calendar_Axis");
const CString CTqTimeAxisDef::ID_ODT_MIN TQ_INIT_TEXT("Date_Time_Min");
const CString CTqTimeAxisDef::ID_ODT_MAX TQ_INIT_TEXT("Date_Time_Max");
const CString CTqTimeAxisDef::ID_REL_T_MIN TQ_INIT_TEXT("Relative_Time_Min");
const CString CTqTimeAxisDef::ID_REL_T_MAX TQ_INIT_TEXT("Relative_Time_Max");
const CString CTqTimeAxisDef::ID_Y_MIN TQ_INIT_TEXT("Y_Min");
const CString CTqTimeAxisDef::ID_Y_MAX TQ_INIT_TEXT("Y_Max");
const CString CTqTimeAxisDef::ID_Y_LOGARITHMIC TQ_INIT_TEXT("Y_Logarithmic");
const CString CTqTimeAxisDef::ID_Y_AXIS_TYPE TQ_INIT_TEXT("Y_Axis_Type");
const CString CTqTimeAxisDef::ID_Y_PRIMARY_INTERVAL TQ_INIT_TEXT("Y_Primary_Interval");
const CString CTqTimeAxisDef::ID_Y_NO_OF_SECONDARY_INTERVALS TQ_INIT_TEXT("Y_No_Of_Secondary_Intervals");
const CString CTqTimeAxisDef::ID_Y_REVERSE TQ_INIT_TEXT("Y_Reverse");
const CString CTqTimeAxisDef::ID_XAXIS_ANNOTATION TQ_INIT_TEXT("XAxis_Annotation");
const CString CTqTimeAxisDef::ID_YAXIS_ANNOTATION TQ_INIT_TEXT("YAxis_Annotation");

namespace {

// Init stores and IsValid compares these same constants, which is why an exact floating-point test
// works.
constexpr double kUnsetMin = 1e20;
constexpr double kUnsetMax = -1e20;

// Six ints (year, month, day, hour, minute, second) of a keyword into a date.
void ReadDate(void* section, const char* keyword, CTqDateTime& date) {
  void* kw = psetKeywordByNameNum(section, keyword, 1);
  if (!kw) return;
  int f[6];
  // Parameters are numbered from 1: the year f[0] comes from parameter 1, the second f[5] from
  // parameter 6. WriteDate must keep this order.
  for (int k = 0; k < 6; ++k) f[k] = psetGetInt(psetParamByNum(kw, k + 1));
  date.SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5], 0);
}

void WriteDate(void* builder, const char* keyword, const CTqDateTime& date) {
  psetAddKeyword(builder, keyword);
  psetAddInt(builder, date.GetYear());
  psetAddInt(builder, date.GetMonth());
  psetAddInt(builder, date.GetDay());
  psetAddInt(builder, date.GetHour());
  psetAddInt(builder, date.GetMinute());
  psetAddInt(builder, date.GetSecond());
}

}  // namespace

CTqTimeAxisDef::CTqTimeAxisDef() : m_title(TIME_AXIS_DEF_TARGET) { Init(); }

CTqTimeAxisDef::CTqTimeAxisDef(const CString& title) : m_title(title) { Init(); }

CTqTimeAxisDef::CTqTimeAxisDef(const CTqTimeAxisDef& other) : CTqChartDef(other) { _copy(other); }

CTqTimeAxisDef& CTqTimeAxisDef::operator=(const CTqTimeAxisDef& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqTimeAxisDef::~CTqTimeAxisDef() = default;

// Copy construction and assignment both rely on this list, so a new field has to be added here or
// copies will miss it.
void CTqTimeAxisDef::_copy(const CTqTimeAxisDef& other) {
  m_title = other.m_title;
  m_calendarAxis = other.m_calendarAxis;
  m_dateTimeMin = other.m_dateTimeMin;
  m_dateTimeMax = other.m_dateTimeMax;
  m_relTimeMin = other.m_relTimeMin;
  m_relTimeMax = other.m_relTimeMax;
  m_yMin = other.m_yMin;
  m_yMax = other.m_yMax;
  m_yAxisType = other.m_yAxisType;
  m_primaryInterval = other.m_primaryInterval;
  m_noOfSecondaryIntervals = other.m_noOfSecondaryIntervals;
  m_yReverse = other.m_yReverse;
  m_xAxisAnnotation = other.m_xAxisAnnotation;
  m_yAxisAnnotation = other.m_yAxisAnnotation;
}

// The ends are inverted, so a running minimum and maximum can start from them: the first ordinary
// value lies below the minimum and above the maximum and replaces both.
void CTqTimeAxisDef::Init() {
  m_dateTimeMin.SetDateTime(9990, 12, 31, 23, 59, 59, 0);
  m_dateTimeMax.SetDateTime(100, 1, 1, 0, 0, 0, 0);
  m_relTimeMin = kUnsetMin;
  m_relTimeMax = kUnsetMax;
  m_yMin = kUnsetMin;
  m_yMax = kUnsetMax;
}

// Both ends must have changed: a range of 0 to -1e20 still gives 0. The horizontal range plays no
// part.
int CTqTimeAxisDef::IsValid() const { return (m_yMin != kUnsetMin && m_yMax != kUnsetMax) ? 1 : 0; }

void CTqTimeAxisDef::Validate() {
  if (m_yAxisType != E_YAXIS_VALUE_AXIS_LOGY) return;
  // The negated comparisons below are true for NaN and would overwrite it, hence the early return.
  if (std::isnan(m_yMin) || std::isnan(m_yMax)) return;
  // The minimum is settled first because the maximum may be derived from it. A range of 0 to 50
  // becomes 0.001 to 50, -3 to -1 becomes 0.001 to 0.1, and 5 to 5 becomes 5 to 500.
  if (!(m_yMin > 0.0)) m_yMin = 0.001;
  if (!(m_yMin < m_yMax)) m_yMax = m_yMin * 100.0;
}

// Keywords the format reads without a presence test leave their field
// unchanged when missing, rather than taking a zero.
void CTqTimeAxisDef::ReadAxisDefFromPset(void* handle) {
  // The title is the lookup key, so it must be set to the stored section's name before reading.
  void* section = psetSectionByNameNum(handle, m_title, 1);
  if (!section) return;
  // Read before the ranges because it decides which pair is looked up; when the keyword is
  // missing, the flag's present value decides.
  if (void* p = TqPsetFirstParam(section, ID_CALENDAR_AXIS)) m_calendarAxis = psetGetBool(p) ? 1 : 0;
  if (m_calendarAxis) {
    ReadDate(section, ID_ODT_MIN, m_dateTimeMin);
    ReadDate(section, ID_ODT_MAX, m_dateTimeMax);
  } else {
    if (void* p = TqPsetFirstParam(section, ID_REL_T_MIN)) m_relTimeMin = psetGetDouble(p);
    if (void* p = TqPsetFirstParam(section, ID_REL_T_MAX)) m_relTimeMax = psetGetDouble(p);
  }
  if (void* p = TqPsetFirstParam(section, ID_Y_MIN)) m_yMin = psetGetDouble(p);
  if (void* p = TqPsetFirstParam(section, ID_Y_MAX)) m_yMax = psetGetDouble(p);
  // The axis type takes precedence over the older logarithmic switch. The interval keywords are
  // looked up only beside an axis type, and a switch that is off leaves the type as it was.
  if (void* p = TqPsetFirstParam(section, ID_Y_AXIS_TYPE)) {
    m_yAxisType = static_cast<EYAxisType>(psetGetInt(p));
    if (void* q = TqPsetFirstParam(section, ID_Y_PRIMARY_INTERVAL)) m_primaryInterval = psetGetDouble(q);
    if (void* q = TqPsetFirstParam(section, ID_Y_NO_OF_SECONDARY_INTERVALS))
      m_noOfSecondaryIntervals = psetGetInt(q);
  } else if (void* q = TqPsetFirstParam(section, ID_Y_LOGARITHMIC)) {
    if (psetGetBool(q)) m_yAxisType = E_YAXIS_VALUE_AXIS_LOGY;
  }
  if (void* p = TqPsetFirstParam(section, ID_Y_REVERSE)) m_yReverse = psetGetBool(p) ? 1 : 0;
  if (void* p = TqPsetFirstParam(section, ID_XAXIS_ANNOTATION)) m_xAxisAnnotation = psetGetString(p);
  if (void* p = TqPsetFirstParam(section, ID_YAXIS_ANNOTATION)) m_yAxisAnnotation = psetGetString(p);
}

void CTqTimeAxisDef::WriteAxisDefToPset(void* handle) {
  psetAddSection(handle, m_title);
  psetAddKeyword(handle, ID_CALENDAR_AXIS);
  psetAddBool(handle, m_calendarAxis);
  // Only the active pair is written, so the other pair does not survive a round trip through the
  // file.
  if (m_calendarAxis) {
    WriteDate(handle, ID_ODT_MIN, m_dateTimeMin);
    WriteDate(handle, ID_ODT_MAX, m_dateTimeMax);
  } else {
    psetAddKeyword(handle, ID_REL_T_MIN);
    psetAddDouble(handle, m_relTimeMin);
    psetAddKeyword(handle, ID_REL_T_MAX);
    psetAddDouble(handle, m_relTimeMax);
  }
  // The fields are written rather than GetYMin and GetYMax, which exchange the ends while
  // reversed. A reversed 0 to 10 axis is stored as 0, 10 and the reverse flag; storing 10, 0 would
  // make the getters exchange them again after reading.
  psetAddKeyword(handle, ID_Y_MIN);
  psetAddDouble(handle, m_yMin);
  psetAddKeyword(handle, ID_Y_MAX);
  psetAddDouble(handle, m_yMax);
  psetAddKeyword(handle, ID_Y_AXIS_TYPE);
  psetAddInt(handle, m_yAxisType);
  psetAddKeyword(handle, ID_Y_PRIMARY_INTERVAL);
  psetAddDouble(handle, m_primaryInterval);
  psetAddKeyword(handle, ID_Y_NO_OF_SECONDARY_INTERVALS);
  psetAddInt(handle, m_noOfSecondaryIntervals);
  psetAddKeyword(handle, ID_Y_REVERSE);
  psetAddBool(handle, m_yReverse);
  psetAddKeyword(handle, ID_XAXIS_ANNOTATION);
  psetAddString(handle, m_xAxisAnnotation);
  psetAddKeyword(handle, ID_YAXIS_ANNOTATION);
  psetAddString(handle, m_yAxisAnnotation);
  psetEndSection(handle);
}
