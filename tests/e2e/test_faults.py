"""Faults around the run: inputs that cannot be read or vanish, a new list
that cannot be written, archivers that are missing or fail. Each ends with
its status and message, and no input is deleted, /KILL and /CLEAN or not."""

import errno
import os
import subprocess
import unittest

import harness
from harness import (BAD_CRC, BANNER, FRIDAY, UNFINISHED, fault_launcher, WARNING_LINE, WHEN, ToolCase, archive_name, body_lines,
                     first_line, friday_days, posix_only, week_chain, WINDOWS)

DAYS = friday_days(FRIDAY, 2)
OLD_DAY, NEW_DAY = DAYS[1], DAYS[2]

NO_OLD_LIST = BANNER + "ABORT -- Cannot find an old nodelist less than seven weeks old\n\n"
NO_EDIT_FILE = BANNER + "ABORT -- No valid edit file found\n\n"
CANNOT_CREATE = BANNER + "ABORT -- Unable to create new node list.\n\n"
CANNOT_WRITE = BANNER + "ABORT -- Unable to write new node list.\n\n"



class FaultCase(ToolCase):
    def snapshot(self):
        """Every file below the directory with its bytes (symbolic links by
        their target)."""
        found = {}
        for root, dirs, names in os.walk(self.dir):
            for name in names + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
                full = os.path.join(root, name)
                rel = os.path.relpath(full, self.dir)
                if os.path.islink(full):
                    found[rel] = b"-> " + os.readlink(full).encode()
                elif os.access(full, os.R_OK) or os.geteuid() == 0:
                    with open(full, "rb") as f:
                        found[rel] = f.read()
                else:
                    found[rel] = None
        return found

    def assert_kept(self, before, r):
        """Every file that was there before the run is still there, unchanged."""
        after = self.snapshot()
        for name, data in before.items():
            self.assertIn(name, after, "%s was deleted\n%r" % (name, r))
            self.assertEqual(after[name], data, "%s was changed\n%r" % (name, r))

    def two_weeks(self):
        """An old list of two weeks back and both difference files after it."""
        lists, diffs = week_chain(DAYS)
        self.write("NODELIST.%03d" % DAYS[0], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[1], diffs[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[1])
        return lists


@posix_only("file modes and a user without privileges (setpriv)")
class Unprivileged(FaultCase):
    """Runs the tool as an ordinary user, for whom file modes count: as root
    through setpriv, otherwise as the user running the tests."""

    def setUp(self):
        super().setUp()
        self.launcher = self.unprivileged_launcher()
        # That user may create and delete files here, so a deletion that the
        # run does not make is one it did not attempt.
        os.chmod(self.dir, 0o777)

    def run_unprivileged(self, args, path=None):
        # The clock library is preloaded into the tool alone: loaded into
        # setpriv as well, it would leave its shared state to the tool under
        # root's ownership.
        return self.run_tool(args, WHEN, path=path, env_extra={"LD_PRELOAD": ""},
                             launcher=self.launcher + ["env", "LD_PRELOAD=" + harness.LIBFAKETIME])

    def test_unreadable_zip_archive_is_named_and_the_week_counts_as_missing(self):
        archiver = os.environ.get("TOLVANE_ARCHIVER", "")
        if not archiver:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        self.one_week()
        diff = "NODEDIFF.%03d" % NEW_DAY
        self.write(archive_name(diff, "Z"), b"PK\x03\x04 an archive nobody may read", mode=0)
        os.remove(self.path(diff))
        before = self.snapshot()
        r = self.run_unprivileged(["/ZIP", "/CLEAN"], path=os.path.dirname(os.path.abspath(archiver)) + ":/usr/bin:/bin")
        self.assertEqual(r.status, 2, r)
        self.assertEqual(r.err, BANNER + "tolvane: cannot read %s: Permission denied\n" % archive_name(diff, "Z")
                         + NO_EDIT_FILE[len(BANNER):])
        self.assert_kept(before, r)

    def test_unreadable_archive_is_named_with_the_reason_by_the_companion(self):
        """The companion, run by hand, says why it cannot read an archive
        (the tool says it itself and runs no unpacker then)."""
        archiver = os.environ.get("TOLVANE_ARCHIVER", "")
        if not archiver:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        diff = "NODEDIFF.%03d" % NEW_DAY
        for archive in (archive_name(diff, "Z"), archive_name(diff)):
            with self.subTest(archive=archive):
                self.write(archive, b"PK\x03\x04 whatever follows", mode=0)
                done = subprocess.run(self.launcher + [archiver, "/r", archive, "", diff], cwd=self.dir,
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr, "tolvane-archiver: cannot read %s: Permission denied\n" % archive)
                self.assertEqual(set(os.listdir(self.dir)), {archive})
                os.remove(self.path(archive))

    def test_unreadable_old_list_is_not_found(self):
        self.one_week()
        os.chmod(self.path("NODELIST.%03d" % OLD_DAY), 0)
        before = self.snapshot()
        r = self.run_unprivileged(["/KILL", "/CLEAN"])
        self.assertEqual(r.status, 2, r)
        self.assertIn("tolvane: cannot read NODELIST.%03d: Permission denied\n" % OLD_DAY, r.err)
        self.assert_reason(r, NO_OLD_LIST.replace(BANNER, BANNER + "tolvane: cannot read NODELIST.%03d: Permission denied\n"
                                                  % OLD_DAY), "no list of the last")
        self.assertEqual(r.out, "")
        self.assert_kept(before, r)
        self.assertEqual(set(self.snapshot()), set(before))

    def test_unreadable_old_list_gives_way_to_an_older_one(self):
        lists = self.two_weeks()
        week_ago = week_chain([DAYS[1]])[0][0]
        self.write("NODELIST.%03d" % DAYS[1], week_ago, mode=0)
        r = self.run_unprivileged(["/CLEAN"])
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.startswith("Old nodelist: NODELIST.%03d is 2 weeks old\n" % DAYS[0]), r)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[2])
        self.assertFalse(self.exists("NODELIST.%03d" % DAYS[0]))
        os.chmod(self.path("NODELIST.%03d" % DAYS[1]), 0o644)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[1]), week_ago)

    def test_unreadable_difference_file(self):
        self.one_week()
        os.chmod(self.path("NODEDIFF.%03d" % NEW_DAY), 0)
        before = self.snapshot()
        r = self.run_unprivileged(["/KILL", "/CLEAN"])
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, NO_EDIT_FILE, "NODEDIFF.%03d" % NEW_DAY, "Permission denied")
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 1 week old\n" % OLD_DAY)
        self.assert_kept(before, r)

    def test_unreadable_later_difference_file_stops_the_chain(self):
        lists = self.two_weeks()
        os.chmod(self.path("NODEDIFF.%03d" % DAYS[2]), 0)
        r = self.run_unprivileged(["/CLEAN"])
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Applying edit file: NODEDIFF.%03d" % DAYS[2], r.out)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[1]), lists[1])
        self.assertFalse(self.exists("NODEDIFF.%03d" % DAYS[1]))
        self.assertTrue(self.exists("NODEDIFF.%03d" % DAYS[2]))

    def test_read_only_directory_for_the_new_list(self):
        self.one_week()
        os.makedirs(self.path("RO"))
        os.chmod(self.path("RO"), 0o555)
        before = self.snapshot()
        r = self.run_unprivileged(["/NEW=RO\\", "/KILL", "/CLEAN"])
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, CANNOT_CREATE, "RO/NODELIST.$$$", "Permission denied")
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 1 week old\n"
                                "Applying edit file: NODEDIFF.%03d\n" % (OLD_DAY, NEW_DAY))
        self.assert_kept(before, r)
        self.assertEqual(os.listdir(self.path("RO")), [])


