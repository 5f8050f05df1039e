#!/bin/bash
# Builds the Windows executables (build/windows/*.exe) with mingw-w64 and
# runs the unit tests and the end-to-end cases under wine, through
# cmake/wine-run.sh, which sets wine up. Its server is started before any
# test and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 googletest

echo "=== windows ==="
export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'bash cmake/wine-run.sh --stop' EXIT
bash cmake/wine-run.sh --stop
bash cmake/wine-run.sh --start

timeout 600 cmake --preset windows
timeout 1200 cmake --build --preset windows
echo "--- unit tests under wine ---"
timeout 900 ctest --preset windows --exclude-regex '^e2e\.'
echo "--- end-to-end cases against build/windows/tolvane.exe under wine ---"
timeout 900 ctest --preset windows --tests-regex '^e2e\.'
