"""The companion archiver, tolvane-archiver, as the tool's /PK unpacker and
packer: lists and difference files that arrive as ZIP archives (".Znn"),
read with the real unzip and arc on Linux.

On Windows unzip and arc are copies of the stand-in program in a directory
of PATH (the companion looks for them there only): the unzip stand-in
answers "-Z -s ARCHIVE" with the text of ARCHIVE.list, a long listing, and
"-p ARCHIVE MEMBER" with the bytes of ARCHIVE.member, whatever the archive
holds; the arc stand-in packs by copying the list under the archive's name.
Cases that need a real ZIP archive or the real arc are skipped there.
"""

import errno
import os
import resource
import shutil
import stat
import subprocess
import time
import unittest
import warnings
import zipfile

from harness import (BANNER, FRIDAY, LAUNCHER, SHARED_DATA, WHEN, WINDOWS, ToolCase, archive_name, fault_launcher,
                     friday_days, have, posix_only, week_chain, windows_path)

ARCHIVER = os.environ.get("TOLVANE_ARCHIVER", "")
DAYS = friday_days(FRIDAY, 2)
PK = "/PK=tolvane-archiver,tolvane-archiver"
LEAD = "tolvane-archiver: "


def listing_line(name, size, mode="-rw-r--r--", kind="tx"):
    """One member line of unzip's long listing ("unzip -Z -s")."""
    return "%s  3.0 unx %8d %s defX 26-Jan-01 00:00 %s\r\n" % (mode, size, kind, name)


def listing(archive, lines):
    """unzip's long listing of |archive| around the member lines |lines|:
    the heading, the count line and the summary."""
    count = len(lines)
    return ("Archive:  %s\r\nZip file size: 100 bytes, number of entries: %d\r\n" % (archive, count) + "".join(lines)
            + "%d file%s, 100 bytes uncompressed, 100 bytes compressed:  0.0%%\r\n" % (count, "" if count == 1 else "s"))


# Where the Windows stand-ins of unzip and arc live, a directory of PATH.
STANDIN_BIN = "bin"


class CompanionCase(ToolCase):
    def setUp(self):
        super().setUp()
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        if not WINDOWS and not (have("unzip") and have("zip")):
            self.fail("Debian's unzip and zip are missing: apt-get install unzip zip")
        if WINDOWS:
            self.standin(STANDIN_BIN + "/arc", [("copy", "{3} {2}"), ("when", "aw")])

    def standin_path(self):
        """The Windows PATH that holds the stand-ins, as an absolute path."""
        return "Z:" + self.path(STANDIN_BIN).replace("/", "\\")

    def zip(self, archive, members):
        """Writes the ZIP archive |archive| holding |members|, (stored name,
        bytes) pairs, in that order. On Windows: the stand-in's answers for
        it, the first member's bytes for any extraction."""
        if WINDOWS:
            self.write(archive, b"PK\x03\x04stand-in zip")
            self.unzip_standin()
            lines = [listing_line(n, len(d)) for n, d in members]
            for suffix, data in ((".list", listing(archive, lines).encode()),
                                 (".member", members[0][1] if members else b"")):
                self.write(archive + suffix, data)
                self.standin_files.add(archive + suffix)
            return
        with zipfile.ZipFile(self.path(archive), "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in members:
                z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), data)

    def unzip_standin(self):
        self.standin(STANDIN_BIN + "/unzip", [("answer", "-Z {3}.list"), ("answer", "-p {2}.member")])

    @staticmethod
    def packed(new_list):
        """What packing the new list leaves: the packer named in /PK asks for
        its archive, which arc makes."""
        return {archive_name(new_list)}

    def run_pk(self, args, when=WHEN):
        """Runs the tool with the companion as its unpacker and packer, found
        along PATH as a sysop's cron job finds it."""
        path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
        extra = {"WINEPATH": windows_path(path, self.dir) + ";" + self.standin_path()} if WINDOWS else None
        return self.run_tool(list(args) + [PK], when, path=path, env_extra=extra)

    def run_companion(self, args, env_extra=None, path="/usr/bin:/bin", file_limit=None, launcher=()):
        """Runs the companion itself in the case's directory, with the
        variables |env_extra| added to its environment, PATH set to |path|,
        files limited to |file_limit| bytes and the programs |launcher| in
        front. Returns the status and the standard output and error."""
        env = dict(os.environ)
        env.pop("LD_PRELOAD", None)
        env["PATH"] = path
        if WINDOWS:
            env["WINEPATH"] = self.standin_path()
        env.update(env_extra or {})

        def limits():
            if file_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))

        child = subprocess.Popen(list(launcher) + LAUNCHER + [ARCHIVER] + list(args), cwd=self.dir, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=None if WINDOWS else limits)
        out, err = child.communicate(timeout=120)
        return child.returncode, out.decode("latin-1").replace("\r\n", "\n"), \
            err.decode("latin-1").replace("\r\n", "\n")

    def assert_one_line(self, err, part):
        own = [line for line in err.splitlines() if line.startswith(LEAD)]
        self.assertEqual(len(own), 1, err)
        self.assertIn(part, own[0])
        self.assertTrue(err.endswith(own[0] + "\n"), err)


