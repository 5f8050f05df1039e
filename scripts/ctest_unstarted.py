#!/usr/bin/env python3
"""Runs ctest with the given arguments, then runs once more each test that
failed without writing anything at all: a test program that the emulator
(wine, under load) never started. A test program that ran writes at least
GoogleTest's first line, so any other failure is a real one and is never
run again. Ends with 0 only when every test passed, at the first try or
(not started) at the second.

  python3 scripts/ctest_unstarted.py --preset windows --exclude-regex '^e2e\\.'
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def failed_tests(report):
    """(name, output) of each test that failed in the JUnit |report|; one
    that passed or was skipped ("notrun", "disabled") is no failure."""
    found = []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.get("status") != "fail":
            continue
        output = case.findtext("system-out") or ""
        found.append((case.get("name"), output))
    return found


def main(arguments):
    with tempfile.TemporaryDirectory(prefix="tolvane-ctest-") as work:
        report = os.path.join(work, "first.xml")
        first = subprocess.run(["ctest"] + arguments + ["--output-junit", report])
        if first.returncode == 0:
            return 0
        if not os.path.exists(report):
            print("ctest_unstarted: ctest wrote no report; nothing is run again", file=sys.stderr)
            return first.returncode
        failed = failed_tests(report)
        real = [name for name, output in failed if output.strip()]
        unstarted = [name for name, output in failed if not output.strip()]
        if real or not unstarted:
            print("ctest_unstarted: %d test(s) failed having run: %s" % (len(real), ", ".join(real)), file=sys.stderr)
            return first.returncode or 1
        print("ctest_unstarted: %d test(s) wrote nothing at all (never started); running them once more: %s"
              % (len(unstarted), ", ".join(unstarted)), file=sys.stderr)
        pattern = "^(" + "|".join(re.escape(name) for name in unstarted) + ")$"
        again = subprocess.run(["ctest"] + arguments + ["--tests-regex", pattern])
        return again.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
