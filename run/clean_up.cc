#include "run/clean_up.h"

#include <cstring>

#include "dos/day_names.h"

namespace {

// Adds |path|, or the name of its day's archive, to the plan.
void add(CleanUpPlan* plan, const char* path, bool archive) {
  if (plan->count == kMaxDeletions) return;
  char* name = plan->names[plan->count++];
  memcpy(name, path, kPathSize);
  if (archive) to_archive_name(name);
}

}  // namespace

void plan_clean_up(const ListSource* chain_head, bool kill_extracted, bool clean_old, bool good,
                   CleanUpPlan* plan) {
  plan->count = 0;
  bool delete_all = clean_old && good;
  for (const ListSource* source = chain_head; source != nullptr; source = source->next) {
    if (source->extracted) {
      if (kill_extracted || clean_old) add(plan, source->path, false);
      if (delete_all) add(plan, source->path, true);
    } else if (delete_all) {
      add(plan, source->path, false);
      add(plan, source->path, true);
    }
  }
}
