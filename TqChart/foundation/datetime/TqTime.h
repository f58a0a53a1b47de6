// The broken-down time record of the date-time classes and the fixed name table
// of the formatter.
#pragma once

#include <cstdint>

// Calendar fields of a day number. CTqDateTimeUtil::ConvertTqTimeToStandardFormat
// turns it in place into the C library's convention (year - 1900, month, day of
// week and day of year counted from 0).
struct TqTime {
  int32_t tm_msec;  // 0-999
  int32_t tm_sec;   // 0-59
  int32_t tm_min;   // 0-59
  int32_t tm_hour;  // 0-23
  int32_t tm_mday;  // 1-31
  int32_t tm_mon;   // 1-12
  int32_t tm_year;  // full year
  int32_t tm_wday;  // 1 = Sunday ... 7 = Saturday
  int32_t tm_yday;  // 1-based
};

// Names and pictures of the formatter. They are fixed English texts: the
// output does not follow the user's locale.
struct _LocalTimeData {
  const char* wday_abbr[7];
  const char* wday[7];
  const char* month_abbr[12];
  const char* month[12];
  const char* ampm[2];
  const char* ww_sdatefmt;  // short date picture
  const char* ww_ldatefmt;  // long date picture
  const char* ww_timefmt;   // time picture
};

extern const _LocalTimeData g_tqLocalTimeData;
