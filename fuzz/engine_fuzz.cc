// Fuzzes the edit engine. The input becomes an old list and one to six
// difference files, linked as the run links them and pulled as the run pulls
// them, through next_line and next_lines by turns. A small applier of its
// own, working on whole files in memory, says which lines the chain must
// deliver and how it must fail; any difference ends the process.
//
// Input: one control byte, then the files, separated by the three bytes
// 1E 1E 1E: the old list first, then the difference files, the newest last;
// files past the seventh are ignored. Inside a file the two bytes 1D n stand
// for (n + 1) * 64 copies of the line that follows them (up to 96 KiB in
// all), so that short inputs reach past the engine's read buffer. The bits
// of the control byte choose, pull by pull, between a single line and a
// span. Every delivered line also goes to the output writer, whose file must
// end up holding exactly the delivered lines, with the checksum of them.
#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/checksum.h"
#include "engine/list_source.h"
#include "engine/output_writer.h"
#include "diag/abort.h"

namespace {

constexpr size_t kMaxFiles = 7;
constexpr char kSeparator[] = "\x1e\x1e\x1e";
constexpr size_t kSeparatorSize = 3;
constexpr char kRepeat = 0x1d;
constexpr size_t kRepeatUnit = 64;
constexpr size_t kMaxRepeatedLine = 300;
constexpr size_t kMaxFileSize = 96 * 1024;
constexpr size_t kSpanSizes[] = {2, 3, 7, 100, static_cast<size_t>(-1)};

// ---------------------------------------------------------------------------
// The reference: each file is a string and a read position; a pull is a
// plain recursive function over those.

struct RefFile {
  const std::string* bytes;
  const char* name;
  size_t at;           // next byte to read
  bool is_diff;
  bool header_read;
  bool header_matched;
  std::string header;  // cut at its first zero byte
  uint32_t left;       // lines still due from the open run
  bool adding;         // the open run is an "A" run
};

enum RefResult { kRefLine, kRefEnd, kRefFailed };

struct Reference {
  RefFile files[kMaxFiles];
  std::string failure;  // the abort message once a pull failed
};

// Takes the next line of |file|: up to and including a line feed, at most
// |limit| bytes, or the rest of the file. Its text ends at a zero byte.
bool ref_read(RefFile* file, size_t limit, std::string* line) {
  const std::string& bytes = *file->bytes;
  if (file->at >= bytes.size()) return false;
  size_t length = 0;
  while (length < limit && file->at + length < bytes.size()) {
    if (bytes[file->at + length++] == '\n') break;
  }
  line->assign(bytes, file->at, length);
  file->at += length;
  size_t zero = line->find('\0');
  if (zero != std::string::npos) line->resize(zero);
  return true;
}

// A count: blanks and tabs, one sign, decimal digits; modulo 65536.
uint32_t ref_count(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) % 65536;
  }
  return minus ? (65536 - value) % 65536 : value;
}

RefResult ref_fail(Reference* ref, const std::string& message) {
  ref->failure = message;
  return kRefFailed;
}

RefResult ref_premature(Reference* ref, size_t level) {
  return ref_fail(ref, std::string("Premature EOF on ") + ref->files[level].name + "\n");
}

RefResult ref_pull(Reference* ref, size_t level, std::string* line);

// Takes one line from the list below |level| for a "C" or "D" command. The
// first line that a "D" drops is held against the header; copied lines never
// are.
RefResult ref_take_below(Reference* ref, size_t level, std::string* line, bool dropping) {
  RefResult below = ref_pull(ref, level - 1, line);
  if (below == kRefFailed) return below;
  if (below == kRefEnd) return ref_premature(ref, level - 1);
  RefFile& file = ref->files[level];
  if (dropping && !file.header_matched) {
    if (*line != file.header) {
      return ref_fail(ref, std::string("Either ") + ref->files[level - 1].name + " or " + file.name +
                               " has been corrupted\n");
    }
    file.header_matched = true;
  }
  return kRefLine;
}

