"""diskcat-scan --index: the collection index checked against sleuthkit's fiwalk and mtools' mcopy
on images made by mkfs.fat and mformat, damage done byte by byte and named file by file,
incremental rescans, refusals that change nothing, and kills at many points after which a second
run makes the run file and the index agree."""

import ctypes
import ctypes.util
import fcntl
import gzip
import io
import os
import shutil
import signal
import struct
import sqlite3
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zipfile
import zlib
import hashlib

import collection as c
from test_scan import DISKCAT_SCAN, ENV, Box, blocks, first_sector_of, image_disk_of, report, scan

SCHEMA_VERSION = 2


def rows(index, sql, *args):
    db = sqlite3.connect(index)
    try:
        return db.execute(sql, args).fetchall()
    finally:
        db.close()


def entries(index, image_path):
    """{(directory, short name): row} of one image, as dicts."""
    db = sqlite3.connect(index)
    db.row_factory = sqlite3.Row
    try:
        found = db.execute("SELECT e.* FROM entries e JOIN images i ON i.id = e.image_id WHERE i.path = ?",
                           (image_path,)).fetchall()
    finally:
        db.close()
    return {(row["directory"], row["short_name"]): dict(row) for row in found}


def fiwalk_files(image):
    """Every regular file fiwalk -X finds: (path, allocated, md5, sha1)."""
    xml = image + ".xml"
    c._run(["fiwalk", "-X", xml, image])
    files = []
    for element in ET.parse(xml).iter():
        if not element.tag.endswith("fileobject"):
            continue
        fields = {child.tag.split("}")[-1]: child for child in element}
        name = fields["filename"].text
        if fields.get("name_type") is None or fields["name_type"].text != "r" or name.startswith("$"):
            continue
        if "Volume Label" in name:
            continue
        digests = {child.attrib.get("type", "").lower(): child.text for child in element if child.tag.endswith("hashdigest")}
        allocated = fields.get("alloc") is not None and fields["alloc"].text == "1"
        files.append((name, allocated, digests.get("md5"), digests.get("sha1")))
    return files


def mcopy_bytes(image, dos_path):
    return subprocess.run(["mcopy", "-n", "-i", image, "::" + dos_path, "-"], capture_output=True, check=True,
                          env=ENV).stdout


def index_names(index):
    return sorted(name for (name,) in rows(index, "SELECT volume_name FROM images WHERE volume_name IS NOT NULL"))


def run_file_names(run):
    return sorted(block.split(c.CRLF)[0][1:-1].decode("cp437") for block in blocks(c.read(run))) if os.path.exists(run) else []


def integrity(index):
    return rows(index, "PRAGMA integrity_check")


