// Which Friday a run means when it counts weeks back from the newest one.
#ifndef TOLVANE_RUN_WEEKS_H_
#define TOLVANE_RUN_WEEKS_H_

#include <cstdint>

// The moment the whole run goes by: the clock read once, at the first call,
// and that same reading returned from then on. Every calendar step of a run
// (the old list, the difference files, the reasons, /BRIDGE) counts from
// it, so that a run that passes midnight keeps to the date it began on.
int64_t run_moment();

// The day number of the Friday |weeks| weeks before the most recent Friday
// at the run's moment (that day, when it is a Friday); 0 weeks gives the
// most recent one.
int friday_day(int weeks);

// How many days before the run's moment, by its date, the Friday |weeks|
// weeks before the most recent Friday was: 0 to 6 for the most recent one.
int days_since_friday(int weeks);

#endif  // TOLVANE_RUN_WEEKS_H_
