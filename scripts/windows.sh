#!/bin/bash
# Builds the Windows executables (build/windows/*.exe) with mingw-w64,
# makes the release archive (build/package/tolvane-4.0.0-win64.zip), unpacks
# it and runs the tool from it under wine on a sample set, and runs the unit
# tests and the end-to-end cases under wine.
#
# Wine runs through cmake/wine-run.sh, which sets it up; its server is
# started before any test and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/deps.sh g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 googletest groff-base unzip faketime

echo "=== windows ==="
export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'bash cmake/wine-run.sh --stop' EXIT
bash cmake/wine-run.sh --stop
bash cmake/wine-run.sh --start

timeout 600 cmake --preset windows
timeout 1200 cmake --build --preset windows

fail() {
  echo "windows.sh: $*" >&2
  exit 1
}

echo "--- the release archive ---"
rm -f build/package/tolvane-*-win64.zip
timeout 600 cpack --config build/windows/CPackConfig.cmake -G ZIP -B build/package
zips=(build/package/tolvane-*-win64.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || fail "expected one release archive in build/package, found: ${zips[*]}"
zip=${zips[0]}
top=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip")
echo "$listing"
files=$(echo "$listing" | grep -v '/$' | sort)
expected_files=$(printf "$top/%s\n" LICENSE.txt README.txt guide.txt bin/tolvane-archiver.exe bin/tolvane.exe \
  tolvane-archiver.txt tolvane.txt | sort)
[ "$files" = "$expected_files" ] || fail "the release archive holds$(printf '\n%s' "$files")"$'\n'"instead of$(printf '\n%s' "$expected_files")"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-windows.XXXXXX")
trap 'rm -rf "$work"; bash cmake/wine-run.sh --stop' EXIT
unzip -q "$zip" -d "$work"
release=$work/$top
# The texts have CR LF line ends and nothing but printable ASCII: no
# escape sequences, no overstriking.
for text in README guide LICENSE tolvane tolvane-archiver; do
  file=$release/$text.txt
  [ -s "$file" ] || fail "$text.txt is empty"
  [ "$(grep -c $'\r$' "$file")" -eq "$(wc -l <"$file")" ] || fail "not every line of $text.txt ends with CR LF"
  ! LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' "$file" || fail "$text.txt holds control characters"
done
grep -q '^NAME' "$release/tolvane-archiver.txt" || fail "tolvane-archiver.txt is not the formatted manual page"

# The unpacked programs under wine: the companion's usage, then the tool on
# a sample set (the old list of Friday 20 February 2026 and the difference
# files of the three Fridays after it) on Saturday 14 March 2026, which must
# give the expected list byte for byte.
help=$(cmake/wine-run.sh "$release/bin/tolvane-archiver.exe" --help </dev/null) \
  || fail "tolvane-archiver.exe --help ended with status $?"
echo "$help" | grep -qF '/PK=tolvane-archiver,tolvane-archiver' || fail "the companion's usage lacks the /PK line"
libfaketime=$(bash scripts/libfaketime.sh) || fail "no libfaketime"
mkdir "$work/empty"
status=0
(cd "$work/empty" && env TZ=UTC0 NO_FAKE_STAT=1 LD_PRELOAD="$libfaketime" FAKETIME="@2026-03-14 09:00:00" \
  "$root/cmake/wine-run.sh" "$release/bin/tolvane.exe" >"$work/empty.out" 2>"$work/empty.err" </dev/null) || status=$?
# The tool's own messages exactly; the reason line beside them must say
# what the search saw.
tr -d '\r' <"$work/empty.err" | grep -v '^libfaketime: ' >"$work/empty.all" || true
grep -q '^tolvane: no list of the last ' "$work/empty.all" \
  || fail "in an empty directory the unpacked tool gave no reason line:"$'\n'"$(cat "$work/empty.all")"
grep -v '^tolvane: ' "$work/empty.all" >"$work/empty.msg" || true
printf '%s\n' "TOLVANE -- Version 4.00" "Brings a weekly node list up to date from its difference files." \
  "ABORT -- Cannot find an old nodelist less than seven weeks old" "" | cmp -s - "$work/empty.msg" \
  || fail "in an empty directory the unpacked tool wrote"$'\n'"$(cat "$work/empty.msg")"
[ "$status" -eq 2 ] || fail "in an empty directory the unpacked tool ended with status $status instead of 2"
(cd "$work" && "$root/cmake/wine-run.sh" "$root/build/windows/tolvane-sample.exe" \
  --out set --friday 2026-03-13 --weeks 3 </dev/null >/dev/null) || fail "tolvane-sample.exe failed"
status=0
(cd "$work/set" && env TZ=UTC0 NO_FAKE_STAT=1 LD_PRELOAD="$libfaketime" FAKETIME="@2026-03-14 09:00:00" \
  "$root/cmake/wine-run.sh" "$release/bin/tolvane.exe" </dev/null | tr -d '\r') || status=$?
[ "$status" -eq 0 ] || fail "the unpacked tool ended with status $status on the sample set"
cmp "$work/set/NODELIST.072" "$work/set/expected/NODELIST.072" || fail "the new list differs from the expected one"
echo "windows.sh: $zip is sound"

echo "--- unit tests under wine ---"
# Now and then, under load, wine fails to start a test program at all (it
# ends within a second, having written nothing, not even GoogleTest's first
# line); only such a test runs once more. A test that ran and failed fails
# the stage.
timeout 900 python3 scripts/ctest_unstarted.py --preset windows --exclude-regex '^e2e\.'
echo "--- end-to-end cases against build/windows/tolvane.exe under wine ---"
timeout 900 ctest --preset windows --tests-regex '^e2e\.'
