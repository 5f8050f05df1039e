// The names of a week's files by day number: a list or difference file
// carries the day in three digits as its extension ("NODELIST.072"), its
// archive "A" and the day's last two digits ("NODELIST.A72"), and the probe
// that finds either "?" and those two digits ("NODELIST.?72").
#ifndef TOLVANE_DOS_DAY_NAMES_H_
#define TOLVANE_DOS_DAY_NAMES_H_

// The extension buffer: the extension of the name being composed, 8 bytes.
constexpr int kExtensionTextSize = 8;
extern char extension_text[kExtensionTextSize];

// Writes |day| as "%03d" into |out| (kExtensionTextSize bytes): day 5 gives
// "005".
void format_day_extension(char* out, int day);

// Writes the probe extension, "?" and the last two digits of |day|, into
// |out| (kExtensionTextSize bytes): day 123 gives "?23".
void format_probe_extension(char* out, int day);

// The letter that marks a day's archive in place of the first character of
// the extension, and the one that networks publishing ZIP archives use.
constexpr char kArchiveLetter = 'A';
constexpr char kZipArchiveLetter = 'Z';

// Turns |path|, a name or an extension text whose last three characters are
// a day's extension (the day text or the probe), into the name of that day's
// archive by putting |letter| (kArchiveLetter or kZipArchiveLetter) in place
// of the extension's first character: with "A", NODELIST.072 and
// NODELIST.?72 both become NODELIST.A72, and 072 becomes A72. A text shorter
// than three characters stays as it is.
void to_archive_name(char* path, char letter);

// The extension of the name under which a new list is written until it is
// whole. It ends in no digits, so no day's name or probe fits it; "$$$" is
// what DOS programs have long given their unfinished files.
constexpr char kUnfinishedExtension[] = "$$$";

// Turns |path|, the name of a day's list, into the name under which that
// list is written until it is whole: NODELIST.072 becomes NODELIST.$$$. A
// text shorter than three characters stays as it is.
void to_unfinished_name(char* path);

#endif  // TOLVANE_DOS_DAY_NAMES_H_