RefResult ref_pull_diff(Reference* ref, size_t level, std::string* line) {
  RefFile& file = ref->files[level];
  if (!file.header_read) {
    if (!ref_read(&file, 131, &file.header)) return ref_premature(ref, level);
    file.header_read = true;
  }
  for (;;) {
    if (file.left > 0) {
      --file.left;
      if (!file.adding) return ref_take_below(ref, level, line, false);
      return ref_read(&file, 255, line) ? kRefLine : ref_premature(ref, level);
    }
    std::string command;
    if (!ref_read(&file, 255, &command) || (!command.empty() && command[0] == 0x1a)) {
      return file.header_matched ? kRefEnd : ref_premature(ref, level);
    }
    char letter = command.empty() ? '\0' : command[0];
    uint32_t count = command.empty() ? 0 : ref_count(command.substr(1));
    if (letter == 'A' || letter == 'C') {
      file.left = count;
      file.adding = letter == 'A';
    } else if (letter == 'D') {
      for (uint32_t i = 0; i < count; ++i) {
        RefResult taken = ref_take_below(ref, level, line, true);
        if (taken != kRefLine) return taken;
      }
    } else {
      return ref_fail(ref, "Edit command error \"" + command + "\" in " + file.name + "\n");
    }
  }
}

RefResult ref_pull(Reference* ref, size_t level, std::string* line) {
  if (!ref->files[level].is_diff) return ref_read(&ref->files[level], 255, line) ? kRefLine : kRefEnd;
  return ref_pull_diff(ref, level, line);
}

// ---------------------------------------------------------------------------
// The engine side. abort_run returns here through a long jump; nothing that
// owns memory may live in a frame that the jump leaves.

struct Session {
  std::string files[kMaxFiles];
  char names[kMaxFiles][16];
  size_t count;
  ListSource records[kMaxFiles];
  Reference ref;
  size_t pull_max;        // lines the pull in progress may deliver
  std::string expected;   // what the reference delivered for the last pull
  std::string line;
  std::string delivered;  // every line delivered so far, in order
  FILE* written;          // the output writer's file
};

Session session;
jmp_buf abort_jump;
bool jump_armed;
int abort_code;
char abort_message[1024];

[[noreturn]] void jump_back(int code) {
  abort_code = code;
  if (!jump_armed) abort();
  longjmp(abort_jump, 1);
}

// Writes |section| into |out| with every repeat mark expanded; copies stop
// once the file holds kMaxFileSize bytes.
void expand(const uint8_t* section, size_t size, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < size) {
    if (section[i] != kRepeat || i + 1 >= size) {
      out->push_back(static_cast<char>(section[i++]));
      continue;
    }
    size_t copies = (section[i + 1] + 1u) * kRepeatUnit;
    size_t start = i + 2;
    size_t end = start;
    while (end < size && end - start < kMaxRepeatedLine && section[end++] != '\n') {
    }
    for (size_t n = 0; n < copies && out->size() < kMaxFileSize; ++n) {
      out->append(reinterpret_cast<const char*>(section + start), end - start);
    }
    i = end;
  }
}

// Splits the input into the files of the session. Returns false when there
// is no difference file.
bool split_input(const uint8_t* data, size_t size) {
  session.count = 0;
  size_t start = 0;
  while (session.count < kMaxFiles) {
    const void* found = memmem(data + start, size - start, kSeparator, kSeparatorSize);
    size_t end = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : size;
    expand(data + start, end - start, &session.files[session.count++]);
    if (found == nullptr) break;
    start = end + kSeparatorSize;
  }
  return session.count >= 2;
}

// Opens every file as the run's sources: the old list at the bottom, each
// difference file linked on top of the one before, records zero-filled.
void open_chain() {
  for (size_t i = 0; i < session.count; ++i) {
    snprintf(session.names[i], sizeof session.names[i], i == 0 ? "NODELIST.100" : "NODEDIFF.1%02zu",
             i * 7);
    std::string& bytes = session.files[i];
    ListSource& source = session.records[i];
    source = ListSource{};
    source.stream = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
    if (source.stream == nullptr) abort();
    snprintf(source.path, sizeof source.path, "%s", session.names[i]);
    source.is_diff = source.header_pending = i > 0 ? 1 : 0;
    source.next = i > 0 ? &session.records[i - 1] : nullptr;

    RefFile& file = session.ref.files[i];
    file = RefFile{};
    file.bytes = &bytes;
    file.name = session.names[i];
    file.is_diff = i > 0;
  }
}