class AgainstFiwalk(unittest.TestCase):
    """Hashes of every file, allocated and deleted, equal fiwalk's; CRC32 and SHA-256 equal those of
    the file mcopy extracts."""

    IMAGES = [
        ("FAT12 by mformat", ["mformat", "-C", "-f", "1440", "-v", "TWELVE", "-i"]),
        ("FAT12 by mkfs.fat", ["mkfs.fat", "-C", "-n", "TWELVE", "{image}", "1440"]),
        ("FAT16 by mkfs.fat", ["mkfs.fat", "-C", "-F", "16", "-n", "SIXTEEN", "{image}", "20000"]),
        ("FAT32 by mkfs.fat", ["mkfs.fat", "-C", "-F", "32", "-s", "1", "-n", "THIRTYTWO", "{image}", "40000"]),
    ]
    FILES = [("HELLO.TXT", b"hello\n"), ("BIG.DAT", bytes(range(256)) * 700), ("EMPTY.TXT", b""),
             ("Long file name.document", b"long " * 300), ("SUB/INNER.TXT", b"inner" * 999),
             ("SUB/DEEP/LEAF.BIN", os.urandom(5000)), ("HIDDEN.SYS", b"hidden" * 100)]
    DELETED = [("GONE.TXT", b"gone but recoverable " * 90), ("SUB/WENT.BIN", os.urandom(3000))]

    def blank(self, box, title, command):
        image = box.path("images", title.replace(" ", "-") + ".img")
        if command[0] == "mformat":
            c._run(command + [image, "::"], env=ENV)
        else:
            c._run([part.replace("{image}", image) for part in command])
        return image

    def make(self, box, title, command):
        image = self.blank(box, title, command)
        c._run(["mmd", "-i", image, "::SUB", "::SUB/DEEP"], env=ENV)
        staging = box.path("staging")
        os.makedirs(staging, exist_ok=True)
        for number, (name, data) in enumerate(self.FILES + self.DELETED):
            c.write(os.path.join(staging, "f%d" % number), data)
            c._run(["mcopy", "-i", image, os.path.join(staging, "f%d" % number), "::" + name], env=ENV)
        c._run(["mattrib", "-i", image, "+h", "+s", "::HIDDEN.SYS"], env=ENV)
        for name, _ in self.DELETED:
            c._run(["mdel", "-i", image, "::" + name], env=ENV)
        return image

    def test_every_file_and_deleted_file_has_fiwalks_md5_and_sha1(self):
        box = Box(self)
        for title, command in self.IMAGES:
            with self.subTest(title):
                image = self.make(box, title, command)
                index = box.path(title + ".db")
                status, out, err = scan("--index=" + index, "-o", box.path(title + ".cat"), image)
                self.assertEqual((status, err), (0, ""))
                ours = entries(index, image)
                theirs = fiwalk_files(image)
                self.assertEqual(len([f for f in theirs if not f[1]]), len(self.DELETED), theirs)
                for name, allocated, md5, sha1 in theirs:
                    directory, _, base = name.rpartition("/")
                    key_directory = "\\" + directory.replace("/", "\\")
                    matches = [row for (d, short), row in ours.items() if d == key_directory and
                               (short == base or row["long_name"] == base or
                                (not allocated and row["deleted"] and short[1:] == base[1:]))]
                    self.assertEqual(len(matches), 1, name)
                    row = matches[0]
                    self.assertEqual(bool(row["deleted"]), not allocated, name)
                    self.assertEqual(bool(row["recovered"]), not allocated, name)
                    if md5 is None:  # fiwalk gives no digests of an empty file
                        self.assertEqual(row["size"], 0, name)
                        md5, sha1 = hashlib.md5(b"").hexdigest(), hashlib.sha1(b"").hexdigest()
                    self.assertEqual((row["md5"], row["sha1"]), (md5, sha1), name)
                for name, data in self.FILES:
                    directory, _, base = ("/" + name).rpartition("/")
                    row = [r for (d, s), r in ours.items() if d == (directory.replace("/", "\\") or "\\")
                           and (s == base or r["long_name"] == base)][0]
                    extracted = mcopy_bytes(image, name)
                    self.assertEqual(extracted, data)
                    self.assertEqual(row["crc32"], "%08x" % zlib.crc32(extracted), name)
                    self.assertEqual(row["sha256"], hashlib.sha256(extracted).hexdigest(), name)
                    self.assertEqual((row["damaged_sectors"], row["chain_faults"]), ("", ""), name)
                hidden = ours[("\\", "HIDDEN.SYS")]
                self.assertEqual(hidden["attributes"] & 0x06, 0x06)
                label = [r for r in ours.values() if r["is_volume_label"]]
                self.assertEqual(len(label), 1)
                diskette = rows(index, "SELECT d.label, d.file_system, d.unreadable_count FROM diskettes d")
                self.assertEqual(diskette, [(label[0]["short_name"], title.split()[0], 0)])

    def test_a_deleted_file_written_around_another_has_fiwalks_md5_and_sha1(self):
        box = Box(self)
        staging = box.path("staging")
        os.makedirs(staging, exist_ok=True)

        def add(image, name, data):
            c.write(os.path.join(staging, name), data)
            c._run(["mcopy", "-i", image, os.path.join(staging, name), "::" + name], env=ENV)

        for title, command in self.IMAGES:
            with self.subTest(title):
                image = self.blank(box, title, command)
                raw = c.read(image)
                cluster = int.from_bytes(raw[11:13], "little") * raw[13]
                add(image, "A.DAT", b"a" * cluster)
                add(image, "GAP.DAT", b"g" * cluster)
                add(image, "C.DAT", b"c" * cluster)
                c._run(["mdel", "-i", image, "::GAP.DAT"], env=ENV)
                if title.startswith("FAT32"):  # mtools then looks for free clusters from the start, not after C.DAT
                    raw = bytearray(c.read(image))
                    info = int.from_bytes(raw[48:50], "little") * int.from_bytes(raw[11:13], "little")
                    raw[info + 492:info + 496] = b"\xff" * 4
                    c.write(image, bytes(raw))
                around = b"1" * cluster + b"2" * cluster + b"3" * 100
                add(image, "AROUND.DAT", around)
                runs = subprocess.run(["mshowfat", "-i", image, "::AROUND.DAT"], capture_output=True, check=True,
                                      env=ENV).stdout.decode()
                self.assertEqual(runs.count("<"), 2, "written around C.DAT: " + runs)
                c._run(["mdel", "-i", image, "::AROUND.DAT"], env=ENV)
                index = box.path(title + ".db")
                status, out, err = scan("--index=" + index, "-o", box.path(title + ".cat"), image)
                self.assertEqual((status, err), (0, ""))
                theirs = [(md5, sha1) for name, allocated, md5, sha1 in fiwalk_files(image) if not allocated]
                ours = [row for row in entries(index, image).values() if row["deleted"] and row["size"] == len(around)]
                self.assertEqual(len(ours), 1)
                self.assertEqual(ours[0]["recovered"], 1)
                self.assertEqual(ours[0]["chain_faults"], "")
                self.assertEqual(theirs, [(ours[0]["md5"], ours[0]["sha1"])])
                self.assertEqual(theirs, [(hashlib.md5(around).hexdigest(), hashlib.sha1(around).hexdigest())])

    def test_the_same_diskette_has_the_same_sector_hash_in_any_container(self):
        box = Box(self)
        raw = c.make_diskette(box.path("images", "a.img"), "SAME", [("A.TXT", b"a" * 1000, None)])
        c._run(["gzip", "-k", raw])
        c._run(["dsktrans", "-itype", "raw", "-otype", "imd", "-format", "ibm1440", raw, box.path("images", "a.imd")],
               env=ENV)
        index = box.path("i.db")
        self.assertEqual(scan("--index=" + index, "-o", box.path("r.cat"), box.images)[0], 0)
        found = rows(index, "SELECT container, sectors_sha256 FROM images ORDER BY path")
        self.assertEqual(sorted(kind for kind, _ in found), ["ImageDisk", "gzip", "raw"])
        self.assertEqual({digest for _, digest in found}, {hashlib.sha256(c.read(raw)).hexdigest()})