class VanishingInputs(FaultCase):
    def test_unpacker_ends_well_without_the_file(self):
        """The probe finds the archive; the unpacker says it extracted the
        file, but there is none to open."""
        for args, program in ((["/KILL", "/CLEAN"], "arc"), (["/PK", "/KILL", "/CLEAN"], "PKXARC")):
            with self.subTest(program=program):
                self.empty_dir()
                self.one_week(diff_in_archive=True)
                self.logging_archiver(program)
                before = self.snapshot()
                r = self.run_tool(args, WHEN)
                self.assertEqual(r.status, 2, r)
                diff = "NODEDIFF.%03d" % NEW_DAY
                self.assert_reason(r, NO_EDIT_FILE, "cannot extract %s from %s" % (diff, archive_name(diff)),
                                   "ended well but left no regular file")
                self.assertIsNotNone(self.log_of(program))
                self.assert_kept(before, r)

    def test_file_removed_right_after_extraction(self):
        """The unpacker writes the file and it is gone again before the open;
        the earlier weeks still make the new list."""
        lists, diffs = week_chain(DAYS)
        self.write("NODELIST.%03d" % DAYS[0], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[1], diffs[0])
        self.write(archive_name("NODEDIFF.%03d" % DAYS[2]), b"stand-in archive")
        self.write("stored.diff", diffs[1])
        self.logging_archiver("arc", action='cp stored.diff "$3" && rm -f "$3"')
        r = self.run_tool(["/KILL"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[1]), lists[1])
        self.assertTrue(self.exists(archive_name("NODEDIFF.%03d" % DAYS[2])))
        self.assertTrue(self.exists("NODEDIFF.%03d" % DAYS[1]))

    def test_dangling_links_are_not_inputs(self):
        for name, message, fact in (("NODELIST.%03d" % OLD_DAY, NO_OLD_LIST, "no list of the last 52 Fridays"),
                                    ("NODEDIFF.%03d" % NEW_DAY, NO_EDIT_FILE, "not come yet")):
            with self.subTest(name=name):
                self.empty_dir()
                self.one_week()
                os.remove(self.path(name))
                os.symlink("gone." + name, self.path(name))
                before = self.snapshot()
                r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
                self.assertEqual(r.status, 2, r)
                self.assert_reason(r, message, fact)
                self.assert_kept(before, r)
                self.assertFalse(os.path.lexists(self.path("gone." + name)))

    def test_file_of_another_day_fits_the_probe(self):
        """NODEDIFF.252 fits the probe of day 352; the exact name is missing,
        so the unpacker is asked for an archive that is not there."""
        self.one_week()
        os.rename(self.path("NODEDIFF.%03d" % NEW_DAY), self.path("NODEDIFF.%03d" % (NEW_DAY - 100)))
        self.logging_archiver("arc", status=1)
        before = self.snapshot()
        r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, NO_EDIT_FILE, "NODEDIFF.%03d is not there" % NEW_DAY)
        self.assertIn("[%s]" % archive_name("NODEDIFF.%03d" % NEW_DAY), self.log_of("arc"))
        self.assert_kept(before, r)


