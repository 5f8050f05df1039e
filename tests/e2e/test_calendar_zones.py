"""The release-day calendar in every zone of the system's time-zone database,
against Python's own calendar (zoneinfo) as an independent reference: for
each Friday of a year, clock readings at 00:10, 12:00 and 23:45 local time,
the Fridays 0 to 6 weeks back must be the dates that the reference counts.
Near midnight these are the readings that a change of the clock between the
two dates used to move onto the day before or after, as with the 30-minute
change of Australia/Lord_Howe. The calendar answers through the helper
TOLVANE_CALENDAR_TABLE (tests/support/calendar_table.cc); where it or the
database is absent the cases are skipped."""

import datetime
import os
import subprocess
import unittest
import zoneinfo

TABLE = os.environ.get("TOLVANE_CALENDAR_TABLE", "")
YEAR = 2026
READINGS = (datetime.time(0, 10), datetime.time(12, 0), datetime.time(23, 45))
WEEKS_BACK = range(0, 7)
FRIDAY = 4  # date.weekday()


def zones():
    """Every zone that the system's database holds, by name."""
    return sorted(zoneinfo.available_timezones())


def fridays(year):
    day = datetime.date(year, 1, 1)
    day += datetime.timedelta(days=(FRIDAY - day.weekday()) % 7)
    while day.year == year:
        yield day
        day += datetime.timedelta(weeks=1)


def clock_reading(zone, day, reading):
    """The moment (seconds since 1970 UTC) at which the clock of |zone| reads
    |reading| on |day|; a reading that the clock skips counts from the
    offset before the change, as Python's first fold does."""
    local = datetime.datetime.combine(day, reading, tzinfo=zone)
    return int(local.timestamp())


def expected_fridays(zone, moment):
    """The Fridays 0 to 6 weeks back from the local date of |moment| in
    |zone|, as the helper writes them."""
    today = datetime.datetime.fromtimestamp(moment, zone).date()
    base = today - datetime.timedelta(days=(today.weekday() - FRIDAY) % 7)
    answers = []
    for weeks in WEEKS_BACK:
        friday = base - datetime.timedelta(weeks=weeks)
        answers.append("%s/%03d" % (friday.isoformat(), friday.timetuple().tm_yday))
    return " ".join(answers)


@unittest.skipUnless(TABLE, "TOLVANE_CALENDAR_TABLE is not set")
class EveryZone(unittest.TestCase):
    maxDiff = None

    def test_fridays_by_date_in_every_zone(self):
        names = zones()
        if not names:
            self.skipTest("the system has no time-zone database (zoneinfo finds no zone)")
        questions = []
        expected = []
        for name in names:
            zone = zoneinfo.ZoneInfo(name)
            for day in fridays(YEAR):
                for reading in READINGS:
                    moment = clock_reading(zone, day, reading)
                    questions.append("%s %d\n" % (name, moment))
                    expected.append(expected_fridays(zone, moment))
        done = subprocess.run([TABLE], input="".join(questions), capture_output=True, text=True, timeout=1200)
        self.assertEqual(done.returncode, 0, done.stderr)
        answers = done.stdout.splitlines()
        self.assertEqual(len(answers), len(questions))
        wrong = ["%s: %s instead of %s" % (q.strip(), a, e)
                 for q, a, e in zip(questions, answers, expected) if a != e]
        self.assertEqual(wrong[:20], [], "%d of %d readings wrong" % (len(wrong), len(questions)))
        print("\ncalendar: %d zones, %d clock readings, each 0 to 6 weeks back, as the reference counts"
              % (len(names), len(questions)))

    def test_the_thirty_minute_change_of_lord_howe(self):
        # The two runs of the report: 00:10 on the Friday after the change
        # back to standard time, and 23:45 on the Friday after the change to
        # daylight saving, one week back each.
        name = "Australia/Lord_Howe"
        if name not in zones():
            self.skipTest("the system's time-zone database has no %s" % name)
        zone = zoneinfo.ZoneInfo(name)
        runs = [(datetime.date(2026, 4, 10), datetime.time(0, 10), "2026-04-03/093"),
                (datetime.date(2026, 10, 9), datetime.time(23, 45), "2026-10-02/275")]
        questions = "".join("%s %d\n" % (name, clock_reading(zone, day, reading)) for day, reading, _ in runs)
        done = subprocess.run([TABLE], input=questions, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([line.split()[1] for line in done.stdout.splitlines()], [want for _, _, want in runs])


if __name__ == "__main__":
    unittest.main()
