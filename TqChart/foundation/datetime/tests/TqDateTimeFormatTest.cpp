/*
 * Checks the text produced for dates and spans, mostly with tables of input and expected output.
 * Some cases go through the Format methods; others call CTqDateTimeUtil directly to control the
 * picture or the buffer size. Those direct calls must first break the date down and convert the
 * record to the zero-based convention, as Picture does. The last test covers two helpers apart
 * from the formatter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/foundation/datetime/TqDateTimeUtil.h"

namespace {

TEST(TqDateTimeFormatTest, Directives) {
  // Month, day and the time fields have one digit each, so missing or unwanted padding shows in
  // the result.
  const CTqDateTime d(2005, 1, 5, 9, 5, 3, 7);  // a Wednesday
  struct Case {
    const char* format;
    const char* text;
  } const cases[] = {
      {"%Y-%m-%d %H:%M:%S.%f", "2005-01-05 09:05:03.007"},
      {"%#d.%#m", "5.1"},
      {"%#f", "7"},
      {"%#F", "007"},
      {"%a %A %b %B", "Wed Wednesday Jan January"},
      {"%c", "1/5/05 9:05:03"},
      {"%#c", "Wednesday, January 05, 2005 9:05:03"},
      {"%x|%#x|%X", "1/5/05|Wednesday, January 05, 2005|9:05:03"},
      {"%I %p %j %y %w", "09 AM 005 05 3"},
      {"%U %W", "01 01"},
      {"100%% %Q.", "100% ."},
      {"ends in %", "ends in "},
      {"ends in %#", "ends in "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.Format(c.format), c.text) << c.format;
  }
}

// The hours 0, 12 and 23 cover the edges of the 12-hour clock. 1 January 2005 is a Saturday,
// before the year's first Sunday and Monday, so both week numbers are 00.
TEST(TqDateTimeFormatTest, ClockHoursAndWeeks) {
  struct Case {
    CTqDateTime date;
    const char* format;
    const char* text;
  } const cases[] = {
      {CTqDateTime(2005, 1, 5, 0, 0, 0, 0), "%I %p", "00 AM"},
      {CTqDateTime(2005, 1, 5, 12, 0, 0, 0), "%I %p", "12 PM"},
      {CTqDateTime(2005, 1, 5, 23, 0, 0, 0), "%I %p", "11 PM"},
      // 2 January 2005 is a Sunday: Sunday weeks start there, Monday weeks a day later.
      {CTqDateTime(2005, 1, 2, 0, 0, 0, 0), "%U %W %j", "01 00 002"},
      {CTqDateTime(2005, 1, 3, 0, 0, 0, 0), "%U %W", "01 01"},
      {CTqDateTime(2005, 1, 1, 0, 0, 0, 0), "%U %W", "00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.date.Format(c.format), c.text) << c.format;
}

// StoreWinWord writes no terminating zero, so the string is built from the range between buffer
// and the advanced out. Pictures passed here have to expand to fewer than 64 characters; "?" marks
// a date that cannot be broken down.
std::string Picture(const CTqDateTime& date, const char* picture) {
  TqTime t;
  if (!CTqDateTimeUtil::TqTimeFromDate(date, t)) return "?";
  CTqDateTimeUtil::ConvertTqTimeToStandardFormat(t);
  char buffer[64];
  char* out = buffer;
  size_t room = sizeof buffer;
  CTqDateTimeUtil::StoreWinWord(picture, &t, &out, &room, &g_tqLocalTimeData);
  return std::string(buffer, out);
}

// The evening hour 21 tells H from h, which gives 9. Runs with no meaning of their own, such as
// "yyyyy", give one plain letter before the rest is read again.
TEST(TqDateTimeFormatTest, PictureTokens) {
  const CTqDateTime evening(2005, 1, 5, 21, 5, 3, 0);
  const CTqDateTime midnight(2005, 1, 5, 0, 0, 0, 0);
  const CTqDateTime noon(2005, 1, 5, 12, 0, 0, 0);
  struct Case {
    // Refers to one of the locals above, so they must outlive the table.
    const CTqDateTime& date;
    const char* picture;
    const char* text;
  } const cases[] = {
      {evening, "M/d/yy", "1/5/05"},
      {evening, "dddd, MMMM dd, yyyy", "Wednesday, January 05, 2005"},
      {evening, "ddd MMM", "Wed Jan"},
      {evening, "H:mm:ss h:m:s HH", "21:05:03 9:5:3 21"},
      {evening, "yyy|yyyyy|ddddd", "y05|y2005|dWednesday"},
      {evening, "'d is' d", "d is 5"},
      {evening, "''d", "5"},
      {evening, "'open", "open"},
      {evening, "tt|t|ttt", "PM|P|PM"},
      {evening, "AM/PM!", "PM!"},
      {evening, "a/p!", "PM!"},
      {midnight, "hh tt|h:mm a/p", "00 AM|0:00 AM"},
      {noon, "hh tt|h t", "12 PM|12 P"},
  };
  for (const auto& c : cases) EXPECT_EQ(Picture(c.date, c.picture), c.text) << c.picture;
}

TEST(TqDateTimeFormatTest, RoomRunsOut) {
  TqTime t;
  ASSERT_TRUE(CTqDateTimeUtil::TqTimeFromDate(38357.0, t));
  CTqDateTimeUtil::ConvertTqTimeToStandardFormat(t);
  char buffer[8];
  EXPECT_EQ(CTqDateTimeUtil::StringFromTqTime(buffer, 8, "%Y-%m", &t), 7u);
  EXPECT_STREQ(buffer, "2005-01");
  // The second '-' takes the eighth place, leaving none for the zero, so the text counts as cut.
  EXPECT_EQ(CTqDateTimeUtil::StringFromTqTime(buffer, 8, "%Y-%m-%d", &t), 0u);
  EXPECT_LT(std::strlen(buffer), 8u);
  EXPECT_EQ(CTqDateTimeUtil::StringFromTqTime(buffer, 7, "%Y-%m", &t), 0u);  // no room for the zero

  // A long format is cut at the 128-character buffer of Format.
  const std::string longFormat(200, 'x');
  EXPECT_EQ(CTqDateTime(38357.0).Format(longFormat.c_str()).GetLength(), 127);
}

TEST(TqDateTimeFormatTest, NullInvalidAndSystemFormat) {
  CTqDateTime d(2005, 1, 5, 12, 0, 0, 0);
  EXPECT_EQ(d.Format(0ul, 0ul), "1/5/2005 12:00:00 PM");
  d.SetStatus(CTqDateTime::null);
  EXPECT_EQ(d.Format("%Y"), "");
  EXPECT_EQ(d.Format(0ul, 0ul), "");
  d.SetStatus(CTqDateTime::invalid);
  EXPECT_EQ(d.Format("%Y"), "\"Invalid Date\"");
  EXPECT_EQ(d.Format(0ul, 0ul), "Invalid DateTime");
  // 3000000 lies above the last day number, 2958465, so the text is the invalid one although the
  // test sets no status on this date.
  EXPECT_EQ(CTqDateTime(3e6).Format("%Y"), "\"Invalid Date\"");
}

// For -1.5 the sign appears in %D but not in %H, which comes from the time of day. "%%D" must
// survive as the text "%D".
TEST(TqDateTimeSpanFormatTest, DaysAndFraction) {
  struct Case {
    double span;
    const char* format;
    const char* text;
  } const cases[] = {
      {2.75, "%D days %H:%M", "2 days 18:00"},
      {-1.5, "%D %H", "-1 12"},
      {1 + (3 * 3600 + 4 * 60 + 5.006) / 86400, "%D/%H/%M/%S/%f", "1/03/04/05/006"},
      {0.5, "%%D %D", "%D 0"},
      {3.0, "%D", "3"},
      {3.0, "x%", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CTqDateTimeSpan(c.span).Format(c.format), c.text) << c.format;

  CTqDateTimeSpan s(1.0);
  s.SetStatus(CTqDateTimeSpan::null);
  EXPECT_EQ(s.Format("%D"), "");
  s.SetStatus(CTqDateTimeSpan::invalid);
  EXPECT_EQ(s.Format("%D"), "Invalid DateTimeSpan");
  EXPECT_EQ(CTqDateTimeSpan(3e6).Format("%D"), "Invalid DateTimeSpan");  // cannot be broken down
}

TEST(TqDateTimeUtilTest, DigitsAndMilliSecondDisplay) {
  EXPECT_EQ(CTqDateTimeUtil::OnlyDigits(""), 1);
  EXPECT_EQ(CTqDateTimeUtil::OnlyDigits("0123"), 1);
  EXPECT_EQ(CTqDateTimeUtil::OnlyDigits("12a"), 0);
  struct Case {
    double value;
    long unit;
    int result;
  } const cases[] = {
      {2.5, 1400, 1},     {2.0, 1400, 0},         {12.5, 1400, 0},
      {0.00001, 1403, 1}, {1.0 / 86400, 1403, 0}, {1.0, 1403, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CTqDateTimeUtil::DisplayMilliSeconds(c.value, c.unit), c.result) << c.value << " " << c.unit;
  }
}

}  // namespace
