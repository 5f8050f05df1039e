"""When a week goes wrong: the reason line that the tool adds to its own
message, and the headline that the cron script of doc/examples mails for it.
Each case runs the real script, which runs the real tool under a fixed
clock; the facts of the reason line (the file, the system's reason, both
first lines) and the words of the headline are checked, not their wording.
/BRIDGE recovers from a stray file and from a difference file that never
came when the week's full list is there in its archive; a daily cron over
three weeks mails only on the days the sysop must act."""

import datetime
import errno
import fcntl
import os
import subprocess
import unittest
import zipfile

import harness
from harness import (BAD_CRC, FRIDAY, LIBFAKETIME, CronCase, archive_name, day_of, first_line,
                     friday_days, have, make_diff, make_list, posix_only, reason_lines, week_chain)

# The clock of most runs: noon on FRIDAY, as the script takes it.
AT = FRIDAY.isoformat() + " 12:00"
OLD_DAY, NEW_DAY = friday_days(FRIDAY, 1)
OLD_LIST = "NODELIST.%03d" % OLD_DAY
NEW_LIST = "NODELIST.%03d" % NEW_DAY
DIFF = "NODEDIFF.%03d" % NEW_DAY
# A stand-in arc: extracts the stored copy ARCHIVE.stored of an archive,
# and fails to pack.
STANDIN_ARC = '[ "$1" = ew ] && cp "$2.stored" "$3" && exit 0\nexit 1\n'


def escaped(line):
    """|line| as a reason line shows it: CR and LF escaped."""
    return line.decode("latin-1").replace("\r", "\\r").replace("\n", "\\n")


@posix_only("the cron script is a shell script")
class WeekCase(CronCase):
    def put(self, name, data, mode=None):
        """Writes |data| into the list directory as |name|."""
        return self.write(os.path.join("lists", name), data, mode)

    def in_lists(self, name):
        return os.path.join(self.lists, name)

    def one_week(self):
        """The old list of a week ago and this Friday's difference file.
        Returns (lists, diffs)."""
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.put(OLD_LIST, lists[0])
        self.put(DIFF, diffs[0])
        return lists, diffs

    def standin_bin(self, program="arc", body=STANDIN_ARC):
        """A directory on PATH with a stand-in |program|; returns the PATH."""
        self.write(os.path.join("bin", program), ("#!/bin/sh\n" + body).encode(), 0o755)
        return self.path("bin") + ":/usr/bin:/bin"

    def reason(self, text, *facts):
        """The one reason line in |text| that holds every text in |facts|."""
        lines = [line for line in reason_lines(text) if all(fact in line for fact in facts)]
        self.assertEqual(len(lines), 1, "no single reason line holds %r:\n%s" % (facts, text))
        return lines[0]


class NothingToDo(WeekCase):
    def test_a_second_run_in_a_good_week_is_up_to_date(self):
        lists, _ = self.one_week()
        self.assertEqual(self.run_script(AT, "/CLEAN"), (0, ""))
        self.assertEqual(sorted(os.listdir(self.lists)), [NEW_LIST])
        # The next days of the week: the old list is gone, the new one there.
        for day in (1, 3, 6):
            when = (FRIDAY + datetime.timedelta(days=day)).isoformat() + " 06:30"
            self.assertEqual(self.run_script(when, "/CLEAN"), (0, ""))
        log = self.read_log()
        self.assertEqual(log.count("=== exit status 2\n"), 3)
        self.assertEqual(len([line for line in reason_lines(log) if NEW_LIST in line and "up to date" in line]), 3)
        with open(self.in_lists(NEW_LIST), "rb") as f:
            self.assertEqual(f.read(), lists[1])

    def test_a_list_too_old_is_named_with_its_age(self):
        eight_weeks = day_of(FRIDAY - datetime.timedelta(weeks=8))
        self.put("NODELIST.%03d" % eight_weeks, week_chain([eight_weeks])[0][0])
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 2)
        self.assertIn("ABORT -- Cannot find an old nodelist less than seven weeks old\n", printed)
        self.reason(printed, "NODELIST.%03d" % eight_weeks, "8 weeks old")
        self.assert_mail(printed, None, "no old list", "newest full list")

    def test_a_late_difference_file_waits_two_days_then_is_mailed(self):
        self.one_week()
        os.remove(self.in_lists(DIFF))
        for day, mailed in ((0, False), (2, False), (3, True)):
            with self.subTest(days_late=day):
                when = (FRIDAY + datetime.timedelta(days=day)).isoformat() + " 06:30"
                status, printed = self.run_script(when, "/CLEAN")
                self.assertEqual(status, 2)
                if mailed:
                    self.reason(printed, DIFF, "not come yet", "3 days ago")
                    self.assert_mail(printed, None, "has not come yet")
                else:
                    self.assertEqual(printed, "")


