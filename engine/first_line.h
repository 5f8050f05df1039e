// Working out the first line of a list before it is streamed.
//
// A difference file made after one or more weeks without one carries as its
// header the first line of a list some weeks older. Whether it may be stacked
// on the chain is decided before the new list is streamed, by comparing that
// header with the first line the chain below it will produce. That line is
// worked out from the old list's first line and the leading commands of each
// difference file, reading no list beyond its first line.
#ifndef TOLVANE_ENGINE_FIRST_LINE_H_
#define TOLVANE_ENGINE_FIRST_LINE_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "engine/line_reader.h"

// The first line of a list as a pull delivers it: at most kLineLimit bytes,
// line end included, cut at its first zero byte.
struct FirstLine {
  bool known;  // false when it cannot be told without reading on in a list
  size_t size;
  char text[kLineLimit + 1];
};

// How a difference file's list begins, as its leading commands say.
enum FirstLineFrom {
  kFirstLineUnknown,  // lines are dropped and then copied, or no line comes at all
  kFirstLineAdded,    // the first line of the file's first "A" run
  kFirstLineCopied,   // a "C" before any "D": the first line of the list below
};

// The start of a difference file: its header and where its first line
// comes from.
struct DifferenceStart {
  bool has_header;                // the file holds at least a header line
  char header[kHeaderLimit + 2];  // the header line, zero-terminated
  FirstLineFrom from;
  FirstLine added;  // the added line, for kFirstLineAdded
};

// True when |header| (zero-terminated) equals |size| bytes at |line| byte
// for byte, line ends included: the comparison the engine makes between a
// difference file's header and the first line dropped from the list below.
bool header_matches(const char* header, const char* line, size_t size);

// Reads the header and the leading commands of a difference file from
// |stream|, positioned at the file's start, up to the first command that
// delivers a line, with the line limits and command rules of the engine.
// |stream| is the caller's and stays open; it is read, never rewound.
// |path| names the file should its read buffer not fit in memory.
void read_difference_start(FILE* stream, const char* path, DifferenceStart* start);

// The first line of the list that a difference file with |start| produces
// from a list below whose first line is |below|.
FirstLine first_line_after(const DifferenceStart& start, const FirstLine& below);

// True when the header in |start| equals |below| as the engine will compare
// them, so that the file may be stacked on the list that begins so.
bool follows(const DifferenceStart& start, const FirstLine& below);

// Writes |size| bytes of the line at |line| into |out| as a sysop can read
// it in a log: every control byte escaped ("\r", "\n", "\t", else "\x1a"),
// a backslash doubled, any other byte as it is.
void escape_line(const char* line, size_t size, std::string* out);

// True when two first lines name the same list of the same day and differ
// only in the checksum after their last space: a list that the network
// published once more with other contents.
bool same_day_other_edition(const char* a, size_t a_size, const char* b, size_t b_size);

// Writes the reason line for the difference file |diff_path| whose header
// |header| is not |line| (|size| bytes), the first line of the list below
// it: the list |below_path|, or when |below_is_diff| the list that the
// difference file |below_path| makes. Names both files as they stand on
// disk and shows both lines escaped; when both lines name the same day, says
// that the list was re-issued and which one to fetch. |outcome| (may be
// null) is added at the end, as what the run does with the file.
void report_header_mismatch(const char* diff_path, const char* header, const char* below_path, bool below_is_diff,
                            const char* line, size_t size, const char* outcome);

// The first line of the old list |old_list|, read without taking it: the
// next pull from the source still delivers it. Unknown for an empty file.
FirstLine first_line_of_old_list(ListSource* old_list);

#endif  // TOLVANE_ENGINE_FIRST_LINE_H_
