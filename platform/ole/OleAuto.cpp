/*
 * Implements the Automation string, variant and date calls on top of malloc, std::regex and the
 * shared calendar arithmetic. Text becomes a DATE by lower-casing and trimming it, cutting a time
 * off its end, matching the rest against four date shapes and joining both parts into a day
 * number; the way back splits the number into fields and prints them. Conversions between variants
 * build their result in a local value and replace the destination last, so a failure leaves it
 * unchanged and source and destination may be the same variant. A variant of type VT_BSTR owns its
 * string.
 */
#include "platform/ole/OleAuto.h"

#include "platform/core/TqTextCodec.h"
#include "platform/ole/CivilDays.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
// GCC 12 reports false maybe-uninitialized warnings inside <regex> at -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

namespace {

using tq_civil::CivilFromDays;
using tq_civil::DaysFromCivil;

// Day offset of 30 December 1899 from 1 January 1970.
const long long kOleEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Day number from calendar fields and a time of day in seconds.
double DateFromParts(int y, int m, int d, double secondsOfDay) {
  // Below day 0 the time is subtracted, because the fraction counts forward whatever the sign: 28
  // December 1899, 18:00 has day -2 and t 0.75, giving -2.75 and not -1.25.
  const double day = (double)(DaysFromCivil(y, m, d) - kOleEpoch);
  const double t = secondsOfDay / 86400.0;
  return day >= 0 ? day + t : day - t;
}

struct DateParts {
  int year, month, day, hour, minute, second, millisecond, dayOfWeek;
};

// Breaks a day number into fields, the time of day rounded to a multiple of
// unitMs milliseconds; false outside the range.
bool PartsFromDate(double date, DateParts& p, long long unitMs = 1) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(date >= kOleDateMin && date <= kOleDateMax)) return false;
  double day = std::trunc(date);
  // Taking the absolute value undoes the sign rule of DateFromParts: -2.75 splits into day -2 and
  // 64,800,000 ms, which is 18:00. Rounding happens before the fields are split, so a carry
  // reaches minutes and hours and no field ever shows 60.
  long long ms = std::llround(std::fabs(date - day) * 86400000.0 / unitMs) * unitMs;
  // With a unit of 1000, -1.999999 rounds to a full 86,400,000 ms on day -1 and becomes midnight
  // of day 0.
  if (ms >= 86400000) {  // rounds up to the next calendar day, which is day + 1 also below zero
    ms -= 86400000;
    day += 1;
  }
  const long long z = (long long)day + kOleEpoch;
  CivilFromDays(z, p.year, p.month, p.day);
  p.dayOfWeek = (int)(((z % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  p.millisecond = (int)(ms % 1000);
  p.second = (int)(ms / 1000 % 60);
  p.minute = (int)(ms / 60000 % 60);
  p.hour = (int)(ms / 3600000);
  return true;
}

const char* const kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
const char* const kDayNames[] = {"sunday",   "monday", "tuesday", "wednesday",
                                 "thursday", "friday", "saturday"};

// Month 1-12 of a full or three-letter English name, 0 when it is none.
int MonthFromName(const std::string& word) {
  // Words arrive in lower case. The caller can pass the 0 for an unknown word straight on, as
  // CheckDate refuses month 0.
  for (int i = 0; i < 12; ++i) {
    const std::string full = kMonthNames[i];
    if (word == full || word == full.substr(0, 3) || (i == 8 && word == "sept")) return i + 1;
  }
  return 0;
}

bool IsDayName(const std::string& word) {
  for (const char* name : kDayNames) {
    const std::string full = name;
    if (word == full || word == full.substr(0, 3)) return true;
  }
  return false;
}

int TwoDigitYear(int y) { return y < 30 ? 2000 + y : 1900 + y; }

enum class ParseResult { kOk, kMismatch, kOverflow };

// Time of day "h:mm[:ss] [AM|PM|A|P]" anywhere in the text; removed from it when found.
ParseResult TakeTime(std::string& text, double& seconds, bool& found) {
  // The time has to end the text and to start it or follow a blank or a "t", the ISO separator
  // after lower-casing. The digit limits also keep std::stoi from overflowing.
  static const std::regex timeRe(R"((^|[\st])(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\s*(am|pm|a|p)\b)?\s*$)");
  std::smatch m;
  found = false;
  seconds = 0;
  // No time is not an error: found stays false and the text goes on whole to the date parser.
  if (!std::regex_search(text, m, timeRe)) return ParseResult::kOk;
  int hour = std::stoi(m[2]);
  const int minute = std::stoi(m[3]);
  const int second = m[4].matched ? std::stoi(m[4]) : 0;
  if (m[5].matched) {
    if (hour < 1 || hour > 12) return ParseResult::kMismatch;
    const bool pm = m[5].str()[0] == 'p';
    // The modulo maps 12 to 0 before the afternoon shift: 12 AM gives 0, 12 PM gives 12 and 9 PM
    // gives 21.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return ParseResult::kMismatch;
  seconds = hour * 3600.0 + minute * 60.0 + second;
  found = true;
  // The match runs to the end of the text and includes the separator, so "2005-01-05t9:05" leaves
  // "2005-01-05".
  text.erase(m.position(0));
  return ParseResult::kOk;
}

// The order decides the error. A month of 13 is a mismatch in any year, but the year is tested
// before the month's length, so 2/30/10000 is an overflow while 2/30/2005 is a mismatch.
ParseResult CheckDate(int y, int mo, int d) {
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return ParseResult::kMismatch;
  if (y < 100 || y > 9999) return ParseResult::kOverflow;
  if (d > DaysInMonth(y, mo)) return ParseResult::kMismatch;
  return ParseResult::kOk;
}

// Year of a numeric field: two digits are a year of 1930..2029.
int YearFromField(const std::string& digits) {
  const int y = std::stoi(digits);
  // The digit count decides, not the value: "99" is 1999, but "099" stays 99 and CheckDate reports
  // an overflow.
  return digits.size() <= 2 ? TwoDigitYear(y) : y;
}

// Tries the shapes in turn on lower-case text without its time. The two numeric shapes cannot both
// match, since one starts with at least three digits and the other with at most two. Five-digit
// years are let through so that CheckDate can call them an overflow instead of a mismatch.
ParseResult TakeDate(const std::string& text, int& y, int& mo, int& d) {
  static const std::regex isoRe(R"(^(\d{3,5})[-/](\d{1,2})[-/](\d{1,2})$)");
  static const std::regex usRe(R"(^(\d{1,2})[-/](\d{1,2})[-/](\d{1,5})$)");
  static const std::regex namedRe(R"(^(?:([a-z]+),?\s+)?([a-z]+)\.?\s+(\d{1,2}),?\s+(\d{1,5})$)");
  static const std::regex dayFirstRe(R"(^(?:([a-z]+),?\s+)?(\d{1,2})\s+([a-z]+)\.?,?\s+(\d{1,5})$)");
  std::smatch m;
  std::string weekday;
  if (std::regex_match(text, m, isoRe)) {
    y = std::stoi(m[1]);
    mo = std::stoi(m[2]);
    d = std::stoi(m[3]);
  } else if (std::regex_match(text, m, usRe)) {
    mo = std::stoi(m[1]);
    d = std::stoi(m[2]);
    y = YearFromField(m[3]);
  } else if (std::regex_match(text, m, namedRe)) {
    weekday = m[1];
    mo = MonthFromName(m[2]);
    d = std::stoi(m[3]);
    y = YearFromField(m[4]);
  } else if (std::regex_match(text, m, dayFirstRe)) {
    weekday = m[1];
    d = std::stoi(m[2]);
    mo = MonthFromName(m[3]);
    y = YearFromField(m[4]);
  } else {
    return ParseResult::kMismatch;
  }
  // The leading word only has to be a day name; it takes no part in computing the date.
  if (!weekday.empty() && !IsDayName(weekday)) return ParseResult::kMismatch;
  return CheckDate(y, mo, d);
}

// The time is taken first because the date patterns must match all of the remaining text.
ParseResult ParseDateText(std::string text, ULONG flags, double& out) {
  for (char& c : text) c = (char)std::tolower((unsigned char)c);
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return ParseResult::kMismatch;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

  double seconds = 0;
  bool hasTime = false;
  ParseResult r = TakeTime(text, seconds, hasTime);
  if (r != ParseResult::kOk) return r;
  // Day 0 is the default, so a time alone yields a pure fraction: "9:05" is 32700 / 86400, about
  // 0.3785.
  int y = 1899, mo = 12, d = 30;
  if (!text.empty()) {
    r = TakeDate(text, y, mo, d);
    if (r != ParseResult::kOk) return r;
  } else if (!hasTime) {
    return ParseResult::kMismatch;
  }
  // The flags act after parsing, so an invalid date or time still fails even when its value would
  // be dropped. With both flags set the result is 0.
  if (flags & VAR_TIMEVALUEONLY) y = 1899, mo = 12, d = 30;
  if (flags & VAR_DATEVALUEONLY) seconds = 0;
  out = DateFromParts(y, mo, d, seconds);
  return ParseResult::kOk;
}

// Widens char by char, which is right only for ASCII; the callers pass text they formatted
// themselves.
TqWString WideFromAscii(const std::string& s) { return TqWString(s.begin(), s.end()); }

}  // namespace

// BSTR layout: a 32-bit byte count, then the characters and a terminating zero.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT length) {
  // The block holds the prefix, the characters and the terminator: 3 UTF-16 characters take 4 + 8
  // bytes, and the prefix then reads 6. The returned pointer lies behind the prefix, so it must go
  // to SysFreeString and never to free.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  BSTR bstr = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
  // Without a source the string is zero-filled, for a caller that wants to fill it in later.
  if (pch)
    std::memcpy(bstr, pch, length * sizeof(OLECHAR));
  else
    std::memset(bstr, 0, length * sizeof(OLECHAR));
  bstr[length] = 0;
  return bstr;
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n]) ++n;
  return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t));
}

