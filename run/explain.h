// The reason lines of a run that takes nothing to work on, or takes an old
// list that an earlier run marked as suspect: what the search saw, and what
// the sysop can do about it. Each is one "tolvane: " line on standard error
// beside the run's own message, which stays as it is.
#ifndef TOLVANE_RUN_EXPLAIN_H_
#define TOLVANE_RUN_EXPLAIN_H_

#include <cstddef>

// The line that a list with a bad checksum ends with, before its end mark.
extern const char kBadChecksumWarning[];
extern const size_t kBadChecksumWarningSize;

// Writes the alarm of a list whose checksum is bad to standard error.
void write_bad_checksum_alarm();

// How far back a run looks for a list to name when none of its own window
// could be taken: a year of Fridays.
constexpr int kWeeksNamedBack = 52;

// True when the list of the newest Friday stands in the new list's
// directory under its own name: the list is up to date. Writes its DOS path
// into |path| (kPathSize bytes) either way.
bool newest_list_is_there(char* path);

// Writes the line for a run that took no old list in the |weeks| Fridays it
// searched: that the list is up to date, when the newest Friday's list is
// there; else the newest list of the last year in the old list's directory
// and its age, or that there is none.
void explain_no_old_list(int weeks);

// Writes the line for a run that found no difference file after the old
// list of |weeks_old| weeks: that the list is up to date, when the newest
// Friday's list is there; else, when nothing at all fits the name of the
// first missing Friday's file, that it has not come yet. (A file that is
// there but could not be had was explained where it was met.)
void explain_no_difference_file(int weeks_old);

// True when the list |path| ends with the warning line of a bad checksum,
// as a run writes it. Writes the line that says so and what to do.
bool explain_suspect_old_list(const char* path);

#endif  // TOLVANE_RUN_EXPLAIN_H_
