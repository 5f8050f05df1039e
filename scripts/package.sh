#!/bin/bash
# Builds the Debian package of the tool and its companion, checks its
# metadata and contents and runs lintian on it (any error or warning fails),
# unpacks it into a temporary root and runs the unpacked tool on a sample set
# under a fixed clock. Exits non-zero on the first failure.
#   package.sh           the package of this machine (preset default)
#   package.sh ARCH      the package for armhf or arm64, cross-built with the
#                        preset ARCH-release; its programs run under qemu-user
#                        (cmake/qemu-run.sh), the rest as for this machine's
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
root=$PWD
arch=${1:-}

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

# The sample sets are made by this machine's own build.
cmake --preset default >/dev/null
cmake --build --preset default
preset=default
emulator=()
if [ -n "$arch" ]; then
  preset=$arch-release
  case "$arch" in
    armhf) triple=arm-linux-gnueabihf ;;
    arm64) triple=aarch64-linux-gnu ;;
    *) fail "no cross build for the architecture '$arch'" ;;
  esac
  emulator=("$root/cmake/qemu-run.sh" "$triple")
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
else
  arch=$(dpkg --print-architecture)
fi
echo "=== package ($arch) ==="
rm -f build/package/tolvane_*_"$arch".deb
cpack --config "build/$preset/CPackConfig.cmake" -G DEB -B build/package
debs=(build/package/tolvane_*_"$arch".deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one $arch package in build/package, found: ${debs[*]}"
deb=${debs[0]}
echo "--- $deb"

info=$(dpkg-deb --info "$deb")
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tolvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 4.0.0 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Recommends)" = "arc, unzip, zip" ] || fail "Recommends is '$(field Recommends)'"
maintainer="TOLVANE maintainers <maintainers@users.noreply.c-seed-c0d41794.example>"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: '$(field Depends)'"

contents=$(dpkg-deb -c "$deb")
echo "$contents"
# The files of the package, without the directories.
files=$(echo "$contents" | awk '$1 !~ /^d/ {print $6}' | sort)
expected_files=$(printf '%s\n' ./usr/bin/tolvane ./usr/bin/tolvane-archiver ./usr/bin/nodelist-update \
  ./usr/share/doc/tolvane/changelog.gz ./usr/share/doc/tolvane/copyright ./usr/share/doc/tolvane/README.md \
  ./usr/share/doc/tolvane/guide.md \
  ./usr/share/doc/tolvane/examples/nodelist-update \
  ./usr/share/man/man1/tolvane-archiver.1.gz ./usr/share/man/man1/tolvane.1.gz \
  ./usr/share/man/man1/nodelist-update.1.gz \
  ./lib/systemd/system/nodelist-update.service ./lib/systemd/system/nodelist-update.timer \
  ./etc/logrotate.d/tolvane ./etc/tolvane/networks.d/weekly.conf.example \
  ./etc/tolvane/networks.d/quiet-weeks.conf.example ./etc/tolvane/networks.d/full-lists.conf.example | sort)
[ "$files" = "$expected_files" ] || fail "the package holds$(printf '\n%s' "$files")"$'\n'"instead of$(printf '\n%s' "$expected_files")"
for program in bin/tolvane bin/tolvane-archiver bin/nodelist-update share/doc/tolvane/examples/nodelist-update; do
  echo "$contents" | grep -q "^-rwxr-xr-x root/root .* ./usr/$program\$" \
    || fail "usr/$program is not an executable owned by root"
done

# lintian: not one error or warning.
echo "--- lintian"
lint_status=0
lint=$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1) || lint_status=$?
echo "$lint"
[ "${lint_status:-0}" -eq 0 ] || fail "lintian ended with status $lint_status"
# The files under /etc are conffiles: a sysop's edits survive an upgrade.
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | sort)
[ "$conffiles" = "$(sort packaging/conffiles)" ] || fail "the package's conffiles are: $conffiles"
! echo "$lint" | grep -q '^[EW]: ' || fail "lintian reports errors or warnings"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
tool=$work/root/usr/bin/tolvane
companion=$work/root/usr/bin/tolvane-archiver
# The folder whose programs a command line finds along PATH: the unpacked
# ones, or for another processor scripts of their names that run them
# under the emulator.
programs=$work/root/usr/bin
if ((${#emulator[@]})); then
  programs=$work/emulated
  mkdir "$programs"
  for program in tolvane tolvane-archiver; do
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$work/root/usr/bin/$program" >"$programs/$program"
    chmod 755 "$programs/$program"
  done
  tool=$programs/tolvane
  companion=$programs/tolvane-archiver
fi

# The programs are built for the package's processor and linked against
# the system's C library.
case "$arch" in
  amd64) machine="Advanced Micro Devices X86-64" ;;
  armhf) machine=ARM ;;
  arm64) machine=AArch64 ;;
  *) machine="" ;;
