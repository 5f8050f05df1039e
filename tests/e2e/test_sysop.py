"""What a sysop meets in the first week: --help and --version, the line for
an archiver that cannot be run, one log that holds both output streams in
order, and the cron script of doc/examples run on sample sets."""

import os
import shutil
import subprocess
import unittest

from harness import (BAD_CRC, BANNER, FRIDAY, SAMPLE, TEMPORARY, USAGE, WHEN, CronCase, ToolCase, first_line,
                     friday_days, posix_only, same_temporary, week_chain)

# A shell in front of the tool that joins its standard error to its standard
# output, as "command >log 2>&1" in a cron job does.
ONE_LOG = ["/bin/sh", "-c", 'exec "$@" 2>&1', "sh"]
NOT_FOUND = "not found in the current directory or along PATH"


def wrong_checksum(diff, new_list):
    """|diff| with the new list's first line carrying another checksum than
    the one its body has."""
    line = first_line(new_list)
    number = int(line[-7:-2])
    return diff.replace(line, line[:-7] + b"%05d\r\n" % ((number + 1) % 65536))


class HelpAndVersion(ToolCase):
    def test_help_and_version_on_standard_output(self):
        for word, expected in (("--help", USAGE), ("--version", "TOLVANE -- Version 4.00\n")):
            with self.subTest(word=word):
                r = self.run_tool([word], WHEN)
                self.assertEqual((r.status, r.out, r.err), (0, expected, ""))
                self.assertEqual(self.files(), set())

    def test_every_other_spelling_is_a_usage_error(self):
        for args in (["-help"], ["--HELP"], ["-h"], ["/?"], ["--Version"], ["-version"], ["-v"],
                     ["--help", "--version"], ["--help", "/KILL"], ["/KILL", "--version"]):
            with self.subTest(args=args):
                r = self.run_tool(args, WHEN)
                self.assertEqual((r.status, r.out, r.err),
                                 (255, "", BANNER + "tolvane: %s is not a switch: see the usage below\n"
                                  % next(a for a in args if a != "/KILL")
                                  + USAGE))


class OneLog(ToolCase):
    """Both streams into one pipe: every line stands where it was written."""

    def one_week(self):
        days = friday_days(FRIDAY, 1)
        lists, diffs = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0])
        return days, lists, diffs

    def test_abort_after_the_progress_before_it(self):
        days, _, diffs = self.one_week()
        self.write("NODEDIFF.A%02d" % (days[1] % 100), diffs[0])
        r = self.run_tool([], WHEN, path=self.path("nowhere"), launcher=ONE_LOG)
        self.assertEqual(r.status, 2, r)
        self.assertEqual(r.out, BANNER + "Old nodelist: NODELIST.%03d is 1 week old\n" % days[0]
                         + "tolvane: cannot run arc: %s\n" % NOT_FOUND
                         + "ABORT -- No valid edit file found\n\n")

    def test_bad_checksum_after_the_progress_before_it(self):
        days, lists, diffs = self.one_week()
        self.write("NODEDIFF.%03d" % days[1], wrong_checksum(diffs[0], lists[1]))
        r = self.run_tool(["/KILL"], WHEN, launcher=ONE_LOG)
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.out, BANNER + "Old nodelist: NODELIST.%03d is 1 week old\n" % days[0]
                         + "Applying edit file: NODEDIFF.%03d\n" % days[1]
                         + "Writing new nodelist: NODELIST.%03d\n" % days[1] + BAD_CRC)


def sample_set(directory, friday, weeks):
    """A sample set made by the generator: the old list |weeks| Fridays
    before |friday|, the difference files after it, and expected/."""
    subprocess.run([SAMPLE, "--out", directory, "--friday", friday, "--weeks", str(weeks)], check=True,
                   capture_output=True)


