"""Networks that publish ZIP archives (".Znn"): /ZIP alone makes the
companion the unpacker and packer, names every archive with Z, and /KILL
and /CLEAN delete the archives the run used.

The real sets of ../shared/data/real are put into ZIP archives here, in
upper and in lower case, next to the network's own published archive. On
Windows the companion reads them through the stand-in unzip of
test_companion; packing needs zip.exe and is skipped there.
"""

import datetime
import os
import shutil
import stat
import subprocess
import unittest
import zipfile

from harness import (BANNER, FRIDAY, SHARED_DATA, TEMPORARY, WHEN, WINDOWS, archive_name, argument_log, body_lines,
                     first_line, friday_days, have, make_list, noon, posix_only, reason_lines, same_temporary,
                     week_chain, windows_path)
from test_companion import ARCHIVER, LEAD, CompanionCase

REAL = os.path.join(SHARED_DATA, "real")
DAYS = friday_days(FRIDAY, 2)

# The real weekly sets: folder, old list, difference file, the Friday of the new list.
WEEKLY = [("weekly-2021-239", "NODELIST.232", "NODEDIFF.239", datetime.date(2021, 8, 27)),
          ("weekly-2025-360", "NODELIST.353", "NODEDIFF.360", datetime.date(2025, 12, 26)),
          ("weekly-2026-135", "NODELIST.128", "NODEDIFF.135", datetime.date(2026, 5, 15))]


def real_file(*parts):
    with open(os.path.join(REAL, *parts), "rb") as f:
        return f.read()


class ZipCase(CompanionCase):
    def run_zip(self, args, when=WHEN, path_first=None):
        """Runs the tool with /ZIP and |args|, the companion found along PATH
        as a sysop's cron job finds it (after the directory |path_first|)."""
        path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
        if path_first:
            path = path_first + ":" + path
        extra = {"WINEPATH": windows_path(path, self.dir) + ";" + self.standin_path()} if WINDOWS else None
        return self.run_tool(["/ZIP"] + list(args), when, path=path, env_extra=extra)

    def need_real(self, *parts):
        if not os.path.exists(os.path.join(REAL, *parts)):
            self.skipTest("no real data at %s" % os.path.join(REAL, *parts))

    def zip_file(self, name, data, case=str):
        """Puts |data| into the ZIP archive of |name|, both in |case|, as the
        archive's only member; the file itself is not written."""
        self.zip(case(archive_name(name, "Z")), [(case(name), data)])
        return case(archive_name(name, "Z"))


class RealSets(ZipCase):
    def test_every_input_only_inside_zip_archives(self):
        """/ZIP /CLEAN gives the published list and deletes the files it
        extracted and exactly the archives it used; an older week's archive
        stays."""
        self.need_real()
        for folder, old, diff, friday in WEEKLY:
            for case in (str.upper, str.lower):
                with self.subTest(folder=folder, case=case.__name__):
                    self.need_real(folder)
                    self.empty_dir()
                    self.zip_file(old, real_file(folder, old), case)
                    self.zip_file(diff, real_file(folder, diff), case)
                    kept = self.zip_file("NODELIST.%03d" % (int(old[-3:]) - 7), b"an older list\r\n", case)
                    r = self.run_zip(["/CLEAN"], noon(friday))
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(r.err, BANNER)
                    new = "NODELIST." + diff[-3:]
                    self.assertEqual(self.read(new), real_file(folder, "expected", new))
                    self.assertEqual(r.out, "Old nodelist: %s is 1 week old\n"
                                            "Applying edit file: %s\n"
                                            "Writing new nodelist: %s\n"
                                            "Deleting: %s\nDeleting: %s\nDeleting: %s\nDeleting: %s\n"
                                     % (old, diff, new, diff, archive_name(diff, "Z"), old, archive_name(old, "Z")))
                    self.assertEqual(self.files(), {new, kept})

    def test_published_zip_archive_with_kill(self):
        """The network's own archive: /KILL deletes only what was extracted."""
        self.need_real("zip-archive", "tqwnet.z28")
        shutil.copy(os.path.join(REAL, "zip-archive", "tqwnet.z28"), self.path("tqwnet.z28"))
        os.chmod(self.path("tqwnet.z28"), 0o644)
        if WINDOWS:
            self.zip("tqwnet.z28", [("tqwnet.128", real_file("weekly-2026-135", "NODELIST.128"))])
        diff = self.zip_file("NODEDIFF.135", real_file("weekly-2026-135", "NODEDIFF.135"))
        r = self.run_zip(["/OLD=TQWNET.", "/KILL"], "2026-05-15 09:00:00")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("TQWNET.135"), real_file("weekly-2026-135", "expected", "NODELIST.135"))
        self.assertIn("Deleting: NODEDIFF.135\nDeleting: TQWNET.128\n", r.out)
        self.assertEqual(self.files(), {"tqwnet.z28", diff, "TQWNET.135"})

    def test_bridged_chain_from_zip_archives(self):
        """/ZIP under /BRIDGE: two gaps, every file inside its archive."""
        folder = os.path.join("bridging", "chain-2026-065")
        self.need_real(folder)
        for name in ("NODELIST.030", "NODEDIFF.051", "NODEDIFF.065"):
            self.zip_file(name, real_file(folder, name), str.lower)
        r = self.run_zip(["/BRIDGE", "/CLEAN"], noon(datetime.date(2026, 3, 6)))
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.read("NODELIST.065"), real_file(folder, "expected", "NODELIST.065"))
        self.assertIn("Bridging days without a difference file: 037, 044\nApplying edit file: NODEDIFF.051\n", r.out)
        self.assertIn("Deleting: NODEDIFF.Z65\n", r.out)
        self.assertEqual(self.files(), {"NODELIST.065"})


