// Which Friday's files a run wants: the release-day calendar.
#ifndef TOLVANE_LOCATE_CALENDAR_H_
#define TOLVANE_LOCATE_CALENDAR_H_

#include <cstdint>

#include "platform/platform.h"

// Returns a moment on the local date |day_offset| days away from the latest
// |weekday| (0 for Sunday .. 6 for Saturday) that is not later than today:
// at today's time of day, or at noon where the clock skips that time on that
// date. Stores its local time in |out_time| when that is not null. The date
// is counted in days, so whatever the clock changes by between the two
// dates it stays the wanted one. "Today" is the date at calendar_moment(),
// the same for every call of a process; time is the host's 64-bit count,
// so dates past 2038 and before 1980 are computed like any other.
int64_t release_day(int16_t weekday, int16_t day_offset, LocalTime* out_time);

// The moment every calendar step of the process counts from: the clock
// read once, at the first call, and that reading returned from then on, so
// that a run that passes midnight keeps to the date it began on (its old
// list, its difference files, its reasons and /BRIDGE all by one date).
int64_t calendar_moment();

// The same as release_day for a clock that reads |now|.
int64_t release_day_at(int64_t now, int16_t weekday, int16_t day_offset, LocalTime* out_time);

// The day number of a local date: its day of the year, 1 for 1 January.
int day_number(const LocalTime& time);

#endif  // TOLVANE_LOCATE_CALENDAR_H_
