"""Several networks set up once: one configuration file per network, read as
text, run by the daily script of doc/examples with no argument, each with
its own log, lock and record; the status view built on tolvane --plan; the
after-hook; and mails whose headline follows from the run, never from what
a file holds. Every case runs the real script and the real programs under a
fixed clock."""

import datetime
import json
import os
import subprocess
import unittest
import zipfile

import harness
from harness import (TOLVANE, CronCase, archive_name, day_of, have, posix_only, week_chain)

# Six Fridays: the lists of the first one are in place when the cases start.
FRIDAYS = [datetime.date(2026, 3, 6) + datetime.timedelta(weeks=w) for w in range(6)]
DAYS = [day_of(f) for f in FRIDAYS]


def at(date):
    return date.isoformat() + " 06:30"


@posix_only("the daily script is a shell script")
class NetworksCase(CronCase):
    def setUp(self):
        super().setUp()
        self.config = self.path("etc/networks.d")
        os.makedirs(self.config)
        self.bin = self.path("bin")
        os.makedirs(self.bin)
        archiver = os.environ.get("TOLVANE_ARCHIVER", "")
        if archiver:
            os.symlink(os.path.abspath(archiver), os.path.join(self.bin, "tolvane-archiver"))

    def configure(self, name, **settings):
        """Writes the network file |name|.conf; returns its list directory."""
        directory = self.path("lists-" + name)
        os.makedirs(directory, exist_ok=True)
        lines = ["# the network %s" % name, "LIST_DIR=%s" % directory]
        lines += ["%s=%s" % item for item in settings.items()]
        with open(os.path.join(self.config, name + ".conf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return directory

    def run_daily(self, when, *arguments):
        """The script with |arguments| at |when|, with the networks of
        self.config. Returns (status, what it printed)."""
        env = self.script_env(when, path=self.bin + ":/usr/bin:/bin")
        del env["NODELIST_DIR"]
        env["NODELIST_CONFIG_DIR"] = self.config
        done = subprocess.run(["/bin/sh", harness.CRON_SCRIPT] + list(arguments), cwd=self.home, env=env,
                              capture_output=True, timeout=120)
        self.assertEqual(done.stderr, b"")
        return done.returncode, harness.stamped(done.stdout.decode("latin-1"))

    def network_log(self, name):
        path = os.path.join(self.home, ".local", "state", "tolvane", name + ".log")
        with open(path, "rb") as f:
            return f.read().decode("latin-1")

    def status(self, when):
        """The status view at |when|, as text lines and as JSON lines, by
        network."""
        status, text = self.run_daily(when, "--status")
        self.assertEqual(status, 0, text)
        status, lines = self.run_daily(when, "--status", "--json")
        self.assertEqual(status, 0, lines)
        records = [json.loads(line) for line in lines.splitlines()]
        by_network = {r["network"]: r for r in records}
        self.assertEqual(len(text.splitlines()), len(records), text)
        for line, record in zip(text.splitlines(), records):
            self.assertTrue(line.startswith("network=%s " % record["network"]), line)
            for key in ("list", "would", "last_status"):
                if key in record:
                    self.assertIn("%s=%s" % (key, record[key]), line)
        return by_network


class TwoNetworks(NetworksCase):
    """A weekly ARC network (no /BRIDGE) and a ZIP network that skips quiet
    weeks, with lists of its own stem, through six weeks of daily runs."""

    def setUp(self):
        super().setUp()
        for program in ("arc", "zip", "unzip"):
            if not have(program):
                self.skipTest("SKIPPED: %s is not installed" % program)
        if not os.environ.get("TOLVANE_ARCHIVER"):
            self.skipTest("SKIPPED: TOLVANE_ARCHIVER is not set")

    def test_six_weeks_mail_only_when_a_file_is_late(self):
        arc_dir = self.configure("arcnet", PUBLISHES="weekly", AFTER_HOOK="/usr/bin/env")
        zip_dir = self.configure("zipnet", PUBLISHES="quiet-weeks", ARCHIVES="zip", LIST_STEM="TQWNET",
                                 DIFF_STEM="TQWDIFF", QUIET_WEEKS=2)
        arc_lists, arc_diffs = week_chain(DAYS)
        # The ZIP network publishes nothing on the third and fourth Friday.
        zip_days = [DAYS[0], DAYS[1], DAYS[4], DAYS[5]]
        zip_lists, zip_diffs = week_chain(zip_days)
        with open(os.path.join(arc_dir, "NODELIST.%03d" % DAYS[0]), "wb") as f:
            f.write(arc_lists[0])
        with open(os.path.join(zip_dir, "tqwnet.%03d" % DAYS[0]), "wb") as f:
            f.write(zip_lists[0])
        # When each file arrives: the ARC network's third file four days
        # late, the ZIP network's file of the fifth Friday too.
        arrivals = {}
        for week in range(1, 6):
            late = 4 if week == 3 else 0
            arrivals.setdefault(FRIDAYS[week] + datetime.timedelta(days=late), []).append(("arc", week))
        for n, day in enumerate(zip_days[1:]):
            week = DAYS.index(day)
            late = 4 if week == 4 else 0
            arrivals.setdefault(FRIDAYS[week] + datetime.timedelta(days=late), []).append(("zip", n))

        mailed = []
        day = FRIDAYS[0] + datetime.timedelta(days=1)
        last = FRIDAYS[5] + datetime.timedelta(days=2)
        while day <= last:
            for network, n in arrivals.get(day, []):
                if network == "arc":
                    with open(os.path.join(arc_dir, "NODEDIFF.%03d" % DAYS[n]), "wb") as f:
                        f.write(arc_diffs[n - 1])
                else:
                    name = "tqwdiff.%03d" % zip_days[n + 1]
                    with zipfile.ZipFile(os.path.join(zip_dir, archive_name(name, "Z")), "w") as archive:
                        archive.writestr(name, zip_diffs[n])
            status, printed = self.run_daily(at(day))
            if printed:
                mailed.append((day, status, printed))
            if day == FRIDAYS[3] + datetime.timedelta(days=3):
                self.check_status_while_both_wait()
            day += datetime.timedelta(days=1)

        self.assertEqual([(d, s) for d, s, _ in mailed],
                         [(FRIDAYS[3] + datetime.timedelta(days=3), 2), (FRIDAYS[4] + datetime.timedelta(days=3), 2)],
                         "\n".join(p for _, _, p in mailed))
        arc_mail, zip_mail = mailed[0][2], mailed[1][2]
        # The weekly network: its own late file, by name, Friday and age.
        self.assertTrue(arc_mail.startswith("Network arcnet:\n"), arc_mail)
        self.assertNotIn("zipnet", arc_mail)
        headline = arc_mail[:arc_mail.index("\n(")]
        for fact in ("NODEDIFF.%03d" % DAYS[3], FRIDAYS[3].isoformat(), "3 days ago", "has not come yet"):
            self.assertIn(fact, headline.replace("\n", " "))
        # The quiet-week network: mailed once its third Friday without a
        # file is late, naming that Friday and the list it stands on.
        self.assertTrue(zip_mail.startswith("Network zipnet:\n"), zip_mail)
        headline = zip_mail[:zip_mail.index("\n(")].replace("\n", " ")
        for fact in ("TQWNET.%03d" % DAYS[1], FRIDAYS[1].isoformat(), FRIDAYS[4].isoformat(), "day %03d" % DAYS[4],
                     "3 days late", "3 Fridays", "2 quiet weeks"):
            self.assertIn(fact.lower(), headline.lower(), headline)

        # Both lists end as published, each network in its own directory.
        with open(os.path.join(arc_dir, "NODELIST.%03d" % DAYS[5]), "rb") as f:
            self.assertEqual(f.read(), arc_lists[5])
        with open(os.path.join(zip_dir, "TQWNET.%03d" % DAYS[5]), "rb") as f:
            self.assertEqual(f.read(), zip_lists[3])
        self.assertEqual(sorted(os.listdir(arc_dir)), ["NODELIST.%03d" % DAYS[5], "NODELIST.A%02d" % (DAYS[5] % 100)])
        # Each network's log holds its own runs only: one a day.
        arc_log, zip_log = self.network_log("arcnet"), self.network_log("zipnet")
        runs = (last - FRIDAYS[0]).days
        self.assertEqual(arc_log.count("=== exit status"), runs)
        self.assertEqual(zip_log.count("=== exit status"), runs)
        self.assertNotIn("TQW", arc_log)
        self.assertNotIn("NODEDIFF", zip_log)
        # The after-hook of the ARC network saw each new list, with its
        # archive; the ZIP network has none.
        for week in (1, 5):
            for fact in ("NODELIST_NETWORK=arcnet", "NODELIST_DAY=%03d" % DAYS[week],
                         "NODELIST_PATH=%s/NODELIST.%03d" % (arc_dir, DAYS[week]),
                         "NODELIST_ARCHIVE=%s/NODELIST.A%02d" % (arc_dir, DAYS[week] % 100)):
                self.assertIn(fact + "\n", arc_log)
        self.assertEqual(arc_log.count("--- after-hook exit status 0\n"), 5)
        self.assertNotIn("after-hook", zip_log)

        # At the end both are up to date.
        view = self.status(at(last))
        self.assertEqual(view["arcnet"]["list"], "NODELIST.%03d" % DAYS[5])
        self.assertEqual(view["arcnet"]["would"], "nothing")
        self.assertEqual(view["arcnet"]["reason"], "up-to-date")
        self.assertEqual(view["zipnet"]["list"], "TQWNET.%03d" % DAYS[5])
        self.assertEqual(view["zipnet"]["last_cause"], "up-to-date")

    def check_status_while_both_wait(self):
        when = at(FRIDAYS[3] + datetime.timedelta(days=3))
        before = {name: sorted(os.listdir(self.path(name))) for name in ("lists-arcnet", "lists-zipnet")}
        view = self.status(when)
        # The status view made, locked and removed nothing.
        self.assertEqual({name: sorted(os.listdir(self.path(name))) for name in before}, before)
        arc, zip_ = view["arcnet"], view["zipnet"]
        self.assertEqual((arc["list"], arc["list_date"], arc["awaited"], arc["awaited_date"], arc["awaited_days"]),
                         ("NODELIST.%03d" % DAYS[2], FRIDAYS[2].isoformat(), "NODEDIFF.%03d" % DAYS[3],
                          FRIDAYS[3].isoformat(), "3"))
        self.assertEqual((arc["last_status"], arc["last_cause"], arc["publishes"]), ("2", "late", "weekly"))
        self.assertEqual((zip_["list"], zip_["list_date"], zip_["awaited"], zip_["awaited_days"]),
                         ("TQWNET.%03d" % DAYS[1], FRIDAYS[1].isoformat(), "TQWDIFF.%03d" % DAYS[2], "10"))
        self.assertEqual((zip_["last_status"], zip_["last_cause"], zip_["would"]), ("2", "waiting", "nothing"))


class PackageExamples(NetworksCase):
    def test_each_example_file_reads_without_a_fault(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "packaging",
                                "networks")
        names = sorted(name[:-len(".conf.example")] for name in os.listdir(examples))
        self.assertEqual(names, ["full-lists", "quiet-weeks", "weekly"])
        for name in names:
            with open(os.path.join(examples, name + ".conf.example")) as source, \
                    open(os.path.join(self.config, name + ".conf"), "w") as target:
                target.write(source.read())
        # As shipped (.conf.example) nothing runs; copied to .conf each reads
        # as its way of publishing, without a configuration fault.
        view = self.status(at(FRIDAYS[1]))
        self.assertEqual(sorted(view), names)
        for name in names:
            self.assertEqual(view[name]["publishes"], name)
            self.assertNotIn("config_error", view[name])


class OneNetwork(NetworksCase):
    """One network configured, by name; its hook, its text settings."""

    def lay_out(self, directory):
        lists, diffs = week_chain(DAYS[:2])
        with open(os.path.join(directory, "NODELIST.%03d" % DAYS[0]), "wb") as f:
            f.write(lists[0])
        with open(os.path.join(directory, "NODEDIFF.%03d" % DAYS[1]), "wb") as f:
            f.write(diffs[0])
        return lists

    def test_a_failing_hook_is_mailed_and_the_status_stays(self):
        directory = self.configure("net", AFTER_HOOK="/bin/sh -c exit\\ 7", SWITCHES="/KILL")
        # The hook's words are split at spaces, never run by a shell of the
        # script: "-c" gets "exit\ 7" as it stands, which the hook's own
        # shell reads as the command "exit 7".
        self.lay_out(directory)
        status, printed = self.run_daily(at(FRIDAYS[1]), "net")
        self.assertEqual(status, 0, printed)
        self.assertIn("after-hook failed (status", printed)
        self.assertIn("sound", printed[:printed.index("\n(")])
        self.assertIn("=== exit status 0\n", printed)
        self.assertTrue(os.path.exists(os.path.join(directory, "NODELIST.%03d" % DAYS[1])))

    def test_no_control_byte_reaches_the_log_or_the_mail(self):
        # A hook that prints an escape sequence and fails, in a directory
        # whose name holds one: the log and the mail show ^[ instead.
        self.write("hook", b"#!/bin/sh\nprintf '\\033[2J'\nexit 1\n", 0o755)
        directory = self.path("lists-net\x1b[1m")
        os.makedirs(directory)
        self.lay_out(directory)
        with open(os.path.join(self.config, "net.conf"), "w") as f:
            f.write("LIST_DIR=%s\nAFTER_HOOK=%s\n" % (directory, self.path("hook")))
        status, printed = self.run_daily(at(FRIDAYS[1]), "net")
        self.assertEqual(status, 0, printed)
        log = self.network_log("net")
        for text in (printed, log):
            self.assertNotIn("\x1b", text)
        self.assertIn("^[[2J", log)
        self.assertIn("^[[1m", printed)
        self.assertIn("after-hook failed (status 1)", printed)

    def test_shell_code_in_the_configuration_stays_text(self):
        marker = self.path("ran")
        directory = self.path("lists-net")
        os.makedirs(directory)
        with open(os.path.join(self.config, "net.conf"), "w") as f:
            f.write("LIST_DIR=%s\n" % directory
                    + "SWITCHES=/KILL $(touch %s) `touch %s` ;touch %s\n" % (marker, marker, marker)
                    + "AFTER_HOOK=/bin/echo $(touch %s) * $HOME\n" % marker)
        self.lay_out(directory)
        status, printed = self.run_daily(at(FRIDAYS[1]), "net")
        self.assertFalse(os.path.exists(marker))
        # The words reach tolvane as they stand: the first one that is no
        # switch is named.
        self.assertEqual(status, 255, printed)
        self.assertIn("tolvane: $(touch is not a switch", printed)
        # A configuration line that is not KEY=value, or an unknown key,
        # keeps the network from running and says which line.
        with open(os.path.join(self.config, "net.conf"), "w") as f:
            f.write("LIST_DIR=%s\n$(touch %s)\nPUBLISHES=weekly\n" % (directory, marker))
        status, printed = self.run_daily(at(FRIDAYS[1]), "net")
        self.assertEqual(status, 3)
        self.assertIn("line 2 is not KEY=value", printed)
        self.assertFalse(os.path.exists(marker))
        # The hook gets its words unexpanded.
        with open(os.path.join(self.config, "net.conf"), "w") as f:
            f.write("LIST_DIR=%s\nAFTER_HOOK=/bin/echo $(touch %s) * $HOME\n" % (directory, marker))
        status, printed = self.run_daily(at(FRIDAYS[1]), "net")
        self.assertEqual((status, printed), (0, ""))
        self.assertIn("\n$(touch %s) * $HOME\n" % marker, self.network_log("net"))
        self.assertFalse(os.path.exists(marker))

    def test_environment_alone_runs_as_before(self):
        # No configured network: the environment's one, logged as always.
        self.lay_out(self.lists)
        status, printed = self.run_script(at(FRIDAYS[1]), "/CLEAN")
        self.assertEqual((status, printed), (0, ""))
        self.assertIn("=== exit status 0\n", self.read_log())
        env = self.script_env(at(FRIDAYS[1]), "/CLEAN")
        done = subprocess.run(["/bin/sh", harness.CRON_SCRIPT, "--status"], cwd=self.home, env=env,
                              capture_output=True, timeout=60)
        line = done.stdout.decode()
        self.assertIn("network=environment ", line)
        self.assertIn("list=NODELIST.%03d " % DAYS[1], line)
        self.assertIn("last_cause=new-list", line)


if __name__ == "__main__":
    unittest.main()