class UnreadableInputs(WeekCase):
    def test_only_a_zip_archive_names_the_switch_that_reads_it(self):
        self.one_week()
        with open(self.in_lists(DIFF), "rb") as f:
            diff = f.read()
        os.remove(self.in_lists(DIFF))
        with zipfile.ZipFile(self.in_lists(archive_name(DIFF, "Z")), "w") as archive:
            archive.writestr(DIFF, diff)
        status, printed = self.run_script(AT, "/CLEAN", path=self.standin_bin())
        self.assertEqual(status, 2)
        self.reason(printed, DIFF, archive_name(DIFF, "Z"), "ZIP", "/ZIP")
        self.assert_mail(printed, None, "ZIP", "/ZIP")

    def test_a_damaged_archive(self):
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        lists, _ = self.one_week()
        # A larger list, so that the cut archive is cut inside its member.
        lists, diffs = week_chain([OLD_DAY, NEW_DAY], lines=[b",%d,Node_%d,Somewhere,Sysop,-Unpublished-,9600,CM" % (n, n)
                                                             for n in range(400)])
        self.put(OLD_LIST, lists[0])
        self.put(DIFF, diffs[0])
        subprocess.run(["arc", "a", archive_name(DIFF), DIFF], cwd=self.lists, check=True, capture_output=True)
        os.remove(self.in_lists(DIFF))
        # Damaged inside its member (a cut archive gives Debian's arc a cut
        # file and status 0, which the checksum then finds).
        archive = self.in_lists(archive_name(DIFF))
        with open(archive, "r+b") as f:
            f.seek(40)
            f.write(b"damaged" * 8)
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 2)
        self.reason(printed, "arc could not extract", DIFF, archive_name(DIFF), "damaged")
        self.assert_mail(printed, None, "damaged", "fetch it again")
        self.assertFalse(os.path.exists(self.in_lists(DIFF)))


