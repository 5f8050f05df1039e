// Streaming what an archiver writes to its standard output into a file
// that gets its name only when whole.
#ifndef TOLVANE_COMPANION_STREAM_H_
#define TOLVANE_COMPANION_STREAM_H_

#include <string>

// Runs |program| with the |count| texts |args| (see start_program), which
// writes one file's bytes to its standard output followed by |trailer| (at
// most 7 bytes, "" for none), and copies them through one fixed buffer into
// a temporary file beside |target|, which gets the name |target| (a DOS
// path) only when all came, within kExtractedFileMax bytes, ending in
// |trailer|, and the program ended with status 0; the file has the
// permissions a new file gets. |what| names the bytes in a message ("X in
// ARCHIVE"), |job| what the program was doing ("extracting X in ARCHIVE").
// When |size| is not kAnySize, exactly that many bytes must come: an
// archiver that failed to write part of a member yet ended with 0 (unzip
// does) leaves nothing. Returns an empty text on success, else a one-line
// reason; nothing is left behind then.
constexpr long long kAnySize = -1;
std::string write_program_output(const char* program, const char* const* args, int count, const char* trailer,
                                 const char* target, const char* what, const char* job, long long size);

#endif  // TOLVANE_COMPANION_STREAM_H_
