"""Packing and extracting through outside archivers, stand-in and real."""

import os
import shutil
import subprocess
import unittest

from harness import (BANNER, FRIDAY, SHARED_DATA, TEMPORARY, WHEN, ToolCase, archive_name, argument_log, friday_days,
                     have, posix_only, same_temporary, week_chain)

OLD_DAY, NEW_DAY = friday_days(FRIDAY, 1)


# Packers and unpackers write into a temporary folder beside the archive or
# the wanted file, which takes the place of its directory in their
# arguments; the archive and the file are taken out of it when whole.
PACKED = 'echo packed > "$2"'


class Vectors(ToolCase):
    def test_pack_with_arc(self):
        self.one_week()
        self.logging_archiver("arc", action=PACKED)
        r = self.run_tool(["/A"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.endswith("Creating archive: NODELIST.A%02d\n" % (NEW_DAY % 100)), r)
        self.assertEqual(same_temporary(self.log_of("arc")),
                         "3\n[aw]\n[%s/NODELIST.A%02d]\n[NODELIST.%03d]\n" % (TEMPORARY, NEW_DAY % 100, NEW_DAY))
        self.assertEqual(self.read(archive_name("NODELIST.%03d" % NEW_DAY)), b"packed\n")

    def test_pack_with_pk_programs(self):
        self.one_week()
        self.logging_archiver("PKARC", action=PACKED)
        r = self.run_tool(["/PK", "/ARCHIVE"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("PKARC")),
                         argument_log("oc a", TEMPORARY + "/" + archive_name("NODELIST.%03d" % NEW_DAY),
                                      "NODELIST.%03d" % NEW_DAY))

    def test_packer_named_on_the_command_line_asks_for_the_archive(self):
        self.one_week()
        self.logging_archiver("mypack", action=PACKED)
        r = self.run_tool(["/X=myunpack,mypack"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("mypack")),
                         argument_log("oc a", TEMPORARY + "/" + archive_name("NODELIST.%03d" % NEW_DAY),
                                      "NODELIST.%03d" % NEW_DAY))

    def test_extract_with_arc(self):
        self.one_week(diff_in_archive=True)
        self.logging_archiver("arc", action='cp stored.diff "$3"')
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("arc")),
                         "3\n[ew]\n[NODEDIFF.A%02d]\n[%s/NODEDIFF.%03d]\n" % (NEW_DAY % 100, TEMPORARY, NEW_DAY))
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), self.lists[1])

    def test_extract_with_pk_programs_and_an_empty_directory(self):
        self.one_week(diff_in_archive=True)
        self.logging_archiver("PKXARC", action='cp stored.diff "$3/$4"')
        r = self.run_tool(["/PK"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("PKXARC")),
                         "4\n[/r]\n[NODEDIFF.A%02d]\n[%s]\n[NODEDIFF.%03d]\n" % (NEW_DAY % 100, TEMPORARY, NEW_DAY))

    @posix_only("paths reach programs in host form there; Windows passes them as composed (test_windows)")
    def test_directories_are_passed_in_host_form(self):
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.write("nl/NODELIST.%03d" % OLD_DAY, lists[0])
        self.write(archive_name("nl/NODEDIFF.%03d" % NEW_DAY), b"stand-in archive")
        self.write("stored.diff", diffs[0])
        self.logging_archiver("PKXARC", action='cp stored.diff "$3/$4"')
        r = self.run_tool(["/PK", "/O=NL", "/E=NL", "/N=NL"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("PKXARC")),
                         "4\n[/r]\n[nl/NODEDIFF.A%02d]\n[nl/%s]\n[NODEDIFF.%03d]\n" % (NEW_DAY % 100, TEMPORARY, NEW_DAY))
        self.assertIn("Applying edit file: NL\\NODEDIFF.%03d\n" % NEW_DAY, r.out)

    def test_current_directory_comes_before_path(self):
        self.one_week()
        os.makedirs(self.path("bin"))
        self.logging_archiver("arc")
        self.logging_archiver("bin/arc")
        r = self.run_tool(["/A"], WHEN, path=self.path("bin") + ":/usr/bin:/bin")
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("arc"))
        self.assertIsNone(self.log_of("bin/arc"))

    def test_path_is_searched_in_order(self):
        self.one_week()
        for d in ("first", "second"):
            os.makedirs(self.path(d))
        self.logging_archiver("second/arc")
        self.logging_archiver("first/PKARC")
        r = self.run_tool(["/A"], WHEN, path=self.path("first") + ":" + self.path("second"))
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("second/arc"))

    def test_failing_packer_does_not_change_the_status_and_keeps_the_inputs(self):
        """/CLEAN keeps the inputs when the archive was not made, so that a
        later run can make it from them."""
        self.one_week()
        self.write(archive_name("NODELIST.%03d" % NEW_DAY), b"an earlier archive")
        before = {name: self.read(name) for name in self.files()}
        self.logging_archiver("arc", action=PACKED, status=1)
        r = self.run_tool(["/A", "/C"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.endswith("Creating archive: NODELIST.A%02d\nError creating archive -- Processing continues\n"
                                       % (NEW_DAY % 100)), r)
        self.assertEqual(r.err, BANNER + "tolvane: NODELIST.A%02d not made: arc ended with exit code 1\n"
                         "tolvane: the inputs are kept: the archive was not made\n" % (NEW_DAY % 100))
        for name, data in before.items():
            self.assertEqual(self.read(name), data, name)

    def test_missing_packer(self):
        self.one_week()
        r = self.run_tool(["/PK=nosuch,nosuchpacker"], WHEN, path="/nonexistent")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Error creating archive -- Processing continues\n", r.out)
        self.assertEqual(r.err, BANNER + "tolvane: cannot run nosuchpacker: "
                                  "not found in the current directory or along PATH\n")

    def test_command_line_limit(self):
        # "arc aw ARCHIVE LIST" with both paths in directories of 48
        # characters is 125 characters long: the most that may be passed.
        for archive_dir_length, runs in ((48, True), (49, False)):
            with self.subTest(archive_dir_length=archive_dir_length):
                self.empty_dir()
                self.one_week()
                self.logging_archiver("arc", action=PACKED)
                new_dir = "N" * 47
                os.makedirs(self.path(new_dir))
                archive_dir = "D" * (archive_dir_length - 1)
                os.makedirs(self.path(archive_dir))
                r = self.run_tool(["/N=%s\\" % new_dir, "/A=%s\\" % archive_dir], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.log_of("arc") is not None, runs, r)
                self.assertEqual("Error creating archive" in r.out, not runs, r)
                too_long = "tolvane: cannot run arc: its command line is longer than 125 characters\n"
                self.assertEqual(r.err, BANNER + ("" if runs else too_long))


@posix_only("Debian's arc is a Linux program, and the lower-case member rule is for POSIX hosts")
class RealArc(ToolCase):
    def setUp(self):
        super().setUp()
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")

    def arc(self, *args, cwd=None):
        return subprocess.run(["arc"] + list(args), cwd=cwd or self.dir, capture_output=True)

    def test_weekly_update_through_real_archives(self):
        days = friday_days(FRIDAY, 2)
        lists, diffs = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0])
        self.write("NODEDIFF.%03d" % days[1], diffs[0])
        self.write("NODEDIFF.%03d" % days[2], diffs[1])
        for name, archive in (("NODELIST.%03d" % days[0], archive_name("NODELIST.%03d" % days[0])),
                              ("NODEDIFF.%03d" % days[2], archive_name("NODEDIFF.%03d" % days[2]))):
            self.assertEqual(self.arc("a", archive, name).returncode, 0)
            os.remove(self.path(name))
        r = self.run_tool(["/ARCHIVE", "/KILL"], WHEN, path="/usr/bin:/bin")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[2])
        self.assertFalse(self.exists("NODELIST.%03d" % days[0]))
        self.assertFalse(self.exists("NODEDIFF.%03d" % days[2]))
        self.assertTrue(self.exists("NODEDIFF.%03d" % days[1]))
        os.makedirs(self.path("check"))
        self.assertEqual(self.arc("x", "../NODELIST.A%02d" % (NEW_DAY % 100), cwd=self.path("check")).returncode, 0)
        with open(self.path("check/NODELIST.%03d" % NEW_DAY), "rb") as f:
            self.assertEqual(f.read(), lists[2])

    def test_lower_case_archive_from_another_system(self):
        source = os.path.join(SHARED_DATA, "real", "arc-archive")
        if not os.path.isdir(source):
            self.skipTest("no published archive at %s" % source)
        shutil.copy(os.path.join(source, "tqwnet.a02"), self.path("tqwnet.a02"))
        with open(os.path.join(source, "unpacked", "tqwnet.002"), "rb") as f:
            member = f.read()
        # A difference file for Friday 9 January 2026 that keeps the body and
        # the checksum and renames the list.
        header = member[:member.index(b"\n") + 1]
        body_lines = member[len(header):].rstrip(b"\x1a").count(b"\n")
        new_first = header.replace(b"002", b"009", 1)
        self.write("TQWDIFF.009", header + b"D1\r\nA1\r\n" + new_first + b"C%d\r\n" % body_lines)
        r = self.run_tool(["/O=TQWNET.", "/E=TQWDIFF.", "/KILL"], "2026-01-09 08:00:00", path="/usr/bin:/bin")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Old nodelist: TQWNET.002 is 1 week old\n", r.out)
        expected = new_first + member[len(header):]
        if not expected.endswith(b"\x1a"):
            expected += b"\x1a"
        self.assertEqual(self.read("TQWNET.009"), expected)
        self.assertFalse(self.exists("tqwnet.002"))
        self.assertTrue(self.exists("tqwnet.a02"))


if __name__ == "__main__":
    unittest.main()
