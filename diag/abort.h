// How the process ends: the exit statuses, the one way a fatal error ends
// the run, and the exit path that every end takes.
#ifndef TOLVANE_DIAG_ABORT_H_
#define TOLVANE_DIAG_ABORT_H_

#if defined(__GNUC__)
#define TOLVANE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TOLVANE_PRINTF(f, a)
#endif

// What the exit status tells a batch file.
enum ExitStatus : int {
  kSoundList = 0,     // the new list was written and its checksum is good
  kBadChecksum = 1,   // the new list was written, but its checksum is bad
  kNothingToDo = 2,   // no old list, or no difference file after it
  kFatal = 3,         // the new list cannot be made, or an input is damaged
  kBusy = 4,          // another run is writing in the new list's directory
  kUsage = 255,       // an argument names no switch
};

// Composes the message from |format| and its values, writes it to standard
// error as "ABORT -- <message>\n", and ends the process with |status|
// through end_process. Every message ends in its own line feed, so the
// report is followed by an empty line. The message is never cut. Does not
// return.
[[noreturn]] void abort_run(ExitStatus status, const char* format, ...) TOLVANE_PRINTF(2, 3);

// The exit path that every end of the process takes: every stream open for
// writing is flushed, every open file is closed, and the process ends with
// |status|. Nothing else happens on the way out.
[[noreturn]] void end_process(int status);

#endif  // TOLVANE_DIAG_ABORT_H_
