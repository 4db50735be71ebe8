"""diskcat-find over catalogues made from real diskcat-cmd listings of mtools images."""

import csv
import io
import json
import os
import subprocess
import unittest

import collection as c

HEADER = ["catalogue", "volume", "name", "long_name", "size", "date", "time", "type", "path"]


def box(test):
    """Three diskettes' catalogue listings in one catalogue file, as a run of diskcat leaves them."""
    work = c.work_dir(test)
    disks = [
        ("mydisk.img", "MYDISK", [
            ("README", b"r" * 1234, "1995-01-05 09:03"),
            ("BUDGET.WK1", b"b" * 18944, "1995-03-31 17:40"),
            ("Holiday plans.txt", b"h" * 2210, "2005-06-12 00:15"),
            ("Tax, final.txt", b"t" * 10, "1999-12-31 23:59"),
            ("Grüße.txt", b"g" * 20, "2001-02-03 12:30"),
        ], ("LETTERS",)),
        ("games.img", "GAMES", [
            ("BUDGET.WK1", b"x" * 18944, "1995-03-31 17:40"),
            ("CHESS.EXE", b"c" * 88320, "1994-05-17 12:00"),
        ], ()),
        ("photos.img", "PHOTOS 96", [("BEACH01.GIF", b"p" * 61440, "1996-07-28 18:30")], ()),
    ]
    catalogue = b""
    for image, label, files, dirs in disks:
        catalogue += c.catalogue_of(c.make_diskette(os.path.join(work, image), label, files, dirs))
    return work, c.write(os.path.join(work, "BOX.CAT"), catalogue)


