// Time conversions and the time-zone rules of the Windows host, shared by
// win32.cc and the Windows test helpers.
#ifndef TOLVANE_PLATFORM_WIN32_ZONE_H_
#define TOLVANE_PLATFORM_WIN32_ZONE_H_

#include <windows.h>

#include <cstdint>

// Returns the rules of the system's zone for |year|: that year's own where
// the system keeps a history of the zone (a year before or after the
// recorded ones takes the first or the last recorded rules), else the
// zone's present rules.
TIME_ZONE_INFORMATION win32_zone_rules(int year);

// Seconds since 1970-01-01 00:00 UTC of a FILETIME.
int64_t win32_filetime_to_seconds(const FILETIME& time);

// Stores the UTC SYSTEMTIME of the moment |t| (seconds since 1970) into
// |out|. Returns false before 1601 or past 30827.
bool win32_seconds_to_systemtime(int64_t t, SYSTEMTIME* out);

#endif  // TOLVANE_PLATFORM_WIN32_ZONE_H_
