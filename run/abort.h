// The one way a fatal error ends the run.
#ifndef TOLVANE_RUN_ABORT_H_
#define TOLVANE_RUN_ABORT_H_

#if defined(__GNUC__)
#define TOLVANE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TOLVANE_PRINTF(f, a)
#endif

// Composes the message from |format| and its values, writes it to standard
// error as "ABORT -- <message>\n", and ends the process with |code| through
// end_process. Every message ends in its own line feed, so the report is
// followed by an empty line. The message is never cut. Does not return.
[[noreturn]] void abort_run(int code, const char* format, ...) TOLVANE_PRINTF(2, 3);

// The exit path that every end of the process takes: every stream open for
// writing is flushed, every open file is closed, and the process ends with
// |status|. Nothing else happens on the way out.
[[noreturn]] void end_process(int status);

#endif  // TOLVANE_RUN_ABORT_H_
