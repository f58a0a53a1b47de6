/*
 * Checks the exception text, the running statistics, the timestep inventory and the text and
 * date-time helpers of the track base. Most tests are tables: each row holds an input and its
 * exact expected result, a loop runs the rows, and SCOPED_TRACE names the row that fails. The
 * tests share no state beyond the helper At, so a new case is usually one more row. Refusal
 * messages are compared word for word, so a change of wording in the library must be made here
 * too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "trk/trkBase/DateTimeInventory.h"
#include "trk/trkBase/SimpleStatisticsInfo.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkBase/trkException.h"

namespace {

TEST(trkException, BuildsMessageFromTheGivenParts) {
  struct Case {
    const char* file;
    int line;
    const char* function;
    const char* detail;
    const char* expected;
  };
  const Case cases[] = {
      {"Track", 500, "TRK::CTrack::GetParticleClass", "",
       "TRK Exception 'x' in Track line 500 function TRK::CTrack::GetParticleClass"},
      {"", -1, "", "", "TRK Exception 'x'"},
      {"", 0, "", "why", "TRK Exception 'x' line 0 (why)"},
  };
  for (const Case& c : cases) {
    std::string detail = c.detail;  // dies before the exception is read
    trkException e("x", c.file, c.line, c.function, detail.c_str());
    // Overwrites the characters in place at the same length. An exception that kept only the
    // pointer to the detail would now show "###" instead of "why".
    detail.assign(detail.size(), '#');
    const trkException copy(e);
    EXPECT_STREQ(copy.what(), c.expected);
  }
}

// The delete value works by magnitude: 0 and -1e-36 do not exceed 1e-35 and are skipped, while
// 1e-30, 5 and -2 count. The infos are the positions of the calls, so the minimum -2 carries 5.
TEST(SimpleStatisticsInfo, DeleteValueSkipsSmallMagnitudes) {
  CSimpleStatisticsInfo<double, uint64_t> stats;
  stats.SetDeleteValue(1e-35);
  stats.Add(0.0, 1);
  stats.Add(-1e-36, 2);
  stats.Add(1e-30, 3);
  stats.Add(5.0, 4);
  stats.Add(-2.0, 5);
  EXPECT_EQ(stats.Count(), 3u);
  EXPECT_EQ(stats.Min(), -2.0);
  EXPECT_EQ(stats.MinInfo(), 5u);
  EXPECT_EQ(stats.MaxInfo(), 4u);
  // A delete value set now could not be applied to the values already added, so the call is
  // refused once the count is above 0.
  EXPECT_THROW(stats.SetDeleteValue(1.0), trkException);
}

// Only numbers count: a NaN, first or later, leaves minimum, maximum, sum and
// count to the numbers; infinities are numbers. The none value -1e-35 is no
// value either, with or without a delete value.
TEST(SimpleStatisticsInfo, ValuesThatAreNotNumbersAndTheNoneValueAreNoValues) {
  const double nan = std::nan("");
  const double none = -1e-35;
  struct Case {
    std::vector<double> values;
    uint64_t count;
    double min, max, sum;
    uint64_t minInfo, maxInfo;
  };
  // In the fifth row 10, 11, 12, 30 and 32 remain: count 5, sum 95, minimum at position 2 and
  // maximum at position 8. In rows with count 0 the other numbers are placeholders that are not
  // compared.
  const Case cases[] = {
      {{nan, 5.0, nan, 9.0}, 2, 5.0, 9.0, 14.0, 2, 4},
      {{5.0, nan, -1.0}, 2, -1.0, 5.0, 4.0, 3, 1},
      {{-INFINITY, nan, 2.0}, 2, -INFINITY, 2.0, -INFINITY, 1, 3},
      {{nan, nan}, 0, 0.0, 0.0, 0.0, 0, 0},
      {{none, 10, 11, none, 12, 30, none, 32}, 5, 10.0, 32.0, 95.0, 2, 8},
      {{none, none, none}, 0, 0.0, 0.0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    // Both passes expect the same results, since no number in the table has a magnitude as small
    // as 1e-35.
    for (const bool deleteValue : {false, true}) {
      CSimpleStatisticsInfo<double, uint64_t> stats;
      if (deleteValue) stats.SetDeleteValue(-1e-35);
      uint64_t info = 0;
      // The info advances for skipped values too, so minInfo and maxInfo are positions in the
      // list, counted from 1.
      for (const double v : c.values) stats.Add(v, ++info);
      SCOPED_TRACE(testing::PrintToString(c.values) + (deleteValue ? " with a delete value" : ""));
      // Stops the test on a wrong count, because Min and the other getters below throw when no
      // value was counted.
      ASSERT_EQ(stats.Count(), c.count);
      if (c.count == 0) {
        EXPECT_TRUE(stats.IsEmpty());
        EXPECT_THROW(stats.Min(), trkException);
        continue;
      }
      EXPECT_EQ(stats.Min(), c.min);
      EXPECT_EQ(stats.Max(), c.max);
      EXPECT_EQ(stats.Sum(), c.sum);
      EXPECT_EQ(stats.MinInfo(), c.minInfo);
      EXPECT_EQ(stats.MaxInfo(), c.maxInfo);
    }
  }
}

TEST(SimpleStatisticsInfo, EmptyRecordThrowsNoData) {
  CSimpleStatisticsInfo<double, uint64_t> stats;
  try {
    stats.Average();
    // Reached only if Average returns, which would otherwise pass unnoticed.
    FAIL();
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("'no data'"), std::string::npos);
    // The type names are the fixed spellings of StatisticsTypeName, so the text is the same with
    // every compiler.
    EXPECT_NE(std::string(e.what()).find("CSimpleStatisticsInfo<double,unsigned __int64>::Average"),
              std::string::npos);
  }
  // This throws because no delete value was set, whatever the count.
  EXPECT_THROW(stats.DeleteValue(), trkException);
}

tq::CDateTime At(int hour, int minute) { return tq::CDateTime(2024, 1, 1, hour, minute, 0, 0); }

// The times 10:00, 10:30 and 11:00 get the indices 0, 1 and 2, and the rows search before, on,
// between and after them.
TEST(DateTimeInventory, FindInEveryModeAtAndBeyondTheEnds) {
  TRK::CDateTimeInventory inventory;
  EXPECT_EQ(inventory.Insert(At(10, 0), 0), 0u);
  EXPECT_EQ(inventory.Insert(At(10, 30), 1), 1u);
  EXPECT_EQ(inventory.Insert(At(11, 0), 2), 2u);
  EXPECT_EQ(inventory.Insert(At(10, 30), 9), 1u);  // known time keeps its index
  EXPECT_EQ(inventory.Size(), 3u);

  using I = TRK::CDateTimeInventory;
  // Spans are in days, so 1/1440 is one minute. Every row passes it, but only
  // E_FIND_NEAREST_WITHIN uses it.
  const tq::CDateTimeSpan minute(1.0 / 1440.0);
  struct Case {
    int hour, minute, mode;
    int expected;  // -1: nothing found
  };
  // 10:15 is 15 minutes from both neighbours and goes to the later one, index 1. With the
  // tolerance of one minute, 10:31 still reaches 10:30, but 10:35 is five minutes away and finds
  // nothing.
  const Case cases[] = {
      {10, 29, I::E_FIND_NEAREST, 1},
      {10, 15, I::E_FIND_NEAREST, 1},
      {9, 0, I::E_FIND_NEAREST, 0},
      {12, 0, I::E_FIND_NEAREST, -1},
      {10, 30, I::E_FIND_NEXT, 2},
      {11, 0, I::E_FIND_NEXT, -1},
      {9, 0, I::E_FIND_NEXT, 0},
      {10, 30, I::E_FIND_PREVIOUS, 0},
      {9, 0, I::E_FIND_PREVIOUS, -1},
      {12, 0, I::E_FIND_PREVIOUS, -1},
      {10, 30, I::E_FIND_EXACT, 1},
      {10, 31, I::E_FIND_EXACT, -1},
      {10, 1, I::E_FIND_AT_OR_AFTER, 1},
      {10, 0, I::E_FIND_AFTER, 1},
      {10, 31, I::E_FIND_NEAREST_WITHIN, 1},
      {10, 35, I::E_FIND_NEAREST_WITHIN, -1},
  };
  for (const Case& c : cases) {
    // 99 is no index of this inventory, so finding it again after a failed search shows that Find
    // left the output alone.
    size_t index = 99;
    const bool found = inventory.Find(At(c.hour, c.minute), index, c.mode, minute);
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " mode " << c.mode);
    EXPECT_EQ(found, c.expected >= 0);
    EXPECT_EQ(index, c.expected >= 0 ? static_cast<size_t>(c.expected) : 99u);
  }
  size_t index = 0;
  EXPECT_FALSE(TRK::CDateTimeInventory().Find(At(10, 0), index, I::E_FIND_NEAREST));
}

TEST(DateTimeInventory, CopyKeepsTimesAndValues) {
  TRK::CDateTimeInventory inventory;
  // The values 7 and 8 differ from the indices 0 and 1, so a copy that mixed up the two would
  // fail.
  inventory.Insert(At(10, 0), 7);
  inventory.Insert(At(10, 30), 8);
  TRK::CDateTimeInventory copy;
  copy = inventory;
  ASSERT_EQ(copy.Size(), 2u);
  EXPECT_EQ(copy.GetTime(1), At(10, 30));
  EXPECT_EQ(copy.GetValue(1), 8u);
  EXPECT_EQ(copy.Max(), At(10, 30));
}

TEST(DateTimeText, ConvertsBothWaysAndRejectsShortText) {
  const tq::CDateTime time = TRK::TextToDateTime("2024-01-02 03:04:05");
  EXPECT_EQ(time, tq::CDateTime(2024, 1, 2, 3, 4, 5, 0));
  EXPECT_EQ(TRK::DateTimeToText(time), "2024-01-02 03:04:05");
  // Text without a time part and text with letters in place of digits fail with different
  // exception types, and callers can tell them apart.
  EXPECT_THROW(TRK::TextToDateTime("2024-01-02"), std::out_of_range);
  EXPECT_THROW(TRK::TextToDateTime("2024-01-02 xx:04:05"), std::invalid_argument);
}

// A date-time that enters a track must be one the type holds: anything else
// is written back as "Invalid Date" and makes the file unreadable.
TEST(DateTimeText, DatesTheTypeCannotHoldAreRefused) {
  // The rows lie on and just beyond each bound: 9999-12-31 is taken at 00:00:00 but not at
  // 12:00:00, and 0100-01-01 is taken at 00:00:00 but not one second later.
  const struct {
    const char* text;
    const char* problem;  // "" when the date-time is taken
  } cases[] = {
      {"2024-01-02 03:04:05", ""},
      {"0100-01-01 00:00:00", ""},
      {"9999-12-31 00:00:00", ""},
      {"0100-01-02 00:00:01", ""},
      {"0026-06-01 00:00:30",
       "date-time '0026-06-01 00:00:30' lies before 0100-01-01 00:00:00, the first time the date type holds"},
      {"0099-12-31 23:59:59",
       "date-time '0099-12-31 23:59:59' lies before 0100-01-01 00:00:00, the first time the date type holds"},
      {"0100-01-01 00:00:01",
       "date-time '0100-01-01 00:00:01' lies on 0100-01-01 after 00:00:00, the only time of that day the "
       "date "
       "type holds"},
      {"9999-12-31 12:00:00",
       "date-time '9999-12-31 12:00:00' lies after 9999-12-31 00:00:00, the last time the date type holds"},
      {"2024-13-01 00:00:00", "invalid date-time '2024-13-01 00:00:00'"},
      {"2023-02-29 00:00:00", "invalid date-time '2023-02-29 00:00:00'"},
      {"2024-01-01 24:00:00", "invalid date-time '2024-01-01 24:00:00'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // TextToDateTime itself must not throw for these rows: it converts, and DateTimeProblem judges
    // the result, quoting the original text.
    EXPECT_EQ(TRK::DateTimeProblem(TRK::TextToDateTime(c.text), c.text), c.problem);
    if (*c.problem == 0) {
      EXPECT_EQ(TRK::DateTimeToText(TRK::TextToValidDateTime(c.text)), c.text);
      continue;
    }
    try {
      TRK::TextToValidDateTime(c.text);
      // ADD_FAILURE records the error and goes on, so the remaining rows still run; FAIL would
      // leave the test.
      ADD_FAILURE() << "taken";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), c.problem);
    }
  }
}

// A time computed from another (a next timestep, an expected end) is one the
// type holds, or refused with the bound it passes.
TEST(DateTimeText, ComputedTimesStayWithinTheBounds) {
  const struct {
    const char* start;
    double seconds;
    const char* result;  // the time, or the text of the refusal
  } cases[] = {
      {"9999-12-30 23:59:00", 60, "9999-12-31 00:00:00"},
      {"0100-01-02 00:00:00", -86400, "0100-01-01 00:00:00"},
      {"9999-12-30 23:59:59", 60,
       "step 9999-12-30 23:59:59 + 60 s lies after 9999-12-31 00:00:00, the last time the date type holds"},
      {"0100-01-01 00:00:00", 60,
       "step 0100-01-01 00:00:00 + 60 s lies on 0100-01-01 after 00:00:00, the only time of that day the "
       "date type holds"},
      {"0100-01-01 00:00:00", -0.5,
       "step 0100-01-01 00:00:00 + -0.5 s lies before 0100-01-01 00:00:00, the first time the date type "
       "holds"},
      {"2024-01-01 00:00:00", 1e300,
       "step 2024-01-01 00:00:00 + 1e+300 s lies after 9999-12-31 00:00:00, the last time the date type "
       "holds"},
      {"2024-01-01 00:00:00", std::nan(""), "step 2024-01-01 00:00:00 + nan s is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + std::string(" + ") + std::to_string(c.seconds));
    // Takes either the computed time or the refusal text, so one comparison covers both outcomes
    // and a wrong one shows what came instead.
    std::string result;
    try {
      // The last argument, "step", is the word that opens the refusal text.
      result = TRK::DateTimeToText(TRK::AddSecondsChecked(TRK::TextToDateTime(c.start), c.seconds, "step"));
    } catch (const std::out_of_range& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result);
  }
}

TEST(TrimString, RemovesSurroundingWhiteSpace) {
  // The blank between a and b must stay, as only the ends are trimmed.
  std::string text = " \t a b \n";
  TRK::TrimString(text);
  EXPECT_EQ(text, "a b");
}

}  // namespace
