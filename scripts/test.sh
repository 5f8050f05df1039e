#!/bin/bash
# Builds the tool and runs the whole test suite: the optimised build, then
# the build with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# The Debian package, unpacked and run on a sample set.
bash scripts/package.sh
# The fuzz targets, a minute each on copies of their seed corpora.
echo "=== fuzz ==="
bash scripts/fuzz.sh
# The Windows executable, its unit tests and end-to-end cases under wine.
bash scripts/windows.sh
