// Finding and opening a day's old list or difference file.
#ifndef TOLVANE_LOCATE_OPEN_SOURCE_H_
#define TOLVANE_LOCATE_OPEN_SOURCE_H_

#include <cstdint>
#include <string>

#include "archiver/archiver.h"
#include "engine/list_source.h"

// What kind of input a day's file is; the value is what the record's
// is_diff holds.
enum SourceKind : int16_t { kOldList = 0, kDifferenceFile = 1 };

// Asks the platform for the first ordinary file that fits |pattern|, a DOS
// path whose file name may hold "?". Copies its name into |name|
// (kFileNameSize bytes) and returns true; returns false when nothing fits.
bool find_first_name(const char* pattern, char* name);

// The archivers that the settings ask for: arc, or with /PK the named
// unpacker and packer.
ArchiverChoice chosen_archivers();

// Opens the file of day number |day| in directory |dir|: the old list or a
// difference file, as |kind| says, named with the list stem or the
// difference stem of the settings. When only the day's archive is there,
// the unpacker is run first and the record is marked extracted. Returns a
// new zero-filled record with its stream open and path set, owned by the
// caller; returns null when the day's file can be had neither plainly nor
// from its archive, or when a name would not fit in 64 characters. Prints
// nothing when nothing fits the day's name or a name would not fit; when
// the file or its archive is there but the file cannot be read or
// extracted, writes one "tolvane: " line that says why (report_error). A
// file that came under the name while its unpacker failed is opened as a
// plain one. With |kept_folder| a file extracted from its archive does not
// take its name: the record reads it in the tool's temporary folder, whose
// DOS path is stored there, and the caller moves it to its name
// (platform_take_from_folder) and removes the folder
// (platform_remove_temporary_folder). Leaves the day text in
// extension_text.
ListSource* open_source(const char* dir, SourceKind kind, int day, std::string* kept_folder = nullptr);

#endif  // TOLVANE_LOCATE_OPEN_SOURCE_H_
