#!/bin/bash
# Installs the Debian packages named as arguments, or by default what building
# and testing the tool needs, where they are missing. A name may carry an
# architecture (libc6:armhf).
set -euo pipefail
# scripts/test.sh installs everything once and says so here.
if [ -n "${TOLVANE_DEPS_DONE:-}" ]; then
  exit 0
fi
packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev python3 faketime arc valgrind time groff-base man-db dpkg-dev lintian unzip zip strace util-linux fiu-utils)
if (($#)); then
  packages=("$@")
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_prefix=()
  [ "$(id -u)" -ne 0 ] && sudo_prefix=(sudo)
  # A package of another architecture (libc6:armhf) is installed beside the
  # machine's own (multiarch): dpkg is told of that architecture first.
  for package in "${missing[@]}"; do
    [[ "$package" == *:* ]] || continue
    arch=${package##*:}
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo_prefix[@]}" dpkg --add-architecture "$arch"
  done
  "${sudo_prefix[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
