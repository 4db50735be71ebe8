"""`make install` puts all the programs into PREFIX/bin and their manual pages into
PREFIX/share/man/man1, where man formats each without a warning."""

import os
import subprocess
import unittest

import collection as c

PROGRAMS = ("diskcat", "diskcat-cmd", "diskcat-find", "diskcat-merge", "diskcat-report", "diskcat-scan",
            "diskcat-identify", "diskcat-diff")


class Install(unittest.TestCase):
    def test_programs_and_manual_pages_are_installed_side_by_side(self):
        build = os.environ.get("DISKCAT_BUILD_DIR") or os.path.dirname(c.DISKCAT_FIND)
        prefix = c.work_dir(self)
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertTrue(os.access(os.path.join(prefix, "bin", program), os.X_OK))
                page = os.path.join(prefix, "share", "man", "man1", program + ".1")
                done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", page], capture_output=True)
                self.assertEqual(b"", done.stderr)
                self.assertIn(program.upper().encode(), done.stdout)
                for option in ("--help", "--version") if program not in ("diskcat", "diskcat-cmd") else ():
                    shown = subprocess.run([os.path.join(prefix, "bin", program), option], capture_output=True)
                    self.assertEqual(0, shown.returncode)


if __name__ == "__main__":
    unittest.main()
