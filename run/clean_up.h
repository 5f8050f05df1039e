// Which files the end of a run deletes under /KILL and /CLEAN.
#ifndef TOLVANE_RUN_CLEAN_UP_H_
#define TOLVANE_RUN_CLEAN_UP_H_

#include "dos/path.h"
#include "engine/list_source.h"
#include "run/update.h"

// Every name that one run may delete: for each source of the longest chain,
// the file itself and its archive.
static_assert(kBridgeWeeksBack >= kMaxWeeksBack, "a bridged chain is the longest");
constexpr int kMaxDeletions = 2 * (kBridgeWeeksBack + 1);

// The names to delete, in the order they are deleted.
struct CleanUpPlan {
  int count;
  char names[kMaxDeletions][kPathSize];
};

// Lists in |plan| what the clean-up deletes, walking the chain from
// |chain_head| down to the old list. For each source in turn: a file this
// run extracted goes under /KILL or /CLEAN (|kill_extracted| or
// |clean_old|); with /CLEAN and a good verdict (|good|; its caller passes
// false too when the archive was asked for and not made), the file's archive
// goes after it, and a file found plain goes together with the archive of
// the same name. An archive's name has |archive_letter| in place of the
// first character of the extension. A name is listed whether or not the
// file is there. Changes nothing on disk and in the chain.
void plan_clean_up(const ListSource* chain_head, bool kill_extracted, bool clean_old, bool good,
                   char archive_letter, CleanUpPlan* plan);

#endif  // TOLVANE_RUN_CLEAN_UP_H_