class Copies(unittest.TestCase):
    """The one hash of an image's sectors that the index keeps also tells its copies, as a scan
    without an index tells them."""

    def test_the_index_hash_is_sha256sum_of_the_image_and_copies_are_found_as_without_an_index(self):
        box = Box(self)
        first = box.image("a.img", "GAMES", [("DOOM.EXE", b"d" * 3000, "1994-12-10 10:00")])
        shutil.copyfile(first, box.path("inner.img"))
        zipped = box.path("first.zip")
        c._run(["zip", "-q", zipped, "inner.img"], cwd=box.work)
        shutil.copyfile(first, box.path("images", "b-copy.img"))
        with open(first, "rb") as source, gzip.open(box.path("images", "c-copy.img.gz"), "wb") as packed:
            packed.write(source.read())
        # A cut image still holds every sector it has: its copy is a copy. An ImageDisk file with a
        # bad sector has no sector hash: its copy is only the same listing.
        raw = c.read(c.make_diskette(box.path("raw.img"), "HURT", [("BIG.DAT", b"b" * 20000, None)]))
        big = first_sector_of(raw, b"BIG     DAT")
        for name in ("d-cut.img", "e-cut-copy.img"):
            c.write(box.path("images", name), raw[:(big + 5) * 512])
        sore = c.read(c.make_diskette(box.path("sore.img"), "SORE", [("BIG.DAT", b"s" * 20000, None)]))
        for name in ("f-bad.imd", "g-bad-copy.imd"):
            c.write(box.path("images", name), image_disk_of(sore, {big + 3: 5}))
        outputs = {}
        for indexed in (False, True):
            options = ["--index=" + box.path("i.db")] if indexed else []
            run, rep = box.path("run%d.cat" % indexed), box.path("r%d.json" % indexed)
            status, out, err = scan(*options, "--report=" + rep, "-o", run, zipped, box.images)
            self.assertEqual(status, 0, err)
            outputs[indexed] = (out, err, c.read(run), report(rep))
        self.assertEqual(outputs[True], outputs[False])
        reasons = {os.path.basename(r["path"]): r.get("reason") for r in outputs[True][3]}
        self.assertEqual(reasons["b-copy.img"], "a copy of %s: inner.img" % zipped)
        self.assertEqual(reasons["c-copy.img.gz"], "a copy of %s: inner.img" % zipped)
        self.assertEqual(reasons["e-cut-copy.img"], "a copy of " + box.path("images", "d-cut.img"))
        self.assertEqual(reasons["g-bad-copy.imd"], "the same listing as " + box.path("images", "f-bad.imd"))
        hashes = {(os.path.basename(path), member): digest
                  for path, member, digest in rows(box.path("i.db"), "SELECT path, member, sectors_sha256 FROM images")}
        sha256sum = lambda path: subprocess.run(["sha256sum", path], capture_output=True, check=True).stdout.split()[0].decode()
        games = sha256sum(first)
        self.assertEqual(hashes[("first.zip", "inner.img")], games)
        self.assertEqual(hashes[("a.img", "")], games)
        self.assertEqual(hashes[("b-copy.img", "")], games)
        self.assertEqual(hashes[("c-copy.img.gz", "")], games)
        self.assertEqual(hashes[("d-cut.img", "")], sha256sum(box.path("images", "d-cut.img")))


def fat12_layout(raw):
    sector, per_cluster, reserved = int.from_bytes(raw[11:13], "little"), raw[13], int.from_bytes(raw[14:16], "little")
    fats, root_entries, per_fat = raw[16], int.from_bytes(raw[17:19], "little"), int.from_bytes(raw[22:24], "little")
    fat = reserved * sector
    data = (reserved + fats * per_fat) * sector + root_entries * 32
    return fat, data, sector * per_cluster


def get_fat12(raw, cluster, fat_offset):
    at = fat_offset + cluster * 3 // 2
    pair = raw[at] | raw[at + 1] << 8
    return pair >> 4 if cluster & 1 else pair & 0xFFF