esac
for program in tolvane tolvane-archiver; do
  elf=$(readelf -h -l "$work/root/usr/bin/$program")
  [ -z "$machine" ] || echo "$elf" | grep -Eq "^ +Machine: +$machine\$" || fail "usr/bin/$program is not built for $arch"
  echo "$elf" | grep -q 'Requesting program interpreter' || fail "usr/bin/$program is not linked dynamically"
done

# The manual pages as installed format without a warning.
for page in tolvane tolvane-archiver nodelist-update; do
  warnings=$(gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | groff -ww -z -man -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "groff warns on the installed manual page $page.1:"$'\n'"$warnings"
done

# apropos finds both manual pages by what a sysop calls the files.
echo "--- apropos"
mandb -c -q "$work/root/usr/share/man"
for word in nodelist "node list"; do
  found=$(MANPATH=$work/root/usr/share/man apropos "$word" | awk '{print $1}' | sort | tr '\n' ' ') || true
  [ "$found" = "nodelist-update tolvane tolvane-archiver " ] \
    || fail "apropos '$word' finds '$found' instead of the three pages"
done

# The README, the user's guide and the cron script that they show are those
# of the source tree.
cmp "$work/root/usr/share/doc/tolvane/README.md" README.md || fail "the packaged README differs"
cmp "$work/root/usr/share/doc/tolvane/guide.md" doc/guide.md || fail "the packaged user's guide differs"
cmp "$work/root/usr/share/doc/tolvane/examples/nodelist-update" doc/examples/nodelist-update \
  || fail "the packaged cron script differs"
cmp "$work/root/usr/bin/nodelist-update" doc/examples/nodelist-update || fail "the packaged nodelist-update differs"
for unit in nodelist-update.service nodelist-update.timer; do
  cmp "$work/root/lib/systemd/system/$unit" "packaging/systemd/$unit" || fail "the packaged $unit differs"
done

# The changelog's newest entry is this version, the copyright file carries
# the license of the source tree.
doc=$work/root/usr/share/doc/tolvane
gzip -dc "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(field Version)" ] \
  || fail "the changelog's newest entry is not version $(field Version)"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] \
  || fail "the changelog's newest entry is not signed by $maintainer"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
sed -n 's/^ //; /^License: Expat$/,$p' "$doc/copyright" | sed '1d; s/^\.$//' >"$work/license"
sed -n '/^Permission/,$p' LICENSE | cmp -s - "$work/license" || fail "the copyright file does not carry LICENSE"

# Both programs answer --help and --version on standard output; the
# companion's usage shows the /PK switch, and it answers wrong arguments
# with status 2.
echo "--- the unpacked programs"
[ "$("$tool" --version)" = "TOLVANE -- Version 4.00" ] || fail "tolvane --version is not the banner's first line"
[ "$("$tool" --help 2>/dev/null)" = "$(cat cmdline/usage.txt)" ] || fail "tolvane --help is not the usage screen"
[ "$("$companion" --version)" = "tolvane-archiver -- Version 4.00" ] || fail "tolvane-archiver --version"
help=$("$companion" --help) || fail "tolvane-archiver --help ended with status $?"
echo "$help"
echo "$help" | grep -qF '/PK=tolvane-archiver,tolvane-archiver' || fail "the companion's usage lacks the /PK line"
status=0
"$companion" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "tolvane-archiver without arguments ended with status $status instead of 2"

# A sample set: the old list of Friday 20 February 2026 (day 051) and the
# difference files of the three Fridays after it, the newest (day 072) only
# in its archive. The run is on Saturday 14 March 2026.
libfaketime=$(bash scripts/libfaketime.sh) || fail "no libfaketime"
set_dir=$work/set
"$root/build/default/tolvane-sample" --out "$set_dir" --friday 2026-03-13 --weeks 3 >/dev/null
(cd "$set_dir" && arc a NODEDIFF.A72 NODEDIFF.072 >/dev/null && rm NODEDIFF.072)