@posix_only("a shell script for cron")
class CronScript(CronCase):
    """The example script, as cron runs it: in the sysop's home, with the
    lists in a directory of their own."""

    def setUp(self):
        super().setUp()
        if not SAMPLE:
            self.skipTest("TOLVANE_SAMPLE is not set")

    def test_good_week_is_silent_and_the_next_one_mails_its_entry(self):
        if not shutil.which("arc", path="/usr/bin:/bin"):
            self.skipTest("Debian's arc is not installed")
        sample_set(self.lists, "2026-03-13", 3)
        status, printed = self.run_script("2026-03-14 06:30")
        self.assertEqual((status, printed), (0, ""))
        with open(os.path.join(self.lists, "NODELIST.072"), "rb") as new, \
                open(os.path.join(self.lists, "expected", "NODELIST.072"), "rb") as expected:
            self.assertEqual(new.read(), expected.read())
        # arc names the archive as the tool hands it over: in the temporary
        # folder where it is made.
        first = same_temporary(self.read_log())
        deleted = "".join("Deleting: %s\n" % name for name in (
            "NODEDIFF.072", "NODEDIFF.A72", "NODEDIFF.065", "NODEDIFF.A65", "NODEDIFF.058", "NODEDIFF.A58",
            "NODELIST.051", "NODELIST.A51"))
        self.assertEqual(first, self.entry("2026-03-14 06:30", 0, "Old nodelist: NODELIST.051 is 3 weeks old\n"
                                           "Applying edit file: NODEDIFF.058\nApplying edit file: NODEDIFF.065\n"
                                           "Applying edit file: NODEDIFF.072\nWriting new nodelist: NODELIST.072\n"
                                           "Creating archive: NODELIST.A72\n"
                                           + "Creating new archive: %s/NODELIST.A72\n" % TEMPORARY +
                                           "Adding file:   NODELIST.072   analyzing, crunched, done. (49%)\n"
                                           + deleted))
        self.assertEqual(sorted(os.listdir(self.lists)), ["NODELIST.072", "NODELIST.A72", "expected"])

        # On the Friday the next file is not there yet: logged, not mailed.
        status, printed = self.run_script("2026-03-20 06:30")
        waiting = self.entry("2026-03-20 06:30", 2, "Old nodelist: NODELIST.072 is 1 week old\n"
                             "tolvane: NODEDIFF.079, the difference file of day 079, is not in ., nor its archive: "
                             "it has not come yet (its Friday was 0 days ago)\n"
                             "ABORT -- No valid edit file found\n\n")
        self.assertEqual((status, printed), (2, ""))
        self.assertEqual(same_temporary(self.read_log()), first + waiting)
        # Without /BRIDGE, three days after its Friday it is late: mailed.
        status, printed = self.run_script("2026-03-23 06:30", "/ARCHIVE /CLEAN")
        late = self.entry("2026-03-23 06:30", 2, "Old nodelist: NODELIST.072 is 1 week old\n"
                          "tolvane: NODEDIFF.079, the difference file of day 079, is not in ., nor its archive: "
                          "it has not come yet (its Friday was 3 days ago)\n"
                          "ABORT -- No valid edit file found\n\n", args="/ARCHIVE /CLEAN")
        self.assertEqual(status, 2)
        self.assert_mail(printed, late, "has not come yet", "3 days ago")
        self.assertEqual(same_temporary(self.read_log()), first + waiting + late)

    def test_bad_checksum_mails_its_entry(self):
        sample_set(self.lists, "2026-03-13", 1)
        diff = os.path.join(self.lists, "NODEDIFF.072")
        with open(diff, "rb") as f, open(os.path.join(self.lists, "expected", "NODELIST.072"), "rb") as expected:
            data = wrong_checksum(f.read(), expected.read())
        with open(diff, "wb") as f:
            f.write(data)
        status, printed = self.run_script("2026-03-14 06:30", "/KILL")
        self.assertEqual(status, 1)
        entry = self.entry("2026-03-14 06:30", 1, "Old nodelist: NODELIST.065 is 1 week old\n"
                           "Applying edit file: NODEDIFF.072\nWriting new nodelist: NODELIST.072\n" + BAD_CRC,
                           args="/KILL")
        self.assert_mail(printed, entry, "NODELIST.072", "checksum is bad", "warning", "kept", "delete NODELIST.072")
        self.assertEqual(self.read_log(), entry)

    def test_an_archiver_that_cannot_be_run_is_told_from_a_late_file(self):
        sample_set(self.lists, "2026-03-13", 1)
        os.rename(os.path.join(self.lists, "NODEDIFF.072"), os.path.join(self.lists, "NODEDIFF.A72"))
        status, printed = self.run_script("2026-03-14 06:30", "/PK=nosuch")
        self.assertEqual(status, 2)
        entry = self.entry("2026-03-14 06:30", 2, "Old nodelist: NODELIST.065 is 1 week old\n"
                           "tolvane: cannot run nosuch: %s\n" % NOT_FOUND
                           + "ABORT -- No valid edit file found\n\n", args="/PK=nosuch")
        self.assert_mail(printed, entry, "archiver could not be run", "PATH")
        self.assertEqual(self.read_log(), entry)

    def test_a_list_directory_that_is_not_there(self):
        os.rmdir(self.lists)
        status, printed = self.run_script("2026-03-14 06:30")
        self.assertEqual(status, 3)
        self.assertIn("cannot be entered", printed)
        self.assertIn("=== exit status 3\n", self.read_log())
