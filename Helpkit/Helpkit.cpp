/*
 * Gives the tq date, span and utility classes their bodies, nearly all of them one call into the
 * chart class beneath. The chart classes are private bases, so the operators reach them through
 * _Chart(), let the chart operator compute, and wrap its result in the tq type with a private
 * constructor. Validity is a status kept by the base, and Format hands the base the text to show
 * for an invalid value. The utilities hold no state and pass their arguments straight on.
 */
#include "Helpkit/Helpkit.h"

namespace tq {

namespace {
// Given to the base _Format as the text for an invalid date. A null date does not use it: the
// tests expect an empty text there.
const char kInvalidDate[] = "Invalid Date";
const char kInvalidSpan[] = "Invalid Date Time Span";
}  // namespace

// CDateTimeSpan

CDateTimeSpan::CDateTimeSpan() = default;
CDateTimeSpan::CDateTimeSpan(double days) : CTqDateTimeSpan(days) {}
CDateTimeSpan::CDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds)
    : CTqDateTimeSpan(days, hours, minutes, seconds, milliseconds) {}
CDateTimeSpan::CDateTimeSpan(const CDateTimeSpan& other) = default;
// Private in the header, so callers cannot pass a chart span. The operators below wrap their
// results with it, and so does CDateTime, as a friend.
CDateTimeSpan::CDateTimeSpan(const ::CTqDateTimeSpan& span) : CTqDateTimeSpan(span) {}
CDateTimeSpan& CDateTimeSpan::operator=(const CDateTimeSpan& other) = default;
CDateTimeSpan& CDateTimeSpan::operator=(double days) {
  CTqDateTimeSpan::operator=(days);
  return *this;
}

void CDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds) {
  CTqDateTimeSpan::SetDateTimeSpan(days, hours, minutes, seconds, milliseconds);
}
// The base name must stay qualified in each forwarder of the same name: a bare GetTotalDays()
// would find this method first and recurse without end.
double CDateTimeSpan::GetTotalDays() const { return CTqDateTimeSpan::GetTotalDays(); }
double CDateTimeSpan::GetTotalHours() const { return CTqDateTimeSpan::GetTotalHours(); }
double CDateTimeSpan::GetTotalMinutes() const { return CTqDateTimeSpan::GetTotalMinutes(); }
double CDateTimeSpan::GetTotalSeconds() const { return CTqDateTimeSpan::GetTotalSeconds(); }
double CDateTimeSpan::GetTotalMilliSeconds() const { return CTqDateTimeSpan::GetTotalMilliSeconds(); }
CDateTimeSpan::operator double() const { return CTqDateTimeSpan::GetTotalDays(); }
// Days are cut toward zero: 2.75 gives 2, with 18 left for GetHours (0.75 x 24), and -2.75 gives
// -2, not -3.
LONG CDateTimeSpan::GetDays() const { return CTqDateTimeSpan::GetDays(); }
int CDateTimeSpan::GetHours() const { return CTqDateTimeSpan::GetHours(); }
int CDateTimeSpan::GetMinutes() const { return CTqDateTimeSpan::GetMinutes(); }
int CDateTimeSpan::GetSeconds() const { return CTqDateTimeSpan::GetSeconds(); }
int CDateTimeSpan::GetMilliSeconds() const { return CTqDateTimeSpan::GetMilliSeconds(); }
// The cast keeps the number, so this enumeration must number its states as the chart's does;
// SetStatus relies on the same match.
CDateTimeSpan::DateTimeSpanStatus CDateTimeSpan::GetStatus() const {
  return (DateTimeSpanStatus)CTqDateTimeSpan::GetStatus();
}
void CDateTimeSpan::SetStatus(DateTimeSpanStatus status) {
  CTqDateTimeSpan::SetStatus((CTqDateTimeSpan::DateTimeSpanStatus)status);
}
void CDateTimeSpan::CheckRange() { CTqDateTimeSpan::CheckRange(); }

