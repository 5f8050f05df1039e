#!/bin/bash
# Installs tolvane on Debian from this source tree, the short way: installs
# only what building needs (cmake, make, g++, dpkg-dev, file) and man-db for
# the manual pages, builds the
# programs without the tests (the release preset), makes the Debian package
# with CPack and installs it with apt, which brings arc, unzip and zip along
# as recommended packages. Run it as root, or as a user who may use sudo.
# Remove the tool again with: sudo apt remove tolvane
set -euo pipefail
cd "$(dirname "$0")/.."
# man-db: a minimal Debian has no man command for the manual pages.
bash scripts/deps.sh cmake make g++ dpkg-dev file man-db
cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/release/tolvane_*.deb
cpack --config build/release/CPackConfig.cmake -G DEB -B build/release >/dev/null
debs=(build/release/tolvane_*.deb)
sudo_prefix=()
[ "$(id -u)" -ne 0 ] && sudo_prefix=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -q "./${debs[0]}"
echo
echo "Installed: $(tolvane --version) in $(command -v tolvane), with tolvane-archiver."
echo "Manual pages: man tolvane, man tolvane-archiver, man nodelist-update."
echo "Several networks: one file each in /etc/tolvane/networks.d (examples there), then"
echo "  systemctl enable --now nodelist-update.timer (or a crontab line, see the README)."
