#!/bin/bash
# Builds the tool and runs the whole test suite, which is what CI runs:
#   1. the include layers (scripts/check_layers.sh);
#   2. the optimised build, then the build with AddressSanitizer and
#      UndefinedBehaviorSanitizer: unit tests, end-to-end runs of the built
#      tools under a fixed clock, the manual-page check;
#   3. the Debian package, built, checked with lintian, unpacked and run;
#   4. the fuzz targets, a minute each on copies of their seed corpora;
#   5. the Windows executables: their unit tests and end-to-end cases under
#      wine;
#   6. the armhf and s390x builds under qemu-user: their unit tests and
#      end-to-end cases; the armhf and arm64 packages (scripts/foreign.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything every stage needs, installed once; the stages' own calls of
# deps.sh then have nothing to do.
bash scripts/deps.sh
bash scripts/deps.sh g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 googletest
bash scripts/deps.sh g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user libc6:armhf \
  libc6:arm64 binutils
export TOLVANE_DEPS_DONE=1

echo "=== layers ==="
bash scripts/check_layers.sh
for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
bash scripts/package.sh
echo "=== fuzz ==="
bash scripts/fuzz.sh
bash scripts/windows.sh
bash scripts/foreign.sh
