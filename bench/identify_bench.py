#!/usr/bin/env python3
"""Times diskcat-identify on an index of 10,000 diskettes of 12 files each against a DAT of 5,000
games of 10 roms: a quarter of the diskettes hold a game whole, a quarter most of one, the rest
nothing the DAT knows. Also diskcat-diff between that index and a copy where every tenth diskette
changed a file.

The index is made the way users make one, by diskcat-scan --index of an image made by mformat and
mcopy; its rows are then copied to 10,000 diskettes, each with files of its own hashes.
Targets: identify (lines and --summary) and diff each within 5 s, peak memory under 256 MiB.
Each command runs three times and the best time counts.
Usage: identify_bench.py BUILD_DIR [WORK_DIR]
"""
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_images_bench import ENV, GNU_TIME, timed as timed_with_status  # noqa: E402

DISKETTES = 10000
GAMES = 5000
ROMS = 10
FILES = 12
RUNS = 3
SECONDS, MEMORY_MIB = 5.0, 256


def hashes(key):
    data = key.encode()
    return {"crc32": "%08x" % (int(hashlib.md5(data + b"c").hexdigest()[:8], 16)), "md5": hashlib.md5(data).hexdigest(),
            "sha1": hashlib.sha1(data).hexdigest(), "sha256": hashlib.sha256(data).hexdigest()}


def base_index(work, build):
    """An index of one image of FILES files, made by diskcat-scan."""
    images = os.path.join(work, "images")
    os.mkdir(images)
    image = os.path.join(images, "base.img")
    subprocess.run(["mformat", "-C", "-f", "1440", "-v", "BASE", "-i", image, "::"], check=True, env=ENV)
    for n in range(FILES):
        source = os.path.join(work, "f%d" % n)
        with open(source, "wb") as f:
            f.write(b"x" * (100 + n))
        subprocess.run(["mcopy", "-i", image, source, "::FILE%02d.BIN" % n], check=True, env=ENV)
    index = os.path.join(work, "index.db")
    subprocess.run([os.path.join(build, "diskcat-scan"), "--index=" + index, "-o", os.path.join(work, "run.cat"), images],
                   check=True, env=ENV, stdout=subprocess.DEVNULL)
    return index


def game_of(disk):
    """Which game a diskette holds (whole or most of it), or None."""
    return disk % GAMES if disk < DISKETTES // 2 else None


def file_key(disk, n):
    game = game_of(disk)
    near = disk >= DISKETTES // 4
    if game is not None and n < ROMS and not (near and n == 0):
        return "game%d-rom%d" % (game, n)
    return "disk%d-file%d" % (disk, n)


def copy_rows(index, changed_every=0):
    """The one image's rows copied to DISKETTES diskettes, each file with its own hashes."""
    db = sqlite3.connect(index)
    db.row_factory = sqlite3.Row
    image = dict(db.execute("SELECT * FROM images").fetchone())
    diskette = dict(db.execute("SELECT * FROM diskettes").fetchone())
    entries = [dict(r) for r in db.execute("SELECT * FROM entries ORDER BY id")]
    for table in ("entries", "diskettes", "images"):
        db.execute("DELETE FROM " + table)
    files = [e for e in entries if e["crc32"]]
    for disk in range(DISKETTES):
        image.update(id=disk + 1, path="/box/img%05d.img" % disk, volume_name="DISK%05d" % disk, inode=disk + 1)
        db.execute("INSERT INTO images (%s) VALUES (%s)" % (",".join(image), ",".join("?" * len(image))), list(image.values()))
        diskette.update(image_id=disk + 1, label="DISK%05d" % disk)
        db.execute("INSERT INTO diskettes (%s) VALUES (%s)" % (",".join(diskette), ",".join("?" * len(diskette))),
                   list(diskette.values()))
        for entry in entries:
            row = dict(entry, id=None, image_id=disk + 1)
            if entry in files:
                n = files.index(entry)
                key = file_key(disk, n) + ("-changed" if changed_every and disk % changed_every == 0 and n == 1 else "")
                row.update(hashes(key))
            db.execute("INSERT INTO entries (%s) VALUES (%s)" % (",".join(row), ",".join("?" * len(row))), list(row.values()))
    db.commit()
    db.close()


def write_dat(path):
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<datafile><header><name>Bench</name></header>\n')
        for game in range(GAMES):
            f.write('<game name="Game %d"><description>Game %d</description>' % (game, game))
            for n in range(ROMS):
                h = hashes("game%d-rom%d" % (game, n))
                f.write('<rom name="file%02d.bin" size="%d" crc="%s" md5="%s" sha1="%s"/>' %
                        (n, 100 + n, h["crc32"], h["md5"], h["sha1"]))
            f.write("</game>\n")
        f.write("</datafile>\n")


def best(command, statuses=(0,)):
    results = []
    for _ in range(RUNS):
        seconds, peak, status = timed_with_status(command)
        if status not in statuses:
            sys.exit("%s failed with status %d" % (" ".join(command), status))
        results.append((seconds, peak))
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("identify_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="identify-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        index = base_index(work, build)
        changed = os.path.join(work, "changed.db")
        shutil.copy(index, changed)
        copy_rows(index)
        copy_rows(changed, changed_every=10)
        dat = os.path.join(work, "bench.dat")
        write_dat(dat)
        identify, diff = os.path.join(build, "diskcat-identify"), os.path.join(build, "diskcat-diff")
        summary = subprocess.run([identify, "--summary", index, dat], capture_output=True, text=True, check=True).stdout
        print("%d diskettes against %d games of %d roms (%.1f MB DAT): %s" %
              (DISKETTES, GAMES, ROMS, os.path.getsize(dat) / 1e6, " / ".join(summary.splitlines())))
        checks = [("diskcat-identify", best([identify, index, dat])),
                  ("diskcat-identify --summary", best([identify, "--summary", index, dat])),
                  ("diskcat-diff of two indexes", best([diff, index, changed], statuses=(1,)))]
        ok = True
        for name, (seconds, peak) in checks:
            met = seconds <= SECONDS and peak < MEMORY_MIB * 1024
            ok = ok and met
            print("%s: %.2f s (target %.0f s), peak %.1f MiB (target < %d): %s" %
                  (name, seconds, SECONDS, peak / 1024, MEMORY_MIB, "met" if met else "NOT MET"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