class Switches(ZipCase):
    def test_zip_alone_does_not_pack(self):
        lists, diffs = week_chain(DAYS[1:])
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        self.zip_file("NODEDIFF.%03d" % DAYS[2], diffs[0])
        r = self.run_zip([])
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Creating archive", r.out)
        self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], archive_name("NODEDIFF.%03d" % DAYS[2], "Z"),
                                        "NODEDIFF.%03d" % DAYS[2], "NODELIST.%03d" % DAYS[2]})

    def test_pk_names_other_programs(self):
        """A program that /PK names takes the companion's place; the archive
        names keep their Z."""
        self.one_week()
        old_day, new_day = friday_days(FRIDAY, 1)
        diff = "NODEDIFF.%03d" % new_day
        os.remove(self.path(diff))
        self.write(archive_name(diff, "Z"), b"stand-in archive")
        self.write("stored.diff", self.diffs[0])
        # Both work in the tool's temporary folder, which stands in their
        # arguments for the directory.
        self.logging_archiver("myunzip", action='cp stored.diff "$3/$4"')
        self.logging_archiver("mypack", action='echo packed > "$2"')
        for args in (["/PK=myunzip,mypack"], ["/X=myunzip,mypack"]):
            with self.subTest(args=args):
                r = self.run_tool(["/ZIP", "/KILL"] + args, WHEN, path=self.dir + ":/usr/bin:/bin")
                self.assertEqual(r.status, 0, r)
                self.assertIn("Creating archive: %s\n" % archive_name("NODELIST.%03d" % new_day, "Z"), r.out)
        self.assertEqual(same_temporary(self.log_of("myunzip")),
                         2 * argument_log("/r", archive_name(diff, "Z"), TEMPORARY, diff))
        self.assertEqual(same_temporary(self.log_of("mypack")),
                         2 * argument_log("oc a", TEMPORARY + "/" + archive_name("NODELIST.%03d" % new_day, "Z"),
                                          "NODELIST.%03d" % new_day))

    def test_pk_naming_only_the_unpacker_leaves_the_companion_packing(self):
        self.one_week(diff_in_archive=True)
        old_day, new_day = friday_days(FRIDAY, 1)
        diff = "NODEDIFF.%03d" % new_day
        os.remove(self.path(archive_name(diff)))
        self.write(archive_name(diff, "Z"), b"stand-in archive")
        self.logging_archiver("myunzip", action='cp stored.diff "$3/$4"')
        r = self.run_tool(["/PK=myunzip", "/ZIP"], WHEN, path=self.dir + ":/usr/bin:/bin")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(same_temporary(self.log_of("myunzip")), argument_log("/r", archive_name(diff, "Z"), TEMPORARY,
                                                                             diff))
        self.assertEqual(self.read("NODELIST.%03d" % new_day), self.lists[1])