def csv_rows(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


class Search(unittest.TestCase):
    def setUp(self):
        self.work, self.catalogue = box(self)

    def names_found(self, *args):
        status, out, err = c.find("--format=csv", *args, self.catalogue)
        self.assertEqual("", err)
        return status, [(row["volume"], row["name"]) for row in csv_rows(out)]

    def test_dos_wildcards_match_short_and_long_names_without_regard_to_case(self):
        cases = [
            ("*.WK1", [("MYDISK", "BUDGET.WK1"), ("GAMES", "BUDGET.WK1")]),
            ("budget.wk1", [("MYDISK", "BUDGET.WK1"), ("GAMES", "BUDGET.WK1")]),
            ("?UDGET.*", [("MYDISK", "BUDGET.WK1"), ("GAMES", "BUDGET.WK1")]),
            ("holiday*", [("MYDISK", "HOLIDA~1.TXT")]),
            ("*PLANS.TXT", [("MYDISK", "HOLIDA~1.TXT")]),
            ("README.", [("MYDISK", "README")]),
            ("README", [("MYDISK", "README")]),
            ("R*.*", [("MYDISK", "README")]),
            ("grüße.*", [("MYDISK", "GRÜßE.TXT")]),
            ("*.gif", [("PHOTOS 96", "BEACH01.GIF")]),
            ("LETTERS", [("MYDISK", "LETTERS")]),
            ("NOSUCH.*", []),
            ("CHESS.EX", []),
        ]
        for pattern, expected in cases:
            with self.subTest(pattern):
                status, found = self.names_found(pattern)
                self.assertEqual(expected, found)
                self.assertEqual(0 if expected else 1, status)

    def test_a_star_lists_every_entry_of_the_collection(self):
        status, found = self.names_found("*")
        self.assertEqual(0, status)
        self.assertEqual(9, len(found))
        self.assertEqual(["MYDISK"] * 6 + ["GAMES"] * 2 + ["PHOTOS 96"], [v for v, _ in found])

    def test_a_catalogue_saved_with_lf_or_cr_line_ends_is_searched_as_with_cr_lf(self):
        _, crlf_out, _ = c.find("--format=csv", "*", self.catalogue)
        for name, end in (("LF", b"\n"), ("CR", b"\r")):
            with self.subTest(name):
                other = c.write(os.path.join(self.work, name + ".CAT"), c.read(self.catalogue).replace(c.CRLF, end))
                status, out, err = c.find("--format=csv", "*", other)
                self.assertEqual((0, ""), (status, err))
                self.assertEqual(crlf_out.replace(self.catalogue, other), out)

    def test_volume_pattern_keeps_only_matching_diskettes(self):
        for volume, expected in [("GAMES", ["GAMES"] * 2), ("photos*", ["PHOTOS 96"]), ("NONE", [])]:
            with self.subTest(volume):
                _, found = self.names_found("--volume=" + volume, "*")
                self.assertEqual(expected, [v for v, _ in found])

    def test_csv_holds_every_field_in_utf8_with_four_digit_years(self):
        status, out, _ = c.find("--format=csv", "*", self.catalogue)
        self.assertEqual(0, status)
        self.assertTrue(out.startswith(",".join(HEADER) + "\r\n"))
        rows = {row["long_name"] or row["name"]: row for row in csv_rows(out) if row["volume"] == "MYDISK"}
        self.assertEqual(HEADER, list(next(iter(rows.values())).keys()))
        self.assertEqual({"catalogue": self.catalogue, "volume": "MYDISK", "name": "BUDGET.WK1", "long_name": "",
                          "size": "18944", "date": "1995-03-31", "time": "17:40", "type": "file", "path": ""},
                         rows["BUDGET.WK1"])
        self.assertEqual(("2005-06-12", "00:15"), (rows["Holiday plans.txt"]["date"], rows["Holiday plans.txt"]["time"]))
        self.assertEqual(("1999-12-31", "23:59", "10"), (rows["Tax, final.txt"]["date"], rows["Tax, final.txt"]["time"],
                                                         rows["Tax, final.txt"]["size"]))
        self.assertEqual("12:30", rows["Grüße.txt"]["time"])
        self.assertEqual(("directory", ""), (rows["LETTERS"]["type"], rows["LETTERS"]["size"]))

    def test_json_lines_hold_the_same_fields_as_the_csv(self):
        _, csv_out, _ = c.find("--format=csv", "*", self.catalogue)
        status, out, _ = c.find("--format=json", "*", self.catalogue)
        self.assertEqual(0, status)
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(len(csv_rows(csv_out)), len(objects))
        for row, obj in zip(csv_rows(csv_out), objects):
            self.assertEqual(HEADER, list(obj.keys()))
            self.assertEqual(row["size"], "" if obj["size"] is None else str(obj["size"]))
            self.assertEqual(row, {k: (v if k != "size" else row["size"]) for k, v in obj.items()})

    def test_default_output_is_aligned_with_bracketed_volumes_and_long_names(self):
        status, out, _ = c.find("*.wk1", self.catalogue)
        self.assertEqual(0, status)
        self.assertEqual(["        18,944  1995-03-31 17:40  [MYDISK] BUDGET.WK1",
                          "        18,944  1995-03-31 17:40  [GAMES] BUDGET.WK1"], out.splitlines())
        _, out, _ = c.find("holiday*", self.catalogue)
        self.assertEqual("         2,210  2005-06-12 00:15  [MYDISK] HOLIDA~1.TXT  Holiday plans.txt\n", out)

    def test_duplicates_are_grouped_with_their_diskettes(self):
        status, out, _ = c.find("--duplicates", "*", self.catalogue)
        self.assertEqual(0, status)
        self.assertEqual(["BUDGET.WK1 on 2 places:",
                          "          18,944  1995-03-31 17:40  [MYDISK] BUDGET.WK1",
                          "          18,944  1995-03-31 17:40  [GAMES] BUDGET.WK1"], out.splitlines())
        status, out, _ = c.find("--duplicates", "--format=csv", "*", self.catalogue)
        self.assertEqual([("MYDISK", "1"), ("GAMES", "1")], [(r["volume"], r["group"]) for r in csv_rows(out)])
        status, out, _ = c.find("--duplicates", "CHESS.*", self.catalogue)
        self.assertEqual((1, ""), (status, out))
        # Without a PATTERN, of every entry: a lone operand is the catalogue.
        self.assertEqual(c.find("--duplicates", "*", self.catalogue), c.find("--duplicates", self.catalogue))

    def test_the_same_diskette_in_two_catalogues_is_no_duplicate(self):
        again = c.write(os.path.join(self.work, "AGAIN.CAT"), c.read(self.catalogue))
        status, out, _ = c.find("--duplicates", "CHESS.EXE", self.catalogue, again)
        self.assertEqual((1, ""), (status, out))


class Subdirectories(unittest.TestCase):
    """Listings of whole trees (`dir A: /s`): each entry with its path; `.` and `..` are no hits."""

    def test_entries_of_subdirectories_carry_their_path(self):
        work = c.work_dir(self)
        image = c.make_diskette(os.path.join(work, "tree.img"), "TREE", [
            ("HELLO.TXT", b"h" * 6, "1996-01-02 03:04"),
            ("LETTERS/MUM.TXT", b"m" * 120, "1996-01-02 03:05"),
            ("LETTERS/OLD/Dear John.txt", b"d" * 7, "1996-01-02 03:06"),
        ], dirs=("LETTERS", "LETTERS/OLD", "EMPTY"))
        catalogue = c.write(os.path.join(work, "TREE.CAT"), c.catalogue_of(image, "dir A: /s"))
        status, out, err = c.find("--format=csv", "*", catalogue)
        self.assertEqual((0, ""), (status, err))
        found = [(r["path"], r["name"], r["long_name"], r["type"]) for r in csv_rows(out)]
        # Directory order: the subdirectories were made before the files were copied.
        self.assertEqual([("", "LETTERS", "", "directory"), ("", "EMPTY", "", "directory"),
                          ("", "HELLO.TXT", "", "file"), ("LETTERS", "OLD", "", "directory"),
                          ("LETTERS", "MUM.TXT", "", "file"), ("LETTERS\\OLD", "DEARJO~1.TXT", "Dear John.txt", "file")],
                         found)
        _, out, _ = c.find("mum.txt", catalogue)
        self.assertEqual("           120  1996-01-02 03:05  [TREE] LETTERS\\MUM.TXT\n", out)


class Damaged(unittest.TestCase):
    """Hand-made damage around real listing lines: what is reported, and what is still found."""

    def test_files_that_are_no_catalogue_and_lines_that_cannot_be_read(self):
        work = c.work_dir(self)
        good = c.catalogue_of(c.make_diskette(os.path.join(work, "a.img"), "DISK",
                                              [("BUDGET.WK1", b"b" * 5, "1995-03-31 17:40")]))
        file_line = good.split(c.CRLF)[1] + c.CRLF

        def long_named(name):
            return file_line.rstrip(c.CRLF) + b" " + name + c.CRLF

        cases = [
            # (name, catalogue bytes, exit status, standard error holds, hits)
            ("whole", good, 0, "", 1),
            ("file line before any name", file_line + good, 2, "x.cat:1: not a catalogue", 0),
            ("binary data", b"\x7fELF\x02\x01\x00\x00\r\n" + good, 2, "x.cat:1: binary data", 0),
            ("unreadable line inside", good.replace(file_line, file_line + b"garbage here\r\n"), 0,
             "x.cat:3: cannot read this line", 1),
            ("file line cut short", good.replace(file_line, file_line[:30] + c.CRLF + file_line), 0,
             "x.cat:2: cannot read this line", 1),
            ("date out of columns", good.replace(file_line, file_line.replace(b"03-31-95", b"3-31-95 ") + file_line),
             0, "x.cat:2:", 1),
            ("bad comma grouping", good.replace(file_line, file_line.replace(b"      5 ", b"   5,00 ") + file_line),
             0, "x.cat:2:", 1),
            ("after ctrl-z nothing is read", good + b"\x1agarbage\r\n", 0, "", 1),
            ("no line end at the end", good + b"[LAST]\r\n" + file_line.rstrip(c.CRLF), 0, "", 2),
            ("lone LF stays inside a line", good.replace(file_line, file_line.rstrip(c.CRLF) + b"\n" + c.CRLF),
             1, "x.cat:2:", 0),
            ("empty file", b"", 1, "", 0),
            # A long name holding a control byte: the line is still an entry, or binary data.
            ("lone LF inside a long name", good.replace(file_line, long_named(b"Budget\n1995")), 0, "", 1),
            ("tab inside a long name", good.replace(file_line, long_named(b"Budget\t1995")), 0, "", 1),
            ("NUL inside a long name", good.replace(file_line, long_named(b"Budget\x001995")), 2,
             "x.cat:2: binary data", 0),
            ("CR alone inside a long name", good.replace(file_line, long_named(b"Budget\r1995")), 0,
             "x.cat:3: cannot read this line", 1),
        ]
        for name, data, status, err_holds, hits in cases:
            with self.subTest(name):
                path = c.write(os.path.join(work, "x.cat"), data)
                got_status, out, err = c.find("--format=json", "BUDGET.WK1", path)
                self.assertEqual(status, got_status, err)
                self.assertIn(err_holds, err)
                if not err_holds:
                    self.assertEqual("", err)
                self.assertEqual(hits, len(out.splitlines()))

    def test_a_directory_or_missing_file_is_an_error_and_the_other_catalogues_are_searched(self):
        work = c.work_dir(self)
        good = c.write(os.path.join(work, "GOOD.CAT"), c.catalogue_of(
            c.make_diskette(os.path.join(work, "a.img"), "DISK", [("BUDGET.WK1", b"b", None)])))
        status, out, err = c.find("*", work, os.path.join(work, "MISSING.CAT"), good)
        self.assertEqual(2, status)
        self.assertIn(work + ": is a directory", err)
        self.assertIn("MISSING.CAT: No such file or directory", err)
        self.assertIn("BUDGET.WK1", out)


class UnfinishedAppends(unittest.TestCase):
    """A catalogue whose append was cut short is searched only up to where the append began."""

    def test_the_half_written_tail_is_not_searched_and_the_file_is_left_alone(self):
        work = c.work_dir(self)
        good = c.catalogue_of(c.make_diskette(os.path.join(work, "a.img"), "DISK",
                                              [("BUDGET.WK1", b"b", None)]))
        half = good.replace(b"[DISK]", b"[HALF]")[:-9]
        path = c.write(os.path.join(work, "dirz.udt"), good + half)
        c.leave_unfinished_append(path, len(good))
        for args in (["*"], ["--volumes"]):
            with self.subTest(args[0]):
                status, out, err = c.find("--format=csv", *args, path)
                self.assertEqual(0, status, err)
                self.assertIn("an append to it has not finished; only the %d bytes before it are read" % len(good), err)
                self.assertEqual(["DISK"], [row["volume"] for row in csv_rows(out)])
                self.assertEqual(good + half, c.read(path))

    def test_a_record_the_reader_may_not_read_refuses_the_catalogue(self):
        """Without the record nobody can tell where the append began: the file is not read."""
        work = c.work_dir(self)
        os.chmod(work, 0o755)
        good = c.catalogue_of(c.make_diskette(os.path.join(work, "a.img"), "DISK",
                                              [("BUDGET.WK1", b"b", None)]))
        half = good.replace(b"[DISK]", b"[HALF]")[:-9]
        path = c.write(os.path.join(work, "dirz.udt"), good + half)
        os.chmod(path, 0o644)
        c.leave_unfinished_append(path, len(good))
        os.chmod(os.path.join(work, ".dirz.udt.rollback"), 0o600)
        program = c.runnable_by_anyone(self, c.DISKCAT_FIND)
        for args in (["*"], ["--volumes"]):
            with self.subTest(args[0]):
                done = subprocess.run([program, "--format=csv", *args, path], capture_output=True,
                                      preexec_fn=c.as_nobody)
                err = done.stderr.decode("utf-8", "replace")
                self.assertEqual(2, done.returncode, err)
                self.assertIn("dirz.udt: the record of an unfinished append beside it, .dirz.udt.rollback, "
                              "cannot be read (Permission denied): the end of the file cannot be trusted", err)
                self.assertNotIn("HALF", done.stdout.decode("utf-8"))
                self.assertEqual(good + half, c.read(path))

    def test_endless_or_huge_zeros_are_refused_at_once(self):
        work = c.work_dir(self)
        sparse = os.path.join(work, "sparse.cat")
        with open(sparse, "wb") as f:
            f.truncate(10 << 30)
        for path in ("/dev/zero", sparse):
            with self.subTest(path):
                done = subprocess.run([c.DISKCAT_FIND, "*", path], capture_output=True, timeout=60)
                self.assertEqual(2, done.returncode)
                self.assertIn(path.encode() + b":1: binary data", done.stderr)


class LargeCatalogues(unittest.TestCase):
    """A large file is searched in ranges side by side: the output, line numbers included, is the
    same as from reading it in one pass through a pipe."""

    def assert_ranges_give_what_one_pass_gives(self, args, big, data):
        ranged = subprocess.run([c.DISKCAT_FIND, *args, big], capture_output=True)
        piped = subprocess.run([c.DISKCAT_FIND, *args, "/dev/stdin"], input=data, capture_output=True)
        self.assertEqual(piped.returncode, ranged.returncode)
        self.assertEqual(piped.stdout.replace(b"/dev/stdin", big.encode()), ranged.stdout)
        self.assertEqual(piped.stderr.replace(b"/dev/stdin", big.encode()), ranged.stderr)
        return ranged

    def test_volumes_in_ranges_stop_at_binary_data_as_one_pass_does(self):
        work = c.work_dir(self)
        listing = c.catalogue_of(c.make_diskette(os.path.join(work, "a.img"), "DISK", [
            ("BUDGET.WK1", b"b" * 5, "1995-03-31 17:40")], ("LETTERS",)))
        parts = [listing.replace(b"[DISK]", b"[DISK%05d]" % n) for n in range(40000)]
        parts.insert(30000, b"binary \x00 data\r\n")
        data = b"".join(parts)
        big = c.write(os.path.join(work, "BIG.CAT"), data)
        ranged = self.assert_ranges_give_what_one_pass_gives(["--volumes", "--format=csv"], big, data)
        self.assertEqual(2, ranged.returncode)
        self.assertIn(b"binary data", ranged.stderr)

    def test_ranges_give_what_one_pass_gives(self):
        work = c.work_dir(self)
        listing = c.catalogue_of(c.make_diskette(os.path.join(work, "a.img"), "DISK", [
            ("BUDGET.WK1", b"b" * 5, "1995-03-31 17:40"), ("Holiday plans.txt", b"h", None)], ("LETTERS",)))
        parts = []
        for n in range(60000):  # about 20 MiB: several ranges, with range ends inside diskettes
            parts.append(listing.replace(b"[DISK]", b"[DISK%05d]" % n))
            if n in (12345, 59998):
                parts.append(b"a damaged line\r\n")
        data = b"".join(parts) + b"\x1a[AFTER]\r\n"
        big = c.write(os.path.join(work, "BIG.CAT"), data)
        for args in (["--format=csv", "*"], ["--volume=DISK5999?", "budget.*"], ["--duplicates", "HOLIDAY*"],
                     ["--volumes", "--format=json"], ["--volumes", "--volume=DISK5999?"]):
            with self.subTest(" ".join(args)):
                ranged = self.assert_ranges_give_what_one_pass_gives(args, big, data)
        lines_per_listing = listing.count(b"\r\n")
        first_damage = 12346 * lines_per_listing + 1
        self.assertIn(("%s:%d: cannot read this line" % (big, first_damage)).encode(), ranged.stderr)
        self.assertEqual(2, ranged.stderr.count(b"cannot read"))
        status, out, _ = c.find("--format=csv", "--volume=DISK5999?", "budget.*", big)
        self.assertEqual(["DISK59990", "DISK59991", "DISK59992", "DISK59993", "DISK59994", "DISK59995",
                          "DISK59996", "DISK59997", "DISK59998", "DISK59999"], [r["volume"] for r in csv_rows(out)])


def tree_box(test):
    """A `/S` tree listing, an empty diskette's listing and a root listing, in one catalogue."""
    work = c.work_dir(test)
    tree = c.make_diskette(os.path.join(work, "tree.img"), "SOURCES", [
        ("README", b"r" * 10, "1994-02-03 04:05"),
        ("SRC/MAIN.C", b"m" * 200, "1994-02-03 04:06"),
        ("SRC/LIB/UTIL.C", b"u" * 300, "1994-02-03 04:07"),
        ("SRC/LIB/UTIL.H", b"h" * 40, "1994-02-03 04:08"),
        ("SRC/LIB/Deep/Very long name.c", b"d" * 5, "1994-02-03 04:09"),
        ("DOCS/LIB/NOTES.TXT", b"n" * 7, "1994-02-03 04:10"),
    ], dirs=("SRC", "SRC/LIB", "SRC/LIB/Deep", "DOCS", "DOCS/LIB"))
    empty = c.make_diskette(os.path.join(work, "empty.img"), "BLANK")
    root = c.make_diskette(os.path.join(work, "root.img"), "ROOTONLY", [("MAIN.C", b"x" * 200, "1994-02-03 04:06")])
    catalogue = c.catalogue_of(tree, "dir A: /s") + c.catalogue_of(empty) + c.catalogue_of(root)
    return work, c.write(os.path.join(work, "TREES.CAT"), catalogue)


class Paths(unittest.TestCase):
    def setUp(self):
        self.work, self.catalogue = tree_box(self)

    def found(self, *args):
        status, out, err = c.find("--format=csv", *args, self.catalogue)
        self.assertEqual("", err)
        return status, [(r["volume"], r["path"], r["name"]) for r in csv_rows(out)]

    def test_a_pattern_with_a_backslash_is_matched_against_the_whole_path(self):
        util_c, util_h = ("SOURCES", "SRC\\LIB", "UTIL.C"), ("SOURCES", "SRC\\LIB", "UTIL.H")
        deep = ("SOURCES", "SRC\\LIB", "DEEP")
        cases = [
            ("SRC\\LIB\\*", [deep, util_c, util_h]),
            ("src/lib/*.c", [util_c]),
            ("\\SRC\\LIB\\UTIL.?", [util_c, util_h]),
            ("A:\\SRC\\LIB\\", [deep, util_c, util_h]),
            ("*\\LIB\\*.*", [deep, util_c, util_h, ("SOURCES", "DOCS\\LIB", "NOTES.TXT")]),
            ("SRC\\*", [("SOURCES", "SRC", "LIB"), ("SOURCES", "SRC", "MAIN.C")]),
            ("\\MAIN.C", [("ROOTONLY", "", "MAIN.C")]),
            ("\\*", [("SOURCES", "", "SRC"), ("SOURCES", "", "DOCS"), ("SOURCES", "", "README"),
                      ("ROOTONLY", "", "MAIN.C")]),
            ("SRC\\LIB\\DEEP\\very long*", [("SOURCES", "SRC\\LIB\\DEEP", "VERYLO~1.C")]),
            ("S*\\UTIL.C", []),  # a star never reaches across a backslash
            ("SRC\\?\\UTIL.C", []),
            ("SRC\\LIB", [("SOURCES", "SRC", "LIB")]),
        ]
        for pattern, expected in cases:
            with self.subTest(pattern):
                status, found = self.found(pattern)
                self.assertEqual(expected, found)
                self.assertEqual(0 if expected else 1, status)

    def test_under_keeps_everything_below_a_directory_and_combines_with_volume_and_pattern(self):
        cases = [
            (["--under=SRC\\LIB", "*"], ["DEEP", "UTIL.C", "UTIL.H", "VERYLO~1.C"]),
            (["--under=/src/lib/", "*.c"], ["UTIL.C", "VERYLO~1.C"]),
            (["--under=SRC", "*.C"], ["MAIN.C", "UTIL.C", "VERYLO~1.C"]),
            (["--under=SRC", "--volume=ROOT*", "*.C"], []),
            (["--under=\\", "--volume=ROOT*", "*.C"], ["MAIN.C"]),
            (["--under=SRC", "LIB\\*.H"], []),  # a path pattern still names the whole path
            (["--under=SRC", "SRC\\LIB\\*.H"], ["UTIL.H"]),
            (["--under=NOSUCH", "*"], []),
        ]
        for args, expected in cases:
            with self.subTest(" ".join(args)):
                status, found = self.found(*args)
                self.assertEqual(expected, [name for _, _, name in found])
                self.assertEqual(0 if expected else 1, status)

    def test_text_columns_stay_aligned_whatever_the_lengths(self):
        status, out, _ = c.find("*.c", self.catalogue)
        self.assertEqual(0, status)
        lines = out.splitlines()
        self.assertEqual(["           200  1994-02-03 04:06  [SOURCES] SRC\\MAIN.C",
                          "           300  1994-02-03 04:07  [SOURCES] SRC\\LIB\\UTIL.C",
                          "             5  1994-02-03 04:09  [SOURCES] SRC\\LIB\\DEEP\\VERYLO~1.C  Very long name.c",
                          "           200  1994-02-03 04:06  [ROOTONLY] MAIN.C"], lines)

    def test_standard_input_is_read_as_a_catalogue(self):
        data = c.read(self.catalogue)
        for args in (["--format=csv", "*.h", "-"], ["--volumes", "--format=csv", "-"]):
            with self.subTest(" ".join(args)):
                piped = subprocess.run([c.DISKCAT_FIND, *args], input=data, capture_output=True)
                self.assertEqual((0, b""), (piped.returncode, piped.stderr))
                rows = csv_rows(piped.stdout.decode())
                self.assertTrue(rows)
                self.assertEqual({"(standard input)"}, {r["catalogue"] for r in rows})
        piped = subprocess.run([c.DISKCAT_FIND, "*", "-"], input=b"not a catalogue\r\n", capture_output=True)
        self.assertEqual(2, piped.returncode)
        self.assertIn(b"(standard input):1: not a catalogue", piped.stderr)


def mdir_free(image):
    """The bytes free of an image, as mdir counts them."""
    out = subprocess.run(["mdir", "-i", image, "::"], capture_output=True, text=True,
                         env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
    [line] = [line for line in out.splitlines() if line.endswith("bytes free")]
    return line[:-len("bytes free")].replace(" ", "")


class Volumes(unittest.TestCase):
    def setUp(self):
        self.work, self.catalogue = tree_box(self)

    def test_one_line_per_diskette_empty_ones_included_in_every_format(self):
        status, out, err = c.find("--volumes", "--format=csv", self.catalogue)
        self.assertEqual((0, ""), (status, err))
        rows = [(r["volume"], r["files"], r["directories"], r["bytes"], r["free"]) for r in csv_rows(out)]
        free = [mdir_free(os.path.join(self.work, image)) for image in ("tree.img", "root.img")]
        self.assertEqual([("SOURCES", "6", "5", "562", free[0]), ("BLANK", "0", "0", "0", ""),
                          ("ROOTONLY", "1", "0", "200", free[1])], rows)
        status, out, _ = c.find("--volumes", "--format=json", self.catalogue)
        self.assertEqual({"catalogue": self.catalogue, "volume": "BLANK", "files": 0, "directories": 0, "bytes": 0,
                          "free": None}, json.loads(out.splitlines()[1]))
        status, out, _ = c.find("--volumes", self.catalogue)
        self.assertEqual(["  FILES   DIRS              BYTES               FREE  VOLUME",
                          "      6      5                562          1,452,032  [SOURCES]",
                          "      0      0                  0                  -  [BLANK]",
                          "      1      0                200          1,457,152  [ROOTONLY]"], out.splitlines())

    def test_volume_pattern_and_exit_statuses(self):
        self.assertEqual(0, c.find("--volumes", "--volume=B*", self.catalogue)[0])
        status, out, _ = c.find("--volumes", "--volume=NONE", self.catalogue)
        self.assertEqual((1, ""), (status, out))
        status, _, err = c.find("--volumes", self.catalogue, os.path.join(self.work, "missing.cat"))
        self.assertEqual(2, status)
        self.assertIn("missing.cat", err)


class SeveralCatalogues(unittest.TestCase):
    def test_duplicates_name_the_catalogue_of_each_place(self):
        work, first = box(self)
        second = c.write(os.path.join(work, "MORE.CAT"), c.catalogue_of(c.make_diskette(
            os.path.join(work, "more.img"), "MORE", [("BUDGET.WK1", b"x" * 18944, "1995-03-31 17:40")])))
        status, out, _ = c.find("--duplicates", "budget.*", first, second)
        self.assertEqual(0, status)
        self.assertEqual(["BUDGET.WK1 on 3 places:",
                          "          18,944  1995-03-31 17:40  %s: [MYDISK] BUDGET.WK1" % first,
                          "          18,944  1995-03-31 17:40  %s: [GAMES] BUDGET.WK1" % first,
                          "          18,944  1995-03-31 17:40  %s: [MORE] BUDGET.WK1" % second], out.splitlines())

    def test_catalogue_names_never_reach_the_terminal_raw(self):
        work, catalogue = box(self)
        hostile = os.path.join(work, "evil\x1b[2J\x07.cat")
        os.rename(catalogue, hostile)
        missing = os.path.join(work, "gone\x1b]0;x\x07.cat")
        done = subprocess.run([c.DISKCAT_FIND, "--format=csv", "chess.*", hostile, missing], capture_output=True)
        self.assertEqual(2, done.returncode)
        for stream in (done.stdout, done.stderr):
            self.assertNotIn(b"\x1b", stream)
            self.assertNotIn(b"\x07", stream)
        shown = work + "/evil\u2190[2J\u2022.cat"
        self.assertEqual([shown], [r["catalogue"] for r in csv_rows(done.stdout.decode())])
        self.assertIn("gone\u2190]0;x\u2022.cat: No such file", done.stderr.decode())


class FailuresDeepDown(unittest.TestCase):
    """A call that fails far below the program (a read, the output, a temporary file) reaches
    standard error as one diskcat-find line that names what failed and why, exit status 2."""

    def test_each_failure_names_its_file_and_the_reason(self):
        work, catalogue = box(self)
        write_only = open(c.write(os.path.join(work, "WRITE.ONLY"), b""), "wb")
        self.addCleanup(write_only.close)
        piped = open(catalogue, "rb")
        self.addCleanup(piped.close)
        missing = os.path.join(work, "no-such-dir")
        cases = [
            # (name, arguments, standard input, standard output, TMPDIR, standard error)
            ("hits to a full disk", ["*", catalogue], None, "/dev/full", None,
             "diskcat-find: writing the output: No space left on device\n"),
            ("volumes to a full disk", ["--volumes", catalogue], None, "/dev/full", None,
             "diskcat-find: writing the output: No space left on device\n"),
            ("a catalogue that cannot be read", ["*", "-"], write_only, None, None,
             "diskcat-find: (standard input):1: Bad file descriptor\n"),
            ("volumes of a catalogue that cannot be read", ["--volumes", "-"], write_only, None, None,
             "diskcat-find: (standard input):1: Bad file descriptor\n"),
            ("no place for the temporary file", ["--duplicates", "*", "-"], piped, None, missing,
             "diskcat-find: a temporary file in %s: No such file or directory\n" % missing),
        ]
        for name, args, stdin, stdout, tmpdir, message in cases:
            with self.subTest(name):
                env = dict(os.environ, **({"TMPDIR": tmpdir} if tmpdir else {}))
                with open(stdout or os.devnull, "wb") as out:
                    done = subprocess.run([c.DISKCAT_FIND, *args], stdin=stdin or subprocess.DEVNULL, stdout=out,
                                          stderr=subprocess.PIPE, env=env)
                self.assertEqual((2, message), (done.returncode, done.stderr.decode()))


class CommandLine(unittest.TestCase):
    def test_help_version_and_usage_errors(self):
        cases = [(["--help"], 0, "usage: diskcat-find"), (["--version"], 0, "diskcat-find 1.0.0"),
                 (["*"], 2, "at least one CATALOGUE"), (["--format=xml", "*", "x"], 2, "unknown format"),
                 (["--bogus", "*", "x"], 2, "unknown option"), (["", "x"], 2, "PATTERN is empty"),
                 (["--under=", "*", "x"], 2, "--under needs a PATH"),
                 (["--volume=", "*", "x"], 2, "--volume needs a PATTERN"),
                 (["--volumes", "--duplicates", "x"], 2, "--volumes goes with"),
                 (["--volumes"], 2, "--volumes needs at least one CATALOGUE")]
        for args, status, text in cases:
            with self.subTest(" ".join(args)):
                got, out, err = c.find(*args)
                self.assertEqual(status, got)
                self.assertIn(text, out + err)


if __name__ == "__main__":
    unittest.main()
