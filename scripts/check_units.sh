#!/bin/bash
# Checks the package's systemd service and timer with systemd-analyze
# verify, the service's program pointed at the script in this tree (the
# units name /usr/bin/nodelist-update, which the package installs), and
# the logrotate file with logrotate -d. Says SKIPPED, and ends with 77,
# where systemd-analyze is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIPPED: systemd-analyze is not installed"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp packaging/systemd/nodelist-update.service packaging/systemd/nodelist-update.timer "$work/"
grep -qx 'ExecStart=/usr/bin/nodelist-update' "$work/nodelist-update.service" \
  || { echo "check_units.sh: the service does not run /usr/bin/nodelist-update"; exit 1; }
sed -i "s|^ExecStart=.*|ExecStart=$PWD/doc/examples/nodelist-update|" "$work/nodelist-update.service"
# The manual pages are those of the package, not of this machine.
systemd-analyze verify --man=no "$work/nodelist-update.service" "$work/nodelist-update.timer"
grep -qx 'ConditionPathExistsGlob=/etc/tolvane/networks.d/\*.conf' "$work/nodelist-update.service" \
  || { echo "check_units.sh: the service would run without a configured network"; exit 1; }
if command -v logrotate >/dev/null; then
  logrotate -d -s "$work/state" packaging/logrotate 2>"$work/logrotate.out" \
    || { cat "$work/logrotate.out"; echo "check_units.sh: logrotate refuses packaging/logrotate"; exit 1; }
  ! grep -qi 'error' "$work/logrotate.out" || { cat "$work/logrotate.out"; exit 1; }
else
  echo "SKIPPED the logrotate check: logrotate is not installed"
fi
echo "check_units.sh: the units and the logrotate file are sound"
