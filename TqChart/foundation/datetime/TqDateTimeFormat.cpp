// The formatter statics of CTqDateTimeUtil.
#include <strings.h>

#include <cstring>

#include "TqChart/foundation/datetime/TqDateTimeUtil.h"

// Values are matched to _LocalTimeData by position. The record's fields index the names directly,
// so weekdays start with Sunday at 0 and months with January at 0. The last three entries are
// pictures for StoreWinWord, not strftime formats.
const _LocalTimeData g_tqLocalTimeData = {
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"AM", "PM"},
    "M/d/yy",
    "dddd, MMMM dd, yyyy",
    "H:mm:ss",
};

namespace {

// The formatter's two flags. Every directive and picture token sets the flag it
// reads before reading it, so nothing is carried between calls; they are per
// thread so that formatting in two threads at once does not mix them.
thread_local bool t_alternate = false;       // '#' between '%' and the directive
thread_local bool t_noLeadingZeros = false;  // the next number is written without padding

void PutChar(char c, char** out, size_t* room) {
  // A full buffer drops the character. Without this test the unsigned room would wrap below zero
  // and later writes would run past the buffer.
  if (*room == 0) return;
  *(*out)++ = c;
  --*room;
}

// Hour on the 12-hour clock as %I writes it: 00 at midnight (not 12).
int Hour12(int hour) {
  const int h = hour % 24;
  if (h == 0) return 0;
  return h % 12 == 0 ? 12 : h % 12;
}

// %U (Sunday first) and %W (Monday first): weeks before the first such day are week 0.
int WeekNumber(int yearDay, int weekDay) {
  if (yearDay < weekDay) return 0;
  // weekDay counts from the first day of the week in use. Wednesday 5 January 2005 has yearDay 4
  // and, Sunday first, weekDay 3: 4 / 7 is 0, and 4 >= 3 adds the week already begun, giving 1.
  return yearDay / 7 + (yearDay % 7 >= weekDay ? 1 : 0);
}

}  // namespace

// Plain characters are copied and directives go to ExpandTime. Both advance out and reduce room,
// so room reaching 0 is the shared signal that the text was cut. An empty expansion also returns
// 0, so the return value alone does not tell it from a cut one.
size_t CTqDateTimeUtil::StringFromTqTime(char* buffer, unsigned size, const char* format,
                                         const TqTime* time) {
  if (!buffer || size == 0) return 0;
  char* out = buffer;
  size_t room = size;
  const char* f = format ? format : "";
  bool finished = false;
  while (room > 0) {
    if (!*f) {
      finished = true;
      break;
    }
    if (*f == '%') {
      t_alternate = false;
      ++f;
      if (*f == '#') {
        t_alternate = true;
        ++f;
      }
      if (!*f) {  // a lone '%' or '%#' ends the output
        finished = true;
        break;
      }
      ExpandTime(*f++, time, &out, &room, &g_tqLocalTimeData);
    } else {
      // Windows-1252 has no double-byte characters: every byte is copied as one.
      PutChar(*f++, &out, &room);
    }
  }
  if (finished && room > 0) {
    *out = 0;
    return (size_t)(out - buffer);
  }
  buffer[size - 1] = 0;  // cut: keep what fitted
  return 0;
}

