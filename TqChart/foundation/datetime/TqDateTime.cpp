/*
 * Holds a point in time as an OLE day number with a status, and converts, steps, compares, parses
 * and prints it. CTqDateTimeUtil does the calendar work: DateFromTqTime makes a day number from
 * fields and TqTimeFromDate breaks one down, and a failure of either ends as an invalid status or
 * an error result. Sums and comparisons go through DoubleFromDate, and sums return through
 * DateFromDouble, because OLE dates before day zero do not run evenly. Month steps rely on
 * m_keptDay, which assignments clear and day steps replace.
 */
#include "TqChart/foundation/datetime/TqDateTime.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/core/AfxException.h"

namespace {

const double kMinDate = -657434;  // 1 January 100
const double kMaxDate = 2958465;  // 31 December 9999

// String resource of the chart's invalid-date text, and the text it holds.
const unsigned kIdsInvalidDate = 2484;
const char kInvalidDateDefault[] = "\"Invalid Date\"";
// The class library's text for an invalid date in the system's formatting.
const char kInvalidDateTimeText[] = "Invalid DateTime";

bool InRange(double date) { return date >= kMinDate && date <= kMaxDate; }

}  // namespace

CTqDateTime::CTqDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  SetDateTime(year, month, day, hour, minute, second, millisecond);
}

CTqDateTime::CTqDateTime(const FILETIME& fileTime) { *this = fileTime; }
CTqDateTime::CTqDateTime(const SYSTEMTIME& systemTime) { *this = systemTime; }
CTqDateTime::CTqDateTime(__time64_t time) { *this = time; }

CTqDateTime::CTqDateTime(const VARIANT& variant) {
  // A date is taken over as it is, without a range check; other types go through the system's
  // conversion.
  if (variant.vt == VT_DATE) {
    m_dt = variant.date;
    return;
  }
  VARIANT converted;
  // VariantChangeType clears its destination before writing, so that must be a properly
  // initialised variant.
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &variant, 0, VT_DATE))) {
    m_status = invalid;
    return;
  }
  // A VT_DATE variant owns no memory, so it needs no clearing.
  m_dt = converted.date;
}

CTqDateTime& CTqDateTime::operator=(const CTqDateTime& other) {
  m_dt = other.m_dt;
  m_status = other.m_status;
  // The kept day belongs to one object's run of month steps and is not copied.
  m_keptDay = 0;
  return *this;
}

CTqDateTime& CTqDateTime::operator=(double date) {
  m_dt = date;
  // Any number is accepted as valid; one outside the calendar range shows up only when it is
  // broken down.
  m_status = valid;
  m_keptDay = 0;
  return *this;
}

CTqDateTime& CTqDateTime::operator=(const FILETIME& fileTime) {
  m_keptDay = 0;
  FILETIME local;
  SYSTEMTIME st;
  // A FILETIME is in UTC; the stored date is local time.
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) {
    m_status = invalid;
    return *this;
  }
  return *this = st;
}

CTqDateTime& CTqDateTime::operator=(const SYSTEMTIME& st) {
  m_keptDay = 0;
  m_status = CTqDateTimeUtil::DateFromTqTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                                             st.wMilliseconds, m_dt)
                 ? valid
                 : invalid;
  return *this;
}

CTqDateTime& CTqDateTime::operator=(__time64_t time) {
  m_keptDay = 0;
  struct tm local;
  if (_localtime64_s(&local, &time) != 0) {
    m_status = invalid;
    return *this;
  }
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return *this = CTqDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, 0);
}

int CTqDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  m_keptDay = 0;
  // The fields are 16-bit unsigned: a negative value fails as a large number.
  m_status = CTqDateTimeUtil::DateFromTqTime((unsigned short)year, (unsigned short)month, (unsigned short)day,
                                             (unsigned short)hour, (unsigned short)minute,
                                             (unsigned short)second, (unsigned short)millisecond, m_dt)
                 ? valid
                 : invalid;
  return m_status;
}

int CTqDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0, 0); }

int CTqDateTime::SetTime(int hour, int minute, int second, int millisecond) {
  // 30 December 1899 is day 0, so the value is the time alone: 6:00 gives 0.25. A date held before
  // is replaced.
  return SetDateTime(1899, 12, 30, hour, minute, second, millisecond);
}

