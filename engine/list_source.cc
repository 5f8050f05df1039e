#include "engine/list_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/abort.h"
#include "diag/report.h"
#include "engine/first_line.h"
#include "engine/line_reader.h"
#include "engine/parse_count.h"
#include "platform/platform.h"

LineView current_line;

namespace {

// Holds a command line while its text is quoted in an abort message.
char line_buffer[kLineLimit + 1];

// Ends the run where |source| ran out before the commands that read it
// were done, saying in a reason line which file and what to do.
[[noreturn]] void premature_eof(const ListSource* source) {
  std::string name = platform_disk_name(source->path);
  if (source->is_diff) {
    report_error("%s ends before its edit commands are done: it is cut short or damaged; fetch it again", name.c_str());
  } else {
    report_error("%s ends before the edit commands applied to it are done: it is cut short, or the difference files "
                 "were made from another list; fetch the network's list again",
                 name.c_str());
  }
  abort_run(kFatal, "Premature EOF on %s\n", source->path);
}

void read_header(ListSource* source) {
  LineView header;
  if (read_lines(source, kHeaderLimit, 1, &header, nullptr) == 0) premature_eof(source);
  memcpy(source->header, header.data, header.size);
  source->header[header.size] = '\0';
  source->header_read = true;
}

// The first line taken from the list below must be the header of this file.
void compare_header(ListSource* source, const LineView& line) {
  if (!header_matches(source->header, line.data, line.size)) {
    report_header_mismatch(source->path, source->header, source->next->path, source->next->is_diff != 0, line.data,
                           line.size, nullptr);
    abort_run(kFatal, "Either %s or %s has been corrupted\n", source->next->path, source->path);
  }
  source->header_pending = 0;
}

// Pulls |count| lines from the list below and drops them.
void drop_lines(ListSource* source, uint16_t count) {
  size_t left = count;
  while (left > 0) {
    LineView dropped;
    size_t want = source->header_pending ? 1 : left;
    size_t got = next_lines(source->next, want, &dropped, nullptr);
    if (got == 0) premature_eof(source->next);
    if (source->header_pending) compare_header(source, dropped);
    left -= got;
  }
}

// Delivers lines of the open run: from this file for "A", from below for
// "C", checksummed into |checksum| where it is not null. A copied line is
// never held against the header: only a line that a "D" drops is.
size_t continue_run(ListSource* source, size_t max_lines, LineView* span, CrcStream* checksum) {
  size_t want = std::min<size_t>(max_lines, source->run_count);
  size_t got;
  if (source->run_adds) {
    got = read_lines(source, kLineLimit, want, span, checksum);
    if (got == 0) premature_eof(source);
  } else {
    got = next_lines(source->next, want, span, checksum);
    if (got == 0) premature_eof(source->next);
  }
  source->run_count = static_cast<uint16_t>(source->run_count - got);
  return got;
}

[[noreturn]] void command_error(const ListSource* source, const LineView& command) {
  memcpy(line_buffer, command.data, command.size);
  line_buffer[command.size] = '\0';
  report_error("%s holds a line where an edit command is due that begins with none of A, C and D: it is damaged; "
               "fetch it again",
               platform_disk_name(source->path).c_str());
  abort_run(kFatal, "Edit command error \"%s\" in %s\n", line_buffer, source->path);
}

// Reads and carries out one command line. Returns false when the file ends
// here, where a command is expected.
bool do_command(ListSource* source) {
  EditCommand command;
  if (!read_command(source, &command)) {
    if (source->header_pending) premature_eof(source);
    return false;
  }
  switch (command.letter) {
    case 'A':
      source->run_count = command.count;
      source->run_adds = 1;
      return true;
    case 'C':
      source->run_count = command.count;
      source->run_adds = 0;
      return true;
    case 'D':
      drop_lines(source, command.count);
      return true;
    default:
      command_error(source, command.line);
  }
}

}  // namespace

bool read_command(ListSource* source, EditCommand* command) {
  // Where a command is expected, a line that starts with this ends the file.
  constexpr char kEndMark = 0x1A;
  LineView& line = command->line;
  if (read_lines(source, kLineLimit, 1, &line, nullptr) == 0 || (line.size > 0 && line.data[0] == kEndMark)) return false;
  command->letter = line.size > 0 ? line.data[0] : '\0';
  command->count = line.size > 0 ? parse_count(line.data + 1, line.size - 1) : 0;
  return true;
}

size_t next_lines(ListSource* source, size_t max_lines, LineView* span, CrcStream* checksum) {
  if (!source->is_diff) return read_lines(source, kLineLimit, max_lines, span, checksum);
  if (!source->header_read) read_header(source);
  for (;;) {
    if (source->run_count > 0) return continue_run(source, max_lines, span, checksum);
    if (!do_command(source)) return 0;
  }
}

bool next_line(ListSource* source) { return next_lines(source, 1, &current_line, nullptr) != 0; }

void close_source(ListSource* source) {
  release_reader(&source->reader);
  if (source->stream != nullptr) fclose(source->stream);
  source->stream = nullptr;
}