// Expects a record already passed through ConvertTqTimeToStandardFormat: tm_wday and tm_mon index
// the name tables from 0, and the year counts from 1900. An unknown directive writes nothing, so
// "%Q" vanishes from the text.
void CTqDateTimeUtil::ExpandTime(char directive, const TqTime* time, char** out, size_t* room,
                                 const _LocalTimeData* data) {
  const TqTime& t = *time;
  auto number = [&](int value, int width) {
    // Carries '#' over to StoreNum: day 5 is "05" for %d and "5" for %#d.
    t_noLeadingZeros = t_alternate;
    StoreNum(value, width, out, room);
  };
  switch (directive) {
    case 'a':
      StoreStr(data->wday_abbr[t.tm_wday], out, room);
      break;
    case 'A':
      StoreStr(data->wday[t.tm_wday], out, room);
      break;
    case 'b':
      StoreStr(data->month_abbr[t.tm_mon], out, room);
      break;
    case 'B':
      StoreStr(data->month[t.tm_mon], out, room);
      break;
    case 'c':
      // Here '#' chooses the long date picture; padding inside a picture depends on the length of
      // its tokens.
      if (t_alternate) {
        t_alternate = false;
        StoreWinWord(data->ww_ldatefmt, time, out, room, data);
      } else {
        StoreWinWord(data->ww_sdatefmt, time, out, room, data);
      }
      if (*room > 0) {
        PutChar(' ', out, room);
        StoreWinWord(data->ww_timefmt, time, out, room, data);
      }
      break;
    case 'd':
      number(t.tm_mday, 2);
      break;
    case 'f':
      number(t.tm_msec, 3);
      break;
    case 'F':
      // Unlike %f, this directive ignores '#': 7 ms is "007" either way.
      t_alternate = false;
      number(t.tm_msec, 3);
      break;
    case 'H':
      number(t.tm_hour % 24, 2);
      break;
    case 'I':
      number(Hour12(t.tm_hour), 2);
      break;
    case 'j':
      number(t.tm_yday + 1, 3);
      break;
    case 'm':
      number(t.tm_mon + 1, 2);
      break;
    case 'M':
      number(t.tm_min, 2);
      break;
    case 'p':
      StoreStr(data->ampm[t.tm_hour >= 12 && t.tm_hour % 24 != 0 ? 1 : 0], out, room);
      break;
    case 'S':
      number(t.tm_sec, 2);
      break;
    case 'U':
      number(WeekNumber(t.tm_yday, t.tm_wday), 2);
      break;
    case 'W':
      number(WeekNumber(t.tm_yday, t.tm_wday == 0 ? 6 : t.tm_wday - 1), 2);
      break;
    case 'w':
      number(t.tm_wday, 1);
      break;
    case 'x':
      if (t_alternate) {
        t_alternate = false;
        StoreWinWord(data->ww_ldatefmt, time, out, room, data);
      } else {
        StoreWinWord(data->ww_sdatefmt, time, out, room, data);
      }
      break;
    case 'X':
      t_alternate = false;
      StoreWinWord(data->ww_timefmt, time, out, room, data);
      break;
    case 'y':
      // 1900 is added before the remainder is taken, since tm_year is negative before 1900: -1
      // gives 1899 and then 99.
      number((t.tm_year + 1900) % 100, 2);
      break;
    case 'Y':
      number(t.tm_year + 1900, 4);
      break;
    case '%':
      PutChar('%', out, room);
      break;
    default:
      break;
  }
}

