#!/bin/bash
# Prints the path of the clock-setting library that Debian's faketime package
# preloads, the first in byte order where several are installed. Ends with
# status 1, and says so on standard error, when there is none.
set -euo pipefail
shopt -s nullglob
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 \
                 /usr/local/lib/faketime/libfaketime.so.1; do
  echo "$candidate"
  exit 0
done
echo "libfaketime is missing: install Debian's faketime package" >&2
exit 1