@posix_only("file modes and a user without privileges (setpriv)")
class Unprivileged(WeekCase):
    """The script and the tool as an ordinary user, for whom modes count."""

    def setUp(self):
        super().setUp()
        self.launcher = self.unprivileged_launcher()
        for directory in (self.dir, self.home, self.lists):
            os.chmod(directory, 0o777)

    def run_unprivileged(self, args, path="/usr/bin:/bin", env_extra=None):
        # The clock library is loaded below setpriv only, so its shared state
        # belongs to the unprivileged user.
        env = dict(env_extra or {}, LD_PRELOAD="")
        return self.run_script(AT, args, path=path, env_extra=env,
                               launcher=self.launcher + ["env", "LD_PRELOAD=" + LIBFAKETIME])

    def test_no_home_for_the_log(self):
        if os.path.exists("/nonexistent"):
            self.skipTest("SKIPPED: /nonexistent exists on this machine")
        self.one_week()
        env = {"HOME": "/nonexistent"}
        # A user whose home cannot be made, as a system user's often is.
        self.assertEqual(self.run_unprivileged("/CLEAN", env_extra=env), (0, ""))
        os.remove(self.in_lists(NEW_LIST))
        status, printed = self.run_unprivileged("/CLEAN", env_extra=env)
        self.assertEqual(status, 2)
        headline = printed[:printed.index("\n\n")]
        self.assertTrue("system log" in headline or "not logged" in headline, printed)
        # Nothing is made under a home that is not there.
        self.assertIn("HOME is not a real directory", headline)
        self.assertFalse(os.path.exists("/nonexistent"))


    def test_a_leftover_of_another_user_is_named_with_its_removal(self):
        # A run by hand as root, stopped while packing, left a folder that
        # the job's user can never remove.
        self.one_week()
        left = self.in_lists(".tolvane-Ab12Cd")
        os.makedirs(left, mode=0o755)
        self.write(os.path.join("lists", ".tolvane-Ab12Cd", "NODELIST.A79"), b"half an archive")
        status, printed = self.run_unprivileged("/CLEAN")
        self.assertEqual(status, 0, printed)
        self.assertTrue(os.path.isdir(left))
        self.assert_mail(printed, None, left, "sudo rm -r '%s'" % left, "cannot remove", "root")

    def test_a_difference_file_that_may_not_be_read(self):
        self.one_week()
        os.chmod(self.in_lists(DIFF), 0)
        status, printed = self.run_unprivileged("/CLEAN")
        self.assertEqual(status, 2)
        self.reason(printed, "cannot read", DIFF, "Permission denied")
        self.assert_mail(printed, None, "Permission denied")

    def test_a_read_only_directory_for_the_extracted_file(self):
        self.one_week()
        with open(self.in_lists(DIFF), "rb") as f:
            self.put(archive_name(DIFF) + ".stored", f.read())
        os.rename(self.in_lists(DIFF), self.in_lists(archive_name(DIFF)))
        os.chmod(self.lists, 0o555)
        status, printed = self.run_unprivileged("/CLEAN", path=self.standin_bin())
        self.assertEqual(status, 2)
        self.reason(printed, "cannot extract", DIFF, "Permission denied")
        self.assert_mail(printed, None, "Permission denied")


@posix_only("a small tmpfs, mounted by root")
class FullDisk(WeekCase):
    def setUp(self):
        super().setUp()
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", self.lists], capture_output=True)
        if done.returncode != 0:
            self.skipTest("SKIPPED: cannot mount a small tmpfs here (%s)" % done.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.lists], capture_output=True)

    def fill(self):
        """Fills the list directory's disk to its last byte."""
        with open(self.in_lists("filler"), "wb", buffering=0) as f:
            while True:
                try:
                    f.write(b"\0" * 4096)
                except OSError as error:
                    self.assertEqual(error.errno, errno.ENOSPC)
                    break
            try:
                while True:
                    f.write(b"\0")
            except OSError:
                pass

    def test_extraction_on_a_full_disk(self):
        self.one_week()
        with open(self.in_lists(DIFF), "rb") as f:
            self.write(os.path.join("bin", archive_name(DIFF) + ".stored"), f.read())
        os.rename(self.in_lists(DIFF), self.in_lists(archive_name(DIFF)))
        path = self.standin_bin(body='[ "$1" = ew ] && cp "%s/$(basename "$2").stored" "$3" && exit 0\nexit 1\n'
                                % self.path("bin"))
        self.fill()
        status, printed = self.run_script(AT, "/CLEAN", path=path)
        self.assertEqual(status, 2)
        self.reason(printed, "cannot extract", DIFF, "No space left on device")
        self.assert_mail(printed, None, "disk is full")

    def test_new_list_on_a_full_disk(self):
        self.one_week()
        self.fill()
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 3)
        self.assertIn("ABORT -- Unable to write new node list.\n", printed)
        self.reason(printed, "cannot write", "NODELIST.$$$", "No space left on device")
        self.assert_mail(printed, None, "disk is full")
        self.assertTrue(os.path.exists(self.in_lists(OLD_LIST)))


