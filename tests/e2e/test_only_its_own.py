"""The tool removes, replaces and names only what it made itself: a file
delivered while the unpacker fails stays and is used, a sysop's entries
named like the tool's temporaries stay, a TOLVANE.LCK the run did not make
stays, a ZIP archive packed into keeps its other members, the full list
from its archive takes its name only once its checksum is good, and two
spellings of one directory are one directory."""

import os
import signal
import stat
import subprocess
import time
import zipfile

from harness import (BANNER, FRIDAY, WHEN, ToolCase, archive_name, first_line, friday_days, have, make_list,
                     posix_only, week_chain)
from test_companion import ARCHIVER

OLD_DAY, NEW_DAY = friday_days(FRIDAY, 1)
OLD_LIST = "NODELIST.%03d" % OLD_DAY
NEW_LIST = "NODELIST.%03d" % NEW_DAY
DIFF = "NODEDIFF.%03d" % NEW_DAY
# How long a case waits for a run to reach the moment it looks for.
WAIT = 60.0
# An arc that extracts "ARCHIVE.stored" into the name it is given.
STANDIN_ARC = '[ "$1" = ew ] && cp "$2.stored" "$3" && exit 0\n'


class OwnCase(ToolCase):
    def bin_with(self, program, body):
        """A folder holding only the stand-in |program|, for PATH."""
        self.script("bin/" + program, body)
        self.standin_files.add("bin/" + program)
        return self.path("bin") + ":/usr/bin:/bin"

    def companion_path(self, first=None):
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
        return first + ":" + path if first else path


@posix_only("stand-in archivers are shell scripts; locks, links and pipes are POSIX matters")
class DeliveredWhileTheUnpackerFails(OwnCase):
    """The week's difference file comes as a plain file while its archive's
    unpacker fails: it stays, and the run takes it as any plain file; with
    /KILL it is not deleted, for the run did not extract it."""

    def check(self, r, lists):
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), lists[1])
        self.assertTrue(self.exists(DIFF))
        self.assertNotIn("Deleting: %s\n" % DIFF, r.out)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".tolvane-")], [])

    def test_arc_fails(self):
        lists = self.one_week(diff_in_archive=True)
        path = self.bin_with("arc", 'cp "%s" "%s"\nexit 1\n' % (self.path("stored.diff"), self.path(DIFF)))
        self.check(self.run_tool(["/KILL"], WHEN, path=path), lists)

    def test_a_slow_unpacker_named_in_pk_fails(self):
        lists = self.one_week(diff_in_archive=True)
        path = self.bin_with("slowx", 'sleep 1\ncp "%s" "%s"\nsleep 1\nexit 2\n'
                             % (self.path("stored.diff"), self.path(DIFF)))
        self.check(self.run_tool(["/PK=slowx", "/KILL"], WHEN, path=path), lists)

    def test_zip_archive_damaged(self):
        """/ZIP: the companion fails on a damaged archive (its unzip reports
        the damage) while the difference file comes."""
        lists = self.one_week()
        os.rename(self.path(DIFF), self.path("stored.diff"))
        self.write(archive_name(DIFF, "Z"), b"PK\x03\x04 damaged")
        bin_path = self.bin_with("unzip", 'cp "%s" "%s"\nexit 9\n' % (self.path("stored.diff"), self.path(DIFF)))
        r = self.run_tool(["/ZIP", "/KILL"], WHEN, path=self.companion_path(bin_path.split(":")[0]))
        self.check(r, lists)


@posix_only("links and locks are POSIX matters here")
class SysopsEntriesStay(OwnCase):
    def sysops_entries(self, folder):
        self.write(folder + ".tolvane-notes", b"a sysop's notes")
        self.write(folder + ".tolvane-backup/old/deeper/NODELIST.001", b"a sysop's backup")
        os.symlink(self.path("target"), self.path(folder + ".tolvane-rc"))
        self.write("target", b"what the link points to")

    def assert_sysops_entries(self, folder):
        self.assertEqual(self.read(folder + ".tolvane-notes"), b"a sysop's notes")
        self.assertEqual(self.read(folder + ".tolvane-backup/old/deeper/NODELIST.001"), b"a sysop's backup")
        self.assertTrue(os.path.islink(self.path(folder + ".tolvane-rc")))
        self.assertEqual(self.read("target"), b"what the link points to")

    def test_beside_a_real_leftover(self):
        """A run killed while its unpacker writes leaves a folder of the
        tool's; the next run removes that one and nothing of the sysop's,
        in the list directory and in the /ARCHIVE directory."""
        lists = self.one_week(diff_in_archive=True)
        self.sysops_entries("")
        self.sysops_entries("packed/")
        # The unpacker writes half the file, then the run is killed.
        killer = self.bin_with("arc", 'printf half > "$3"\nkill -KILL $PPID\nexit 1\n')
        r = self.run_tool([], WHEN, path=killer)
        self.assertEqual(r.status, -signal.SIGKILL, r)
        left = [n for n in os.listdir(self.dir) if os.path.exists(os.path.join(self.dir, n, ".tolvane"))]
        self.assertEqual(len(left), 1, os.listdir(self.dir))
        self.assertFalse(self.exists(DIFF))
        os.rename(self.path("stored.diff"), self.path(archive_name(DIFF) + ".stored"))
        path = self.bin_with("arc", STANDIN_ARC + '[ "$1" = aw ] && cp "$3" "$2" && exit 0\nexit 1\n')
        r = self.run_tool(["/ARCHIVE=PACKED\\"], WHEN, path=path)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), lists[1])
        self.assertFalse(self.exists(left[0]))
        self.assert_sysops_entries("")
        self.assert_sysops_entries("packed/")


