// A point in time: a day number (days from 30 December 1899, see
// CTqDateTimeUtil) with millisecond resolution and a three-state status.
//
// The kept day is the day of month that month and year steps try to keep, so
// that 31 January + 1 month + 1 month gives 31 March; any assignment clears it.
#pragma once

#include <cstdint>

#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/foundation/datetime/TqDateTimeUtil.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"
#include "platform/ole/FileTime.h"
#include "platform/ole/OleAuto.h"

class CTqDateTime {
 public:
  enum DateTimeStatus : int32_t { valid = 0, invalid = 1, null = 2 };

  CTqDateTime() = default;
  CTqDateTime(double date) : m_dt(date) {}
  CTqDateTime(const CTqDateTime& other) : m_dt(other.m_dt), m_status(other.m_status) {}
  CTqDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
  CTqDateTime(const FILETIME& fileTime);
  CTqDateTime(const SYSTEMTIME& systemTime);
  CTqDateTime(__time64_t time);  // seconds since 1970, broken down in local time
  CTqDateTime(const VARIANT& variant);

  CTqDateTime& operator=(const CTqDateTime& other);
  CTqDateTime& operator=(double date);
  CTqDateTime& operator=(const FILETIME& fileTime);
  CTqDateTime& operator=(const SYSTEMTIME& systemTime);
  CTqDateTime& operator=(__time64_t time);

  // Return the new status: 0 success, 1 failure (status invalid, value unchanged).
  int SetDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
  int SetDate(int year, int month, int day);
  int SetTime(int hour, int minute, int second, int millisecond);

  // Calendar fields; -1 when not valid or outside the valid range.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetMilliSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  int GetDayOfYear() const;  // 1-based
  // wDayOfWeek 0 = Sunday; 0 (record untouched) when not valid or out of range.
  int GetAsSystemTime(SYSTEMTIME& systemTime) const;

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator double() const { return m_dt; }

  // Steps by n units; 1 when the status is valid afterwards.
  int IncYear(int n);
  int IncMonth(int n);
  int IncWeek(int n);
  int IncDay(int n);
  int IncHour(int n);
  int IncMinute(int n);
  int IncSecond(int n);
  int IncMilliSecond(int n);

  // Parses a date and time text (see VarDateFromStr) with an optional fraction of
  // seconds after the time ("9:05:03.25"). 1 on success; 0 with status invalid
  // for a text it cannot read (value 0) or a date out of range (value -1).
  // Throws CMemoryException* when out of memory, COleException* on other errors.
  int ParseDateTime(const char* text, DWORD flags = 0, LCID localeId = LANG_USER_DEFAULT);

  bool operator==(const CTqDateTime& other) const { return m_status == other.m_status && m_dt == other.m_dt; }
  bool operator!=(const CTqDateTime& other) const { return !(*this == other); }
  // Order by the continuous day count; the status is not looked at.
  bool operator<(const CTqDateTime& other) const;
  bool operator<=(const CTqDateTime& other) const;
  bool operator>(const CTqDateTime& other) const;
  bool operator>=(const CTqDateTime& other) const;

  CTqDateTime operator+(const CTqDateTimeSpan& span) const;
  CTqDateTime operator-(const CTqDateTimeSpan& span) const;
  CTqDateTimeSpan operator-(const CTqDateTime& other) const;
  CTqDateTime& operator+=(const CTqDateTimeSpan& span);
  CTqDateTime& operator-=(const CTqDateTimeSpan& span);

  CString Format(const char* format) const;
  CString Format(unsigned resourceId) const;
  // The system's date text (VarBstrFromDate); throws COleException* when it fails.
  CString Format(DWORD flags, LCID localeId) const;

 protected:
  void CheckRange();
  // Formats with `invalidText` standing for an invalid or out-of-range value.
  CString _Format(const char* format, const CString& invalidText) const;

  double m_dt = 0;  // day number
  DateTimeStatus m_status = valid;
  uint16_t m_keptDay = 0;  // day of month kept by month and year steps; 0 = none

 private:
  int _Field(int TqTime::*field) const;
  int _IncByDays(int n, double unitDays);
  int _IncByMonths(long long months);
};
