// The whole update run, from the banner to the exit status.
#ifndef TOLVANE_RUN_UPDATE_H_
#define TOLVANE_RUN_UPDATE_H_

// The old list is looked for one to this many weeks back; a run stacks at
// most this many difference files on it.
constexpr int kMaxWeeksBack = 6;
// With /BRIDGE the old list is looked for this many weeks back, and as many
// difference files may be stacked. Half a year covers any pause a network
// takes in publishing, and within it no two Fridays share a day number or an
// archive name: the first two Fridays whose archive names ("A" and the last
// two digits of the day) clash lie 38 weeks apart, across the end of a leap
// year.
constexpr int kBridgeWeeksBack = 26;

// Runs one update with the argument vector of the process (|argv[0]|, the
// program's name, is skipped; the vector ends with a null entry). Returns
// the exit status: kSoundList when the new list was written and its checksum
// is good, kBadChecksum when it was written with a bad checksum. Every other
// end (kUsage, kNothingToDo, kFatal) leaves the process from inside the run
// and never comes back here.
int run_update(char** argv);

#endif  // TOLVANE_RUN_UPDATE_H_
