"""Nothing is lost: many runs over generated sets with random damage and
random switches. After each run, every file that disappeared was an input of
a run that ended with status 0 and left a complete, sound new list (or the
archive of the same name as such an input); the only files changed are the
new list and its archive; files that the run extracted are gone again under
/KILL and /CLEAN. Where nothing was damaged, the outcome is also checked
against the layout: the status, and the new list byte for byte.

About a third of the cases run the tool with the companion archiver as its
/PK unpacker and packer; their inputs come, instead of inside the stand-in's
archives, as ZIP archives (".Znn") read by the real unzip, their members at
times in lower case, under a folder, or of another day (the week is then
missing). Nothing may appear outside the case's directory.

On POSIX hosts some cases also find a symbolic link (to /dev/null, or
dangling, pointing outside the case) or a pipe planted where the new list
goes or where a file is to be extracted, and in some a second run starts
while the first one is inside an archiver: it must end at once with status
4, touching nothing. An aborted run may leave its unfinished list as
NODELIST.$$$ beside the new list's name, and only then.

In some POSIX cases the stand-in archiver kills the tool (SIGKILL) while it
extracts or packs, having written part of its output: that run must leave
nothing changed or deleted, nothing new under a name a later run takes for
an input but the whole files it had already extracted (and the whole new
list while packing); the run is then repeated, and the outcome is checked as for
any run, with nothing of the killed run left behind.

In some cases one call of the C library fails, through libfiu (fiu-run):
an open, a read, a write, a flush, a rename, a deletion or a directory
listing, with a full disk, an I/O error, a read-only or a forbidden file
system, at its first call or at every one, in the tool and in the archivers
it runs. That run must lose nothing and, ending with status 2 or 3, say why
in a reason line; a run that failed is repeated without the fault, and the
outcome is checked as for any run. Such cases are drawn only where libfiu
reaches the tool (not on Windows, nor under qemu); the note at the end says
how many ran.

Every case has its own seed; a failure names it. To rerun one case:
  TOLVANE_NOTHING_LOST_SEED=<seed> python3 -m unittest test_nothing_lost
TOLVANE_NOTHING_LOST_CASES sets how many cases run (default 250); the run
stops early, with a note, when its time is up.
"""

import datetime
import errno
import io
import os
import random
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest
import zipfile

import harness
from harness import BANNER, SAMPLE, WINDOWS, ToolCase, archive_name, crc16, day_of, week_chain

BASE_SEED = 20261218
CASES = int(os.environ.get("TOLVANE_NOTHING_LOST_CASES", "250"))
ONE_SEED = os.environ.get("TOLVANE_NOTHING_LOST_SEED")
TIME_BUDGET = 45.0  # seconds
ARCHIVER = os.environ.get("TOLVANE_ARCHIVER", "")
COMPANION_PK = "/PK=tolvane-archiver,tolvane-archiver"

FRIDAYS = [datetime.date(2026, 12, 18), datetime.date(2027, 1, 8), datetime.date(2028, 3, 3)]

# The calls that a case may have fail, with the errors each may give: a full
# disk, an I/O error, a read-only or forbidden file system. They fail in the
# tool and in the archivers it runs, at the first call or at every one.
FAULTS = [
    ("posix/io/oc/open", [errno.EACCES, errno.EIO, errno.ENOSPC, errno.EROFS]),
    ("posix/stdio/oc/fopen", [errno.EACCES, errno.EIO]),
    ("posix/stdio/rw/fread", [errno.EIO]),
    ("posix/io/rw/writev", [errno.ENOSPC, errno.EIO]),
    ("posix/io/rw/write", [errno.ENOSPC, errno.EIO]),
    ("posix/io/sync/fsync", [errno.EIO, errno.ENOSPC, errno.EROFS]),
    ("posix/io/dir/rename", [errno.EACCES, errno.EROFS, errno.EIO]),
    ("posix/io/dir/unlink", [errno.EACCES, errno.EROFS, errno.EIO]),
    ("posix/io/dir/opendir", [errno.EACCES, errno.EIO]),
]
# Not drawn yet: fdopendir, which lists the tool's temporary folders. When
# it fails, the folder and what an archiver left in it stay behind, and no
# later run removes them: that is for the sweep of leftovers to mend.
# libfiu preloads into the host's programs: not on Windows, nor under an
# emulator, nor into a sanitizer build (why_no_fault_injection); the note at
# the end of the test says when no faults were drawn.
FAULTS_USABLE = harness.TOLVANE != "" and harness.why_no_fault_injection() is None
MAGIC = b"STANDIN\n"

