"""Published lists and difference files, run on the Friday of each set."""

import os
import shutil
import unittest

from harness import BANNER, SHARED_DATA, ToolCase

SETS = [  # folder, old list, difference file, new list, the set's Friday
    ("weekly-2021-239", "NODELIST.232", "NODEDIFF.239", "NODELIST.239", "2021-08-27 09:00:00"),
    ("weekly-2025-360", "NODELIST.353", "NODEDIFF.360", "NODELIST.360", "2025-12-26 09:00:00"),
    ("weekly-2026-135", "NODELIST.128", "NODEDIFF.135", "NODELIST.135", "2026-05-15 09:00:00"),
]


class PublishedSets(ToolCase):
    def test_each_set_gives_the_published_list(self):
        real = os.path.join(SHARED_DATA, "real")
        if not os.path.isdir(real):
            self.skipTest("no published sets at %s" % real)
        for folder, old, diff, new, when in SETS:
            with self.subTest(folder=folder):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                for name in (old, diff):
                    shutil.copy(os.path.join(real, folder, name), self.path(name))
                    os.chmod(self.path(name), 0o644)
                r = self.run_tool(["/CLEAN"], when)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, BANNER)
                with open(os.path.join(real, folder, "expected", new), "rb") as f:
                    self.assertEqual(self.read(new), f.read())
                self.assertEqual(self.files(), {new})


if __name__ == "__main__":
    unittest.main()
