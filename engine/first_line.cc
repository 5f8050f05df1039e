#include "engine/first_line.h"

#include <cstring>

#include "engine/line_reader.h"
#include "engine/list_source.h"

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
  bool dropped = false;
  for (;;) {
    EditCommand command;
    if (!read_command(source, &command)) return kFirstLineUnknown;
    switch (command.letter) {
      case 'A': {
        if (command.count == 0) break;
        LineView line;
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
      default:
        return kFirstLineUnknown;
    }
  }
}

}  // namespace

bool header_matches(const char* header, const char* line, size_t size) {
  return strlen(header) == size && memcmp(header, line, size) == 0;
}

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
  return start.has_header && below.known && header_matches(start.header, below.text, below.size);
}

FirstLine first_line_of_old_list(ListSource* old_list) {
  LineView line;
  if (peek_line(old_list, kLineLimit, &line) == 0) return FirstLine{};
  return line_of(line);
}
