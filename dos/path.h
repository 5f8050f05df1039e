// DOS paths: an optional drive letter and colon, backslashes between
// directories (a slash is an ordinary character), a stem of at most 8
// characters and an extension of at most 3. This is the one place that knows
// how such a path is put together and taken apart, and every size of one.
#ifndef TOLVANE_DOS_PATH_H_
#define TOLVANE_DOS_PATH_H_

#include <cstddef>

// A composed path holds at most this many characters.
constexpr size_t kPathRoom = 64;
// A path or directory text: up to 65 characters and the terminator.
constexpr size_t kPathSize = kPathRoom + 2;
// The pieces of a split path, each with its terminator: the drive letter,
// the directory (64 characters counted with its final backslash), the stem
// and the extension.
constexpr size_t kDriveSize = 2;
constexpr size_t kDirPartSize = kPathRoom + 1;
constexpr size_t kStemMax = 8;
constexpr size_t kExtensionMax = 3;
// A stem setting: 8 characters, or a default stem with its period, and the
// terminator.
constexpr size_t kStemSize = 10;
// A file name as a directory listing reports it: stem, period, extension.
constexpr size_t kFileNameSize = kStemMax + 1 + kExtensionMax + 1;
// The longest command line a program may be given: one space, then the
// arguments joined by single spaces.
constexpr size_t kCommandLineMax = 125;

// Splits the zero-terminated |path| into its drive letter (kDriveSize
// bytes), its directory without the final backslash, the root staying a
// single backslash (kDirPartSize bytes; cut to 64 characters), its stem
// before the first period of the name (kStemMax + 1 bytes) and its extension
// after that period (kExtensionMax + 1 bytes). Each produced output is
// terminated; an absent piece gives an empty text. Any output may be null
// and is then not produced.
void split_path(const char* path, char* drive, char* dir, char* stem, char* ext);

// Writes into |dest| (kPathRoom + 1 bytes) the path joined from |drive| (its
// first character and a colon), |dir| (followed by a backslash unless it ends
// with one), |stem| and |ext| (a period in front unless the text so far ends
// with one; a leading period of |ext| is skipped). A null or empty piece is
// absent. At most kPathRoom characters are written; whatever does not fit is
// dropped. Returns true when every character of every present piece,
// separators included, was written, and false when something was dropped.
bool compose_path(char* dest, const char* drive, const char* dir, const char* stem, const char* ext);

// The file-name part of |path|, DOS or host form: what follows its drive and
// its last backslash or slash. Points into |path|.
const char* last_component(const char* path);
char* last_component(char* path);

// True when |a| and |b| are equal but for the case of ASCII letters.
bool equal_ignoring_case(const char* a, const char* b);

// Turns every letter a to z of |text| into A to Z, and back; other bytes stay.
void upper_case(char* text);
void lower_case(char* text);

#endif  // TOLVANE_DOS_PATH_H_
