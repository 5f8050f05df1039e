// What the programs write on standard error besides a fatal error, and what
// they say about themselves.
#ifndef TOLVANE_DIAG_REPORT_H_
#define TOLVANE_DIAG_REPORT_H_

#include <cstdio>
#include <string>

#include "diag/abort.h"

// The version that the banner and --version show, as in "4.00".
constexpr char kVersionMajor[] = "4";
constexpr char kVersionMinor[] = "00";

// The companion archiver's program name: how its messages start, and the
// unpacker and packer that /ZIP names.
inline constexpr char kCompanionProgram[] = "tolvane-archiver";

// Writes the line that names |program| and its version to |stream|:
// "<program> -- Version 4.00\n".
void write_version(std::FILE* stream, const char* program);

// Flushes standard output and returns standard error. Everything written to
// standard error goes through here: standard output is buffered and standard
// error is not, so a log that holds both keeps the order in which things
// happened only when the progress printed so far is written out first.
std::FILE* error_stream();

// Names the program in the lines of report_error ("tolvane" until this is
// called). |name| is not copied and must outlive the process.
void set_program_name(const char* name);

// Appends the |size| bytes at |text| to |out| with every control byte
// written as an escape, as C writes it ("\r", "\n", "\t", else "\x1b"), and,
// when |escape_backslash|, every backslash doubled, so that the text shows
// on one line whatever bytes it holds.
void append_escaped(const char* text, size_t size, bool escape_backslash, std::string* out);

// Composes the message from |format| and its values and writes it to
// error_stream() as one line, "<program>: <message>\n". The message has no
// line end of its own; any control byte in it (a line feed or an escape byte
// in a file's name, say) is escaped as by append_escaped, backslashes being
// kept as they are, so that one reason is always one line.
void report_error(const char* format, ...) TOLVANE_PRINTF(1, 2);

// The reason of a failure as one text: what failed, the name of the file,
// directory or program it failed on, and the system's reason for it:
// "cannot write NODEDIFF.179: Permission denied". |name| and |reason| may
// be null or empty and are then left out with their separator.
std::string failure_reason(const char* what, const char* name, const char* reason);

// Writes failure_reason(|what|, |name|, |reason|) as one line of
// report_error: "tolvane: cannot read NODEDIFF.179: Permission denied".
// The caller passes the system's reason text, as the host gave it.
void report_failure(const char* what, const char* name, const char* reason);

#endif  // TOLVANE_DIAG_REPORT_H_