# Where a case asks for a second run: the first time any stand-in archiver
# runs, it runs the tool once more, with the same arguments in the same
# directory, and writes that run's status to $OVERLAP_STATUS and its output
# beside it.
OVERLAP_HOOK = """[ -n "$OVERLAP_STATUS" ] && [ ! -e "$OVERLAP_STATUS" ] && {
  env -u OVERLAP_STATUS "$OVERLAP_TOOL" $OVERLAP_ARGS >"$OVERLAP_STATUS.out" 2>"$OVERLAP_STATUS.err"
  echo $? >"$OVERLAP_STATUS"; }
"""
BUSY = BANNER + "ABORT -- Another run is busy in the new list's directory; try again later\n\n"

# Stand-in archivers: an archive is MAGIC followed by the one file it holds.
# Where a case asks for a kill: the stand-in that gets the job $KILL_DURING
# writes part of its output and kills the tool.
STAND_INS = {
    "arc": """#!/bin/sh
""" + OVERLAP_HOOK + """[ "$KILL_DURING" = "$1" ] && { case "$1" in
ew) head -c 20 "$2" > "$3" ;;
aw) echo STANDIN > "$2" ;;
esac; kill -9 $PPID; exit 1; }
case "$1" in
ew) [ "$(head -c 8 "$2" 2>/dev/null)" = STANDIN ] || exit 1; tail -c +9 "$2" > "$3" ;;
aw) { echo STANDIN; cat "$3"; } > "$2" ;;
*) exit 2 ;;
esac
""",
    "PKXARC": """#!/bin/sh
""" + OVERLAP_HOOK + """[ "$1" = /r ] || exit 2
[ "$(head -c 8 "$2" 2>/dev/null)" = STANDIN ] || exit 1
out="$4"; [ -n "$3" ] && out="$3/$4"
[ "$KILL_DURING" = /r ] && { head -c 20 "$2" > "$out"; kill -9 $PPID; exit 1; }
tail -c +9 "$2" > "$out"
""",
    "PKARC": """#!/bin/sh
""" + OVERLAP_HOOK + """[ "$1" = "oc a" ] || exit 2
[ "$KILL_DURING" = "oc a" ] && { echo STANDIN > "$2"; kill -9 $PPID; exit 1; }
{ echo STANDIN; cat "$3"; } > "$2"
""",
}


# The same stand-ins on Windows: the settings of the stand-in program, whose
# archives have the same form. "oc a" arrives there as two words, and an
# empty directory of "/r" as an empty word.
WINDOWS_STAND_INS = {
    "arc": [("unwrap", "ew {2} {3}"), ("wrap", "aw {3} {2}")],
    "PKXARC": [("unwrap", "/r {2} {3}\\{4}")],
    "PKARC": [("wrap", "oc {4} {3}")],
}


def parse_count(text):
    """The 16-bit number at the start of |text|, read as the tool reads it."""
    i = 0
    while i < len(text) and text[i:i + 1] in (b" ", b"\t"):
        i += 1
    minus = False
    if i < len(text) and text[i:i + 1] in (b"+", b"-"):
        minus = text[i:i + 1] == b"-"
        i += 1
    value = 0
    while i < len(text) and text[i:i + 1].isdigit():
        value = (value * 10 + text[i] - 48) % 65536
        i += 1
    return (65536 - value) % 65536 if minus else value


