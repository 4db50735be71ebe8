"""DIRCMD=/S: every diskette is catalogued with its whole tree, and nothing else changes."""

import os
import subprocess
import unittest
from unittest import mock

import screens
from diskcat_run import DISKCAT_CMD, DiskcatRun

CRLF = b"\r\n"


def tree_listing(drive):
    """The bytes `dir A:` prints with DIRCMD=/S."""
    env = dict(os.environ, DISKCAT_DRIVE_A=drive, DIRCMD="/S")
    return subprocess.run([DISKCAT_CMD, "/C", "dir A:"], capture_output=True, env=env, check=True).stdout


def catalogue_of_tree(raw):
    """What the cataloguer keeps: "[NAME]", then every non-empty line after the volume line's two
    followers (the serial number and the root's heading); subdirectory headings stay."""
    lines = raw.split(CRLF)[:-1]
    prefix = b" Volume in drive A is "
    assert lines[1].startswith(prefix) and lines[2].startswith(b" Volume Serial"), lines[:4]
    kept = [b"[" + lines[1][len(prefix):] + b"]"] + [line for line in lines[4:] if line]
    return b"".join(line + CRLF for line in kept)


class WholeTree(unittest.TestCase):
    def test_dircmd_s_catalogues_every_subdirectory(self):
        run = DiskcatRun(self)
        files = {
            "README.TXT": b"read me\r\n",
            "LETTERS/MUM.TXT": b"Dear Mum\r\n",
            "LETTERS/Letter to grandma.txt": b"Dear Grandma\r\n" * 20,
            "LETTERS/OLD/1995.TXT": b"old\r\n",
            "RECEIPTS/1996.TXT": b"receipt\r\n" * 3,
        }
        image = run.image("tree.img", label="TREE", files=files,
                          dirs=("LETTERS", "LETTERS/OLD", "RECEIPTS", "EMPTY"))
        run.insert(image)
        raw = tree_listing(image)
        for heading in (b" Directory of A:\\LETTERS\r\n", b" Directory of A:\\LETTERS\\OLD\r\n",
                        b" Directory of A:\\RECEIPTS\r\n", b" Directory of A:\\EMPTY\r\n"):
            self.assertIn(heading, raw)
        expected = catalogue_of_tree(raw)
        self.assertIn(b"MUM      TXT ", expected)
        self.assertIn(b" Letter to grandma.txt\r\n", expected)
        self.assertIn(b"\r\nTotal files listed:\r\n", expected)

        with mock.patch.dict(os.environ, {"DIRCMD": "/S"}):
            run.start()
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        screens.wait_next_prompt(run.term, "[TREE]")
        self.assertEqual(expected, run.read("dirz.udt"))
        run.term.type("e")
        run.term.wait_for_exit()
        self.assertEqual(expected, run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
