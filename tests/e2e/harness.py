"""Runs the built tool on small files in a temporary directory.

The tool's clock is set with faketime, its zone with TZ. Lists are made here
with their checksums; archivers are small scripts that log their arguments.

With TOLVANE_HOST=windows the tool is a Windows program run by the launcher
(wine): its console output has CR LF line ends, which are read as "\n"; the
stand-in archivers are copies of the stand-in program TOLVANE_STANDIN; the
PATH a case gives becomes the Windows PATH (directories below the case's
own as relative ones); cases that cannot hold on Windows by their nature are
skipped there with their reason.
"""

import binascii
import datetime
import errno
import os
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

TOLVANE = os.environ.get("TOLVANE_BINARY", "")
SAMPLE = os.environ.get("TOLVANE_SAMPLE", "")
SHARED_DATA = os.environ.get("TOLVANE_SHARED_DATA", "")
# A launcher that runs the tool, such as an emulator; empty on the build host.
LAUNCHER = shlex.split(os.environ.get("TOLVANE_LAUNCHER", ""))
WINDOWS = os.environ.get("TOLVANE_HOST", "") == "windows"
STANDIN = os.environ.get("TOLVANE_STANDIN", "")


def posix_only(reason):
    """Skips a case, or a class of cases, on Windows, where it cannot hold."""
    return unittest.skipIf(WINDOWS, "POSIX only: " + reason)


# The shell actions of stand-in archivers that have a Windows form:
# [ "$1" = WORD ] && cp FROM TO && rm -f FILE, the first and last parts
# optional.
_ACTION = re.compile(r'(?:\[ "\$1" = (?P<when>\S+) \] && )?cp (?P<source>"[^"]*"|\S+) (?P<target>"[^"]*"|\S+)'
                     r'(?: && rm -f (?P<remove>"[^"]*"|\S+))?')


def windows_action(action):
    """The settings of the Windows stand-in that do what the shell |action|
    does, or None when it has no Windows form."""
    match = _ACTION.fullmatch(action.strip())
    if not match:
        return None

    def operand(text):
        return re.sub(r"\$(\d)", r"{\1}", text.strip('"'))

    settings = [("copy", operand(match["source"]) + " " + operand(match["target"]))]
    if match["remove"]:
        settings.append(("remove", operand(match["remove"])))
    if match["when"]:
        settings.append(("when", match["when"]))
    return settings


# The temporary folder beside a file that an archiver writes: the tool's
# own, under a name drawn anew each time.
TEMPORARY = ".tolvane-XXXXXX"
TEMPORARY_NAME = re.compile(r"\.tolvane-[0-9A-Za-z]{6,8}")


def same_temporary(text):
    """|text| with every temporary name written as TEMPORARY, so that what
    an archiver logged or printed can be compared."""
    return TEMPORARY_NAME.sub(TEMPORARY, text) if text is not None else None


def argument_log(*args):
    """What a logging stand-in archiver logs when the tool hands it |args|:
    the count, then each argument as "[arg]" on a line of its own. On
    Windows the program gets one command line, the arguments joined by
    single spaces, and logs its words: "oc a" shows as two."""
    if WINDOWS:
        args = " ".join(args).split(" ") if args else []
    return "%d\n" % len(args) + "".join("[%s]\n" % arg for arg in args)


def windows_path(path, base):
    """The Windows PATH for a POSIX one: directories below |base| relative to
    it, any other as a path on drive Z:, where wine shows the whole tree."""
    dirs = []
    for d in path.split(":"):
        if not d:
            continue
        if d == base or d.startswith(base + os.sep):
            d = os.path.relpath(d, base)
        elif d.startswith("/"):
            d = "Z:" + d
        dirs.append(d.replace("/", "\\"))
    return ";".join(dirs)