// Reads the picture as runs of one repeated letter, whose length chooses the form. An unhandled
// run yields a single character and leaves the rest to be read again: "yyy" writes 'y', then "yy"
// as the two-digit year, so 2005 gives "y05".
void CTqDateTimeUtil::StoreWinWord(const char* picture, const TqTime* time, char** out, size_t* room,
                                   const _LocalTimeData* data) {
  const TqTime& t = *time;
  const char* p = picture;
  while (*p && *room > 0) {
    t_noLeadingZeros = false;
    const char c = *p;
    size_t run = 1;
    while (p[run] == c) ++run;

    // A one-letter token writes its number without padding, a two-letter one with.
    auto number = [&](int value, int width) {
      t_noLeadingZeros = run == 1;
      StoreNum(value, width, out, room);
      p += run;
    };
    auto text = [&](const char* s) {
      StoreStr(s, out, room);
      p += run;
    };
    bool handled = true;
    switch (c) {
      case 'd':
        if (run <= 2)
          number(t.tm_mday, 2);
        else if (run == 3)
          text(data->wday_abbr[t.tm_wday]);
        else if (run == 4)
          text(data->wday[t.tm_wday]);
        else
          handled = false;
        break;
      case 'M':
        if (run <= 2)
          number(t.tm_mon + 1, 2);
        else if (run == 3)
          text(data->month_abbr[t.tm_mon]);
        else if (run == 4)
          text(data->month[t.tm_mon]);
        else
          handled = false;
        break;
      case 'y':
        if (run == 2)
          number((t.tm_year + 1900) % 100, 2);
        else if (run == 4)
          number(t.tm_year + 1900, 4);
        else
          handled = false;
        break;
      case 'h':
        if (run <= 2)
          number(Hour12(t.tm_hour), 2);
        else
          handled = false;
        break;
      case 'H':
        if (run <= 2)
          number(t.tm_hour % 24, 2);
        else
          handled = false;
        break;
      case 'm':
        if (run <= 2)
          number(t.tm_min, 2);
        else
          handled = false;
        break;
      case 's':
        if (run <= 2)
          number(t.tm_sec, 2);
        else
          handled = false;
        break;
      case 't': {
        const char* word = data->ampm[t.tm_hour >= 12 ? 1 : 0];
        // The run length limits the letters taken from the marker: "t" gives "P", "tt" gives "PM",
        // and "ttt" still "PM" because the word ends first.
        for (size_t i = 0; i < run && word[i]; ++i) PutChar(word[i], out, room);
        p += run;
        break;
      }
      case 'a':
      case 'A':
        StoreStr(data->ampm[t.tm_hour >= 12 && t.tm_hour % 24 != 0 ? 1 : 0], out, room);
        // The marker has been written in full whatever the spelling, so "a/p" also gives "PM".
        // These tests just decide how much of the picture to skip.
        if (strncasecmp(p, "am/pm", 5) == 0)
          p += 5;
        else if (strncasecmp(p, "a/p", 3) == 0)
          p += 3;
        else
          p += run;
        break;
      case '\'':
        p += run;
        // An odd run opens quoted text, copied up to the next quote or, when none follows, to the
        // end of the picture. An even run writes nothing: "''d" on the 5th gives "5".
        if (run % 2 == 1) {
          while (*p && *p != '\'') PutChar(*p++, out, room);
          if (*p == '\'') ++p;
        }
        break;
      default:
        handled = false;
        break;
    }
    if (!handled) {
      // Copied as text; the rest of an unlisted run is read again as the next token.
      PutChar(c, out, room);
      ++p;
    }
  }
}

void CTqDateTimeUtil::StoreNum(int value, int width, char** out, size_t* room) {
  if (t_noLeadingZeros) {
    StoreNumber(value, out, room);
    return;
  }
  // Needs one place beyond the digits for the terminating zero. If it is missing, no digit is
  // written and room drops to 0, which makes StringFromTqTime report a cut.
  if ((size_t)width >= *room) {
    *room = 0;
    return;
  }
  unsigned v = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  for (int i = width - 1; i >= 0; --i) {
    (*out)[i] = (char)('0' + v % 10);
    v /= 10;
  }
  *out += width;
  *room -= width;
}

void CTqDateTimeUtil::StoreNumber(int value, char** out, size_t* room) {
  char digits[16];
  int n = 0;
  unsigned v = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  // Digits come out lowest first and are written back in reverse. The body runs once even for 0,
  // which gives "0".
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (value < 0) digits[n++] = '-';
  // Keeps one place for the terminating zero; a number that does not fit ends the output.
  while (n > 0 && *room >= 2) PutChar(digits[--n], out, room);
  if (n > 0) *room = 0;
}

// May use the last free place, unlike the number writers. Room is then 0, so StringFromTqTime
// reports a cut and puts its zero over the last character.
void CTqDateTimeUtil::StoreStr(const char* text, char** out, size_t* room) {
  while (*text && *room > 0) PutChar(*text++, out, room);
}
