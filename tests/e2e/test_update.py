"""The weekly update run: inputs by date, messages, statuses, files left."""

import datetime
import os
import subprocess
import unittest

from harness import (BAD_CRC, BANNER, FRIDAY, SAMPLE, UNFINISHED, USAGE, WARNING_LINE, WHEN, ToolCase, archive_name,
                     day_of, first_line, friday_days, make_diff, make_list, posix_only, week_chain, WINDOWS)


def names(days):
    return ["%03d" % d for d in days]


class WeeklyRun(ToolCase):
    def lay_out(self, weeks_back, present=None, last_friday=FRIDAY):
        """An old list |weeks_back| weeks before |last_friday| and the
        difference files of the weeks after it (those in |present|, by weeks
        back, or all). Returns (days, lists)."""
        days = friday_days(last_friday, weeks_back)
        lists, diffs = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0])
        for n, diff in enumerate(diffs, start=1):
            weeks = weeks_back - n
            if present is None or weeks in present:
                self.write("NODEDIFF.%03d" % days[n], diff)
        return days, lists

    def test_one_week(self):
        days, lists = self.lay_out(1)
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, BANNER)
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 1 week old\n"
                                "Applying edit file: NODEDIFF.%03d\n"
                                "Writing new nodelist: NODELIST.%03d\n" % (days[0], days[1], days[1]))
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), lists[1])

    def test_six_weeks_stack_in_one_pass(self):
        days, lists = self.lay_out(6)
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        want = "Old nodelist: NODELIST.%03d is 6 weeks old\n" % days[0]
        want += "".join("Applying edit file: NODEDIFF.%03d\n" % d for d in days[1:])
        want += "Writing new nodelist: NODELIST.%03d\n" % days[6]
        self.assertEqual(r.out, want)
        self.assertEqual(self.read("NODELIST.%03d" % days[6]), lists[6])

    def test_seven_weeks_is_too_old(self):
        days, _ = self.lay_out(7)
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, BANNER + "ABORT -- Cannot find an old nodelist less than seven weeks old\n\n",
                           "NODELIST.%03d" % days[0], "7 weeks old")
        self.assertEqual(r.out, "")
        self.assertFalse(self.exists("NODELIST.%03d" % days[-1]))

    def test_list_of_the_most_recent_friday_is_never_the_old_list(self):
        days = [day_of(FRIDAY)]
        lists, _ = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0])
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)

    def test_missing_middle_week_stops_linking(self):
        days, lists = self.lay_out(3, present={2, 0})
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 3 weeks old\n"
                                "Applying edit file: NODEDIFF.%03d\n"
                                "Writing new nodelist: NODELIST.%03d\n" % (days[0], days[1], days[1]))
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), lists[1])

    def test_no_difference_file(self):
        days, _ = self.lay_out(2, present=set())
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 2 weeks old\n" % days[0])
        self.assert_reason(r, BANNER + "ABORT -- No valid edit file found\n\n", "NODEDIFF.%03d" % days[1],
                           "not come yet")
        self.assertEqual(self.files(), {"NODELIST.%03d" % days[0]})

    def test_calendar_by_the_clock(self):
        zone = "EST5EDT,M4.1.0,M10.5.0"
        cases = [  # clock, old list's day, new list's day
            ("1988-03-09 12:00:00", 57, 64),
            ("1988-03-11 12:00:00", 64, 71),
            ("1988-03-12 12:00:00", 64, 71),
            ("1988-01-04 12:00:00", 359, 1),
            ("1988-12-30 12:00:00", 358, 365),
            ("1988-04-05 00:30:00", 78, 85),
            ("1988-11-01 23:30:00", 288, 295),
        ]
        for clock, old_day, new_day in cases:
            with self.subTest(clock=clock):
                self.empty_dir()
                lists, diffs = week_chain([old_day, new_day])
                self.write("NODELIST.%03d" % old_day, lists[0])
                self.write("NODEDIFF.%03d" % new_day, diffs[0])
                r = self.run_tool([], clock, zone=zone)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.read("NODELIST.%03d" % new_day), lists[1])

    @posix_only("wine reads the clock many times itself, and each reading moves this clock by a minute")
    def test_a_run_across_midnight_keeps_to_one_date(self):
        # The clock steps a minute at every reading, from Thursday 23:59:30:
        # a run that read it twice would seek the old list by Thursday's
        # calendar and the difference file by Friday's (NODEDIFF.352, not
        # there). Read once, either date gives the list of day 345: on
        # Thursday its old list is one week old, on Friday two, and the chain
        # stops at the Friday still to come. (An emulator reads the clock
        # itself before the tool starts, which may move it past midnight.)
        old_day, new_day = 338, 345
        lists, diffs = week_chain([old_day, new_day])
        self.write("NODELIST.%03d" % old_day, lists[0])
        self.write("NODEDIFF.%03d" % new_day, diffs[0])
        r = self.run_tool([], "2026-12-17 23:59:30 i60")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Applying edit file: NODEDIFF.%03d\n" % new_day, r.out)
        self.assertEqual(self.read("NODELIST.%03d" % new_day), lists[1])

    def test_bad_checksum_is_marked_and_reported(self):
        days = friday_days(FRIDAY, 1)
        old = make_list(b";A old", [b"a", b"b"]) + b"\x1a"
        new_first = b";A new : 11111\r\n"
        self.write("NODELIST.%03d" % days[0], old)
        self.write("NODEDIFF.%03d" % days[1], make_diff(old, new_first, [b"C2"]))
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.err, BANNER + BAD_CRC)
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), new_first + b"a\r\nb\r\n" + WARNING_LINE + b"\x1a")

    def test_abort_while_writing_leaves_the_lines_so_far(self):
        days = friday_days(FRIDAY, 1)
        old = make_list(b";A old", [b"a", b"b", b"c"]) + b"\x1a"
        new_first = b";A new : 00000\r\n"
        self.write("NODELIST.%03d" % days[0], old)
        self.write("NODEDIFF.%03d" % days[1], make_diff(old, new_first, [b"C1", b"x5"]))
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + 'ABORT -- Edit command error "x5\r\n" in NODEDIFF.%03d\n\n' % days[1],
                           "NODEDIFF.%03d holds a line where an edit command is due" % days[1])
        # The lines written so far stay under the unfinished name, never the list's own.
        self.assertEqual(self.read(UNFINISHED), new_first + b"a\r\n")
        self.assertFalse(self.exists("NODELIST.%03d" % days[1]))
        self.assertTrue(self.exists("NODELIST.%03d" % days[0]))
        self.assertTrue(self.exists("NODEDIFF.%03d" % days[1]))

    def test_new_list_replaces_a_file_of_the_same_name(self):
        days, lists = self.lay_out(1)
        self.write("NODELIST.%03d" % days[1], b"stale contents that are longer than the new list" * 100)
        r = self.run_tool([], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), lists[1])