// Breaks the date down afresh on each call and picks one member, so the getters share one failure
// rule.
int CTqDateTime::_Field(int TqTime::*field) const {
  TqTime t;
  if (m_status != valid || !CTqDateTimeUtil::TqTimeFromDate(m_dt, t)) return -1;
  return t.*field;
}

int CTqDateTime::GetYear() const { return _Field(&TqTime::tm_year); }
int CTqDateTime::GetMonth() const { return _Field(&TqTime::tm_mon); }
int CTqDateTime::GetDay() const { return _Field(&TqTime::tm_mday); }
int CTqDateTime::GetHour() const { return _Field(&TqTime::tm_hour); }
int CTqDateTime::GetMinute() const { return _Field(&TqTime::tm_min); }
int CTqDateTime::GetSecond() const { return _Field(&TqTime::tm_sec); }
int CTqDateTime::GetMilliSecond() const { return _Field(&TqTime::tm_msec); }
int CTqDateTime::GetDayOfWeek() const { return _Field(&TqTime::tm_wday); }
int CTqDateTime::GetDayOfYear() const { return _Field(&TqTime::tm_yday); }

int CTqDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  TqTime t;
  if (m_status != valid || !CTqDateTimeUtil::TqTimeFromDate(m_dt, t)) return 0;
  st.wYear = (WORD)t.tm_year;
  st.wMonth = (WORD)t.tm_mon;
  // tm_wday starts at 1 for Sunday and SYSTEMTIME at 0, so Wednesday goes from 4 to 3.
  st.wDayOfWeek = (WORD)(t.tm_wday - 1);
  st.wDay = (WORD)t.tm_mday;
  st.wHour = (WORD)t.tm_hour;
  st.wMinute = (WORD)t.tm_min;
  st.wSecond = (WORD)t.tm_sec;
  st.wMilliseconds = (WORD)t.tm_msec;
  return 1;
}

void CTqDateTime::CheckRange() {
  // Only ever turns the status to invalid; a value in range does not make it valid again.
  if (!InRange(m_dt)) m_status = invalid;
}

int CTqDateTime::_IncByDays(int n, double unitDays) {
  if (n != 0) {
    // The sum is made on the continuous count so that steps across day zero come out right. From
    // 0.25 (30 December 1899 6:00), 12 hours back gives -0.25, which is stored as -1.75 (29
    // December 18:00). The value moves even when the status is not valid.
    m_dt = CTqDateTimeUtil::DateFromDouble(CTqDateTimeUtil::DoubleFromDate(m_dt) + n * unitDays);
    TqTime t;
    // Outside the valid range the value cannot be broken down: no day is kept.
    m_keptDay = CTqDateTimeUtil::TqTimeFromDate(m_dt, t) ? (uint16_t)t.tm_mday : 0;
  }
  return m_status == valid;
}

int CTqDateTime::IncWeek(int n) { return _IncByDays(n, 7.0); }
int CTqDateTime::IncDay(int n) { return _IncByDays(n, 1.0); }
int CTqDateTime::IncHour(int n) { return _IncByDays(n, 1.0 / 24); }
int CTqDateTime::IncMinute(int n) { return _IncByDays(n, 1.0 / 1440); }
int CTqDateTime::IncSecond(int n) { return _IncByDays(n, 1.0 / 86400); }
int CTqDateTime::IncMilliSecond(int n) { return _IncByDays(n, 1.0 / 86400000); }