@posix_only("a directory and a file whose names differ only in case")
class InputsAreRegularFiles(FaultCase):
    """An input is only ever a regular file: a directory that fits a name
    ignoring case, or stands under the exact name, is never opened."""

    WHEN_1988 = "1988-03-09 12:00:00"  # a Wednesday; the last Friday is day 64

    def test_directory_beside_the_lower_case_difference_file(self):
        lists, diffs = week_chain([57, 64])
        self.write("NODELIST.057", lists[0])
        self.write("nodediff.064", diffs[0])
        os.mkdir(self.path("NODEDIFF.064"))
        r = self.run_tool(["/KILL"], self.WHEN_1988)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, "Old nodelist: NODELIST.057 is 1 week old\n"
                                "Applying edit file: NODEDIFF.064\n"
                                "Writing new nodelist: NODELIST.064\n")
        self.assertEqual(self.read("NODELIST.064"), lists[1])

    def test_directory_under_the_old_list_name_gives_up_that_week(self):
        """The probe finds NODELIST.Z57, but nothing is extracted into a name
        under which something stands: the directory NODELIST.057 is not the
        old list, so the week before is tried."""
        lists, diffs = week_chain([50, 57, 64])
        os.mkdir(self.path("NODELIST.057"))
        self.write("NODELIST.Z57", b"not an archive of ours")
        self.write("NODELIST.050", lists[0])
        self.write("NODEDIFF.057", diffs[0])
        self.write("NODEDIFF.064", diffs[1])
        self.logging_archiver("arc")
        before = self.snapshot()
        r = self.run_tool([], self.WHEN_1988, path=self.dir)
        self.assertEqual(r.status, 0, r)
        self.assertIsNone(self.log_of("arc"))
        self.assertTrue(r.out.startswith("Old nodelist: NODELIST.050 is 2 weeks old\n"), r)
        self.assertEqual(self.read("NODELIST.064"), lists[2])
        self.assert_kept(before, r)
        self.assertTrue(os.path.isdir(self.path("NODELIST.057")))


