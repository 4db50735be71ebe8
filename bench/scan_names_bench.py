#!/usr/bin/env python3
"""Times diskcat-scan on 40,000 images that all carry one label (each renamed NAME~N), and on
40,000 blank unlabelled ones (one listing, each named after its file), against 40,000 images of
as many labels: the naming of a scan must not grow with what the images share.

Targets: each of the two within 2x of the distinct ones, peak memory under 128 MiB. The images
are 160 KB diskettes made by mformat (their boot sector, FATs and root directory written, the
rest a hole), read once into the page cache first; each scan runs three times into a new run
catalogue and the best time counts. Usage: scan_names_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from scan_images_bench import ENV, GNU_TIME, timed

IMAGES = int(os.environ.get("SCAN_NAMES_IMAGES", "40000"))
RUNS = 3


def base_image(folder, label):
    """A 160 KB image (with `label`, or none), holding F0000000.TXT when labelled."""
    path = os.path.join(folder, "base.img")
    subprocess.run(["mformat", "-C", "-f", "160"] + (["-v", label] if label else []) + ["-i", path, "::"],
                   check=True, env=ENV)
    if label:
        source = os.path.join(folder, "F0000000.TXT")
        with open(source, "wb") as f:
            f.write(b"x")
        subprocess.run(["mcopy", "-i", path, source, "::"], check=True, env=ENV)
        os.remove(source)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    os.remove(path)
    return data


def written_part(data):
    """The bytes up to the end of the first data cluster: everything a listing reads."""
    sector, reserved, fats = int.from_bytes(data[11:13], "little"), int.from_bytes(data[14:16], "little"), data[16]
    root_entries, per_fat = int.from_bytes(data[17:19], "little"), int.from_bytes(data[22:24], "little")
    return (reserved + fats * per_fat) * sector + root_entries * 32 + sector * data[13]


def make_set(folder, kind):
    """IMAGES images of one kind: "distinct" labels, "one label" with different files, "blank"."""
    images = os.path.join(folder, kind.replace(" ", "-"))
    os.mkdir(images)
    data = base_image(folder, None if kind == "blank" else "ONE")
    size, keep = len(data), written_part(data)
    label_entry = data.find(b"ONE        \x08")
    file_entry = data.find(b"F0000000TXT")
    for n in range(IMAGES):
        if kind == "distinct":
            data[43:54] = data[label_entry:label_entry + 11] = b"D%07d   " % n
        elif kind == "one label":
            data[file_entry:file_entry + 8] = b"F%07d" % n
        else:
            data[39:43] = n.to_bytes(4, "little")  # the serial number mformat would vary
        with open(os.path.join(images, "blank%05d.img" % n if kind == "blank" else "img%05d.img" % n), "wb") as f:
            f.write(data[:keep])
            f.truncate(size)
    return images


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("scan_names_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="scan-names-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        scan = os.path.join(build, "diskcat-scan")
        figures = {}
        for kind in ("distinct", "one label", "blank"):
            images = make_set(work, kind)
            run = os.path.join(work, "run.cat")
            results = []
            for attempt in range(RUNS + 1):  # the first run fills the page cache
                if os.path.exists(run):
                    os.remove(run)
                result = timed([scan, "-o", run, images])
                if result[2] != 0:
                    sys.exit("diskcat-scan over the %s images failed with status %d" % (kind, result[2]))
                if attempt > 0:
                    results.append(result)
            figures[kind] = (min(r[0] for r in results), max(r[1] for r in results))
            shutil.rmtree(images)
        ok = True
        distinct = figures["distinct"][0]
        print("diskcat-scan of %d images of as many labels: %.2f s, peak %.1f MiB"
              % (IMAGES, distinct, figures["distinct"][1] / 1024))
        for kind, what in (("one label", "of one label (renamed)"), ("blank", "blank, unlabelled (one listing)")):
            seconds, peak = figures[kind]
            ratio = seconds / distinct
            met = ratio <= 2.0 and peak < 128 * 1024
            ok = ok and met
            print("diskcat-scan of %d images %s: %.2f s, %.2f of the distinct ones (target 2.0), peak %.1f MiB "
                  "(target < 128): %s" % (IMAGES, what, seconds, ratio, peak / 1024, "met" if met else "NOT MET"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
