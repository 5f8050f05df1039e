"""Representative runs under valgrind's memcheck: no invalid read or write, no
use of unset memory, no leak. The clock library is preloaded into the tool
under valgrind as in every other case. Registered for builds without
sanitizers only, which valgrind cannot run."""

import os
import re
import shutil
import subprocess
import unittest
import zipfile

from harness import (BAD_CRC, BANNER, FRIDAY, SAMPLE, WHEN, ToolCase, archive_name, friday_days, make_diff, make_list,
                     week_chain)

VALGRIND = os.environ.get("TOLVANE_VALGRIND") or shutil.which("valgrind")
OLD_DAY, NEW_DAY = friday_days(FRIDAY, 1)
SHM = "/dev/shm"
FAKETIME_SHM = re.compile(r"^(?:faketime_shm_|sem\.faketime_sem_)(\d+)$")


def faketime_leftovers():
    """The clock library's shared-memory names whose process is gone. Under
    valgrind the library does not remove them when the tool ends."""
    if not os.path.isdir(SHM):
        return []
    found = []
    for name in os.listdir(SHM):
        match = FAKETIME_SHM.match(name)
        if match and not os.path.exists("/proc/" + match.group(1)):
            found.append(os.path.join(SHM, name))
    return found


class Memcheck(ToolCase):
    def setUp(self):
        super().setUp()
        if not VALGRIND:
            self.skipTest("valgrind is missing: install Debian's valgrind package")

    def run_checked(self, args):
        """Runs the tool under memcheck; any error makes valgrind end the
        process with status 99 and write its report to standard error."""
        before = set(faketime_leftovers())
        memcheck = [VALGRIND, "-q", "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite,indirect,possible", "--trace-children=no"]
        try:
            r = self.run_tool(args, WHEN, launcher=memcheck)
        finally:
            for name in set(faketime_leftovers()) - before:
                try:
                    os.remove(name)
                except OSError:
                    pass
        self.assertNotEqual(r.status, 99, r)
        return r

    def test_six_generated_weeks_packed_and_cleaned(self):
        if not SAMPLE:
            self.skipTest("TOLVANE_SAMPLE is not set")
        subprocess.run([SAMPLE, "--out", self.dir, "--friday", FRIDAY.isoformat(), "--weeks", "6",
                        "--size", "150000", "--seed", "11"], check=True, stdout=subprocess.DEVNULL)
        self.logging_archiver("arc", action='echo packed > "$2"')
        r = self.run_checked(["/ARCHIVE", "/CLEAN"])
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, BANNER)
        with open(self.path("expected/NODELIST.%03d" % NEW_DAY), "rb") as f:
            self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), f.read())
        self.assertIn("[aw]", self.log_of("arc"))

    def test_extracted_with_pk_programs_and_killed(self):
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.write("NODELIST.%03d" % OLD_DAY, lists[0])
        self.write(archive_name("NODEDIFF.%03d" % NEW_DAY), b"stand-in archive")
        self.write("stored.diff", diffs[0])
        self.logging_archiver("PKXARC", action='cp stored.diff "$3/$4"')
        r = self.run_checked(["/PK", "/KILL"])
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, BANNER)
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1])
        self.assertFalse(self.exists("NODEDIFF.%03d" % NEW_DAY))

    def test_bad_checksum(self):
        old = make_list(b";A old", [b"a" * 300, b"b"]) + b"\x1a"
        self.write("NODELIST.%03d" % OLD_DAY, old)
        self.write("NODEDIFF.%03d" % NEW_DAY, make_diff(old, b";A new : 11111\r\n", [b"C3"]))
        r = self.run_checked([])
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.err, BANNER + BAD_CRC)

    def test_abort_on_a_command_error(self):
        old = make_list(b";A old", [b"a", b"b"]) + b"\x1a"
        self.write("NODELIST.%03d" % OLD_DAY, old)
        self.write("NODEDIFF.%03d" % NEW_DAY, make_diff(old, b";A new : 00000\r\n", [b"C1", b"x" * 400]))
        r = self.run_checked(["/KILL"])
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + 'ABORT -- Edit command error "%s" in NODEDIFF.%03d\n\n' % ("x" * 255, NEW_DAY),
                           "NODEDIFF.%03d holds a line where an edit command is due" % NEW_DAY)


ARCHIVER = os.environ.get("TOLVANE_ARCHIVER", "")
MEMBER = b"".join(b";A line %d\r\n" % i for i in range(5000)) + b"\x1a"


class CompanionMemcheck(ToolCase):
    """The companion archiver under memcheck: extractions that stream a
    member, refusals, and packing. unzip and arc themselves are not traced."""

    def setUp(self):
        super().setUp()
        if not VALGRIND:
            self.skipTest("valgrind is missing: install Debian's valgrind package")
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        if not (shutil.which("unzip") and shutil.which("arc")):
            self.fail("Debian's unzip and arc are missing: apt-get install unzip arc")

    def run_checked(self, args):
        memcheck = [VALGRIND, "-q", "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite,indirect,possible", "--trace-children=no"]
        done = subprocess.run(memcheck + [ARCHIVER] + args, cwd=self.dir, capture_output=True, timeout=300,
                              env=dict(os.environ, PATH="/usr/bin:/bin"))
        self.assertNotEqual(done.returncode, 99, done.stderr.decode("latin-1"))
        return done.returncode, done.stderr.decode("latin-1")

    def test_zip_extractions_and_refusals(self):
        with zipfile.ZipFile(self.path("NODEDIFF.Z79"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("readme.txt", b"x")
            z.writestr("week/NodeDiff.079", MEMBER * 40)
            z.writestr("NODEDIFF.080", b"a")
            z.writestr("old/nodediff.080", b"b")
        status, err = self.run_checked(["/r", "NODEDIFF.A79", "", "NODEDIFF.079"])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read("NODEDIFF.079"), MEMBER * 40)
        status, err = self.run_checked(["/r", "NODEDIFF.A79", "", "NODEDIFF.080"])
        self.assertEqual(status, 1)
        self.assertIn("more than once", err)
        status, err = self.run_checked(["/r", "NODEDIFF.A79", "", "NODEDIFF.081"])
        self.assertEqual(status, 1)
        self.assertIn("is not in", err)

    def test_arc_extraction_and_packing(self):
        self.write("NODELIST.079", MEMBER)
        status, err = self.run_checked(["oc a", "NODELIST.A79", "NODELIST.079"])
        self.assertEqual((status, err), (0, ""))
        os.remove(self.path("NODELIST.079"))
        status, err = self.run_checked(["/r", "NODELIST.A79", "", "NODELIST.079"])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read("NODELIST.079"), MEMBER)


if __name__ == "__main__":
    unittest.main()