// _Chart() makes both sides chart spans, so the chart's + is chosen; *this + other would call this
// operator again. A bare double, as in span + 1.0, is ambiguous because the span also converts to
// double: wrap the number in a CDateTimeSpan.
CDateTimeSpan CDateTimeSpan::operator+(const CDateTimeSpan& other) const {
  return CDateTimeSpan(_Chart() + other._Chart());
}
CDateTimeSpan CDateTimeSpan::operator-(const CDateTimeSpan& other) const {
  return CDateTimeSpan(_Chart() - other._Chart());
}
CDateTimeSpan CDateTimeSpan::operator-() const { return CDateTimeSpan(-_Chart()); }
// The sum is a finished temporary before it is assigned, so s += s works. Being a CDateTimeSpan,
// it selects the copy assignment and not the one from double, which could not carry a status.
CDateTimeSpan& CDateTimeSpan::operator+=(const CDateTimeSpan& other) { return *this = *this + other; }
CDateTimeSpan& CDateTimeSpan::operator-=(const CDateTimeSpan& other) { return *this = *this - other; }
bool CDateTimeSpan::operator==(const CDateTimeSpan& other) const { return _Chart() == other._Chart(); }
bool CDateTimeSpan::operator!=(const CDateTimeSpan& other) const { return _Chart() != other._Chart(); }
bool CDateTimeSpan::operator<(const CDateTimeSpan& other) const { return _Chart() < other._Chart(); }
bool CDateTimeSpan::operator<=(const CDateTimeSpan& other) const { return _Chart() <= other._Chart(); }
bool CDateTimeSpan::operator>(const CDateTimeSpan& other) const { return _Chart() > other._Chart(); }
bool CDateTimeSpan::operator>=(const CDateTimeSpan& other) const { return _Chart() >= other._Chart(); }

CStringA CDateTimeSpan::Format(const char* format) const { return _Format(format, kInvalidSpan); }
// The id is not read, so every id gives the same text.
CStringA CDateTimeSpan::Format(unsigned) const { return _Format("", kInvalidSpan); }

// CDateTime

CDateTime::CDateTime() = default;
CDateTime::CDateTime(double date) : CTqDateTime(date) {}
CDateTime::CDateTime(const CDateTime& other) : CTqDateTime(other._Chart()) {}
CDateTime::CDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
    : CTqDateTime(year, month, day, hour, minute, second, millisecond) {}
// With double and __time64_t overloads side by side, a plain int argument is ambiguous and needs a
// cast. The assignments below have the same pair.
CDateTime::CDateTime(__time64_t time) : CTqDateTime(time) {}
CDateTime::CDateTime(const ::CTqDateTime& date) : CTqDateTime(date) {}
CDateTime& CDateTime::operator=(const CDateTime& other) {
  CTqDateTime::operator=(other._Chart());
  return *this;
}
CDateTime& CDateTime::operator=(double date) {
  CTqDateTime::operator=(date);
  return *this;
}
CDateTime& CDateTime::operator=(__time64_t time) {
  CTqDateTime::operator=(time);
  return *this;
}

int CDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return CTqDateTime::SetDateTime(year, month, day, hour, minute, second, millisecond);
}
// A result of 1 here goes with an invalid date: 29 February 2001 returns 1, and GetStatus() then
// gives invalid. IncMonth uses 1 the other way, for a step that worked.
int CDateTime::SetDate(int year, int month, int day) { return CTqDateTime::SetDate(year, month, day); }
int CDateTime::SetTime(int hour, int minute, int second, int millisecond) {
  return CTqDateTime::SetTime(hour, minute, second, millisecond);
}
int CDateTime::GetYear() const { return CTqDateTime::GetYear(); }
int CDateTime::GetMonth() const { return CTqDateTime::GetMonth(); }
int CDateTime::GetDay() const { return CTqDateTime::GetDay(); }
int CDateTime::GetHour() const { return CTqDateTime::GetHour(); }
int CDateTime::GetMinute() const { return CTqDateTime::GetMinute(); }
int CDateTime::GetSecond() const { return CTqDateTime::GetSecond(); }
int CDateTime::GetMilliSecond() const { return CTqDateTime::GetMilliSecond(); }
int CDateTime::GetDayOfWeek() const { return CTqDateTime::GetDayOfWeek(); }
int CDateTime::GetDayOfYear() const { return CTqDateTime::GetDayOfYear(); }
CDateTime::DateTimeStatus CDateTime::GetStatus() const { return (DateTimeStatus)CTqDateTime::GetStatus(); }
void CDateTime::SetStatus(DateTimeStatus status) {
  CTqDateTime::SetStatus((CTqDateTime::DateTimeStatus)status);
}
// Uses the chart's own conversion; (double)*this would call this operator again.
CDateTime::operator double() const { return (double)_Chart(); }
void CDateTime::CheckRange() { CTqDateTime::CheckRange(); }

int CDateTime::IncYear(int n) { return CTqDateTime::IncYear(n); }
// The base keeps the wanted day across short months: 31 January 2001 moved on by one month twice
// ends on 31 March, though February has no 31st.
int CDateTime::IncMonth(int n) { return CTqDateTime::IncMonth(n); }
int CDateTime::IncWeek(int n) { return CTqDateTime::IncWeek(n); }
int CDateTime::IncDay(int n) { return CTqDateTime::IncDay(n); }
int CDateTime::IncHour(int n) { return CTqDateTime::IncHour(n); }
int CDateTime::IncMinute(int n) { return CTqDateTime::IncMinute(n); }
int CDateTime::IncSecond(int n) { return CTqDateTime::IncSecond(n); }
int CDateTime::IncMilliSecond(int n) { return CTqDateTime::IncMilliSecond(n); }

