#include "engine/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/abort.h"
#include "diag/report.h"
#include "engine/checksum.h"
#include "engine/line_scan.h"
#include "engine/list_source.h"
#include "engine/output_writer.h"
#include "platform/platform.h"

namespace {

// Reads large enough to keep the cost per call out of the per-line work, and
// small enough that seven open inputs hold little memory. The old list is
// read in larger pieces: most of the bytes come from it, and the output
// writer writes once per refill, so the system's cost per read and per
// write call is paid once per piece of the old list.
constexpr size_t kListReadSize = 768 * 1024;
constexpr size_t kDiffReadSize = 64 * 1024;
// Room before the read area for the unread start of a line: fill runs only
// when the unread bytes hold no whole line, so they are fewer than a line.
constexpr size_t kCarryRoom = 256;
// A single line without checksum is looked for byte by byte this far before
// the scan of whole blocks takes over.
constexpr size_t kShortLine = 32;
// Reads land on this alignment, where the kernel copies fastest.
constexpr size_t kReadAlignment = 4096;

static_assert(kCarryRoom >= kLineLimit && kCarryRoom >= kHeaderLimit, "a carried line must fit");

size_t read_size(const ListSource* source) { return source->is_diff ? kDiffReadSize : kListReadSize; }

// The size of the allocation that holds the reader's buffer.
size_t buffer_size(const ListSource* source) { return kReadAlignment + kCarryRoom + read_size(source); }

void ensure_buffer(ListSource* source) {
  LineReader& reader = source->reader;
  if (reader.storage != nullptr) return;
  size_t size = buffer_size(source);
  reader.storage = static_cast<char*>(malloc(size));
  if (reader.storage == nullptr) {
    // The size goes as text: not every host's printf knows a size_t.
    report_error("the system gave no memory for the read buffer of %s (%s bytes): close other programs, or raise "
                 "the job's memory limit",
                 platform_disk_name(source->path).c_str(), std::to_string(size).c_str());
    abort_run(kFatal, "Not enough memory to read %s\n", source->path);
  }
  uintptr_t read_area = (reinterpret_cast<uintptr_t>(reader.storage) + kCarryRoom + kReadAlignment - 1) &
                        ~uintptr_t{kReadAlignment - 1};
  reader.buffer = reader.storage + (read_area - reinterpret_cast<uintptr_t>(reader.storage)) - kCarryRoom;
  // The reader is the only buffer: the stream hands whole blocks straight in.
  setvbuf(source->stream, nullptr, _IONBF, 0);
  reader.begin = reader.end = kCarryRoom;
}

[[noreturn]] void cannot_read(const ListSource* source) {
  std::string reason = platform_error_text();  // before naming the file, which may set the error anew
  report_failure("cannot read", platform_disk_name(source->path).c_str(), reason.c_str());
  abort_run(kFatal, "Premature EOF on %s\n", source->path);
}

// Reads until at least |want| bytes lie unread in the buffer or the file has
// no more. Unread bytes (fewer than kCarryRoom) move to just before the read
// area first, so earlier views into the buffer go stale; the output writer
// is told first, and copies or writes what it holds of them. A read error
// ends the run with status 3, after a line that gives the system's reason:
// the file is not taken as ending there.
void fill(ListSource* source, size_t want) {
  LineReader& reader = source->reader;
  output_release(reader.storage, reader.storage + buffer_size(source));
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
      if (ferror(source->stream) != 0) cannot_read(source);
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

}  // namespace

// Hands out up to |max_lines| lines of |limit| bytes at most from the file of
// |source| as one span. Only the first line may make the buffer refill, so
// the span stays in one piece. A line whose text a zero byte cuts is handed
// out alone, and lines after a zero byte never join a span. Returns the
// number of lines, 0 at the end of the file.
size_t read_lines(ListSource* source, size_t limit, size_t max_lines, LineView* span, CrcStream* checksum) {
  ensure_buffer(source);
  LineReader& reader = source->reader;
  size_t start = reader.begin;
  // A command line of a difference file is short and read alone: its end is
  // found byte by byte sooner than a scan of whole blocks is set up.
  if (max_lines == 1 && checksum == nullptr) {
    const char* line = reader.buffer + start;
    size_t most = std::min({reader.end - start, limit, kShortLine});
    for (size_t i = 0; i < most && line[i] != '\0'; ++i) {
      if (line[i] != '\n') continue;
      reader.begin += i + 1;
      *span = LineView{line, i + 1};
      return 1;
    }
  }
  // Most often whole lines lie in the buffer before any zero byte: one scan
  // finds them all, and checksums them in the same walk.
  size_t lines = 0;
  size_t length = scan_lines_before_zero(reader.buffer + start, reader.end - start, limit, max_lines, reader.at_eof,
                                         &lines, checksum);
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
  if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - line);
  if (checksum != nullptr) crc_stream_add(checksum, line, length);
  if (zero != nullptr) {
    *span = LineView{line, length};
    return 1;
  }
  size_t more = 0;
  if (max_lines > 1) {
    reader.begin += scan_lines_before_zero(reader.buffer + reader.begin, reader.end - reader.begin, limit,
                                           max_lines - 1, reader.at_eof, &more, checksum);
  }
  *span = LineView{reader.buffer + start, reader.begin - start};
  return 1 + more;
}

size_t peek_line(ListSource* source, size_t limit, LineView* line) {
  size_t got = read_lines(source, limit, 1, line, nullptr);
  // The line starts where the reader stood once any refill had moved the
  // unread bytes; stepping back there leaves it unread.
  if (got > 0) source->reader.begin = static_cast<size_t>(line->data - source->reader.buffer);
  return got;
}

void release_reader(LineReader* reader) {
  free(reader->storage);
  *reader = LineReader{};
}
