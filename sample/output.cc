/*
 * Writes the list and difference files through an OutputFile: open_output, any number of
 * put_bytes, then close_output, which alone reports a failure. After the first failed write
 * nothing more reaches the file, but the error is kept until close_output so each file yields one
 * message. write_diff splits each EditCommand into command lines of at most kCountMax and follows
 * each 'A' line with the lines it adds, read from the arena.
 */
#include "sample/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "sample/calendar.h"

namespace {

// A command's count is a 16-bit number.
constexpr size_t kCountMax = 65535;

// A file written through one large buffer.
struct OutputFile {
  FILE* file;
  std::string path;
  std::string buffer;
  // Bytes passed on through flush_output so far; the report prints it.
  uint64_t size;
  int error_number;  // the first failed write's errno, 0 while all is well
};

// 4 MiB; put_bytes flushes once the buffer reaches it, so one large append can leave it somewhat
// above.
constexpr size_t kOutputBuffer = 4 << 20;

bool open_output(const std::string& path, OutputFile* out, std::string* error) {
  out->path = path;
  out->file = std::fopen(path.c_str(), "wb");
  out->size = 0;
  out->error_number = 0;
  if (out->file == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  out->buffer.reserve(kOutputBuffer);
  return true;
}

void flush_output(OutputFile* out) {
  // After a failed write, later buffers are discarded unwritten, so the first errno stays.
  if (!out->buffer.empty() && out->error_number == 0 &&
      std::fwrite(out->buffer.data(), 1, out->buffer.size(), out->file) != out->buffer.size()) {
    // Falls back to EIO when fwrite fails with errno at 0.
    out->error_number = errno != 0 ? errno : EIO;
  }
  out->size += out->buffer.size();
  out->buffer.clear();
}

void put_bytes(OutputFile* out, std::string_view bytes) {
  out->buffer.append(bytes.data(), bytes.size());
  if (out->buffer.size() >= kOutputBuffer) flush_output(out);
}

bool close_output(OutputFile* out, bool report, std::string* error) {
  flush_output(out);
  // fclose can still fail while flushing stdio's own buffer; its error counts only when no write
  // failed first.
  if (std::fclose(out->file) != 0 && out->error_number == 0) out->error_number = errno != 0 ? errno : EIO;
  if (out->error_number != 0) {
    *error = "cannot write " + out->path + ": " + std::strerror(out->error_number);
    return false;
  }
  if (report) {
    std::printf("wrote %s (%llu bytes)\n", out->path.c_str(), static_cast<unsigned long long>(out->size));
  }
  return true;
}

void put_command_line(OutputFile* out, char letter, size_t count) {
  char line[32];
  // 'C' and 70 give "C70\r\n"; 32 bytes hold any size_t count.
  int size = std::snprintf(line, sizeof line, "%c%zu\r\n", letter, count);
  put_bytes(out, std::string_view(line, static_cast<size_t>(size)));
}

}  // namespace

std::string sample_file_path(const std::string& dir, const std::string& stem, const SampleDate& date) {
  char extension[8];
  // Day 5 of the year gives ".005".
  std::snprintf(extension, sizeof extension, ".%03d", day_of_year(date));
  return (std::filesystem::path(dir) / (stem + extension)).string();
}

bool make_directory(const std::string& path, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) {
    *error = "cannot create directory " + path + ": " + code.message();
    return false;
  }
  return true;
}

bool write_list(const Generator& g, const std::string& path, const WeekList& list, std::string* error) {
  OutputFile out;
  if (!open_output(path, &out, error)) return false;
  put_bytes(&out, list.first_line);
  for (LineRef ref : list.body) put_bytes(&out, line_text(g.arena, ref));
  put_bytes(&out, "\x1a");
  return close_output(&out, g.settings->report, error);
}

bool write_diff(const Generator& g, const std::string& path, const std::string& old_first_line,
                const WeekList& next, const std::vector<EditCommand>& commands, std::string* error) {
  OutputFile out;
  if (!open_output(path, &out, error)) return false;
  put_bytes(&out, old_first_line);
  // Deletes the old first line, then adds one line: the new first line that follows.
  put_bytes(&out, "D1\r\nA1\r\n");
  put_bytes(&out, next.first_line);
  for (const EditCommand& command : commands) {
    for (size_t done = 0; done < command.count;) {
      // A count of 70000 becomes "A65535" then "A4465", each followed by its own lines.
      const size_t count = std::min(kCountMax, command.count - done);
      put_command_line(&out, command.letter, count);
      if (command.letter == 'A') {
        // first is the index in next.body of the command's first added line, so each chunk's lines
        // start at first + done.
        for (size_t i = command.first + done; i < command.first + done + count; ++i) {
          put_bytes(&out, line_text(g.arena, next.body[i]));
        }
      }
      done += count;
    }
  }
  return close_output(&out, g.settings->report, error);
}
