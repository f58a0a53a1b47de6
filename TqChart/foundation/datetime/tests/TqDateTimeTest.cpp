/*
 * Checks a date value stored as a double that counts days from 30 December 1899, and the span type
 * used to step and subtract it. The utility tests turn calendar fields into day numbers and back;
 * the class tests then reach the same numbers through constructors, setters, steps, operators and
 * the parser, and read them back field by field. Below zero the whole part counts days backwards
 * while the fraction still counts the time of day forwards, so much of the data sits around days 0
 * and -1 and at both ends of the range. The tests share no objects, but the time zone is
 * process-wide state, which one test pins for its own duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/foundation/datetime/TqDateTimeUtil.h"
#include "platform/core/AfxException.h"

namespace {

// Month and day count from 1. A row whose members are all -1 stands for a date that cannot be
// read, because the getters return -1 then.
struct Fields {
  int year, month, day, hour, minute, second, ms;
};

// Sets TZ for the local-time conversions and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    // Remembers whether TZ existed at all, since an unset variable and an empty one must be
    // restored differently.
    m_had = old != nullptr;
    // The text is copied before setenv runs, because the pointer from getenv may stop being valid
    // once the environment changes.
    if (old) m_old = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own decoded zone, so tzset is needed after each change of TZ, here
    // and in the destructor.
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

// EXPECT rather than ASSERT lets one call report all the fields that differ. Passing seven values
// of -1 checks that a date is unreadable.
void ExpectFields(const CTqDateTime& d, const Fields& f) {
  EXPECT_EQ(d.GetYear(), f.year);
  EXPECT_EQ(d.GetMonth(), f.month);
  EXPECT_EQ(d.GetDay(), f.day);
  EXPECT_EQ(d.GetHour(), f.hour);
  EXPECT_EQ(d.GetMinute(), f.minute);
  EXPECT_EQ(d.GetSecond(), f.second);
  EXPECT_EQ(d.GetMilliSecond(), f.ms);
}

// Each row is used in both directions: the fields must give the day number, and the day number
// must give exactly the same fields plus the two day counts.
TEST(TqDateTimeUtilTest, DayNumbersRoundTripAcrossTheRange) {
  struct Case {
    Fields f;
    // For 29 December 1899 06:00 the value is -1.25: day -1, then a quarter day forward. Reading
    // it as a plain sum would give 18:00 of the 28th.
    double value;
    // Counted from 1 for Sunday, so day 0, a Saturday, has 7.
    int dayOfWeek;
    // Counted from 1 for 1 January. 1 March 1900 and 29 February 2000 both have 60, because 1900
    // is not a leap year (31 + 28 + 1) and 2000 is (31 + 29).
    int dayOfYear;
  } const cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0, 7, 364},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25, 6, 363},
      {{1899, 12, 30, 6, 0, 0, 0}, 0.25, 7, 364},
      {{100, 1, 1, 0, 0, 0, 0}, -657434.0, 6, 1},
      {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0, 6, 365},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0, 5, 60},
      {{2000, 2, 29, 12, 0, 0, 0}, 36585.5, 3, 60},
      {{2004, 12, 31, 0, 0, 0, 0}, 38352.0, 6, 366},
      {{2005, 1, 5, 9, 5, 3, 7}, 38357.0 + (9 * 3600 + 5 * 60 + 3) / 86400.0 + 7 / 86400000.0, 4, 5},
      {{1800, 3, 1, 18, 0, 0, 0}, -36463.75, 7, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // No row expects 99, so a call that reports success without writing the result is caught.
    double value = 99;
    ASSERT_EQ(CTqDateTimeUtil::DateFromTqTime(c.f.year, c.f.month, c.f.day, c.f.hour, c.f.minute, c.f.second,
                                              c.f.ms, value),
              1);
    // The tolerance of 1e-10 days is about 9 microseconds, far below the millisecond that the
    // fields resolve.
    EXPECT_NEAR(value, c.value, 1e-10);
    TqTime t{};
    ASSERT_EQ(CTqDateTimeUtil::TqTimeFromDate(c.value, t), 1);
    // Unlike std::tm, TqTime holds the full year and a month counted from 1, so both compare
    // directly with the row.
    EXPECT_EQ(t.tm_year, c.f.year);
    EXPECT_EQ(t.tm_mon, c.f.month);
    EXPECT_EQ(t.tm_mday, c.f.day);
    EXPECT_EQ(t.tm_hour, c.f.hour);
    EXPECT_EQ(t.tm_min, c.f.minute);
    EXPECT_EQ(t.tm_sec, c.f.second);
    EXPECT_EQ(t.tm_msec, c.f.ms);
    EXPECT_EQ(t.tm_wday, c.dayOfWeek);
    EXPECT_EQ(t.tm_yday, c.dayOfYear);
  }
}

TEST(TqDateTimeUtilTest, EveryDayOfFourCenturiesRoundTrips) {
  // 1600..2000 covers every leap-year rule; each day number maps back to itself.
  double first = 0, last = 0;
  ASSERT_EQ(CTqDateTimeUtil::DateFromTqTime(1600, 1, 1, 0, 0, 0, 0, first), 1);
  ASSERT_EQ(CTqDateTimeUtil::DateFromTqTime(2000, 12, 31, 0, 0, 0, 0, last), 1);
  // Whole numbers of this size are exact in a double, so adding 1 never drifts and the comparison
  // below can ask for equality. The loop visits 146463 days.
  for (double d = first; d <= last; d += 1) {
    TqTime t;
    // ASSERT ends the test at the first bad day instead of reporting thousands of them.
    ASSERT_EQ(CTqDateTimeUtil::TqTimeFromDate(d, t), 1);
    double back = 0;
    ASSERT_EQ(CTqDateTimeUtil::DateFromTqTime(t.tm_year, t.tm_mon, t.tm_mday, 0, 0, 0, 0, back), 1) << d;
    ASSERT_EQ(back, d);
  }
}

TEST(TqDateTimeUtilTest, RejectsFieldsAndValuesOutOfRange) {
  // Each row has a single field out of range, so a refusal can be traced to that field. 29
  // February 1900 is here because a century year not divisible by 400 has no leap day.
  const Fields bad[] = {
      {10000, 1, 1, 0, 0, 0, 0}, {2001, 0, 1, 0, 0, 0, 0},    {2001, 13, 1, 0, 0, 0, 0},
      {2001, 1, 0, 0, 0, 0, 0},  {2001, 2, 29, 0, 0, 0, 0},   {1900, 2, 29, 0, 0, 0, 0},
      {2001, 4, 31, 0, 0, 0, 0}, {2001, 1, 1, 24, 0, 0, 0},   {2001, 1, 1, 0, 60, 0, 0},
      {2001, 1, 1, 0, 0, 60, 0}, {2001, 1, 1, 0, 0, 0, 1000},
  };
  for (const auto& f : bad) {
    double value = 42;
    EXPECT_EQ(
        CTqDateTimeUtil::DateFromTqTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms, value), 0);
    // A refused call must leave the caller's variable as it was, hence the marker 42.
    EXPECT_EQ(value, 42);
  }
  TqTime t{};
  t.tm_year = 7;
  // The whole parts of these two values are the last and first days of the range. Noon on either
  // day is already outside, because the bounds themselves are midnights.
  EXPECT_EQ(CTqDateTimeUtil::TqTimeFromDate(2958465.5, t), 0);
  EXPECT_EQ(CTqDateTimeUtil::TqTimeFromDate(-657434.5, t), 0);
  EXPECT_EQ(t.tm_year, 7);
}

TEST(TqDateTimeUtilTest, ContinuousDayCount) {
  struct Case {
    double date, continuous;
  } const cases[] = {{1.5, 1.5}, {0.25, 0.25}, {-1.25, -0.75}, {-2.75, -1.25}, {-1.0, -1.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CTqDateTimeUtil::DoubleFromDate(c.date), c.continuous) << c.date;
    EXPECT_DOUBLE_EQ(CTqDateTimeUtil::DateFromDouble(c.continuous), c.date) << c.date;
  }
}

// Fields are read to the nearest millisecond, and the carry has to reach the date. 0.4 ms before
// midnight becomes 00:00 of the next day, while 0.6 ms before it stays at 23:59:59.999. For a
// negative day number the next day lies towards zero, so the second row moves from day -1 to day
// 0.
TEST(TqDateTimeUtilTest, HalfAMillisecondBeforeMidnightRollsToTheNextDay) {
  struct Case {
    double value;
    Fields f;
  } const cases[] = {
      {38357.0 + (86400000.0 - 0.4) / 86400000.0, {2005, 1, 6, 0, 0, 0, 0}},
      {-1.0 - (86400000.0 - 0.4) / 86400000.0, {1899, 12, 30, 0, 0, 0, 0}},  // 29 Dec 23:59:59.9996
      {38357.0 + (86400000.0 - 0.6) / 86400000.0, {2005, 1, 5, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    CTqDateTime d(c.value);
    SCOPED_TRACE(c.value);
    ExpectFields(d, c.f);
  }
}

// The setters return the resulting status, 0 for valid and 1 for invalid. That is the reverse of
// the utility functions, which return 1 on success.
TEST(TqDateTimeTest, SettersAndStatus) {
  CTqDateTime d;
  EXPECT_EQ(d.GetStatus(), CTqDateTime::valid);
  EXPECT_EQ((double)d, 0.0);

  EXPECT_EQ(d.SetDate(2004, 2, 29), 0);
  const double leapDay = d;
  EXPECT_EQ(d.SetDateTime(2000, 2, 30, 1, 2, 3, 4), 1);
  EXPECT_EQ(d.GetStatus(), CTqDateTime::invalid);
  EXPECT_EQ((double)d, leapDay);  // a failed setter keeps the value
  // The stored value is still the leap day, but the getters answer -1 while the status is invalid.
  EXPECT_EQ(d.GetYear(), -1);
  EXPECT_EQ(d.SetDate(1900, 2, 29), 1);
  EXPECT_EQ(d.SetDateTime(-1, 1, 1, 0, 0, 0, 0), 1);  // negative fields fail as large numbers

  // Setting only a time puts it on day 0, so the earlier date is gone: 6 / 24 = 0.25.
  EXPECT_EQ(d.SetTime(6, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ((double)d, 0.25);

  CTqDateTime early(50, 6, 1, 0, 0, 0, 0);  // accepted, but below the valid range
  EXPECT_EQ(early.GetStatus(), CTqDateTime::valid);
  EXPECT_EQ(early.GetYear(), -1);
  EXPECT_EQ(early.GetDayOfWeek(), -1);

  SYSTEMTIME st{};
  CTqDateTime(2005, 1, 5, 9, 5, 3, 7).GetAsSystemTime(st);
  // SYSTEMTIME numbers the weekday from 0, whereas TqTime gives 4 for the same Wednesday.
  EXPECT_EQ(st.wDayOfWeek, 3);  // Wednesday, counted from 0
  EXPECT_EQ(st.wMilliseconds, 7);
  // The distinct members show that a failed conversion returns 0 and leaves the caller's structure
  // alone.
  SYSTEMTIME untouched{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(early.GetAsSystemTime(untouched), 0);
  EXPECT_EQ(untouched.wYear, 1);
}

TEST(TqDateTimeTest, ConversionsFromSystemTypes) {
  const SYSTEMTIME st{2005, 1, 6, 5, 9, 5, 3, 7};  // day of week ignored
  ExpectFields(CTqDateTime(st), {2005, 1, 5, 9, 5, 3, 7});
  // The third member is the weekday and the fourth the day, so this is 30 February.
  const SYSTEMTIME bad{2005, 2, 0, 30, 0, 0, 0, 0};
  EXPECT_EQ(CTqDateTime(bad).GetStatus(), CTqDateTime::invalid);

  // The time_t and FILETIME conversions give local time, so the expected fields hold only in a
  // known zone. The guard lives until the end of the test.
  const ScopedTimeZone utc("UTC0");
  // 365 days lead from 1 January 1970 to 1 January 1971, and 3661 seconds are 01:01:01.
  ExpectFields(CTqDateTime((__time64_t)86400 * 365 + 3661), {1971, 1, 1, 1, 1, 1, 0});
  EXPECT_EQ(CTqDateTime((__time64_t)-5).GetStatus(), CTqDateTime::invalid);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  ExpectFields(CTqDateTime(ft), {2005, 1, 5, 9, 5, 3, 7});
  // Sets the top bit of the 64-bit count, which the system does not accept as a file time.
  const FILETIME huge{0, 0x80000000u};
  EXPECT_EQ(CTqDateTime(huge).GetStatus(), CTqDateTime::invalid);

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DATE;
  v.date = 1e9;  // a date variant is taken as it is
  EXPECT_EQ(CTqDateTime(v).GetStatus(), CTqDateTime::valid);
  v.vt = VT_BSTR;
  // The variant owns this string from here on. The text is read month first, as 5 January.
  v.bstrVal = SysAllocString(TqWideFromAnsi("1/5/2005 12:00").c_str());
  ExpectFields(CTqDateTime(v), {2005, 1, 5, 12, 0, 0, 0});
  // Frees the string according to the type tag, so it has to run before vt is overwritten below.
  VariantClear(&v);
  v.vt = VT_NULL;
  // A null variant gives the invalid status, not the null one.
  EXPECT_EQ(CTqDateTime(v).GetStatus(), CTqDateTime::invalid);
}

TEST(TqDateTimeTest, DayToMillisecondSteps) {
  CTqDateTime d(-1.25);
  // One hour after 06:00 on day -1 is 07:00. Adding 1/24 straight to -1.25 would give about
  // -1.2083, which reads as 05:00, so the step has to go through the continuous count.
  EXPECT_EQ(d.IncHour(1), 1);
  ExpectFields(d, {1899, 12, 29, 7, 0, 0, 0});
  d = 0.25;
  // 0.25 less one day is -0.75 in the continuous count, which is stored as -1.25: the same 06:00,
  // one day earlier.
  EXPECT_EQ(d.IncDay(-1), 1);
  EXPECT_DOUBLE_EQ((double)d, -1.25);

  d.SetDateTime(2001, 1, 31, 23, 59, 59, 999);
  d.IncMilliSecond(1);
  ExpectFields(d, {2001, 2, 1, 0, 0, 0, 0});
  d.IncWeek(-1);
  ExpectFields(d, {2001, 1, 25, 0, 0, 0, 0});
  // 90 minutes lead to 01:30:00, and the 61 seconds after that carry into the minute to give
  // 01:31:01.
  d.IncMinute(90);
  d.IncSecond(61);
  ExpectFields(d, {2001, 1, 25, 1, 31, 1, 0});

  CTqDateTime invalid;
  invalid.SetStatus(CTqDateTime::invalid);
  EXPECT_EQ(invalid.IncDay(1), 0);
  EXPECT_EQ((double)invalid, 1.0);  // the value moves; the status is not looked at
}

// A month or year step keeps the day of month where the target month has it and otherwise takes
// that month's last day. 31 January plus one month is 28 February in 2001 and 29 February in 2004.
TEST(TqDateTimeTest, MonthAndYearStepsKeepTheDay) {
  struct Step {
    Fields start;
    // Each row sets either months or years and leaves the other at 0; the loop calls IncYear when
    // years is not 0 and IncMonth otherwise.
    int months;  // applied in turn
    int years;
    Fields expected;
  } const cases[] = {
      {{2001, 1, 31, 10, 0, 0, 0}, 1, 0, {2001, 2, 28, 10, 0, 0, 0}},
      {{2004, 1, 31, 0, 0, 0, 0}, 1, 0, {2004, 2, 29, 0, 0, 0, 0}},
      {{2000, 12, 15, 0, 0, 0, 0}, 24, 0, {2002, 12, 15, 0, 0, 0, 0}},
      {{2001, 1, 15, 0, 0, 0, 0}, -1, 0, {2000, 12, 15, 0, 0, 0, 0}},
      {{2001, 1, 15, 0, 0, 0, 0}, -13, 0, {1999, 12, 15, 0, 0, 0, 0}},
      {{2001, 3, 15, 0, 0, 0, 0}, -2, 0, {2001, 1, 15, 0, 0, 0, 0}},
      {{2004, 2, 29, 0, 0, 0, 0}, 0, 1, {2005, 2, 28, 0, 0, 0, 0}},
      {{2004, 2, 29, 0, 0, 0, 0}, 0, -4, {2000, 2, 29, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Only the hour is passed on from the start time, so a new row must keep its minutes, seconds
    // and milliseconds at 0.
    CTqDateTime d(c.start.year, c.start.month, c.start.day, c.start.hour, 0, 0, 0);
    // Puts both steps into one number for the failure message: -13 months shows as -1300, one year
    // as 1.
    SCOPED_TRACE(c.months * 100 + c.years);
    EXPECT_EQ(c.years ? d.IncYear(c.years) : d.IncMonth(c.months), 1);
    ExpectFields(d, c.expected);
  }

  // The object remembers the day it started from across month steps: 31 January goes to 28
  // February and then to 31 March, not 28 March.
  CTqDateTime d(2001, 1, 31, 0, 0, 0, 0);
  d.IncMonth(1);
  d.IncMonth(1);
  ExpectFields(d, {2001, 3, 31, 0, 0, 0, 0});
  d.IncDay(-1);  // a day step keeps the new day of month
  d.IncMonth(1);
  ExpectFields(d, {2001, 4, 30, 0, 0, 0, 0});
  CTqDateTime copy = d;  // a copy does not carry the kept day
  copy.IncMonth(-2);
  ExpectFields(copy, {2001, 2, 28, 0, 0, 0, 0});

  CTqDateTime top(9999, 12, 1, 0, 0, 0, 0);
  EXPECT_EQ(top.IncMonth(1), 0);
  EXPECT_EQ(top.GetStatus(), CTqDateTime::invalid);
  // A value this far out has no calendar fields to step from, so the call reports failure.
  CTqDateTime outside(1e8);
  EXPECT_EQ(outside.IncYear(1), 0);
}

TEST(TqDateTimeTest, ArithmeticAndComparison) {
  const CTqDateTime a(2005, 1, 5, 12, 0, 0, 0);
  // The span is 1.5 days, so noon of the 5th becomes midnight of the 7th.
  const CTqDateTime b = a + CTqDateTimeSpan(1, 12, 0, 0, 0);
  EXPECT_EQ(b, CTqDateTime(2005, 1, 7, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ((double)(b - a), 1.5);
  EXPECT_EQ(b - CTqDateTimeSpan(1.5), a);

  // Across day 0 the continuous count is used: 30 Dec 06:00 - 12 h = 29 Dec 18:00.
  const CTqDateTime c = CTqDateTime(0.25) - CTqDateTimeSpan(0.5);
  EXPECT_DOUBLE_EQ((double)c, -1.75);
  EXPECT_DOUBLE_EQ((double)(CTqDateTime(0.25) - c), 0.5);
  // As raw numbers -1.25 is the larger, so ordering has to compare the continuous counts, here
  // -0.75 and -0.25.
  EXPECT_LT(CTqDateTime(-1.25), CTqDateTime(-1.75));  // 06:00 before 18:00 of 29 December
  EXPECT_LT(CTqDateTime(-1.25), CTqDateTime(0.0));

  CTqDateTime nullDate;
  nullDate.SetStatus(CTqDateTime::null);
  CTqDateTime invalid(3.0);
  invalid.SetStatus(CTqDateTime::invalid);
  // A null or invalid operand passes its status on to the result.
  EXPECT_EQ((nullDate - a).GetStatus(), CTqDateTimeSpan::null);
  EXPECT_EQ((invalid - a).GetStatus(), CTqDateTimeSpan::invalid);
  EXPECT_EQ((nullDate + CTqDateTimeSpan(1.0)).GetStatus(), CTqDateTime::null);
  // Both operands are valid here; the sum is invalid because it lies beyond the last day of the
  // range.
  EXPECT_EQ((a + CTqDateTimeSpan(1e7)).GetStatus(), CTqDateTime::invalid);
  EXPECT_TRUE(invalid > CTqDateTime(-1.0));  // ordering ignores the status
  EXPECT_TRUE(invalid < a);
  // Equality, unlike ordering, does look at the status: both sides hold 3.0 and still differ.
  EXPECT_NE(invalid, CTqDateTime(3.0));

  CTqDateTime sum = a;
  sum += CTqDateTimeSpan(0.5);
  sum -= CTqDateTimeSpan(0.25);
  EXPECT_DOUBLE_EQ((double)sum, (double)a + 0.25);
}

// The calendar fields a clock shows `seconds` after 1899-12-30 00:00 (before
// it when negative), from the C library's own proleptic calendar.
Fields ClockAt(long long seconds) {
  // std::tm counts years from 1900 and months from 0, so these members mean 30 December 1899.
  // timegm and gmtime_r work in UTC, so TZ has no influence. For example, -3600 seconds gives 29
  // December 23:00.
  std::tm zero{};
  zero.tm_year = -1;
  zero.tm_mon = 11;
  zero.tm_mday = 30;
  const time_t at = timegm(&zero) + static_cast<time_t>(seconds);
  std::tm t{};
  gmtime_r(&at, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0};
}

// Used both to compare two sets of fields and to show them in the failure message.
std::string FieldsText(const Fields& f) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                f.minute, f.second, f.ms);
  return text;
}

Fields FieldsOf(const CTqDateTime& d) {
  return {d.GetYear(),   d.GetMonth(),  d.GetDay(),        d.GetHour(),
          d.GetMinute(), d.GetSecond(), d.GetMilliSecond()};
}

// Below 30 December 1899 a day number counts its days back and its time
// forward, so a step to or across midnight is summed as a continuous count: a
// sum that lands a hair below a whole day is that midnight, never two days
// early. Every step from every clock time of the step's grid around the two
// midnights that end in day numbers 0 and -1, forward and back, by each
// operation the class offers, reads as the clock does.
TEST(TqDateTimeTest, StepsAcrossTheZeroDateReadAsAClock) {
  struct Operation {
    const char* name;
    int direction;    // 1 adds the step, -1 takes it off
    int unitSeconds;  // the unit the operation counts in
    // Takes the date by value, so the start stays unchanged for the later comparison. The Inc
    // methods return a success flag, which is why those lambdas use the comma operator to hand
    // back the stepped copy.
    CTqDateTime (*apply)(CTqDateTime, int);
  } const operations[] = {
      {"+ span", 1, 1, [](CTqDateTime d, int n) { return d + CTqDateTimeSpan(n / 86400.0); }},
      {"- span", -1, 1, [](CTqDateTime d, int n) { return d - CTqDateTimeSpan(n / 86400.0); }},
      {"+= span of fields", 1, 1, [](CTqDateTime d, int n) { return d += CTqDateTimeSpan(0, 0, 0, n, 0); }},
      {"-= span of fields", -1, 1, [](CTqDateTime d, int n) { return d -= CTqDateTimeSpan(0, 0, 0, n, 0); }},
      {"IncSecond", 1, 1, [](CTqDateTime d, int n) { return d.IncSecond(n), d; }},
      {"IncSecond back", -1, 1, [](CTqDateTime d, int n) { return d.IncSecond(-n), d; }},
      {"IncMinute", 1, 60, [](CTqDateTime d, int n) { return d.IncMinute(n), d; }},
      {"IncMinute back", -1, 60, [](CTqDateTime d, int n) { return d.IncMinute(-n), d; }},
      {"IncHour", 1, 3600, [](CTqDateTime d, int n) { return d.IncHour(n), d; }},
      {"IncHour back", -1, 3600, [](CTqDateTime d, int n) { return d.IncHour(-n), d; }},
      {"IncDay", 1, 86400, [](CTqDateTime d, int n) { return d.IncDay(n), d; }},
      {"IncDay back", -1, 86400, [](CTqDateTime d, int n) { return d.IncDay(-n), d; }},
  };
  for (const int step : {60, 900, 1800, 3600, 86400}) {
    for (const auto& op : operations) {
      // Skips steps the unit cannot express: 60 seconds in hours would be a step of 0.
      if (step % op.unitSeconds != 0) continue;
      SCOPED_TRACE(std::to_string(step) + " s by " + op.name);
      int wrong = 0;
      std::string first;
      // Runs from four steps before the midnight of day -2 to four steps after that of day 0. A
      // step of 3600 gives 57 starting times.
      for (long long at = -2 * 86400 - 4 * step; at <= 4 * step; at += step) {
        const Fields from = ClockAt(at);
        const CTqDateTime start(from.year, from.month, from.day, from.hour, from.minute, from.second, 0);
        const CTqDateTime next = op.apply(start, step / op.unitSeconds);
        const Fields expected = ClockAt(at + op.direction * step);
        const Fields got = FieldsOf(next);
        // Despite its name this holds seconds. Multiplying by the direction makes a correct
        // backward step positive too.
        const double days = (double)(next - start) * op.direction * 86400.0;
        // A step passes only if the fields match the clock, the measured distance is within a
        // millisecond, and the two dates are strictly ordered in the direction of the step.
        if (FieldsText(got) != FieldsText(expected) || std::fabs(days - step) > 1e-3 ||
            (op.direction > 0 ? !(start < next) : !(next < start))) {
          // Only the first mismatch is described, the rest are counted, so a broken operation
          // gives one message instead of one per starting time.
          if (wrong++ == 0)
            first = FieldsText(from) + " gives " + FieldsText(got) + " (" + std::to_string((double)next) +
                    "), not " + FieldsText(expected);
        }
      }
      EXPECT_EQ(wrong, 0) << first;
    }
  }
}

// A continuous count a hair (within half a millisecond) below a whole day is
// that midnight; f + (f - x) would give it two days early, or read 24:00 of
// the day before.
TEST(TqDateTimeUtilTest, ACountAHairBelowAWholeDayIsThatMidnight) {
  // One millisecond as a fraction of a day.
  const double ms = 1.0 / 86400000.0;
  // For -1e-17 the floor is -1 and the remainder rounds to a full 1.0, so the plain formula would
  // give -2 instead of 0. The offsets at -1 and -2 are about one step of a double at that size.
  struct Case {
    double continuous, date;
  } const cases[] = {
      {-1e-17, 0.0},
      {-0.4 * ms, 0.0},
      {-1.0 - 2.3e-16, -1.0},
      {-2.0 - 4.5e-16, -2.0},
      {-657434.0 - 1e-10, -657434.0},
      {-0.6 * ms, -1.0 - (1.0 - 0.6 * ms)},  // 29 December 23:59:59.9994 stays so
      {-1.0 + 1e-12, -1.0 - 1e-12},          // a hair after midnight keeps its time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.continuous);
    const double date = CTqDateTimeUtil::DateFromDouble(c.continuous);
    EXPECT_NEAR(date, c.date, 1e-9);
    // The tolerance above cannot tell -1.0 from a value just short of it, although the two read as
    // different days, so the day part is compared separately.
    EXPECT_EQ(std::trunc(date), std::trunc(c.date));
  }
  // -0.0 compares equal to 0.0, so only the sign bit can show that the result is a positive zero.
  EXPECT_FALSE(std::signbit(CTqDateTimeUtil::DateFromDouble(-1e-17)));
}

// The type holds the day numbers -657434 to 2958465: on 1 January 100 and on
// 31 December 9999 only midnight. A time on either day past the bound is set
// (no range check) but reads -1, and a sum that reaches it is invalid.
TEST(TqDateTimeTest, FirstAndLastDaysHoldOnlyMidnight) {
  const struct {
    const char* name;
    CTqDateTime start;
    double seconds;  // added as a span
    bool held;
    // Rows that are not held carry 0 here, which is never compared.
    double value;  // the day number of a held result
  } cases[] = {
      {"last midnight", CTqDateTime(9999, 12, 30, 23, 59, 0, 0), 60, true, 2958465},
      {"a second past it", CTqDateTime(9999, 12, 30, 23, 59, 59, 0), 2, false, 0},
      {"noon of the last day", CTqDateTime(9999, 12, 31, 0, 0, 0, 0), 43200, false, 0},
      {"first midnight", CTqDateTime(100, 1, 2, 0, 0, 0, 0), -86400, true, -657434},
      {"a minute after it", CTqDateTime(100, 1, 1, 0, 0, 0, 0), 60, false, 0},
      {"a minute before the second day", CTqDateTime(100, 1, 2, 0, 0, 0, 0), -60, false, 0},
      {"a second before the first", CTqDateTime(100, 1, 1, 0, 0, 0, 0), -1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One minute before 2 January 100 is 23:59 on 1 January, stored as about -657434.9993. That is
    // below the lower bound, so the sum is invalid although the calendar day is the first one
    // allowed.
    const CTqDateTime sum = c.start + CTqDateTimeSpan(c.seconds / 86400.0);
    EXPECT_EQ(sum.GetStatus(), c.held ? CTqDateTime::valid : CTqDateTime::invalid);
    if (c.held) {
      EXPECT_DOUBLE_EQ((double)sum, c.value);
    }
  }
  CTqDateTime noon;
  EXPECT_EQ(noon.SetDateTime(9999, 12, 31, 12, 0, 0, 0), CTqDateTime::valid);
  EXPECT_EQ(noon.GetYear(), -1);
  const CTqDateTime firstMinute(100, 1, 1, 0, 1, 0, 0);
  // The time of day makes a negative day number smaller, so one minute after the first midnight
  // already lies below the bound.
  EXPECT_LT((double)firstMinute, -657434.0);
  EXPECT_EQ(firstMinute.GetYear(), -1);
  ExpectFields(CTqDateTime(100, 1, 1, 0, 0, 0, 0), {100, 1, 1, 0, 0, 0, 0});
  ExpectFields(CTqDateTime(9999, 12, 31, 0, 0, 0, 0), {9999, 12, 31, 0, 0, 0, 0});
}

TEST(TqDateTimeSpanTest, PartsAndStatus) {
  // In a span the sign covers the time as well: -1.5 is -1 day and -12 hours, whereas a date of
  // -1.5 would be noon of day -1.
  struct Case {
    double value;
    LONG days;
    int hours, minutes, seconds, ms;
  } const cases[] = {
      {-0.5, 0, -12, 0, 0, 0},
      {-1.5, -1, -12, 0, 0, 0},
      {2.75, 2, 18, 0, 0, 0},
      {5.0 / 24, 0, 5, 0, 0, 0},
      {1 + (3600 + 120 + 3.25) / 86400.0, 1, 1, 2, 3, 250},
      {1 - 0.1 / 86400000.0, 0, 0, 0, 0, 0},  // rounds to a whole day
  };
  for (const auto& c : cases) {
    const CTqDateTimeSpan s(c.value);
    SCOPED_TRACE(c.value);
    EXPECT_EQ(s.GetDays(), c.days);
    EXPECT_EQ(s.GetHours(), c.hours);
    EXPECT_EQ(s.GetMinutes(), c.minutes);
    EXPECT_EQ(s.GetSeconds(), c.seconds);
    EXPECT_EQ(s.GetMilliSeconds(), c.ms);
  }
  const CTqDateTimeSpan s(1, 6, 30, 0, 0);
  // The total getters express the whole span in one unit, 24 + 6.5 = 30.5 hours, while GetHours
  // gives only the part left after whole days.
  EXPECT_DOUBLE_EQ(s.GetTotalHours(), 30.5);
  EXPECT_DOUBLE_EQ(s.GetTotalMilliSeconds(), 30.5 * 3600000);

  CTqDateTimeSpan invalid(2.0);
  invalid.SetStatus(CTqDateTimeSpan::invalid);
  // Negation does not pass the status on, while sums and differences do.
  EXPECT_EQ((-invalid).GetStatus(), CTqDateTimeSpan::valid);
  EXPECT_EQ((s + invalid).GetStatus(), CTqDateTimeSpan::invalid);
  CTqDateTimeSpan nullSpan;
  nullSpan.SetStatus(CTqDateTimeSpan::null);
  // When one operand is invalid and the other null, null wins.
  EXPECT_EQ((invalid - nullSpan).GetStatus(), CTqDateTimeSpan::null);
  // A total of 3615898 days is already outside the range of a span.
  EXPECT_EQ((CTqDateTimeSpan(3615897.0) + CTqDateTimeSpan(1.0)).GetStatus(), CTqDateTimeSpan::invalid);
  EXPECT_TRUE(invalid > s);
}

TEST(TqDateTimeParseTest, TextsFractionsAndErrors) {
  // Fraction digits are filled up or cut to three, never rounded: .5 is 500 ms, .1239 is 123 ms,
  // and .9995 stays at 999 ms instead of rolling into the next day. A fraction followed by AM or
  // PM is refused, though the same text without the fraction is read.
  struct Case {
    const char* text;
    int result;
    CTqDateTime::DateTimeStatus status;
    Fields f;
  } const cases[] = {
      {"2005-01-05 09:05:03", 1, CTqDateTime::valid, {2005, 1, 5, 9, 5, 3, 0}},
      {"2005-01-05 09:05:03.5", 1, CTqDateTime::valid, {2005, 1, 5, 9, 5, 3, 500}},
      {"2005-01-05 09:05:03.25", 1, CTqDateTime::valid, {2005, 1, 5, 9, 5, 3, 250}},
      {"2005-01-05 09:05:03.007", 1, CTqDateTime::valid, {2005, 1, 5, 9, 5, 3, 7}},
      {"2005-01-05 09:05:03.1239", 1, CTqDateTime::valid, {2005, 1, 5, 9, 5, 3, 123}},
      {"1/5/2005 11:59:59.999 PM", 0, CTqDateTime::invalid, {-1, -1, -1, -1, -1, -1, -1}},
      {"1/5/2005 11:59:59 PM", 1, CTqDateTime::valid, {2005, 1, 5, 23, 59, 59, 0}},
      {"2005-01-05 23:59:59.9995", 1, CTqDateTime::valid, {2005, 1, 5, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CTqDateTime d;
    EXPECT_EQ(d.ParseDateTime(c.text), c.result);
    EXPECT_EQ(d.GetStatus(), c.status);
    ExpectFields(d, c.f);
  }

  CTqDateTime d(5.0);
  EXPECT_EQ(d.ParseDateTime("5.1.2005"), 0);  // no ':': handed on unchanged, and refused
  EXPECT_EQ((double)d, 0.0);
  EXPECT_EQ(d.ParseDateTime(nullptr), 0);
  EXPECT_EQ(d.ParseDateTime("1/1/10000"), 0);
  // The value left by a failed parse depends on the failure, 0.0 above and -1.0 here. Both are
  // real day numbers, so callers have to look at the result or the status.
  EXPECT_EQ((double)d, -1.0);
  EXPECT_EQ(d.GetStatus(), CTqDateTime::invalid);
}

}  // namespace