def set_fat12(raw, cluster, value, fat_offset):
    at = fat_offset + cluster * 3 // 2
    pair = raw[at] | raw[at + 1] << 8
    pair = (pair & 0x000F) | (value << 4) if cluster & 1 else (pair & 0xF000) | value
    raw[at], raw[at + 1] = pair & 0xFF, pair >> 8


def libmagic_types(samples):
    """What libmagic itself names each sample, with the tests the index leaves out left out too."""
    magic = ctypes.CDLL(ctypes.util.find_library("magic") or "libmagic.so.1")
    magic.magic_open.restype = ctypes.c_void_p
    magic.magic_load.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    magic.magic_buffer.restype = ctypes.c_char_p
    magic.magic_buffer.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    magic.magic_close.argtypes = [ctypes.c_void_p]
    no_check_compress, no_check_elf, error = 0x1000, 0x10000, 0x200
    cookie = magic.magic_open(no_check_compress | no_check_elf | error)
    try:
        magic.magic_load(cookie, None)
        return [magic.magic_buffer(cookie, sample, len(sample)).decode() for sample in samples]
    finally:
        magic.magic_close(cookie)


def dos_files():
    """The kinds of file DOS diskettes hold, each several times over: more samples than a pipe holds."""
    mz = bytearray(6000)
    mz[0:28] = b"MZ" + struct.pack("<13H", 0x100, 12, 0, 2, 0x10, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x1C, 0)
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("README.TXT", "read me\r\n" * 400)
    kinds = [("EXE", bytes(mz)), ("COM", bytes([0xB4, 0x09, 0xBA, 0x09, 0x01, 0xCD, 0x21, 0xCD, 0x20]) + b"Hi!$"),
             ("BAT", b"@ECHO OFF\r\nPATH C:\\DOS\r\nSET TEMP=C:\\TEMP\r\n"),
             ("TXT", b"A line of a text file.\r\n" * 300), ("ZIP", archive.getvalue()),
             ("GIF", b"GIF89a" + struct.pack("<HH", 32, 32) + b"\xf7\x00\x00" + bytes(300)),
             ("DAT", bytes(range(256)) * 20)]
    return [("F%02d.%s" % (n, kind), data + b"%d" % n if kind == "TXT" else data)
            for n in range(8) for kind, data in kinds]


class Types(unittest.TestCase):
    def test_every_file_has_the_type_libmagic_gives_its_first_4_kib(self):
        box = Box(self)
        files = dos_files()
        image = c.make_diskette(box.path("images", "a.img"), "TYPES", [(name, data, None) for name, data in files])
        index = box.path("i.db")
        # One job: its files go to two helpers in turn.
        status, _, err = scan("--jobs=1", "--index=" + index, "-o", box.path("r.cat"), image)
        self.assertEqual((status, err), (0, ""))
        ours = entries(index, image)
        expected = libmagic_types([data[:4096] for _, data in files])
        self.assertEqual([ours[("\\", name)]["type"] for name, _ in files], expected)
        by_kind = {name[-3:]: ours[("\\", name)]["type"] for name, _ in files}
        self.assertIn("MS-DOS executable", by_kind["EXE"])
        self.assertIn("DOS batch file", by_kind["BAT"])
        self.assertIn("ASCII text", by_kind["TXT"])
        self.assertIn("Zip archive", by_kind["ZIP"])


