"""diskcat-scan on images made by mformat and mkfs.fat, in folders and in archives made by zip and
bsdtar: blocks byte for byte those of diskcat-cmd's listing put in catalogue form, names and
clashes, duplicates and resumed runs, kills at chosen points, and the outputs read by the real
diskcat-merge and diskcat-find."""

import gzip
import hashlib
import json
import os
import pty
import shutil
import signal
import subprocess
import tarfile
import time
import unittest

import collection as c

DISKCAT_SCAN = c._program("DISKCAT_SCAN", "diskcat-scan")
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")
ENV.pop("DIRCMD", None)


def scan(*args, cwd=None, env=None, stdin=None):
    done = subprocess.run([DISKCAT_SCAN, *args], capture_output=True, cwd=cwd, env=env or ENV, stdin=stdin)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def report(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def digest_of_tree(folder):
    """Every file's bytes and time under `folder`: an image the scan wrote to would change it."""
    seen = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                seen[path] = (hashlib.sha256(f.read()).hexdigest(), os.stat(path).st_mtime_ns)
    return seen


def labelled_copy(image, label, folder):
    """What diskcat catalogues an unlabelled diskette as once it is labelled `label`."""
    copy = os.path.join(folder, "labelled-" + os.path.basename(image))
    shutil.copyfile(image, copy)
    c._run(["mlabel", "-i", copy, "::" + label], env=ENV)
    return copy


def blocks(catalogue):
    """The blocks of a catalogue, each from its bracketed line up to the next."""
    out = []
    for line in catalogue.split(c.CRLF)[:-1]:
        if line.startswith(b"[") and line.endswith(b"]"):
            out.append(b"")
        out[-1] += line + c.CRLF
    return out


class Box:
    """A folder of diskette images, as a user has them."""

    def __init__(self, test):
        self.work = c.work_dir(test)
        self.images = os.path.join(self.work, "images")
        os.mkdir(self.images)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def image(self, name, label, files=(), dirs=()):
        return c.make_diskette(os.path.join(self.images, name), label, files, dirs)

    def unlabelled(self, name, files=()):
        path = os.path.join(self.images, name)
        c._run(["mformat", "-C", "-f", "720", "-i", path, "::"], env=ENV)
        for number, (dos, data) in enumerate(files):
            source = self.path("src%d" % number)
            c.write(source, data)
            c._run(["mcopy", "-m", "-i", path, source, "::" + dos], env=ENV)
        return path


def standard_box(test):
    box = Box(test)
    box.image("a-games.img", "GAMES", [("DOOM.EXE", b"d" * 3000, "1994-12-10 10:00"),
                                       ("A long name.txt", b"long", "1995-01-05 09:03")], ["SAVES"])
    box.image("b-work.img", "WORK", [("LETTER.DOC", b"w" * 99, "1996-03-01 12:00")])
    box.unlabelled("c-unlab.img", [("NOTES.TXT", b"n" * 10)])
    mkfs = os.path.join(box.images, "d-mkfs.img")
    c._run(["mkfs.fat", "-C", "-n", "MKFS DISK", mkfs, "1440"], env=ENV)
    c._run(["mcopy", "-i", mkfs, c.write(box.path("x"), b"x" * 5), "::X.BIN"], env=ENV)
    return box


class Listings(unittest.TestCase):
    def test_blocks_are_those_of_the_listing_command_in_path_order(self):
        box = standard_box(self)
        images = sorted(os.listdir(box.images))
        for variant, env, args, command in [
                ("root", ENV, [], "dir A:"),
                ("DIRCMD=/S", dict(ENV, DIRCMD="/S"), [], "dir A: /s"),
                ("--tree", ENV, ["--tree"], "dir A: /s")]:
            run = box.path("run-%s.cat" % variant.replace("/", ""))
            status, out, err = scan("-o", run, box.images, env=env, *args)
            self.assertEqual(status, 0, err)
            expected = b""
            for name in images:
                image = os.path.join(box.images, name)
                if name == "c-unlab.img":
                    image = labelled_copy(image, "C-UNLAB", box.work)
                expected += c.catalogue_of(image, command)
            self.assertEqual(c.read(run), expected, variant)
            self.assertIn("4 images: 4 catalogued", out)

    def test_jobs_never_change_the_order_of_the_blocks(self):
        box = Box(self)
        for n in range(40):
            box.image("img%02d.img" % n, "DISK%02d" % n, [("F%d.TXT" % n, b"z" * n, None)])
        outputs = []
        for jobs in ("1", "3", "16"):
            run = box.path("run%s.cat" % jobs)
            self.assertEqual(scan("--jobs=" + jobs, "-o", run, box.images)[0], 0)
            outputs.append(c.read(run))
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(outputs[0], outputs[2])
        names = [b[:b.index(c.CRLF)] for b in blocks(outputs[0])]
        self.assertEqual(names, [b"[DISK%02d]" % n for n in range(40)])

    def test_an_image_written_by_dsktrans_gives_the_block_of_its_source(self):
        box = Box(self)
        source = c.make_diskette(box.path("source.img"), "LIBDSK", [("README.TXT", b"r" * 321, "1993-06-01 08:15")])
        copy = os.path.join(box.images, "copy.img")
        c._run(["dsktrans", "-itype", "raw", "-otype", "raw", "-format", "ibm1440", source, copy], env=ENV)
        run = box.path("run.cat")
        self.assertEqual(scan("-o", run, copy)[0], 0)
        self.assertEqual(c.read(run), c.catalogue_of(source))

    def test_images_are_never_written(self):
        box = standard_box(self)
        before = digest_of_tree(box.images)
        self.assertEqual(scan("-o", box.path("run.cat"), "--tree", box.images)[0], 0)
        self.assertEqual(digest_of_tree(box.images), before)


def image_disk_of(raw, types=None):
    """An ImageDisk file of a 1.44 MB raw image, each sector stored as data (type 1) unless `types`
    maps its index to another type (0 unavailable, 5 data error)."""
    types = types or {}
    out = bytearray(b"IMD 1.18: 21/12/2026 10:00:00\r\nscan test\x1a")
    per_track, heads = 18, 2
    for track in range(len(raw) // 512 // per_track):
        out += bytes([5, track // heads, track % heads, per_track, 2]) + bytes(range(1, per_track + 1))
        for n in range(per_track):
            index = track * per_track + n
            kind = types.get(index, 1)
            out.append(kind)
            if kind:
                out += raw[index * 512:(index + 1) * 512]
    return bytes(out)


def first_sector_of(raw, dos_name):
    """The first sector of the root directory entry `dos_name` (11 bytes, as stored) of a FAT12 image."""
    sector, per_cluster, reserved = int.from_bytes(raw[11:13], "little"), raw[13], int.from_bytes(raw[14:16], "little")
    fats, root_entries, per_fat = raw[16], int.from_bytes(raw[17:19], "little"), int.from_bytes(raw[22:24], "little")
    root = (reserved + fats * per_fat) * sector
    for at in range(root, root + root_entries * 32, 32):
        if raw[at:at + 11] == dos_name:
            cluster = int.from_bytes(raw[at + 26:at + 28], "little")
            return (root + root_entries * 32) // sector + (cluster - 2) * per_cluster
    raise AssertionError(dos_name)


class Formats(unittest.TestCase):
    """Every kind of image drive A: takes gives, in a folder and in a zip, the block its raw image
    gives."""

    def test_each_format_gives_the_block_of_its_raw_image(self):
        box = Box(self)
        converted = {"imd": "imd", "tele": "td0", "copyqm": "cqm"}
        expected = []
        for kind in ["gzip", "imd", "tele", "copyqm"]:
            raw = c.make_diskette(box.path("raw-%s.img" % kind), "F-" + kind.upper(),
                                  [("README.TXT", b"r" * 321, "1993-06-01 08:15"), ("SUB/INNER.TXT", b"i", None)],
                                  ["SUB"])
            if kind == "gzip":
                c.write(os.path.join(box.images, "gzip.img.gz"), gzip.compress(c.read(raw)))
            else:
                c._run(["dsktrans", "-itype", "raw", "-otype", kind, "-format", "ibm1440", raw,
                        os.path.join(box.images, "%s.%s" % (kind, converted[kind]))], env=ENV)
            expected.append(c.catalogue_of(raw, "dir A: /s"))
        names = sorted(os.listdir(box.images))
        c._run(["zip", "-q", box.path("all.zip")] + names, cwd=box.images)
        for source in (box.images, box.path("all.zip")):
            with self.subTest(source):
                run = box.path("run-%s.cat" % os.path.basename(source))
                status, out, err = scan("--tree", "-o", run, source)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(sorted(blocks(c.read(run))), sorted(expected))

    def test_a_bad_sector_in_a_subdirectory_is_damage_under_tree_only(self):
        box = Box(self)
        raw = c.read(c.make_diskette(box.path("raw.img"), "BADSUB", [("SUB/INNER.TXT", b"i", None)], ["SUB"]))
        sub = first_sector_of(raw, b"SUB        ")
        for kind, message in [(5, "Data error reading drive A"), (0, "Sector not found reading drive A")]:
            with self.subTest(message):
                bad = c.write(os.path.join(box.images, "bad.imd"), image_disk_of(raw, {sub: kind}))
                rep = box.path("r.json")
                status, out, err = scan("--tree", "--report=" + rep, "-o", box.path("tree-%d.cat" % kind), bad)
                self.assertEqual(status, 1)
                self.assertEqual([(r["outcome"], r.get("reason")) for r in report(rep)], [("damaged", message)])
                self.assertIn("bad.imd: damaged: " + message, err)
                root = box.path("root-%d.cat" % kind)
                self.assertEqual(scan("-o", root, bad)[0], 0)
                self.assertEqual(c.read(root), c.catalogue_of(box.path("raw.img")))


class Names(unittest.TestCase):
    def test_unlabelled_images_are_named_after_their_file(self):
        box = Box(self)
        cases = [("games.img", "GAMES"), ("my old disk.ima", "MY OLD DISK"), ("way too long name.img", "WAY TO NAME"),
                 ("win setup disk 1.img", "WIN SETUP 1"), ("win setup disk 2.img", "WIN SETUP 2"),
                 ("a+b=c;d.img", "A_B_C_D"), ("café.img", "CAFÉ".encode("cp437").decode("latin-1")),
                 ("日本.img", "__"), ("archive.tar.img", "ARCHIVE_TAR")]
        for name, _ in cases:
            box.unlabelled(name)
        run = box.path("run.cat")
        self.assertEqual(scan("-o", run, box.images)[0], 0)
        got = sorted(b[1:b.index(c.CRLF) - 1] for b in blocks(c.read(run)))
        self.assertEqual(got, sorted(label.encode("latin-1") for _, label in cases))

    def test_unlabelled_skip_passes_them_over(self):
        box = Box(self)
        box.unlabelled("plain.img")
        box.image("named.img", "NAMED")
        run, rep = box.path("run.cat"), box.path("report.json")
        status, out, err = scan("--unlabelled=skip", "--report=" + rep, "-o", run, box.images)
        self.assertEqual(status, 1)
        self.assertEqual([b[:7] for b in blocks(c.read(run))], [b"[NAMED]"])
        self.assertEqual([(r["outcome"], r.get("reason")) for r in report(rep)], [("catalogued", None), ("skipped", "no label")])

    def test_clashes_with_the_master_the_run_file_and_the_scan(self):
        box = Box(self)
        box.image("1.img", "GAMES", [("NEW.TXT", b"1", None)])
        box.image("2.img", "GAMES", [("OTHER.TXT", b"2", None)])
        box.image("3.img", "WORK", [("W.TXT", b"3", None)])
        master = c.write(box.path("master.cat"), b"[GAMES]\r\nOLD      TXT             1 01-01-95  12:00p\r\n"
                                                  b"[GAMES~2]\r\n[WORK]\r\n")
        for clash, status, names in [("rename", 0, [b"[GAMES~3]", b"[GAMES~4]", b"[WORK~2]"]),
                                     ("skip", 1, []),
                                     ("overwrite", 0, [b"[GAMES]", b"[GAMES]", b"[WORK]"])]:
            run, rep = box.path("run-%s.cat" % clash), box.path("rep-%s.json" % clash)
            got = scan("--clash=" + clash, "--master=" + master, "--report=" + rep, "-o", run, box.images)
            self.assertEqual(got[0], status, (clash, got[2]))
            self.assertEqual([b[:b.index(c.CRLF)] for b in blocks(c.read(run))], names, clash)
            outcomes = [r["outcome"] for r in report(rep)]
            self.assertEqual(outcomes, {"rename": ["renamed"] * 3, "skip": ["skipped"] * 3,
                                        "overwrite": ["catalogued"] * 3}[clash])
            self.assertEqual(scan("--clash=" + clash, "--master=" + master, "-o", run, box.images)[0], status)
            self.assertEqual(len(blocks(c.read(run))), len(names), clash + ": a second run adds nothing")

    def test_the_same_diskette_twice_is_already_catalogued(self):
        box = Box(self)
        first = box.image("a.img", "GAMES", [("DOOM.EXE", b"d", "1994-12-10 10:00")])
        shutil.copyfile(first, os.path.join(box.images, "b-copy.img"))
        box.image("c.img", "GAMES", [("DOOM.EXE", b"d", "1994-12-10 10:00"), ("MORE.EXE", b"m", None)])
        run, rep = box.path("run.cat"), box.path("r.json")
        self.assertEqual(scan("--report=" + rep, "-o", run, box.images)[0], 0)
        self.assertEqual([(r["name"], r["outcome"]) for r in report(rep)],
                         [("GAMES", "catalogued"), ("GAMES", "already catalogued"), ("GAMES~2", "renamed")])
        before = c.read(run)
        status, out, err = scan("--report=" + rep, "-o", run, box.images)
        self.assertEqual((status, err), (0, ""), "a resumed run is quiet about what it finds there")
        self.assertEqual(c.read(run), before)
        self.assertEqual([(r["outcome"], r["reason"]) for r in report(rep)], [("already catalogued", "in " + run)] * 3)
        self.assertEqual(out, "3 images: 3 already catalogued\n")

    def test_a_box_scanned_again_with_its_master_adds_nothing(self):
        box = standard_box(self)
        master = c.write(box.path("MASTER.CAT"), b"")
        first = box.path("run1.cat")
        self.assertEqual(scan("--master=" + master, "-o", first, box.images)[0], 0)
        self.assertEqual(c.merge(master, first)[0], 0)
        # A diskette that changed since, under a name the master holds: that one is a clash.
        box.image("e-games.img", "GAMES", [("NEW.EXE", b"n", None)])
        again, rep = box.path("run2.cat"), box.path("r.json")
        status, out, err = scan("--master=" + master, "--report=" + rep, "-o", again, box.images)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "5 images: 1 renamed, 4 already catalogued\n")
        self.assertEqual([(r["name"], r["outcome"], r["reason"]) for r in report(rep)],
                         [("GAMES", "already catalogued", "in " + master), ("WORK", "already catalogued", "in " + master),
                          ("C-UNLAB", "already catalogued", "in " + master),
                          ("MKFS DISK", "already catalogued", "in " + master),
                          ("GAMES~2", "renamed", "[GAMES] is already catalogued; renamed [GAMES~2]")])
        self.assertEqual([b[:b.index(c.CRLF)] for b in blocks(c.read(again))], [b"[GAMES~2]"])

    def test_an_identical_image_is_named_as_a_copy_of_the_first_with_both_paths(self):
        box = Box(self)
        first = box.image("a.img", "GAMES", [("DOOM.EXE", b"d", "1994-12-10 10:00")])
        shutil.copyfile(first, os.path.join(box.images, "b-copy.img"))
        other_serial = bytearray(c.read(first))
        other_serial[39:43] = b"\x12\x34\x56\x78"  # the serial number: no line of the listing
        c.write(os.path.join(box.images, "c-serial.img"), bytes(other_serial))
        plain = box.unlabelled("d-plain.img", [("NOTES.TXT", b"n" * 10)])
        shutil.copyfile(plain, os.path.join(box.images, "e-plain-copy.img"))
        zipped = box.path("first.zip")
        shutil.copyfile(first, box.path("inner.img"))
        c._run(["zip", "-q", zipped, "inner.img"], cwd=box.work)
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), zipped, box.images)
        self.assertEqual(status, 0, err)
        path = lambda name: os.path.join(box.images, name)
        got = [(os.path.basename(r["path"]), r["outcome"], r.get("reason"), r.get("copy_of"), r.get("copy_of_member"))
               for r in report(rep)]
        self.assertEqual(got, [
            ("first.zip", "catalogued", None, None, None),
            ("a.img", "already catalogued", "a copy of %s: inner.img" % zipped, zipped, "inner.img"),
            ("b-copy.img", "already catalogued", "a copy of %s: inner.img" % zipped, zipped, "inner.img"),
            ("c-serial.img", "already catalogued", "the same listing as %s: inner.img" % zipped, None, None),
            ("d-plain.img", "catalogued", None, None, None),
            ("e-plain-copy.img", "catalogued", "a copy of " + path("d-plain.img"), path("d-plain.img"), None)])
        self.assertEqual(err.splitlines(), [
            "diskcat-scan: %s: already catalogued: a copy of %s: inner.img" % (path("a.img"), zipped),
            "diskcat-scan: %s: already catalogued: a copy of %s: inner.img" % (path("b-copy.img"), zipped),
            "diskcat-scan: %s: already catalogued: the same listing as %s: inner.img" % (path("c-serial.img"), zipped),
            "diskcat-scan: %s: catalogued: a copy of %s" % (path("e-plain-copy.img"), path("d-plain.img"))])


class Master(unittest.TestCase):
    def test_an_unfinished_append_to_the_master_is_not_read_and_the_master_is_left_alone(self):
        box = Box(self)
        box.image("1.img", "HALF", [("NEW.TXT", b"1", None)])
        good = b"[GAMES]\r\nOLD      TXT             1 01-01-95  12:00p\r\n"
        half = b"[HALF]\r\nOLD      TXT       "
        master = c.write(box.path("master.cat"), good + half)
        c.leave_unfinished_append(master, len(good))
        run = box.path("run.cat")
        status, out, err = scan("--clash=rename", "--master=" + master, "-o", run, box.images)
        self.assertEqual(status, 0, err)
        self.assertIn("diskcat-scan: %s: an append to it has not finished; only the %d bytes before it are read"
                      % (master, len(good)), err)
        self.assertEqual([b[:b.index(c.CRLF)] for b in blocks(c.read(run))], [b"[HALF]"],
                         "the half-written name is no clash")
        self.assertEqual(c.read(master), good + half)
        self.assertTrue(os.path.exists(box.path(".master.cat.rollback")))

    def test_a_master_that_is_no_regular_file_is_refused_at_once(self):
        box = Box(self)
        box.image("1.img", "ONE")
        fifo = box.path("master.fifo")
        os.mkfifo(fifo)
        for master, why in [(fifo, "is not a regular file"), (box.images, "is a directory"),
                            (box.path("none.cat"), "No such file or directory")]:
            with self.subTest(master):
                done = subprocess.run([DISKCAT_SCAN, "--master=" + master, "-o", box.path("run.cat"), box.images],
                                      capture_output=True, env=ENV, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn(("cannot open master catalogue %s: %s" % (master, why)).encode(), done.stderr)
        self.assertFalse(os.path.exists(box.path("run.cat")))


class Archives(unittest.TestCase):
    def test_archives_give_the_blocks_of_their_images(self):
        box = standard_box(self)
        c.write(os.path.join(box.images, "readme.txt"), b"not an image\n")
        folder_run = box.path("folder.cat")
        self.assertEqual(scan("-o", folder_run, box.images)[0], 0)
        expected = c.read(folder_run)
        names = sorted(os.listdir(box.images))
        archives = {
            "zip": ["zip", "-q", box.path("a.zip")] + names,
            "tar": ["bsdtar", "-cf", box.path("a.tar")] + names,
            "tar.gz": ["bsdtar", "-czf", box.path("a.tar.gz")] + names,
            "tar.xz": ["bsdtar", "-cJf", box.path("a.tar.xz")] + names,
            "7z": ["bsdtar", "--format", "7zip", "-cf", box.path("a.7z")] + names,
        }
        for kind, argv in archives.items():
            c._run(argv, cwd=box.images)
            run, rep = box.path("run-%s.cat" % kind), box.path("r-%s.json" % kind)
            archive = box.path("a." + kind)
            status, out, err = scan("--report=" + rep, "-o", run, archive)
            self.assertEqual(status, 0, (kind, err))
            self.assertEqual(c.read(run), expected, kind)
            got = [(r.get("member"), r["outcome"]) for r in report(rep)]
            self.assertEqual(sorted(got), sorted([(n, "not an image" if n == "readme.txt" else "catalogued") for n in names]), kind)
            self.assertIn("readme.txt: not an image", err)

    def test_hostile_members_make_no_paths_and_large_ones_are_passed_over(self):
        box = Box(self)
        staging = box.path("stage")
        os.makedirs(os.path.join(staging, "deep"))
        c.make_diskette(os.path.join(staging, "deep", "evil.img"), "EVIL")
        with open(os.path.join(staging, "huge.img"), "wb") as f:
            f.truncate(40 << 20)
        tar = box.path("hostile.tar.gz")
        # The member names climb out of any folder they could be unpacked into.
        c._run(["bsdtar", "-czf", tar, "-s", ",^deep/,../../../../tmp/,", "deep/evil.img", "huge.img"], cwd=staging)
        listing = subprocess.run(["bsdtar", "-tf", tar], capture_output=True).stdout
        self.assertIn(b"../../../../tmp/evil.img", listing)
        run, rep = box.path("run.cat"), box.path("r.json")
        cwd = box.path("cwd")
        os.mkdir(cwd)
        before = set(os.listdir("/tmp"))
        status, out, err = scan("--report=" + rep, "-o", run, tar, cwd=cwd)
        self.assertEqual(status, 0, err)
        self.assertEqual(os.listdir(cwd), [])
        self.assertNotIn("evil.img", set(os.listdir("/tmp")) - before)
        self.assertEqual([(r["member"], r["outcome"], r.get("reason")) for r in report(rep)],
                         [("../../../../tmp/evil.img", "catalogued", None),
                          ("huge.img", "not an image", "too large for a diskette image")])
        self.assertEqual(blocks(c.read(run))[0][:6], b"[EVIL]")

    def test_a_member_that_cannot_be_read_is_a_damaged_image_named_with_the_archive_reason(self):
        box = Box(self)
        image = box.image("disk.img", "DISK", [("DATA.BIN", os.urandom(20000), None)])
        data = c.read(image)
        stored = box.path("stored.zip")
        c._run(["zip", "-q", "-0", stored, "disk.img"], cwd=box.images)
        bad_crc = bytearray(c.read(stored))
        at = bytes(bad_crc).index(data[:4096]) + 2048
        bad_crc[at] ^= 0xFF
        c._run(["zip", "-q", "-9", box.path("deflated.zip"), "disk.img"], cwd=box.images)
        bad_deflate = bytearray(c.read(box.path("deflated.zip")))
        for at in range(60, min(len(bad_deflate) - 200, 4000), 7):
            bad_deflate[at] ^= 0x5A
        c._run(["zip", "-q", "-P", "secret", box.path("encrypted.zip"), "disk.img"], cwd=box.images)
        cases = {"bad-crc.zip": bytes(bad_crc), "bad-deflate.zip": bytes(bad_deflate),
                 "encrypted.zip": c.read(box.path("encrypted.zip"))}
        for name, archive in cases.items():
            with self.subTest(name):
                path = c.write(box.path(name), archive)
                rep = box.path("r.json")
                status, out, err = scan("--report=" + rep, "-o", box.path(name + ".cat"), path)
                self.assertEqual(status, 1, err)
                lines = report(rep)
                self.assertEqual(lines[0]["outcome"], "damaged", lines)
                self.assertEqual(lines[0].get("member"), "disk.img", lines)
                reason = lines[0]["reason"]
                self.assertTrue(reason and reason == reason.strip(), repr(reason))
                self.assertNotIn("cannot be read: the archive cannot be read", reason)
                self.assertTrue(all(r["outcome"] == "damaged" for r in lines), lines)
                self.assertIn("disk.img: damaged: " + reason, err)
                self.assertNotIn("not an image", out + err)

    def test_an_archive_that_expands_beyond_its_budget_is_damaged_and_the_scan_goes_on(self):
        # 300 members of 32 MiB of zeros, 9.4 GiB in all, in a tar.gz of a few hundred KB: each
        # member a gzip stream of its own, one after another, so that it is made in a moment.
        box = Box(self)
        good = box.image("good.img", "GOOD")
        zeros = gzip.compress(bytes(32 << 20), compresslevel=9)
        with open(box.path("bomb.tar.gz"), "wb") as f:
            for n in range(300):
                info = tarfile.TarInfo("zeros%03d.img" % n)
                info.size = 32 << 20
                f.write(gzip.compress(info.tobuf(format=tarfile.USTAR_FORMAT)) + zeros)
            f.write(gzip.compress(bytes(1024)))
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), box.path("bomb.tar.gz"), good)
        self.assertEqual(status, 1, err)
        got = [(r.get("member"), r["outcome"], r.get("reason")) for r in report(rep)]
        self.assertEqual(got[-2:], [(None, "damaged", "the archive cannot be read: it expands to more than 1024 MiB"),
                                    (None, "catalogued", None)])
        self.assertEqual({outcome for _, outcome, _ in got[:-2]}, {"not an image"})
        self.assertLessEqual(len(got) - 2, 32)

    def test_a_damaged_archive_is_reported_and_the_scan_goes_on(self):
        box = Box(self)
        good = box.image("good.img", "GOOD")
        c._run(["zip", "-q", box.path("a.zip"), "good.img"], cwd=box.images)
        cut = c.write(box.path("cut.zip"), c.read(box.path("a.zip"))[:200])
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), cut, good)
        self.assertEqual(status, 1, err)
        got = [(r["path"], r["outcome"]) for r in report(rep)]
        self.assertEqual(got, [(cut, "damaged"), (cut, "damaged"), (good, "catalogued")])


