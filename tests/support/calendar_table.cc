// Answers the release-day calendar for many zones and clock readings, for
// the end-to-end comparison with an independent calendar
// (tests/e2e/test_calendar_zones.py). Reads lines "ZONE MOMENT" from
// standard input, MOMENT in seconds since 1970 UTC, and for each writes one
// line: the Fridays 0 to 6 weeks back as the calendar finds them in that
// zone (TZ=ZONE), each as "YYYY-MM-DD/NNN" with NNN the day number. Ends
// with status 0 after the last line, 2 on a line it cannot read.
#include <stdlib.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "locate/calendar.h"

namespace {

constexpr int16_t kFriday = 5;
constexpr int kMostWeeksBack = 6;
constexpr int16_t kDaysPerWeek = 7;
constexpr size_t kLineSize = 512;

}  // namespace

int main() {
  std::string zone;
  char line[kLineSize];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char name[kLineSize];
    int64_t moment = 0;
    if (std::sscanf(line, "%511s %" SCNd64, name, &moment) != 2) {
      std::fprintf(stderr, "calendar_table: cannot read the line %s", line);
      return 2;
    }
    if (zone != name) {
      zone = name;
      setenv("TZ", name, 1);
      tzset();
    }
    for (int weeks = 0; weeks <= kMostWeeksBack; ++weeks) {
      LocalTime target{};
      release_day_at(moment, kFriday, static_cast<int16_t>(-kDaysPerWeek * weeks), &target);
      std::printf("%s%04d-%02d-%02d/%03d", weeks == 0 ? "" : " ", target.year, target.month, target.day,
                  day_number(target));
    }
    std::printf("\n");
  }
  return 0;
}
