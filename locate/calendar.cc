#include "locate/calendar.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;

LocalTime local_time_of(int64_t moment) {
  LocalTime local{};
  platform_local_time(moment, &local);
  return local;
}

}  // namespace

int64_t release_day(int16_t weekday, int16_t day_offset, LocalTime* out_time) {
  return release_day_at(platform_clock(), weekday, day_offset, out_time);
}

int64_t release_day_at(int64_t now, int16_t weekday, int16_t day_offset, LocalTime* out_time) {
  int64_t moment = now;
  LocalTime today = local_time_of(moment);
  int distance = weekday - today.weekday;
  if (distance > 0) distance -= 7;
  int16_t days = static_cast<int16_t>(distance + day_offset);
  moment += days * kSecondsPerDay;
  // Keep today's time of day when daylight saving differs between the dates,
  // so that a call near midnight still lands on the wanted date.
  LocalTime target = local_time_of(moment);
  moment += (today.is_dst - target.is_dst) * kSecondsPerHour;
  if (out_time != nullptr) *out_time = local_time_of(moment);
  return moment;
}

int day_number(const LocalTime& time) { return time.year_day + 1; }