class FirstLines(WeekCase):
    def test_a_difference_file_made_from_another_list(self):
        lists, _ = self.one_week()
        other = make_list(b";A Another Nodelist for day %03d" % OLD_DAY, [b",1,Elsewhere"])
        self.put(DIFF, make_diff(other, first_line(lists[1]), [b"C1"]))
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 3)
        self.assertIn("ABORT -- Either %s or %s has been corrupted\n" % (OLD_LIST, DIFF), printed)
        line = self.reason(printed, DIFF, OLD_LIST, escaped(first_line(other)), escaped(first_line(lists[0])))
        self.assertNotIn("re-issued", line)
        self.assert_mail(printed, None, "does not belong")

    def test_a_re_issued_list(self):
        lists, diffs = self.one_week()
        # The network published the list of that day once more, one line
        # changed: the same title, another checksum.
        edition = lists[0].replace(b"First_Node", b"First_Node_Again")
        edition = make_list(first_line(edition)[:-10], harness.body_lines(edition))
        self.assertNotEqual(first_line(edition), first_line(lists[0]))
        self.put(OLD_LIST, edition)
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 3)
        self.reason(printed, "re-issued", DIFF, OLD_LIST, escaped(first_line(edition)), escaped(first_line(lists[0])))
        self.assert_mail(printed, None, "re-issued")

    def test_a_re_issued_list_after_a_quiet_week_under_bridge(self):
        days = friday_days(FRIDAY, 2)
        lists, diffs = week_chain([days[0], days[2]])
        edition = make_list(first_line(lists[0])[:-10], harness.body_lines(lists[0])[1:])
        self.put("NODELIST.%03d" % days[0], edition)
        self.put("NODEDIFF.%03d" % days[2], diffs[0])
        status, printed = self.run_script(AT, "/BRIDGE /CLEAN")
        self.assertEqual(status, 2)
        self.reason(printed, "re-issued", "NODEDIFF.%03d" % days[2], "passed over")
        self.assert_mail(printed, None, "re-issued")


