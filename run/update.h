// The whole update run, from the banner to the exit status.
#ifndef TOLVANE_RUN_UPDATE_H_
#define TOLVANE_RUN_UPDATE_H_

// Runs one update with the argument vector of the process (|argv[0]|, the
// program's name, is skipped; the vector ends with a null entry). Returns
// the exit status: 0 when the new list was written and its checksum is good,
// 1 when it was written with a bad checksum. Every other end (usage 255,
// no inputs 2, damaged input or an unwritable list 3) leaves the process
// from inside the run and never comes back here.
int run_update(char** argv);

#endif  // TOLVANE_RUN_UPDATE_H_