// Starts the output writer on a fresh file.
void start_output() {
  session.delivered.clear();
  session.written = tmpfile();
  if (session.written == nullptr) abort();
  setvbuf(session.written, nullptr, _IONBF, 0);
  output_start(session.written);
}

// Stops the writer; its file must hold every delivered line, and its
// checksum must be theirs.
void check_output() {
  uint16_t crc = output_checksum();
  output_stop();
  if (crc != crc_block(session.delivered.data(), session.delivered.size(), 0)) abort();
  std::string bytes(session.delivered.size() + 1, '\0');
  rewind(session.written);
  if (fread(&bytes[0], 1, bytes.size(), session.written) != session.delivered.size()) abort();
  if (memcmp(bytes.data(), session.delivered.data(), session.delivered.size()) != 0) abort();
  fclose(session.written);
  session.written = nullptr;
}

void close_chain() {
  for (size_t i = 0; i < session.count; ++i) close_source(&session.records[i]);
}

size_t pull_size(uint8_t control, size_t pull) {
  if (((control >> (pull % 8)) & 1) == 0) return 1;
  return kSpanSizes[(pull / 8 + control) % (sizeof kSpanSizes / sizeof kSpanSizes[0])];
}

// The engine delivered |lines| lines as |bytes|; the reference must deliver
// the same lines, or end where the engine ended.
void check_delivery(const char* bytes, size_t size, size_t lines) {
  session.expected.clear();
  size_t top = session.count - 1;
  if (lines == 0) {
    if (ref_pull(&session.ref, top, &session.line) != kRefEnd) abort();
    return;
  }
  for (size_t i = 0; i < lines; ++i) {
    if (ref_pull(&session.ref, top, &session.line) != kRefLine) abort();
    session.expected += session.line;
  }
  if (session.expected.size() != size || memcmp(session.expected.data(), bytes, size) != 0) abort();
}

// A single line holds a line feed at its end or nowhere.
bool feed_only_at_end(const LineView& line) {
  const void* feed = memchr(line.data, '\n', line.size);
  return feed == nullptr || static_cast<const char*>(feed) == line.data + line.size - 1;
}

// Pulls the new list as the run does: after a first pull that ends the list
// one more pull is made; from then on the first end stops.
void pull_checked(uint8_t control) {
  ListSource* head = &session.records[session.count - 1];
  for (size_t pull = 0;; ++pull) {
    session.pull_max = pull_size(control, pull);
    LineView span;
    size_t lines;
    // A single line is checksummed by the writer, a span by the readers
    // while they find its lines; both go into the same checksum.
    if (session.pull_max == 1) {
      lines = next_line(head) ? 1 : 0;
      span = current_line;
      if (lines == 1 && !feed_only_at_end(span)) abort();
    } else {
      lines = next_lines(head, session.pull_max, &span, output_body_checksum());
      if (lines > session.pull_max) abort();
    }
    check_delivery(span.data, span.size, lines);
    if (lines > 0) {
      if (session.pull_max == 1) {
        output_body(span.data, span.size);
      } else {
        output_checksummed_body(span.data, span.size);
      }
      session.delivered.append(span.data, span.size);
    }
    if (lines == 0 && pull > 0) return;
  }
}

// The engine ended the run; the reference must fail within the same pull,
// with the same message.
void check_abort() {
  if (abort_code != 3) abort();
  size_t top = session.count - 1;
  for (size_t i = 0; i < session.pull_max; ++i) {
    RefResult result = ref_pull(&session.ref, top, &session.line);
    if (result == kRefEnd) abort();
    if (result == kRefFailed) {
      if (session.ref.failure != abort_message) abort();
      return;
    }
  }
  abort();
}

}  // namespace

void abort_run(ExitStatus code, const char* format, ...) {
  va_list values;
  va_start(values, format);
  vsnprintf(abort_message, sizeof abort_message, format, values);
  va_end(values);
  jump_back(code);
}

void end_process(int status) {
  abort_message[0] = '\0';
  jump_back(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !split_input(data + 1, size - 1)) return 0;
  open_chain();
  start_output();
  if (setjmp(abort_jump) == 0) {
    jump_armed = true;
    pull_checked(data[0]);
  } else {
    check_abort();
  }
  jump_armed = false;
  check_output();
  close_chain();
  return 0;
}