class HeaderNeverProved(FaultCase):
    def test_difference_file_that_only_copies(self):
        """A difference file that copies the whole list and never drops its
        first line never shows that it belongs to that list."""
        old = harness.make_list(b";A old", [b"a", b"b"]) + b"\x1a"
        self.write("NODELIST.%03d" % OLD_DAY, old)
        self.write("NODEDIFF.%03d" % NEW_DAY, first_line(old) + b"C3\r\n")
        before = self.snapshot()
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Premature EOF on NODEDIFF.%03d\n\n" % NEW_DAY,
                           "NODEDIFF.%03d ends before its edit commands are done" % NEW_DAY)
        self.assert_kept(before, r)
        # What was written before the abort stays, without the end mark, under
        # the unfinished name only.
        self.assertEqual(self.read(UNFINISHED), first_line(old) + b"a\r\nb\r\n")
        self.assertFalse(self.exists("NODELIST.%03d" % NEW_DAY))


class NewListInTheWay(FaultCase):
    def test_directory_under_the_new_list_name(self):
        self.one_week(diff_in_archive=True)
        self.logging_archiver("arc", action='cp stored.diff "$3"')
        os.makedirs(self.path("NODELIST.%03d" % NEW_DAY))
        before = self.snapshot()
        r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, CANNOT_CREATE, "NODELIST.%03d" % NEW_DAY, "directory")
        self.assert_kept(before, r)
        # The extracted file stays, as after every abort.
        self.assertTrue(self.exists("NODEDIFF.%03d" % NEW_DAY))

    def test_file_size_limit_while_streaming(self):
        """A list larger than the old list's read buffer: the limit strikes
        while lines are written, not when the file is closed."""
        body = [b",%d,Node_%d,Somewhere,Sysop_%d,1-555-000-0000,9600,CM,XA" % (n, n, n) for n in range(30000)]
        lists, diffs = week_chain([OLD_DAY, NEW_DAY], lines=body)
        limit = len(lists[1]) // 2
        self.write("NODELIST.%03d" % OLD_DAY, lists[0])
        self.write("NODEDIFF.%03d" % NEW_DAY, diffs[0])
        before = self.snapshot()
        r = self.run_tool(["/CLEAN"], WHEN, file_limit=limit)
        self.assertEqual(r.status, 3, r)
        # Wine hands the Windows program its own word for the host's limit.
        self.assert_reason(r, CANNOT_WRITE, UNFINISHED, "Invalid argument" if WINDOWS else "File too large")
        self.assertNotIn("Deleting", r.out)
        self.assert_kept(before, r)
        self.assertLessEqual(len(self.read(UNFINISHED)), limit)
        self.assertFalse(self.exists("NODELIST.%03d" % NEW_DAY))


class CutInputs(FaultCase):
    def test_difference_file_cut_inside_its_first_added_line(self):
        """What is left of the new first line reads as 0, the checksum of an
        empty body; the list is still a cut one, and /CLEAN must not take the
        inputs with it."""
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        new_first = first_line(lists[1])
        start = diffs[0].index(new_first)
        inside_a_word = new_first.index(b"Nodelist") + 4
        after_the_last_space = new_first.rindex(b" ") + 1
        for kept in (new_first[:inside_a_word], new_first[:after_the_last_space]):
            with self.subTest(kept=kept):
                self.empty_dir()
                self.write("NODELIST.%03d" % OLD_DAY, lists[0])
                self.write("NODEDIFF.%03d" % NEW_DAY, diffs[0][:start] + kept)
                before = self.snapshot()
                r = self.run_tool(["/CLEAN"], WHEN)
                self.assertEqual(r.status, 1, r)
                self.assertEqual(r.err, BANNER + BAD_CRC)
                self.assertNotIn("Deleting", r.out)
                self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), kept + WARNING_LINE + b"\x1a")
                self.assert_kept(before, r)

    def test_whole_lone_first_line_with_checksum_zero_is_sound(self):
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        only = b";A Nodelist without nodes : 00000\r\n"
        self.write("NODELIST.%03d" % OLD_DAY, lists[0])
        drop_all = b"D%d\r\nA1\r\n" % (1 + len(body_lines(lists[0])))
        self.write("NODEDIFF.%03d" % NEW_DAY, first_line(lists[0]) + drop_all + only)
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), only + b"\x1a")


