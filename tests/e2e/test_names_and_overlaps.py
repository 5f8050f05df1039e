"""Names that are not what they say, and runs that overlap: a link or a pipe
where the new list goes, an unpacker that leaves half a file, a pipe that
shares the archive's name, a second run while the first one writes. Each
case ends with its sound outcome, and no list is ever lost."""

import os
import signal
import stat
import time
import unittest

from harness import (BANNER, FRIDAY, UNFINISHED, WHEN, ToolCase, first_line, friday_days, posix_only,
                     week_chain)

DAYS = friday_days(FRIDAY, 1)
OLD_DAY, NEW_DAY = DAYS
OLD_LIST = "NODELIST.%03d" % OLD_DAY
NEW_LIST = "NODELIST.%03d" % NEW_DAY
DIFF = "NODEDIFF.%03d" % NEW_DAY
DIFF_ARCHIVE = "NODEDIFF.A%02d" % (NEW_DAY % 100)
NO_EDIT_FILE = BANNER + "ABORT -- No valid edit file found\n\n"
BUSY = BANNER + "ABORT -- Another run is busy in the new list's directory; try again later\n\n"
# How long a case waits for something another process is to do.
PATIENCE = 30.0


def wait_until_stopped(pid):
    """Waits until the process |pid| has really stopped: a stop signal takes
    effect only when a system call under way (a write held back while the
    disk catches up) has returned."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        with open("/proc/%d/stat" % pid) as stat_file:
            # The state follows the program's name in parentheses.
            if stat_file.read().rsplit(")", 1)[1].split()[0] in ("T", "t", "Z"):
                return
        time.sleep(0.001)
    raise AssertionError("process %d never stopped" % pid)


class Case(ToolCase):
    def one_week(self, diff_in_archive=False):
        """The old list of one week back and the difference file after it,
        plain or only inside a stand-in archive (its copy: DIFF_ARCHIVE.stored).
        Returns (lists, diffs)."""
        lists, diffs = week_chain(DAYS)
        self.write(OLD_LIST, lists[0])
        if diff_in_archive:
            self.write(DIFF_ARCHIVE, b"stand-in archive")
            self.write(DIFF_ARCHIVE + ".stored", diffs[0])
        else:
            self.write(DIFF, diffs[0])
        return lists, diffs

    def unpacker(self, action):
        """A stand-in arc that logs its arguments and, for "ew", does the
        shell |action| ($2 the archive, $3 the file to write)."""
        self.logging_archiver("arc", action='[ "$1" = ew ] || exit 2\n' + action)

    def wait_for(self, name):
        deadline = time.monotonic() + PATIENCE
        while not os.path.lexists(self.path(name)):
            self.assertLess(time.monotonic(), deadline, "%s never came" % name)
            time.sleep(0.05)

    def listing(self):
        """Every entry of the directory with its kind and, for a file, its
        bytes; links are not followed."""
        found = {}
        for name in os.listdir(self.dir):
            mode = os.lstat(self.path(name)).st_mode
            if stat.S_ISREG(mode):
                found[name] = self.read(name)
            elif stat.S_ISLNK(mode):
                found[name] = "-> " + os.readlink(self.path(name))
            else:
                found[name] = stat.filemode(mode)[0]
        return found


class NewListName(Case):
    """Whatever stands under the new list's name, the list is written whole
    into the directory and takes the name by a rename, which replaces a link
    itself and never writes where it points."""

    @posix_only("symbolic links")
    def test_link_to_dev_null_with_clean(self):
        lists, _ = self.one_week()
        os.symlink("/dev/null", self.path(NEW_LIST))
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertFalse(os.path.islink(self.path(NEW_LIST)))
        self.assertEqual(self.read(NEW_LIST), lists[1])
        self.assertEqual(sorted(os.listdir(self.dir)), [NEW_LIST])
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    @posix_only("symbolic links and pipes")
    def test_dangling_link_and_pipe(self):
        outside = self.path("outside")
        for kind in ("dangling link", "pipe"):
            with self.subTest(kind=kind):
                self.empty_dir()
                os.makedirs(outside)
                lists, _ = self.one_week()
                if kind == "pipe":
                    os.mkfifo(self.path(NEW_LIST))
                else:
                    os.symlink(os.path.join(outside, "written-here"), self.path(NEW_LIST))
                r = self.run_tool(["/KILL"], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(stat.S_ISREG(os.lstat(self.path(NEW_LIST)).st_mode))
                self.assertEqual(self.read(NEW_LIST), lists[1])
                self.assertEqual(os.listdir(outside), [])
                self.assertFalse(self.exists(UNFINISHED))

    def test_directory_keeps_its_message(self):
        self.one_week()
        os.mkdir(self.path(NEW_LIST))
        before = self.listing()
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Unable to create new node list.\n\n", NEW_LIST, "directory")
        self.assertEqual(self.listing(), before)

    def test_cut_difference_file_then_the_whole_one(self):
        """The cut run leaves its lines under the unfinished name, where the
        next week's search never looks; the rerun with the whole file
        replaces them and gives the list its name."""
        lists, diffs = self.one_week()
        # Cut just after the command that adds a line, before that line.
        self.write(DIFF, diffs[0][:diffs[0].rindex(b"A1\r\n") + 4])
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Premature EOF on %s\n\n" % DIFF, DIFF + " ends before its edit commands")
        self.assertFalse(self.exists(NEW_LIST))
        self.assertTrue(self.read(UNFINISHED).startswith(first_line(lists[1])))
        self.write(DIFF, diffs[0])
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), lists[1])
        self.assertEqual(sorted(os.listdir(self.dir)), [NEW_LIST])


@posix_only("the unpackers are shell scripts, and pipes")
class Extraction(Case):
    """A file is extracted only into a name under which nothing stands, and
    what a failed unpacker leaves is removed: the week counts as missing, and
    the next run extracts it afresh."""

    def test_unpacker_that_leaves_no_whole_file(self):
        half = 'head -c 40 "$2.stored" > "$3"\n'
        actions = {
            "writes half and fails": half + "exit 1\n",
            "is killed half-way": half + "kill -KILL $$\n",
            "leaves a link": 'ln -s "$2.stored" "$3"\n',
            "leaves a pipe": 'mkfifo "$3"\n',
            "leaves a directory": 'mkdir "$3"\n',
        }
        for what, action in actions.items():
            with self.subTest(unpacker=what):
                self.empty_dir()
                lists, _ = self.one_week(diff_in_archive=True)
                self.unpacker(action)
                r = self.run_tool(["/KILL"], WHEN)
                self.assertEqual(r.status, 2, r)
                if "half" in what:
                    self.assert_reason(r, NO_EDIT_FILE, "arc could not extract %s" % DIFF)
                else:
                    self.assert_reason(r, NO_EDIT_FILE, "cannot extract %s" % DIFF, "left no regular file")
                self.assertFalse(os.path.lexists(self.path(DIFF)))
                # The next run with a sound unpacker finds the name free.
                os.remove(self.path("arc"))
                self.unpacker('cp "$2.stored" "$3"\n')
                r = self.run_tool(["/KILL"], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.read(NEW_LIST), lists[1])

    def test_nothing_is_extracted_into_a_taken_name(self):
        for kind in ("pipe", "dangling link", "link to /dev/null"):
            with self.subTest(kind=kind):
                self.empty_dir()
                self.one_week(diff_in_archive=True)
                self.unpacker('cp "$2.stored" "$3"\n')
                if kind == "pipe":
                    os.mkfifo(self.path(DIFF))
                else:
                    os.symlink("/dev/null" if "null" in kind else "gone", self.path(DIFF))
                before = self.listing()
                r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
                self.assertEqual(r.status, 2, r)
                self.assert_reason(r, NO_EDIT_FILE, DIFF, "not a regular file")
                self.assertIsNone(self.log_of("arc"))
                self.assertEqual(self.listing(), before)

    def test_pipe_sharing_the_archive_name(self):
        """The archive is nodediff.aNN; a pipe NODEDIFF.ANN beside it is never
        handed to the unpacker (which would wait on it for ever)."""
        lists, diffs = week_chain(DAYS)
        self.write(OLD_LIST, lists[0])
        archive = DIFF_ARCHIVE.lower()
        self.write(archive, b"STANDIN\n" + diffs[0])
        os.mkfifo(self.path(DIFF_ARCHIVE))
        self.unpacker('[ -f "$2" ] || exit 1\ntail -c +9 "$2" > "$3"\n')
        r = self.run_tool(["/KILL"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIn("[%s]" % archive, self.log_of("arc"))
        self.assertEqual(self.read(NEW_LIST), lists[1])

    def test_only_a_pipe_under_the_archive_name(self):
        lists, _ = week_chain(DAYS)
        self.write(OLD_LIST, lists[0])
        os.mkfifo(self.path(DIFF_ARCHIVE))
        self.write(DIFF_ARCHIVE.lower()[:-3] + "Z" + DIFF_ARCHIVE[-2:], b"another kind of archive")
        self.unpacker("exit 0\n")
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assertIsNone(self.log_of("arc"))


@posix_only("a stand-in unpacker that waits, written in the shell")
class Overlap(Case):
    """A second run while the first one holds the directory ends at once,
    touching nothing, and the first run ends as it would alone."""

    def test_second_run_while_the_first_one_extracts(self):
        lists, _ = self.one_week(diff_in_archive=True)
        # The first run's unpacker says it has started, then waits for "go".
        self.unpacker('touch started\n'
                      'n=0; while [ ! -e go ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n'
                      'cp "$2.stored" "$3"\n')
        first = self.start_tool(["/CLEAN"], WHEN)
        self.wait_for("started")
        before = self.listing()
        second = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(second.status, 4, second)
        self.assertEqual(second.err, BUSY)
        self.assertEqual(second.out, "")
        self.assertEqual(self.listing(), before)
        self.write("go", b"")
        r = self.finish_tool(first, timeout=PATIENCE)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), lists[1])

    def test_second_run_while_the_first_one_is_stopped_writing(self):
        """The first run is stopped while its list is half written: the second
        run ends at once, and the first one, continued, ends with the whole
        list under its name."""
        # Some 15 MB in lines the 16-bit counts of a difference file can copy.
        padding = b",U" + b"x" * 180
        body = [b",%d,Node_%d,Somewhere,Sysop_%d,1-555-000-0000,9600,CM,XA" % (n, n, n) + padding
                for n in range(60000)]
        lists, diffs = week_chain(DAYS, lines=body)
        self.write(OLD_LIST, lists[0])
        self.write(DIFF, diffs[0])
        first = self.start_tool(["/CLEAN"], WHEN)
        deadline = time.monotonic() + PATIENCE
        while not os.path.lexists(self.path(UNFINISHED)):
            self.assertIsNone(first.poll(), "the first run ended before it was seen writing")
            self.assertLess(time.monotonic(), deadline, "the first run never started its list")
        os.kill(first.pid, signal.SIGSTOP)
        try:
            wait_until_stopped(first.pid)
            if not os.path.lexists(self.path(UNFINISHED)):
                self.skipTest("the first run had written its list before it could be stopped")
            before = self.listing()
            second = self.run_tool(["/CLEAN"], WHEN)
            self.assertEqual(self.listing(), before)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        self.assertEqual(second.status, 4, second)
        self.assertEqual(second.err, BUSY)
        self.assertEqual(second.out, "")
        r = self.finish_tool(first, timeout=PATIENCE)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), lists[1])
        self.assertEqual(sorted(os.listdir(self.dir)), [NEW_LIST])

if __name__ == "__main__":
    unittest.main()