// Reads the prefix instead of searching for the terminator, so zeros inside the string count as
// characters.
UINT SysStringLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

// Overwrites without freeing anything, so a variant that already owns a string needs VariantClear
// instead.
void VariantInit(VARIANTARG* pvarg) {
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

// Leaves the variant empty, so clearing it twice does not free the string twice.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  VARIANT copy = *pvargSrc;
  if (copy.vt == VT_BSTR && copy.bstrVal) {
    // The string is duplicated before the destination is cleared. This keeps the destination
    // intact when memory runs out and makes copying a variant onto itself work. The stored length
    // is used, so embedded zeros are kept.
    copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  }
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  result.vt = vt;
  // Numbers are taken as day numbers: an integer 38357 becomes 5 January 2005. True becomes -1,
  // which is 29 December 1899.
  if (vt == VT_DATE) {
    double value;
    switch (pvarSrc->vt) {
      case VT_EMPTY:
        value = 0;
        break;
      case VT_I2:
        value = pvarSrc->iVal;
        break;
      case VT_I4:
        value = pvarSrc->lVal;
        break;
      case VT_R4:
        value = pvarSrc->fltVal;
        break;
      case VT_R8:
        value = pvarSrc->dblVal;
        break;
      case VT_DATE:
        value = pvarSrc->date;
        break;
      case VT_BOOL:
        value = pvarSrc->boolVal ? -1.0 : 0.0;
        break;
      case VT_BSTR: {
        const HRESULT hr = VarDateFromStr(pvarSrc->bstrVal, LOCALE_USER_DEFAULT, wFlags, &value);
        if (FAILED(hr)) return hr;
        break;
      }
      case VT_NULL:
        return DISP_E_TYPEMISMATCH;
      default:
        return DISP_E_BADVARTYPE;
    }
    // The negated test refuses NaN from a floating-point source too.
    if (!(value >= kOleDateMin && value <= kOleDateMax)) return DISP_E_OVERFLOW;
    result.date = value;
  } else if (vt == VT_BSTR) {
    char text[64];
    switch (pvarSrc->vt) {
      case VT_EMPTY:
        text[0] = 0;
        break;
      case VT_I2:
        std::snprintf(text, sizeof text, "%d", pvarSrc->iVal);
        break;
      case VT_I4:
        std::snprintf(text, sizeof text, "%d", (int)pvarSrc->lVal);
        break;
      case VT_R4:
        // Seven digits for FLOAT and fifteen for DOUBLE hide the binary rounding error, so 0.1
        // prints as "0.1".
        std::snprintf(text, sizeof text, "%.7g", pvarSrc->fltVal);
        break;
      case VT_R8:
        std::snprintf(text, sizeof text, "%.15g", pvarSrc->dblVal);
        break;
      case VT_BOOL:
        std::snprintf(text, sizeof text, "%s", pvarSrc->boolVal ? "True" : "False");
        break;
      case VT_DATE: {
        const HRESULT hr = VarBstrFromDate(pvarSrc->date, LOCALE_USER_DEFAULT, wFlags, &result.bstrVal);
        if (FAILED(hr)) return hr;
        break;
      }
      case VT_BSTR: {
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT hr = VariantCopy(&copy, pvarSrc);
        if (FAILED(hr)) return hr;
        result.bstrVal = copy.bstrVal;
        break;
      }
      case VT_NULL:
        return DISP_E_TYPEMISMATCH;
      default:
        return DISP_E_BADVARTYPE;
    }
    // Date and text sources have already stored their own string and left the buffer unset; the
    // others are converted from it here, an empty variant giving an empty string, not a null one.
    if (pvarSrc->vt != VT_DATE && pvarSrc->vt != VT_BSTR) {
      result.bstrVal = SysAllocString(WideFromAscii(text).c_str());
      if (!result.bstrVal) return E_OUTOFMEMORY;
    }
  } else {
    return DISP_E_BADVARTYPE;
  }
  // Only now is the old value released, since source and destination may be the same. The plain
  // assignment that follows hands the new string over to the destination.
  VariantClear(pvargDest);
  *pvargDest = result;
  return S_OK;
}

