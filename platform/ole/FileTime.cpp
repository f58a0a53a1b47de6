/*
 * Converts between FILETIME tick counts, calendar fields and local time. Each FILETIME function
 * joins the two 32-bit halves into one signed 64-bit count or splits it again, and goes through
 * the day arithmetic of tq_civil or the C library's zone data. Outputs of the FILETIME functions
 * are written only after all checks pass, so a FALSE leaves them as they were.
 */
#include "platform/ole/FileTime.h"
#include "platform/ole/CivilDays.h"

#include <cerrno>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;
constexpr int64_t kMaxLocalTime64 = 32535215999LL;  // 3000-12-31 23:59:59

// Counts of 2^63 and above turn negative here, which is what the callers' ticks < 0 tests catch.
int64_t TicksOf(const FILETIME& ft) {
  return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

void SetTicks(FILETIME& ft, int64_t ticks) {
  ft.dwLowDateTime = (DWORD)((uint64_t)ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = (DWORD)((uint64_t)ticks >> 32);
}

using tq_civil::CivilFromDays;
using tq_civil::DaysFromCivil;

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return FALSE;
  const int64_t ticks = TicksOf(*lpFileTime);
  if (ticks < 0) return FALSE;
  // Whole seconds serve only to look up the zone offset. The offset is added to the full tick
  // count, so the fraction of a second survives; one hour east of UTC adds 36,000,000,000 ticks.
  const time_t seconds = (time_t)(ticks / kTicksPerSecond - kEpochDifference);
  struct tm local;
  if (!localtime_r(&seconds, &local)) return FALSE;
  const int64_t shifted = ticks + (int64_t)local.tm_gmtoff * kTicksPerSecond;
  if (shifted < 0) return FALSE;
  SetTicks(*lpLocalFileTime, shifted);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* st) {
  if (!lpFileTime || !st) return FALSE;
  const int64_t ticks = TicksOf(*lpFileTime);
  if (ticks < 0) return FALSE;
  const int64_t seconds = ticks / kTicksPerSecond;
  // 1601-01-01 is day -134774 counted from 1970, so tick 0 gives that day number.
  const long long days = seconds / 86400 - DaysFromCivil(1970, 1, 1) + DaysFromCivil(1601, 1, 1);
  int y, m, d;
  CivilFromDays(days, y, m, d);
  const int64_t secondOfDay = seconds % 86400;
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)d;
  // The remainder can be negative before 1970, hence the + 7: -134774 % 7 is -3, and (-3 + 7 + 4)
  // % 7 is 1, a Monday.
  st->wDayOfWeek = (WORD)(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  st->wHour = (WORD)(secondOfDay / 3600);
  st->wMinute = (WORD)(secondOfDay / 60 % 60);
  st->wSecond = (WORD)(secondOfDay % 60);
  st->wMilliseconds = (WORD)(ticks % kTicksPerSecond / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* lpFileTime) {
  if (!st || !lpFileTime) return FALSE;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays, and the upper year keeps the tick count
  // below 2^63.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1)
    return FALSE;
  const bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
  const int monthDays = kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0);
  if (st->wDay > monthDays || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999)
    return FALSE;
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
  const int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  SetTicks(*lpFileTime, seconds * kTicksPerSecond + st->wMilliseconds * 10000LL);
  return TRUE;
}

errno_t _localtime64_s(struct tm* tmDest, const __time64_t* sourceTime) {
  if (!tmDest || !sourceTime) return EINVAL;
  if (*sourceTime < 0 || *sourceTime > kMaxLocalTime64) {
    // The runtime fills the record with -1 on a range error.
    struct tm invalid {};
    invalid.tm_sec = invalid.tm_min = invalid.tm_hour = invalid.tm_mday = invalid.tm_mon = invalid.tm_year =
        -1;
    invalid.tm_wday = invalid.tm_yday = invalid.tm_isdst = -1;
    *tmDest = invalid;
    return EINVAL;
  }
  const time_t t = (time_t)*sourceTime;
  if (!localtime_r(&t, tmDest)) return EINVAL;
  return 0;
}