bool CDateTime::operator==(const CDateTime& other) const { return _Chart() == other._Chart(); }
bool CDateTime::operator!=(const CDateTime& other) const { return _Chart() != other._Chart(); }
bool CDateTime::operator<(const CDateTime& other) const { return _Chart() < other._Chart(); }
bool CDateTime::operator<=(const CDateTime& other) const { return _Chart() <= other._Chart(); }
bool CDateTime::operator>(const CDateTime& other) const { return _Chart() > other._Chart(); }
bool CDateTime::operator>=(const CDateTime& other) const { return _Chart() >= other._Chart(); }
// CDateTimeSpan::_Chart() is private and can be called here because that class names CDateTime a
// friend.
CDateTime CDateTime::operator+(const CDateTimeSpan& span) const {
  return CDateTime(_Chart() + span._Chart());
}
CDateTime CDateTime::operator-(const CDateTimeSpan& span) const {
  return CDateTime(_Chart() - span._Chart());
}
// The chart subtraction yields a chart span, wrapped by the private constructor of CDateTimeSpan.
CDateTimeSpan CDateTime::operator-(const CDateTime& other) const {
  return CDateTimeSpan(_Chart() - other._Chart());
}
CDateTime& CDateTime::operator+=(const CDateTimeSpan& span) { return *this = *this + span; }
CDateTime& CDateTime::operator-=(const CDateTimeSpan& span) { return *this = *this - span; }

CStringA CDateTime::Format(const char* format) const { return _Format(format, kInvalidDate); }
CStringA CDateTime::Format(unsigned) const { return _Format("", kInvalidDate); }

// CDateTimeUtil

int CDateTimeUtil::_DateFromTime(unsigned short year, unsigned short month, unsigned short day,
                                 unsigned short hour, unsigned short minute, unsigned short second,
                                 unsigned short millisecond, double& out) {
  return CTqDateTimeUtil::DateFromTqTime(year, month, day, hour, minute, second, millisecond, out);
}
// Time derives from TqTime, so the chart code can fill the caller's object directly.
int CDateTimeUtil::_TimeFromDate(double date, Time& time) {
  return CTqDateTimeUtil::TqTimeFromDate(date, time);
}
void CDateTimeUtil::_ConvertTimeToStandardFormat(Time& time) {
  CTqDateTimeUtil::ConvertTqTimeToStandardFormat(time);
}
// In a stored date the fraction counts forward even before day zero, so -1.25 is day -1 plus a
// quarter: -1 + 0.25 = -0.75 on a straight scale. _DateFromDouble goes back, from -0.75 to -1.25.
double CDateTimeUtil::_DoubleFromDate(double date) { return CTqDateTimeUtil::DoubleFromDate(date); }
double CDateTimeUtil::_DateFromDouble(double value) { return CTqDateTimeUtil::DateFromDouble(value); }
// Returns the length without the terminator, or 0 when the text does not fit: for 35 characters a
// buffer of 32 gives 0 and one of 64 gives 35.
size_t CDateTimeUtil::_StringFromTime(char* buffer, unsigned size, const char* format, const Time* time) {
  return CTqDateTimeUtil::StringFromTqTime(buffer, size, format, time);
}
// out and room go on as pointers, so the chart code can update the caller's own variables from one
// call to the next. The store helpers below work the same way.
void CDateTimeUtil::_ExpandTime(char directive, const Time* time, char** out, size_t* room,
                                _LocalTimeData* data) {
  CTqDateTimeUtil::ExpandTime(directive, time, out, room, data);
}
void CDateTimeUtil::_StoreStr(char* text, char** out, size_t* room) {
  CTqDateTimeUtil::StoreStr(text, out, room);
}
void CDateTimeUtil::_StoreNum(int value, int width, char** out, size_t* room) {
  CTqDateTimeUtil::StoreNum(value, width, out, room);
}
void CDateTimeUtil::_StoreNumber(int value, char** out, size_t* room) {
  CTqDateTimeUtil::StoreNumber(value, out, room);
}
void CDateTimeUtil::_StoreWinWord(const char* picture, const Time* time, char** out, size_t* room,
                                  _LocalTimeData* data) {
  CTqDateTimeUtil::StoreWinWord(picture, time, out, room, data);
}

}  // namespace tq

CHelpkit::CHelpkit() = default;

int fnHelpkit() { return 42; }

// A writable global, shared by all code that links the library; the tests expect it still to be 0
// when they run.
int nHelpkit = 0;
