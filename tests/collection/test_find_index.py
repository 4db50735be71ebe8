"""diskcat-find on a collection index made by diskcat-scan --index from images made by mformat,
mkfs.fat and mcopy: the same hits as on the run catalogue of the same scan, the filters on
contents checked against hashes computed here, the exports read back by XML parsers, sha1sum -c
and fiwalk -X, and contents options refused for a catalogue."""

import csv
import hashlib
import io
import json
import os
import shutil
import sqlite3
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zlib

import collection as c
from test_index import SCHEMA_VERSION, fiwalk_files, rows
from test_scan import ENV, Box, first_sector_of, scan

HELLO, GAME = b"hello, world\r\n", b"MZ" + bytes(range(256)) * 8
LETTER = b"Dear Mum & Dad <3\r\n" * 30


def shelf(test):
    """Three diskettes as a collector has them: trees, a long name, a copy of the same bytes under
    another name, a hidden file, a deleted one, and a cut image whose last file lies past its end."""
    box = Box(test)
    box.image("a-games.img", "GAMES", [("GAME.EXE", GAME, "1994-12-10 10:00"), ("README.TXT", HELLO, "1995-01-05 09:03"),
                                       ("SAVES/SLOT1.SAV", b"s" * 700, "1995-02-01 08:00"),
                                       ("A long name.txt", b"long", "1995-01-05 09:03")], ["SAVES"])
    work = box.image("b-work.img", "WORK", [("LETTER.DOC", LETTER, "1996-03-01 12:00"), ("COPY.TXT", HELLO, "1996-03-02 12:00"),
                                            ("SECRET.TXT", b"hidden\r\n", "1996-03-03 12:00"),
                                            ("GONE.TXT", b"deleted bytes", "1996-03-04 12:00")])
    c._run(["mattrib", "-i", work, "+h", "::SECRET.TXT"], env=ENV)
    c._run(["mdel", "-i", work, "::GONE.TXT"], env=ENV)
    raw = c.read(c.make_diskette(box.path("whole.img"), "HURT", [("BIG.DAT", b"b" * 20000, None), ("TAIL.TXT", b"t" * 100, None)]))
    c.write(box.path("images", "c-hurt.img"), raw[:first_sector_of(raw, b"TAIL    TXT") * 512])
    mkfs = box.path("images", "d-mkfs.img")
    c._run(["mkfs.fat", "-C", "-n", "MKFS DISK", mkfs, "1440"], env=ENV)
    c._run(["mcopy", "-i", mkfs, c.write(box.path("x"), HELLO), "::HELLO.TXT"], env=ENV)
    box.index, box.run = box.path("box.db"), box.path("RUN.CAT")
    status, _, err = scan("--tree", "--index=" + box.index, "-o", box.run, box.images)
    assert status in (0, 1), err
    return box


class ForTheClass:
    """What the helpers need of a test, for a shelf made once for a whole class."""

    def __init__(self, cls):
        self.addCleanup = cls.addClassCleanup


class SameAsTheCatalogue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = shelf(ForTheClass(cls))

    def test_names_paths_volumes_and_duplicates_give_what_the_catalogue_gives(self):
        cases = [["*"], ["*.TXT"], ["a long*"], ["SAVES\\*"], ["\\README.TXT"], ["--volume=W*", "*"],
                 ["--under=SAVES", "*"], ["--volumes"], ["--volumes", "--format=json"], ["--duplicates", "*"],
                 ["--format=csv", "--duplicates", "*"], ["NOTHERE.*"]]
        for args in cases:
            with self.subTest(args=args):
                from_catalogue = c.find(*args, self.box.run)
                from_index = c.find(*args, self.box.index)
                self.assertEqual(from_index[0], from_catalogue[0], from_index[2])
                self.assertEqual(from_index[1].replace("box.db", "RUN.CAT"), from_catalogue[1])

    def test_csv_of_a_catalogue_and_an_index_together_has_one_shape(self):
        status, out, err = c.find("--format=csv", "README.TXT", self.box.run, self.box.index)
        self.assertEqual(status, 0, err)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        self.assertEqual([len(row) for row in rows], [18, 18, 18])
        self.assertEqual([row[0] for row in rows[1:]], [self.box.run, self.box.index])
        self.assertEqual(rows[1][9:], [""] * 9)
        self.assertEqual(rows[2][11], hashlib.sha1(HELLO).hexdigest())

    def test_the_index_is_never_changed_by_a_search(self):
        before = c.read(self.box.index)
        for args in (["*"], ["--format=dat", "*"], ["--volumes"]):
            c.find(*args, self.box.index)
        self.assertEqual(c.read(self.box.index), before)


