// Finding and opening a day's old list or difference file.
#ifndef TOLVANE_LOCATE_OPEN_SOURCE_H_
#define TOLVANE_LOCATE_OPEN_SOURCE_H_

#include <cstdint>

#include "engine/list_source.h"

// Asks the platform for the first ordinary file that fits |pattern|, a DOS
// path whose file name may hold "?". Copies its name into |name| (13 bytes)
// and returns true; returns false when nothing fits.
bool find_first_name(const char* pattern, char* name);

// Opens the file of day number |day| in directory |dir|: the old list when
// |is_diff| is 0, a difference file when it is 1. When only the day's archive
// is there, the unpacker is run first and the record is marked extracted.
// Returns a new zero-filled record with its stream open and path set, owned
// by the caller; returns null, having printed nothing, when the day's file
// can be had neither plainly nor from its archive, or when a name would not
// fit in 64 characters. Leaves the day text in extension_text.
ListSource* open_source(const char* dir, int16_t is_diff, int day);

#endif  // TOLVANE_LOCATE_OPEN_SOURCE_H_
