#!/bin/bash
# The tool on other processors, built with Debian's cross compilers and run
# under qemu-user (cmake/qemu-run.sh), as the Windows build runs under wine:
#   1. armhf (32-bit ARM, as on a Raspberry Pi) and s390x (64-bit,
#      big-endian): the unit tests, the calendar in every zone and the
#      end-to-end cases, the published sets among them where
#      ../shared/data/real is there;
#   2. the Debian packages for armhf and arm64, built, checked with lintian,
#      unpacked and run on sample sets under qemu-user (scripts/package.sh);
#      so the arm64 programs are built and run too (the preset arm64 builds
#      and runs its tests as the other two do, by hand: it is left out here
#      for the time it takes).
# Every build treats a warning as an error. Exits non-zero on the first
# failure; prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

# The cross compilers, the emulator, GoogleTest's sources (built with each
# cross compiler), and for the packages' dependencies the C libraries of
# armhf and arm64 beside this machine's own (multiarch).
bash scripts/deps.sh
bash scripts/deps.sh g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user googletest \
  libc6:armhf libc6:arm64 binutils

started=$SECONDS
step_start=$SECONDS
took() {
  echo "--- $1 took $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

for arch in armhf s390x; do
  echo "=== $arch (qemu-user) ==="
  cmake --preset "$arch"
  cmake --build --preset "$arch"
  took "building $arch"
  ctest --preset "$arch"
  took "testing $arch"
done
for arch in armhf arm64; do
  bash scripts/package.sh "$arch"
  took "the $arch package"
done
echo "foreign.sh: the foreign stage took $((SECONDS - started)) s"