class Contents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = shelf(ForTheClass(cls))

    def names(self, *args):
        status, out, err = c.find(*args, self.box.index)
        self.assertIn(status, (0, 1), err)
        return [line.split("] ", 1)[1] for line in out.splitlines()]

    def test_a_hash_of_each_kind_finds_every_copy_whatever_its_name(self):
        digests = ["%08x" % zlib.crc32(HELLO), hashlib.md5(HELLO).hexdigest(), hashlib.sha1(HELLO).hexdigest().upper(),
                   hashlib.sha256(HELLO).hexdigest()]
        for digest in digests:
            with self.subTest(digest=digest):
                self.assertEqual(self.names("--hash=" + digest, "*"), ["README.TXT", "COPY.TXT", "HELLO.TXT"])
        self.assertEqual(self.names("--hash=" + digests[0], "--volume=WORK", "*"), ["COPY.TXT"])
        # A hash names the bytes: with no pattern, every name is searched.
        self.assertEqual(self.names("--hash=" + digests[3]), ["README.TXT", "COPY.TXT", "HELLO.TXT"])
        self.assertEqual(self.names("--hash=" + hashlib.sha1(LETTER).hexdigest(), "--hash=" + digests[1], "C*"), ["COPY.TXT"])

    def test_hashes_from_a_file_that_sha1sum_and_md5sum_wrote(self):
        folder = self.box.path("copied")
        os.mkdir(folder)
        c.write(os.path.join(folder, "game.exe"), GAME)
        c.write(os.path.join(folder, "a\\b.txt"), LETTER)  # sha1sum escapes this name
        sums = self.box.path("wanted.sums")
        with open(sums, "wb") as out:
            subprocess.run(["sha1sum", "game.exe", "a\\b.txt"], cwd=folder, stdout=out, check=True)
            subprocess.run(["md5sum", "--tag", "game.exe"], cwd=folder, stdout=out, check=True)
        self.assertEqual(self.names("--hashes-from=" + sums, "*"), ["GAME.EXE", "LETTER.DOC"])
        c.write(sums, b"not a hash  game.exe\n")
        status, _, err = c.find("--hashes-from=" + sums, "*", self.box.index)
        self.assertEqual(status, 2)
        self.assertIn("wanted.sums:1: no CRC32", err)

    def test_filters_of_damage_deletion_hiding_and_type_combine_with_patterns(self):
        cases = [
            (["--damaged", "*"], ["TAIL.TXT"]),
            (["--deleted", "*"], ["σONE.TXT"]),
            (["--hidden", "*"], ["SECRET.TXT"]),
            (["--hidden", "--under=SAVES", "*"], []),
            (["--type=*text*", "--volume=GAMES", "*"], ["README.TXT", "ALONGN~1.TXT  A long name.txt", "SAVES\\SLOT1.SAV"]),
            (["--type=*TEXT*", "--volume=GAMES", "--under=SAVES", "*"], ["SAVES\\SLOT1.SAV"]),
            (["--type=*text*", "R*"], ["README.TXT"]),
            (["--damaged", "T*"], ["TAIL.TXT"]),
            (["--damaged", "B*"], []),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.names(*args), expected)

    def test_csv_and_json_carry_hashes_type_damage_and_image(self):
        status, out, err = c.find("--format=json", "--image", "TAIL.TXT", self.box.index)
        self.assertEqual(status, 0, err)
        hit = json.loads(out)
        self.assertEqual(hit["image"], self.box.path("images", "c-hurt.img"))
        self.assertNotEqual(hit["damaged_sectors"], "")
        self.assertFalse(hit["deleted"])
        status, out, err = c.find("--format=csv", "GAME.EXE", self.box.index)
        fields = next(csv.DictReader(io.StringIO(out, newline="")))
        self.assertEqual(fields["crc32"], "%08x" % zlib.crc32(GAME))
        self.assertEqual(fields["sha256"], hashlib.sha256(GAME).hexdigest())
        self.assertEqual(fields["image"], self.box.path("images", "a-games.img"))
        status, out, err = c.find("--image", "GAME.EXE", self.box.index)
        self.assertTrue(out.endswith("[GAMES] GAME.EXE  image: %s\n" % self.box.path("images", "a-games.img")), out)

    def test_duplicates_by_content_group_the_same_bytes_whatever_names_and_dates(self):
        status, out, err = c.find("--duplicates=content", self.box.index)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines()[0], "14 bytes, SHA-256 %s, on 3 places:" % hashlib.sha256(HELLO).hexdigest())
        self.assertEqual([line.split("] ")[1] for line in out.splitlines()[1:]], ["README.TXT", "COPY.TXT", "HELLO.TXT"])
        status, out, err = c.find("--duplicates", "*", self.box.index)
        self.assertEqual(status, 1, "no two names and dates are alike: " + out)

    def test_a_contents_option_on_a_catalogue_is_refused_plainly(self):
        for args in (["--hash=" + "0" * 40], ["--damaged"], ["--format=dat"], ["--duplicates=content"], ["--image"]):
            with self.subTest(args=args):
                status, out, err = c.find(*args, "*", self.box.index, self.box.run)
                self.assertEqual((status, out), (2, ""))
                self.assertIn("RUN.CAT is a catalogue, which holds no hashes", err)
                self.assertIn("needs a collection index", err)


