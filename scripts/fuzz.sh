#!/bin/bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for a fixed time
# on a copy of its seed corpus, all at once. Fails on any crash, leak or
# timeout; prints each target's random seed and final coverage line. Inputs
# that made a target fail are kept in build/fuzz/artifacts/.
#   scripts/fuzz.sh [seconds per target]   (default 60, or $TOLVANE_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${TOLVANE_FUZZ_SECONDS:-60}}
targets=(engine cmdline companion)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
artifacts=$PWD/build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A pids
for target in "${targets[@]}"; do
  mkdir "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target/"
  build/fuzz/"${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/${target}-" "$work/$target" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  seed=$(grep -m1 -o 'Seed: [0-9]*' "$work/$target.log" || true)
  coverage=$(grep -E '^#[0-9]+.*cov:' "$work/$target.log" | tail -n 1 || true)
  echo "${target}_fuzz: ${seconds} s, ${seed:-no seed}, status $status"
  echo "  ${coverage:-no coverage line}"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "--- ${target}_fuzz log (last 60 lines) ---"
    tail -n 60 "$work/$target.log"
  fi
done
exit "$failed"