class Damage(unittest.TestCase):
    """Damage rows match the sectors and chains the test damaged, file by file."""

    def test_bad_sectors_of_imagedisk_and_a_cut_image_are_named_on_their_files(self):
        box = Box(self)
        raw = c.read(c.make_diskette(box.path("raw.img"), "HURT", [("BIG.DAT", b"b" * 20000, None),
                                                                  ("SMALL.TXT", b"s" * 100, None)]))
        big = first_sector_of(raw, b"BIG     DAT")
        c.write(box.path("images", "bad.imd"), image_disk_of(raw, {big + 3: 5, big + 7: 0}))
        small = first_sector_of(raw, b"SMALL   TXT")
        c.write(box.path("images", "cut.img"), raw[:small * 512])
        index = box.path("i.db")
        status, out, err = scan("--index=" + index, "-o", box.path("r.cat"), box.images)
        self.assertEqual(status, 0, err)
        bad = entries(index, box.path("images", "bad.imd"))
        self.assertEqual(bad[("\\", "BIG.DAT")]["damaged_sectors"], "%d,%d" % (big + 3, big + 7))
        self.assertEqual(bad[("\\", "SMALL.TXT")]["damaged_sectors"], "")
        cut = entries(index, box.path("images", "cut.img"))
        self.assertEqual(cut[("\\", "SMALL.TXT")]["damaged_sectors"], str(small))
        self.assertEqual(cut[("\\", "BIG.DAT")]["damaged_sectors"], "")
        self.assertEqual(cut[("\\", "BIG.DAT")]["sha256"], hashlib.sha256(b"b" * 20000).hexdigest())
        unreadable = dict(rows(index, "SELECT i.path, d.unreadable_count FROM diskettes d JOIN images i ON i.id = d.image_id"))
        self.assertEqual(unreadable[box.path("images", "bad.imd")], 2)
        self.assertEqual(unreadable[box.path("images", "cut.img")], 2880 - small)

    def test_chain_faults_are_named_on_standard_error_and_in_the_index(self):
        box = Box(self)
        raw = bytearray(c.read(c.make_diskette(box.path("raw.img"), "CHAINS", [
            ("LOOP.DAT", b"l" * 5000, None), ("FREE.DAT", b"f" * 5000, None), ("A.TXT", b"a" * 600, None),
            ("B.TXT", b"b" * 600, None)])))
        fat, data, cluster_bytes = fat12_layout(raw)
        first = {name: (first_sector_of(bytes(raw), name) * 512 - data) // cluster_bytes + 2
                 for name in (b"LOOP    DAT", b"FREE    DAT", b"A       TXT", b"B       TXT")}
        set_fat12(raw, first[b"LOOP    DAT"] + 2, first[b"LOOP    DAT"], fat)
        set_fat12(raw, first[b"FREE    DAT"] + 2, 0, fat)
        set_fat12(raw, first[b"A       TXT"], first[b"B       TXT"], fat)
        image = c.write(box.path("images", "chains.img"), bytes(raw))
        index = box.path("i.db")
        status, out, err = scan("--index=" + index, "-o", box.path("r.cat"), image)
        self.assertEqual(status, 0, err)
        found = {short: row["chain_faults"] for (_, short), row in entries(index, image).items() if row["chain_faults"]}
        self.assertEqual(found, {"LOOP.DAT": "loop, shorter than its size",
                                 "FREE.DAT": "outside the FAT, shorter than its size",
                                 "A.TXT": "longer than its size, cross-link", "B.TXT": "cross-link"})
        for short, faults in found.items():
            self.assertIn("%s: damage: A:\\%s: %s\n" % (image, short, faults), err)
        self.assertEqual(blocks(c.read(box.path("r.cat"))), blocks(c.catalogue_of(image)),
                         "dir would print the root whole: it is catalogued")

    def test_a_chain_that_runs_into_the_fat32_root_is_a_cross_link_of_both(self):
        box = Box(self)
        image = box.path("images", "thirtytwo.img")
        c._run(["mkfs.fat", "-C", "-F", "32", "-s", "1", "-n", "THIRTYTWO", image, "40000"])
        c.write(box.path("two"), b"t" * 1000)
        c._run(["mcopy", "-i", image, box.path("two"), "::TWO.DAT"], env=ENV)
        raw = bytearray(c.read(image))
        sector, per_cluster, reserved = int.from_bytes(raw[11:13], "little"), raw[13], int.from_bytes(raw[14:16], "little")
        fat, root = reserved * sector, int.from_bytes(raw[44:48], "little")
        data = fat + raw[16] * int.from_bytes(raw[36:40], "little") * sector
        records = data + (root - 2) * per_cluster * sector
        at = next(at for at in range(records, records + per_cluster * sector, 32) if raw[at:at + 11] == b"TWO     DAT")
        two = int.from_bytes(raw[at + 26:at + 28], "little") | int.from_bytes(raw[at + 20:at + 22], "little") << 16
        raw[fat + 4 * two:fat + 4 * two + 4] = root.to_bytes(4, "little")  # its second cluster is the root's
        c.write(image, bytes(raw))
        index = box.path("i.db")
        status, out, err = scan("--index=" + index, "-o", box.path("r.cat"), image)
        self.assertEqual(status, 0, err)
        self.assertEqual(err.splitlines(), ["diskcat-scan: %s: damage: A:\\: cross-link" % image,
                                            "diskcat-scan: %s: damage: A:\\TWO.DAT: cross-link" % image])
        self.assertEqual(entries(index, image)[("\\", "TWO.DAT")]["chain_faults"], "cross-link")

    def test_a_directory_that_loops_is_never_catalogued_as_a_whole_tree(self):
        box = Box(self)
        files = [("MANY/F%02d.TXT" % n, b"x", None) for n in range(40)]
        raw = bytearray(c.read(c.make_diskette(box.path("raw.img"), "LOOPDIR", files, ["MANY"])))
        fat, data, cluster_bytes = fat12_layout(raw)
        many = (first_sector_of(bytes(raw), b"MANY       ") * 512 - data) // cluster_bytes + 2
        second = get_fat12(raw, many, fat)
        self.assertLess(second, 0xFF0, "MANY takes three clusters")
        set_fat12(raw, second, many, fat)
        image = c.write(box.path("images", "loop.img"), bytes(raw))
        tree = box.path("tree.cat")
        status, out, err = scan("--tree", "-o", tree, image)
        self.assertEqual(status, 1)
        self.assertIn("%s: damaged: the directory A:\\MANY is cut short: loop\n" % image, err)
        self.assertEqual(c.read(tree), b"")
        root = box.path("root.cat")
        status, out, err = scan("-o", root, image)
        self.assertEqual(status, 0)
        self.assertIn("%s: damage: the directory A:\\MANY is cut short: loop\n" % image, err)
        self.assertEqual(c.read(root), c.catalogue_of(image))


