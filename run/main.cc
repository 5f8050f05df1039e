/*
 * Answers --help or --version and exits; otherwise runs the update and exits with its status.
 */
#include "diag/abort.h"
#include "platform/platform.h"
#include "run/help.h"
#include "run/update.h"

int main(int, char** argv) {
  if (asks_help_or_version(argv)) end_process(answer_help_or_version(argv[1]));
  platform_report_oversized_writes();
  end_process(run_update(argv));
}
