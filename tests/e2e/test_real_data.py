"""Published lists and difference files, run on the Friday of each set. The
sets are read in place from TOLVANE_SHARED_DATA/real; where they are absent
the cases are skipped."""

import os
import shutil
import unittest

from harness import BANNER, SHARED_DATA, ToolCase

REAL = os.path.join(SHARED_DATA, "real") if SHARED_DATA else ""

SETS = [  # folder, old list, difference file, new list, the set's Friday
    ("weekly-2021-239", "NODELIST.232", "NODEDIFF.239", "NODELIST.239", "2021-08-27 09:00:00"),
    ("weekly-2025-360", "NODELIST.353", "NODEDIFF.360", "NODELIST.360", "2025-12-26 09:00:00"),
    ("weekly-2026-135", "NODELIST.128", "NODEDIFF.135", "NODELIST.135", "2026-05-15 09:00:00"),
]


@unittest.skipUnless(REAL and os.path.isdir(REAL),
                     "no published sets at %r (TOLVANE_SHARED_DATA/real)" % REAL)
class PublishedSets(ToolCase):
    def test_each_set_gives_the_published_list(self):
        for folder, old, diff, new, when in SETS:
            with self.subTest(folder=folder):
                source = os.path.join(REAL, folder)
                if not os.path.isdir(source):
                    self.skipTest("no published set at %s" % source)
                self.empty_dir()
                for name in (old, diff):
                    shutil.copy(os.path.join(source, name), self.path(name))
                    os.chmod(self.path(name), 0o644)
                r = self.run_tool(["/CLEAN"], when)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, BANNER)
                with open(os.path.join(source, "expected", new), "rb") as f:
                    self.assertEqual(self.read(new), f.read())
                self.assertEqual(self.files(), {new})


if __name__ == "__main__":
    unittest.main()
