#include "cmdline/options.h"

RunOptions options = {
    "", "", "", "", options.new_dir, "NODELIST.", "NODEDIFF.", 0, 0, 0, 0, 0, "PKXARC", "PKARC",
};

void reset_options() {
  options = RunOptions{
      "", "", "", "", options.new_dir, "NODELIST.", "NODEDIFF.", 0, 0, 0, 0, 0, "PKXARC", "PKARC",
  };
}
