// Directory and stem settings from the values of the path switches.
#ifndef TOLVANE_CMDLINE_PATHS_H_
#define TOLVANE_CMDLINE_PATHS_H_

// True when apply_path_spec would take |value| into the settings: it is
// present, not empty, and its directory fits (at most 65 characters for a
// plain directory value; for a value ending in a period, at most 64
// characters from behind the drive up to and including the last backslash).
bool path_spec_usable(const char* value);

// Turns the value of a path switch into settings. |value| is the text after
// the switch's equals sign, or null when there was none. |dir_setting| is one
// of the kPathSize-byte directory settings; |stem_setting| one of the
// kStemSize-byte stem settings, or null. The value is upper-cased. A value
// ending in a period names a stem: the stem (cut to 8 characters) replaces
// |stem_setting| and |dir_setting| becomes the drive and directory in front
// of it, each directory with its backslash. Any other value is copied whole
// into |dir_setting|. When path_spec_usable(value) is false, writes
// "Invalid path parameter ignored\n" to standard output and changes nothing.
void apply_path_spec(const char* value, char* dir_setting, char* stem_setting);

#endif  // TOLVANE_CMDLINE_PATHS_H_