@posix_only("packing needs Info-ZIP zip, which Windows lacks unless zip.exe is installed")
class Packing(ZipCase):
    def setUp(self):
        super().setUp()
        if not have("zip"):
            self.fail("Debian's zip is missing: apt-get install zip")

    def test_archive_is_a_zip_archive_holding_the_list(self):
        lists, diffs = week_chain(DAYS[1:])
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[0])
        new = "NODELIST.%03d" % DAYS[2]
        archive = archive_name(new, "Z")
        for umask in (0o022, 0o077, 0o002):
            with self.subTest(umask=oct(umask)):
                for name in (new, archive):
                    if self.exists(name):
                        os.remove(self.path(name))
                old_mask = os.umask(umask)
                try:
                    r = self.run_zip(["/ARCHIVE"])
                finally:
                    os.umask(old_mask)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, BANNER)
                self.assertTrue(r.out.endswith("Creating archive: %s\n" % archive), r)
                tested = subprocess.run(["unzip", "-t", archive], cwd=self.dir, capture_output=True, text=True)
                self.assertEqual(tested.returncode, 0, tested.stdout + tested.stderr)
                with zipfile.ZipFile(self.path(archive)) as z:
                    self.assertEqual(z.namelist(), [new])
                    self.assertEqual(z.read(new), lists[1])
                    self.assertEqual(z.infolist()[0].extra, b"")
                self.assertEqual(stat.S_IMODE(os.stat(self.path(archive)).st_mode), 0o666 & ~umask)
                self.assertEqual(self.files(), {"NODELIST.%03d" % DAYS[1], "NODEDIFF.%03d" % DAYS[2], new, archive})

    def test_the_same_list_packs_to_the_same_bytes(self):
        """Nothing that changes between runs goes into the archive: the same
        list, with the same time, gives the same bytes."""
        self.write("NODELIST.079", real_file("weekly-2026-135", "NODELIST.128") if os.path.isdir(REAL)
                   else week_chain([79])[0][0])
        os.utime(self.path("NODELIST.079"), (1778846400, 1778846400))
        packed = []
        for _ in range(2):
            if self.exists("NODELIST.Z79"):
                os.remove(self.path("NODELIST.Z79"))
            got, out, err = self.run_companion(["oc a", "NODELIST.Z79", "NODELIST.079"])
            self.assertEqual((got, out, err), (0, "", ""))
            packed.append(self.read("NODELIST.Z79"))
        self.assertEqual(packed[0], packed[1])
        self.assertEqual(self.files(), {"NODELIST.079", "NODELIST.Z79"})

    def test_new_list_in_another_directory_is_stored_without_folders(self):
        lists, diffs = week_chain(DAYS[1:])
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[0])
        os.makedirs(self.path("OUT"))
        os.makedirs(self.path("ARC"))
        r = self.run_zip(["/NEW=OUT\\", "/ARCHIVE=ARC\\"])
        self.assertEqual(r.status, 0, r)
        new = "NODELIST.%03d" % DAYS[2]
        with zipfile.ZipFile(self.path("ARC/" + archive_name(new, "Z"))) as z:
            self.assertEqual(z.namelist(), [new])
            self.assertEqual(z.read(new), lists[1])

    def test_option_variables_of_zip_change_nothing(self):
        lists, diffs = week_chain(DAYS[1:])
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[0])
        new = "NODELIST.%03d" % DAYS[2]
        for variable, value in (("ZIPOPT", "-e"), ("ZIP", "-l"), ("ZIPOPT", "-T -TT false")):
            with self.subTest(variable=variable):
                for name in (new, archive_name(new, "Z")):
                    if self.exists(name):
                        os.remove(self.path(name))
                path = os.path.dirname(os.path.abspath(ARCHIVER)) + ":/usr/bin:/bin"
                r = self.run_tool(["/ZIP", "/A"], WHEN, path=path, env_extra={variable: value})
                self.assertEqual((r.status, r.err), (0, BANNER), r)
                with zipfile.ZipFile(self.path(archive_name(new, "Z"))) as z:
                    self.assertEqual(z.read(new), lists[1])

    def test_missing_zip_is_named_and_nothing_is_left(self):
        lists, diffs = week_chain(DAYS[1:])
        self.write("NODELIST.%03d" % DAYS[1], lists[0])
        self.write("NODEDIFF.%03d" % DAYS[2], diffs[0])
        os.makedirs(self.path("bin"))
        os.symlink(os.path.abspath(ARCHIVER), self.path("bin/tolvane-archiver"))
        self.standin_files.add("bin/tolvane-archiver")
        r = self.run_tool(["/ZIP", "/ARCHIVE"], WHEN, path=self.path("bin"))
        self.assertEqual(r.status, 0, r)
        archive = archive_name("NODELIST.%03d" % DAYS[2], "Z")
        self.assertEqual(r.err, BANNER + LEAD + "cannot run zip (looked for along PATH): No such file or directory\n"
                         + "tolvane: %s not made: tolvane-archiver ended with exit code 1\n" % archive)
        self.assertTrue(r.out.endswith("Creating archive: %s\nError creating archive -- Processing continues\n"
                                       % archive_name("NODELIST.%03d" % DAYS[2], "Z")), r)
        self.assertEqual(set(os.listdir(self.dir)) - {"bin"},
                         {"NODELIST.%03d" % DAYS[1], "NODEDIFF.%03d" % DAYS[2], "NODELIST.%03d" % DAYS[2]})