// Steps year and month by `months` and keeps the day of month where the target
// month has it, else takes the month's last day. A value that cannot be broken
// down, or a target year outside 0..9999, makes the date invalid (value kept).
int CTqDateTime::_IncByMonths(long long months) {
  if (months == 0) return m_status == valid;
  TqTime t;
  if (!CTqDateTimeUtil::TqTimeFromDate(m_dt, t)) {
    m_status = invalid;
    return 0;
  }
  // Counts months so that 1 is January of the current year; 0 is then December of the year before.
  const long long s = t.tm_mon + months;
  long long year, month;
  if (s > 0) {
    // March plus 10 months gives 13, which is 12 / 12 = 1 year on and month 12 % 12 + 1 = 1,
    // January.
    year = t.tm_year + (s - 1) / 12;
    month = (s - 1) % 12 + 1;
  } else {
    // Division truncates toward zero, so 0 gives one year back and month 12, -1 gives one year
    // back and month 11, and -12 gives two years back and month 12.
    year = t.tm_year + s / 12 - 1;
    month = s % 12 + 12;
  }
  // Set only when no day is kept yet, so that a run of steps keeps aiming at the day it started
  // from and not at a shortened one.
  if (m_keptDay == 0) m_keptDay = (uint16_t)t.tm_mday;
  if (year < 0 || year > 9999) {
    m_status = invalid;
    return 0;
  }
  auto tryDay = [&](int day, double& result) {
    return CTqDateTimeUtil::DateFromTqTime((unsigned short)year, (unsigned short)month, (unsigned short)day,
                                           (unsigned short)t.tm_hour, (unsigned short)t.tm_min,
                                           (unsigned short)t.tm_sec, (unsigned short)t.tm_msec, result) != 0;
  };
  double result = 0;
  int day = m_keptDay;
  // Every month has 28 days, so the search for a shorter day stops there; a failure at 28 has
  // another cause. For a kept 31 in April, 31 fails and 30 is taken.
  bool found = tryDay(day, result);
  while (!found && day > 28) found = tryDay(--day, result);
  if (!found) {
    m_status = invalid;
    return 0;
  }
  // Unlike a day step, a month step leaves the value alone when the status is invalid or null.
  if (m_status == valid) m_dt = result;
  return m_status == valid;
}

int CTqDateTime::IncMonth(int n) { return _IncByMonths(n); }

// Multiplied as long long, since 12 times a large int would overflow. The kept day works here too:
// 29 February 2024 plus 1 year is 28 February 2025, and 3 more years give 29 February 2028.
int CTqDateTime::IncYear(int n) { return _IncByMonths(12LL * n); }

int CTqDateTime::ParseDateTime(const char* text, DWORD flags, LCID localeId) {
  CString rest(text ? text : "");
  int milliseconds = 0;
  const int dot = rest.ReverseFind('.');
  // Without a colon there is no time in the text, so the dots of "31.12.2024" are left alone. In
  // "31.12.2024 9:05" the part after the last dot is not all digits and stays as well.
  if (rest.Find(':') >= 0 && dot >= 0) {
    const CString fraction = rest.Mid(dot + 1);
    if (CTqDateTimeUtil::OnlyDigits(fraction)) {
      // A decimal fraction of a second: ".5" is 500 ms, ".25" 250 ms; digits
      // beyond the millisecond are dropped.
      int scale = 100;
      for (int i = 0; i < fraction.GetLength() && i < 3; ++i, scale /= 10)
        milliseconds += (fraction[i] - '0') * scale;
      // The fraction is cut off before the system parses the text and added again at the end.
      rest = rest.Left(dot);
    }
  }

  const TqWString wide = TqWideFromAnsi(rest.str());
  DATE value = 0;
  const HRESULT hr = VarDateFromStr(wide.c_str(), localeId, flags, &value);
  m_keptDay = 0;
  if (hr == DISP_E_TYPEMISMATCH) {
    m_dt = 0;
    m_status = invalid;
    return 0;
  }
  if (hr == DISP_E_OVERFLOW) {
    m_dt = -1.0;
    m_status = invalid;
    return 0;
  }
  // These failures throw with value and status still as they were; only the kept day has been
  // cleared.
  if (hr == E_OUTOFMEMORY) AfxThrowMemoryException();
  if (FAILED(hr)) AfxThrowOleException(hr);
  m_dt = value;
  m_status = valid;
  // "9:05:03.25" was parsed as "9:05:03" and gets its 250 ms here. With 0 nothing moves and the
  // valid status just set gives 1.
  return IncMilliSecond(milliseconds);
}