class Exports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = shelf(ForTheClass(cls))

    def test_dat_has_a_game_per_diskette_and_a_rom_per_file_with_bad_dumps_marked(self):
        status, out, err = c.find("--format=dat", "*", self.box.index)
        self.assertEqual(status, 0, err)
        root = ET.fromstring(out.encode("utf-8"))
        games = {game.get("name"): {rom.get("name"): rom.attrib for rom in game.iter("rom")} for game in root.iter("game")}
        self.assertEqual(list(games), ["GAMES", "WORK", "HURT", "MKFS DISK"])
        self.assertEqual(games["GAMES"]["SAVES\\SLOT1.SAV"]["sha1"], hashlib.sha1(b"s" * 700).hexdigest())
        self.assertEqual(games["WORK"]["LETTER.DOC"], {"name": "LETTER.DOC", "size": str(len(LETTER)),
                                                       "crc": "%08x" % zlib.crc32(LETTER), "md5": hashlib.md5(LETTER).hexdigest(),
                                                       "sha1": hashlib.sha1(LETTER).hexdigest(),
                                                       "sha256": hashlib.sha256(LETTER).hexdigest()})
        self.assertEqual(games["HURT"]["TAIL.TXT"].get("status"), "baddump")
        self.assertNotIn("status", games["HURT"]["BIG.DAT"])

    def test_sums_are_checked_by_sha1sum_once_the_files_are_copied_off(self):
        status, out, err = c.find("--format=sums", "--volume=GAMES", "*", self.box.index)
        self.assertEqual(status, 0, err)
        folder = self.box.path("off")
        os.makedirs(os.path.join(folder, "GAMES"))
        c._run(["mcopy", "-s", "-n", "-i", self.box.path("images", "a-games.img"), "::*", os.path.join(folder, "GAMES")],
               env=ENV)
        # mcopy writes the long name; the sums name the DOS path.
        os.rename(os.path.join(folder, "GAMES", "A long name.txt"), os.path.join(folder, "GAMES", "ALONGN~1.TXT"))
        c.write(os.path.join(folder, "SUMS"), out.encode("utf-8"))
        checked = subprocess.run(["sha1sum", "-c", "SUMS"], cwd=folder, capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.count(": OK"), 4)

    def test_dfxml_gives_the_files_and_hashes_fiwalk_gives(self):
        image = self.box.path("images", "b-work.img")
        status, out, err = c.find("--format=dfxml", "--volume=WORK", "*", self.box.index)
        self.assertEqual(status, 0, err)
        ours = set()
        for element in ET.fromstring(out.encode("utf-8")).iter():
            if not element.tag.endswith("fileobject"):
                continue
            fields = {child.tag.split("}")[-1]: child.text for child in element if not child.tag.endswith("hashdigest")}
            digests = {child.get("type"): child.text for child in element if child.tag.endswith("hashdigest")}
            ours.add((fields["filename"], fields["alloc"] == "1", digests.get("md5"), digests.get("sha1")))
        theirs = {entry for entry in fiwalk_files(image) if entry[1]}
        self.assertEqual(ours, {entry for entry in theirs if entry[0] != "SECRET.TXT"})
        status, out, err = c.find("--format=dfxml", "--deleted", "--volume=WORK", "*", self.box.index)
        self.assertIn("<alloc>0</alloc>", out)


