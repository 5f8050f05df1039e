#include "diag/abort.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "diag/report.h"

// The longest message composes to a command line of 255 bytes and a path of
// 64 characters with some 30 characters of frame; this holds any of them.
constexpr size_t kMessageSize = 1024;

void abort_run(ExitStatus status, const char* format, ...) {
  char message[kMessageSize];
  va_list values;
  va_start(values, format);
  vsnprintf(message, sizeof message, format, values);
  va_end(values);
  fprintf(error_stream(), "ABORT -- %s\n", message);
  end_process(status);
}

void end_process(int status) {
  // exit() flushes every stdio stream open for writing and closes every
  // stream, the new list among them.
  exit(status);
}