bool CTqDateTime::operator<(const CTqDateTime& other) const {
  // In an OLE date the fraction counts forward from midnight even when the day is negative: -1.25
  // is 29 December 1899 6:00 and -1.75 is 18:00 that day. Comparing the raw numbers would put them
  // in the wrong order.
  return CTqDateTimeUtil::DoubleFromDate(m_dt) < CTqDateTimeUtil::DoubleFromDate(other.m_dt);
}
bool CTqDateTime::operator<=(const CTqDateTime& other) const {
  return CTqDateTimeUtil::DoubleFromDate(m_dt) <= CTqDateTimeUtil::DoubleFromDate(other.m_dt);
}
bool CTqDateTime::operator>(const CTqDateTime& other) const {
  return CTqDateTimeUtil::DoubleFromDate(m_dt) > CTqDateTimeUtil::DoubleFromDate(other.m_dt);
}
bool CTqDateTime::operator>=(const CTqDateTime& other) const {
  return CTqDateTimeUtil::DoubleFromDate(m_dt) >= CTqDateTimeUtil::DoubleFromDate(other.m_dt);
}

CTqDateTime CTqDateTime::operator+(const CTqDateTimeSpan& span) const {
  CTqDateTime result;
  // Null is tested first, so null combined with invalid gives null. In both cases the value of the
  // result stays 0.
  if (m_status == null || span.GetStatus() == CTqDateTimeSpan::null) {
    result.m_status = null;
  } else if (m_status == invalid || span.GetStatus() == CTqDateTimeSpan::invalid) {
    result.m_status = invalid;
  } else {
    result.m_dt = CTqDateTimeUtil::DateFromDouble(CTqDateTimeUtil::DoubleFromDate(m_dt) + (double)span);
    // A sum outside the calendar range keeps its value but becomes invalid.
    result.CheckRange();
  }
  return result;
}

CTqDateTime CTqDateTime::operator-(const CTqDateTimeSpan& span) const { return *this + (-span); }

CTqDateTimeSpan CTqDateTime::operator-(const CTqDateTime& other) const {
  // The difference is worked out whatever the statuses are; a null or invalid operand then only
  // marks the result, with null winning.
  CTqDateTimeSpan result(CTqDateTimeUtil::DoubleFromDate(m_dt) - CTqDateTimeUtil::DoubleFromDate(other.m_dt));
  if (m_status == null || other.m_status == null) {
    result.SetStatus(CTqDateTimeSpan::null);
  } else if (m_status == invalid || other.m_status == invalid) {
    result.SetStatus(CTqDateTimeSpan::invalid);
  }
  return result;
}

// Assigning the result also clears the kept day, so a later month step starts from the new day.
CTqDateTime& CTqDateTime::operator+=(const CTqDateTimeSpan& span) { return *this = *this + span; }
CTqDateTime& CTqDateTime::operator-=(const CTqDateTimeSpan& span) { return *this = *this - span; }

CString CTqDateTime::_Format(const char* format, const CString& invalidText) const {
  if (m_status == null) return CString();
  TqTime t;
  // A date with valid status that cannot be broken down prints the same text as an invalid one.
  if (m_status == invalid || !CTqDateTimeUtil::TqTimeFromDate(m_dt, t)) return invalidText;
  CTqDateTimeUtil::ConvertTqTimeToStandardFormat(t);
  char buffer[128];
  CTqDateTimeUtil::StringFromTqTime(buffer, sizeof buffer, format ? format : "", &t);
  return CString(buffer);
}

CString CTqDateTime::Format(const char* format) const {
  CString invalidText;
  // The string resource takes precedence; the built-in text serves when it cannot be loaded.
  if (!invalidText.LoadString(kIdsInvalidDate)) invalidText = kInvalidDateDefault;
  return _Format(format, invalidText);
}

CString CTqDateTime::Format(unsigned resourceId) const {
  CString format;
  format.LoadString(resourceId);
  return Format(format.GetString());
}

CString CTqDateTime::Format(DWORD flags, LCID localeId) const {
  if (m_status == null) return CString();
  if (m_status == invalid) return CString(kInvalidDateTimeText);
  BSTR text = nullptr;
  const HRESULT hr = VarBstrFromDate(m_dt, (LCID)localeId, (ULONG)flags, &text);
  // A value the system cannot format throws here, where the format-string overloads would return
  // the invalid text.
  if (FAILED(hr)) AfxThrowOleException(hr);
  const CString result = TqAnsiFromWide(text);
  // The BSTR belongs to the caller, so it is freed once its text has been narrowed into the
  // result.
  SysFreeString(text);
  return result;
}
