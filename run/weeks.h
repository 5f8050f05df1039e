// Which Friday a run means when it counts weeks back from the newest one.
#ifndef TOLVANE_RUN_WEEKS_H_
#define TOLVANE_RUN_WEEKS_H_

#include "platform/platform.h"

// The local date of the Friday |weeks| weeks before the most recent Friday
// at the run's moment, calendar_moment(); 0 weeks gives the most recent one.
LocalTime friday_date(int weeks);

// The day number of the Friday |weeks| weeks before the most recent Friday
// at the run's moment, calendar_moment() (that day, when it is a Friday); 0
// weeks gives the most recent one.
int friday_day(int weeks);

// How many days before the run's moment, by its date, the Friday |weeks|
// weeks before the most recent Friday was: 0 to 6 for the most recent one.
int days_since_friday(int weeks);

#endif  // TOLVANE_RUN_WEEKS_H_
