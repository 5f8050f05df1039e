// tolvane-archiver: the unpacker and packer for tolvane's /PK switch.
#include "companion/companion.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A write past a file-size limit then fails as any write, and the
  // unfinished temporary file is removed instead of being left behind.
  platform_report_oversized_writes();
  return companion_main(argc - 1, argv + 1);
}
