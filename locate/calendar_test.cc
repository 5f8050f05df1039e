#include "locate/calendar.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_host.h"

namespace {

// Uses one of |zones| for the duration of a test and puts the old zone back.
struct ZoneScope {
  bool usable;
  explicit ZoneScope(std::initializer_list<const char*> zones) : usable(test_use_zone(zones)) {}
  ~ZoneScope() { test_restore_zone(); }
};

TEST(CalendarTest, WorkedExamplesInAZoneWithDaylightSaving) {
  // Daylight saving from the first Sunday in April to the last Sunday in
  // October, as US Eastern time had it in 1988.
  ZoneScope zone({"EST5EDT,M4.1.0,M10.5.0", "EST5EDT"});
  if (!zone.usable) GTEST_SKIP() << "needs TZ=EST5EDT when the process starts on this host";
  struct Case {
    int year, month, day, hour, minute, is_dst;
    int weeks_back;
    int want_month, want_day, want_hour, want_minute, want_day_number;
  } cases[] = {
      {1988, 3, 9, 12, 0, 0, 0, 3, 4, 12, 0, 64},       // Wednesday
      {1988, 3, 9, 12, 0, 0, 1, 2, 26, 12, 0, 57},
      {1988, 3, 11, 12, 0, 0, 0, 3, 11, 12, 0, 71},     // a Friday is its own base
      {1988, 3, 11, 12, 0, 0, 1, 3, 4, 12, 0, 64},
      {1988, 3, 13, 12, 0, 0, 6, 1, 29, 12, 0, 29},     // Sunday, six weeks back
      {1988, 1, 4, 12, 0, 0, 0, 1, 1, 12, 0, 1},        // across new year
      {1988, 1, 4, 12, 0, 0, 1, 12, 25, 12, 0, 359},
      {1988, 12, 30, 12, 0, 0, 0, 12, 30, 12, 0, 365},  // leap year
      {1988, 3, 12, 12, 0, 0, 0, 3, 11, 12, 0, 71},     // Saturday: yesterday
      {1988, 3, 10, 12, 0, 0, 6, 1, 22, 12, 0, 22},     // Thursday, 48 days back
      {1988, 4, 5, 0, 30, 1, 1, 3, 25, 0, 30, 85},      // daylight saving today only
      {1988, 11, 1, 23, 30, 0, 1, 10, 21, 23, 30, 295}, // daylight saving on the target only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) +
                 " weeks back " + std::to_string(c.weeks_back));
    int64_t now = test_local_moment(c.year, c.month, c.day, c.hour, c.minute, c.is_dst);
    LocalTime target{};
    int64_t moment = release_day_at(now, 5, static_cast<int16_t>(-7 * c.weeks_back), &target);
    EXPECT_EQ(target.weekday, 5);
    EXPECT_EQ(target.month, c.want_month);
    EXPECT_EQ(target.day, c.want_day);
    EXPECT_EQ(day_number(target), c.want_day_number);
    int hour = -1;
    int minute = -1;
    ASSERT_TRUE(test_local_clock(moment, &hour, &minute));
    EXPECT_EQ(hour, c.want_hour);
    EXPECT_EQ(minute, c.want_minute);
  }
}

// Changes of the clock of other sizes than an hour, and one that skips the
// time of day of the run on the target date: the target is still the
// Friday, at the time of day of the run where the clock shows it there.
TEST(CalendarTest, FridaysByDateWhateverTheClockChangesBy) {
  struct Case {
    const char* zone;
    int year, month, day, hour, minute, is_dst;
    int weeks_back;
    int want_month, want_day, want_day_number;
    int want_hour, want_minute;  // -1: the clock skips the run's time of day
  } cases[] = {
      // Lord Howe Island: 30 minutes, from the first Sunday in October to
      // the first Sunday in April.
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 2026, 4, 10, 0, 10, 0, 1, 4, 3, 93, 0, 10},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 2026, 10, 9, 23, 45, 1, 1, 10, 2, 275, 23, 45},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 2026, 4, 10, 12, 0, 0, 1, 4, 3, 93, 12, 0},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 2026, 10, 10, 0, 10, 1, 2, 9, 25, 268, 0, 10},
      // Two hours, as at the Troll station in Antarctica.
      {"<+00>0<+02>-2,M3.5.0/1,M10.5.0/3", 2026, 4, 3, 0, 10, 1, 1, 3, 27, 86, 0, 10},
      {"<+00>0<+02>-2,M3.5.0/1,M10.5.0/3", 2026, 10, 30, 23, 45, 0, 1, 10, 23, 296, 23, 45},
      // Daylight saving from midnight at the start of the last Friday in
      // April: 00:10 is skipped on Friday 24 April 2026.
      {"EET-2EEST,M4.5.5/0,M10.5.4/24", 2026, 5, 1, 0, 10, 1, 1, 4, 24, 114, -1, -1},
      {"EET-2EEST,M4.5.5/0,M10.5.4/24", 2026, 5, 1, 23, 45, 1, 1, 4, 24, 114, 23, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) +
                 " weeks back " + std::to_string(c.weeks_back));
    ZoneScope zone({c.zone});
    if (!zone.usable) GTEST_SKIP() << "needs TZ=" << c.zone << " when the process starts on this host";
    int64_t now = test_local_moment(c.year, c.month, c.day, c.hour, c.minute, c.is_dst);
    LocalTime target{};
    int64_t moment = release_day_at(now, 5, static_cast<int16_t>(-7 * c.weeks_back), &target);
    EXPECT_EQ(target.weekday, 5);
    EXPECT_EQ(target.year, c.year);
    EXPECT_EQ(target.month, c.want_month);
    EXPECT_EQ(target.day, c.want_day);
    EXPECT_EQ(day_number(target), c.want_day_number);
    if (c.want_hour < 0) continue;
    int hour = -1;
    int minute = -1;
    ASSERT_TRUE(test_local_clock(moment, &hour, &minute));
    EXPECT_EQ(hour, c.want_hour);
    EXPECT_EQ(minute, c.want_minute);
  }
}

TEST(CalendarTest, DatesPastTwentyThirtyEight) {
  // The answer is the same in either zone.
  ZoneScope zone({"UTC0", "EST5EDT"});
  if (!zone.usable) GTEST_SKIP() << "needs TZ=UTC0 or TZ=EST5EDT when the process starts on this host";
  // Wednesday 20 January 2038 12:00 UTC; a 32-bit clock wraps the next day.
  int64_t now = int64_t{2147601600};
  LocalTime target{};
  release_day_at(now + 7 * 86400, 5, -7, &target);
  EXPECT_EQ(target.year, 2038);
  EXPECT_EQ(target.month, 1);
  EXPECT_EQ(target.day, 15);
  EXPECT_EQ(day_number(target), 15);
}

TEST(CalendarTest, DatesBefore1980AreComputedLikeAnyOther) {
  // The answer is the same in either zone.
  ZoneScope zone({"UTC0", "EST5EDT"});
  if (!zone.usable) GTEST_SKIP() << "needs TZ=UTC0 or TZ=EST5EDT when the process starts on this host";
  int64_t now = test_local_moment(1980, 1, 9, 12, 0, 0);  // a Wednesday
  LocalTime target{};
  release_day_at(now, 5, -42, &target);
  EXPECT_EQ(target.year, 1979);
  EXPECT_EQ(target.month, 11);
  EXPECT_EQ(target.day, 23);
  EXPECT_EQ(day_number(target), 327);
}

}  // namespace
