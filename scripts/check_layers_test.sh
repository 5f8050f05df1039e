#!/bin/bash
# Shows that check_layers.sh catches an include that points up: it must pass
# on a copy of the tree and fail, naming the file, once one is planted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
copy=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-layers.XXXXXX")
trap 'rm -rf "$copy"' EXIT
for folder in platform diag dos engine cmdline archiver locate run companion; do
  [ -d "$root/$folder" ] && cp -r "$root/$folder" "$copy/"
done
bash "$here/check_layers.sh" "$copy" >/dev/null
echo '#include "run/update.h"' >>"$copy/engine/line_scan.h"
if output=$(bash "$here/check_layers.sh" "$copy" 2>&1); then
  echo "check_layers.sh passed a tree with engine/line_scan.h including run/update.h" >&2
  exit 1
fi
grep -q '^engine/line_scan.h:[0-9]*: engine/ (layer 2) includes run/update.h (layer 5)$' <<<"$output" || {
  echo "check_layers.sh failed without naming the planted include:" >&2
  echo "$output" >&2
  exit 1
}
echo "check_layers_test.sh: the planted upward include is caught"