class Bridge(WeekCase):
    def test_a_stray_file_is_passed_over_and_the_chain_goes_on(self):
        days = friday_days(FRIDAY, 4)
        lists, diffs = week_chain([days[0], days[4]])
        stray_lists, stray_diffs = week_chain([days[2], days[3]], lines=[b",7,Stray_Node", b",8,Other_Node"])
        self.put("NODELIST.%03d" % days[0], lists[0])
        self.put("NODEDIFF.%03d" % days[3], stray_diffs[0])
        self.put("NODEDIFF.%03d" % days[4], diffs[0])
        self.assertEqual(self.run_script(AT, "/BRIDGE /CLEAN"), (0, ""))
        with open(self.in_lists("NODELIST.%03d" % days[4]), "rb") as f:
            self.assertEqual(f.read(), lists[1])
        log = self.read_log()
        self.assertIn("Bridging days without a difference file: %03d, %03d, %03d\n" % tuple(days[1:4]), log)
        self.reason(log, "NODEDIFF.%03d" % days[3], "passed over", escaped(first_line(stray_lists[0])))
        # The stray file stays; the chain's own files went with /CLEAN.
        self.assertEqual(sorted(os.listdir(self.lists)), ["NODEDIFF.%03d" % days[3], "NODELIST.%03d" % days[4]])

    def full_list_in_archive(self, full):
        """The newest Friday's full list only in its archive, which the
        stand-in arc extracts."""
        self.put(archive_name(NEW_LIST), b"stand-in archive")
        self.put(archive_name(NEW_LIST) + ".stored", full)
        return self.standin_bin()

    def test_full_list_from_its_archive_when_no_difference_file_came(self):
        lists, _ = self.one_week()
        os.remove(self.in_lists(DIFF))
        path = self.full_list_in_archive(lists[1])
        status, printed = self.run_script(AT, "/CLEAN", path=path)
        self.assertEqual(status, 2, printed)
        self.assertFalse(os.path.exists(self.in_lists(NEW_LIST)))
        self.assertEqual(self.run_script(AT, "/BRIDGE /CLEAN", path=path), (0, ""))
        with open(self.in_lists(NEW_LIST), "rb") as f:
            self.assertEqual(f.read(), lists[1])
        self.assertIn("Full nodelist: %s\n" % NEW_LIST, self.read_log())
        # The old list went with /CLEAN; the archive stays.
        self.assertFalse(os.path.exists(self.in_lists(OLD_LIST)))
        self.assertTrue(os.path.exists(self.in_lists(archive_name(NEW_LIST))))

    def test_full_list_from_its_archive_with_no_old_list(self):
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        path = self.full_list_in_archive(lists[1])
        self.assertEqual(self.run_script(AT, "/BRIDGE /CLEAN", path=path), (0, ""))
        with open(self.in_lists(NEW_LIST), "rb") as f:
            self.assertEqual(f.read(), lists[1])

    def test_a_list_re_issued_after_the_friday_run(self):
        """The archive of the list in place, written after it, holds another
        edition: a good one is taken silently and logged, a bad one is
        mailed and the list stays."""
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        title = first_line(lists[1])[:-len(b" : 00000\r\n")]
        body = harness.body_lines(lists[1]) + [b",9,Added_Node,Testville_OH,D_Sysop,1-555-000-0009,9600,XA"]
        archive = archive_name(NEW_LIST)
        for good in (True, False):
            with self.subTest(good=good):
                edition = make_list(title, body, crc=None if good else 1) + b"\x1a"
                self.put(NEW_LIST, lists[1])
                path = self.full_list_in_archive(edition)
                written = os.stat(self.in_lists(NEW_LIST)).st_mtime
                os.utime(self.in_lists(archive), (written, written + 3600))
                status, printed = self.run_script(AT, "/BRIDGE /CLEAN", path=path)
                log = self.read_log()
                with open(self.in_lists(NEW_LIST), "rb") as f:
                    self.assertEqual(f.read(), edition if good else lists[1])
                if good:
                    self.assertEqual((status, printed), (0, ""))
                    self.assertIn("Re-issued nodelist: %s\n" % NEW_LIST, log)
                    self.reason(log, archive, NEW_LIST, "good checksum", "replaced the list in place")
                else:
                    self.assertEqual(status, 2)
                    self.reason(printed, archive, NEW_LIST, "bad checksum", "not taken")
                    self.assert_mail(printed, None, "re-issued", "checksum is bad", "not taken",
                                     "sound copy of its archive")
                    self.assertNotIn("up to date", printed.partition("(the log is")[0])
        # An archive that cannot be unpacked is mailed too; the list stays.
        self.put(NEW_LIST, lists[1])
        os.utime(self.in_lists(archive), (written, written + 3600))
        status, printed = self.run_script(AT, "/BRIDGE /CLEAN", path=self.standin_bin(body="exit 1\n"))
        self.assertEqual(status, 2)
        self.reason(printed, archive, NEW_LIST, "could not be extracted (status 1)")
        self.assert_mail(printed, None, "newer archive", "could not be unpacked", "list in place stays")
        with open(self.in_lists(NEW_LIST), "rb") as f:
            self.assertEqual(f.read(), lists[1])

    def test_full_list_with_a_bad_checksum_is_not_kept(self):
        lists, _ = self.one_week()
        os.remove(self.in_lists(DIFF))
        path = self.full_list_in_archive(lists[1].replace(b"Third_Node", b"Third_Nodf"))
        status, printed = self.run_script(AT, "/BRIDGE /CLEAN", path=path)
        self.assertEqual(status, 1)
        self.assertIn(BAD_CRC, printed)
        self.reason(printed, NEW_LIST, "bad checksum")
        self.assertFalse(os.path.exists(self.in_lists(NEW_LIST)))
        self.assertTrue(os.path.exists(self.in_lists(OLD_LIST)))
        self.assertTrue(os.path.exists(self.in_lists(archive_name(NEW_LIST))))
        self.assert_mail(printed, None, "full list", "not kept")


