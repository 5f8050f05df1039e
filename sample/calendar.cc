/*
 * Converts a date to a count of days, 0 being 1 January 1970, and back, in 400-year eras of 146097
 * days. The other functions work on that count, and a date is real when the round trip gives it
 * back unchanged.
 */
#include "sample/calendar.h"

#include <cstdint>

namespace {

int64_t days_from_civil(int year, int month, int day) {
  // Years are taken to start on 1 March, so January and February belong to the year before and a
  // leap day falls last.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // Days since 1 March: March gives (153 * 0 + 2) / 5 = 0, April gives (153 * 1 + 2) / 5 = 31.
  const int64_t day_of_era_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_era_year;
  return era * 146097 + day_of_era - 719468;  // 0 is 1 January 1970
}

SampleDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return SampleDate{static_cast<int>(year_of_era + era * 400 + (month <= 2)), month, day};
}

int64_t day_count(const SampleDate& date) {
  return days_from_civil(date.year, date.month, date.day);
}

}  // namespace

const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

bool is_real_date(const SampleDate& date) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return false;
  }
  // An impossible day rolls forward: 29 February 2026 comes back as 1 March, so the month differs
  // and the date is refused.
  SampleDate back = civil_from_days(day_count(date));
  return back.month == date.month && back.day == date.day;
}

// 1 January 1970 was a Thursday.
int weekday(const SampleDate& date) {
  // The second modulo lifts negative counts: 31 December 1969 is -1, and (-1 + 4) % 7 = 3, a
  // Wednesday.
  return static_cast<int>(((day_count(date) + 4) % 7 + 7) % 7);
}

int day_of_year(const SampleDate& date) {
  return static_cast<int>(day_count(date) - days_from_civil(date.year, 1, 1) + 1);
}

SampleDate add_days(const SampleDate& date, int days) {
  return civil_from_days(day_count(date) + days);
}