@posix_only("links and pipes under the lock file's name are POSIX matters")
class LockFileNotMade(OwnCase):
    def test_what_stood_under_the_name_stays(self):
        """A TOLVANE.LCK with data is locked where it stands and kept; a
        link, a pipe or a directory under the name is never followed nor
        removed: the run says so and goes on without the lock."""
        for what in ("data", "link", "pipe", "directory", "absent"):
            with self.subTest(what=what):
                self.empty_dir()
                lists = self.one_week()
                self.write("target", b"what the link points to")
                if what == "data":
                    self.write("TOLVANE.LCK", b"a sysop's data")
                elif what == "link":
                    os.symlink(self.path("target"), self.path("TOLVANE.LCK"))
                elif what == "pipe":
                    os.mkfifo(self.path("TOLVANE.LCK"))
                elif what == "directory":
                    os.mkdir(self.path("TOLVANE.LCK"))
                r = self.run_tool([], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.read(NEW_LIST), lists[1])
                self.assertEqual(self.read("target"), b"what the link points to")
                if what in ("data", "absent"):
                    self.assertEqual(r.err, BANNER)
                else:
                    self.assert_reason(r, BANNER, "TOLVANE.LCK is not a regular file",
                                       "without the lock of the new list's directory")
                if what == "absent":
                    self.assertFalse(os.path.lexists(self.path("TOLVANE.LCK")))
                if what == "data":
                    self.assertEqual(self.read("TOLVANE.LCK"), b"a sysop's data")
                if what == "link":
                    self.assertTrue(os.path.islink(self.path("TOLVANE.LCK")))
                if what == "pipe":
                    self.assertTrue(stat_is_fifo(self.path("TOLVANE.LCK")))
                if what == "directory":
                    self.assertTrue(os.path.isdir(self.path("TOLVANE.LCK")))


def stat_is_fifo(path):
    return stat.S_ISFIFO(os.lstat(path).st_mode)


DIZ = b"A network's description of its list\r\n"


@posix_only("packing a ZIP archive needs zip, which the Windows cases do not have")
class ZipArchiveKeepsItsMembers(OwnCase):
    def setUp(self):
        super().setUp()
        if not (have("zip") and have("unzip")):
            self.skipTest("zip and unzip are needed")

    def zip_with_diz(self, name, member, data):
        with zipfile.ZipFile(self.path(name), "w") as z:
            z.writestr("FILE_ID.DIZ", DIZ)
            z.writestr(member, data)

    def members(self, name):
        with zipfile.ZipFile(self.path(name)) as z:
            return {n: z.read(n) for n in z.namelist()}

    def test_packed_by_the_tool(self):
        lists = self.one_week()
        self.zip_with_diz(archive_name(NEW_LIST, "Z"), NEW_LIST, b"last run's copy")
        r = self.run_tool(["/ZIP", "/ARCHIVE"], WHEN, path=self.companion_path())
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.members(archive_name(NEW_LIST, "Z")), {"FILE_ID.DIZ": DIZ, NEW_LIST: lists[1]})

    def test_packed_by_the_companion_by_hand(self):
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        self.write(NEW_LIST, b"the list")
        self.zip_with_diz("NODELIST.Z52", NEW_LIST, b"an older list")
        done = subprocess.run([ARCHIVER, "oc a", "NODELIST.Z52", NEW_LIST], cwd=self.dir,
                              env=dict(os.environ, PATH="/usr/bin:/bin"), capture_output=True, timeout=WAIT)
        self.assertEqual(done.returncode, 0, done)
        self.assertEqual(self.members("NODELIST.Z52"), {"FILE_ID.DIZ": DIZ, NEW_LIST: b"the list"})
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".tolvane-")], [])

    def test_under_bridge_with_the_full_list_from_that_archive(self):
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        self.zip_with_diz(archive_name(NEW_LIST, "Z"), NEW_LIST, lists[1])
        r = self.run_tool(["/ZIP", "/BRIDGE", "/ARCHIVE"], WHEN, path=self.companion_path())
        self.assertEqual(r.status, 0, r)
        self.assertIn("Full nodelist: %s\n" % NEW_LIST, r.out)
        self.assertEqual(self.members(archive_name(NEW_LIST, "Z")), {"FILE_ID.DIZ": DIZ, NEW_LIST: lists[1]})


