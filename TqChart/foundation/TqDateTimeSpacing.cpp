/*
 * Steps through calendar boundaries for a time axis by holding a year and a month and turning them
 * into a date or an offset on demand. A constructor derives both from the start of the range, the
 * floor methods move them back to a round year, and the increment methods advance them and return
 * the new date. The end date is only stored here, so the caller has to compare it with each step
 * to finish.
 */
#include "TqDateTimeSpacing.h"

#include "suite/qty/qty.h"

namespace {
const int kUnitSecond = 1400;
const int kUnitDay = 1403;

CTqDateTime FirstOfJanuary(int year) { return CTqDateTime(year, 1, 1, 0, 0, 0, 0); }
}  // namespace

CTqDateTimeSpacing::CTqDateTimeSpacing(const CTqDateTimeSpacing& other) { _copy(other); }

CTqDateTimeSpacing& CTqDateTimeSpacing::operator=(const CTqDateTimeSpacing& other) {
  if (this != &other) _copy(other);
  return *this;
}

void CTqDateTimeSpacing::_copy(const CTqDateTimeSpacing& other) {
  m_reference = other.m_reference;
  m_start = other.m_start;
  m_end = other.m_end;
  m_year = other.m_year;
  m_month = other.m_month;
}

CTqDateTimeSpacing::CTqDateTimeSpacing(const CTqDateTime& reference, const CTqDateTime& start,
                                       const CTqDateTime& end)
    : m_reference(reference),
      m_start(start),
      m_end(end),
      m_year(start.GetYear()),
      m_month(start.GetMonth()) {}

// The offsets are converted to days because the time span is built from days: 172800 seconds
// become 2, so the range starts two days after the reference.
CTqDateTimeSpacing::CTqDateTimeSpacing(const CTqDateTime& reference, double startOffset, double endOffset,
                                       int startOfYear)
    : m_reference(reference) {
  double startDays = 0;
  double endDays = 0;
  qtyConvertUnit(kUnitSecond, startOffset, kUnitDay, &startDays);
  qtyConvertUnit(kUnitSecond, endOffset, kUnitDay, &endDays);
  m_start = reference + CTqDateTimeSpan(startDays);
  m_end = reference + CTqDateTimeSpan(endDays);
  m_year = m_start.GetYear();
  // With startOfYear set, a start of 15 July 2003 gives 1 January 2003 as the first step, which
  // lies before the range itself.
  m_month = startOfYear ? 1 : m_start.GetMonth();
}

CTqDateTime CTqDateTimeSpacing::GetDateTime() const {
  CTqDateTime date;
  date.SetDateTime(m_year, m_month, 1, 0, 0, 0, 0);
  return date;
}

double CTqDateTimeSpacing::GetSeconds() const {
  const double days = (double)(GetDateTime() - m_reference);
  // This product remains the result should the conversion leave its output untouched.
  double seconds = days * 86400;
  qtyConvertUnit(kUnitDay, days, kUnitSecond, &seconds);
  return seconds;
}

CTqDateTime CTqDateTimeSpacing::IncByMonth() {
  // December increments to 13, which wraps to January of the next year, so the month stays within
  // 1 to 12.
  if (++m_month > 12) {
    m_month = 1;
    ++m_year;
  }
  return GetDateTime();
}

CTqDateTime CTqDateTimeSpacing::IncByYear() {
  m_year += 1;
  return GetDateTime();
}

CTqDateTime CTqDateTimeSpacing::IncByDecade() {
  m_year += 10;
  return GetDateTime();
}

CTqDateTime CTqDateTimeSpacing::IncByCentury() {
  m_year += 100;
  return GetDateTime();
}

// Integer division drops the last digit, so 1987 becomes 1980. IncByDecade only adds ten years, so
// call this first for steps that fall on round decades.
void CTqDateTimeSpacing::FloorDecade() {
  m_month = 1;
  m_year = m_year / 10 * 10;
}

void CTqDateTimeSpacing::FloorCentury() {
  m_month = 1;
  m_year = m_year / 100 * 100;
}

// The year 1987 gives 1980 + 9, so 1 January 1989.
CTqDateTime CTqDateTimeSpacing::GetCeilOfDecade() const { return FirstOfJanuary(m_year / 10 * 10 + 9); }

CTqDateTime CTqDateTimeSpacing::GetCeilOfCentury() const { return FirstOfJanuary(m_year / 100 * 100 + 99); }
