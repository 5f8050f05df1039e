"""/BRIDGE: the chain of difference files carried across Fridays without one,
on small weeks made here and on the published sets in
TOLVANE_SHARED_DATA/real/bridging (skipped where they are absent)."""

import datetime
import os
import shutil
import unittest

from harness import (BANNER, FRIDAY, SHARED_DATA, WHEN, ToolCase, archive_name, first_line, friday_days, noon,
                     week_chain)

BRIDGING = os.path.join(SHARED_DATA, "real", "bridging") if SHARED_DATA else ""
NO_EDIT_FILE = BANNER + "ABORT -- No valid edit file found\n\n"

SETS = [  # folder, old list, difference files, new list, the run's clock, the line for each gap
    ("gap-2025-059", "NODELIST.017", ["NODEDIFF.059"], "NODELIST.059", "2025-02-28 09:00:00",
     ["024, 031, 038, 045, 052"]),
    ("chain-2026-065", "NODELIST.030", ["NODEDIFF.051", "NODEDIFF.065"], "NODELIST.065", "2026-03-06 09:00:00",
     ["037, 044", "058"]),
    ("long-2025-115", "NODELIST.059", ["NODEDIFF.115"], "NODELIST.115", "2025-04-25 09:00:00",
     ["066, 073, 080, 087, 094, 101, 108"]),
]


def bridged(days):
    return "Bridging days without a difference file: %s\n" % ", ".join("%03d" % d for d in days)


class BridgeCase(ToolCase):
    def snapshot(self):
        found = {}
        for name in self.files():
            found[name] = self.read(name)
        return found

    def quiet_weeks(self, weeks, quiet, last_friday=FRIDAY, edit_dir=""):
        """An old list |weeks| weeks before |last_friday| and the difference
        files of the weeks after it except those in |quiet| (by place in the
        list of days, 1 to |weeks|), each made against the list of the last
        week before it that has one, as a network that skips quiet weeks
        publishes them. Returns (days, lists of the weeks with a file,
        difference files by day). The difference files go into |edit_dir|."""
        days = friday_days(last_friday, weeks)
        active = [d for n, d in enumerate(days) if n not in quiet]
        lists, diffs = week_chain(active)
        self.write("NODELIST.%03d" % days[0], lists[0])
        by_day = dict(zip(active[1:], diffs))
        for day, diff in by_day.items():
            self.write(edit_dir + "NODEDIFF.%03d" % day, diff)
        return days, lists, by_day


@unittest.skipUnless(BRIDGING and os.path.isdir(BRIDGING),
                     "no published bridging sets at %r (TOLVANE_SHARED_DATA/real/bridging)" % BRIDGING)
class PublishedGaps(BridgeCase):
    def lay_out(self, folder, old, diffs):
        source = os.path.join(BRIDGING, folder)
        if not os.path.isdir(source):
            self.skipTest("no published set at %s" % source)
        self.empty_dir()
        for name in [old] + diffs:
            shutil.copy(os.path.join(source, name), self.path(name))
            os.chmod(self.path(name), 0o644)
        return source

    def test_each_set_gives_the_published_list(self):
        for folder, old, diffs, new, when, gaps in SETS:
            with self.subTest(folder=folder):
                source = self.lay_out(folder, old, diffs)
                r = self.run_tool(["/BRIDGE", "/CLEAN"], when)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, BANNER)
                with open(os.path.join(source, "expected", new), "rb") as f:
                    self.assertEqual(self.read(new), f.read())
                self.assertEqual(self.files(), {new})
                lines = r.out.splitlines(keepends=True)
                self.assertEqual([line for line in lines if line.startswith("Bridging ")],
                                 ["Bridging days without a difference file: %s\n" % gap for gap in gaps], r)
                deleted = [line[len("Deleting: "):-1] for line in lines if line.startswith("Deleting: ")]
                self.assertEqual(set(deleted), {name for name in [old] + diffs}
                                 | {archive_name(name) for name in [old] + diffs})

    def test_without_the_switch_nothing_is_touched(self):
        for folder, old, diffs, new, when, _ in SETS:
            with self.subTest(folder=folder):
                self.lay_out(folder, old, diffs)
                before = self.snapshot()
                r = self.run_tool(["/CLEAN"], when)
                self.assertEqual(r.status, 2, r)
                self.assertNotIn("Bridging", r.out)
                self.assertEqual(self.snapshot(), before)