# Stand-in archivers that fail in each way: what it is, the body of the
# script (None: no program at all) and its file mode.
# What a failing archiver is, and why it cannot be run at all (None for one
# that runs and fails).
FAILING_PROGRAMS = [
    ("missing", None, None, "not found in the current directory or along PATH"),
    ("not executable", "exit 0\n", 0o644, "Permission denied"),
    ("exits with status 3", "exit 3\n", 0o755, None),
    ("stopped by a signal", "kill -9 $$\n", 0o755, None),
]


def cannot_run(program, why):
    """The line on standard error for an archiver that cannot be run at all;
    empty for one that ran."""
    return "tolvane: cannot run %s: %s\n" % (program, why) if why else ""


@posix_only("the failing programs are shell scripts, modes and signals; test_windows fails Windows programs")
class FailingArchivers(FaultCase):
    def put_program(self, name, body, mode):
        if body is not None:
            self.write(name, ("#!/bin/sh\n" + body).encode(), mode)

    def test_failing_unpacker_gives_up_the_day(self):
        for pk in (False, True):
            program = "PKXARC" if pk else "arc"
            for what, body, mode, why in FAILING_PROGRAMS:
                with self.subTest(program=program, what=what):
                    self.empty_dir()
                    self.one_week(diff_in_archive=True)
                    self.put_program(program, body, mode)
                    before = self.snapshot()
                    args = (["/PK"] if pk else []) + ["/KILL", "/CLEAN"]
                    r = self.run_tool(args, WHEN, path=self.path("nowhere"))
                    self.assertEqual(r.status, 2, r)
                    if why:
                        self.assertEqual(r.err, BANNER + cannot_run(program, why) + NO_EDIT_FILE[len(BANNER):])
                    else:
                        self.assert_reason(r, NO_EDIT_FILE, program, "could not extract NODEDIFF.%03d" % NEW_DAY,
                                           archive_name("NODEDIFF.%03d" % NEW_DAY), "damaged")
                    self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 1 week old\n" % OLD_DAY)
                    self.assert_kept(before, r)
                    self.assertFalse(self.exists("NODEDIFF.%03d" % NEW_DAY))

    def test_failing_packer_leaves_a_sound_list(self):
        """The packer's failure is reported with its reason and the run ends
        well, leaving no archive; /KILL then deletes only the file this run
        extracted."""
        archive = archive_name("NODELIST.%03d" % NEW_DAY)
        programs = [entry + ("tolvane: %s not made: PKARC %s\n" % (archive, ending),)
                    for entry, ending in zip(FAILING_PROGRAMS, (None, None, "ended with exit code 3",
                                                                "was stopped (code 9)"))]
        programs.append(("exits 0 without an archive", "exit 0\n", 0o755, None,
                         "tolvane: %s not made: PKARC left no archive %s\n" % (archive, archive)))
        for what, body, mode, why, reason in programs:
            with self.subTest(what=what):
                self.empty_dir()
                lists = self.one_week(diff_in_archive=True)
                self.logging_archiver("PKXARC", action='cp stored.diff "$3/$4"')
                self.put_program("PKARC", body, mode)
                before = self.snapshot()
                r = self.run_tool(["/PK", "/ARCHIVE", "/KILL"], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, BANNER + (cannot_run("PKARC", why) or reason))
                report = "Creating archive: %s\nError creating archive -- Processing continues\n" % archive
                self.assertTrue(r.out.endswith("Writing new nodelist: NODELIST.%03d\n" % NEW_DAY + report +
                                               "Deleting: NODEDIFF.%03d\n" % NEW_DAY), r)
                self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1])
                self.assertFalse(self.exists(archive))
                self.assert_kept(before, r)