class ThroughTheTool(CompanionCase):
    def test_old_list_only_inside_a_zip_archive(self):
        lists, diffs = week_chain(DAYS[1:])
        old = "NODELIST.%03d" % DAYS[1]
        self.zip(archive_name(old, "Z"), [(old, lists[0])])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[0])
        r = self.run_pk([])
        self.assertEqual(r.status, 0, r)
        self.assertIn("Old nodelist: %s is 1 week old\n" % old, r.out)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[1])
        self.assertEqual(self.files(), {archive_name(old, "Z"), old, "NODEDIFF.%03d" % DAYS[2],
                                        "NODELIST.%03d" % DAYS[2]}
                         | self.packed("NODELIST.%03d" % DAYS[2]))

    def test_newest_difference_file_only_inside_a_zip_archive(self):
        lists, diffs = week_chain(DAYS)
        self.write("NODELIST.%03d" % DAYS[0], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[1], diffs[0])
        newest = "NODEDIFF.%03d" % DAYS[2]
        self.zip(archive_name(newest, "Z"), [(newest, diffs[1])])
        r = self.run_pk(["/KILL"])
        self.assertEqual(r.status, 0, r)
        self.assertIn("Applying edit file: %s\n" % newest, r.out)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[2])
        self.assertFalse(self.exists(newest))
        self.assertTrue(self.exists(archive_name(newest, "Z")))

    def test_files_and_members_in_lower_case(self):
        lists, diffs = week_chain(DAYS[1:])
        old, diff = "nodelist.%03d" % DAYS[1], "nodediff.%03d" % DAYS[2]
        self.zip(archive_name(old, "Z"), [(old, lists[0])])
        self.zip(archive_name(diff, "Z"), [(diff, diffs[0])])
        r = self.run_pk([])
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[1])
        self.assertEqual(r.err, BANNER)

    def test_zip_holding_another_days_file_counts_the_week_as_missing(self):
        lists, diffs = week_chain(DAYS)
        self.write("NODELIST.%03d" % DAYS[0], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[1], diffs[0])
        other = "NODEDIFF.%03d" % (DAYS[2] - 100)
        self.zip(archive_name("NODEDIFF.%03d" % DAYS[2], "Z"), [(other, diffs[1])])
        before = {name: self.read(name) for name in self.files()}
        r = self.run_pk([])
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Applying edit file: NODEDIFF.%03d" % DAYS[2], r.out)
        self.assertIn("%sNODEDIFF.%03d is not in" % (LEAD, DAYS[2]), r.err)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[1]), lists[1])
        after = {name: self.read(name) for name in self.files()}
        self.assertEqual(set(after), set(before) | {"NODELIST.%03d" % DAYS[1]} | self.packed("NODELIST.%03d" % DAYS[1]))
        for name, data in before.items():
            self.assertEqual(after[name], data, name)

    def test_kill_and_clean_leave_the_zip_archives(self):
        lists, diffs = week_chain(DAYS[1:])
        old, diff = "NODELIST.%03d" % DAYS[1], "NODEDIFF.%03d" % DAYS[2]
        for switch in ("/KILL", "/CLEAN"):
            with self.subTest(switch=switch):
                for name in self.files():
                    os.remove(self.path(name))
                self.zip(archive_name(old, "Z"), [(old, lists[0])])
                self.zip(archive_name(diff, "Z"), [(diff, diffs[0])])
                r = self.run_pk([switch])
                self.assertEqual(r.status, 0, r)
                self.assertIn("Deleting: %s\n" % diff, r.out)
                new = "NODELIST.%03d" % DAYS[2]
                self.assertEqual(self.files(),
                                 {archive_name(old, "Z"), archive_name(diff, "Z"), new} | self.packed(new))
                self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[1])

    @posix_only("a real ZIP archive with several members")
    def test_member_stored_under_a_folder(self):
        lists, diffs = week_chain(DAYS[1:])
        os.makedirs(self.path("EDIT"))
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        diff = "NODEDIFF.%03d" % DAYS[2]
        self.zip("EDIT/" + archive_name(diff, "Z"),
                 [("readme.txt", b"x"), ("week/%d/nodediff.%03d" % (DAYS[2], DAYS[2]),
                                                                   diffs[0])])
        r = self.run_pk(["/E=EDIT\\"])
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[1])
        self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], "NODELIST.%03d" % DAYS[2],
                                        "EDIT/" + archive_name(diff, "Z"), "EDIT/" + diff}
                         | self.packed("NODELIST.%03d" % DAYS[2]))

    @posix_only("a real ZIP archive whose members climb out of the directory")
    def test_members_with_dot_dot_or_absolute_paths_write_nothing_outside(self):
        lists, diffs = week_chain(DAYS[1:])
        diff = "NODEDIFF.%03d" % DAYS[2]
        outside = self.path("outside")
        for stored in ("../" + diff, "../../" + diff, outside + "/" + diff):
            with self.subTest(stored=stored):
                shutil.rmtree(self.path("EDIT"), ignore_errors=True)
                shutil.rmtree(outside, ignore_errors=True)
                for name in self.files():
                    os.remove(self.path(name))
                os.makedirs(self.path("EDIT/inner"))
                os.makedirs(outside)
                self.write("NODELIST.%03d" % DAYS[1], lists[0])
                self.zip("EDIT/inner/" + archive_name(diff, "Z"),
                         [("../evil.txt", b"evil"), (outside + "/evil.txt", b"evil"), (stored, diffs[0])])
                r = self.run_pk(["/E=EDIT\\INNER\\"])
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.read("NODELIST.%03d" % DAYS[2]), lists[1])
                self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], "NODELIST.%03d" % DAYS[2],
                                                "EDIT/inner/" + archive_name(diff, "Z"), "EDIT/inner/" + diff}
                                 | self.packed("NODELIST.%03d" % DAYS[2]))
                self.assertEqual(os.listdir(outside), [])

    @posix_only("real damaged ZIP archives")
    def test_damaged_zip_leaves_no_file_behind(self):
        lists, diffs = week_chain(DAYS[1:])
        diff = "NODEDIFF.%03d" % DAYS[2]
        self.zip("good.zip", [(diff, diffs[0] * 50)])
        with open(self.path("good.zip"), "rb") as f:
            good = f.read()
        os.remove(self.path("good.zip"))
        corrupt = bytearray(good)
        for at in range(60, 80):
            corrupt[at] ^= 0x5A
        for kind, data in (("cut", good[:len(good) // 2]), ("corrupt data", bytes(corrupt)),
                           ("header only", b"PK\x03\x04")):
            with self.subTest(kind=kind):
                for name in self.files():
                    os.remove(self.path(name))
                self.write("NODELIST.%03d" % DAYS[1], lists[0])
                self.write(archive_name(diff, "Z"), data)
                r = self.run_pk([])
                self.assertEqual(r.status, 2, r)
                self.assertIn("ABORT -- No valid edit file found\n", r.err)
                self.assertIn(LEAD + "unzip ended with status", r.err)
                self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], archive_name(diff, "Z")})

    @posix_only("unzip along a POSIX PATH")
    def test_missing_unzip_is_named_and_the_week_counts_as_missing(self):
        """Without unzip the run ends as it does when the week's file has not
        come, with one more line on standard error that tells the two apart."""
        lists, diffs = week_chain(DAYS[1:])
        diff = "NODEDIFF.%03d" % DAYS[2]
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        waiting = self.run_pk([])
        self.zip(archive_name(diff, "Z"), [(diff, diffs[0])])
        os.makedirs(self.path("bin"))
        os.symlink(os.path.abspath(ARCHIVER), self.path("bin/tolvane-archiver"))
        self.standin_files.add("bin/tolvane-archiver")
        r = self.run_tool([PK], WHEN, path=self.path("bin"))
        self.assertEqual((r.status, r.out), (waiting.status, waiting.out), r)
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, BANNER + LEAD + "cannot run unzip (looked for along PATH): No such file or directory\n"
                           + "ABORT -- No valid edit file found\n\n", "tolvane: tolvane-archiver could not extract",
                           "NODEDIFF.%03d" % DAYS[2], archive_name(diff, "Z"))
        self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], archive_name(diff, "Z")})

    @posix_only("Debian's arc reads and packs the ARC archives")
    def test_arc_archive_wins_over_the_zip_archive_and_the_new_list_is_packed(self):
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        lists, diffs = week_chain(DAYS[1:])
        old, diff = "NODELIST.%03d" % DAYS[1], "NODEDIFF.%03d" % DAYS[2]
        self.write(old, lists[0])
        self.write(diff, diffs[0])
        self.assertEqual(subprocess.run(["arc", "a", archive_name(diff), diff], cwd=self.dir,
                                        capture_output=True).returncode, 0)
        os.remove(self.path(diff))
        # The ZIP archive of the same day holds a difference file that does not fit.
        self.zip(archive_name(diff, "Z"), [(diff, b"not this one\r\n")])
        r = self.run_pk(["/ARCHIVE", "/KILL"])
        self.assertEqual(r.status, 0, r)
        new = "NODELIST.%03d" % DAYS[2]
        self.assertEqual(self.read(new), lists[1])
        self.assertEqual(self.files(), {old, archive_name(diff), archive_name(diff, "Z"), new, archive_name(new)})
        os.makedirs(self.path("check"))
        self.assertEqual(subprocess.run(["arc", "x", "../" + archive_name(new)], cwd=self.path("check"),
                                        capture_output=True).returncode, 0)
        with open(self.path("check/" + new), "rb") as f:
            self.assertEqual(f.read(), lists[1])

    @posix_only("the real published ZIP archive, read by the real unzip")
    def test_published_zip_archive_gives_the_published_list(self):
        real = os.path.join(SHARED_DATA, "real")
        archive = os.path.join(real, "zip-archive", "tqwnet.z28")
        if not os.path.isfile(archive):
            self.skipTest("no published ZIP archive at %s" % archive)
        shutil.copy(archive, self.path("tqwnet.z28"))
        shutil.copy(os.path.join(real, "weekly-2026-135", "NODEDIFF.135"), self.path("NODEDIFF.135"))
        for name in self.files():
            os.chmod(self.path(name), 0o644)
        r = self.run_pk(["/OLD=TQWNET.", "/KILL"], "2026-05-15 09:00:00")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, BANNER)
        with open(os.path.join(real, "weekly-2026-135", "expected", "NODELIST.135"), "rb") as f:
            self.assertEqual(self.read("TQWNET.135"), f.read())
        self.assertEqual(self.files(), {"tqwnet.z28", "NODEDIFF.135", "TQWNET.135", "TQWNET.A35"})


