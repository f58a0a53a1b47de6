// A length of time in days, with a three-state status.
#pragma once

#include <cstdint>

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CTqDateTimeSpan {
 public:
  enum DateTimeSpanStatus : int32_t { valid = 0, invalid = 1, null = 2 };

  CTqDateTimeSpan() = default;
  CTqDateTimeSpan(double days) : m_span(days) {}
  CTqDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds);
  CTqDateTimeSpan(const CTqDateTimeSpan&) = default;
  CTqDateTimeSpan& operator=(const CTqDateTimeSpan&) = default;
  CTqDateTimeSpan& operator=(double days);

  void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds);

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 24 * 60; }
  double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
  double GetTotalMilliSeconds() const { return m_span * 24 * 60 * 60 * 1000; }
  operator double() const { return m_span; }

  // The parts of the length, each with the sign of the value.
  LONG GetDays() const;
  int GetHours() const;
  int GetMinutes() const;
  int GetSeconds() const;
  int GetMilliSeconds() const;

  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }
  // Invalid when the value lies outside +-3615897 days.
  void CheckRange();

  CTqDateTimeSpan operator+(const CTqDateTimeSpan& other) const;
  CTqDateTimeSpan operator-(const CTqDateTimeSpan& other) const;
  CTqDateTimeSpan operator-() const;
  CTqDateTimeSpan& operator+=(const CTqDateTimeSpan& other);
  CTqDateTimeSpan& operator-=(const CTqDateTimeSpan& other);

  bool operator==(const CTqDateTimeSpan& other) const;
  bool operator!=(const CTqDateTimeSpan& other) const { return !(*this == other); }
  bool operator<(const CTqDateTimeSpan& other) const { return m_span < other.m_span; }
  bool operator<=(const CTqDateTimeSpan& other) const { return m_span <= other.m_span; }
  bool operator>(const CTqDateTimeSpan& other) const { return m_span > other.m_span; }
  bool operator>=(const CTqDateTimeSpan& other) const { return m_span >= other.m_span; }

  // %D is the whole days; the other directives of CTqDateTimeUtil format the
  // fraction (%H, %M, %S, %f without sign).
  CString Format(const char* format) const;
  CString Format(unsigned resourceId) const;

 protected:
  // Formats with `invalidText` standing for an invalid or unbreakable value.
  CString _Format(const char* format, const char* invalidText) const;

  double m_span = 0;  // days
  DateTimeSpanStatus m_status = valid;

 private:
  // Milliseconds of the fraction of the value, rounded, without sign (0..86400000).
  long long _FractionMilliSeconds() const;
  int _Sign() const { return m_span < 0 ? -1 : 1; }
};