class InjectedFailures(FaultCase):
    """Calls of the real binary failed by libfiu: a full disk, an I/O error,
    a read-only or forbidden file system, at the first such call or at every
    one. Each run keeps every input as it was, says why in a reason line
    when it ends with status 2 or 3, and leaves nothing that keeps the next
    run, with the fault gone, from writing the list exactly."""

    def case(self, point, error, once, args, diff_in_archive=False):
        """Runs the tool on one week under the fault, checks what every such
        run must hold, then runs it again without the fault. Returns the
        faulty run's result."""
        self.empty_dir()
        lists = self.one_week(diff_in_archive=diff_in_archive)
        if diff_in_archive:
            self.logging_archiver("arc", '[ "$1" = ew ] && cp stored.diff "$3"')
        before = self.snapshot()
        r = self.run_tool(args, WHEN, launcher=fault_launcher(point, error, once))
        context = "%s failing with %s (%s)\n%r" % (point, errno.errorcode[error], "once" if once else "always", r)
        self.assertIn(r.status, (0, 1, 2, 3), context)
        if r.status in (2, 3):
            self.assertTrue(harness.reason_lines(r.err), "no reason line\n" + context)
        if r.status != 0 or "/CLEAN" not in args:
            self.assert_kept(before, r)
        self.assertEqual([n for n in self.files() if ".tolvane-" in n], [], context)
        # What the faulty run left, for the caller.
        r.left = self.files()
        if r.status != 0:
            again = self.run_tool(args, WHEN)
            self.assertEqual(again.status, 0, "%s\nthe run again: %r" % (context, again))
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1], context)
        self.assertFalse(self.exists(UNFINISHED), context)
        return r

    def test_failures_of_the_new_list(self):
        self.need_fault_injection()
        new_list = "NODELIST.%03d" % NEW_DAY
        cases = [  # the failure point, the errno, the run's message, facts of its reason line
            ("posix/io/rw/writev", errno.ENOSPC, "Unable to write new node list.",
             ("cannot write " + UNFINISHED, "No space left on device")),
            ("posix/io/rw/writev", errno.EIO, "Unable to write new node list.",
             ("cannot write " + UNFINISHED, "Input/output error")),
            ("posix/io/dir/rename", errno.EROFS, "Unable to create new node list.",
             ("cannot rename %s to %s" % (UNFINISHED, new_list), "Read-only file system")),
            ("posix/io/oc/open", errno.EACCES, "Unable to create new node list.",
             ("cannot create " + UNFINISHED, "Permission denied")),
            ("posix/stdio/rw/fread", errno.EIO, "Premature EOF on NODEDIFF.%03d" % NEW_DAY,
             ("cannot read NODEDIFF.%03d" % NEW_DAY, "Input/output error")),
        ]
        for point, error, message, facts in cases:
            for once in (True, False):
                with self.subTest(point=point, error=errno.errorcode[error], once=once):
                    r = self.case(point, error, once, ["/CLEAN"])
                    if point == "posix/io/oc/open" and not once:
                        # Every input is refused as well: nothing to work on.
                        self.assertEqual(r.status, 2, r)
                        self.assertIn("cannot read NODELIST.%03d: Permission denied" % OLD_DAY, r.err)
                        continue
                    if once and point in ("posix/io/oc/open", "posix/stdio/rw/fread"):
                        continue  # the first such call is not the new list's
                    self.assertEqual(r.status, 3, r)
                    self.assert_reason(r, BANNER + "ABORT -- %s\n\n" % message, *facts)
                    self.assertNotIn(new_list, r.left, r)

    def test_a_directory_that_cannot_be_listed(self):
        self.need_fault_injection()
        for error in (errno.EIO, errno.EACCES):
            with self.subTest(error=errno.errorcode[error]):
                r = self.case("posix/io/dir/opendir", error, False, ["/CLEAN"])
                self.assertEqual(r.status, 2, r)
                self.assert_reason(r, BANNER + "ABORT -- Cannot find an old nodelist less than seven weeks old\n\n",
                                   "cannot read the directory .: " + os.strerror(error))

    def test_failures_after_the_list_is_named(self):
        self.need_fault_injection()
        cases = [  # the failure point, the errno, the fact of the reason line
            ("posix/io/sync/fsync", errno.EIO, "nothing deleted: cannot flush to disk"),
            ("posix/io/sync/fsync", errno.ENOSPC, "nothing deleted: cannot flush to disk"),
        ]
        for point, error, fact in cases:
            with self.subTest(point=point, error=errno.errorcode[error]):
                r = self.case(point, error, False, ["/CLEAN"])
                self.assertEqual(r.status, 0, r)
                self.assertNotIn("Deleting", r.out)
                self.assert_reason(r, BANNER, fact, os.strerror(error))

    def test_failures_while_extracting(self):
        """The file system turns read-only, full or failing once the
        unpacker has written the file: the run says why, keeps the archive
        and leaves nothing under the file's name."""
        self.need_fault_injection()
        diff = "NODEDIFF.%03d" % NEW_DAY
        for error in (errno.EROFS, errno.EIO, errno.ENOSPC):
            for once in (True, False):
                with self.subTest(error=errno.errorcode[error], once=once):
                    # The extracted file is flushed to disk before it takes its name.
                    r = self.case("posix/io/sync/fsync", error, once, ["/KILL"], diff_in_archive=True)
                    self.assertEqual(r.status, 2, r)
                    self.assert_reason(r, NO_EDIT_FILE, "cannot extract %s from %s" % (diff, archive_name(diff)),
                                       "it cannot take its name: " + os.strerror(error))
                    self.assertNotIn(diff, r.left, r)


