#!/usr/bin/env python3
"""Times a name search of diskcat-find over a collection index of 10 million entries against the
same search over the same collection as a text catalogue.

The index is made by diskcat-scan (its schema) and filled by SQLite itself: 10,000 diskettes of
1,000 entries each (names FILEnnnn.EXT, a directory per diskette, hashes, a type), as a scan
writes them, one image's entries after another, as the first schema had them; diskcat-scan then
brings it up to date, packing each diskette's names (timed). The catalogue holds the same
diskettes as listings. Both are read once into the page cache first; each search runs several
times, alternating, and the best time (and the highest peak memory) counts.

Targets: `diskcat-find 'NOSUCH.*' INDEX` within 1 s, within 2x of the same search of the
catalogue, and its peak memory bounded (under 64 MiB, and no more than twice as large as for an
index of a tenth of the entries). `diskcat-find '*NOSUCH*'`, which no name fails on its first
character, is timed the same way and reported.
Usage: find_index_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from collection_bench import RUNS, cache, timed

DISKETTES, PER_DISKETTE = 10_000, 1_000
EXTENSIONS = ["TXT", "DOC", "WK1", "EXE"]


def name_of(n):
    return "FILE%04d" % (n % 10000), EXTENSIONS[n % 4]


def make_index(build, path, diskettes):
    """Seconds diskcat-scan took to bring the index from the first schema to its own."""
    folder = tempfile.mkdtemp(dir=os.path.dirname(path))
    scan = [os.path.join(build, "diskcat-scan"), "--index=" + path, "-o", path + ".run", folder]
    subprocess.run(scan, check=True, capture_output=True)
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = OFF")
    db.execute("PRAGMA synchronous = OFF")
    db.execute("BEGIN")
    db.execute("""WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < ?)
                  INSERT INTO images (id, path, size, mtime_ns, device, inode, container, sector_bytes, sector_count,
                                      sectors_sha256, outcome, read_name, volume_name, listing, scanned_at)
                  SELECT n, printf('/bench/DISK%05d.img', n), 1474560, 0, 1, n, 'raw', 512, 2880,
                         lower(hex(randomblob(32))), 'catalogued', printf('DISK%05d', n), printf('DISK%05d', n), '', 0
                  FROM d""", (diskettes,))
    db.execute("""INSERT INTO diskettes (image_id, label, file_system, cluster_bytes, bytes_used, bytes_free,
                                         unreadable_count, unreadable_sectors)
                  SELECT id, volume_name, 'FAT12', 512, 1000000, 457664, 0, '' FROM images""")
    db.execute("""WITH RECURSIVE e(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM e WHERE n < ? - 1)
                  INSERT INTO entries (image_id, directory, short_name, long_name, attributes, is_directory,
                                       is_volume_label, deleted, recovered, size, modified, first_cluster, crc32, md5,
                                       sha1, sha256, type, damaged_sectors, chain_faults)
                  SELECT n / ? + 1, CASE WHEN n % ? < ? / 2 THEN '\\' ELSE '\\LETTERS' END,
                         printf('FILE%04d.', n % 10000) || CASE n % 4 WHEN 0 THEN 'TXT' WHEN 1 THEN 'DOC'
                                                          WHEN 2 THEN 'WK1' ELSE 'EXE' END,
                         CASE WHEN n % 4 = 0 THEN printf('A longer name number %d.txt', n % 1000) END,
                         32, 0, 0, 0, 0, n % 300000, '1995-01-05 09:03:00', n % 2800 + 2,
                         lower(hex(randomblob(4))), lower(hex(randomblob(16))), lower(hex(randomblob(20))),
                         lower(hex(randomblob(32))), 'ASCII text', '', ''
                  FROM e""", (diskettes * PER_DISKETTE, PER_DISKETTE, PER_DISKETTE, PER_DISKETTE))
    db.execute("DROP TABLE entry_names")
    db.execute("PRAGMA user_version = 1")
    db.execute("COMMIT")
    db.close()
    start = time.perf_counter()
    subprocess.run(scan, check=True, capture_output=True)
    return time.perf_counter() - start


def make_catalogue(path, diskettes):
    with open(path, "wb") as out:
        for d in range(diskettes):
            lines = ["[DISK%05d]" % (d + 1)]
            for half in (0, 1):
                if half:
                    lines += ["", " Directory of A:\\LETTERS", ""]
                for k in range(PER_DISKETTE // 2):
                    n = d * PER_DISKETTE + half * PER_DISKETTE // 2 + k
                    name, extension = name_of(n)
                    line = "%-8s %-3s%14s 01-05-95   9:03a" % (name, extension, "{:,}".format(n % 300000))
                    if n % 4 == 0:
                        line += " A longer name number %d.txt" % (n % 1000)
                    lines.append(line)
            lines.append("     1000 file(s)      1,000,000 bytes")
            lines.append("                         457,664 bytes free")
            out.write("".join(line + "\r\n" for line in lines).encode())


def best(commands):
    found = {name: (float("inf"), 0) for name in commands}
    for _ in range(RUNS):
        for name, command in commands.items():
            seconds, peak, status = timed(command)
            if status != 1:
                raise SystemExit("%s: exit status %d (1, nothing found, expected)" % (name, status))
            found[name] = (min(found[name][0], seconds), max(found[name][1], peak))
    return found


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="find-index-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else None)
    find = os.path.join(build, "diskcat-find")
    small, big, catalogue = (os.path.join(work, name) for name in ("small.db", "big.db", "big.cat"))
    try:
        make_index(build, small, DISKETTES // 10)
        upgrade = make_index(build, big, DISKETTES)
        make_catalogue(catalogue, DISKETTES)
        for path in (small, big, catalogue):
            cache(path)
        results = best({"index": [find, "NOSUCH.*", big], "catalogue": [find, "NOSUCH.*", catalogue],
                        "small index": [find, "NOSUCH.*", small], "index, *NOSUCH*": [find, "*NOSUCH*", big],
                        "catalogue, *NOSUCH*": [find, "*NOSUCH*", catalogue]})
        (index, peak), (text, _), (_, small_peak) = results["index"], results["catalogue"], results["small index"]
        print("diskcat-scan brought the index of %d entries from the first schema to its own in %.1f s" % (
            DISKETTES * PER_DISKETTE, upgrade))
        print("find 'NOSUCH.*' in an index of %d entries (%.1f GiB): %.3f s, peak %.1f MiB (%.1f MiB for a tenth); "
              "in the same collection as a catalogue (%.2f GiB): %.3f s; ratio %.2f" % (
                  DISKETTES * PER_DISKETTE, os.path.getsize(big) / (1 << 30), index, peak / 1024, small_peak / 1024,
                  os.path.getsize(catalogue) / (1 << 30), text, index / text))
        (star, star_peak), (star_text, _) = results["index, *NOSUCH*"], results["catalogue, *NOSUCH*"]
        print("find '*NOSUCH*' in the same index: %.3f s, peak %.1f MiB; in the catalogue: %.3f s; ratio %.2f (reported)" % (
            star, star_peak / 1024, star_text, star / star_text))
        met = index <= 1.0 and index <= 2 * text and peak < 64 * 1024 and peak < 2 * small_peak
        print("target (within 1 s, within 2x of the catalogue, memory bounded): %s" % ("met" if met else "MISSED"))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
