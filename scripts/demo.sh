#!/bin/bash
# Builds the tool and runs it on a sample set dated by today's clock: an old
# list three Fridays back and the difference files of the two Fridays after
# it, the newer one only inside its archive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
root=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-demo.XXXXXX")
# The most recent Friday, today when today is a Friday.
days_since_friday=$(( ($(date +%u) + 2) % 7 ))
last_week=$(date -d "-$((days_since_friday + 7)) days" +%F)
"$root/build/default/tolvane-sample" --out "$work" --friday "$last_week" --weeks 2
cd "$work"
day=$(date -d "$last_week" +%j)
arc a "NODEDIFF.A${day:1:2}" "NODEDIFF.$day" >/dev/null
rm "NODEDIFF.$day"
echo "In $work:"
ls
echo
echo "\$ tolvane /ARCHIVE /KILL"
status=0
"$root/build/default/tolvane" /ARCHIVE /KILL || status=$?
echo "(exit status $status)"
echo
ls
echo
cmp "NODELIST.$day" "expected/NODELIST.$day" && echo "NODELIST.$day equals the list the generator expected."