// Narrows the text to ASCII, lets ParseDateText do the work and maps its result to an HRESULT. The
// output is written only on success, and running out of memory becomes a return code, not an
// exception.
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID, ULONG dwFlags, DATE* pdateOut) {
  if (!strIn || !pdateOut) return E_INVALIDARG;
  try {
    std::string text;
    for (const OLECHAR* p = strIn; *p; ++p) {
      if (*p > 0x7f) return DISP_E_TYPEMISMATCH;  // the accepted texts are ASCII
      text += (char)*p;
    }
    double value = 0;
    switch (ParseDateText(text, dwFlags, value)) {
      case ParseResult::kMismatch:
        return DISP_E_TYPEMISMATCH;
      case ParseResult::kOverflow:
        return DISP_E_OVERFLOW;
      case ParseResult::kOk:
        break;
    }
    *pdateOut = value;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT VarBstrFromDate(DATE dateIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
  if (!pbstrOut) return E_INVALIDARG;
  DateParts p;
  if (!PartsFromDate(dateIn, p, 1000)) return E_INVALIDARG;  // the text shows whole seconds
  const bool hasTime = p.hour || p.minute || p.second;
  const bool isDayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  // Day 0 at midnight has no time to show, so its date is printed: 0 gives "12/30/1899", while 0.5
  // gives "12:00:00 PM".
  bool showDate = !isDayZero || !hasTime;
  bool showTime = hasTime;
  if (dwFlags & VAR_DATEVALUEONLY) showDate = true, showTime = false;
  // Applied last, so the time-only flag wins when both are set. It also prints midnight, as
  // "12:00:00 AM".
  if (dwFlags & VAR_TIMEVALUEONLY) showDate = false, showTime = true;
  char text[64] = "";
  int n = 0;
  if (showDate) n = std::snprintf(text, sizeof text, "%d/%d/%d", p.month, p.day, p.year);
  if (showTime) {
    // Hours 0 and 12 both print as 12, and 13 prints as 1. The blank before the time appears only
    // when a date was written.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::snprintf(text + n, sizeof text - n, "%s%d:%02d:%02d %s", n ? " " : "", hour12, p.minute, p.second,
                  p.hour >= 12 ? "PM" : "AM");
  }
  *pbstrOut = SysAllocString(WideFromAscii(text).c_str());
  return *pbstrOut ? S_OK : E_OUTOFMEMORY;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DOUBLE* pvtime) {
  if (!st || !pvtime) return FALSE;
  // The month is checked before DaysInMonth uses it as an index. wDayOfWeek is ignored, as the
  // date alone determines it.
  if (st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wYear < 100 || st->wYear > 9999 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999)
    return FALSE;
  *pvtime = DateFromParts(st->wYear, st->wMonth, st->wDay,
                          st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond + st->wMilliseconds / 1000.0);
  return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* st) {
  DateParts p;
  // Rounds to the nearest millisecond, because most times of day have no exact binary fraction and
  // truncation could land one millisecond early. The record stays untouched on failure.
  if (!st || !PartsFromDate(vtime, p)) return FALSE;
  st->wYear = (WORD)p.year;
  st->wMonth = (WORD)p.month;
  st->wDayOfWeek = (WORD)p.dayOfWeek;
  st->wDay = (WORD)p.day;
  st->wHour = (WORD)p.hour;
  st->wMinute = (WORD)p.minute;
  st->wSecond = (WORD)p.second;
  st->wMilliseconds = (WORD)p.millisecond;
  return TRUE;
}

TqWString TqWideFromUtf8(std::string_view utf8) { return TqToUtf16(utf8, ETqEncoding::Utf8); }

std::string TqUtf8FromWide(const WCHAR* wide, size_t length) {
  return TqFromUtf16(wide, length, ETqEncoding::Utf8);
}

TqWString TqWideFromAnsi(std::string_view ansi) { return TqToUtf16(ansi, ETqEncoding::Windows1252); }

CString TqAnsiFromWide(const WCHAR* wide, size_t length) {
  // A null pointer gives an empty text whatever the length says.
  if (!wide) return CString();
  return CString(TqFromUtf16(wide, length, ETqEncoding::Windows1252));
}

CString TqAnsiFromWide(const WCHAR* wide) {
  if (!wide) return CString();
  size_t n = 0;
  while (wide[n]) ++n;
  return TqAnsiFromWide(wide, n);
}