class Damage(unittest.TestCase):
    def test_damaged_images_are_reported_with_their_dos_message(self):
        box = Box(self)
        good = box.image("a.img", "GOOD")
        bad = os.path.join(box.images, "b-bad.img")
        data = bytearray(c.read(good))
        data[11:13] = b"\x00\x00"  # bytes per sector 0
        c.write(bad, bytes(data))
        short = c.write(os.path.join(box.images, "c-short.img"), c.read(good)[:4096])
        c.write(os.path.join(box.images, "d-text.txt"), b"hello\n" * 200)
        c.write(os.path.join(box.images, "e-empty.img"), b"")
        # Failed dumps: a diskette's size and nothing readable where its boot sector should be.
        c.write(os.path.join(box.images, "f-zeros.img"), bytes(1474560))
        c.write(os.path.join(box.images, "g-zeros.img"), bytes(163840))
        c.write(os.path.join(box.images, "h-photo.jpg"), b"\xff\xd8\xff\xe0" + bytes(500000))
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), box.images)
        self.assertEqual(status, 1)
        got = [(os.path.basename(r["path"]), r["outcome"], r.get("reason")) for r in report(rep)]
        self.assertEqual(got, [("a.img", "catalogued", None),
                               ("b-bad.img", "damaged", "General failure reading drive A"),
                               ("c-short.img", "damaged", "Sector not found reading drive A"),
                               ("d-text.txt", "not an image", "no diskette image"),
                               ("e-empty.img", "not an image", "no diskette image"),
                               ("f-zeros.img", "damaged", "the size of a diskette image, but no boot sector"),
                               ("g-zeros.img", "damaged", "the size of a diskette image, but no boot sector"),
                               ("h-photo.jpg", "not an image", "no diskette image")])
        self.assertIn("4 damaged", out)
        self.assertIn("f-zeros.img: damaged: the size of a diskette image, but no boot sector", err)

    def test_folders_too_deep_to_walk_are_named_and_counted(self):
        box = Box(self)
        box.image("a.img", "TOP")
        deep = box.images
        for level in range(1, 68):
            deep = os.path.join(deep, "d")
            os.mkdir(deep)
            if level in (64, 66):
                c.make_diskette(os.path.join(deep, "x.img"), "LEVEL%d" % level)
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), box.images)
        self.assertEqual(status, 1, err)
        not_walked = os.path.join(box.images, *["d"] * 65)
        self.assertEqual([(r["path"], r["outcome"]) for r in report(rep)],
                         [(os.path.join(box.images, "a.img"), "catalogued"),
                          (not_walked, "skipped"),
                          (os.path.join(box.images, *["d"] * 64, "x.img"), "catalogued")])
        self.assertIn(not_walked + ": skipped: more than 64 folders deep, not walked", err)
        self.assertEqual(out, "3 images: 2 catalogued, 1 skipped\n")

    def test_a_link_back_into_the_walk_is_named_for_what_it_is(self):
        box = Box(self)
        box.image("a.img", "ONE")
        os.mkdir(os.path.join(box.images, "sub"))
        box.image("sub/b.img", "TWO")
        os.symlink(".", os.path.join(box.images, "self"))
        os.symlink("sub", os.path.join(box.images, "to-sub"))
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), box.images)
        self.assertEqual(status, 0, err)
        why = "a symbolic link to a folder inside the walk, not followed: its files are read there"
        self.assertEqual([(os.path.basename(r["path"]), r["outcome"], r.get("reason")) for r in report(rep)],
                         [("a.img", "catalogued", None), ("self", "not an image", why),
                          ("b.img", "catalogued", None), ("to-sub", "not an image", why)])
        self.assertIn("self: not an image: " + why, err)

    def test_names_on_standard_error_cannot_steer_the_terminal(self):
        box = Box(self)
        folder = os.fsencode(box.images)
        # ESC, a C1 control (CSI as UTF-8) and a raw byte 9Bh that some terminals take as CSI.
        for name in [b"a\x1b[2J.img", b"b\xc2\x9b2J.img", b"c\x9b2J.img"]:
            c.write(os.path.join(folder, name), b"not an image")
        done = subprocess.run([DISKCAT_SCAN, "-o", box.path("run.cat"), box.images], capture_output=True, env=ENV)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stderr.decode("utf-8").splitlines()  # strict: the whole is valid UTF-8
        self.assertEqual(len(lines), 3, lines)
        for line in lines:
            self.assertFalse(any(0x80 <= ord(ch) < 0xA0 or ord(ch) < 0x20 for ch in line), ascii(line))
        self.assertIn("a\u2190[2J.img: not an image", lines[0])
        self.assertIn("b\ufffd2J.img: not an image", lines[1])
        self.assertIn("c\ufffd2J.img: not an image", lines[2])
        missing = subprocess.run([DISKCAT_SCAN, "-o", box.path("run.cat"), os.path.join(folder, b"gone\x9b.img")],
                                 capture_output=True, env=ENV)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("gone\ufffd.img: No such file or directory", missing.stderr.decode("utf-8"))

    def test_symbolic_links_are_followed_only_inside_the_folder(self):
        box = Box(self)
        inside = box.image("a.img", "INSIDE")
        outside = c.make_diskette(box.path("outside.img"), "OUTSIDE")
        os.symlink(inside, os.path.join(box.images, "b-link.img"))
        os.symlink(outside, os.path.join(box.images, "c-out.img"))
        os.symlink(box.work, os.path.join(box.images, "d-loop"))
        rep = box.path("r.json")
        status, out, err = scan("--report=" + rep, "-o", box.path("run.cat"), box.images)
        self.assertEqual(status, 1)
        got = [(os.path.basename(r["path"]), r["outcome"]) for r in report(rep)]
        self.assertEqual(got, [("a.img", "catalogued"), ("b-link.img", "already catalogued"), ("c-out.img", "skipped"),
                               ("d-loop", "skipped")])


