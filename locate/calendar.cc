#include "locate/calendar.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNoon = 12 * 3600;
// Rounds of the search for a local clock reading; two settle any moment
// that exists, the third tells a reading that a shift skips.
constexpr int kClockRounds = 3;

LocalTime local_time_of(int64_t moment) {
  LocalTime local{};
  platform_local_time(moment, &local);
  return local;
}

// The local clock reading of |moment| as seconds counted like UTC's: its
// local date and time of day as if the zone were UTC.
int64_t local_reading(int64_t moment) { return moment + local_time_of(moment).utc_offset; }

// The local date of a local clock reading, as a count of days.
int64_t date_of(int64_t reading) {
  return reading >= 0 ? reading / kSecondsPerDay : -((-reading + kSecondsPerDay - 1) / kSecondsPerDay);
}

// The moment at which the local clock reads |reading|, searched from the
// moment |guess|. A reading that a shift skips gives a moment near it.
int64_t moment_reading(int64_t reading, int64_t guess) {
  int64_t moment = guess;
  for (int round = 0; round < kClockRounds; ++round) {
    int64_t shown = local_reading(moment);
    if (shown == reading) break;
    moment += reading - shown;
  }
  return moment;
}

}  // namespace

int64_t calendar_moment() {
  static const int64_t moment = platform_clock();
  return moment;
}

int64_t release_day(int16_t weekday, int16_t day_offset, LocalTime* out_time) {
  return release_day_at(calendar_moment(), weekday, day_offset, out_time);
}

// The target is found by its local date: today's date plus the days, at
// today's time of day on that date, or at noon where the clock skips that
// time there. So a change of the clock of any size between the two dates (a
// 30-minute one as on Lord Howe Island, a whole hour, two) leaves the date
// as it is.
int64_t release_day_at(int64_t now, int16_t weekday, int16_t day_offset, LocalTime* out_time) {
  LocalTime today = local_time_of(now);
  int distance = weekday - today.weekday;
  if (distance > 0) distance -= 7;
  int16_t days = static_cast<int16_t>(distance + day_offset);
  int64_t wanted = now + today.utc_offset + days * kSecondsPerDay;
  int64_t moment = moment_reading(wanted, now + days * kSecondsPerDay);
  if (date_of(local_reading(moment)) != date_of(wanted)) {
    moment = moment_reading(date_of(wanted) * kSecondsPerDay + kNoon, moment);
  }
  if (out_time != nullptr) *out_time = local_time_of(moment);
  return moment;
}

int day_number(const LocalTime& time) { return time.year_day + 1; }
