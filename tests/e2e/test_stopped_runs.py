"""Nothing half-made is ever taken for a file: runs and the companion stopped
at any moment, a drop-box directory, a flock(1) wrapper, a disk too full for
the archive, the permissions of what the run makes, and the flush to disk
before anything is deleted."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import (FRIDAY, LAUNCHER, SAMPLE, TOLVANE, UNFINISHED, WHEN, ToolCase, archive_name, friday_days,
                     posix_only)

ARCHIVER = os.environ.get("TOLVANE_ARCHIVER", "")
OLD_DAY, NEW_DAY = friday_days(FRIDAY, 1)
OLD_LIST = "NODELIST.%03d" % OLD_DAY
NEW_LIST = "NODELIST.%03d" % NEW_DAY
DIFF = "NODEDIFF.%03d" % NEW_DAY
NEW_ARCHIVE = archive_name(NEW_LIST)
# How long a case waits for a run to reach the moment it is stopped at.
WAIT = 60.0
BUSY = "ABORT -- Another run is busy in the new list's directory; try again later\n"
NOBODY = 65534


def temporaries(directory):
    """The names of the tool's temporaries in |directory|, and below."""
    found = []
    for root, dirs, files in os.walk(directory):
        found += [os.path.join(root, n) for n in dirs + files if n.startswith(".tolvane-")]
    return found


def growing_temporary(directory):
    """A temporary file below |directory|, or a file in a temporary folder,
    that already holds some bytes, or None. The folder's marker is no
    temporary: it holds its text before the file is there."""
    for root, _, files in os.walk(directory):
        in_folder = ".tolvane-" in root[len(directory):]
        for name in files:
            path = os.path.join(root, name)
            marker = in_folder and name == ".tolvane"
            if (in_folder or name.startswith(".tolvane-")) and not marker and os.path.getsize(path) > 0:
                return path
    return None


