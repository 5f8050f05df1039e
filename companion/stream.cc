#include "companion/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/messages.h"
#include "companion/programs.h"
#include "companion/size_limit.h"
#include "diag/report.h"
#include "platform/platform.h"

namespace {

// The longest trailer a program writes after its output.
constexpr size_t kTrailerRoom = 8;

// Copies what |child| writes into |out| through one fixed buffer. The last
// |trailer_length| bytes are not the file's: they must equal |trailer|
// and are not written. Sets |complete| once the output ended. Returns an
// empty text when all came as expected, else why not (and then |child| may
// still be running).
std::string copy_output(PlatformChild* child, std::FILE* out, const char* trailer, size_t trailer_length,
                        const char* what, bool* complete, unsigned long long* written_out) {
  char buffer[kCopyBufferSize + kTrailerRoom];
  size_t held = 0;  // bytes at the start of |buffer| not yet written
  unsigned long long written = 0;
  while (true) {
    long got = platform_read_child(child, buffer + held, kCopyBufferSize);
    if (got < 0) return failure_reason("cannot read", what, platform_error_text().c_str());
    if (got == 0) break;
    held += static_cast<size_t>(got);
    size_t ready = held - std::min(held, trailer_length);
    written += ready;
    if (written > kExtractedFileMax) return std::string(what) + " holds more than " + size_limit_text();
    if (std::fwrite(buffer, 1, ready, out) != ready) return failure_reason("cannot write", nullptr, platform_error_text().c_str());
    std::memmove(buffer, buffer + ready, held - ready);
    held -= ready;
  }
  *complete = true;
  *written_out = written;
  if (held != trailer_length || std::memcmp(buffer, trailer, trailer_length) != 0) {
    return std::string(what) + " did not end as the archiver ends it";
  }
  return std::string();
}

}  // namespace

std::string write_program_output(const char* program, const char* const* args, int count, const char* trailer,
                                 const char* target, const char* what, const char* job, long long size) {
  std::string temporary;
  std::FILE* out = platform_create_temporary(target, &temporary);
  if (out == nullptr) return failure_reason("cannot write", target, platform_error_text().c_str());
  std::string why;
  PlatformChild* child = start_program(program, args, count, &why);
  if (child != nullptr) {
    bool complete = false;
    unsigned long long written = 0;
    why = copy_output(child, out, trailer, std::strlen(trailer), what, &complete, &written);
    int status = platform_finish_reading(child);
    // A program that ended by itself and failed says more than its output.
    if (complete && status != 0) why = run_failure(program, status) + " " + job;
    if (why.empty() && size != kAnySize && written != static_cast<unsigned long long>(size)) {
      why = std::string(what) + " came out as " + std::to_string(written) + " bytes where the archive states " +
            std::to_string(size) + ": " + program + " did not write it whole";
    }
  }
  if (std::fclose(out) != 0 && why.empty()) why = failure_reason("cannot write", target, platform_error_text().c_str());
  if (!why.empty()) {
    platform_discard_file(temporary);
    return why;
  }
  if (!platform_install_file(temporary, target)) return failure_reason("cannot write", target, platform_error_text().c_str());
  return std::string();
}

