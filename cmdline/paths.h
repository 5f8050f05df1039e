// Directory and stem settings from path switch values, and the splitting and
// joining of DOS paths: an optional drive letter and colon, backslashes
// between directories (a slash is an ordinary character), a stem and an
// extension. A composed path never exceeds 64 characters.
#ifndef TOLVANE_CMDLINE_PATHS_H_
#define TOLVANE_CMDLINE_PATHS_H_

// True when apply_path_spec would take |value| into the settings: it is
// present, not empty, and its directory fits (at most 65 characters for a
// plain directory value; for a value ending in a period, at most 64
// characters from behind the drive up to and including the last backslash).
bool path_spec_usable(const char* value);

// Turns the value of a path switch into settings. |value| is the text after
// the switch's equals sign, or null when there was none. |dir_setting| is one
// of the 66-byte directory settings; |stem_setting| one of the 10-byte stem
// settings, or null. The value is upper-cased. A value ending in a period
// names a stem: the stem (cut to 8 characters) replaces |stem_setting| and
// |dir_setting| becomes the drive and directory in front of it, each
// directory with its backslash. Any other value is copied whole into
// |dir_setting|. When path_spec_usable(value) is false, writes
// "Invalid path parameter ignored\n" to standard output and changes nothing.
void apply_path_spec(const char* value, char* dir_setting, char* stem_setting);

// Splits the zero-terminated |path| into its drive letter (2 bytes), its
// directory without the final backslash, the root staying a single backslash
// (65 bytes; cut to 64 characters), its stem before the first period of the
// name (9 bytes; cut to 8 characters) and its extension after that period
// (4 bytes; cut to 3 characters). Each produced output is terminated; an
// absent piece gives an empty text. Any output may be null and is then not
// produced.
void split_path(const char* path, char* drive, char* dir, char* stem, char* ext);

// Writes into |dest| (65 bytes) the path joined from |drive| (its first
// character and a colon), |dir| (followed by a backslash unless it ends with
// one), |stem| and |ext| (a period in front unless the text so far ends with
// one; a leading period of |ext| is skipped). A null or empty piece is
// absent. At most 64 characters are written; whatever does not fit is
// dropped. Returns true when every character of every present piece,
// separators included, was written, and false when something was dropped.
bool compose_path(char* dest, const char* drive, const char* dir, const char* stem,
                  const char* ext);

// The shared extension buffer: the extension of the name being composed.
extern char extension_text[8];

// Writes |day| as "%03d" into |out| (8 bytes): day 5 gives "005".
void format_day_extension(char* out, int day);

// Writes the probe extension, "?" and the last two digits of |day|, into
// |out| (8 bytes): day 123 gives "?23".
void format_probe_extension(char* out, int day);

// Writes the archive extension, "A" and the last two digits of |day|, into
// |out| (8 bytes): day 179 gives "A79", day 5 gives "A05".
void format_archive_extension(char* out, int day);

#endif  // TOLVANE_CMDLINE_PATHS_H_
