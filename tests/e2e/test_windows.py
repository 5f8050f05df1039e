"""Windows only: the DOS rules that Windows keeps natively (".com" before
".exe", PATH with ";", hidden and system files, names without regard to
case, drive letters), the console's CR LF line ends, and archiver programs
that fail in Windows ways."""

import os
import subprocess
import unittest

from harness import (BANNER, FRIDAY, LAUNCHER, TEMPORARY, WHEN, WINDOWS, ToolCase, archive_name, argument_log,
                     friday_days, same_temporary, week_chain)

DAYS = friday_days(FRIDAY, 2)
OLD_DAY, NEW_DAY = DAYS[1], DAYS[2]
NO_OLD_LIST = BANNER + "ABORT -- Cannot find an old nodelist less than seven weeks old\n\n"
NO_EDIT_FILE = BANNER + "ABORT -- No valid edit file found\n\n"


@unittest.skipUnless(WINDOWS, "Windows only (TOLVANE_HOST=windows)")
class WindowsCase(ToolCase):
    def attrib(self, *args):
        """Runs the system's attrib command in the case's directory."""
        env = dict(os.environ)
        env.pop("LD_PRELOAD", None)
        done = subprocess.run(LAUNCHER + ["attrib"] + list(args), cwd=self.dir, env=env, capture_output=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done)

    def dos_dir(self):
        """The case's directory as Windows names it under wine: drive Z:."""
        return "Z:" + self.dir.replace("/", "\\")


