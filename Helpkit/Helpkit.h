// Helpkit: the date-time classes as a library of their own, under namespace tq.
//
// One source set serves two libraries. The date-time sources
// (TqChart/foundation/datetime) are compiled once, into Helpkit, and define the
// chart's classes CTqDateTime, CTqDateTimeSpan and CTqDateTimeUtil; the chart
// library links Helpkit and uses them directly. The tq:: classes here are
// distinct types built on them: each derives privately from its chart class
// (same members, same layout), re-declares the members that Helpkit offers as
// functions of its own, and forwards to the shared code. So the behaviour is
// one, while tq:: has its own names (_DateFromTime ...), lacks the Windows
// date types, and formats an invalid value as plain "Invalid Date".
//
// Texts are CStringA. Its storage comes from the C++ runtime that every
// library of the suite shares, so a string returned here may be freed by
// any library.
#pragma once

#include <cstddef>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/foundation/datetime/TqDateTimeUtil.h"
#include "TqChart/foundation/datetime/TqTime.h"
#include "platform/core/AfxString.h"

namespace tq {

// Same fields as TqTime.
struct Time : ::TqTime {};
// Same texts as the formatter's name table.
struct _LocalTimeData : ::_LocalTimeData {};

class CDateTimeSpan : private ::CTqDateTimeSpan {
 public:
  enum DateTimeSpanStatus : int32_t { valid = 0, invalid = 1, null = 2 };

  CDateTimeSpan();
  CDateTimeSpan(double days);
  CDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds);
  CDateTimeSpan(const CDateTimeSpan& other);
  CDateTimeSpan& operator=(const CDateTimeSpan& other);
  CDateTimeSpan& operator=(double days);

  void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds);
  double GetTotalDays() const;
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;
  double GetTotalMilliSeconds() const;
  operator double() const;
  LONG GetDays() const;
  int GetHours() const;
  int GetMinutes() const;
  int GetSeconds() const;
  int GetMilliSeconds() const;
  DateTimeSpanStatus GetStatus() const;
  void SetStatus(DateTimeSpanStatus status);
  void CheckRange();

  CDateTimeSpan operator+(const CDateTimeSpan& other) const;
  CDateTimeSpan operator-(const CDateTimeSpan& other) const;
  CDateTimeSpan operator-() const;
  CDateTimeSpan& operator+=(const CDateTimeSpan& other);
  CDateTimeSpan& operator-=(const CDateTimeSpan& other);
  bool operator==(const CDateTimeSpan& other) const;
  bool operator!=(const CDateTimeSpan& other) const;
  bool operator<(const CDateTimeSpan& other) const;
  bool operator<=(const CDateTimeSpan& other) const;
  bool operator>(const CDateTimeSpan& other) const;
  bool operator>=(const CDateTimeSpan& other) const;

  CStringA Format(const char* format) const;
  // Helpkit has no string resources: formats with an empty format.
  CStringA Format(unsigned resourceId) const;

 private:
  friend class CDateTime;
  CDateTimeSpan(const ::CTqDateTimeSpan& span);
  const ::CTqDateTimeSpan& _Chart() const { return *this; }
};

class CDateTime : private ::CTqDateTime {
 public:
  enum DateTimeStatus : int32_t { valid = 0, invalid = 1, null = 2 };

  CDateTime();
  CDateTime(double date);
  CDateTime(const CDateTime& other);
  CDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
  CDateTime(__time64_t time);
  CDateTime& operator=(const CDateTime& other);
  CDateTime& operator=(double date);
  CDateTime& operator=(__time64_t time);

  int SetDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
  int SetDate(int year, int month, int day);
  int SetTime(int hour, int minute, int second, int millisecond);
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetMilliSecond() const;
  int GetDayOfWeek() const;
  int GetDayOfYear() const;
  DateTimeStatus GetStatus() const;
  void SetStatus(DateTimeStatus status);
  operator double() const;

  int IncYear(int n);
  int IncMonth(int n);
  int IncWeek(int n);
  int IncDay(int n);
  int IncHour(int n);
  int IncMinute(int n);
  int IncSecond(int n);
  int IncMilliSecond(int n);

  bool operator==(const CDateTime& other) const;
  bool operator!=(const CDateTime& other) const;
  bool operator<(const CDateTime& other) const;
  bool operator<=(const CDateTime& other) const;
  bool operator>(const CDateTime& other) const;
  bool operator>=(const CDateTime& other) const;
  CDateTime operator+(const CDateTimeSpan& span) const;
  CDateTime operator-(const CDateTimeSpan& span) const;
  CDateTimeSpan operator-(const CDateTime& other) const;
  CDateTime& operator+=(const CDateTimeSpan& span);
  CDateTime& operator-=(const CDateTimeSpan& span);

  CStringA Format(const char* format) const;
  // Helpkit has no string resources: formats with an empty format.
  CStringA Format(unsigned resourceId) const;

 protected:
  void CheckRange();

 private:
  CDateTime(const ::CTqDateTime& date);
  const ::CTqDateTime& _Chart() const { return *this; }
};

class CDateTimeUtil {
 public:
  static int _DateFromTime(unsigned short year, unsigned short month, unsigned short day, unsigned short hour,
                           unsigned short minute, unsigned short second, unsigned short millisecond,
                           double& out);
  static int _TimeFromDate(double date, Time& time);
  static void _ConvertTimeToStandardFormat(Time& time);
  static double _DoubleFromDate(double date);
  static double _DateFromDouble(double value);
  static size_t _StringFromTime(char* buffer, unsigned size, const char* format, const Time* time);
  static void _ExpandTime(char directive, const Time* time, char** out, size_t* room, _LocalTimeData* data);
  static void _StoreStr(char* text, char** out, size_t* room);
  static void _StoreNum(int value, int width, char** out, size_t* room);
  static void _StoreNumber(int value, char** out, size_t* room);
  static void _StoreWinWord(const char* picture, const Time* time, char** out, size_t* room,
                            _LocalTimeData* data);
};

}  // namespace tq

// The library's own marker class, function (answers 42) and variable (0 at load).
class CHelpkit {
 public:
  CHelpkit();
  CHelpkit(const CHelpkit&) = default;
  CHelpkit& operator=(const CHelpkit&) = default;
};

int fnHelpkit();
extern int nHelpkit;
