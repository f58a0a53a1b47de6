/*
 * Pins down the conversions between dates, texts, variants, system times and file times with fixed
 * expected values. A variant date is a double that counts days from 30 December 1899, with the
 * time of day as the fraction, so most checks compare a text or a broken-down time with such a
 * number. The table tests feed each row through one call and name the row when it fails. Tests of
 * local time run in a fixture that fixes the time zone first and puts the old one back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/ole/FileTime.h"
#include "platform/ole/OleAuto.h"

namespace {

std::string Narrow(BSTR b) { return TqAnsiFromWide(b).str(); }

// One text to parse. `expected` is compared only when `hr` is S_OK, so the 0 in the error rows is
// a filler.
struct DateTextCase {
  const char* text;
  ULONG flags;
  HRESULT hr;
  double expected;
};

TEST(VarDateFromStrTest, AcceptedTextsAndErrors) {
  const double jan5 = 38357.0;  // 5 January 2005
  // 32703 seconds of 86400, about 0.3785 of a day; the PM row adds 0.5 to it.
  const double t090503 = (9 * 3600 + 5 * 60 + 3) / 86400.0;
  // Below zero the whole part counts days back while the fraction still runs forward from
  // midnight: 6:00 on 29 December 1899 is day -1 with 0.25, written -1.25 and not -0.75. Years
  // outside 100 to 9999 are overflows, but an impossible day, month or hour is a type mismatch.
  const DateTextCase cases[] = {
      {"2005-01-05", 0, S_OK, jan5},
      {" 2005/1/5 ", 0, S_OK, jan5},
      {"1/5/2005", 0, S_OK, jan5},
      {"1-5-05", 0, S_OK, jan5},
      {"January 5, 2005", 0, S_OK, jan5},
      {"wed, jan 5 2005", 0, S_OK, jan5},
      {"5 January 2005", 0, S_OK, jan5},
      {"2005-01-05T09:05:03", 0, S_OK, jan5 + t090503},
      {"1/5/2005 9:05:03 PM", 0, S_OK, jan5 + t090503 + 0.5},
      {"12:00 am", 0, S_OK, 0.0},
      {"9:05:03", 0, S_OK, t090503},
      {"1/5/2005 9:05:03", VAR_DATEVALUEONLY, S_OK, jan5},
      {"1/5/2005 9:05:03", VAR_TIMEVALUEONLY, S_OK, t090503},
      {"12/29/1899 6:00", 0, S_OK, -1.25},
      {"1/1/100", 0, S_OK, -657434.0},
      {"12/31/9999", 0, S_OK, 2958465.0},
      {"", 0, DISP_E_TYPEMISMATCH, 0},
      {"hello", 0, DISP_E_TYPEMISMATCH, 0},
      {"2/30/2001", 0, DISP_E_TYPEMISMATCH, 0},
      {"13/1/2001", 0, DISP_E_TYPEMISMATCH, 0},
      {"25:00", 0, DISP_E_TYPEMISMATCH, 0},
      {"9:05:03.5", 0, DISP_E_TYPEMISMATCH, 0},
      {"Funday, Jan 5 2005", 0, DISP_E_TYPEMISMATCH, 0},
      {"1/1/10000", 0, DISP_E_OVERFLOW, 0},
      {"0050-01-01", 0, DISP_E_OVERFLOW, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 12345, so a call that reports success without storing a date fails the
    // comparison below.
    DATE d = 12345;
    const TqWString w = TqWideFromAnsi(c.text);
    EXPECT_EQ(VarDateFromStr(w.c_str(), LOCALE_USER_DEFAULT, c.flags, &d), c.hr);
    if (c.hr == S_OK) {
      EXPECT_NEAR(d, c.expected, 1e-9);
    }
  }
  DATE d;
  EXPECT_EQ(VarDateFromStr(nullptr, 0, 0, &d), E_INVALIDARG);
}

TEST(VarBstrFromDateTest, TextsRoundTripAndLimits) {
  // A whole day prints without a time, and day 0 with a time prints the time alone, yet 0.0 itself
  // prints as a date. In the rounding rows 0.999999 of a day is 86399.91 seconds, which rounds to
  // 86400 and so to the next day.
  struct Case {
    double date;
    ULONG flags;
    const char* text;
  } const cases[] = {
      {38357.0, 0, "1/5/2005"},
      {38357.0 + 0.5, 0, "1/5/2005 12:00:00 PM"},
      {0.25, 0, "6:00:00 AM"},
      {0.0, 0, "12/30/1899"},
      {-1.25, 0, "12/29/1899 6:00:00 AM"},
      {38357.0 + 0.5, VAR_DATEVALUEONLY, "1/5/2005"},
      {38357.0 + 0.5, VAR_TIMEVALUEONLY, "12:00:00 PM"},
      // Rounding to the next midnight; VAR_DATEVALUEONLY marks them as not round-tripping.
      {38357.0 + 0.999999, VAR_DATEVALUEONLY, "1/6/2005"},
      {-1.999999, VAR_DATEVALUEONLY, "12/30/1899"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BSTR b = nullptr;
    ASSERT_EQ(VarBstrFromDate(c.date, LOCALE_USER_DEFAULT, c.flags, &b), S_OK);
    EXPECT_EQ(Narrow(b), c.text);
    if (c.flags == 0) {
      DATE back;
      ASSERT_EQ(VarDateFromStr(b, LOCALE_USER_DEFAULT, 0, &back), S_OK);
      // The text holds whole seconds, so the way back may differ by up to one second.
      EXPECT_NEAR(back, c.date, 1.0 / 86400);
    }
    SysFreeString(b);
  }
  BSTR b = nullptr;
  // Each value is one day beyond a limit, 31 December 9999 or 1 January 100; `b` must stay null.
  EXPECT_EQ(VarBstrFromDate(2958466.0, 0, 0, &b), E_INVALIDARG);
  EXPECT_EQ(VarBstrFromDate(-657435.0, 0, 0, &b), E_INVALIDARG);
  EXPECT_EQ(b, nullptr);
}

TEST(VariantChangeTypeTest, ToDateAndText) {
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  src.vt = VT_R8;
  src.dblVal = 1.5;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), S_OK);
  EXPECT_EQ(dst.vt, VT_DATE);
  EXPECT_EQ(dst.date, 1.5);

  src.dblVal = 1e9;
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), DISP_E_OVERFLOW);

  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(TqWideFromAnsi("2005-01-05").c_str());
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), S_OK);
  EXPECT_EQ(dst.date, 38357.0);
  // Frees the string that src owns and leaves it VT_EMPTY, which is why vt is set again before the
  // next string.
  VariantClear(&src);
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(TqWideFromAnsi("nonsense").c_str());
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), DISP_E_TYPEMISMATCH);
  VariantClear(&src);

  src.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), DISP_E_TYPEMISMATCH);

  src.vt = VT_DATE;
  src.date = 38357.5;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(dst.vt, VT_BSTR);
  EXPECT_EQ(Narrow(dst.bstrVal), "1/5/2005 12:00:00 PM");
  EXPECT_EQ(SysStringLen(dst.bstrVal), 20u);
  VariantClear(&dst);
}

TEST(WideTextTest, AnsiAndUtf8RoundTrip) {
  const char ansi[] = "a\xb0 \xe9\x80";  // degree, e-acute, euro sign in Windows-1252
  const TqWString w = TqWideFromAnsi(ansi);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 0x00B0);
  EXPECT_EQ(w[4], 0x20AC);
  EXPECT_EQ(TqAnsiFromWide(w.c_str()), ansi);
  EXPECT_EQ(TqAnsiFromWide(nullptr), "");
  const TqWString astral = TqWideFromUtf8("\xF0\x9F\x98\x80");
  ASSERT_EQ(astral.size(), 2u);  // one surrogate pair
  EXPECT_EQ(TqUtf8FromWide(astral.data(), astral.size()), "\xF0\x9F\x98\x80");
  EXPECT_EQ(TqWideFromUtf8("\xC3")[0], 0xFFFD);  // truncated sequence
}

TEST(SystemTimeTest, VariantTimeConversions) {
  // The third field is the day of the week. It is 0 here although the date is a Wednesday, so the
  // 3 read back below must come from the date.
  SYSTEMTIME st{2005, 1, 0, 5, 9, 5, 3, 7};
  double v = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&st, &v));
  EXPECT_NEAR(v, 38357.0 + (9 * 3600 + 5 * 60 + 3.007) / 86400, 1e-10);
  SYSTEMTIME back{};
  ASSERT_TRUE(VariantTimeToSystemTime(v, &back));
  EXPECT_EQ(back.wDayOfWeek, 3);  // Wednesday
  EXPECT_EQ(back.wMilliseconds, 7);
  EXPECT_EQ(back.wSecond, 3);
  st.wDay = 32;
  EXPECT_FALSE(SystemTimeToVariantTime(&st, &v));
  EXPECT_FALSE(VariantTimeToSystemTime(3e6, &back));
}

class FileTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate getenv's pointer. Presence is kept apart,
    // since an empty TZ is not the same as an unset one.
    m_savedTz = tz ? tz : "";
    m_hadTz = tz != nullptr;
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC, no daylight saving
    tzset();
  }
  void TearDown() override {
    if (m_hadTz)
      setenv("TZ", m_savedTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string m_savedTz;
  bool m_hadTz = false;
};

TEST_F(FileTimeTest, LocalShiftAndBreakDown) {
  // 23:30 UTC plus two hours is 01:30 on the 6th, so the shift has to carry into the day and the
  // weekday.
  SYSTEMTIME st{2005, 1, 0, 5, 23, 30, 0, 250};
  FILETIME ft, local;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  SYSTEMTIME out{};
  ASSERT_TRUE(FileTimeToSystemTime(&local, &out));
  EXPECT_EQ(out.wDay, 6);
  EXPECT_EQ(out.wHour, 1);
  EXPECT_EQ(out.wMinute, 30);
  EXPECT_EQ(out.wMilliseconds, 250);
  EXPECT_EQ(out.wDayOfWeek, 4);  // Thursday

  FILETIME huge{0, 0x80000000u};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &out));
  // File times count from 1 January 1601, and this is the day before.
  SYSTEMTIME early{1600, 12, 0, 31, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&early, &ft));
}

TEST_F(FileTimeTest, LocalTime64) {
  struct tm t;
  __time64_t secs = 86400;  // 2 January 1970 00:00 UTC
  ASSERT_EQ(_localtime64_s(&t, &secs), 0);
  EXPECT_EQ(t.tm_year, 70);
  EXPECT_EQ(t.tm_mday, 2);
  EXPECT_EQ(t.tm_hour, 2);
  secs = -1;
  EXPECT_NE(_localtime64_s(&t, &secs), 0);
  EXPECT_EQ(t.tm_year, -1);
  EXPECT_NE(_localtime64_s(nullptr, &secs), 0);
}

}  // namespace