class ByHand(CompanionCase):
    def test_help_and_wrong_arguments(self):
        for args, status, stream in ((["--help"], 0, 1), (["-h"], 0, 1), ([], 2, 2), (["/r", "X"], 2, 2),
                                     (["oc a", "X"], 2, 2), (["/x", "A", "B", "C"], 2, 2)):
            with self.subTest(args=args):
                got, out, err = self.run_companion(args)
                self.assertEqual(got, status)
                shown, quiet = (out, err) if stream == 1 else (err, out)
                self.assertIn("tolvane /PK=tolvane-archiver,tolvane-archiver", shown)
                self.assertIn("\"oc a\" ARCHIVE LIST", shown)
                self.assertEqual(quiet, "")

    def test_version(self):
        got, out, err = self.run_companion(["--version"])
        self.assertEqual((got, out, err), (0, "tolvane-archiver -- Version 4.00\n", ""))
        for args in (["--version", "X"], ["-v"], ["--Version"], ["-version"]):
            with self.subTest(args=args):
                got, out, err = self.run_companion(args)
                self.assertEqual((got, out), (2, ""))
                self.assertIn("\"oc a\" ARCHIVE LIST", err)

    @posix_only("unzip and arc along a POSIX PATH")
    def test_missing_archiver_is_named_with_its_reason(self):
        """One line, the archiver's, and nothing written."""
        self.zip("NODEDIFF.Z79", [("NODEDIFF.079", b"x\r\n")])
        self.write("NODELIST.072", b"list\r\n")
        os.makedirs(self.path("bin"))
        for args, program in ((["/r", "NODEDIFF.A79", "", "NODEDIFF.079"], "unzip"),
                              (["oc a", "NODELIST.A72", "NODELIST.072"], "arc")):
            with self.subTest(program=program):
                got, out, err = self.run_companion(args, path=self.path("bin"))
                self.assertEqual((got, out), (1, ""))
                self.assertEqual(err, LEAD + "cannot run %s (looked for along PATH): No such file or directory\n"
                                 % program)
                self.assertEqual(self.files(), {"NODEDIFF.Z79", "NODELIST.072"})

    @posix_only("the system's reason for a failed write, as the C library words it on Linux")
    def test_a_file_that_cannot_be_written_carries_the_reason(self):
        self.zip("NODEDIFF.Z79", [("NODEDIFF.079", b"x\r\n")])
        got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "NODIR", "NODEDIFF.079"])
        self.assertEqual(got, 1)
        self.assertEqual(err, LEAD + "cannot write NODIR\\NODEDIFF.079: No such file or directory\n")

    def test_names_that_could_reach_elsewhere_are_refused(self):
        self.zip("NODEDIFF.Z79", [("NODEDIFF.079", b"x\r\n")])
        before = self.files()
        for name in ("..\\NODEDIFF.079", "../NODEDIFF.079", "C:NODEDIFF.079", "..", "", "NODEDIFF.?79"):
            with self.subTest(name=name):
                got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "", name])
                self.assertEqual(got, 2)
                self.assert_one_line(err, "")
                self.assertEqual(self.files(), before)

    def test_an_unzip_in_the_current_directory_is_not_run(self):
        self.zip("NODEDIFF.Z79", [("NODEDIFF.079", b"the member\r\n")])
        if WINDOWS:
            self.standin("unzip", [("say", "planted"), ("status", "0")])
        else:
            self.script("unzip", "echo planted\n")
        got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "", "NODEDIFF.079"])
        self.assertEqual((got, err), (0, ""))
        self.assertEqual(self.read("NODEDIFF.079"), b"the member\r\n")

    def test_neither_zip_nor_arc_is_refused(self):
        self.write("NODEDIFF.Z79", b"NODEDIFF plain text\r\n")
        got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "", "NODEDIFF.079"])
        self.assertEqual(got, 1)
        self.assert_one_line(err, "is neither a ZIP nor an ARC archive")
        self.assertFalse(self.exists("NODEDIFF.079"))

    def test_no_archive_at_all(self):
        got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "", "NODEDIFF.079"])
        self.assertEqual(got, 1)
        self.assert_one_line(err, "no archive NODEDIFF.A79")
        self.assertEqual(self.files(), set())

    def test_extracts_into_the_directory_under_the_bare_name(self):
        os.makedirs(self.path("out"))
        self.zip("nodediff.z79", [("Week/NodeDiff.079", b"the member\r\n")])
        got, out, err = self.run_companion(["/r", "NODEDIFF.A79", "out", "NODEDIFF.079"])
        self.assertEqual(got, 0, err)
        self.assertEqual(self.read("out/NODEDIFF.079"), b"the member\r\n")
        self.assertEqual(self.files(), {"nodediff.z79", "out/NODEDIFF.079"})

    @posix_only("Debian's arc and the real ARC archive")
    def test_arc_archive_is_extracted_as_the_tool_does(self):
        source = os.path.join(SHARED_DATA, "real", "arc-archive")
        if not os.path.isdir(source):
            self.skipTest("no published archive at %s" % source)
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        shutil.copy(os.path.join(source, "tqwnet.a02"), self.path("tqwnet.a02"))
        got, out, err = self.run_companion(["/r", "TQWNET.A02", "", "TQWNET.002"])
        self.assertEqual(got, 0, err)
        with open(os.path.join(source, "unpacked", "tqwnet.002"), "rb") as f:
            self.assertEqual(self.read("TQWNET.002"), f.read())
        self.assertEqual(self.files(), {"tqwnet.a02", "TQWNET.002"})

    @posix_only("Debian's arc packs")
    def test_pack_status_follows_the_archive(self):
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        self.write("NODELIST.079", b"list\r\n")
        got, out, err = self.run_companion(["oc a", "NODELIST.A79", "NODELIST.079"])
        self.assertEqual(got, 0, err)
        self.assertTrue(self.exists("NODELIST.A79"))
        got, out, err = self.run_companion(["oc a", "OTHER.A79", "MISSING.079"])
        self.assertEqual(got, 1)
        self.assertFalse(self.exists("OTHER.A79"))
        self.assertIn(LEAD, err)


