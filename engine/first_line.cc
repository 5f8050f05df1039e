/*
 * Works out a list's first line before it is streamed: read_difference_start reads a difference
 * file's header and leading commands through a scratch source, first_line_after carries a first
 * line up through one file of the chain, and follows compares a header with the line below.
 * first_line_of_old_list peeks at the old list so the line is still pulled later, and
 * report_header_mismatch builds the reason line for a header that does not match.
 */
#include "engine/first_line.h"

#include <cstring>
#include <string>

#include "diag/report.h"

#include "engine/line_reader.h"
#include "engine/list_source.h"
#include "platform/platform.h"

namespace {

FirstLine line_of(const LineView& view) {
  FirstLine line{};
  line.known = true;
  line.size = view.size;
  memcpy(line.text, view.data, view.size);
  return line;
}

// Reads commands until the first one that delivers a line. Lines dropped
// before it are counted, not read: they lie in the list below.
FirstLineFrom read_leading_commands(ListSource* source, FirstLine* added) {
  // Set once any "D" with a count above zero has come, so a later "C" copies a line from inside
  // the list below.
  bool dropped = false;
  for (;;) {
    EditCommand command;
    // A file that ends or a command that cannot be read leaves the first line unknown.
    if (!read_command(source, &command)) return kFirstLineUnknown;
    switch (command.letter) {
      case 'A': {
        // A run of zero lines delivers nothing; the next command is read.
        if (command.count == 0) break;
        LineView line;
        // A file that ends inside the first added run leaves the line unknown.
        if (read_lines(source, kLineLimit, 1, &line, nullptr) == 0) return kFirstLineUnknown;
        *added = line_of(line);
        return kFirstLineAdded;
      }
      case 'C':
        if (command.count == 0) break;
        return dropped ? kFirstLineUnknown : kFirstLineCopied;
      case 'D':
        dropped = dropped || command.count > 0;
        break;
      // Any other letter leaves the line unknown.
      default:
        return kFirstLineUnknown;
    }
  }
}

// The length of |line| without its line end (CR LF, LF or CR).
size_t without_line_end(const char* line, size_t size) {
  while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) --size;
  return size;
}

// The length of |line| up to its last space, where the checksum begins;
// the whole line when it has none.
size_t before_checksum(const char* line, size_t size) {
  // Example: "L1 123\r\n" (8 bytes) has 6 bytes before its line end, and the scan back stops at
  // the space at index 2, so 2 is returned.
  size_t end = without_line_end(line, size);
  for (size_t i = end; i > 0; --i) {
    if (line[i - 1] == ' ') return i - 1;
  }
  return end;
}

}  // namespace

bool header_matches(const char* header, const char* line, size_t size) {
  // The lengths are compared first, so memcmp never reads past the header's terminator.
  return strlen(header) == size && memcmp(header, line, size) == 0;
}

// Reset first: a file with no line leaves has_header false and from kFirstLineUnknown.
void read_difference_start(FILE* stream, const char* path, DifferenceStart* start) {
  *start = DifferenceStart{};
  // A record of its own, so the chain's record of the same file is left
  // untouched for the pass that applies it.
  ListSource scratch{};
  scratch.stream = stream;
  scratch.is_diff = 1;
  snprintf(scratch.path, sizeof scratch.path, "%s", path);
  LineView header;
  if (read_lines(&scratch, kHeaderLimit, 1, &header, nullptr) > 0) {
    start->has_header = true;
    memcpy(start->header, header.data, header.size);
    start->header[header.size] = '\0';
    start->from = read_leading_commands(&scratch, &start->added);
  }
  // Only the scratch buffer is freed; the stream stays open where the reads left it.
  release_reader(&scratch.reader);
}

FirstLine first_line_after(const DifferenceStart& start, const FirstLine& below) {
  switch (start.from) {
    case kFirstLineAdded:
      return start.added;
    case kFirstLineCopied:
      return below;
    default:
      return FirstLine{};
  }
}

bool follows(const DifferenceStart& start, const FirstLine& below) {
  // A line below that cannot be told never lets a file follow.
  return start.has_header && below.known && header_matches(start.header, below.text, below.size);
}

FirstLine first_line_of_old_list(ListSource* old_list) {
  LineView line;
  // An empty file gives a FirstLine whose known is false.
  if (peek_line(old_list, kLineLimit, &line) == 0) return FirstLine{};
  return line_of(line);
}

void escape_line(const char* line, size_t size, std::string* out) { append_escaped(line, size, true, out); }

bool same_day_other_edition(const char* a, size_t a_size, const char* b, size_t b_size) {
  size_t a_text = before_checksum(a, a_size);
  size_t b_text = before_checksum(b, b_size);
  bool same_text = a_text == b_text && memcmp(a, b, a_text) == 0;
  bool same_line = a_size == b_size && memcmp(a, b, a_size) == 0;
  // The last test rules out lines without a space, where the text before the checksum is the whole
  // line. Example: "L1 ABC\r\n" and "L1 XYZ\r\n" both have 2 bytes of text that match, so they
  // count as the same day.
  return same_text && !same_line && a_text < without_line_end(a, a_size);
}

void report_header_mismatch(const char* diff_path, const char* header, const char* below_path, bool below_is_diff,
                            const char* line, size_t size, const char* outcome) {
  std::string diff = platform_disk_name(diff_path);
  std::string below = below_is_diff ? "the list that " + platform_disk_name(below_path) + " makes" : platform_disk_name(below_path);
  std::string text;
  size_t header_size = strlen(header);
  if (same_day_other_edition(header, header_size, line, size)) {
    text = diff + " was made from another edition of the same day's list than " + below +
           ": the network re-issued that list, so fetch the network's list of that day and put it in place of " +
           below + ". " + diff + " expects \"";
  } else {
    text = diff + " was not made from " + below + ": " + diff + " expects \"";
  }
  escape_line(header, header_size, &text);
  text += "\", " + below + " begins \"";
  escape_line(line, size, &text);
  text += "\"";
  // The outcome, when given, follows after "; ".
  if (outcome != nullptr) text.append("; ").append(outcome);
  report_error("%s", text.c_str());
}