class QuietWeeks(BridgeCase):
    def test_gap_in_the_middle_of_a_chain(self):
        days, lists, _ = self.quiet_weeks(4, {2})
        r = self.run_tool(["/BRIDGE"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, BANNER)
        self.assertEqual(r.out, "Old nodelist: NODELIST.%03d is 4 weeks old\n" % days[0] +
                         "Applying edit file: NODEDIFF.%03d\n" % days[1] + bridged([days[2]]) +
                         "Applying edit file: NODEDIFF.%03d\n" % days[3] +
                         "Applying edit file: NODEDIFF.%03d\n" % days[4] +
                         "Writing new nodelist: NODELIST.%03d\n" % days[4])
        self.assertEqual(self.read("NODELIST.%03d" % days[4]), lists[-1])

    def test_without_the_switch_the_chain_ends_at_the_gap(self):
        days, lists, _ = self.quiet_weeks(4, {2})
        r = self.run_tool(["/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), lists[1])
        self.assertFalse(self.exists("NODELIST.%03d" % days[4]))
        self.assertEqual(self.files(), {"NODELIST.%03d" % days[1], "NODEDIFF.%03d" % days[3],
                                        "NODEDIFF.%03d" % days[4]})

    def test_two_gaps_and_a_quiet_last_friday(self):
        days, lists, _ = self.quiet_weeks(7, {1, 2, 4, 7})
        r = self.run_tool(["/BRIDGE", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIn("Old nodelist: NODELIST.%03d is 7 weeks old\n" % days[0] + bridged(days[1:3]) +
                      "Applying edit file: NODEDIFF.%03d\n" % days[3] + bridged([days[4]]) +
                      "Applying edit file: NODEDIFF.%03d\n" % days[5] +
                      "Applying edit file: NODEDIFF.%03d\n" % days[6] +
                      "Writing new nodelist: NODELIST.%03d\n" % days[6], r.out)
        self.assertEqual(r.out.count("Bridging"), 2, r)
        self.assertEqual(self.read("NODELIST.%03d" % days[6]), lists[-1])
        self.assertEqual(self.files(), {"NODELIST.%03d" % days[6]})

    def test_gap_across_a_new_year(self):
        friday = datetime.date(2027, 1, 15)
        days, lists, _ = self.quiet_weeks(4, {1, 2}, last_friday=friday)
        self.assertEqual(days, [352, 359, 1, 8, 15])
        r = self.run_tool(["/BRIDGE"], noon(friday))
        self.assertEqual(r.status, 0, r)
        self.assertIn(bridged([359, 1]) + "Applying edit file: NODEDIFF.008\n", r.out)
        self.assertEqual(self.read("NODELIST.015"), lists[-1])

    def test_old_list_up_to_26_weeks_back(self):
        for weeks, status in ((26, 0), (27, 2)):
            with self.subTest(weeks=weeks):
                self.empty_dir()
                days, lists, _ = self.quiet_weeks(weeks, set(range(1, weeks)))
                r = self.run_tool(["/B"], WHEN)
                self.assertEqual(r.status, status, r)
                if status == 0:
                    self.assertIn("is 26 weeks old\n", r.out)
                    self.assertEqual(self.read("NODELIST.%03d" % days[-1]), lists[-1])
                else:
                    self.assert_reason(r, BANNER + "ABORT -- Cannot find an old nodelist less than 27 weeks old\n\n",
                                       "NODELIST.%03d" % days[0], "27 weeks old")
                    self.assertEqual(r.out, "")
        # Without the switch the six weeks hold as before.
        r = self.run_tool([], WHEN)
        self.assert_reason(r, BANNER + "ABORT -- Cannot find an old nodelist less than seven weeks old\n\n",
                           "last 6 Fridays")

    def test_switch_abbreviated_and_combined(self):
        for args in (["/b"], ["-BRI", "/CL"], ["/K", "/Br", "/E=EDIT\\"], ["/BRIDGE=", "/N=OUT\\"]):
            with self.subTest(args=args):
                self.empty_dir()
                edit_dir = "EDIT/" if "/E=EDIT\\" in args else ""
                out_dir = "OUT/" if "/N=OUT\\" in args else ""
                if out_dir:
                    os.makedirs(self.path(out_dir))
                days, lists, by_day = self.quiet_weeks(3, {1}, edit_dir=edit_dir)
                r = self.run_tool(args, WHEN)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.out.count("Bridging"), 1, r)
                new = out_dir + "NODELIST.%03d" % days[3]
                self.assertEqual(self.read(new), lists[-1])
                if "/CL" in args:
                    self.assertEqual(self.files(), {new})

    def test_a_friday_whose_only_file_is_another_fridays_archive(self):
        # The archive of the gap's Friday holds the file of another Friday a
        # year earlier with the same last two digits: the unpacker finds no
        # such member, and the Friday counts as one without a file.
        days, lists, _ = self.quiet_weeks(3, {1})
        other = archive_name("NODEDIFF.%03d" % days[1])
        self.write(other, b"stand-in archive")
        self.logging_archiver("arc", status=1)
        r = self.run_tool(["/BRIDGE", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertIn("[%s]" % other, self.log_of("arc"))
        self.assertIn(bridged([days[1]]), r.out)
        self.assertEqual(self.read("NODELIST.%03d" % days[3]), lists[-1])
        self.assertEqual(self.files() - {"arc", "arc.log"}, {other, "NODELIST.%03d" % days[3]})


class NotBridged(BridgeCase):
    def stale_diff(self, days):
        """A difference file for days[2] made against the list of days[1],
        which is not there: its first line is not the old list's."""
        lists, diffs = week_chain(days[1:3])
        return diffs[0]

    def test_a_file_made_against_another_list_is_not_taken(self):
        days = friday_days(FRIDAY, 2)
        lists, _ = week_chain(days[:1])
        self.write("NODELIST.%03d" % days[0], lists[0])
        self.write("NODEDIFF.%03d" % days[2], self.stale_diff(days))
        before = self.snapshot()
        r = self.run_tool(["/BRIDGE", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, NO_EDIT_FILE, "NODEDIFF.%03d was not made from NODELIST.%03d" % (days[2], days[0]),
                           "passed over")
        self.assertEqual(self.snapshot(), before)

    def test_an_extracted_copy_is_removed_again(self):
        days = friday_days(FRIDAY, 2)
        lists, _ = week_chain(days[:1])
        self.write("NODELIST.%03d" % days[0], lists[0])
        archive = archive_name("NODEDIFF.%03d" % days[2])
        self.write(archive, b"stand-in archive")
        self.write("stored.diff", self.stale_diff(days))
        self.logging_archiver("arc", action='[ "$1" = ew ] && cp stored.diff "$3"')
        before = self.snapshot()
        r = self.run_tool(["/BRIDGE", "/KILL", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 2, r)
        self.assert_reason(r, NO_EDIT_FILE, "NODEDIFF.%03d" % days[2], "passed over")
        self.assertIn("[ew]\n[%s]\n" % archive, self.log_of("arc"))
        after = self.snapshot()
        after.pop("arc.log", None)
        self.assertEqual(after, before)

    def test_the_chain_ends_before_a_file_that_does_not_follow(self):
        # Old list, its next week, a quiet week, then a file made against a
        # list that is not the chain's: the chain ends below it.
        days = friday_days(FRIDAY, 3)
        lists, diffs = week_chain(days[:2])
        self.write("NODELIST.%03d" % days[0], lists[0])
        self.write("NODEDIFF.%03d" % days[1], diffs[0])
        _, stale = week_chain([days[0], days[3]])
        self.write("NODEDIFF.%03d" % days[3], stale[0])
        r = self.run_tool(["/BRIDGE", "/CLEAN"], WHEN)
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Bridging", r.out)
        self.assertNotIn("NODEDIFF.%03d" % days[3], r.out)
        self.assertEqual(self.read("NODELIST.%03d" % days[1]), lists[1])
        self.assertEqual(self.files(), {"NODELIST.%03d" % days[1], "NODEDIFF.%03d" % days[3]})
        self.assertEqual(first_line(stale[0]), first_line(lists[0]))


if __name__ == "__main__":
    unittest.main()