NAME = "NODEDIFF.079"
# A published difference file: CR LF line ends and a final byte 26.
MEMBER = b"".join(b";A line %d of a difference file\r\n" % i for i in range(1000)) + b"\x1a"


def zip_entry(name, mode):
    """A member's ZipInfo made on Unix with the file mode |mode|."""
    info = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))
    info.create_system = 3
    info.external_attr = mode << 16
    return info


@posix_only("real ZIP and ARC archives read by the real unzip and arc")
class Hostile(CompanionCase):
    """Archives as a file echo can deliver them: each case is either refused
    with one line and nothing written, or gives the member's exact bytes."""

    def setUp(self):
        super().setUp()
        self.archive = "NODEDIFF.Z79"

    def extract(self, **options):
        return self.run_companion(["/r", "NODEDIFF.A79", "", NAME], **options)

    def assert_member_written(self, result, data=MEMBER, others=()):
        got, out, err = result
        self.assertEqual((got, err), (0, ""))
        self.assertEqual(self.read(NAME), data)
        self.assertEqual(self.files(), {self.archive, NAME} | set(others))

    def assert_refused(self, result, part, others=()):
        got, out, err = result
        self.assertEqual(got, 1, err)
        self.assert_one_line(err, part)
        self.assertEqual(self.files(), {self.archive} | set(others))

    def zip_members(self, entries):
        """Writes the archive from (ZipInfo or name, bytes) pairs, in order."""
        with zipfile.ZipFile(self.path(self.archive), "w", zipfile.ZIP_DEFLATED) as z, warnings.catch_warnings():
            warnings.simplefilter("ignore")  # a name stored twice, on purpose
            for entry, data in entries:
                if isinstance(entry, str):
                    entry = zip_entry(entry, 0o100644)
                z.writestr(entry, data)

    def test_large_member_streams_in_flat_memory(self):
        """A member past the old 64 MiB cap is extracted, and its size does
        not show in the companion's memory. The figure of peak memory itself
        belongs to bench/run on the optimised build: under a sanitizer, an
        emulator or another allocator it is theirs. What is checked holds
        on any of them: the peak for about 70 MB differs from the peak for
        32 KB by far less than the member's size, which a companion that
        held the member would add."""
        big = MEMBER * 2200  # about 70 MB, past the old 64 MiB cap
        peaks = []
        for data in (MEMBER, big):
            self.empty_dir()
            self.zip_members([(NAME, data)])
            report = self.path("peak.txt")
            got, out, err = self.extract(launcher=["/usr/bin/time", "-f", "%M", "-o", report])
            with open(report) as f:
                peaks.append(int(f.read().split()[-1]))
            os.remove(report)
            self.assert_member_written((got, out, err), data)
        self.assertLess((peaks[1] - peaks[0]) * 1024, len(big) // 4, "peak memory in KiB, small and large: %r" % peaks)

    def test_a_member_unzip_did_not_write_whole_is_refused(self):
        """unzip ends with 0 when a write of the member fails (a full disk,
        an I/O error): the bytes that came are counted against the size the
        archive states, and nothing is left under the member's name."""
        self.need_fault_injection()
        big = MEMBER * 4
        self.zip_members([(NAME, big)])
        for error in (errno.EIO, errno.ENOSPC):
            with self.subTest(error=errno.errorcode[error]):
                self.assert_refused(self.extract(launcher=fault_launcher("posix/io/rw/write", error, once=True)),
                                    "where the archive states %d: unzip did not write it whole" % len(big))
        self.assert_member_written(self.extract(), big)

    def test_option_variables_of_unzip_change_nothing(self):
        self.zip_members([(NAME, MEMBER)])
        for variable, value in (("UNZIP", "-a"), ("UNZIP", "-h"), ("UNZIP", "-z"), ("UNZIPOPT", "-a"),
                                ("ZIPINFO", "-1"), ("ZIPINFOOPT", "-h"), ("UNZIP", "-C")):
            with self.subTest(variable=variable, value=value):
                if self.exists(NAME):
                    os.remove(self.path(NAME))
                self.assert_member_written(self.extract(env_extra={variable: value}))

    def test_programs_in_the_current_directory_are_never_run(self):
        self.zip_members([(NAME, MEMBER)])
        self.write("unzip", b"#!/bin/sh\necho planted > PLANTED\nexit 0\n", 0o755)
        self.write("arc", b"#!/bin/sh\necho planted > PLANTED\nexit 0\n", 0o644)
        for path in ("/usr/bin:/bin", ".:/usr/bin:/bin", ":/usr/bin:/bin", "bin:/usr/bin:/bin"):
            with self.subTest(path=path):
                if self.exists(NAME):
                    os.remove(self.path(NAME))
                self.assert_member_written(self.extract(path=path), others={"unzip", "arc"})
        # A program that may not be run does not hide the one after it.
        os.makedirs(self.path("first"))
        self.write("first/unzip", b"#!/bin/sh\nexit 0\n", 0o644)
        os.remove(self.path(NAME))
        self.assert_member_written(self.extract(path=self.path("first") + ":/usr/bin:/bin"),
                                   others={"unzip", "arc", "first/unzip"})

    def test_encrypted_member_is_refused_without_a_prompt(self):
        self.write(NAME, MEMBER)
        done = subprocess.run(["zip", "-q", "-P", "secret", self.archive, NAME], cwd=self.dir)
        self.assertEqual(done.returncode, 0)
        os.remove(self.path(NAME))
        self.assert_refused(self.extract(), NAME + " in " + self.archive + " is encrypted")

    def test_a_name_held_more_than_once_is_refused(self):
        for members in (
                [(NAME, MEMBER), (NAME.lower(), b"other\r\n")],
                [(NAME, MEMBER), ("old/week/NodeDiff.079", b"other\r\n")],
                [("a/" + NAME, MEMBER), ("b/" + NAME, b"other\r\n")],
                [(NAME, MEMBER), (NAME, b"other\r\n")]):
            for env in ({}, {"UNZIP": "-C"}):
                with self.subTest(members=[m for m, _ in members], env=env):
                    self.zip_members(members)
                    self.assert_refused(self.extract(env_extra=env), self.archive + " holds " + NAME + " more than once")

    def test_members_that_are_not_regular_files_are_refused(self):
        for mode, what in ((0o120777, "link"), (0o040755, "directory"), (0o020644, "device"), (0o010644, "pipe")):
            with self.subTest(what=what):
                self.zip_members([(zip_entry(NAME, mode), b"/etc/passwd")])
                self.assert_refused(self.extract(), NAME + " in " + self.archive + " is not a regular file")

    def test_symbolic_link_stored_by_zip_is_refused(self):
        os.symlink("/etc/passwd", self.path(NAME))
        done = subprocess.run(["zip", "-q", "--symlinks", self.archive, NAME], cwd=self.dir)
        self.assertEqual(done.returncode, 0)
        os.remove(self.path(NAME))
        self.assert_refused(self.extract(), "is not a regular file")

    def test_member_past_the_size_limit_is_refused_at_once(self):
        # The stated sizes say 1 GiB; the data is a few bytes.
        self.zip_members([(NAME, b"x")])
        with open(self.path(self.archive), "rb") as f:
            data = bytearray(f.read())
        central = data.rindex(b"PK\x01\x02")
        data[central + 24:central + 28] = (1 << 30).to_bytes(4, "little")
        data[22:26] = (1 << 30).to_bytes(4, "little")
        self.write(self.archive, bytes(data))
        start = time.monotonic()
        self.assert_refused(self.extract(), "holds more than 512 MiB")
        # A bound with wide room, for loaded machines and emulators: the
        # refusal takes a fraction of a second on the build machine; the
        # bound catches a refusal that comes only after inflating or waiting,
        # not a slow machine.
        self.assertLess(time.monotonic() - start, 60)

    def test_arc_bomb_is_refused_at_once(self):
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        # A small ARC archive whose member would write 1.2 GB: the length
        # its header states is the one that counts.
        self.archive = "NODEDIFF.A79"
        self.write(NAME, b"\0" * 4096)
        self.assertEqual(subprocess.run(["arc", "a", self.archive, NAME], cwd=self.dir,
                                        capture_output=True).returncode, 0)
        os.remove(self.path(NAME))
        with open(self.path(self.archive), "rb") as f:
            data = bytearray(f.read())
        data[25:29] = (1200 * 1000 * 1000).to_bytes(4, "little")
        self.write(self.archive, bytes(data))
        self.assert_refused(self.extract(), "holds more than 512 MiB")

    def test_vms_members_alone_are_extracted_and_twins_refused(self):
        """unzip shows a member made on VMS with full access for all without
        its version field. Such a line read as no member at all hid a twin,
        and unzip then wrote both joined with status 0."""
        def vms(name):
            info = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))
            info.create_system = 2
            info.external_attr = 0o777 << 16
            return info
        self.zip_members([(vms(NAME), MEMBER)])
        listed = subprocess.run(["unzip", "-Z", "-s", self.archive], cwd=self.dir, capture_output=True, text=True)
        self.assertIn(" vms ", listed.stdout)
        self.assertNotIn(" 2.0 vms", listed.stdout, "the version field is expected to be missing")
        self.assert_member_written(self.extract())
        for members in ([(NAME, b"other\r\n"), (vms(NAME), MEMBER)], [(vms(NAME), MEMBER), (vms(NAME), MEMBER)]):
            with self.subTest(members=len(members)):
                if self.exists(NAME):
                    os.remove(self.path(NAME))
                self.zip_members(members)
                self.assert_refused(self.extract(), self.archive + " holds " + NAME + " more than once")

    def test_arc_members_with_a_month_out_of_range(self):
        """arc shows a month 0 or 13 as "???"; such a member alone is
        extracted as arc extracts it, and it hides no twin."""
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        self.archive = "NODEDIFF.A79"

        def arc_member(data, month):
            """The bytes of one member of an ARC archive (no end mark) dated in |month|."""
            self.write(NAME, data)
            self.assertEqual(subprocess.run(["arc", "a", "ONE.ARC", NAME], cwd=self.dir,
                                            capture_output=True).returncode, 0)
            with open(self.path("ONE.ARC"), "rb") as f:
                made = bytearray(f.read())
            os.remove(self.path("ONE.ARC"))
            os.remove(self.path(NAME))
            date = int.from_bytes(made[19:21], "little")
            made[19:21] = ((date & ~(15 << 5)) | (month << 5)).to_bytes(2, "little")
            self.assertEqual(made[-2:], b"\x1a\x00")
            return bytes(made[:-2])

        for month in (0, 13):
            with self.subTest(month=month, twin=False):
                self.write(self.archive, arc_member(MEMBER, month) + b"\x1a\x00")
                self.assert_member_written(self.extract())
                os.remove(self.path(NAME))
            for first, second in ((month, 1), (1, month), (month, month)):
                with self.subTest(month=month, twin=(first, second)):
                    self.write(self.archive, arc_member(MEMBER, first) + arc_member(b"other\r\n", second)
                               + b"\x1a\x00")
                    self.assert_refused(self.extract(), self.archive + " holds " + NAME + " more than once")

    def test_an_unknown_listing_line_refuses_the_archive(self):
        """A listing line of no known form could stand for a member of the
        wanted name: the archive is refused, one line saying so."""
        self.zip_members([(NAME, MEMBER)])
        os.makedirs(self.path("bin"))
        # An unzip whose listing gains a line it never writes today.
        self.write("bin/unzip", b'#!/bin/sh\nif [ "$1" = -Z ]; then /usr/bin/unzip "$@"; echo "?? 1 NODEDIFF.079";'
                                b' exit 0; fi\nexec /usr/bin/unzip "$@"\n', 0o755)
        self.assert_refused(self.extract(path=self.path("bin") + ":/usr/bin:/bin"),
                            "the listing of " + self.archive + " has a line of no known form: ?? 1 NODEDIFF.079",
                            others={"bin/unzip"})

    def test_fifo_named_like_the_archive_in_another_case_is_never_opened(self):
        self.archive = "nodediff.z79"
        self.zip_members([(NAME, MEMBER)])
        os.mkfifo(self.path("NODEDIFF.Z79"))
        self.assert_member_written(self.extract(), others={"NODEDIFF.Z79"})

    def test_fifo_or_link_at_the_target_is_replaced_not_written_through(self):
        self.zip_members([(NAME, MEMBER)])
        outside = self.path("outside")
        os.makedirs(outside)
        for kind in ("fifo", "dangling link", "link to a file"):
            with self.subTest(kind=kind):
                if os.path.lexists(self.path(NAME)):
                    os.remove(self.path(NAME))
                for name in os.listdir(outside):
                    os.remove(os.path.join(outside, name))
                if kind == "fifo":
                    os.mkfifo(self.path(NAME))
                elif kind == "dangling link":
                    os.symlink(os.path.join(outside, "made"), self.path(NAME))
                else:
                    self.write("outside/kept", b"kept")
                    os.symlink(os.path.join(outside, "kept"), self.path(NAME))
                self.assert_member_written(self.extract(), others=set(
                    "outside/" + n for n in os.listdir(outside)))
                self.assertFalse(os.path.islink(self.path(NAME)))
                self.assertEqual(sorted(os.listdir(outside)), [] if kind != "link to a file" else ["kept"])
                if kind == "link to a file":
                    self.assertEqual(self.read("outside/kept"), b"kept")

    def test_stopped_by_a_file_size_limit_leaves_no_list(self):
        self.zip_members([(NAME, MEMBER * 20)])
        got, out, err = self.extract(file_limit=len(MEMBER) * 5)
        self.assertNotEqual(got, 0)
        self.assertFalse(self.exists(NAME))
        # Nothing that a later run would find: at most a hidden leftover.
        self.assertEqual({f for f in self.files() if not os.path.basename(f).startswith(".")}, {self.archive})

    def test_published_zip_and_arc_archives_extract_byte_for_byte(self):
        real = os.path.join(SHARED_DATA, "real")
        if not os.path.isdir(real):
            self.skipTest("no published archives at %s" % real)
        cases = [("zip-archive/tqwnet.z28", "TQWNET.A28", "TQWNET.128", "weekly-2026-135/NODELIST.128")]
        if have("arc"):
            cases.append(("arc-archive/tqwnet.a02", "TQWNET.A02", "TQWNET.002", "arc-archive/unpacked/tqwnet.002"))
        for source, archive, name, expected in cases:
            with self.subTest(archive=source):
                shutil.copy(os.path.join(real, source), self.path(os.path.basename(source)))
                got, out, err = self.run_companion(["/r", archive, "", name])
                self.assertEqual((got, err), (0, ""))
                with open(os.path.join(real, expected), "rb") as f:
                    self.assertEqual(self.read(name), f.read())


if __name__ == "__main__":
    unittest.main()
