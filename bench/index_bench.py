#!/usr/bin/env python3
"""Times diskcat-scan --index on 1,000 images of 1.44 MB holding about 40 files each against what a
user would script instead, a shell loop of `fiwalk -X` (sleuthkit) over the same images; then the
rescan of the 1,000 unchanged images into the same index, into the same run file and into a new
one; then the scan without an index against a loop of `mdir -i IMG ::`; then the same rescans of
10,000 such images against their first scan.

Targets: the scan with --index at most 0.05 of the fiwalk loop's time, peak memory under 128 MiB;
each rescan at most 0.05 of the first scan; the scan without an index at most 0.10 of the mdir
loop. The images (one made by mformat and mcopy, copied with its own label and its own file
contents; 10,000 of them, 14 GB, the first 1,000 hard-linked into a folder of their own) are in
the page cache as far as memory holds them, the 1,000 read into it first; each command runs three
times and the best time counts, but for the first scan of the 10,000, run once.
Usage: index_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_images_bench import ENV, GNU_TIME, timed as timed_with_status  # noqa: E402

IMAGES = 1000
MANY = 10000
FILES = 40
RUNS = 3


def timed(command):
    """Wall time and peak resident memory (KiB) of one run that must succeed."""
    seconds, peak, status = timed_with_status(command)
    if status != 0:
        sys.exit("%s failed with status %d" % (" ".join(command), status))
    return seconds, peak


def best(command, before=None):
    results = []
    for _ in range(RUNS):
        if before:
            before()
        results.append(timed(command))
    return min(r[0] for r in results), max(r[1] for r in results)


def make_images(folder, count=IMAGES):
    """`count` images: the same tree of 40 files (text and binary, 1 to 60 KB, some in a
    subdirectory), each image with its own label and its own bytes in every file."""
    base = os.path.join(folder, "base.img")
    subprocess.run(["mformat", "-C", "-f", "1440", "-v", "BASE", "-i", base, "::"], check=True, env=ENV)
    subprocess.run(["mmd", "-i", base, "::DATA"], check=True, env=ENV)
    staging = tempfile.mkdtemp(dir=folder)
    rng = random.Random(1)
    for n in range(FILES):
        path = os.path.join(staging, "FILE%02d.%s" % (n, "TXT" if n % 2 else "BIN"))
        size = rng.randint(1000, 60000)
        with open(path, "wb") as f:
            f.write((b"a line of text %d\n" % n) * (size // 18) if n % 2 else rng.randbytes(size))
        subprocess.run(["mcopy", "-i", base, path, "::DATA/" if n >= 30 else "::"], check=True, env=ENV)
    shutil.rmtree(staging)
    with open(base, "rb") as f:
        data = bytearray(f.read())
    os.remove(base)
    data_start = 33 * 512  # a 1.44 MB mformat image: the files' clusters from sector 33 on
    root = data.index(b"BASE       \x08")
    images = os.path.join(folder, "images")
    os.mkdir(images)
    for n in range(count):
        label = b"DISK%07d" % n
        data[43:54] = label
        data[root:root + 11] = label
        # Each image's files differ from every other's: a stamp every 4 KB of the data area.
        for at in range(data_start + 512 * 8, len(data) - 16, 4096):
            data[at:at + 8] = n.to_bytes(8, "little")
        with open(os.path.join(images, "img%05d.img" % n), "wb") as f:
            f.write(data)
    return images


def without(*paths):
    """A `before` for best(): each run starts without these files."""
    def remove():
        for path in paths:
            if os.path.exists(path):
                os.remove(path)
    return remove


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("index_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="index-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        every = make_images(work, MANY)
        # The first 1,000, as hard links: the same files.
        images = os.path.join(work, "first")
        os.mkdir(images)
        for name in sorted(os.listdir(every))[:IMAGES]:
            os.link(os.path.join(every, name), os.path.join(images, name))
        scan = os.path.join(build, "diskcat-scan")
        xml = os.path.join(work, "xml")
        os.mkdir(xml)
        fiwalk = ["sh", "-c", 'for f in "$1"/*.img; do fiwalk -X "$2/${f##*/}.xml" "$f"; done', "loop", images, xml]
        mdir = ["sh", "-c", 'for f in "$1"/*.img; do mdir -i "$f" :: >/dev/null; done', "loop", images]
        run, index, new_run = os.path.join(work, "run.cat"), os.path.join(work, "index.db"), os.path.join(work, "new.cat")

        def fresh():
            without(run, index, index + "-wal", index + "-shm")()
            for name in os.listdir(xml):
                os.remove(os.path.join(xml, name))
        timed(mdir)  # the page cache
        fiwalk_seconds, _ = best(fiwalk, fresh)
        mdir_seconds, _ = best(mdir)
        index_seconds, index_peak = best([scan, "--index=" + index, "-o", run, images], fresh)
        # Into the same run file (every image already catalogued), and into a new one (every
        # stored listing replayed into it).
        rescan_seconds, rescan_peak = best([scan, "--index=" + index, "-o", run, images])
        replay_seconds, replay_peak = best([scan, "--index=" + index, "-o", new_run, images], without(new_run))
        plain_seconds, plain_peak = best([scan, "-o", run, images], fresh)
        # The first scan of all the images is timed once: it takes half a minute.
        fresh()
        many_seconds, many_peak = timed([scan, "--index=" + index, "-o", run, every])
        many_rescan_seconds, many_rescan_peak = best([scan, "--index=" + index, "-o", run, every])
        many_replay_seconds, many_replay_peak = best([scan, "--index=" + index, "-o", new_run, every], without(new_run))
        files = FILES + 1
        print("fiwalk -X loop over %d images of %d files: %.2f s; mdir loop: %.2f s" %
              (IMAGES, files, fiwalk_seconds, mdir_seconds))
        print("diskcat-scan --index of %d such images (one run): %.2f s (%.0f images per second), peak %.1f MiB" %
              (MANY, many_seconds, MANY / many_seconds, many_peak / 1024))
        checks = [
            ("diskcat-scan --index", IMAGES, index_seconds, index_peak, fiwalk_seconds, "the fiwalk loop", 0.05, 128),
            ("rescan of the unchanged images", IMAGES, rescan_seconds, rescan_peak, index_seconds, "the first scan", 0.05, 128),
            ("the same into a new run file", IMAGES, replay_seconds, replay_peak, index_seconds, "the first scan", 0.05, 128),
            ("rescan of %d unchanged images" % MANY, MANY, many_rescan_seconds, many_rescan_peak, many_seconds,
             "their first scan", 0.05, 128),
            ("the same into a new run file", MANY, many_replay_seconds, many_replay_peak, many_seconds,
             "their first scan", 0.05, 128),
            ("diskcat-scan without an index", IMAGES, plain_seconds, plain_peak, mdir_seconds, "the mdir loop", 0.10, 64),
        ]
        ok = True
        for name, count, seconds, peak, reference, against, limit, memory in checks:
            ratio = seconds / reference
            met = ratio <= limit and peak < memory * 1024
            ok = ok and met
            print("%s: %.3f s (%.0f images per second), %.4f of %s (target %.2f), peak %.1f MiB (target < %d): %s" %
                  (name, seconds, count / seconds, ratio, against, limit, peak / 1024, memory,
                   "met" if met else "NOT MET"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
