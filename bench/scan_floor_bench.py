#!/usr/bin/env python3
"""Times diskcat-scan of 1,000 and of 10,000 images of 1.44 MB against its read floor: a loop
(diskcat-scan-floor) that only opens each image and reads its boot sector, FATs and root
directory, one image after another.

Targets: the scan of 1,000 images (default jobs) at most 2x the floor over the same images, and
the scan of 10,000 linear: its time per image at most 1.25x that of 1,000. The machine may be
shared, so the floor and the scan run side by side, in turns, RUNS times; each pair gives a ratio
and the best of each is kept. The images are those of scan_images_bench.py, read once into the
page cache first. Usage: scan_floor_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import scan_images_bench

RUNS = 5
SIZES = (1000, 10000)
FLOOR_LIMIT = 2.0
LINEAR_LIMIT = 1.25


def seconds_of(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed with status %d: %s" % (" ".join(command), done.returncode, done.stderr.decode()[-400:]))
    return seconds


def side_by_side(build, work, images):
    """The floor's and the scan's times, RUNS pairs run in turns."""
    floor = [os.path.join(build, "diskcat-scan-floor"), images]
    run = os.path.join(work, "run.cat")
    scan = [os.path.join(build, "diskcat-scan"), "-o", run, images]
    seconds_of(floor)  # the page cache
    pairs = []
    for _ in range(RUNS):
        if os.path.exists(run):
            os.remove(run)
        pairs.append((seconds_of(floor), seconds_of(scan)))
    return pairs


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="scan-floor-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        best = {}
        for count in SIZES:
            folder = os.path.join(work, str(count))
            os.mkdir(folder)
            images = scan_images_bench.make_images(folder, count)
            pairs = side_by_side(build, work, images)
            floor, scan = min(p[0] for p in pairs), min(p[1] for p in pairs)
            best[count] = scan
            ratios = " ".join("%.2f" % (s / f) for f, s in pairs)
            print("%d images: floor %.3f s, diskcat-scan %.3f s (best of %d), %.2fx the floor; each pair: %s"
                  % (count, floor, scan, RUNS, scan / floor, ratios))
            best[count] = (floor, scan)
            shutil.rmtree(folder)
        floor, scan = best[SIZES[0]]
        floor_met = scan / floor <= FLOOR_LIMIT
        per_image = [best[n][1] / n for n in SIZES]
        growth = per_image[1] / per_image[0]
        linear_met = growth <= LINEAR_LIMIT
        print("diskcat-scan of %d images: %.2fx the floor (target %.1fx): %s"
              % (SIZES[0], scan / floor, FLOOR_LIMIT, "met" if floor_met else "NOT MET"))
        print("diskcat-scan per image: %.1f us over %d, %.1f us over %d, %.2fx (target %.2fx): %s"
              % (per_image[0] * 1e6, SIZES[0], per_image[1] * 1e6, SIZES[1], growth, LINEAR_LIMIT,
                 "met" if linear_met else "NOT MET"))
        return 0 if floor_met and linear_met else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