class Kills(unittest.TestCase):
    def test_a_killed_scan_leaves_the_run_file_whole_and_a_second_run_completes_it(self):
        box = Box(self)
        for n in range(12):
            box.image("img%02d.img" % n, "DISK%02d" % n, [("F.TXT", b"q" * n, None)])
        c._run(["zip", "-q", box.path("more.zip")] + ["img%02d.img" % n for n in range(8, 12)], cwd=box.images)
        for n in range(8, 12):
            os.remove(os.path.join(box.images, "img%02d.img" % n))
        paths = [box.images, box.path("more.zip")]
        complete = box.path("complete.cat")
        self.assertEqual(scan("--jobs=2", "-o", complete, *paths)[0], 0)
        whole = blocks(c.read(complete))
        self.assertEqual(len(whole), 12)
        env = dict(ENV, DISKCAT_SCAN_TEST_STEPS="1")
        for kill_after in (0, 1, 5, 11):
            run = box.path("run%d.cat" % kill_after)
            scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=3", "-o", run, *paths], env=env,
                                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            for _ in range(kill_after):
                self.assertEqual(scanner.stderr.readline(), b"diskcat-scan: appended\n")
                scanner.stdin.write(b"x")
                scanner.stdin.flush()
            if kill_after > 0:
                self.assertEqual(scanner.stderr.readline(), b"diskcat-scan: appended\n")
            scanner.send_signal(signal.SIGKILL)
            scanner.wait()
            scanner.stdin.close()
            scanner.stderr.close()
            got = blocks(c.read(run)) if os.path.exists(run) else []
            self.assertEqual(got, whole[:len(got)], "the run file holds whole blocks in order")
            self.assertEqual(len(got), min(kill_after + 1, 12) if kill_after else len(got))
            self.assertEqual(scan("--jobs=2", "-o", run, *paths)[0], 0)
            self.assertEqual(c.read(run), c.read(complete), "the second run adds exactly what was missing")