class BadChecksum(WeekCase):
    def test_a_bad_list_as_next_week_s_old_list_is_named(self):
        days = friday_days(FRIDAY, 2)
        lists, diffs = week_chain(days)
        self.put("NODELIST.%03d" % days[0], lists[0])
        # Cut short: the last command is missing, so lines are missing too.
        cut = diffs[0][:diffs[0].rindex(b"C")]
        self.put("NODEDIFF.%03d" % days[1], cut)
        last_week = (FRIDAY - datetime.timedelta(weeks=1)).isoformat() + " 12:00"
        status, printed = self.run_script(last_week, "/CLEAN")
        self.assertEqual(status, 1)
        self.assert_mail(printed, None, "checksum is bad", "NODELIST.%03d" % days[1], "kept")
        self.put("NODEDIFF.%03d" % days[2], diffs[1])
        status, printed = self.run_script(AT, "/CLEAN")
        # The short list ends the run, or gives a bad checksum again.
        self.assertIn(status, (1, 3), printed)
        self.reason(printed, "NODELIST.%03d" % days[1], "warning line of a bad checksum", "delete")
        self.assert_mail(printed, None, "bad list of an earlier run", "delete")


class Others(WeekCase):
    def test_a_failed_pack_is_mailed_although_the_list_is_sound(self):
        lists, _ = self.one_week()
        status, printed = self.run_script(AT, "/ARCHIVE /CLEAN", path=self.standin_bin())
        self.assertEqual(status, 0)
        self.assertIn("Error creating archive -- Processing continues\n", printed)
        self.assert_mail(printed, None, "packing it failed", NEW_LIST)
        with open(self.in_lists(NEW_LIST), "rb") as f:
            self.assertEqual(f.read(), lists[1])

    def test_a_companion_line(self):
        self.one_week()
        os.remove(self.in_lists(DIFF))
        with zipfile.ZipFile(self.in_lists(archive_name(DIFF, "Z")), "w") as archive:
            archive.writestr("OTHER.TXT", b"not the file")
        os.makedirs(self.path("bin"))
        os.symlink(os.path.abspath(harness.os.environ["TOLVANE_ARCHIVER"]), self.path("bin/tolvane-archiver"))
        status, printed = self.run_script(AT, "/PK=tolvane-archiver /CLEAN", path=self.path("bin") + ":/usr/bin:/bin")
        self.assertEqual(status, 2)
        self.assertTrue(any(line.startswith("tolvane-archiver: ") for line in reason_lines(printed)), printed)
        self.assert_mail(printed, None, "tolvane-archiver")

    def test_another_run_busy(self):
        self.one_week()
        # Another run holds the lock file of the directory.
        held = os.open(self.in_lists("TOLVANE.LCK"), os.O_RDWR | os.O_CREAT, 0o644)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, printed = self.run_script(AT, "/CLEAN")
        self.assertEqual(status, 4)
        self.assert_mail(printed, None, "another run")

