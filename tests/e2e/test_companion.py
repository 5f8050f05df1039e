"""The companion archiver, tolvane-archiver, as the tool's /PK unpacker and
packer: lists and difference files that arrive as ZIP archives (".Znn"),
read with the real unzip and arc on Linux.

On Windows unzip and arc are copies of the stand-in program: the unzip
stand-in answers "-Z1 ARCHIVE" with the text of ARCHIVE.list and "-p ARCHIVE
MEMBER" with the bytes of ARCHIVE.member, whatever the archive holds; the arc
stand-in packs by copying the list under the archive's name. Cases that need
a real ZIP archive or the real arc are skipped there.
"""

import os
import shutil
import subprocess
import unittest
import zipfile

from harness import (BANNER, FRIDAY, LAUNCHER, SHARED_DATA, WHEN, WINDOWS, ToolCase, archive_name, friday_days, have,
                     posix_only, week_chain)

ARCHIVER = os.environ.get("TOLVANE_ARCHIVER", "")
DAYS = friday_days(FRIDAY, 2)
PK = "/PK=tolvane-archiver,tolvane-archiver"
LEAD = "tolvane-archiver: "


class CompanionCase(ToolCase):
    def setUp(self):
        super().setUp()
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        if not WINDOWS and not (have("unzip") and have("zip")):
            self.fail("Debian's unzip and zip are missing: apt-get install unzip zip")
        if WINDOWS:
            self.standin("arc", [("copy", "{3} {2}"), ("when", "aw")])

    def zip(self, archive, members):
        """Writes the ZIP archive |archive| holding |members|, (stored name,
        bytes) pairs, in that order. On Windows: the stand-in's answers for
        it, the first member's bytes for any extraction."""
        if WINDOWS:
            self.write(archive, b"PK\x03\x04stand-in zip")
            self.unzip_standin()
            for suffix, data in ((".list", b"".join(n.encode() + b"\r\n" for n, _ in members)),
                                 (".member", members[0][1] if members else b"")):
                self.write(archive + suffix, data)
                self.standin_files.add(archive + suffix)
            return
        with zipfile.ZipFile(self.path(archive), "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in members:
                z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), data)

    def unzip_standin(self):
        self.standin("unzip", [("answer", "-Z1 {2}.list"), ("answer", "-p {2}.member")])

    @staticmethod
    def packed(new_list):
        """What packing the new list leaves: the packer named in /PK asks for
        its archive, which arc makes."""
        return {archive_name(new_list)}

    def run_pk(self, args, when=WHEN):
        """Runs the tool with the companion as its unpacker and packer, found
        along PATH as a sysop's cron job finds it."""
        path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
        return self.run_tool(list(args) + [PK], when, path=path)

    def run_companion(self, args, path="/usr/bin:/bin"):
        """Runs the companion itself in the case's directory."""
        env = dict(os.environ)
        env.pop("LD_PRELOAD", None)
        env["PATH"] = path
        done = subprocess.run(LAUNCHER + [ARCHIVER] + list(args), cwd=self.dir, env=env, capture_output=True,
                              timeout=120)
        return done.returncode, done.stdout.decode("latin-1").replace("\r\n", "\n"), \
            done.stderr.decode("latin-1").replace("\r\n", "\n")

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
        self.assertEqual(r.err, BANNER + LEAD + "cannot run unzip: not found in the current directory or along PATH\n"
                         + "ABORT -- No valid edit file found\n\n")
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
                self.assertEqual(err, LEAD + "cannot run %s: not found in the current directory or along PATH\n"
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
            self.assertEqual(self.read("tqwnet.002"), f.read())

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


if __name__ == "__main__":
    unittest.main()
