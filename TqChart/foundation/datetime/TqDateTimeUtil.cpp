#include "TqChart/foundation/datetime/TqDateTimeUtil.h"

#include <cmath>

namespace {

// Days of a common year before the start of each month, and the total.
const int kMonthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// 1 January of year 0 as a day count, minus the days up to 30 December 1899.
const long kDayOffset = 693959;
const long kMinDate = -657434;  // 1 January 100
const long kMaxDate = 2958465;  // 31 December 9999
const double kMsPerDay = 86400000.0;

bool IsLeapYear(unsigned year) { return (year & 3) == 0 && ((year % 100) != 0 || (year % 400) == 0); }

}  // namespace

int CTqDateTimeUtil::DateFromTqTime(unsigned short year, unsigned short month, unsigned short day,
                                    unsigned short hour, unsigned short minute, unsigned short second,
                                    unsigned short millisecond, double& out) {
  if (year > 9999 || month < 1 || month > 12) return 0;
  const bool leap = IsLeapYear(year);
  const int monthLength = kMonthDays[month] - kMonthDays[month - 1] + (leap && month == 2 ? 1 : 0);
  if (day < 1 || day > monthLength || hour > 23 || minute > 59 || second > 59 || millisecond > 999) return 0;

  long n = 365L * year + year / 4 - year / 100 + year / 400 + kMonthDays[month - 1] + day;
  if (month <= 2 && leap) --n;
  const long dayOffset = n - kDayOffset;
  const double t = (3600.0 * hour + 60.0 * minute + second) / 86400.0 + millisecond / kMsPerDay;
  out = dayOffset >= 0 ? dayOffset + t : dayOffset - t;
  return 1;
}

int CTqDateTimeUtil::TqTimeFromDate(double date, TqTime& time) {
  if (!(date <= kMaxDate && date >= kMinDate)) return 0;

  double whole = std::trunc(date);
  const double f = std::fabs(date - whole);
  long long msOfDay = (long long)std::floor(f * kMsPerDay + 0.5);
  long long secondsOfDay;
  if (msOfDay >= (long long)kMsPerDay) {
    // Within half a millisecond of midnight: the time rounds to 00:00 of the
    // next calendar day (day + 1 also below zero, where days count forward).
    msOfDay = 0;
    secondsOfDay = 0;
    whole += 1;
  } else {
    const int ms = (int)(msOfDay % 1000);
    secondsOfDay = ms > 0 ? (long long)std::floor(f * 86400.0) : (long long)std::floor(f * 86400.0 + 0.5);
  }

  TqTime t;
  t.tm_msec = (int)(msOfDay % 1000);
  const long n = (long)whole + kDayOffset;  // days from 1 January of year 0
  t.tm_wday = (int)((n - 1) % 7) + 1;

  const long q400 = n / 146097;
  long r = n % 146097;
  const long c = (r - 1) / 36524;
  long q4, d;
  bool blockHasLeapYear;
  if (c != 0) {
    const long r100 = (r - 1) % 36524;
    q4 = (r100 + 1) / 1461;
    if (q4 != 0) {
      d = (r100 + 1) % 1461;
      blockHasLeapYear = true;
    } else {
      d = r100;
      blockHasLeapYear = false;
    }
  } else {
    q4 = r / 1461;
    d = r % 1461;
    blockHasLeapYear = true;
  }

  long y;
  if (blockHasLeapYear) {
    y = (d - 1) / 365;
    if (y != 0) d = (d - 1) % 365;
  } else {
    y = d / 365;
    d = d % 365;
  }
  t.tm_yday = (int)d + 1;
  t.tm_year = (int)(400 * q400 + 100 * c + 4 * q4 + y);

  bool done = false;
  if (y == 0 && blockHasLeapYear) {
    if (d == 59) {
      t.tm_mon = 2;
      t.tm_mday = 29;
      done = true;
    } else if (d >= 60) {
      --d;
    }
  }
  if (!done) {
    const long e = d + 1;
    int m = (int)(e / 32) + 1;
    while (kMonthDays[m] < e) ++m;
    t.tm_mon = m;
    t.tm_mday = (int)(e - kMonthDays[m - 1]);
  }

  if (msOfDay == 0) {
    t.tm_hour = t.tm_min = t.tm_sec = 0;
  } else {
    t.tm_sec = (int)(secondsOfDay % 60);
    t.tm_min = (int)(secondsOfDay / 60 % 60);
    t.tm_hour = (int)(secondsOfDay / 3600);
  }
  time = t;
  return 1;
}

void CTqDateTimeUtil::ConvertTqTimeToStandardFormat(TqTime& time) {
  time.tm_year -= 1900;
  time.tm_mon -= 1;
  time.tm_wday -= 1;
  time.tm_yday -= 1;
}

double CTqDateTimeUtil::DoubleFromDate(double date) {
  if (date >= 0) return date;
  const double c = std::ceil(date);
  return c - (date - c);
}

double CTqDateTimeUtil::DateFromDouble(double value) {
  if (value >= 0) return value;
  const double f = std::floor(value);
  // A sum meant to land on a midnight may land a hair below it: within half a
  // millisecond (the resolution) it is that midnight. Else f + (f - value)
  // rounds the time of about 24:00 into day f - 1 at 00:00, two days early
  // (a hair below 0 gives -2.0).
  if (value - f >= 1.0 - 0.5 / kMsPerDay) return f + 1.0;
  return f + (f - value);
}

int CTqDateTimeUtil::OnlyDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  return 1;
}