echo "--- the unpacked tool on a sample set"
status=0
(cd "$set_dir" && env TZ=UTC0 LD_PRELOAD="$libfaketime" FAKETIME="@2026-03-14 09:00:00" \
  PATH=/usr/bin:/bin "$tool" /ARCHIVE /KILL) || status=$?
[ "$status" -eq 0 ] || fail "the unpacked tool ended with status $status"
cmp "$set_dir/NODELIST.072" "$set_dir/expected/NODELIST.072" || fail "the new list differs from the expected one"
[ ! -e "$set_dir/NODEDIFF.072" ] || fail "/KILL left the extracted NODEDIFF.072"
mkdir "$set_dir/check"
(cd "$set_dir/check" && arc x ../NODELIST.A72 >/dev/null) || fail "arc cannot extract NODELIST.A72"
cmp "$set_dir/check/NODELIST.072" "$set_dir/expected/NODELIST.072" || fail "the archived list differs"
# The guide's cron command for a network that publishes ZIP archives: the
# same weeks, the two newest difference files only as lower-case ".Znn" ZIP
# archives, run with the unpacked programs first on PATH.
zip_dir=$work/zipset
"$root/build/default/tolvane-sample" --out "$zip_dir" --friday 2026-03-13 --weeks 3 >/dev/null
for day in 065 072; do
  (cd "$zip_dir" && mv "NODEDIFF.$day" "nodediff.$day" && zip -q "nodediff.z${day:1}" "nodediff.$day" &&
    rm "nodediff.$day")
done
echo "--- the cron command for ZIP archives"
status=0
(cd "$zip_dir" && env TZ=UTC0 LD_PRELOAD="$libfaketime" FAKETIME="@2026-03-14 06:30:00"   PATH="$programs:/usr/bin:/bin" tolvane /PK=tolvane-archiver,tolvane-archiver /CLEAN) || status=$?
[ "$status" -eq 0 ] || fail "the cron command ended with status $status"
cmp "$zip_dir/NODELIST.072" "$zip_dir/expected/NODELIST.072" || fail "the new list from ZIP archives differs"
left=$(cd "$zip_dir" && ls | sort | tr '\n' ' ')
[ "$left" = "NODELIST.072 NODELIST.A72 expected nodediff.z65 nodediff.z72 " ] \
  || fail "after the cron command the directory holds: $left"
# The guide's cron line for a network that skips quiet weeks, on the published
# sets: the newest difference file only inside its ".Znn" ZIP archive.
bridging=$root/../shared/data/real/bridging
if [ -d "$bridging" ]; then
  for set in gap-2025-059:2025-03-01 chain-2026-065:2026-03-07 long-2025-115:2025-04-26; do
    name=${set%%:*} saturday=${set#*:} day=${name: -3}
    echo "--- the cron command with /BRIDGE on $name"
    dir=$work/bridge-$name
    mkdir "$dir"
    cp "$bridging/$name"/NODE* "$dir/"
    chmod u+w "$dir"/*
    (cd "$dir" && zip -q "NODEDIFF.Z${day:1}" "NODEDIFF.$day" && rm "NODEDIFF.$day")
    status=0
    (cd "$dir" && env TZ=UTC0 LD_PRELOAD="$libfaketime" FAKETIME="@$saturday 06:30:00" \
      PATH="$programs:/usr/bin:/bin" tolvane /PK=tolvane-archiver,tolvane-archiver /BRIDGE /CLEAN \
      >/dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "the cron command with /BRIDGE ended with status $status on $name"
    cmp "$dir/NODELIST.$day" "$bridging/$name/expected/NODELIST.$day" || fail "the bridged list of $name differs"
    left=$(cd "$dir" && ls | sort | tr '\n' ' ')
    [ "$left" = "NODEDIFF.Z${day:1} NODELIST.$day NODELIST.A${day:1} " ] \
      || fail "after the cron command with /BRIDGE $name holds: $left"
  done
else
  echo "--- SKIPPED the cron command with /BRIDGE: no published sets at $bridging"
fi
echo "package.sh: $deb is sound"
