"""Times `dir A:` of diskcat-cmd on a 1.44 MB diskette held as an ImageDisk and as a Teledisk image
against the same diskette as a raw image, whole processes started directly (posix_spawn, no
shell), and prints the ratios with their target (within 3x).

Usage: image_formats.py DISKCAT_CMD RAW_IMAGE IMD_IMAGE TELEDISK_IMAGE
"""

import os
import statistics
import sys

from compare_listings import spawn

RUNS = int(os.environ.get("DISKCAT_BENCH_RUNS", "100"))
ROUNDS = 7


def mean_run(cmd, image):
    env = dict(os.environ, DIRCMD="", DISKCAT_DRIVE_A=image)
    return sum(spawn([cmd, "/C", "dir A:"], env) for _ in range(RUNS)) / RUNS


def main():
    cmd, raw, imd, teledisk = sys.argv[1:5]
    times = {name: [] for name in ("raw", "imd", "td0")}
    # Rounds interleaved, so that every form meets the same load.
    for _ in range(ROUNDS):
        for name, image in (("raw", raw), ("imd", imd), ("td0", teledisk)):
            times[name].append(mean_run(cmd, image))
    raw_time = statistics.median(times["raw"])
    for name, title in (("imd", "ImageDisk"), ("td0", "Teledisk")):
        t = statistics.median(times[name])
        print("dir A: on a 1.44 MB %s image: %.3f ms a run, raw image %.3f ms a run, ratio %.2f (target <= 3.00)"
              % (title, t * 1e3, raw_time * 1e3, t / raw_time))


if __name__ == "__main__":
    main()