def sound_list(data):
    """Whether |data| is a complete list: its first line has its line end,
    the number after the last space of that line is the CRC of the body, and
    byte 26 ends the file."""
    if not data.endswith(b"\x1a") or b"\n" not in data:
        return False
    first = data[:data.index(b"\n") + 1]
    body = data[len(first):-1]
    if b" " not in first:
        return False
    return parse_count(first[first.rindex(b" ") + 1:]) == crc16(body)


def zip_bytes(member, data):
    """A ZIP archive holding |data| under the stored name |member|."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo(member, (2026, 1, 1, 0, 0, 0)), data)
    return out.getvalue()


def companion_usable():
    """Whether ZIP archives can be drawn: the companion is built and unzip is
    there for it (Windows has none)."""
    return bool(ARCHIVER) and not WINDOWS and shutil.which("unzip") is not None


class Layout:
    """One random case: files to write, switches, and what is known of the
    outcome when nothing was damaged."""

    def __init__(self, seed, sample):
        self.r = random.Random(seed)
        # Drawn apart, so that a seed's layout is the same with or without ZIP archives.
        self.zr = random.Random(seed * 7919 + 1)
        self.companion = companion_usable() and self.zr.random() < 0.35
        self.files = {}          # relative path -> bytes
        # relative path -> "fifo", "outside" (a dangling link to a name beside
        # the cases), or the target of a symbolic link
        self.plants = {}
        self.overlap = False     # whether a second run starts inside an archiver
        self.damaged = False
        self.expected = None     # (status, new list path, bytes) when known
        self.build(sample)
        # The archiver job during which the tool is killed, if any: drawn
        # apart, so that a seed's files stay the same.
        self.kill_during = None
        if not WINDOWS and not self.companion and not self.overlap:
            kr = random.Random(seed * 104729 + 3)
            if kr.random() < 0.2:
                extract = kr.random() < 0.5
                self.kill_during = ("/r" if extract else "oc a") if self.pk else ("ew" if extract else "aw")
        # A call of the C library that fails, if any (libfiu): drawn apart
        # too, and never beside a kill or a second run.
        self.fault = None
        if FAULTS_USABLE and not self.kill_during and not self.overlap:
            fr = random.Random(seed * 15485863 + 5)
            if fr.random() < 0.2:
                point, errors = fr.choice(FAULTS)
                self.fault = (point, fr.choice(errors), fr.random() < 0.5)

    def build(self, sample):
        r = self.r
        friday = r.choice(FRIDAYS)
        self.when = friday.isoformat() + " 12:00:00"
        self.bridge = r.random() < 0.4
        weeks = r.choice([1, 1, 2, 2, 3, 4, 5, 6, 6, 7])
        if self.bridge and r.random() < 0.3:
            weeks = r.randint(8, 12)
        days = [day_of(friday - datetime.timedelta(weeks=w)) for w in range(weeks, -1, -1)]
        # Quiet weeks, as a network has them: no difference file, and the
        # next one made against the list of the last week with changes.
        quiet = set()
        if r.random() < 0.5:
            quiet = {n for n in range(1, len(days)) if r.random() < 0.4}
        self.active = [n for n in range(len(days)) if n not in quiet]
        self.pk = r.random() < 0.3
        dirs = {kind: (r.choice(["", kind]) if r.random() < 0.4 else "") for kind in ("OLD", "EDIT", "NEW")}
        self.args = []
        for kind, switch in (("OLD", "/O="), ("EDIT", "/E="), ("NEW", "/N=")):
            if dirs[kind]:
                self.args.append(switch + dirs[kind] + "\\")
        for switch in ("/KILL", "/CLEAN", "/ARCHIVE"):
            if r.random() < 0.5:
                self.args.append(switch)
        if self.bridge:
            self.args.append(r.choice(["/BRIDGE", "/B", "-bri"]))
        if self.companion:
            self.args.append(COMPANION_PK)
        elif self.pk:
            self.args.append("/PK")
        r.shuffle(self.args)
        self.dirs = dirs

        lists, diffs, complete_only = self.contents([days[n] for n in self.active], sample, not quiet)
        names = [self.place(dirs["OLD"], "NODELIST.%03d" % days[0], lists[0])]
        states = {}
        for n, diff in zip(self.active[1:], diffs):
            states[n] = self.place(dirs["EDIT"], "NODEDIFF.%03d" % days[n], diff, may_miss=True)
            names.append(states[n])
        self.decoys(days, dirs)
        self.damage(names)
        self.expect(days, lists, names[0], states, complete_only)
        if not WINDOWS:
            self.plant(days, names)
            self.overlap = not self.companion and self.zr.random() < 0.25

    def contents(self, days, sample, consecutive):
        """Lists and difference files for |days|, each difference file made
        against the list before it: small ones made here or, at times, a set
        of consecutive weeks from the project's generator, of which only the
        newest list is known."""
        if sample and self.r.random() < 0.25 and len(days) <= 7 and consecutive:
            return self.generated(days, sample)
        body = [b",%d,Node_%d,Place_%d,Sysop_%d,1-555-000-%04d,9600,XA" % (n, n, n, n, n)
                for n in range(1, self.r.randint(3, 40))]
        lists, diffs = week_chain(days, lines=body)
        return lists, diffs, False

    def generated(self, days, sample):
        with tempfile.TemporaryDirectory() as out:
            newest = self.when[:10]
            subprocess.run([sample, "--out", out, "--friday", newest, "--weeks", str(len(days) - 1),
                            "--size", str(self.r.randint(1000, 6000)), "--seed", str(self.r.randint(1, 999))],
                           check=True, stdout=subprocess.DEVNULL)

            def read(name):
                with open(os.path.join(out, name), "rb") as f:
                    return f.read()
            lists = [read("NODELIST.%03d" % days[0])] + [None] * (len(days) - 2)
            lists.append(read("expected/NODELIST.%03d" % days[-1]))
            diffs = [read("NODEDIFF.%03d" % d) for d in days[1:]]
        return lists, diffs, True

    def place(self, folder, name, data, may_miss=False):
        """Writes |data| as a plain file, only inside its archive, or not at
        all. Returns the state: "plain", "archive" or "missing"."""
        r = self.r
        roll = r.random()
        if may_miss and roll < 0.1:
            return (folder, name, "missing")
        if roll < 0.75:
            shown = name.lower() if r.random() < 0.15 else name
            self.files[os.path.join(folder, shown)] = data
            if r.random() < 0.15:
                self.put_archive(folder, name, data)
            return (folder, shown, "plain")
        return (folder, name, self.put_archive(folder, name, data))

    def put_archive(self, folder, name, data):
        """Writes the archive that holds |data| as |name|: the stand-in's, or
        with the companion a ZIP archive. Returns the state: "archive", or
        "missing" when the ZIP archive holds another day's file."""
        if not self.companion:
            self.files[os.path.join(folder, archive_name(name))] = MAGIC + data
            return "archive"
        zr = self.zr
        member = name
        state = "archive"
        roll = zr.random()
        if roll < 0.2:
            member = member.lower()
        elif roll < 0.3:
            member = "week/" + member
        elif roll < 0.35:
            member = "../" + member
        elif roll < 0.4:
            day = int(name[-3:])
            member = name[:-3] + "%03d" % (day + 100 if day + 100 <= 366 else day - 100)
            state = "missing"
        archive = archive_name(name, "Z")
        if zr.random() < 0.15:
            archive = archive.lower()
        self.files[os.path.join(folder, archive)] = zip_bytes(member, data)
        return state

    def decoys(self, days, dirs):
        """Files that must survive every run: one of another day whose number
        ends in the same two digits, and an unrelated file."""
        if self.r.random() < 0.3:
            day = days[self.r.randrange(len(days))]
            other = day + 100 if day + 100 <= 366 else day - 100
            if other > 0:
                self.files[os.path.join(dirs["EDIT"], "NODEDIFF.%03d" % other)] = b"stale file\r\n"
        self.files["README"] = b"keep me\n"

    def plant(self, days, names):
        """Now and then a link or a pipe where the new list goes, or where a
        file that is only in its archive is to be extracted (that week then
        counts as missing). Drawn apart, so that a seed's files stay the
        same."""
        pr = random.Random(self.r.random())
        kinds = ["fifo", "/dev/null", "outside"]
        if pr.random() < 0.3:
            new_name = self.expected[1] if self.expected and self.expected[1] else None
            if new_name is None:
                new_name = os.path.join(self.dirs["NEW"], "NODELIST.%03d" % days[-1])
            if new_name not in self.files:
                self.plants[new_name] = pr.choice(kinds)
        archived = [(folder, name) for folder, name, state in names if state == "archive"]
        if archived and pr.random() < 0.3:
            folder, name = pr.choice(archived)
            self.plants[os.path.join(folder, name)] = pr.choice(kinds)
            self.expected = None

    def damage(self, names):
        r = self.r
        present = [p for p in self.files if p != "README"]
        if r.random() < 0.45 or not present:
            return
        self.damaged = True
        target = r.choice(sorted(present))
        data = self.files[target]
        kind = r.choice(["byte", "cut", "magic", "swap"])
        if kind == "byte" and data:
            at = r.randrange(len(data))
            self.files[target] = data[:at] + bytes([r.randrange(256)]) + data[at + 1:]
        elif kind == "cut" and data:
            self.files[target] = data[:r.randrange(len(data))]
        elif kind == "magic" and data.startswith(MAGIC):
            self.files[target] = b"STANDIX\n" + data[len(MAGIC):]
        else:
            # Another input's contents under this name.
            self.files[target] = self.files[r.choice(sorted(present))]

    def expect(self, days, lists, old_name, states, complete_only):
        """The outcome of an undamaged layout. |states| holds the state of
        each week's difference file by its place in |days|; a quiet week has
        none. The difference file of each week with changes is made against
        the list of the week with changes before it."""
        if self.damaged:
            return
        if len(days) > (27 if self.bridge else 7) or old_name[2] == "missing":
            self.expected = (2, None, None)
            return
        top = 0          # the week whose list the chain produces
        after_gap = False
        base = 0         # the week whose list the next file is made against
        for n in range(1, len(days)):
            if states.get(n, (0, 0, "missing"))[2] == "missing":
                if not self.bridge:
                    break
                after_gap = True
            else:
                # Only a file after a gap may be made against another list
                # than the one below it; it is then not stacked.
                if after_gap and base != top:
                    break
                top, after_gap = n, False
            if n in states:
                base = n
        if top == 0:
            self.expected = (2, None, None)
            return
        new_name = os.path.join(self.dirs["NEW"], "NODELIST.%03d" % days[top])
        newest = self.active.index(top)
        if complete_only and top != len(days) - 1:
            self.expected = (0, new_name, None)
        else:
            self.expected = (0, new_name, lists[newest])


