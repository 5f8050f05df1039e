#!/bin/bash
# Runs a Windows program under wine: the emulator of the windows preset and
# the launcher of the end-to-end cases. This is the one place that sets wine
# up. The prefix lives in the build tree. When no wine server runs for it,
# one is started (under a lock, as tests run side by side) together with the
# prefix's services, all without any preloaded library and with no output
# attached: a server started by a program would keep that program's output
# open, and a libfaketime clock is for the program alone. Each run is cut off
# after TOLVANE_WINE_TIMEOUT seconds (default 300).
#   wine-run.sh PROGRAM [ARGUMENT...]   runs the program
#   wine-run.sh --start                 only makes sure the server runs
#   wine-run.sh --stop                  stops the server
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$here/../build/windows/wineprefix}
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

quietly() { env -u LD_PRELOAD -u FAKETIME "$@" 9>&- >/dev/null 2>&1 </dev/null; }

if [ "${1:-}" = --stop ]; then
  quietly wineserver -k
  exit 0
fi

mkdir -p "$WINEPREFIX"
(
  flock 9
  # wineserver ends with status 0 only when it started a new server; it then
  # stays for ten minutes after its last program.
  if quietly wineserver -p600; then
    quietly timeout 300 wine wineboot -i
  fi
) 9>"${WINEPREFIX%/}.lock"

[ "${1:-}" = --start ] && exit 0
exec timeout "${TOLVANE_WINE_TIMEOUT:-300}" wine "$@"
