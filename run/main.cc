#include "diag/abort.h"
#include "platform/platform.h"
#include "run/update.h"

int main(int, char** argv) {
  platform_report_oversized_writes();
  end_process(run_update(argv));
}