class PowerCut(FaultCase):
    def test_a_list_cut_at_a_page_boundary_is_never_trusted(self):
        """What a power cut can leave under the new list's name, whose data
        is flushed only before an input is deleted: the list cut at a page
        boundary, its inputs all still there. The next run, with or without
        /CLEAN, makes the list again. A cut list found with nothing left to
        make it from is judged by its checksum and never called up to date;
        it stays as it stands."""
        page = 4096
        body = [b",%d,Node_%d,Somewhere,Sysop_%d,1-555-000-0000,9600,CM,XA" % (n, n, n) for n in range(300)]
        lists, diffs = week_chain([OLD_DAY, NEW_DAY], lines=body)
        old_list, diff, new_list = "NODELIST.%03d" % OLD_DAY, "NODEDIFF.%03d" % NEW_DAY, "NODELIST.%03d" % NEW_DAY
        self.assertGreater(len(lists[1]), 4 * page)
        cases = [  # the switches, whether the inputs are there, the files left
            (["/CLEAN"], True, {new_list}),
            ([], True, {old_list, diff, new_list}),
            ([], False, {new_list}),
        ]
        for args, inputs, left in cases:
            for cut in range(0, len(lists[1]), page):
                with self.subTest(args=args, inputs=inputs, cut=cut):
                    self.empty_dir()
                    if inputs:
                        self.write(old_list, lists[0])
                        self.write(diff, diffs[0])
                    self.write(new_list, lists[1][:cut])
                    r = self.run_tool(args, WHEN)
                    self.assertEqual(self.files(), left)
                    if inputs:
                        self.assertEqual(r.status, 0, r)
                        self.assertEqual(self.read(new_list), lists[1])
                        continue
                    self.assertEqual(r.status, 2, r)
                    self.assertEqual(self.read(new_list), lists[1][:cut])
                    self.assertNotIn("the list is up to date", r.err)
                    self.assertIn("tolvane: %s is the list of the newest Friday, but its checksum is bad" % new_list,
                                  r.err)
        # The whole list with nothing to make it from is up to date.
        self.empty_dir()
        self.write(new_list, lists[1])
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assertIn("%s is already the list of the newest Friday" % new_list, r.err)


if __name__ == "__main__":
    unittest.main()
