#!/bin/bash
# Fails when a source file includes a header of a layer above its own, or of
# another folder of the same layer. The layers, from the bottom:
#   0  platform/ (what the host provides)   diag/ (how the process ends)
#   1  dos/ (DOS names)
#   2  engine/   cmdline/
#   3  archiver/
#   4  locate/
#   5  run/   companion/
# The tools (sample/, bench/, fuzz/, tests/) may include anything.
# Usage: scripts/check_layers.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
declare -A layer=([platform]=0 [diag]=0 [dos]=1 [engine]=2 [cmdline]=2 [archiver]=3 [locate]=4 [run]=5
                  [companion]=5)
bad=0
for folder in "${!layer[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${rest#*:}")
    target=${included%%/*}
    [ "$target" = "$included" ] && continue        # a header beside it
    [ -n "${layer[$target]+set}" ] || continue     # not one of the layers
    if [ "$target" != "$folder" ] && [ "${layer[$target]}" -ge "${layer[$folder]}" ]; then
      echo "${file#"$root"/}:$line: $folder/ (layer ${layer[$folder]}) includes $included (layer ${layer[$target]})"
      bad=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder"/*.h "$root/$folder"/*.cc 2>/dev/null || true)
done
if [ "$bad" -ne 0 ]; then
  echo "check_layers.sh: includes that point up or sideways (see the layer list in this script)" >&2
  exit 1
fi
echo "check_layers.sh: every include points down"
