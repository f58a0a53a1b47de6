// FILETIME / SYSTEMTIME conversions and the 64-bit local-time call of the C runtime.
//
// A FILETIME counts 100-nanosecond intervals since 1 January 1601 (UTC or
// local, by context). Local time follows the process's time zone (TZ).
#pragma once

#include <ctime>

#include "platform/core/WinTypes.h"

typedef int64_t __time64_t;
typedef int errno_t;

// Adds the local zone's offset at that instant. FALSE for a time that cannot be shifted.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
// Breaks a FILETIME into fields (wDayOfWeek 0 = Sunday); FALSE at or above 2^63 intervals.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// FALSE for fields out of range or a year outside 1601..30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// Local broken-down time of seconds since 1970 (UTC). 0 on success, EINVAL for a
// null argument or a time before 1970 or after 3000-12-31 23:59:59, as the runtime.
errno_t _localtime64_s(struct tm* tmDest, const __time64_t* sourceTime);
