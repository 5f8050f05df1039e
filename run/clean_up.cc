#include "run/clean_up.h"

#include <cstring>

#include "dos/day_names.h"

namespace {

// Adds |path| to the plan; returns the name added, or null when the plan is full.
char* add(CleanUpPlan* plan, const char* path) {
  if (plan->count == kMaxDeletions) return nullptr;
  char* name = plan->names[plan->count++];
  memcpy(name, path, kPathSize);
  return name;
}

// Adds the name of the day's archive of |path|, marked by |archive_letter|.
void add_archive(CleanUpPlan* plan, const char* path, char archive_letter) {
  char* name = add(plan, path);
  if (name != nullptr) to_archive_name(name, archive_letter);
}

}  // namespace

void plan_clean_up(const ListSource* chain_head, bool kill_extracted, bool clean_old, bool good,
                   char archive_letter, CleanUpPlan* plan) {
  plan->count = 0;
  bool delete_all = clean_old && good;
  for (const ListSource* source = chain_head; source != nullptr; source = source->next) {
    if (source->extracted) {
      if (kill_extracted || clean_old) add(plan, source->path);
      if (delete_all) add_archive(plan, source->path, archive_letter);
    } else if (delete_all) {
      add(plan, source->path);
      add_archive(plan, source->path, archive_letter);
    }
  }
}