class Incremental(unittest.TestCase):
    def test_unchanged_images_are_not_read_again_changed_ones_replaced_gone_ones_marked_or_pruned(self):
        box = Box(self)
        for n in range(4):
            box.image("d%d.img" % n, "DISK%d" % n, [("F.TXT", b"f" * (n + 1), None)])
        index, run = box.path("i.db"), box.path("r.cat")
        self.assertEqual(scan("--index=" + index, "-o", run, box.images)[0], 0)
        before = dict(rows(index, "SELECT path, id FROM images"))
        c.write(box.path("images", "d1.img"), c.read(box.path("images", "d1.img")))  # new inode, same bytes
        box.image("d2.img", "DISK2", [("F.TXT", b"changed", None)])
        os.remove(box.path("images", "d3.img"))
        status, out, err = scan("--index=" + index, "-o", run, box.images)
        self.assertEqual(status, 0, err)
        after = dict(rows(index, "SELECT path, id FROM images"))
        self.assertEqual(after[box.path("images", "d0.img")], before[box.path("images", "d0.img")], "not read again")
        self.assertNotEqual(after[box.path("images", "d1.img")], before[box.path("images", "d1.img")])
        self.assertEqual(rows(index, "SELECT e.size FROM entries e JOIN images i ON i.id = e.image_id "
                                     "WHERE i.path = ? AND e.short_name = 'F.TXT'", box.path("images", "d2.img")), [(7,)])
        self.assertEqual(rows(index, "SELECT path FROM images WHERE missing"), [(box.path("images", "d3.img"),)])
        self.assertEqual(scan("--index=" + index, "--prune", "-o", run, box.images)[0], 0)
        self.assertEqual(sorted(after) [:3], sorted(p for (p,) in rows(index, "SELECT path FROM images")))
        self.assertEqual(integrity(index), [("ok",)])

    def test_an_unchanged_image_still_gets_its_block_into_a_new_run_file(self):
        box = Box(self)
        box.image("a.img", "ALPHA", [("A.TXT", b"a", None)])
        index = box.path("i.db")
        self.assertEqual(scan("--index=" + index, "-o", box.path("one.cat"), box.images)[0], 0)
        self.assertEqual(scan("--index=" + index, "-o", box.path("two.cat"), box.images)[0], 0)
        self.assertEqual(c.read(box.path("two.cat")), c.read(box.path("one.cat")))

    def test_a_rescan_into_a_new_run_file_tells_copies_by_the_hashes_the_index_keeps(self):
        box = Box(self)
        first = box.image("a.img", "GAMES", [("DOOM.EXE", b"d" * 3000, "1994-12-10 10:00")])
        for name in ("b-copy.img", "c-copy.img"):
            shutil.copyfile(first, box.path("images", name))
        # Without a hash of every sector in the index, the copy check reads the image again.
        sore = c.read(c.make_diskette(box.path("sore.img"), "SORE", [("BIG.DAT", b"s" * 20000, None)]))
        big = first_sector_of(sore, b"BIG     DAT")
        for name in ("f-bad.imd", "g-bad-copy.imd"):
            c.write(box.path("images", name), image_disk_of(sore, {big + 3: 5}))
        index = box.path("i.db")
        runs = []
        for number in range(2):
            run, rep = box.path("run%d.cat" % number), box.path("r%d.json" % number)
            status, out, err = scan("--index=" + index, "--report=" + rep, "-o", run, box.images)
            self.assertEqual(status, 0, err)
            runs.append((out, err, c.read(run), {os.path.basename(r["path"]): r.get("reason") for r in report(rep)}))
            if number > 0:
                continue
            # Its last sector changed in place, its size, time and inode kept: unchanged, not read again.
            changed = box.path("images", "c-copy.img")
            facts = os.stat(changed)
            with open(changed, "r+b") as f:
                f.seek(facts.st_size - 512)
                f.write(b"\xf6" * 512)
            os.utime(changed, ns=(facts.st_atime_ns, facts.st_mtime_ns))
        self.assertEqual(runs[1], runs[0])
        self.assertEqual(runs[1][3]["c-copy.img"], "a copy of " + first)
        self.assertEqual(runs[1][3]["g-bad-copy.imd"], "the same listing as " + box.path("images", "f-bad.imd"))

    def test_an_unchanged_archive_is_not_read_again_and_a_changed_one_is(self):
        box = Box(self)
        for n in range(3):
            box.image("z%d.img" % n, "ZIPPED%d" % n)
        archive = box.path("box.zip")
        c._run(["zip", "-q", archive, "z0.img", "z1.img", "z2.img"], cwd=box.images)
        index, run = box.path("i.db"), box.path("r.cat")
        self.assertEqual(scan("--index=" + index, "-o", run, archive)[0], 0)
        first = rows(index, "SELECT member, id FROM images ORDER BY member")
        self.assertEqual([member for member, _ in first], ["z0.img", "z1.img", "z2.img"])
        self.assertEqual(scan("--index=" + index, "-o", run, archive)[0], 0)
        self.assertEqual(rows(index, "SELECT member, id FROM images ORDER BY member"), first)
        c._run(["zip", "-q", "-d", archive, "z2.img"])
        self.assertEqual(scan("--index=" + index, "-o", run, archive)[0], 0)
        again = rows(index, "SELECT member, id, missing FROM images ORDER BY member")
        self.assertEqual([(member, missing) for member, _, missing in again], [("z0.img", 0), ("z1.img", 0), ("z2.img", 1)])
        self.assertEqual(scan("--index=" + index, "-o", run, archive)[0], 0)
        self.assertEqual(rows(index, "SELECT member, id, missing FROM images ORDER BY member"), again,
                         "unchanged since: not read again, the gone member still missing")

    def test_files_from_a_file_nul_separated_or_standard_input(self):
        box = Box(self)
        paths = [box.image("n%d.img" % n, "LIST%d" % n) for n in range(3)]
        c.write(box.path("lines"), ("\n".join(paths[:2]) + "\n\n").encode())
        c.write(box.path("nul"), b"\0".join(p.encode() for p in paths) + b"\0")
        cases = [(["--files-from=" + box.path("lines")], None, paths[:2]),
                 (["-0", "--files-from", box.path("nul")], None, paths),
                 (["--files-from=-"], paths[2].encode() + b"\n", paths[2:])]
        for number, (options, stdin, expected) in enumerate(cases):
            with self.subTest(options):
                index = box.path("f%d.db" % number)
                done = subprocess.run([DISKCAT_SCAN, "--index=" + index, "-o", box.path("f%d.cat" % number), *options],
                                      input=stdin or b"", capture_output=True, env=ENV)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(sorted(p for (p,) in rows(index, "SELECT path FROM images")), sorted(expected))