class GeneratedSets(ToolCase):
    def test_six_realistic_weeks(self):
        if not SAMPLE:
            self.skipTest("TOLVANE_SAMPLE is not set")
        subprocess.run([SAMPLE, "--out", self.dir, "--friday", FRIDAY.isoformat(), "--weeks", "6",
                        "--size", "300000", "--seed", "5"], check=True, stdout=subprocess.DEVNULL)
        new = "NODELIST.%03d" % day_of(FRIDAY)
        with open(self.path("expected/" + new), "rb") as f:
            expected = f.read()
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out.count("Applying edit file"), 6)
        self.assertEqual(self.read(new), expected)
        self.assertEqual(self.files(), {new, "expected/" + new})


class Plan(ToolCase):
    """--plan says what a run would find and do, and touches nothing."""

    lay_out = WeeklyRun.lay_out

    def plan(self, args):
        before = {name: self.read(name) for name in self.files()}
        r = self.run_tool(["--plan"] + args, WHEN)
        self.assertEqual((r.status, r.err), (0, BANNER), r)
        self.assertEqual({name: self.read(name) for name in self.files()}, before)
        return dict(line.split("=", 1) for line in r.out.splitlines())

    def test_what_a_run_would_find(self):
        friday = datetime.date.fromisoformat(WHEN[:10])
        # Three weeks back, the newest difference file missing; under
        # /BRIDGE the middle one too, and the newest Friday's full list in
        # its archive.
        days, _ = self.lay_out(3, present=(2,))
        cases = [
            ([], {"list": "NODELIST.%03d" % days[0], "list_in": "file", "list_days": "21", "difference_files": "1",
                  "newest_difference_file": "NODEDIFF.%03d" % days[1], "awaited": "NODEDIFF.%03d" % days[2],
                  "awaited_date": (friday - datetime.timedelta(weeks=1)).isoformat(), "awaited_days": "7",
                  "would": "new-list", "reason": "difference-files-so-far"}),
            (["/BRIDGE"], {"difference_files": "1", "awaited": "NODEDIFF.%03d" % days[2], "would": "new-list"}),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                plan = self.plan(args)
                self.assertEqual(plan["newest_friday_day"], "%03d" % days[3])
                self.assertEqual(plan["newest_friday_days"], "0")
                self.assertEqual({key: plan.get(key) for key in expected}, expected)
        self.write(archive_name("NODELIST.%03d" % days[3]), b"an archive")
        self.assertEqual(self.plan(["/BRIDGE"])["would"], "full-list")
        self.assertEqual(self.plan([])["would"], "new-list")
        # The newest Friday's list in place: nothing to do.
        self.write("NODELIST.%03d" % days[3], b"the list")
        plan = self.plan([])
        self.assertEqual((plan["list"], plan["list_days"], plan["would"], plan["reason"]),
                         ("NODELIST.%03d" % days[3], "0", "nothing", "up-to-date"))


class Arguments(WeeklyRun):
    def test_unknown_argument_shows_the_usage(self):
        self.lay_out(1)
        before = self.files()
        # The first argument that is not a switch is named ahead of the usage
        # screen, its control bytes escaped; the screen itself stays as it is.
        for args, wrong in ((["FOO"], "FOO"), (["/OLDER=X"], "/OLDER=X"), (["/"], "/"), (["-"], "-"),
                            (["/=X"], "/=X"), (["/XY"], "/XY"), (["/BRIGDE"], "/BRIGDE"), (["/PLAN"], "/PLAN"),
                            (["--PLAN"], "--PLAN"),
                            (["/OLD=MYLIST.", "FOO", "/NEW=X"], "FOO"),
                            (["/K\x1b[2J"], "/K\\x1b[2J")):
            with self.subTest(args=args):
                r = self.run_tool(args, WHEN)
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.err, BANNER + "tolvane: %s is not a switch: see the usage below\n" % wrong + USAGE)
                self.assertEqual(r.out, "")
                self.assertEqual(self.files(), before)

    def test_path_switch_without_value_is_ignored(self):
        days, lists = self.lay_out(1)
        r = self.run_tool(["/EDIT", "/O="], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.startswith("Invalid path parameter ignored\nInvalid path parameter ignored\n"
                                         "Old nodelist:"), r)

    def test_directories_and_stems(self):
        days = friday_days(FRIDAY, 1)
        lists, diffs = week_chain(days)
        self.write("old/lists/MYLIST.%03d" % days[0], lists[0])
        self.write("edits/MYDIFF.%03d" % days[1], diffs[0])
        os.makedirs(self.path("out"))
        r = self.run_tool(["-old=old\\lists\\", "/E=edits\\mydiff.", "/NEW=out\\MYLIST."], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, "Old nodelist: OLD\\LISTS\\MYLIST.%03d is 1 week old\n"
                                "Applying edit file: EDITS\\MYDIFF.%03d\n"
                                "Writing new nodelist: OUT\\MYLIST.%03d\n" % (days[0], days[1], days[1]))
        self.assertEqual(self.read("out/MYLIST.%03d" % days[1]), lists[1])

    def test_lower_case_names_on_disk(self):
        days = friday_days(FRIDAY, 1)
        lists, diffs = week_chain(days)
        self.write("lists/nodelist.%03d" % days[0], lists[0])
        self.write("lists/nodediff.%03d" % days[1], diffs[0])
        r = self.run_tool(["/O=LISTS", "/E=lists", "/N=Lists\\"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIn("Old nodelist: LISTS\\NODELIST.%03d is 1 week old\n" % days[0], r.out)
        self.assertEqual(self.read("lists/NODELIST.%03d" % days[1]), lists[1])


class CleanUp(WeeklyRun):
    def extracting_arc(self, sources):
        """A stand-in arc that extracts by copying a stored file: for
        "arc ew ARCHIVE WANTED" it copies ARCHIVE.stored to WANTED."""
        self.logging_archiver("arc", action='[ "$1" = ew ] && cp "$2.stored" "$3"')
        for archive, data in sources.items():
            self.write(archive, b"stand-in archive")
            self.write(archive + ".stored", data)

    def lay_out_extracted_diff(self, bad=False):
        days = friday_days(FRIDAY, 1)
        lists, diffs = week_chain(days)
        if bad:
            diffs[0] = diffs[0].replace(b"Test Nodelist for day %03d : " % days[1],
                                        b"Test Nodelist for day %03d : 9" % days[1])
        self.write("NODELIST.%03d" % days[0], lists[0])
        self.extracting_arc({archive_name("NODEDIFF.%03d" % days[1]): diffs[0]})
        return days

    def test_clean_with_good_checksum_deletes_inputs_and_archives(self):
        days = self.lay_out_extracted_diff()
        self.write(archive_name("NODELIST.%03d" % days[0]), b"old archive")
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out.split("Writing new nodelist: NODELIST.%03d\n" % days[1])[1],
                         "Deleting: NODEDIFF.%03d\n" % days[1] +
                         "Deleting: NODEDIFF.A%02d\n" % (days[1] % 100) +
                         "Deleting: NODELIST.%03d\n" % days[0] +
                         "Deleting: NODELIST.A%02d\n" % (days[0] % 100))
        self.assertEqual(self.files() - {"arc", "arc.log", "NODEDIFF.A%02d.stored" % (days[1] % 100)},
                         {"NODELIST.%03d" % days[1]})

    def test_clean_announces_a_missing_archive_too(self):
        days, _ = self.lay_out(1)
        r = self.run_tool(["/C"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.endswith("Deleting: NODEDIFF.%03d\nDeleting: NODEDIFF.A%02d\n"
                                       "Deleting: NODELIST.%03d\nDeleting: NODELIST.A%02d\n"
                                       % (days[1], days[1] % 100, days[0], days[0] % 100)), r)
        self.assertEqual(self.files(), {"NODELIST.%03d" % days[1]})

    def test_what_is_left_on_disk(self):
        """Which files go is the clean-up plan's to say; this shows that the
        switches and the verdict reach it and that the files really go."""
        for args, bad, status in ((["/KILL"], False, 0), (["/CLEAN"], True, 1), ([], False, 0)):
            with self.subTest(args=args, bad=bad):
                self.empty_dir()
                days = self.lay_out_extracted_diff(bad=bad)
                before = self.files()
                r = self.run_tool(args, WHEN)
                self.assertEqual(r.status, status, r)
                extracted = "NODEDIFF.%03d" % days[1]
                left = before | {"NODELIST.%03d" % days[1], "arc.log"}
                if args:
                    self.assertTrue(r.out.endswith("Writing new nodelist: NODELIST.%03d\nDeleting: %s\n"
                                                   % (days[1], extracted)), r)
                else:
                    self.assertNotIn("Deleting", r.out)
                    left.add(extracted)
                self.assertEqual(self.files(), left)

    def test_abort_leaves_extracted_files(self):
        days = friday_days(FRIDAY, 2)[:2]
        lists, diffs = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0][:-1])
        broken = diffs[0][:diffs[0].rindex(b"C")] + b"C99\r\n"
        self.extracting_arc({archive_name("NODEDIFF.%03d" % days[1]): broken})
        r = self.run_tool(["/KILL", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Premature EOF on NODELIST.%03d\n\n" % days[0],
                           "NODELIST.%03d ends before the edit commands applied to it are done" % days[0])
        self.assertTrue(self.exists("NODEDIFF.%03d" % days[1]))
        self.assertTrue(self.exists("NODELIST.%03d" % days[0]))
        self.assertEqual(self.read(UNFINISHED), lists[1][:-1])
        self.assertFalse(self.exists("NODELIST.%03d" % days[1]))


class Mends(WeeklyRun):
    @posix_only("a file-size limit (RLIMIT_FSIZE); under wine the C runtime takes a write it cuts short for whole")
    def test_write_error_is_not_success(self):
        days, lists = self.lay_out(1)
        self.logging_archiver("arc")
        r = self.run_tool(["/ARCHIVE", "/CLEAN"], WHEN, file_limit=len(lists[1]) - 10)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Unable to write new node list.\n\n", UNFINISHED, "File too large")
        self.assertIsNone(self.log_of("arc"))
        self.assertTrue(self.exists("NODELIST.%03d" % days[0]))
        self.assertTrue(self.exists("NODEDIFF.%03d" % days[1]))

    def test_no_line_at_all_is_a_bad_list(self):
        days = friday_days(FRIDAY, 1)
        old = make_list(b";A only line", []) + b"\x1a"
        self.write("NODELIST.%03d" % days[0], old)
        self.write("NODEDIFF.%03d" % days[1], first_line(old) + b"D1\r\n")
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.err, BANNER + BAD_CRC)
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), WARNING_LINE + b"\x1a")
        self.assertTrue(self.exists("NODELIST.%03d" % days[0]))
        self.assertTrue(self.exists("NODEDIFF.%03d" % days[1]))

    def test_new_list_never_overwrites_an_input(self):
        days = friday_days(FRIDAY, 1)
        lists, diffs = week_chain(days)
        self.write("NODELIST.%03d" % days[0], lists[0])
        self.write("NODELIST.%03d" % days[1], diffs[0])  # the difference files share the list's stem
        r = self.run_tool(["/EDIT=NODELIST."], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Unable to create new node list.\n\n", "NODELIST.%03d" % days[1],
                           "input")
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), diffs[0])

    def test_new_list_under_a_cut_name_is_refused(self):
        self.lay_out(1)
        r = self.run_tool(["/NEW=C:\\" + "D" * 55 + "\\"], WHEN)
        self.assertEqual(r.status, 3, r)
        self.assert_reason(r, BANNER + "ABORT -- Unable to create new node list.\n\n", "D" * 55, "64 characters")

    @posix_only("a line feed and an escape byte in a directory's name")
    def test_control_bytes_of_a_name_stay_on_the_reasons_line(self):
        # A name written raw would split the reason in two and send the
        # escape to the sysop's terminal; each byte shows as its escape.
        weird = "in\nbox\x1b[31m"
        cases = [  # the switch, the run's message, the name as shown, a fact of the reason line
            ("/EDIT=" + weird, "ABORT -- No valid edit file found\n\n", "in\\nbox\\x1b[31m", "has not come yet"),
            # A directory that is not there keeps the DOS name's capitals.
            ("/NEW=" + weird + "\\", "ABORT -- Unable to create new node list.\n\n", "IN\\nBOX\\x1b[31M",
             "No such file or directory"),
        ]
        for switch, message, shown, fact in cases:
            with self.subTest(switch=switch):
                self.empty_dir()
                days, _ = self.lay_out(1, present=set())
                os.makedirs(self.path(weird))
                if not switch.startswith("/EDIT="):
                    self.write("NODEDIFF.%03d" % days[1], week_chain(days)[1][0])
                    os.rmdir(self.path(weird))
                r = self.run_tool([switch], WHEN)
                self.assertIn(r.status, (2, 3), r)
                self.assert_reason(r, BANNER + message, shown, fact)
                self.assertNotIn("\x1b", r.err)

    def test_new_list_in_a_missing_directory(self):
        self.lay_out(1)
        r = self.run_tool(["/NEW=NOSUCHDIR\\"], WHEN)
        self.assertEqual(r.status, 3, r)
        # Each host words the system's reason its own way.
        missing = "Path not found" if WINDOWS else "No such file or directory"
        self.assert_reason(r, BANNER + "ABORT -- Unable to create new node list.\n\n", "NOSUCHDIR", UNFINISHED,
                           missing)


if __name__ == "__main__":
    unittest.main()