def find_libfaketime():
    """The clock-setting library that the faketime command preloads, as
    scripts/libfaketime.sh finds it; None when there is none."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "libfaketime.sh")
    found = subprocess.run(["bash", script], capture_output=True, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


LIBFAKETIME = find_libfaketime()

# libfiu's launcher (Debian's fiu-utils), which makes chosen calls of the C
# library fail in the program it runs and in that program's children.
FIU_RUN = shutil.which("fiu-run")


_NO_FAULT_INJECTION = []


def why_no_fault_injection():
    """why_fault_injection_fails, worked out once."""
    if not _NO_FAULT_INJECTION:
        _NO_FAULT_INJECTION.append(why_fault_injection_fails())
    return _NO_FAULT_INJECTION[0]


def why_fault_injection_fails():
    """Why libfiu cannot fail the tool's calls here, or None when it can:
    fiu-run is missing, the tool is a Windows program, it runs under an
    emulator or is linked statically (LD_PRELOAD reaches only a program
    that the host's dynamic loader starts), or the preload breaks this
    build (a sanitizer's), as a run of --version under fiu-run shows."""
    if WINDOWS or LAUNCHER:
        return "fault injection needs the tool to run natively: libfiu preloads into the host's programs"
    if not FIU_RUN:
        return "fiu-run is missing: install Debian's fiu-utils (scripts/deps.sh)"
    try:
        with open(TOLVANE, "rb") as program:
            head = program.read(4096)
    except OSError:
        return "the tool cannot be read"
    if not head.startswith(b"\x7fELF") or b"ld-linux" not in head:
        return "the tool is not a dynamically linked program of this host (an emulator's script, or static)"
    # The preload must work on this build: under a sanitizer's interceptors
    # libfiu's wrappers crash the program before it starts.
    env = dict(os.environ, ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
    probe = subprocess.run(fault_launcher("posix/proc/fork", errno.EIO) + [TOLVANE, "--version"], env=env,
                           capture_output=True, timeout=60)
    if probe.returncode != 0 or not probe.stdout.startswith(b"TOLVANE -- Version"):
        return "libfiu's preload does not work on this build of the tool (status %d under fiu-run --version; " \
               "a sanitizer build)" % probe.returncode
    return None


def fault_launcher(point, error, once=False):
    """The programs in front of a command that run it with libfiu's failure
    point |point| (such as "posix/io/rw/writev") failing with the errno
    |error|: every call, or with |once| the first call only. fiu-run sets
    LD_PRELOAD for itself; a shell in between puts the clock library back
    beside it."""
    command = "enable name=%s,failinfo=%d" % (point, error) + (",onetime" if once else "")
    return [FIU_RUN, "-x", "-f", "", "-c", command, "sh", "-c", 'LD_PRELOAD="$LD_PRELOAD $0" exec "$@"',
            LIBFAKETIME or ""]

BANNER = ("TOLVANE -- Version 4.00\n"
          "Brings a weekly node list up to date from its difference files.\n")

# The usage screen, kept once for these cases and the unit test.
USAGE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "cmdline", "usage.txt")
with open(USAGE_FILE, "rb") as _usage:
    USAGE = _usage.read().decode("latin-1")

# Where an unfinished new list stays: the list's stem with the extension "$$$".
UNFINISHED = "NODELIST.$$$"

BAD_CRC = "Bad CRC!  One or more input files may have been corrupted\n"
WARNING_LINE = b";A WARNING -- This file generated a bad CRC -- its data is suspect!\r\n"


def crc16(data):
    """The CRC-16/XMODEM of data, the checksum a list carries."""
    return binascii.crc_hqx(data, 0)


def day_of(date):
    return date.timetuple().tm_yday


def noon(date):
    """The clock of a run at noon on |date|, as run_tool takes it."""
    return date.isoformat() + " 12:00:00"


# The Friday of most cases and their clock: noon on that Friday. Cases that
# need another date name their own.
FRIDAY = datetime.date(2026, 12, 18)
WHEN = noon(FRIDAY)


def archive_name(name, letter="A"):
    """The archive of a file named by its day's three digits: |letter|, "A"
    or "Z" for a ZIP archive, in place of the extension's first character,
    in the case of the name ("nodediff.051" gives "nodediff.a51")."""
    letter = letter.lower() if name[-3].islower() else letter.upper()
    return name[:-3] + letter + name[-2:]


def make_list(title, body_lines, crc=None):
    """A list: the first line ends with the body's checksum; then the body."""
    body = b"".join(line + b"\r\n" for line in body_lines)
    number = crc16(body) if crc is None else crc
    return (title + b" : %05d\r\n" % number) + body


def first_line(list_bytes):
    return list_bytes[:list_bytes.index(b"\n") + 1]


def body_lines(list_bytes):
    """The body of a list as lines without their CR LF (no final byte 26)."""
    body = list_bytes[list_bytes.index(b"\n") + 1:]
    if body.endswith(b"\x1a"):
        body = body[:-1]
    return body.split(b"\r\n")[:-1]


def make_diff(old_list, new_first, commands):
    """A difference file: the header, the new first line, then commands."""
    out = first_line(old_list) + b"D1\r\nA1\r\n" + new_first
    for command in commands:
        out += command + b"\r\n"
    return out


def weekly_pair(title_old, title_new, lines, changed_lines=None):
    """An old list and a difference file that replaces the first line and,
    optionally, line 2 with another text. Returns (old, diff, expected)."""
    old = make_list(title_old, lines)
    new_lines = list(lines)
    commands = []
    if changed_lines:
        new_lines[0] = changed_lines
        commands += [b"D1", b"A1", changed_lines]
        if len(lines) > 1:
            commands.append(b"C%d" % (len(lines) - 1))
    else:
        commands.append(b"C%d" % len(lines))
    expected = make_list(title_new, new_lines)
    diff = make_diff(old, first_line(expected), commands)
    return old, diff, expected + b"\x1a"


class Result:
    """What a run gave: its status, and its output as text with "\n" line
    ends (raw_out and raw_err hold the bytes as written)."""

    def __init__(self, status, out, err, raw_out=b"", raw_err=b""):
        self.status = status
        self.out = out
        self.err = err
        self.raw_out = raw_out
        self.raw_err = raw_err

    def __repr__(self):
        return "status %r\nstdout:\n%s\nstderr:\n%s" % (self.status, self.out, self.err)


# How the lines begin that say why something failed.
REASON_PREFIXES = ("tolvane: ", "tolvane-archiver: ")


def reason_lines(err):
    """The lines of |err| that say why something failed."""
    return [line for line in err.splitlines() if line.startswith(REASON_PREFIXES)]


# The ordinary user that cases about file modes run as when the tests run as
# root.
NOBODY = 65534


class ToolCase(unittest.TestCase):
    """A test case with its own directory, the tool's working directory."""

    def unprivileged_launcher(self):
        """The programs in front of a command that run it as an ordinary
        user, for whom file modes count: as root through setpriv (skipping
        the case when that user cannot reach the tool), otherwise none."""
        if os.geteuid() != 0:
            return []
        if not have("setpriv"):
            self.skipTest("setpriv is missing, and root reads files whatever their modes")
        launcher = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        probe = subprocess.run(launcher + ["test", "-x", os.path.dirname(self.dir), "-a", "-x", TOLVANE])
        if probe.returncode != 0:
            self.skipTest("user %d cannot reach %s or the tool; unprivileged cases skipped" % (NOBODY, self.dir))
        return launcher

    maxDiff = None

    def need_fault_injection(self):
        """Skips the case, saying why, where libfiu cannot fail the tool's
        calls (why_no_fault_injection)."""
        why = why_no_fault_injection()
        if why:
            self.skipTest(why)

    def assert_reason(self, r, err, *facts):
        """The run |r| wrote exactly one reason line that holds every text in
        |facts|, and apart from it exactly |err| on standard error."""
        lines = r.err.splitlines(keepends=True)
        holding = [line for line in lines if line.startswith(REASON_PREFIXES) and all(f in line for f in facts)]
        self.assertEqual(len(holding), 1, "no single reason line holds %r:\n%s" % (facts, r.err))
        lines.remove(holding[0])
        self.assertEqual("".join(lines), err)
        return holding[0]

    def setUp(self):
        if not TOLVANE:
            self.skipTest("TOLVANE_BINARY is not set")
        if not LIBFAKETIME:
            self.fail("libfaketime is missing: install Debian's faketime package")
        self.dir = tempfile.mkdtemp(prefix="tolvane-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # Stand-in programs and their settings, which files() leaves out.
        self.standin_files = set()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data, mode=None):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(full, mode)
        return full

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def empty_dir(self):
        """Removes everything below the directory, for the next subtest;
        symbolic links are removed, not followed."""
        for name in os.listdir(self.dir):
            full = self.path(name)
            if os.path.isdir(full) and not os.path.islink(full):
                shutil.rmtree(full)
            else:
                os.remove(full)
        self.standin_files = set()

    def files(self):
        """Every file below the directory, by relative path."""
        found = set()
        for root, _, names in os.walk(self.dir):
            for name in names:
                found.add(os.path.relpath(os.path.join(root, name), self.dir))
        return found - self.standin_files

    def one_week(self, diff_in_archive=False, lower_case=False):
        """The files of one week: the old list of one week before FRIDAY and
        the difference file of FRIDAY, plain or only inside a stand-in
        archive whose stored copy is stored.diff; in lower case when asked.
        Sets and returns self.lists; self.diffs holds the difference file."""
        old_day, new_day = friday_days(FRIDAY, 1)
        self.lists, self.diffs = week_chain([old_day, new_day])
        name = str.lower if lower_case else str
        self.write(name("NODELIST.%03d" % old_day), self.lists[0])
        if diff_in_archive:
            self.write(name(archive_name("NODEDIFF.%03d" % new_day)), b"stand-in archive")
            self.write("stored.diff", self.diffs[0])
        else:
            self.write(name("NODEDIFF.%03d" % new_day), self.diffs[0])
        return self.lists

    def script(self, name, body):
        """An executable shell script, such as a stand-in archiver."""
        if WINDOWS:
            self.skipTest("POSIX only: a shell script as a program")
        return self.write(name, ("#!/bin/sh\n" + body).encode(), 0o755)

    def standin(self, name, settings):
        """A copy of the Windows stand-in program under |name|, with ".exe"
        added to a name without extension, and its |settings| (pairs)."""
        if not STANDIN:
            self.skipTest("TOLVANE_STANDIN is not set")
        program = name if "." in os.path.basename(name) else name + ".exe"
        full = self.path(program)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        shutil.copyfile(STANDIN, full)
        self.write(program + ".cfg", "".join("%s %s\n" % setting for setting in settings).encode())
        self.standin_files |= {program, program + ".cfg"}
        return full

    def logging_archiver(self, name, action="", status=0):
        """A stand-in archiver that logs its arguments, one per line, to
        NAME.log, does |action| and ends with |status|. On Windows its
        arguments are the words of its command line, and |action| must have
        a Windows form (windows_action)."""
        if WINDOWS:
            settings = [("log", name.replace("/", "_") + ".log"), ("status", str(status))]
            if action:
                translated = windows_action(action)
                if translated is None:
                    self.skipTest("POSIX only: the stand-in action %r" % action)
                settings += translated
            return self.standin(name, settings)
        log = self.path(name.replace("/", "_") + ".log")
        body = ('printf "%%s\\n" "$#" >> %s\nfor a in "$@"; do printf "[%%s]\\n" "$a" >> %s; done\n%s\nexit %d\n'
                % (shlex.quote(log), shlex.quote(log), action, status))
        return self.script(name, body)

    def log_of(self, name):
        log = self.path(name.replace("/", "_") + ".log")
        if not os.path.exists(log):
            return None
        with open(log) as f:
            return f.read()

    def tool_env(self, when, zone="UTC0", path=None, env_extra=None):
        """The environment of a run at local time |when| ("YYYY-MM-DD
        hh:mm:ss") in |zone|, with the program search |path|."""
        env = dict(os.environ)
        env["TZ"] = zone
        env["PATH"] = path if path is not None else "/usr/bin:/bin"
        if WINDOWS:
            # Wine puts WINEPATH in front of the Windows PATH of its prefix.
            env["PATH"] = os.environ.get("PATH", "/usr/bin:/bin")
            env.pop("WINEPATH", None)
            if path is not None:
                env["WINEPATH"] = windows_path(path, self.dir)
            env["NO_FAKE_STAT"] = "1"
        # The clock starts at |when|, local time in |zone|, and runs on.
        env["LD_PRELOAD"] = LIBFAKETIME or ""
        env["FAKETIME"] = "@" + when
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0:" + env.get("ASAN_OPTIONS", "")
        if env_extra:
            env.update(env_extra)
        return env

    def run_tool(self, args, when, zone="UTC0", path=None, file_limit=None, env_extra=None, launcher=None):
        """Runs the tool at local time |when| ("YYYY-MM-DD hh:mm:ss"), with
        the program list |launcher| (such as valgrind and its options), when
        given, in front of the command."""
        env = self.tool_env(when, zone, path, env_extra)

        def limits():
            if file_limit is not None:
                # The signal as a shell leaves it: a tool that does not see to
                # it is killed by the write that passes the limit. A Windows
                # program knows no such signal; the emulator that runs it does,
                # and is spared it.
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN if WINDOWS else signal.SIG_DFL)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))

        command = list(launcher or []) + LAUNCHER + [TOLVANE] + list(args)
        done = subprocess.run(command, cwd=self.dir, env=env, capture_output=True, timeout=120,
                              preexec_fn=limits)
        return tool_result(done.returncode, done.stdout, done.stderr)

    def start_tool(self, args, when, path=None):
        """Starts the tool as run_tool runs it, without waiting; finish_tool
        waits for it. The run is killed when the case ends."""
        command = LAUNCHER + [TOLVANE] + list(args)
        started = subprocess.Popen(command, cwd=self.dir, env=self.tool_env(when, path=path),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def stop():
            if started.poll() is None:
                started.kill()
            started.communicate()
        self.addCleanup(stop)
        return started

    @staticmethod
    def finish_tool(started, timeout=60):
        """Waits at most |timeout| seconds for a run from start_tool."""
        stdout, stderr = started.communicate(timeout=timeout)
        return tool_result(started.returncode, stdout, stderr)


def tool_result(status, stdout, stderr):
    """The Result of a run with |status| that wrote the bytes |stdout| and
    |stderr|."""
    # The clock library reports on standard error when a process started
    # under wine cannot open the shared clock of the one that started it
    # (it has ended); the fake time itself still holds, and its notices
    # are not the tool's output.
    raw_err = b"".join(line for line in stderr.splitlines(keepends=True)
                       if not line.startswith(b"libfaketime: "))
    out, err = stdout.decode("latin-1"), raw_err.decode("latin-1")
    if WINDOWS:
        out, err = out.replace("\r\n", "\n"), err.replace("\r\n", "\n")
    return Result(status, out, err, stdout, raw_err)


def friday_days(last_friday, weeks):
    """Day numbers of the Fridays |weeks| .. 0 weeks before |last_friday|."""
    return [day_of(last_friday - datetime.timedelta(weeks=w)) for w in range(weeks, -1, -1)]


def have(program):
    return shutil.which(program) is not None


def week_chain(days, lines=None):
    """Lists for each day number in |days| and the difference files between
    them. Each week changes the first line and one body line. Returns
    (lists, diffs) with diffs[i] turning lists[i] into lists[i + 1]; lists
    are as published, ending with byte 26."""
    body = list(lines or [b"Zone,1,North_America,Somewhere_USA,Some_Sysop,1-555-555-1212,9600,CM",
                          b"Host,100,Test_Net,Testville_OH,Net_Coord,-Unpublished-,9600,MO",
                          b",1,First_Node,Testville_OH,A_Sysop,1-555-000-0001,9600,XA",
                          b",2,Second_Node,Testville_OH,B_Sysop,1-555-000-0002,9600,XA",
                          b",3,Third_Node,Testville_OH,C_Sysop,1-555-000-0003,9600,XA"])
    lists, diffs = [], []
    for n, day in enumerate(days):
        if n > 0:
            body = list(body)
            where = 1 + n % (len(body) - 1)
            body[where] = body[where] + b",W%d" % n
        title = b";A Test Nodelist for day %03d" % day
        lists.append(make_list(title, body) + b"\x1a")
        if n > 0:
            old_body = body_lines(lists[n - 1])
            commands = []
            copied = 0
            for i, (a, b) in enumerate(zip(old_body, body)):
                if a != b:
                    if i > copied:
                        commands.append(b"C%d" % (i - copied))
                    commands += [b"D1", b"A1", b]
                    copied = i + 1
            if copied < len(body):
                commands.append(b"C%d" % (len(body) - copied))
            diffs.append(make_diff(lists[n - 1], first_line(lists[n]), commands))
    return lists, diffs


# The cron script of doc/examples.
CRON_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "doc", "examples",
                           "nodelist-update")