@posix_only("signals, process groups, modes and mounts are POSIX matters")
class StoppedRuns(ToolCase):
    def sample(self, size, directory=None):
        """A one-week sample set of a list of about |size| bytes; returns the
        expected new list."""
        if not SAMPLE:
            self.skipTest("TOLVANE_SAMPLE is not set")
        out = directory or self.dir
        subprocess.run([SAMPLE, "--out", out, "--friday", FRIDAY.isoformat(), "--weeks", "1", "--size", str(size),
                        "--seed", "24"], check=True, capture_output=True)
        with open(os.path.join(out, "expected", NEW_LIST), "rb") as f:
            expected = f.read()
        shutil.rmtree(os.path.join(out, "expected"))
        return expected

    def need(self, program):
        if shutil.which(program, path="/usr/bin:/bin") is None:
            self.skipTest("%s is not installed" % program)

    def companion_path(self):
        if not ARCHIVER:
            self.skipTest("TOLVANE_ARCHIVER is not set")
        return os.path.dirname(ARCHIVER) + ":/usr/bin:/bin"

    def start(self, command, env):
        """Starts |command| in the case's directory in a process group of its
        own, which is killed when the case ends."""
        started = subprocess.Popen(command, cwd=self.dir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)

        def stop():
            try:
                os.killpg(started.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            started.communicate()
        self.addCleanup(stop)
        return started

    def stop_when_writing(self, started, sig, whole_group, where=None):
        """Sends |sig| to |started| (or its whole group) once a temporary
        below |where| holds some bytes, then waits for it and for anything
        left of its group to end."""
        deadline = time.monotonic() + WAIT
        while growing_temporary(where or self.dir) is None:
            if started.poll() is not None:
                self.fail("the run ended before it could be stopped: %r" % (started.communicate(),))
            if time.monotonic() > deadline:
                self.fail("no temporary was written within %d seconds" % WAIT)
            time.sleep(0.005)
        if whole_group:
            os.killpg(started.pid, sig)
        else:
            os.kill(started.pid, sig)
        started.communicate(timeout=WAIT)
        # What the stopped run had started (an archiver that was not hit)
        # is gone too before the next run, as after a power cut.
        try:
            os.killpg(started.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return started.returncode

    def assert_rerun_is_whole(self, expected, args=(), path="/usr/bin:/bin"):
        r = self.run_tool(list(args), WHEN, path=path)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read(NEW_LIST), expected)
        self.assertEqual(temporaries(self.dir), [])
        # The stopped run's empty lock file is not the rerun's to remove:
        # it was there before the rerun, which locked it where it stood.
        if self.exists("TOLVANE.LCK"):
            self.assertEqual(self.read("TOLVANE.LCK"), b"")

    def test_stopped_while_arc_extracts(self):
        """Ctrl-C to the process group, SIGTERM and SIGKILL while arc
        extracts a large old list: nothing stands under the list's name
        afterwards, and the next run makes the exact list."""
        self.need("arc")
        for sig, whole_group in ((signal.SIGINT, True), (signal.SIGTERM, False), (signal.SIGKILL, False)):
            with self.subTest(signal=sig.name, group=whole_group):
                self.empty_dir()
                expected = self.sample(30_000_000)
                subprocess.run(["arc", "a", archive_name(OLD_LIST), OLD_LIST], cwd=self.dir, check=True,
                               capture_output=True)
                os.remove(self.path(OLD_LIST))
                started = self.start(LAUNCHER + [TOLVANE], self.tool_env(WHEN, path="/usr/bin:/bin"))
                self.stop_when_writing(started, sig, whole_group)
                self.assertFalse(self.exists(OLD_LIST))
                self.assertFalse(self.exists(NEW_LIST))
                self.assert_rerun_is_whole(expected)

    def zipped_old_list(self, size):
        """A sample set whose old list comes only as a ZIP archive."""
        self.need("zip")
        expected = self.sample(size)
        subprocess.run(["zip", "-q", archive_name(OLD_LIST, "Z"), OLD_LIST], cwd=self.dir, check=True)
        os.remove(self.path(OLD_LIST))
        return expected

    def test_companion_stopped_each_way(self):
        """A caught SIGTERM, SIGINT or SIGHUP removes the companion's
        temporary and ends it by that signal; after SIGKILL, or Ctrl-C to the
        tool that runs it, the next run removes what was left."""
        self.need("unzip")
        path = self.companion_path()
        pk = "/PK=tolvane-archiver,tolvane-archiver"
        expected = self.zipped_old_list(30_000_000)
        env = self.tool_env(WHEN, path=path)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                started = self.start([ARCHIVER, "/r", archive_name(OLD_LIST), "", OLD_LIST], env)
                status = self.stop_when_writing(started, sig, False)
                self.assertEqual(status, -sig)
                self.assertFalse(self.exists(OLD_LIST))
                if sig != signal.SIGKILL:
                    self.assertEqual(temporaries(self.dir), [])
        self.assertNotEqual(temporaries(self.dir), [])
        self.assert_rerun_is_whole(expected, [pk], path)
        for name in (NEW_LIST, OLD_LIST):
            os.remove(self.path(name))
        with self.subTest(signal="SIGINT to the tool's group"):
            started = self.start(LAUNCHER + [TOLVANE, pk], env)
            self.stop_when_writing(started, signal.SIGINT, True)
            self.assertFalse(self.exists(OLD_LIST))
            self.assert_rerun_is_whole(expected, [pk], path)

    def test_drop_box_directory_and_overlapping_runs(self):
        """A new-list directory that may be written and entered but not
        listed (mode 0300), run by a user who is not root: a second run that
        starts while the first one extracts ends with status 4, and the first
        one makes the exact list."""
        self.need("setpriv")
        os.chmod(self.dir, 0o755)
        inputs = self.path("in")
        os.mkdir(inputs)
        expected = self.sample(200_000, inputs)
        os.rename(os.path.join(inputs, DIFF), os.path.join(inputs, archive_name(DIFF) + ".stored"))
        self.write("in/" + archive_name(DIFF), b"stand-in archive")
        box = self.path("box")
        os.mkdir(box)
        args = ["/OLD=IN\\", "/EDIT=IN\\", "/NEW=BOX\\"]
        second = self.path("in/second")
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        # The unpacker, run by the first run, starts the second one.
        self.script("arc", '[ "$1" = ew ] || exit 2\n%s %s >%s 2>&1; echo $? >>%s\ncp "$2.stored" "$3"\n'
                    % (" ".join(LAUNCHER + [TOLVANE]), " ".join("'%s'" % a for a in args), second, second))
        for d in (inputs, box):
            for root, _, files in os.walk(d):
                os.chown(root, NOBODY, NOBODY)
                for f in files:
                    os.chown(os.path.join(root, f), NOBODY, NOBODY)
        os.chmod(box, 0o300)
        # The clock library is loaded only once the user is changed, so that
        # it keeps no shared state that root made.
        env = self.tool_env(WHEN, path=self.dir + ":/usr/bin:/bin")
        preload = "LD_PRELOAD=" + env.pop("LD_PRELOAD")
        done = subprocess.run(as_nobody + ["env", preload] + LAUNCHER + [TOLVANE] + args, cwd=self.dir, env=env,
                              capture_output=True, timeout=WAIT)
        self.assertEqual(done.returncode, 0, done)
        with open(second) as f:
            second_run = f.read()
        self.assertTrue(second_run.endswith(BUSY + "\n4\n"), second_run)
        self.assertEqual(self.read("box/" + NEW_LIST), expected)
        self.assertEqual(sorted(os.listdir(box)), [NEW_LIST])
        self.assertEqual(os.stat(self.path("box/" + NEW_LIST)).st_uid, NOBODY)

    def test_flock_wrapper_on_the_directory(self):
        """flock(1) on the list directory, exclusive or shared, around a run."""
        self.need("flock")
        expected = self.sample(100_000)
        for option in ([], ["-s"]):
            with self.subTest(flock=option):
                if self.exists(NEW_LIST):
                    os.remove(self.path(NEW_LIST))
                done = subprocess.run(["flock"] + option + [self.dir] + LAUNCHER + [TOLVANE], cwd=self.dir,
                                      env=self.tool_env(WHEN), capture_output=True, timeout=WAIT)
                self.assertEqual(done.returncode, 0, done)
                self.assertEqual(self.read(NEW_LIST), expected)

    def mount_small(self, size):
        """A tmpfs of |size| bytes at small/; skipped where mounting is not
        permitted."""
        small = self.path("small")
        os.mkdir(small)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", small], capture_output=True)
        if done.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: %s" % done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", small], capture_output=True)
        return small

    def test_packing_into_a_full_disk(self):
        """Room for the list but not for its archive: the failed pack says
        why, leaves no archive and the earlier one of that name untouched,
        the list stays whole, and /CLEAN keeps the inputs."""
        self.need("arc")
        cases = [("arc", [], "/usr/bin:/bin")]
        if ARCHIVER:
            cases.append(("the companion", ["/PK=tolvane-archiver,tolvane-archiver"], self.companion_path()))
        expected = self.sample(4_000_000)
        small = self.mount_small(len(expected) + len(expected) // 8)
        self.write("tiny.txt", b"an earlier archive's member\r\n")
        subprocess.run(["arc", "a", os.path.join(small, NEW_ARCHIVE), "tiny.txt"], cwd=self.dir, check=True,
                       capture_output=True)
        earlier = self.read("small/" + NEW_ARCHIVE)
        inputs = {name: self.read(name) for name in (OLD_LIST, DIFF)}
        for packer, args, path in cases:
            with self.subTest(packer=packer):
                if self.exists("small/" + NEW_LIST):
                    os.remove(self.path("small/" + NEW_LIST))
                r = self.run_tool(args + ["/NEW=SMALL\\", "/ARCHIVE", "/CLEAN"], WHEN, path=path)
                self.assertEqual(r.status, 0, r)
                self.assertIn("Creating archive: SMALL\\%s\n" % NEW_ARCHIVE, r.out)
                self.assertTrue(r.out.endswith("Error creating archive -- Processing continues\n"), r)
                self.assertIn("tolvane: SMALL\\%s not made: " % NEW_ARCHIVE, r.err)
                self.assertIn("tolvane: the inputs are kept: the archive was not made\n", r.err)
                self.assertNotIn("Deleting:", r.out)
                self.assertEqual(self.read("small/" + NEW_LIST), expected)
                self.assertEqual(self.read("small/" + NEW_ARCHIVE), earlier)
                self.assertEqual(sorted(os.listdir(small)), sorted([NEW_ARCHIVE, NEW_LIST]))
                for name, data in inputs.items():
                    self.assertEqual(self.read(name), data)

    def test_modes_follow_the_umask(self):
        """The new list, the extracted file and the archive get 0666 less the
        umask, however privately the archiver wrote them."""
        expected = self.sample(50_000)
        os.rename(self.path(DIFF), self.path(archive_name(DIFF) + ".stored"))
        self.write(archive_name(DIFF), b"stand-in archive")
        self.script("arc", 'umask 077\ncase "$1" in\new) cp "$2.stored" "$3" ;;\naw) cat "$3" > "$2" ;;\n'
                    '*) exit 2 ;;\nesac\n')
        for mask in (0o002, 0o022):
            with self.subTest(umask=oct(mask)):
                for name in (NEW_LIST, NEW_ARCHIVE, DIFF):
                    if self.exists(name):
                        os.remove(self.path(name))
                done = subprocess.run(LAUNCHER + [TOLVANE, "/ARCHIVE"], cwd=self.dir,
                                      env=self.tool_env(WHEN, path=self.dir + ":/usr/bin:/bin"), capture_output=True,
                                      timeout=WAIT, preexec_fn=lambda: os.umask(mask))
                self.assertEqual(done.returncode, 0, done)
                self.assertEqual(self.read(NEW_LIST), expected)
                for name in (NEW_LIST, DIFF, NEW_ARCHIVE):
                    self.assertEqual(os.stat(self.path(name)).st_mode & 0o777, 0o666 & ~mask, name)

    def test_flushed_to_disk_before_anything_is_deleted(self):
        """Under /CLEAN the new list, the archive and their directory reach
        the disk before the first input is deleted, so that a power cut
        never leaves the inputs gone and the list cut short. A run that
        deletes nothing flushes nothing: its inputs stay to make the list
        again."""
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (scripts/deps.sh installs it)")
        self.sample(50_000)
        self.script("arc", '[ "$1" = aw ] && cat "$3" > "$2"\n')
        traced = ("fsync", "fdatasync", "syncfs", "unlink", "unlinkat", "rename", "renameat", "renameat2")
        for args, deletes in (([], False), (["/ARCHIVE", "/CLEAN"], True)):
            with self.subTest(args=args):
                trace = self.path("trace")
                env = self.tool_env(WHEN, path=self.dir + ":/usr/bin:/bin")
                # The leak check of a sanitizer build cannot work under a tracer.
                env["ASAN_OPTIONS"] += ":detect_leaks=0"
                done = subprocess.run(["strace", "-o", trace, "-e", "trace=" + ",".join(traced)]
                                      + LAUNCHER + [TOLVANE] + args, cwd=self.dir, env=env, capture_output=True,
                                      timeout=WAIT)
                self.assertEqual(done.returncode, 0, done)
                with open(trace) as f:
                    calls = [line for line in f if line.split("(")[0] in traced]
                os.remove(trace)
                flushes = [i for i, line in enumerate(calls) if "sync" in line.split("(")[0]]
                deletions = [i for i, line in enumerate(calls)
                             if line.startswith("unlink") and ('"%s"' % OLD_LIST in line or '"%s"' % DIFF in line)]
                named = [i for i, line in enumerate(calls)
                         if line.startswith("rename") and '"%s"' % UNFINISHED in line and '"%s"' % NEW_LIST in line]
                self.assertEqual(len(named), 1, calls)
                if deletes:
                    self.assertEqual(len(deletions), 2, calls)
                    # The list, the archive, and the directory of both.
                    self.assertGreaterEqual(len([i for i in flushes if named[0] < i < deletions[0]]), 3, calls)
                else:
                    self.assertEqual((flushes, deletions), ([], []), calls)


if __name__ == "__main__":
    unittest.main()
