/*
 * Keeps a signed length of time as a number of days plus a status, and derives hours, minutes and
 * the other parts from that number on request. Sums and differences settle the status first,
 * calculate only when neither side is null or invalid, then check the range. Formatting inserts
 * the day count itself, breaks the value down as if it were a date, converts the record to the
 * zero-based convention and leaves the remaining directives to CTqDateTimeUtil.
 */
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"

#include <cmath>
#include <cstdio>

#include "TqChart/foundation/datetime/TqDateTimeUtil.h"

namespace {

const double kMaxSpan = 3615897;  // days
// The class library's text for a span that cannot be formatted.
const char kInvalidSpanText[] = "Invalid DateTimeSpan";

}  // namespace

CTqDateTimeSpan::CTqDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds) {
  SetDateTimeSpan(days, hours, minutes, seconds, milliseconds);
}

CTqDateTimeSpan& CTqDateTimeSpan::operator=(double days) {
  m_span = days;
  m_status = valid;
  return *this;
}

void CTqDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds) {
  // The floating divisors keep parts of a day, and the arguments need not stay within a clock's
  // limits: 36 hours alone give 1.5 days.
  m_span = hours / 24.0 + days + minutes / 1440.0 + seconds / 86400.0 + milliseconds / 86400000.0;
  m_status = valid;
}

long long CTqDateTimeSpan::_FractionMilliSeconds() const {
  return std::llround(std::fabs(m_span - std::trunc(m_span)) * 86400000.0);
}

// The parts come from the fraction rounded to the millisecond, so 5 hours
// stored as 0.20833... days gives 5 and not 4:59:59.999; a fraction that rounds
// up to a whole day gives 0 hours.
LONG CTqDateTimeSpan::GetDays() const { return (LONG)std::trunc(m_span); }
// -1.5 leaves a fraction of 43200000 ms, which is 12 hours, and the sign makes it -12.
int CTqDateTimeSpan::GetHours() const { return _Sign() * (int)(_FractionMilliSeconds() / 3600000 % 24); }
int CTqDateTimeSpan::GetMinutes() const { return _Sign() * (int)(_FractionMilliSeconds() / 60000 % 60); }
int CTqDateTimeSpan::GetSeconds() const { return _Sign() * (int)(_FractionMilliSeconds() / 1000 % 60); }
int CTqDateTimeSpan::GetMilliSeconds() const { return _Sign() * (int)(_FractionMilliSeconds() % 1000); }

void CTqDateTimeSpan::CheckRange() {
  // Written as a negated test so that NaN, which fails both comparisons, also becomes invalid. The
  // status is never set back to valid here.
  if (!(m_span >= -kMaxSpan && m_span <= kMaxSpan)) m_status = invalid;
}

CTqDateTimeSpan CTqDateTimeSpan::operator+(const CTqDateTimeSpan& other) const {
  CTqDateTimeSpan result;
  // Null takes precedence over invalid, and either leaves the result at 0 days.
  if (m_status == null || other.m_status == null) {
    result.m_status = null;
  } else if (m_status == invalid || other.m_status == invalid) {
    result.m_status = invalid;
  } else {
    result.m_span = m_span + other.m_span;
    result.CheckRange();
  }
  return result;
}

CTqDateTimeSpan CTqDateTimeSpan::operator-(const CTqDateTimeSpan& other) const {
  CTqDateTimeSpan result;
  if (m_status == null || other.m_status == null) {
    result.m_status = null;
  } else if (m_status == invalid || other.m_status == invalid) {
    result.m_status = invalid;
  } else {
    result.m_span = m_span - other.m_span;
    result.CheckRange();
  }
  return result;
}

CTqDateTimeSpan CTqDateTimeSpan::operator-() const { return CTqDateTimeSpan(-m_span); }

CTqDateTimeSpan& CTqDateTimeSpan::operator+=(const CTqDateTimeSpan& other) { return *this = *this + other; }
CTqDateTimeSpan& CTqDateTimeSpan::operator-=(const CTqDateTimeSpan& other) { return *this = *this - other; }

bool CTqDateTimeSpan::operator==(const CTqDateTimeSpan& other) const {
  // The status counts here, while the ordering operators compare the days alone.
  return m_status == other.m_status && m_span == other.m_span;
}

CString CTqDateTimeSpan::_Format(const char* format, const char* invalidText) const {
  if (m_status == null) return CString();
  TqTime t;
  // The breakdown covers -657434 to 2958465 days, less than CheckRange allows, so a valid span of
  // 3000000 days still gives invalidText.
  if (m_status == invalid || !CTqDateTimeUtil::TqTimeFromDate(m_span, t)) return CString(invalidText);

  char days[16];
  std::snprintf(days, sizeof days, "%d", (int)GetDays());
  CString expanded;
  // Directives are copied in pairs so that the D in "%%D" is not taken for %D: 0.5 with "%%D %D"
  // becomes "%%D 0" and prints "%D 0".
  for (const char* p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 'D') {
      expanded += days;
      ++p;
    } else if (p[0] == '%' && p[1]) {
      expanded += p[0];  // another directive (also %%) stays for the formatter
      expanded += *++p;
    } else {
      expanded += *p;
    }
  }
  CTqDateTimeUtil::ConvertTqTimeToStandardFormat(t);
  char buffer[128];
  CTqDateTimeUtil::StringFromTqTime(buffer, sizeof buffer, expanded.GetString(), &t);
  return CString(buffer);
}

CString CTqDateTimeSpan::Format(const char* format) const { return _Format(format, kInvalidSpanText); }

CString CTqDateTimeSpan::Format(unsigned resourceId) const {
  CString format;
  format.LoadString(resourceId);
  return Format(format.GetString());
}