@posix_only("stopping a run by a signal is a POSIX matter")
class FullListJudgedBeforeItsName(OwnCase):
    def test_stopped_while_its_checksum_is_judged(self):
        """The full list from its archive has a bad checksum: a run killed
        once the unpacker is done leaves nothing under the list's name, and
        the rerun does not take a bad list for the newest Friday's."""
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        body = [b",%d,Node_%d,Somewhere,Sysop,-Unpublished-,9600,XA" % (n, n) for n in range(1, 1500000)]
        good = make_list(first_line(lists[1]).rsplit(b" : ", 1)[0], body) + b"\x1a"
        bad = good.replace(b"Node_7,", b"Node_X,", 1)
        self.write(archive_name(NEW_LIST), b"stand-in archive")
        self.write(archive_name(NEW_LIST) + ".stored", bad)
        path = self.bin_with("arc", '[ "$1" = ew ] && cp "$2.stored" "$3" && : > "%s" && exit 0\nexit 1\n'
                             % self.path("unpacked"))
        # Watched to its end, the bad list never stands under its name.
        started = self.start_tool(["/BRIDGE"], WHEN, path=path)
        deadline = time.monotonic() + WAIT
        seen = False
        while started.poll() is None and time.monotonic() < deadline:
            seen = seen or self.exists(NEW_LIST)
        self.assertFalse(seen, "the bad list stood under its name while it was judged")
        self.assertEqual(self.finish_tool(started).status, 1)
        os.remove(self.path("unpacked"))
        # Killed as soon as the unpacker is done, while the list is judged.
        started = self.start_tool(["/BRIDGE"], WHEN, path=path)
        deadline = time.monotonic() + WAIT
        while not self.exists("unpacked") and started.poll() is None and time.monotonic() < deadline:
            time.sleep(0.001)
        started.kill()
        self.finish_tool(started)
        self.assertFalse(self.exists(NEW_LIST))
        r = self.run_tool(["/BRIDGE"], WHEN, path=path)
        self.assertEqual(r.status, 1, r)
        self.assertNotIn("already the list of the newest Friday", r.err)
        self.assertFalse(self.exists(NEW_LIST))
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".tolvane-")], [])
        # A sound archive then gives the list.
        self.write(archive_name(NEW_LIST) + ".stored", good)
        r = self.run_tool(["/BRIDGE"], WHEN, path=path)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), good)


@posix_only("the stand-in arc is a shell script")
class OneDirectoryAnySpelling(OwnCase):
    def test_the_full_list_is_taken_however_the_directory_is_spelled(self):
        """/BRIDGE takes the newest Friday's full list when the old and new
        list's directories are one, spelled alike or not."""
        lists, _ = week_chain([OLD_DAY, NEW_DAY])
        absolute = self.dir.replace("/", "\\")
        spellings = [
            ("NET", ["/OLD=NET\\", "/NEW=NET"]),
            ("NET", ["/OLD=NET", "/NEW=NET\\"]),
            ("NET", ["/OLD=C:NET", "/NEW=NET\\"]),
            ("NET", ["/OLD=NET\\", "/NEW=%s\\NET" % absolute]),
            ("NET", ["/OLD=.\\NET", "/NEW=NET"]),
            ("", ["/OLD=.\\"]),
            ("", ["/NEW=%s" % absolute]),
        ]
        for folder, args in spellings:
            with self.subTest(args=args):
                self.empty_dir()
                prefix = folder + "/" if folder else ""
                self.write(prefix + OLD_LIST, lists[0])
                self.write(prefix + archive_name(NEW_LIST), b"stand-in archive")
                self.write(prefix + archive_name(NEW_LIST) + ".stored", lists[1])
                path = self.bin_with("arc", STANDIN_ARC + "exit 1\n")
                r = self.run_tool(["/BRIDGE"] + args, WHEN, path=path)
                self.assertEqual(r.status, 0, r)
                self.assertIn("Full nodelist: ", r.out)
                self.assertEqual(self.read(prefix + NEW_LIST), lists[1])
