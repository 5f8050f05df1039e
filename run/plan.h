// What a run would find and do, said without doing it: the word --plan.
#ifndef TOLVANE_RUN_PLAN_H_
#define TOLVANE_RUN_PLAN_H_

// Writes on standard output, one "key=value" line each, what a run with the
// present settings would find by today's date: the newest Friday, the list
// it would start from, the difference files there, the file it awaits and
// since when, and what it would do. Looks for the files by the same
// calendar and names as a run, plainly or in their archive, but reads,
// extracts, locks, writes and deletes nothing. The keys and their order
// are fixed; a key without a value is left out.
void write_plan();

#endif  // TOLVANE_RUN_PLAN_H_