class TrueHeadlines(WeekCase):
    """Headlines that once misled: each now says what happened."""

    def test_a_full_disk_while_packing_says_so(self):
        # A list large enough that its archive needs more than the last
        # page of a full disk.
        lists, diffs = week_chain([OLD_DAY, NEW_DAY], [b",%d,Node_%d,Testville_OH,Sysop_%d,-Unpublished-,9600,XA"
                                                       % (n, n, n) for n in range(1, 3000)])
        self.put(OLD_LIST, lists[0])
        self.put(DIFF, diffs[0])
        full = self.in_lists("FULL")
        os.makedirs(full)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full], capture_output=True)
        if done.returncode != 0:
            self.skipTest("SKIPPED: cannot mount a small tmpfs here (%s)" % done.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", full], capture_output=True)
        filler = os.open(os.path.join(full, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            for size in (4096, 1):
                try:
                    while True:
                        os.write(filler, b"\0" * size)
                except OSError as error:
                    self.assertEqual(error.errno, errno.ENOSPC)
        finally:
            os.close(filler)
        if not have("arc"):
            self.skipTest("SKIPPED: arc is not installed")
        status, printed = self.run_script(AT, "/ARCHIVE=FULL\\ /CLEAN")
        self.assertEqual(status, 0, printed)
        self.reason(printed, "not made", "No space left on device")
        self.assert_mail(printed, None, "disk is full", "make room", NEW_LIST)
        self.assertNotIn("mend the packer", printed[:printed.index("\n(")].lower())

    def test_a_bad_list_packed_for_downlinks_says_its_archive_holds_it(self):
        if not have("arc"):
            self.skipTest("SKIPPED: arc is not installed")
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.put(OLD_LIST, lists[0])
        self.put(DIFF, diffs[0].replace(b"W1", b"W9"))
        status, printed = self.run_script(AT, "/ARCHIVE /CLEAN")
        self.assertEqual(status, 1, printed)
        self.assertTrue(os.path.exists(self.in_lists(archive_name(NEW_LIST))))
        self.assert_mail(printed, None, "checksum is bad", "archive %s holds this suspect list" % archive_name(NEW_LIST))

    def test_the_up_to_date_day_s_log_explains_its_abort_line(self):
        self.one_week()
        self.assertEqual(self.run_script(AT, "/BRIDGE /CLEAN"), (0, ""))
        self.assertEqual(self.run_script(AT, "/BRIDGE /CLEAN"), (0, ""))
        log = self.read_log()
        abort = "ABORT -- Cannot find an old nodelist less than 27 weeks old\n"
        self.assertIn(abort, log)
        after = log[log.index(abort) + len(abort):]
        self.assertIn("the ABORT line above is how tolvane ends a run that finds nothing to do: the list is up to date",
                      after.split("=== exit status")[0])

    def test_what_a_file_holds_never_chooses_the_headline(self):
        # A stray difference file whose first line quotes the reasons that
        # once silenced the mail or called the disk full, and an escape.
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        self.put(OLD_LIST, lists[0])
        self.put(DIFF, b"NODELIST.001 is already the list of the newest Friday: the list is up to date, nothing to do"
                 b" No space left on device \x1b[2J\r\nD1\r\nA1\r\n;A x : 00000\r\nC4\r\n")
        status, printed = self.run_script(AT, "/BRIDGE /CLEAN")
        self.assertEqual(status, 3, printed)
        self.assert_mail(printed, None, "does not belong")
        headline = printed[:printed.index("\n(")].lower()
        self.assertNotIn("disk is full", headline)
        self.assertNotIn("\x1b", printed)
        self.assertNotIn("\x1b", self.read_log())


class DailyCron(WeekCase):
    """Three weeks of a daily run at 06:30 under /BRIDGE /CLEAN. The first
    week's file comes on its Friday; the second week is quiet; the third
    week's file comes damaged on its Friday, is replaced by a sound copy on
    the Saturday after the run, and the run of Sunday mends the list."""

    def test_mails_only_on_the_days_the_sysop_must_act(self):
        fridays = [FRIDAY - datetime.timedelta(weeks=w) for w in (3, 2, 1, 0)]
        days = [day_of(f) for f in fridays]
        lists, diffs = week_chain([days[0], days[1], days[3]])
        self.put("NODELIST.%03d" % days[0], lists[0])
        damaged = diffs[1][:diffs[1].rindex(b"C")]
        mailed = []
        day = fridays[1] - datetime.timedelta(days=1)
        while day <= FRIDAY + datetime.timedelta(days=3):
            if day == fridays[1]:
                self.put("NODEDIFF.%03d" % days[1], diffs[0])
            if day == fridays[3]:
                self.put("NODEDIFF.%03d" % days[3], damaged)
            status, printed = self.run_script(day.isoformat() + " 06:30", "/BRIDGE /CLEAN")
            if printed:
                mailed.append((day, status, printed.splitlines()[0]))
            if day == fridays[3] + datetime.timedelta(days=1):
                self.put("NODEDIFF.%03d" % days[3], diffs[1])
            day += datetime.timedelta(days=1)
        self.assertEqual([(d, s) for d, s, _ in mailed], [(fridays[3], 1), (fridays[3] + datetime.timedelta(days=1), 1)],
                         mailed)
        for _, _, headline in mailed:
            self.assertIn("checksum is bad", headline)
        with open(self.in_lists("NODELIST.%03d" % days[3]), "rb") as f:
            self.assertEqual(f.read(), lists[2])
        self.assertEqual(sorted(os.listdir(self.lists)), ["NODELIST.%03d" % days[3]])


if __name__ == "__main__":
    unittest.main()
