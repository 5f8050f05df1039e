#!/bin/bash
# Builds the Windows executable (build/windows/tolvane.exe) with mingw-w64 and
# runs the unit tests and the end-to-end cases under wine.
#
# Wine's prefix lives in build/windows/wineprefix. Its server is started
# before any test, with no output attached (a server started by a test would
# hold the test's output open) and without libfaketime (the cases preload it
# into the tool alone); it is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 googletest

echo "=== windows ==="
export WINEDEBUG=-all
export WINEPREFIX=$PWD/build/windows/wineprefix
export WINEDLLOVERRIDES=mscoree,mshtml=
mkdir -p "$WINEPREFIX"
unset LD_PRELOAD FAKETIME
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 </dev/null || true' EXIT
timeout 300 wine wineboot -i >/dev/null 2>&1 </dev/null

timeout 600 cmake --preset windows
timeout 1200 cmake --build --preset windows
echo "--- unit tests under wine ---"
timeout 900 ctest --preset windows --exclude-regex '^e2e\.'
echo "--- end-to-end cases against build/windows/tolvane.exe under wine ---"
timeout 900 ctest --preset windows --tests-regex '^e2e\.'