def stamped(text):
    """|text| with the seconds of the cron script's time stamps as 00: the
    clock runs on from the time it was set to."""
    return re.sub(r"^(=== \d{4}-\d\d-\d\d \d\d:\d\d):\d\d", r"\1:00", text, flags=re.M)


class CronCase(ToolCase):
    """Runs the example cron script as cron would: in the sysop's home, with
    the lists in a directory of their own (self.lists)."""

    def setUp(self):
        super().setUp()
        if WINDOWS:
            self.skipTest("POSIX only: a shell script for cron")
        self.lists = self.path("lists")
        self.home = self.path("home")
        os.makedirs(self.lists, exist_ok=True)
        os.makedirs(self.home)
        self.log = os.path.join(self.home, ".local", "state", "tolvane", "update.log")

    def script_env(self, when, args=None, path="/usr/bin:/bin"):
        """The environment of a run of the script at |when| ("YYYY-MM-DD
        hh:mm")."""
        env = {"HOME": self.home, "PATH": path, "TZ": "UTC0", "NODELIST_DIR": self.lists,
               "TOLVANE": TOLVANE, "LD_PRELOAD": LIBFAKETIME, "FAKETIME": "@%s:00" % when,
               # A sanitizer build runs with the clock library loaded before it.
               "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")}
        if args is not None:
            env["TOLVANE_ARGS"] = args
        return env

    def run_script(self, when, args=None, path="/usr/bin:/bin", env_extra=None, launcher=None):
        """Runs the script at local time |when| ("YYYY-MM-DD hh:mm"), with the
        default switches unless |args| is given, through the programs
        |launcher| when given. Returns (status, what it printed with the
        seconds of its time stamps as 00). The script never writes on its
        own standard error."""
        env = self.script_env(when, args, path)
        env.update(env_extra or {})
        done = subprocess.run(list(launcher or []) + ["/bin/sh", CRON_SCRIPT], cwd=self.home, env=env,
                              capture_output=True, timeout=120)
        self.assertEqual(done.stderr, b"")
        return done.returncode, stamped(done.stdout.decode("latin-1"))

    def read_log(self):
        with open(self.log, "rb") as f:
            return stamped(f.read().decode("latin-1"))

    def entry(self, when, status, lines, args="/ARCHIVE /BRIDGE /CLEAN"):
        """The log's entry of one run."""
        return ("=== %s:00 +0000 %s %s in %s\n" % (when, TOLVANE, args, self.lists) + BANNER + lines
                + "=== exit status %d\n" % status)

    def assert_mail(self, printed, entry=None, *words):
        """|printed| is a mail: a headline that holds every text in |words|
        (case aside), where the log is, and the run's |entry| (when given)."""
        advice, found, rest = printed.partition("(the log is %s)\n\n" % self.log)
        self.assertTrue(found and advice, printed)
        for word in words:
            self.assertIn(word.lower(), advice.lower().replace("\n", " "), printed)
        if entry is not None:
            self.assertEqual(rest, entry)
