#include "cmdline/options.h"

#include "dos/day_names.h"

namespace {

// The settings before any switch: every default written once.
RunOptions defaults() {
  return RunOptions{
      "", "", "", "", options.new_dir, "NODELIST.", "NODEDIFF.", 0, 0, 0, 0, 0, 0, kArchiveLetter, kDefaultUnpacker,
      kDefaultPacker,
  };
}

}  // namespace

RunOptions options = defaults();

void reset_options() { options = defaults(); }