class PackedNames(unittest.TestCase):
    """Each diskette's entry names packed in one value, read before its entries: the same answers
    from an index of the first schema, read as it is and then brought up to date by a scan, and
    from one whose packed values are damaged."""

    SEARCHES = [["*"], ["*.TXT"], ["a long*"], ["SAVES\\*"], ["\\README.TXT"], ["--volume=W*", "*"], ["--deleted", "σ*"],
                ["--hidden", "S*"], ["--damaged", "T*"], ["--hash=" + hashlib.sha1(HELLO).hexdigest(), "*"],
                ["--format=csv", "R*"], ["--duplicates", "*"], ["--volumes"], ["NOTHERE.*"]]

    @classmethod
    def setUpClass(cls):
        cls.box = shelf(ForTheClass(cls))
        cls.answers = [c.find(*args, cls.box.index) for args in cls.SEARCHES]

    def answer_the_same(self, index):
        for args, expected in zip(self.SEARCHES, self.answers):
            with self.subTest(index=os.path.basename(index), args=args):
                status, out, err = c.find(*args, index)
                self.assertEqual(status, expected[0], err)
                self.assertEqual(out.replace(index, self.box.index), expected[1])

    def copy_with(self, name, *statements):
        path = self.box.path(name)
        shutil.copy(self.box.index, path)
        db = sqlite3.connect(path)
        for statement in statements:
            db.execute(statement)
        db.commit()
        db.close()
        return path

    def test_an_index_of_the_first_schema_answers_the_same_before_and_after_a_scan_brings_it_up_to_date(self):
        self.assertEqual(rows(self.box.index, "SELECT count(*) FROM entry_names"), [(4,)])
        first = self.copy_with("first.db", "DROP TABLE entry_names", "PRAGMA user_version = 1")
        self.answer_the_same(first)
        status, _, err = scan("--tree", "--index=" + first, "-o", self.box.path("again.cat"), self.box.images)
        self.assertIn(status, (0, 1), err)
        self.assertEqual(rows(first, "PRAGMA user_version"), [(SCHEMA_VERSION,)])
        packed = "SELECT image_id, names FROM entry_names ORDER BY image_id"
        self.assertEqual(rows(first, packed), rows(self.box.index, packed))
        self.answer_the_same(first)

    def test_a_damaged_packed_value_hides_no_entry(self):
        cut = self.copy_with("cut.db", "UPDATE entry_names SET names = substr(names, 1, length(names) - 1)")
        self.answer_the_same(cut)
        overrun = self.copy_with("overrun.db", "UPDATE entry_names SET names = names || x'7f41'",
                                 "UPDATE entry_names SET names = 'not names' WHERE image_id = 1")
        self.answer_the_same(overrun)


if __name__ == "__main__":
    unittest.main()
