/*
 * Checks a date stepper that holds a current date besides its start and end dates. The current
 * date begins on the boundary at or before the start date, then moves by calendar months, years,
 * decades and centuries. Steps and floors change it in place, so the expectations form a chain and
 * their order matters. The second test gives the dates as seconds from a reference date.
 */
#include <gtest/gtest.h>

#include "TqDateTimeSpacing.h"

namespace {

CTqDateTime Date(int year, int month, int day) { return CTqDateTime(year, month, day, 0, 0, 0, 0); }

TEST(TqDateTimeSpacingTest, StepsMonthsYearsAndBoundaries) {
  CTqDateTimeSpacing spacing(Date(2000, 1, 1), Date(2001, 12, 20), Date(2010, 1, 1));
  EXPECT_EQ(spacing.GetDateTime(), Date(2001, 12, 1));
  EXPECT_EQ(spacing.IncByMonth(), Date(2002, 1, 1));
  EXPECT_EQ(spacing.IncByYear(), Date(2003, 1, 1));
  // Ten years are added without rounding to a decade: 2003 becomes 2013, already past the end date
  // of 2010, which does not stop the stepping.
  EXPECT_EQ(spacing.IncByDecade(), Date(2013, 1, 1));
  EXPECT_EQ(spacing.IncByCentury(), Date(2113, 1, 1));
  EXPECT_EQ(spacing.GetStartDateTime(), Date(2001, 12, 20));
  EXPECT_EQ(spacing.GetEndDateTime(), Date(2010, 1, 1));

  CTqDateTimeSpacing floor(Date(2000, 1, 1), Date(1987, 8, 17), Date(2000, 1, 1));
  floor.FloorDecade();
  EXPECT_EQ(floor.GetDateTime(), Date(1980, 1, 1));
  // The ceiling is the first day of the decade's last year, 1989, and not the start of 1990.
  EXPECT_EQ(floor.GetCeilOfDecade(), Date(1989, 1, 1));
  floor.FloorCentury();
  EXPECT_EQ(floor.GetDateTime(), Date(1900, 1, 1));
  EXPECT_EQ(floor.GetCeilOfCentury(), Date(1999, 1, 1));
  EXPECT_EQ(floor.GetDateTime(), Date(1900, 1, 1));  // the ceilings keep the state

  CTqDateTimeSpacing copy(floor);
  floor.IncByYear();
  EXPECT_EQ(copy.GetDateTime(), Date(1900, 1, 1));
  copy = floor;
  EXPECT_EQ(copy.GetDateTime(), Date(1901, 1, 1));

  CTqDateTimeSpacing top(Date(2000, 1, 1), Date(9999, 6, 1), Date(9999, 12, 1));
  EXPECT_EQ(top.IncByYear().GetStatus(), CTqDateTime::invalid);
}

TEST(TqDateTimeSpacingTest, OffsetsInSeconds) {
  const CTqDateTime reference = Date(2000, 1, 1);
  // Start at 10 December 2000 (344 days after the reference), end a year later.
  CTqDateTimeSpacing byMonth(reference, 344 * 86400.0, 709 * 86400.0, 0);
  EXPECT_EQ(byMonth.GetStartDateTime(), Date(2000, 12, 10));
  EXPECT_EQ(byMonth.GetEndDateTime(), Date(2001, 12, 10));
  EXPECT_EQ(byMonth.GetDateTime(), Date(2000, 12, 1));
  // The last argument picks the starting boundary: 0 goes down to the month, 1 to the year.
  CTqDateTimeSpacing byYear(reference, 344 * 86400.0, 709 * 86400.0, 1);
  EXPECT_EQ(byYear.GetDateTime(), Date(2000, 1, 1));
  EXPECT_DOUBLE_EQ(byYear.GetSeconds(), 0.0);
  byYear.IncByMonth();
  EXPECT_DOUBLE_EQ(byYear.GetSeconds(), 2678400.0);  // 31 days of January

  CTqDateTimeSpacing before(reference, -86400.0, 0.0, 0);  // a day before the reference
  EXPECT_EQ(before.GetDateTime(), Date(1999, 12, 1));
  // Flooring 31 December 1999 to 1 December leaves 31 days to the reference, so the seconds are
  // negative.
  EXPECT_DOUBLE_EQ(before.GetSeconds(), -31 * 86400.0);
}

}  // namespace
