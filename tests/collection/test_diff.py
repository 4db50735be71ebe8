"""diskcat-diff between catalogues and indexes made by diskcat-scan of mformat/mcopy images, in
any mix and whatever their names: diskettes added, gone and changed, files gone, come and
changed (by hash between two indexes, by size and date otherwise), in text, CSV and JSON, with
diff's exit status."""

import csv
import io
import json
import os
import shutil
import subprocess
import unittest

import collection as c
from test_scan import ENV, Box, scan

DISKCAT_DIFF = os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-diff")
DAY = "1995-03-04 10:20"


def diff(*args):
    done = subprocess.run([DISKCAT_DIFF, *args], capture_output=True, env=ENV, timeout=300)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def put(image, name, data, date=DAY):
    """Writes `data` as `name` on `image`, replacing it, dated `date`."""
    source = image + ".source"
    c.write(source, data)
    subprocess.run(["touch", "-d", date, source], check=True)
    subprocess.run(["mcopy", "-o", "-m", "-i", image, source, "::" + name], check=True, env=ENV)
    os.remove(source)


class Rescanned(unittest.TestCase):
    """A box scanned, changed, and scanned again: the catalogues and indexes of both scans."""

    def setUp(self):
        self.box = Box(self)
        self.a = self.box.image("a.img", "LETTERS", [("MUM.TXT", b"Dear Mum", DAY), ("DAD.TXT", b"Dear Dad", DAY)])
        self.b = self.box.image("b.img", "GAMES", [("CHESS.EXE", b"chess" * 100, DAY)], dirs=["SAVE"])
        self.c = self.box.image("c.img", "SPARE", [])
        self.old = self.scan_to("old")
        # Same size and date, other bytes: only the hashes can tell.
        put(self.a, "MUM.TXT", b"Dear Mom")
        put(self.a, "DAD.TXT", b"Dear Dad, hello", "1996-01-02 11:30")
        put(self.b, "SAVE/GAME1.SAV", b"saved")
        subprocess.run(["mdel", "-i", self.b, "::CHESS.EXE"], check=True, env=ENV)
        os.remove(self.c)
        self.box.image("d.img", "PHOTOS", [("CAT.BMP", b"BM" * 10, DAY)])
        self.new = self.scan_to("new")

    def scan_to(self, name, *options):
        """(catalogue of whole trees, index) of a scan of the box as it is now, the index copied away."""
        index, run = self.box.path("box.db"), self.box.path(name + ".udt")
        status, _, err = scan("--tree", *options, "--index=" + index, "-o", run, self.box.images)
        self.assertEqual(0, status, err)
        copy = self.box.path(name + ".db")
        shutil.copy(index, copy)
        return run, copy

    def test_two_indexes_tell_changed_bytes_by_hash(self):
        status, out, err = diff(self.old[1], self.new[1])
        self.assertEqual((1, ""), (status, err))
        self.assertEqual(["- [SPARE]",
                          "~ [LETTERS]",
                          "  ~ MUM.TXT (bytes)",
                          "  ~ DAD.TXT (bytes, size 8 -> 15, 1995-03-04 10:20:00 -> 1996-01-02 11:30:00)",
                          "~ [GAMES]",
                          "  - CHESS.EXE",
                          "  + SAVE\\GAME1.SAV",
                          "+ [PHOTOS]",
                          "1 added, 1 gone, 2 changed, 0 unchanged (diskettes)"], out.splitlines())

    def test_catalogues_and_mixes_tell_by_size_and_date_whatever_the_names(self):
        # The content tells a catalogue from an index, never the name.
        old_catalogue = shutil.copy(self.old[0], self.box.path("old-looks-like.db"))
        new_index = shutil.copy(self.new[1], self.box.path("new-looks-like.udt"))
        expected = ["- [SPARE]", "~ [LETTERS]", "  ~ DAD.TXT (size 8 -> 15, %s)", "~ [GAMES]", "  - CHESS.EXE",
                    "  + SAVE\\GAME1.SAV", "+ [PHOTOS]", "1 added, 1 gone, 2 changed, 0 unchanged (diskettes)"]
        cases = [
            ("two catalogues", self.old[0], self.new[0], "1995-03-04 10:20 -> 1996-01-02 11:30"),
            ("catalogue then index", old_catalogue, new_index, "1995-03-04 10:20 -> 1996-01-02 11:30:00"),
            ("index then catalogue", self.old[1], self.new[0], "1995-03-04 10:20:00 -> 1996-01-02 11:30"),
        ]
        for name, old, new, dates in cases:
            with self.subTest(name):
                status, out, err = diff(old, new)
                self.assertEqual((1, ""), (status, err))
                self.assertEqual([line.replace("%s", dates) for line in expected], out.splitlines())

    def test_the_same_collection_is_no_difference(self):
        root_only = self.box.path("root.udt")
        self.assertEqual(0, scan("-o", root_only, self.box.images)[0])
        # A catalogue of root listings says nothing of SAVE\GAME1.SAV: only the root is compared.
        for old, new in ((self.new[0], self.new[1]), (self.new[1], self.new[1]), (self.old[0], self.old[0]),
                         (root_only, self.new[1]), (self.new[0], root_only)):
            with self.subTest(old=old, new=new):
                self.assertEqual((0, "0 added, 0 gone, 0 changed, 3 unchanged (diskettes)\n", ""), diff(old, new))

    def test_csv_and_json_carry_the_same_changes(self):
        status, out, _ = diff("--format=csv", self.old[1], self.new[1])
        self.assertEqual(1, status)
        rows = list(csv.reader(io.StringIO(out)))
        self.assertEqual(["change", "volume", "path", "old_size", "new_size", "old_modified", "new_modified"], rows[0])
        self.assertEqual([("diskette gone", "SPARE", ""), ("file changed", "LETTERS", "MUM.TXT"),
                          ("file changed", "LETTERS", "DAD.TXT"), ("file gone", "GAMES", "CHESS.EXE"),
                          ("file came", "GAMES", "SAVE\\GAME1.SAV"), ("diskette added", "PHOTOS", "")],
                         sorted([tuple(r[:3]) for r in rows[1:]], key=[tuple(r[:3]) for r in rows[1:]].index))
        self.assertEqual(["8", "15"], rows[3][3:5])
        status, out, _ = diff("--format=json", self.old[0], self.new[1])
        self.assertEqual(1, status)
        told = json.loads(out)
        self.assertEqual((False, ["PHOTOS"], ["SPARE"], 0), (told["same"], told["added"], told["gone"], told["unchanged"]))
        games = [d for d in told["changed"] if d["volume"] == "GAMES"][0]
        self.assertEqual((["CHESS.EXE"], ["SAVE\\GAME1.SAV"]),
                         ([f["path"] for f in games["files_gone"]], [f["path"] for f in games["files_came"]]))
        self.assertEqual(64, len(games["files_came"][0]["sha256"]))

    def test_errors_are_status_2(self):
        not_a_catalogue = c.write(self.box.path("notes.txt"), b"just some text\r\n")
        cases = [
            # (name, arguments, message)
            ("missing", [self.old[0], self.box.path("none.udt")], "No such file"),
            ("no catalogue", [not_a_catalogue, self.new[1]], "notes.txt:1: not a catalogue"),
            ("a damaged index", [self.old[0], c.write(self.box.path("bad.db"), b"SQLite format 3\x00" + b"\xff" * 200)],
             "bad.db: "),
            ("one name", [self.old[0]], "an OLD and a NEW are needed"),
            ("a format unknown", ["--format=xml", self.old[0], self.new[0]], "unknown format 'xml'"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                status, out, err = diff(*args)
                self.assertEqual((2, ""), (status, out))
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
