// Dates of the Gregorian calendar for the sample generator: which dates are
// real, their weekday and day of the year, and stepping by days.
#ifndef TOLVANE_SAMPLE_CALENDAR_H_
#define TOLVANE_SAMPLE_CALENDAR_H_

#include "sample/generate.h"

// The weekday number of a Friday, as weekday() counts from Sunday.
constexpr int kFriday = 5;

// Returns true when |date| is a day that exists in the years 1 to 9999
// (30 February does not); false otherwise.
bool is_real_date(const SampleDate& date);

// Returns the weekday of the real date |date|: 0 for Sunday to 6 for
// Saturday.
int weekday(const SampleDate& date);

// Returns the day of the year of the real date |date|: 1 for 1 January.
int day_of_year(const SampleDate& date);

// Returns the date |days| days after |date| (before it when |days| is
// negative).
SampleDate add_days(const SampleDate& date, int days);

// The English names of the months, January first, and of the weekdays,
// Sunday first, as weekday() numbers them.
extern const char* const kMonthNames[12];
extern const char* const kDayNames[7];

#endif  // TOLVANE_SAMPLE_CALENDAR_H_