class ReportFile(unittest.TestCase):
    def test_a_kill_leaves_the_old_report_and_nothing_beside_it(self):
        box = Box(self)
        for n in range(3):
            box.image("img%d.img" % n, "DISK%d" % n)
        reports = box.path("reports")
        os.mkdir(reports)
        rep = c.write(os.path.join(reports, "r.json"), b"old report\n")
        scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=1", "--report=" + rep, "-o", box.path("run.cat"), box.images],
                                   env=dict(ENV, DISKCAT_SCAN_TEST_STEPS="1"), stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(scanner.stderr.readline(), b"diskcat-scan: appended\n")
        scanner.send_signal(signal.SIGKILL)
        scanner.wait()
        scanner.stdin.close()
        scanner.stderr.close()
        self.assertEqual(c.read(rep), b"old report\n")
        self.assertEqual(os.listdir(reports), ["r.json"])
        self.assertEqual(scan("--report=" + rep, "-o", box.path("run.cat"), box.images)[0], 0)
        self.assertEqual(os.listdir(reports), ["r.json"])
        self.assertEqual(len(report(rep)), 3)

    def test_a_link_has_its_file_replaced_and_a_descriptor_name_is_written_through(self):
        box = Box(self)
        box.image("a.img", "ONE")
        real = c.write(box.path("real.json"), b"old\n")
        os.symlink("real.json", box.path("link.json"))
        self.assertEqual(scan("--report=" + box.path("link.json"), "-o", box.path("run1.cat"), box.images)[0], 0)
        self.assertTrue(os.path.islink(box.path("link.json")))
        self.assertEqual([r["outcome"] for r in report(real)], ["catalogued"])
        # Standard output a regular file the caller opened: added to, not replaced under it.
        shell_output = c.write(box.path("out.txt"), b"")
        with open(shell_output, "ab") as out:
            done = subprocess.run([DISKCAT_SCAN, "--report=/dev/stdout", "-o", box.path("run2.cat"), box.images],
                                  stdout=out, stderr=subprocess.PIPE, env=ENV)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = c.read(shell_output).split(b"\n")
        self.assertEqual(json.loads(lines[0])["outcome"], "catalogued")
        self.assertEqual(lines[1], b"1 image: 1 catalogued")
        self.assertEqual(sorted(os.listdir(box.work)),
                         sorted(["images", "link.json", "out.txt", "real.json", "run1.cat", "run2.cat"]))

    def test_a_descriptor_name_writes_through_the_descriptor_the_scan_was_given(self):
        box = Box(self)
        for n in range(3):
            box.image("img%d.img" % n, "DISK%d" % n)
        for number, name in enumerate(["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"]):
            with self.subTest(name):
                output = box.path("out.txt")
                with open(output, "wb") as out:  # as the shell's > opens it
                    done = subprocess.run([DISKCAT_SCAN, "--report=" + name, "-o", box.path("run%d.cat" % number), box.images],
                                          stdout=out, stderr=subprocess.PIPE, env=ENV)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = c.read(output).decode().splitlines()
                self.assertEqual([json.loads(line)["name"] for line in lines[:3]], ["DISK0", "DISK1", "DISK2"])
                self.assertEqual(lines[3:], ["3 images: 3 catalogued"])

    def test_a_pipe_nobody_reads_is_refused_before_anything_is_made(self):
        box = Box(self)
        box.image("a.img", "ONE")
        fifo = box.path("report.fifo")
        os.mkfifo(fifo)
        run = box.path("run.cat")
        done = subprocess.run([DISKCAT_SCAN, "--report=" + fifo, "-o", run, box.images],
                              capture_output=True, env=ENV, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"no program reads the pipe " + fifo.encode(), done.stderr)
        self.assertFalse(os.path.exists(run))
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        done = subprocess.run([DISKCAT_SCAN, "--report=" + fifo, "-o", run, box.images],
                              capture_output=True, env=ENV, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(json.loads(os.read(reader, 65536))["name"], "ONE")


class Interrupt(unittest.TestCase):
    def test_an_interrupted_scan_keeps_what_it_listed_and_says_so(self):
        box = Box(self)
        for n in range(10):
            box.image("%02d.img" % n, "D%02d" % n)
        run, rep = box.path("run.cat"), box.path("r.json")
        scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=1", "--report=" + rep, "-o", run, box.images],
                                   env=dict(ENV, DISKCAT_SCAN_TEST_STEPS="1"), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(scanner.stderr.readline(), b"diskcat-scan: appended\n")
        scanner.send_signal(signal.SIGINT)
        out, err = scanner.communicate(b"x" * 20)
        self.assertEqual(scanner.returncode, 1, err)
        self.assertIn(b"interrupted", err)
        got = blocks(c.read(run))
        self.assertLess(len(got), 10)
        self.assertEqual([r["name"] for r in report(rep)], ["D%02d" % n for n in range(len(report(rep)))])
        self.assertEqual(len(report(rep)), len(got))
        self.assertRegex(out, rb"^%d images?: %d catalogued\n$" % (len(got), len(got)))
        self.assertEqual(scan("-o", run, box.images)[0], 0)
        self.assertEqual(len(blocks(c.read(run))), 10)


class ReaderCrash(unittest.TestCase):
    def test_an_archive_reader_that_crashes_takes_only_its_archive_down(self):
        box = Box(self)
        names = []
        for n in range(20):
            names.append(os.path.basename(box.image("m%02d.img" % n, "M%02d" % n, [("F.TXT", os.urandom(2000), None)])))
        c._run(["zip", "-q", "-0", box.path("big.zip")] + names, cwd=box.images)
        first = box.image("a-first.img", "FIRST")
        last = c.make_diskette(box.path("z-last.img"), "LAST")
        run, rep = box.path("run.cat"), box.path("r.json")
        scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=1", "--report=" + rep, "-o", run, first, box.path("big.zip"), last],
                                   env=dict(ENV, DISKCAT_SCAN_TEST_STEPS="1"), stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual(scanner.stderr.readline(), b"diskcat-scan: appended\n")
        # The scan waits after its first block; the reader waits for room to send more members.
        deadline = time.monotonic() + 30
        readers = []
        while not readers and time.monotonic() < deadline:
            readers = c.sandbox_roles(scanner.pid, "libarchive")
        self.assertEqual(len(readers), 1)
        os.kill(readers[0], signal.SIGSEGV)
        scanner.stdin.write(b"x" * 100)
        scanner.stdin.close()
        err = scanner.stderr.read().decode()
        scanner.stderr.close()
        self.assertEqual(scanner.wait(), 1, err)
        outcomes = [(r.get("member"), r["outcome"]) for r in report(rep)]
        self.assertEqual(outcomes[0], (None, "catalogued"))
        self.assertEqual(outcomes[-2:], [(None, "damaged"), (None, "catalogued")])
        self.assertIn("Segmentation fault", report(rep)[-2]["reason"])
        caught = outcomes[1:-2]
        self.assertLess(len(caught), 20)
        self.assertEqual(caught, [("m%02d.img" % n, "catalogued") for n in range(len(caught))])
        self.assertEqual([b[:b.index(c.CRLF)] for b in blocks(c.read(run))],
                         [b"[FIRST]"] + [b"[M%02d]" % n for n in range(len(caught))] + [b"[LAST]"])

class Collection(unittest.TestCase):
    def test_merge_and_find_read_the_run_file(self):
        box = standard_box(self)
        run = box.path("run.cat")
        self.assertEqual(scan("--tree", "-o", run, box.images)[0], 0)
        master = c.write(box.path("master.cat"), b"")
        status, out, err = c.merge(master, run)
        self.assertEqual(status, 0, err)
        status, out, err = c.find("DOOM.EXE", master)
        self.assertEqual(status, 0, err)
        self.assertIn("GAMES", out)
        status, out, err = c.find("NOTES.TXT", run)
        self.assertEqual(status, 0, err)
        self.assertIn("C-UNLAB", out)


class CommandLine(unittest.TestCase):
    def test_usage(self):
        box = Box(self)
        image = box.image("a.img", "A")
        run = box.path("run.cat")
        for args, status, stream, text in [
                (["--help"], 0, 1, "Usage: diskcat-scan"),
                (["-h", "--bogus"], 0, 1, "Usage: diskcat-scan"),
                (["--version"], 0, 1, "diskcat-scan "),
                (["--bogus", "-o", run, image], 2, 2, "unknown option '--bogus'"),
                (["-x", "-o", run, image], 2, 2, "unknown option '-x'"),
                ([image], 2, 2, "no run catalogue"),
                (["-o", run], 2, 2, "no image"),
                (["--jobs=0", "-o", run, image], 2, 2, "--jobs"),
                (["--clash=maybe", "-o", run, image], 2, 2, "--clash"),
                (["--unlabelled=x", "-o", run, image], 2, 2, "--unlabelled"),
                (["-o", run, box.path("missing.img")], 2, 2, "missing.img"),
                (["--master=" + box.path("nomaster.cat"), "-o", run, image], 2, 2, "nomaster.cat"),
                (["--report=" + run, "-o", run, image], 2, 2, "the report %s is the run catalogue" % run),
                (["--report=" + box.path(".", "run.cat"), "-o", run, image], 2, 2, "is the run catalogue"),
                (["--report=" + image, "--master=" + image, "-o", run, image], 2, 2, "is the master catalogue"),
                (["--master=" + run, "-o", run, image], 2, 2, "is the run catalogue")]:
            if "--master=" + run in args:
                c.write(run, b"")
            got = scan(*args)
            self.assertEqual(got[0], status, args)
            self.assertIn(text, got[stream], args)
            if status == 2 and "--master=" + run not in args:
                self.assertFalse(os.path.exists(run), args)
        dashed = c.make_diskette(os.path.join(box.work, "-dash.img"), "DASH")
        self.assertEqual(scan("-o", run, "--", "-dash.img", cwd=box.work)[0], 0)
        self.assertTrue(c.read(run).startswith(b"[DASH]"))

    def test_a_run_catalogue_named_by_a_symbolic_link_is_refused_before_anything_is_made(self):
        box = Box(self)
        image = box.image("a.img", "A")
        real = c.write(box.path("real.cat"), b"")
        os.symlink("real.cat", box.path("link.cat"))
        os.symlink("nowhere.cat", box.path("dangling.cat"))
        rep = box.path("r.json")
        for link in ("link.cat", "dangling.cat"):
            with self.subTest(link):
                status, out, err = scan("--report=" + rep, "-o", box.path(link), image)
                self.assertEqual(status, 2)
                self.assertIn("the run catalogue %s is a symbolic link" % box.path(link), err)
                self.assertFalse(os.path.exists(rep))
        self.assertEqual(c.read(real), b"")
        self.assertFalse(os.path.exists(box.path("nowhere.cat")))

    def test_a_run_file_that_is_no_catalogue_is_refused_unchanged(self):
        box = Box(self)
        image = box.image("a.img", "A")
        junk = c.write(box.path("junk.cat"), b"HELLO    TXT             6 12-20-26  10:47p\r\n")
        status, out, err = scan("-o", junk, image)
        self.assertEqual(status, 2)
        self.assertEqual(c.read(junk), b"HELLO    TXT             6 12-20-26  10:47p\r\n")

    def test_progress_on_a_terminal_and_only_the_summary_elsewhere(self):
        box = Box(self)
        for n in range(3):
            box.image("%d.img" % n, "D%d" % n)
        status, out, err = scan("-o", box.path("piped.cat"), box.images)
        self.assertEqual(out, "3 images: 3 catalogued\n")
        self.assertEqual(err, "")
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(DISKCAT_SCAN, [DISKCAT_SCAN, "-o", box.path("tty.cat"), box.images], ENV)
        seen = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        _, wait_status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(wait_status), 0)
        self.assertRegex(seen, rb"\r\d of 3 images.*\x1b\[K")
        self.assertTrue(seen.endswith(b"3 images: 3 catalogued\r\n"), seen)


if __name__ == "__main__":
    unittest.main()
