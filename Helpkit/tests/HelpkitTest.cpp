/*
 * Pins the tq classes to the chart code they wrap. The static checks keep the two families apart
 * as types yet equal in size, and the tests run dates, spans and utilities through the tq names
 * and compare exact results and texts.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Helpkit/Helpkit.h"

namespace {

static_assert(!std::is_same_v<tq::CDateTime, CTqDateTime>);
static_assert(!std::is_convertible_v<tq::CDateTime*, CTqDateTime*>, "tq classes are their own types");
// The span does convert to double, but C++ does not chain two user-defined conversions, so that
// gives no way round to a chart span.
static_assert(!std::is_convertible_v<tq::CDateTimeSpan, CTqDateTimeSpan>);
// Breaks once tq::CDateTime gains a data member of its own.
static_assert(sizeof(tq::CDateTime) == sizeof(CTqDateTime));
static_assert(sizeof(tq::Time) == 9 * sizeof(int32_t));
// The Windows date types are not part of the tq interface.
static_assert(!std::is_constructible_v<tq::CDateTime, SYSTEMTIME>);
static_assert(!std::is_constructible_v<tq::CDateTime, FILETIME>);

TEST(HelpkitTest, LibraryMarkers) {
  EXPECT_EQ(fnHelpkit(), 42);
  EXPECT_EQ(nHelpkit, 0);
  CHelpkit a;
  CHelpkit b = a;
  a = b;
}

TEST(HelpkitTest, DateTimeBehavesAsTheChartClass) {
  tq::CDateTime d(2001, 1, 31, 10, 30, 0, 0);
  EXPECT_EQ(d.IncMonth(1), 1);
  EXPECT_EQ(d.IncMonth(1), 1);  // the kept day survives inside the tq class
  EXPECT_EQ(d.GetMonth(), 3);
  EXPECT_EQ(d.GetDay(), 31);
  EXPECT_EQ(d.Format("%Y-%m-%d %H:%M"), "2001-03-31 10:30");

  // 1 day and 12 hours after 31 March 10:30 is 1 April 22:30; 12 / 24 makes the half in 1.5.
  const tq::CDateTime later = d + tq::CDateTimeSpan(1, 12, 0, 0, 0);
  EXPECT_DOUBLE_EQ((double)(later - d), 1.5);
  EXPECT_TRUE(d < later);
  EXPECT_EQ(later.GetDayOfWeek(), 1);  // 1 April 2001 22:00, a Sunday

  tq::CDateTime invalid;
  // 2001 is not a leap year, so 29 February is refused.
  EXPECT_EQ(invalid.SetDate(2001, 2, 29), 1);
  EXPECT_EQ(invalid.GetStatus(), tq::CDateTime::invalid);
  EXPECT_EQ(invalid.Format("%Y"), "Invalid Date");
  EXPECT_EQ(invalid.Format(7u), "Invalid Date");
  EXPECT_EQ(d.Format(7u), "");
  // Null is a state apart from invalid: the same call now gives no text at all.
  invalid.SetStatus(tq::CDateTime::null);
  EXPECT_EQ(invalid.Format("%Y"), "");
}

TEST(HelpkitTest, SpanFormatsAndInvalidText) {
  tq::CDateTimeSpan s(2.75);
  EXPECT_EQ(s.Format("%D days %H:%M"), "2 days 18:00");
  EXPECT_EQ(s.GetHours(), 18);
  EXPECT_EQ((-s).GetDays(), -2);
  s.SetStatus(tq::CDateTimeSpan::invalid);
  EXPECT_EQ(s.Format("%D"), "Invalid Date Time Span");
  // Invalid spreads: one invalid operand makes the sum invalid.
  EXPECT_EQ((s + tq::CDateTimeSpan(1.0)).GetStatus(), tq::CDateTimeSpan::invalid);
}

TEST(HelpkitTest, RenamedUtilities) {
  double value = 0;
  ASSERT_EQ(tq::CDateTimeUtil::_DateFromTime(2005, 1, 5, 9, 5, 3, 7, value), 1);
  tq::Time t;
  ASSERT_EQ(tq::CDateTimeUtil::_TimeFromDate(value, t), 1);
  EXPECT_EQ(t.tm_msec, 7);
  tq::CDateTimeUtil::_ConvertTimeToStandardFormat(t);
  char buffer[32];
  EXPECT_EQ(tq::CDateTimeUtil::_StringFromTime(buffer, sizeof buffer, "%#c", &t),
            0u);  // 35 characters do not fit
  char wide[64];
  EXPECT_EQ(tq::CDateTimeUtil::_StringFromTime(wide, sizeof wide, "%#c", &t), 35u);
  EXPECT_STREQ(wide, "Wednesday, January 05, 2005 9:05:03");
  EXPECT_DOUBLE_EQ(tq::CDateTimeUtil::_DoubleFromDate(-1.25), -0.75);
  EXPECT_DOUBLE_EQ(tq::CDateTimeUtil::_DateFromDouble(-0.75), -1.25);
}

}  // namespace
