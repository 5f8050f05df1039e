// The time-zone rules of the Windows host, shared by win32.cc and the
// Windows test helpers.
#ifndef TOLVANE_PLATFORM_WIN32_ZONE_H_
#define TOLVANE_PLATFORM_WIN32_ZONE_H_

#include <windows.h>

// Returns the rules of the system's zone for |year|: that year's own where
// the system keeps a history of the zone (a year before or after the
// recorded ones takes the first or the last recorded rules), else the
// zone's present rules.
TIME_ZONE_INFORMATION win32_zone_rules(int year);

#endif  // TOLVANE_PLATFORM_WIN32_ZONE_H_
