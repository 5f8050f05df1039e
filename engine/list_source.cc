#include "engine/list_source.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/line_scan.h"
#include "diag/abort.h"

LineView current_line;

namespace {

// Reads large enough to keep the cost per call out of the per-line work, and
// small enough that seven open inputs hold little memory. The old list is
// read in larger pieces: most of the bytes come from it.
constexpr size_t kListReadSize = 256 * 1024;
constexpr size_t kDiffReadSize = 64 * 1024;
// Room before the read area for the unread start of a line: fill runs only
// when the unread bytes hold no whole line, so they are fewer than a line.
constexpr size_t kCarryRoom = 256;
// Reads land on this alignment, where the kernel copies fastest.
constexpr size_t kReadAlignment = 4096;

static_assert(kCarryRoom >= kLineLimit && kCarryRoom >= kHeaderLimit, "a carried line must fit");

// Holds a command line while its text is quoted in an abort message.
char line_buffer[kLineLimit + 1];

[[noreturn]] void premature_eof(const ListSource* source) {
  abort_run(kFatal, "Premature EOF on %s\n", source->path);
}

size_t read_size(const ListSource* source) { return source->is_diff ? kDiffReadSize : kListReadSize; }

void ensure_buffer(ListSource* source) {
  LineReader& reader = source->reader;
  if (reader.storage != nullptr) return;
  reader.storage = static_cast<char*>(malloc(kReadAlignment + kCarryRoom + read_size(source)));
  if (reader.storage == nullptr) abort_run(kFatal, "Not enough memory to read %s\n", source->path);
  uintptr_t read_area = (reinterpret_cast<uintptr_t>(reader.storage) + kCarryRoom + kReadAlignment - 1) &
                        ~uintptr_t{kReadAlignment - 1};
  reader.buffer = reader.storage + (read_area - reinterpret_cast<uintptr_t>(reader.storage)) - kCarryRoom;
  // The reader is the only buffer: the stream hands whole blocks straight in.
  setvbuf(source->stream, nullptr, _IONBF, 0);
  reader.begin = reader.end = kCarryRoom;
}

// Reads until at least |want| bytes lie unread in the buffer or the file has
// no more. Unread bytes (fewer than kCarryRoom) move to just before the read
// area first, so earlier views into the buffer go stale. A read error counts
// as the end of the file.
void fill(ListSource* source, size_t want) {
  LineReader& reader = source->reader;
  size_t unread = reader.end - reader.begin;
  size_t to = kCarryRoom - unread;
  if (reader.begin != to) {
    memmove(reader.buffer + to, reader.buffer + reader.begin, unread);
    reader.begin = to;
    reader.end = kCarryRoom;
  }
  while (reader.end - reader.begin < want && !reader.at_eof) {
    size_t got = fread(reader.buffer + reader.end, 1, kCarryRoom + read_size(source) - reader.end, source->stream);
    if (got == 0) {
      reader.at_eof = true;
      break;
    }
    reader.end += got;
  }
}

// The length of the line that starts at |reader.begin|, reading more of the
// file when the line may go on past the buffer. Returns 0 at the end of the
// file.
size_t first_line_length(ListSource* source, size_t limit) {
  LineReader& reader = source->reader;
  size_t lines = 0;
  size_t length = scan_lines(reader.buffer + reader.begin, reader.end - reader.begin, limit, 1, reader.at_eof, &lines);
  if (lines > 0) return length;
  fill(source, limit);
  return scan_lines(reader.buffer + reader.begin, reader.end - reader.begin, limit, 1, reader.at_eof, &lines);
}

// Hands out up to |max_lines| lines of |limit| bytes at most from the file of
// |source| as one span. Only the first line may make the buffer refill, so
// the span stays in one piece. A line whose text a zero byte cuts is handed
// out alone, and lines after a zero byte never join a span. Returns the
// number of lines, 0 at the end of the file.
size_t read_lines(ListSource* source, size_t limit, size_t max_lines, LineView* span) {
  ensure_buffer(source);
  LineReader& reader = source->reader;
  size_t start = reader.begin;
  // Most often whole lines lie in the buffer before any zero byte: one scan
  // finds them all.
  size_t lines = 0;
  size_t length = scan_lines_before_zero(reader.buffer + start, reader.end - start, limit, max_lines, reader.at_eof,
                                         &lines);
  if (lines > 0) {
    reader.begin += length;
    *span = LineView{reader.buffer + start, length};
    return lines;
  }
  // The first line goes on past the buffer, or a zero byte cuts it.
  length = first_line_length(source, limit);
  if (length == 0) return 0;
  start = reader.begin;
  reader.begin += length;
  const char* line = reader.buffer + start;
  const void* zero = memchr(line, 0, length);
  if (zero != nullptr) {
    *span = LineView{line, static_cast<size_t>(static_cast<const char*>(zero) - line)};
    return 1;
  }
  size_t more = 0;
  if (max_lines > 1) {
    reader.begin += scan_lines_before_zero(reader.buffer + reader.begin, reader.end - reader.begin, limit,
                                           max_lines - 1, reader.at_eof, &more);
  }
  *span = LineView{reader.buffer + start, reader.begin - start};
  return 1 + more;
}

void read_header(ListSource* source) {
  LineView header;
  if (read_lines(source, kHeaderLimit, 1, &header) == 0) premature_eof(source);
  memcpy(source->header, header.data, header.size);
  source->header[header.size] = '\0';
  source->header_read = true;
}

// The first line taken from the list below must be the header of this file.
void compare_header(ListSource* source, const LineView& line) {
  size_t header_size = strlen(source->header);
  if (line.size != header_size || memcmp(line.data, source->header, header_size) != 0) {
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
    size_t got = next_lines(source->next, want, &dropped);
    if (got == 0) premature_eof(source->next);
    if (source->header_pending) compare_header(source, dropped);
    left -= got;
  }
}

// Delivers lines of the open run: from this file for "A", from below for
// "C". A copied line is never held against the header: only a line that a
// "D" drops is.
size_t continue_run(ListSource* source, size_t max_lines, LineView* span) {
  size_t want = std::min<size_t>(max_lines, source->run_count);
  size_t got;
  if (source->run_adds) {
    got = read_lines(source, kLineLimit, want, span);
    if (got == 0) premature_eof(source);
  } else {
    got = next_lines(source->next, want, span);
    if (got == 0) premature_eof(source->next);
  }
  source->run_count = static_cast<uint16_t>(source->run_count - got);
  return got;
}

[[noreturn]] void command_error(const ListSource* source, const LineView& command) {
  memcpy(line_buffer, command.data, command.size);
  line_buffer[command.size] = '\0';
  abort_run(kFatal, "Edit command error \"%s\" in %s\n", line_buffer, source->path);
}

// Reads and carries out one command line. Returns false when the file ends
// here, where a command is expected.
bool do_command(ListSource* source) {
  LineView command;
  if (read_lines(source, kLineLimit, 1, &command) == 0 ||
      (command.size > 0 && command.data[0] == 0x1A)) {
    if (source->header_pending) premature_eof(source);
    return false;
  }
  uint16_t count = command.size > 0 ? parse_count(command.data + 1, command.size - 1) : 0;
  switch (command.size > 0 ? command.data[0] : '\0') {
    case 'A':
      source->run_count = count;
      source->run_adds = 1;
      return true;
    case 'C':
      source->run_count = count;
      source->run_adds = 0;
      return true;
    case 'D':
      drop_lines(source, count);
      return true;
    default:
      command_error(source, command);
  }
}

}  // namespace

size_t next_lines(ListSource* source, size_t max_lines, LineView* span) {
  if (!source->is_diff) return read_lines(source, kLineLimit, max_lines, span);
  if (!source->header_read) read_header(source);
  for (;;) {
    if (source->run_count > 0) return continue_run(source, max_lines, span);
    if (!do_command(source)) return 0;
  }
}

bool next_line(ListSource* source) { return next_lines(source, 1, &current_line) != 0; }

uint16_t parse_count(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
  }
  return negative ? static_cast<uint16_t>(0 - value) : value;
}

void close_source(ListSource* source) {
  free(source->reader.storage);
  source->reader = LineReader{};
  if (source->stream != nullptr) fclose(source->stream);
  source->stream = nullptr;
}
