/*
 * Maps a count of weeks back to a Friday's local date, its day number, or the days from that
 * Friday to the run's moment.
 */
#include "run/weeks.h"

#include <cstdint>

#include "locate/calendar.h"
#include "platform/platform.h"

namespace {

constexpr int kFriday = 5;
constexpr int kDaysPerWeek = 7;

}  // namespace

LocalTime friday_date(int weeks) {
  LocalTime target{};
  release_day(kFriday, static_cast<int16_t>(-kDaysPerWeek * weeks), &target);
  return target;
}

int friday_day(int weeks) { return day_number(friday_date(weeks)); }

int days_since_friday(int weeks) {
  LocalTime today{};
  int since = 0;
  // When the local time can't be read, only whole weeks are counted: the result is 7 * weeks.
  if (platform_local_time(calendar_moment(), &today)) since = (today.weekday - kFriday + kDaysPerWeek) % kDaysPerWeek;
  return since + kDaysPerWeek * weeks;
}