class NothingLost(ToolCase):
    def snapshot(self, root):
        """Every entry below |root| but directories: a file's bytes, a link's
        target, or the kind of anything else. Nothing is opened but files."""
        found = {}
        for folder, dirs, names in os.walk(root):
            for name in names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
                full = os.path.join(folder, name)
                mode = os.lstat(full).st_mode
                if stat.S_ISLNK(mode):
                    found[os.path.relpath(full, root)] = "-> " + os.readlink(full)
                elif stat.S_ISREG(mode):
                    with open(full, "rb") as f:
                        found[os.path.relpath(full, root)] = f.read()
                else:
                    found[os.path.relpath(full, root)] = stat.filemode(mode)
        return found

    def run_case(self, seed, attempt=""):
        layout = Layout(seed, SAMPLE)
        root = self.path("case%d%s" % (seed, attempt))
        self.cases.append(os.path.basename(root))
        os.makedirs(root)
        for kind in ("OLD", "EDIT", "NEW"):
            os.makedirs(os.path.join(root, kind))
        for name, body in STAND_INS.items():
            if WINDOWS:
                self.standin(os.path.join(os.path.basename(root), name), WINDOWS_STAND_INS[name])
            else:
                self.write(os.path.join(root, name), body.encode(), 0o755)
        for name, data in layout.files.items():
            self.write(os.path.join(root, name), data)
        for name, plant in layout.plants.items():
            full = os.path.join(root, name)
            if plant == "fifo":
                os.mkfifo(full)
            elif plant == "outside":
                os.symlink(os.path.relpath(self.path("outside"), os.path.dirname(full)), full)
            else:
                os.symlink(plant, full)
        before = self.snapshot(root)
        saved_dir, self.dir = self.dir, root
        path = None
        if layout.companion:
            path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
        env = None
        if layout.overlap:
            overlap_status = os.path.join(self.overlap_dir, "case%d%s" % (seed, attempt))
            env = {"OVERLAP_STATUS": overlap_status, "OVERLAP_TOOL": harness.TOLVANE,
                   "OVERLAP_ARGS": " ".join(layout.args)}
        if layout.kill_during:
            env = {"KILL_DURING": layout.kill_during}
        kept = set()
        try:
            launcher = harness.fault_launcher(*layout.fault) if layout.fault else None
            r = self.run_tool(layout.args, layout.when, path=path, env_extra=env, launcher=launcher)
            context = "seed %d: %s at %s%s\n%r" % (seed, " ".join(layout.args), layout.when,
                                                  " with a second run" if layout.overlap else "", r)
            if layout.fault:
                self.faults += 1
                point, error, once = layout.fault
                context += "\n%s failing with %s (%s)" % (point, errno.errorcode[error], "once" if once else "always")
                r, kept = self.after_fault(layout, before, root, r, path, context)
                context += "\nthe run again: %r" % r
            if r.status == -signal.SIGKILL:
                self.kills += 1
                context += "\nkilled during %r" % layout.kill_during
                kept = self.check_killed(before, self.snapshot(root), r, context)
                if self.new_list(r.out):
                    # The whole new list is there: the next run may take it
                    # for its old list.
                    layout.expected = None
                r = self.run_tool(layout.args, layout.when, path=path)
                context += "\nthe run again: %r" % r
        finally:
            self.dir = saved_dir
        after = self.after_snapshot(root, layout)
        # A killed or failed run's empty lock file stays: the rerun found it
        # there and removes only a lock file it made itself.
        interrupted = layout.kill_during or layout.fault
        left = [n for n in after if ".tolvane-" in n
                or (os.path.basename(n) == "TOLVANE.LCK" and not (interrupted and after[n] == b""))]
        self.assertEqual(left, [], "left behind\n" + context)
        if layout.plants:
            context += "\nplanted: %r" % layout.plants
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(self.cases), "written outside the case\n" + context)
        if layout.overlap:
            self.check_second_run(overlap_status, context)
        self.check(layout, before, after, r, context, kept)

    def after_snapshot(self, root, layout):
        """The snapshot of |root| after a run. A run whose removals failed
        (libfiu) leaves its empty lock file, which is then no longer
        provably its own and stays; it is left out."""
        after = self.snapshot(root)
        if layout.fault and layout.fault[0] == "posix/io/dir/unlink":
            after = {name: data for name, data in after.items()
                     if not (os.path.basename(name) == "TOLVANE.LCK" and data == b"")}
        return after

    def after_fault(self, layout, before, root, r, path, context):
        """A run under a failing call lost nothing and, ending with status 2
        or 3, said why; one that failed is run again without the fault.
        Returns the result to check as the case's outcome, and the names of
        the whole files that the failed run extracted."""
        if r.status in (2, 3):
            self.assertTrue(harness.reason_lines(r.err), "no reason line\n" + context)
        if r.status == 0:
            # A file that could not be had counts as missing, as it would
            # without the fault: the chain may end before the newest week.
            if harness.reason_lines(r.err):
                layout.expected = None
            return r, set()
        expected, layout.expected = layout.expected, None
        after = self.after_snapshot(root, layout)
        self.check(layout, before, after, r, context)
        layout.expected = expected
        if self.new_list(r.out) and r.status == 1:
            layout.expected = None
        kept = {key(name) for name in set(after) - set(before)}
        return self.run_tool(layout.args, layout.when, path=path), kept

    def check_killed(self, before, after, r, context):
        """A run killed inside an archiver deleted and changed nothing, and
        left nothing new under a name that a later run takes for an input
        but the whole files it had extracted as its inputs, and a whole new
        list. Returns the names of those extracted files."""
        new_list = self.new_list(r.out)
        inputs = {key(p) for p in self.inputs(r.out)}
        self.assertEqual(set(before) - set(after), set(), "deleted by a killed run\n" + context)
        kept = set()
        for name in after:
            if ".tolvane-" in name or os.path.basename(name) == "TOLVANE.LCK" or before.get(name) == after[name]:
                continue
            if new_list and key(name) == key(new_list):
                # Whole, ended by byte 26: with a good checksum, or a bad one
                # and its warning line.
                self.assertTrue(after[name].endswith(b"\x1a"), "half a new list after a kill\n" + context)
                kept.add(key(name))
                continue
            self.assertIn(key(name), inputs, "%s appeared or changed after a kill\n%s" % (name, context))
            kept.add(key(name))
        return kept

    def check_second_run(self, status_file, context):
        """A second run that started inside the first one's archiver ended at
        once, with its line and nothing else."""
        if not os.path.exists(status_file):
            return  # no archiver ran
        self.overlaps += 1
        with open(status_file) as f:
            status = f.read().strip()
        with open(status_file + ".out", "rb") as f:
            out = f.read()
        with open(status_file + ".err", "rb") as f:
            err = f.read().decode("latin-1")
        self.assertEqual((status, out, err), ("4", b"", BUSY), "the second run\n" + context)

    def check(self, layout, before, after, r, context, kept=frozenset()):
        """|kept|: files that an earlier run, killed, extracted whole."""
        self.assertIn(r.status, (0, 1, 2, 3), context)
        inputs = self.inputs(r.out)
        new_list = self.new_list(r.out)
        gone = set(before) - set(after)
        if gone:
            self.assertEqual(r.status, 0, "files deleted after a failed run: %s\n%s" % (sorted(gone), context))
            self.assertTrue(sound_list(lookup(after, new_list)), "deleted with an unsound new list\n" + context)
            allowed = {key(p) for p in inputs} | {key(archive_name(p)) for p in inputs}
            for name in gone:
                self.assertIn(key(name), allowed, "%s deleted but not an input\n%s" % (name, context))
        archive = self.archive(r.out)
        for name in set(before) & set(after):
            if before[name] != after[name]:
                self.assertIn(key(name), {key(new_list or ""), key(archive or "")},
                              "%s changed\n%s" % (name, context))
        cleaned = any(a in ("/KILL", "/CLEAN") for a in layout.args)
        unfinished = new_list[:-3] + "$$$" if new_list else None
        for name in set(after) - set(before):
            if key(name) in {key(new_list or ""), key(archive or "")}:
                continue
            if unfinished and key(name) == key(unfinished):
                self.assertEqual(r.status, 3, "%s left after a run that ended\n%s" % (name, context))
                continue
            if key(name) in kept:
                continue
            if os.path.basename(name) == "TOLVANE.LCK" and layout.kill_during and after[name] == b"":
                continue  # the killed run's lock file, which the rerun did not make
            self.assertIn(key(name), {key(p) for p in inputs}, "%s appeared\n%s" % (name, context))
            if cleaned and r.status in (0, 1) and "tolvane: cannot delete" not in r.err:
                self.fail("extracted %s was not deleted\n%s" % (name, context))
        if layout.expected is not None:
            status, name, data = layout.expected
            self.assertEqual(r.status, status, context)
            if name is not None:
                self.assertIsNotNone(new_list, context)
                self.assertEqual(key(new_list), key(name), context)
                if data is not None:
                    self.assertEqual(lookup(after, new_list), data, context)

    @staticmethod
    def inputs(out):
        found = []
        for line in out.splitlines():
            for lead in ("Old nodelist: ", "Applying edit file: "):
                if line.startswith(lead):
                    found.append(host(line[len(lead):].split(" is ")[0]))
        return found

    @staticmethod
    def new_list(out):
        for line in out.splitlines():
            if line.startswith("Writing new nodelist: "):
                return host(line[len("Writing new nodelist: "):])
        return None

    @staticmethod
    def archive(out):
        for line in out.splitlines():
            if line.startswith("Creating archive: "):
                return host(line[len("Creating archive: "):])
        return None

    def test_random_runs(self):
        self.cases = []
        self.overlaps = 0
        self.kills = 0
        self.faults = 0
        self.overlap_dir = tempfile.mkdtemp(prefix="tolvane-overlap-")
        self.addCleanup(shutil.rmtree, self.overlap_dir, ignore_errors=True)
        if not companion_usable():
            print("\nnothing lost: no ZIP archives (TOLVANE_ARCHIVER unset, or no unzip for this host)")
        if ONE_SEED is not None:
            seeds = [int(ONE_SEED)]
        else:
            seeds = [BASE_SEED + n for n in range(CASES)]
        started = time.monotonic()
        ran = 0
        for seed in seeds:
            if time.monotonic() - started > TIME_BUDGET:
                print("\nnothing lost: time is up after %d of %d cases" % (ran, len(seeds)))
                break
            if not WINDOWS:
                self.run_case(seed)
            else:
                self.run_case_under_wine(seed)
            ran += 1
        if not WINDOWS:
            print("\nnothing lost: %d cases had a second run inside the first one's archiver" % self.overlaps)
            print("nothing lost: %d cases killed the tool inside an archiver and ran it again" % self.kills)
            if FAULTS_USABLE:
                print("nothing lost: %d cases had a call fail (libfiu) and ran again" % self.faults)
            else:
                print("nothing lost: no failing calls drawn: %s" % harness.why_no_fault_injection())

    def run_case_under_wine(self, seed):
        """Under wine a run now and then misses what the same run finds when
        repeated (the emulator and the clock library, not the tool, which
        gives the same result for the same files and clock). A case that
        fails is run once more in a fresh directory; it fails only when that
        fails too, and the first failure is reported either way."""
        try:
            self.run_case(seed)
        except AssertionError as first:
            print("\nnothing lost: seed %d failed under wine, running it again:\n%s" % (seed, first))
            self.run_case(seed, attempt="-again")


def host(dos_path):
    return dos_path.replace("\\", "/")


def lookup(files, path):
    """The bytes of |path| in a snapshot, found without regard to case."""
    for name, data in files.items():
        if path is not None and key(name) == key(path):
            return data
    return b""


def key(path):
    """Names compare as the tool finds them: without regard to case."""
    return os.path.normpath(path).upper()


if __name__ == "__main__":
    unittest.main()
