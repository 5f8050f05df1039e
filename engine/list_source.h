// The chain of list sources and the pull that applies difference files.
//
// The old list lies at the bottom of the chain; each difference file stacked
// on it turns the list below into the next week's list. A pull from the top
// pulls from each level below exactly as many lines as its commands need, so
// every week is applied in one pass and no intermediate list is written.
#ifndef TOLVANE_ENGINE_LIST_SOURCE_H_
#define TOLVANE_ENGINE_LIST_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dos/path.h"
#include "engine/line_reader.h"

// One opened input: the old list or a difference file. Records are made
// zero-filled by open_source, linked by the run and live until the process
// ends.
struct ListSource {
  ListSource* next;        // the source below; null for the old list
  FILE* stream;            // the file, opened for binary reading
  int16_t header_pending;  // 1 until the header has been compared
  int16_t is_diff;         // 1 for a difference file, 0 for the old list
  int16_t extracted;       // 1 when this run took the file out of its archive
  uint16_t run_count;      // lines still due from the open "A" or "C" run
  int16_t run_adds;        // 1 for an "A" run, 0 for a "C" run
  char path[kPathSize];    // the file's DOS path, named in every message
  bool header_read;        // the header line has been read into header
  char header[kHeaderLimit + 2];  // the header line, zero-terminated
  LineReader reader;
};

// The line that the last successful next_line delivered. Its text ends at
// its first zero byte, which is also where |current_line.size| ends.
extern LineView current_line;

// Pulls the next line of the list that |source| produces into current_line.
// Returns true when a line was delivered, false when that list has ended.
// Damaged input never comes back: it ends the run through abort_run with
// status 3.
bool next_line(ListSource* source);

// Pulls up to |max_lines| (at least 1) lines of the list that |source|
// produces and sets |*span| to their bytes, exactly as the same number of
// next_line calls would have delivered them one after another. With a
// |checksum| stream, the span's bytes are added to it by the reader that
// finds them, in the same walk over its buffer (null: to none); lines that a
// difference file drops on the way are never added. Returns how many lines
// the span holds; 0 when the list has ended. A line whose text is cut by a
// zero byte is always delivered alone, its span ending at that byte.
// Damaged input ends the run as for next_line.
size_t next_lines(ListSource* source, size_t max_lines, LineView* span, CrcStream* checksum);

// One command line of a difference file: the line as read, its letter
// ('\0' for an empty line) and the count that follows the letter.
struct EditCommand {
  LineView line;
  char letter;
  uint16_t count;
};

// Reads the next command line of the difference file |source| into
// |*command|. Returns false when the file ends where a command is expected:
// at its end, or at a line that starts with the end mark (byte 26). The
// letter is not judged here.
bool read_command(ListSource* source, EditCommand* command);

// Releases the read buffer of |source| and closes its stream. The record
// itself stays; its path is still valid.
void close_source(ListSource* source);

#endif  // TOLVANE_ENGINE_LIST_SOURCE_H_
