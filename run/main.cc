#include "diag/abort.h"
#include "run/update.h"

int main(int, char** argv) { end_process(run_update(argv)); }
