#!/bin/bash
# Runs a Linux program built for another processor under qemu-user: the
# emulator of the armhf, arm64 and s390x presets.
#   qemu-run.sh TRIPLE PROGRAM [ARGUMENT...]
# TRIPLE is the cross compiler's (arm-linux-gnueabihf, aarch64-linux-gnu,
# s390x-linux-gnu). qemu answers the program's clock calls with the host's
# own, so a clock set with libfaketime (LD_PRELOAD, FAKETIME) for qemu holds
# for the program too. A statically linked program keeps the whole
# environment, which it hands on to the programs it runs. A dynamically
# linked one finds its libraries in Debian's cross packages under
# /usr/TRIPLE and does not get LD_PRELOAD, which names a library of the
# host that its loader would refuse with a message.
set -uo pipefail
triple=$1
program=$2
shift 2
case "$triple" in
  arm-linux-gnueabihf) cpu=arm ;;
  aarch64-linux-gnu) cpu=aarch64 ;;
  s390x-linux-gnu) cpu=s390x ;;
  *) echo "qemu-run.sh: no emulator for $triple" >&2; exit 125 ;;
esac
# The library prefix is given only where a loader needs it: under -L, qemu
# also shows the prefix's own root when the program lists "/", so a static
# program would not find /tmp by listing the root.
options=()
# The name of the program's loader stands near the start of the file of a
# dynamically linked one. Programs are named by their full paths: a case
# may run the program with a PATH of its own, which it hands on unchanged.
if /usr/bin/head -c 4096 "$program" | /usr/bin/grep -aq '/lib.*/ld'; then
  options+=(-L "/usr/$triple" -U LD_PRELOAD)
fi
exec "/usr/bin/qemu-$cpu" "${options[@]}" "$program" "$@"
