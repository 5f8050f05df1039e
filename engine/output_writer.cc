#include "engine/output_writer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/abort.h"
#include "diag/report.h"
#include "engine/checksum.h"
#include "platform/platform.h"

const char kCannotWriteList[] = "Unable to write new node list.\n";

namespace {

// Spans waiting for one gathering write. After six weeks of changes the
// copied runs are about a kilobyte long, so a full list holds about a
// megabyte; the readers flush it before then more often than not.
constexpr size_t kMaxSpans = 1024;
// Room for the bytes of waiting spans that a reader's refill would
// overwrite: a difference file's buffer refills often, and copying its few
// waiting bytes out costs less than a write each time.
constexpr size_t kStageSize = 128 * 1024;

struct OutputWriter {
  FILE* stream;  // null when no list is being written
  WriteSpan spans[kMaxSpans];
  size_t span_count;
  CrcStream body_crc;
  bool exit_hook_set;
  const char* name;  // the file's DOS path, for a reason line; may be null
  size_t staged;     // bytes of |stage| in use by waiting spans
  char stage[kStageSize];
};

OutputWriter writer;

// Writes the waiting spans and empties the list first, so that a failed
// write leaves nothing for the exit hook to write again. Returns false when
// a write failed.
bool write_waiting() {
  size_t count = writer.span_count;
  writer.span_count = 0;
  writer.staged = 0;
  return platform_write_spans(writer.stream, writer.spans, count);
}

void write_waiting_at_exit() {
  if (writer.stream != nullptr) write_waiting();
}

// Adds a span, joined to the last one when it goes on where that one ends.
void add_span(const char* data, size_t size) {
  if (writer.stream == nullptr || size == 0) return;
  if (writer.span_count > 0) {
    WriteSpan& last = writer.spans[writer.span_count - 1];
    if (static_cast<const char*>(last.data) + last.size == data) {
      last.size += size;
      return;
    }
  }
  if (writer.span_count == kMaxSpans) output_flush();
  writer.spans[writer.span_count++] = WriteSpan{data, size};
}

}  // namespace

void output_start(FILE* stream) {
  writer.stream = stream;
  writer.span_count = 0;
  crc_stream_start(&writer.body_crc, 0);
  if (!writer.exit_hook_set) atexit(write_waiting_at_exit);
  writer.exit_hook_set = true;
}

void output_body(const char* data, size_t size) {
  crc_stream_add(&writer.body_crc, data, size);
  add_span(data, size);
}

CrcStream* output_body_checksum() { return &writer.body_crc; }

void output_checksummed_body(const char* data, size_t size) { add_span(data, size); }

void output_text(const char* data, size_t size) { add_span(data, size); }

void output_name(const char* path) { writer.name = path; }

void output_flush() {
  if (writer.stream == nullptr || writer.span_count == 0) return;
  if (write_waiting()) return;
  std::string reason = platform_error_text();
  report_failure("cannot write", writer.name == nullptr ? nullptr : platform_disk_name(writer.name).c_str(),
                 reason.c_str());
  abort_run(kFatal, "%s", kCannotWriteList);
}

void output_release(const char* begin, const char* end) {
  if (writer.stream == nullptr) return;
  // A span may have been joined across the end of one buffer and the start
  // of another that follows it in memory: any overlap counts.
  auto inside = [begin, end](const WriteSpan& span) {
    const char* data = static_cast<const char*>(span.data);
    return data < end && data + span.size > begin;
  };
  size_t bytes = 0;
  for (size_t i = 0; i < writer.span_count; ++i) {
    if (inside(writer.spans[i])) bytes += writer.spans[i].size;
  }
  if (bytes == 0) return;
  if (bytes > kStageSize - writer.staged) {
    output_flush();
    return;
  }
  // Moves those spans into the stage, joining each to the one before it
  // where they now lie end to end.
  size_t kept = 0;
  for (size_t i = 0; i < writer.span_count; ++i) {
    WriteSpan span = writer.spans[i];
    if (inside(span)) {
      char* to = writer.stage + writer.staged;
      std::memcpy(to, span.data, span.size);
      writer.staged += span.size;
      span.data = to;
    }
    if (kept > 0 && static_cast<const char*>(writer.spans[kept - 1].data) + writer.spans[kept - 1].size == span.data) {
      writer.spans[kept - 1].size += span.size;
    } else {
      writer.spans[kept++] = span;
    }
  }
  writer.span_count = kept;
}

uint16_t output_checksum() { return crc_stream_value(&writer.body_crc); }

void output_stop() {
  output_flush();
  writer.stream = nullptr;
}