class Refusals(unittest.TestCase):
    """An index that is not diskcat's, newer, read-only, damaged or in use is refused: exit status 2,
    a clear message, the index and the run file unchanged."""

    def good_index(self, box):
        index = box.path("good.db")
        self.assertEqual(scan("--index=" + index, "-o", box.path("first.cat"), box.images)[0], 0)
        return index

    def test_each_refusal_changes_nothing(self):
        box = Box(self)
        box.image("a.img", "ALPHA", [("A.TXT", b"a", None)])

        def not_sqlite(path):
            c.write(path, b"just some text, no database\n" * 100)

        def other_database(path):
            db = sqlite3.connect(path)
            db.execute("CREATE TABLE photos (name TEXT)")
            db.commit()
            db.close()

        def newer(path):
            shutil.copy(self.good_index(box), path)
            db = sqlite3.connect(path)
            db.execute("PRAGMA user_version = 99")
            db.commit()
            db.close()

        def read_only(path):
            shutil.copy(self.good_index(box), path)
            os.chmod(path, 0o444)

        def damaged(path):
            shutil.copy(self.good_index(box), path)
            data = bytearray(c.read(path))
            data[100:4096] = b"\xff" * (4096 - 100)
            c.write(path, bytes(data))

        cases = [(not_sqlite, "not a diskcat index"), (other_database, "not a diskcat index"),
                 (newer, "its schema is version 99, newer than this program knows (%d)" % SCHEMA_VERSION),
                 (read_only, "read-only"), (damaged, "damaged")]
        for make, message in cases:
            with self.subTest(make.__name__):
                index = box.path(make.__name__ + ".db")
                make(index)
                before = c.read(index)
                run = box.path(make.__name__ + ".cat")
                status, out, err = scan("--index=" + index, "-o", run, box.images)
                self.assertEqual(status, 2, err)
                self.assertIn("diskcat-scan: cannot use index %s: %s" % (index, message), err)
                self.assertEqual(c.read(index), before)
                self.assertFalse(os.path.exists(run))
                self.assertFalse(os.path.exists(index + "-wal"))

    def test_a_second_scan_waits_then_stops_changing_nothing(self):
        box = Box(self)
        box.image("a.img", "ALPHA", [("A.TXT", b"a", None)])
        index = self.good_index(box)
        before = c.read(index)
        with open(index, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            status, out, err = scan("--index=" + index, "-o", box.path("second.cat"), box.images)
        self.assertEqual(status, 2)
        self.assertIn("cannot use index %s: in use by another scan (waited 5 seconds)" % index, err)
        self.assertEqual(c.read(index), before)
        self.assertFalse(os.path.exists(box.path("second.cat")))


class Kills(unittest.TestCase):
    """Killed at many points, the index passes integrity_check; the same command again makes the run
    file and the index agree."""

    def box_of_twelve(self):
        box = Box(self)
        for n in range(12):
            box.image("img%02d.img" % n, "DISK%02d" % n, [("F%d.TXT" % m, os.urandom(3000), None) for m in range(8)])
        return box

    def check_after_kill(self, box, index, run):
        self.assertEqual(integrity(index), [("ok",)])
        self.assertEqual(scan("--jobs=2", "--index=" + index, "-o", run, box.images)[0], 0)
        self.assertEqual(integrity(index), [("ok",)])
        self.assertEqual(index_names(index), ["DISK%02d" % n for n in range(12)])
        self.assertEqual(run_file_names(run), index_names(index))
        self.assertEqual(rows(index, "SELECT count(*) FROM entries WHERE sha256 IS NOT NULL"), [(12 * 8,)])

    def test_kills_at_each_step_between_append_and_commit(self):
        box = self.box_of_twelve()
        env = dict(ENV, DISKCAT_SCAN_TEST_STEPS="1")
        for steps in (1, 2, 3, 8, 15):
            with self.subTest(steps=steps):
                index, run = box.path("step%d.db" % steps), box.path("step%d.cat" % steps)
                scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=3", "--index=" + index, "-o", run, box.images],
                                           env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                for step in range(steps):
                    line = scanner.stderr.readline()
                    self.assertIn(line, (b"diskcat-scan: appended\n", b"diskcat-scan: indexed\n"))
                    if step + 1 < steps:
                        scanner.stdin.write(b"x")
                        scanner.stdin.flush()
                scanner.send_signal(signal.SIGKILL)
                scanner.wait()
                scanner.stdin.close()
                scanner.stderr.close()
                self.check_after_kill(box, index, run)

    def test_kills_as_the_index_grows(self):
        box = self.box_of_twelve()
        for grown in (1, 8192, 65536, 200000):
            with self.subTest(grown=grown):
                index, run = box.path("grow%d.db" % grown), box.path("grow%d.cat" % grown)
                scanner = subprocess.Popen([DISKCAT_SCAN, "--jobs=1", "--index=" + index, "-o", run, box.images],
                                           env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # The write-ahead log takes every page written; the kill comes once it holds `grown` bytes.
                wal = index + "-wal"
                while scanner.poll() is None:
                    try:
                        if os.path.getsize(wal) >= grown:
                            break
                    except FileNotFoundError:  # not made yet, or the scan ended and removed it
                        pass
                scanner.send_signal(signal.SIGKILL)
                scanner.wait()
                self.check_after_kill(box, index, run)


class AllEntries(unittest.TestCase):
    def test_all_and_dircmd_a_list_hidden_and_system_files_as_dir_a_does(self):
        box = Box(self)
        image = box.image("a.img", "SECRETS", [("SHOWN.TXT", b"s", None), ("IO.SYS", b"io" * 100, None)])
        c._run(["mattrib", "-i", image, "+h", "+s", "::IO.SYS"], env=ENV)
        plain, everything = c.catalogue_of(image), c.catalogue_of(image, "dir A: /a")
        self.assertNotIn(b"IO       SYS", plain)
        self.assertIn(b"IO       SYS", everything)
        for options, env, expected in [([], ENV, plain), (["--all"], ENV, everything),
                                       ([], dict(ENV, DIRCMD="/A"), everything),
                                       (["--all", "--tree"], ENV, c.catalogue_of(image, "dir A: /s /a"))]:
            with self.subTest(options=options, dircmd=env.get("DIRCMD")):
                run = box.path("run.cat")
                if os.path.exists(run):
                    os.remove(run)
                self.assertEqual(scan(*options, "-o", run, image, env=env)[0], 0)
                self.assertEqual(c.read(run), expected)


class Documented(unittest.TestCase):
    def test_the_manual_page_names_every_table_and_column_of_the_schema(self):
        box = Box(self)
        box.image("a.img", "ALPHA")
        index = box.path("i.db")
        self.assertEqual(scan("--index=" + index, "-o", box.path("r.cat"), box.images)[0], 0)
        self.assertEqual(rows(index, "PRAGMA user_version"), [(SCHEMA_VERSION,)])
        page = c.read(os.path.join(c.HERE, "..", "..", "man", "diskcat-scan.1")).decode()
        readme = c.read(os.path.join(c.HERE, "..", "..", "README.md")).decode()
        for (table,) in rows(index, "SELECT name FROM sqlite_master WHERE type = 'table'"):
            self.assertIn(table, page)
            self.assertIn(table, readme)
            for column in rows(index, "PRAGMA table_info(%s)" % table):
                self.assertIn(".B " + column[1], page.replace(".BR ", ".B "), "%s.%s" % (table, column[1]))
                self.assertIn(column[1], readme, "%s.%s" % (table, column[1]))


if __name__ == "__main__":
    unittest.main()