@posix_only("the archives are made with Debian's arc and zip, and their times set here")
class ReissuedList(ZipCase):
    """Under /BRIDGE a newer archive of the newest Friday's list, standing
    beside that list, is looked into: another edition of the list with a
    good checksum replaces it, one with a bad checksum is named and left."""

    NAME = "NODELIST.%03d" % DAYS[2]
    UP_TO_DATE = "tolvane: %s is already the list of the newest Friday" % NAME
    TAKEN = "with a good checksum: it replaced the list in place"
    NOT_TAKEN = "with a bad checksum: it was not taken, the list in place stays"

    def setUp(self):
        super().setUp()
        self.in_place = week_chain(DAYS)[0][2]
        title = first_line(self.in_place)[:-len(b" : 00000\r\n")]
        body = body_lines(self.in_place) + [b",9,Added_Node,Testville_OH,D_Sysop,1-555-000-0009,9600,XA"]
        self.edition = make_list(title, body) + b"\x1a"
        self.bad_edition = make_list(title, body, crc=1) + b"\x1a"

    def archive(self, kind, member):
        """The archive of the list's day, of |kind| ("arc" or "zip"),
        holding |member| under the list's name. Returns its name."""
        if kind == "zip":
            return self.zip_file(self.NAME, member)
        if not have("arc"):
            self.skipTest("Debian's arc is not installed")
        self.write("pack/" + self.NAME, member)
        archive = archive_name(self.NAME)
        done = subprocess.run(["arc", "a", "../" + archive, self.NAME], cwd=self.path("pack"), capture_output=True)
        self.assertEqual(done.returncode, 0, done)
        shutil.rmtree(self.path("pack"))
        return archive

    def lay_out(self, kind, member, newer):
        """The list in place and its archive holding |member|, written an
        hour after the list when |newer|, else an hour before it."""
        self.empty_dir()
        self.write(self.NAME, self.in_place)
        archive = self.archive(kind, member)
        written = os.stat(self.path(self.NAME)).st_mtime
        os.utime(self.path(archive), (written, written + (3600 if newer else -3600)))
        return archive

    def run_kind(self, kind, args):
        """Runs the tool on the archives of |kind|; arc's own line for the
        file it extracts is left out of the output."""
        if kind == "zip":
            return self.run_zip(args)
        r = self.run_tool(args, WHEN, path="/usr/bin:/bin")
        r.out = "".join(line for line in r.out.splitlines(True) if not line.startswith("Extracting file: "))
        return r

    def test_another_edition_with_a_good_checksum_is_taken(self):
        for kind in ("arc", "zip"):
            with self.subTest(kind=kind):
                archive = self.lay_out(kind, self.edition, newer=True)
                r = self.run_kind(kind, ["/BRIDGE", "/CLEAN"])
                self.assertEqual(r.status, 0, r)
                self.assertEqual(self.read(self.NAME), self.edition)
                self.assertEqual(r.out, "Re-issued nodelist: %s\n" % self.NAME)
                self.assert_reason(r, BANNER, "tolvane: %s is newer than %s" % (archive, self.NAME), self.TAKEN)
                # The archive stays, and no temporary folder is left.
                self.assertEqual(self.files(), {self.NAME, archive})
                # The next run finds the same bytes in the archive: nothing to tell.
                again = self.run_kind(kind, ["/BRIDGE"])
                self.assertEqual(again.status, 2, again)
                self.assertEqual(reason_lines(again.err), [self.UP_TO_DATE + ": the list is up to date, nothing to do"])

    def test_the_list_in_place_stays_otherwise(self):
        cases = [  # what the archive holds, whether it is newer, the switches, the reason lines but the last
            ("bad", True, ["/BRIDGE", "/CLEAN"], [self.NOT_TAKEN]),
            ("same", True, ["/BRIDGE"], []),
            ("good", False, ["/BRIDGE"], []),
            ("good", True, [], []),
        ]
        members = {"bad": self.bad_edition, "same": self.in_place, "good": self.edition}
        for kind in ("arc", "zip"):
            for member, newer, args, reasons in cases:
                with self.subTest(kind=kind, member=member, newer=newer, args=args):
                    archive = self.lay_out(kind, members[member], newer)
                    before = os.stat(self.path(self.NAME))
                    r = self.run_kind(kind, args)
                    self.assertEqual(r.status, 2, r)
                    self.assertEqual(r.out, "")
                    self.assertEqual(self.read(self.NAME), self.in_place)
                    self.assertEqual(os.stat(self.path(self.NAME)).st_ino, before.st_ino)
                    lines = reason_lines(r.err)
                    self.assertEqual(len(lines), len(reasons) + 1, r)
                    for line, part in zip(lines, reasons):
                        self.assertIn("tolvane: %s is newer than %s" % (archive, self.NAME), line)
                        self.assertIn(part, line)
                    self.assertEqual(lines[-1], self.UP_TO_DATE + ": the list is up to date, nothing to do")
                    self.assertNotIn("Bad CRC", r.err)
                    self.assertEqual(self.files(), {self.NAME, archive})


if __name__ == "__main__":
    unittest.main()