class Console(WindowsCase):
    def test_messages_end_lines_with_cr_lf_and_the_list_is_binary(self):
        lists = self.one_week()
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.raw_err, BANNER.replace("\n", "\r\n").encode())
        self.assertEqual(r.raw_out.count(b"\r\n"), 3, r)
        self.assertEqual(r.raw_out.count(b"\n"), 3, r)
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1])

    def test_abort_report_ends_with_cr_lf_and_an_empty_line(self):
        self.one_week()
        os.remove(self.path("NODEDIFF.%03d" % NEW_DAY))
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assertTrue(r.raw_err.endswith(b"ABORT -- No valid edit file found\r\n\r\n"), r.raw_err)


    def test_archiver_writes_to_the_same_console_after_the_tool(self):
        self.one_week()
        self.standin("arc", [("say", "arc packs"), ("copy", "NODELIST.%03d {2}" % NEW_DAY)])
        r = self.run_tool(["/A"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.endswith("Creating archive: NODELIST.A%02d\narc packs\n" % (NEW_DAY % 100)), r)


class ProgramSearch(WindowsCase):
    def test_com_comes_before_exe(self):
        self.one_week()
        self.logging_archiver("arc.com")
        self.logging_archiver("arc.exe")
        r = self.run_tool(["/A"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("arc.com"))
        self.assertIsNone(self.log_of("arc.exe"))
        os.remove(self.path("arc.com"))
        r = self.run_tool(["/A"], WHEN)
        self.assertEqual(r.status, 0, r)
        # The packer works on the archive in a temporary folder beside it.
        self.assertEqual(same_temporary(self.log_of("arc.exe")),
                         argument_log("aw", TEMPORARY + "\\" + archive_name("NODELIST.%03d" % NEW_DAY),
                                      "NODELIST.%03d" % NEW_DAY))

    def test_current_directory_comes_before_path_whatever_the_extension(self):
        self.one_week()
        self.logging_archiver("arc.exe")
        self.logging_archiver("bin/arc.com")
        r = self.run_tool(["/A"], WHEN, path=self.path("bin"))
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("arc.exe"))
        self.assertIsNone(self.log_of("bin/arc.com"))

    def test_path_with_semicolons_drives_and_trailing_backslash(self):
        self.one_week()
        self.logging_archiver("tools/PKARC.exe")
        self.logging_archiver("other/PKARC.com")
        path = "nowhere;;%s\\TOOLS\\;other" % self.dos_dir()
        r = self.run_tool(["/PK", "/A"], WHEN, env_extra={"WINEPATH": path})
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("tools/PKARC.exe"))
        self.assertIsNone(self.log_of("other/PKARC.com"))

    def test_program_named_with_its_extension_or_drive(self):
        self.one_week()
        self.logging_archiver("tools/mypack.bin")
        self.logging_archiver("mypack.com")
        packer = "%s\\TOOLS\\MYPACK.BIN" % self.dos_dir()
        r = self.run_tool(["/PK=x," + packer], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(self.log_of("tools/mypack.bin"))
        self.assertIsNone(self.log_of("mypack.com"))


class FileNames(WindowsCase):
    def test_hidden_and_system_files_are_not_inputs(self):
        lists, diffs = week_chain(DAYS)
        self.write("NODELIST.%03d" % DAYS[0], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[1], diffs[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[1])
        self.attrib("+h", "NODEDIFF.%03d" % DAYS[2])
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("NODEDIFF.%03d" % DAYS[2], r.out)
        self.assertEqual(self.read("NODELIST.%03d" % DAYS[1]), lists[1])
        self.attrib("+s", "NODELIST.%03d" % DAYS[0])
        os.remove(self.path("NODELIST.%03d" % DAYS[1]))
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        ToolCase.assert_reason(self, r, NO_OLD_LIST, "no list of the last")

    def test_hidden_archive_is_not_tried(self):
        self.one_week(diff_in_archive=True)
        self.logging_archiver("arc", action='cp stored.diff "$3"')
        self.attrib("+h", archive_name("NODEDIFF.%03d" % NEW_DAY))
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        ToolCase.assert_reason(self, r, NO_EDIT_FILE, "NODEDIFF.%03d" % NEW_DAY, "has not come yet")
        self.assertIsNone(self.log_of("arc"))

    def test_names_on_disk_in_any_case(self):
        """Lower-case names are found as they are, and the archiver is asked
        for the names as composed: on Windows no name is changed."""
        lists = self.one_week(diff_in_archive=True, lower_case=True)
        self.logging_archiver("arc", action='cp stored.diff "$3"')
        r = self.run_tool(["/KILL"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("arc")),
                         argument_log("ew", archive_name("NODEDIFF.%03d" % NEW_DAY),
                                      TEMPORARY + "\\NODEDIFF.%03d" % NEW_DAY))
        self.assertIn("Old nodelist: NODELIST.%03d is 1 week old\n" % OLD_DAY, r.out)
        self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1])
        self.assertFalse(self.exists("NODEDIFF.%03d" % NEW_DAY))

    def test_directories_pass_to_programs_as_composed(self):
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.write("nl/NODELIST.%03d" % OLD_DAY, lists[0])
        self.write(archive_name("nl/NODEDIFF.%03d" % NEW_DAY), b"stand-in archive")
        self.write("stored.diff", diffs[0])
        self.logging_archiver("PKXARC", action='cp stored.diff "$3\\$4"')
        r = self.run_tool(["/PK", "/O=nl", "/E=NL", "/N=Nl"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("PKXARC")),
                         argument_log("/r", "NL\\NODEDIFF.A%02d" % (NEW_DAY % 100), "NL\\" + TEMPORARY,
                                                             "NODEDIFF.%03d" % NEW_DAY))
        self.assertEqual(self.read("nl/NODELIST.%03d" % NEW_DAY), lists[1])

    def test_absolute_directories_with_a_drive(self):
        lists, diffs = week_chain([OLD_DAY, NEW_DAY])
        self.write("lists/nodelist.%03d" % OLD_DAY, lists[0])
        self.write("lists/nodediff.%03d" % NEW_DAY, diffs[0])
        lists_dir = "%s\\LISTS\\" % self.dos_dir()
        self.assertLessEqual(len(lists_dir) + 12, 64)
        r = self.run_tool(["/O=" + lists_dir, "/E=" + lists_dir, "/N=" + lists_dir], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIn("Writing new nodelist: %sNODELIST.%03d\n" % (lists_dir.upper(), NEW_DAY), r.out)
        self.assertEqual(self.read("lists/NODELIST.%03d" % NEW_DAY), lists[1])

    def test_empty_directory_leaves_two_spaces_on_the_command_line(self):
        self.one_week(diff_in_archive=True)
        self.standin("PKXARC", [("line", "PKXARC.line"), ("copy", "stored.diff {3}\\{4}")])
        r = self.run_tool(["/PK", "/KILL"], WHEN)
        self.assertEqual(r.status, 0, r)
        # The temporary folder beside the file takes the empty directory's
        # place; the command line is counted as composed, with two spaces.
        self.assertEqual(same_temporary(self.read("PKXARC.line").decode()),
                         "[ /r NODEDIFF.A%02d %s NODEDIFF.%03d]\n" % (NEW_DAY % 100, TEMPORARY, NEW_DAY))


# Archiver programs that fail in Windows ways: the settings of the stand-in
# (None: a text file under the program's name, which Windows cannot run),
# and why the program cannot be run at all: the exact reason, SYSTEM_REASON
# for the system's own wording, None for a program that ran.
SYSTEM_REASON = object()
FAILING = [
    ("missing", None, None, "not found in the current directory or along PATH"),
    ("not a program", "arc.com", None, SYSTEM_REASON),
    ("exits with status 3", "arc.exe", 3, None),
    ("ends with an exception code", "arc.exe", 0xC0000005, None),
]


class FailingPrograms(WindowsCase):
    def put(self, program, status, name="arc"):
        if program is None:
            return
        if status is None:
            self.write(program.replace("arc", name), b"this is no program\r\n")
        else:
            self.standin(program.replace("arc", name), [("status", str(status))])

    def assert_reason(self, err, name, why):
        """|err| (what came between the banner and any ABORT) is the line for
        the program |name| that could not be run because of |why|, or
        nothing when |why| is None."""
        if why is None:
            self.assertEqual(err, "")
        elif why is SYSTEM_REASON:
            self.assertRegex(err, r"^tolvane: cannot run %s: \S[^\n]*[^.\n]\n$" % name)
        else:
            self.assertEqual(err, "tolvane: cannot run %s: %s\n" % (name, why))

    def test_failing_unpacker_gives_up_the_day(self):
        for what, program, status, why in FAILING:
            with self.subTest(what=what):
                self.empty_dir()
                self.one_week(diff_in_archive=True)
                self.put(program, status)
                r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
                self.assertEqual(r.status, 2, r)
                self.assertTrue(r.err.startswith(BANNER) and r.err.endswith(NO_EDIT_FILE[len(BANNER):]), r)
                err = r.err[len(BANNER):-len(NO_EDIT_FILE) + len(BANNER)]
                if why is None:
                    # An unpacker that ran and failed: the line that says so.
                    self.assertRegex(err, r"^tolvane: arc could not extract NODEDIFF.%03d from NODEDIFF.A%02d "
                                          r"\(status \d+\)[^\n]*\n$" % (NEW_DAY, NEW_DAY % 100))
                    err = ""
                self.assert_reason(err, "arc", why)
                self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 1 week old\n" % OLD_DAY)
                self.assertFalse(self.exists("NODEDIFF.%03d" % NEW_DAY))
                self.assertTrue(self.exists(archive_name("NODEDIFF.%03d" % NEW_DAY)))

    def test_failing_packer_is_reported_and_the_run_ends_well(self):
        for what, program, status, why in FAILING:
            with self.subTest(what=what):
                self.empty_dir()
                lists = self.one_week()
                self.put(program, status, name="PKARC")
                r = self.run_tool(["/PK", "/A"], WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.err.startswith(BANNER), r)
                err = r.err[len(BANNER):]
                if why is None:
                    # A packer that ran and failed: the line that says so.
                    self.assertRegex(err, r"^tolvane: NODELIST.A%02d not made: PKARC (ended with exit code|was "
                                          r"stopped \(code) \d+\)?\n$" % (NEW_DAY % 100))
                    err = ""
                self.assert_reason(err, "PKARC", why)
                self.assertTrue(r.out.endswith("Creating archive: NODELIST.A%02d\n"
                                               "Error creating archive -- Processing continues\n" % (NEW_DAY % 100)), r)
                self.assertEqual(self.read("NODELIST.%03d" % NEW_DAY), lists[1])


if __name__ == "__main__":
    unittest.main()
