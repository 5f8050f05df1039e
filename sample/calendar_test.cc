/*
 * Tests the sample calendar against known dates: leap-year rules and range limits, weekdays and
 * days of the year on both sides of 1970, and stepping across months, years and leap days.
 */
#include "sample/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text_of(const SampleDate& date) {
  return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

TEST(SampleCalendar, RealDatesFollowTheLeapYearRules) {
  struct Case {
    SampleDate date;
    bool real;
  };
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 has one; years 0 and
  // 10000 lie outside the range.
  const Case cases[] = {
      {{2024, 2, 29}, true},  {{2026, 2, 29}, false}, {{2000, 2, 29}, true},  {{1900, 2, 29}, false},
      {{2026, 4, 31}, false}, {{2026, 12, 31}, true}, {{2026, 13, 1}, false}, {{2026, 0, 1}, false},
      {{2026, 1, 0}, false},  {{2026, 1, 32}, false}, {{1, 1, 1}, true},      {{0, 12, 31}, false},
      {{9999, 12, 31}, true}, {{10000, 1, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_real_date(c.date), c.real) << text_of(c.date);
  }
}

TEST(SampleCalendar, WeekdayAndDayOfTheYear) {
  struct Case {
    SampleDate date;
    int weekday;
    int day_of_year;
  };
  // 1969-12-31 checks a negative day count; 2024-12-31 is day 366 of a leap year.
  const Case cases[] = {
      {{1970, 1, 1}, 4, 1},     {{2026, 12, 18}, kFriday, 352}, {{2024, 12, 31}, 2, 366},
      {{2027, 1, 1}, kFriday, 1}, {{1988, 3, 11}, kFriday, 71}, {{1969, 12, 31}, 3, 365},
      {{2000, 3, 1}, 3, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.date));
    EXPECT_EQ(weekday(c.date), c.weekday);
    EXPECT_EQ(day_of_year(c.date), c.day_of_year);
  }
  EXPECT_STREQ(kDayNames[kFriday], "Friday");
  EXPECT_STREQ(kMonthNames[11], "December");
}

TEST(SampleCalendar, AddDaysCrossesMonthsYearsAndLeapDays) {
  struct Case {
    SampleDate from;
    int days;
    SampleDate to;
  };
  // 2027-01-08 minus 42 days crosses the year back to 2026-11-27; a week from late February gains
  // the leap day in 2024 but not in 2023 or 1900.
  const Case cases[] = {
      {{2026, 12, 18}, 14, {2027, 1, 1}},  {{2027, 1, 8}, -42, {2026, 11, 27}},
      {{2024, 2, 23}, 7, {2024, 3, 1}},    {{2023, 2, 24}, 7, {2023, 3, 3}},
      {{2000, 2, 28}, 1, {2000, 2, 29}},   {{1900, 2, 28}, 1, {1900, 3, 1}},
      {{1970, 1, 1}, -1, {1969, 12, 31}},  {{2026, 5, 15}, 0, {2026, 5, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.from) + " + " + std::to_string(c.days));
    const SampleDate to = add_days(c.from, c.days);
    EXPECT_EQ(text_of(to), text_of(c.to));
  }
}

}  // namespace
