#!/usr/bin/env python3
"""Times diskcat-scan --index over 200 SCP captures (1.44 MB, 5 revolutions) against 200 raw images
of the same diskette, and prints the ratio and each run's peak memory (the index reads every
sector, so every track of each capture is decoded). The captures and the images are
hard links of one file each (a capture is some 150 MB), read once into the page cache first; each
scan runs three times and the best time counts.

Usage: scan_captures.py BUILD_DIR RAW_IMAGE SCP_CAPTURE
"""
import os
import subprocess
import sys
import tempfile
import time

CAPTURES = 200
RUNS = 3
GNU_TIME = "/usr/bin/time"


def timed(command):
    """Wall time and peak resident memory (KiB) of one run (GNU time)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run([GNU_TIME, "-q", "-f", "%M", "-o", report.name] + command, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        peak = int(report.read().split()[-1])
    if done.returncode != 0:
        raise SystemExit("%s failed" % " ".join(command))
    return seconds, peak


def linked(folder, source, extension):
    os.mkdir(folder)
    for n in range(CAPTURES):
        os.link(source, os.path.join(folder, "disk%03d.%s" % (n, extension)))
    return folder


def best(scan, folder, work):
    runs = []
    for n in range(RUNS):
        catalogue, index = os.path.join(work, "run%d.cat" % n), os.path.join(work, "index%d.db" % n)
        runs.append(timed([scan, "--index=" + index, "-o", catalogue, folder]))
        for path in (catalogue, index, index + "-wal", index + "-shm"):
            if os.path.exists(path):
                os.remove(path)
    return min(runs)


def main():
    build, raw, scp = sys.argv[1:4]
    scan = os.path.join(build, "diskcat-scan")
    with tempfile.TemporaryDirectory(dir=build) as work:
        raws = linked(os.path.join(work, "raw"), raw, "img")
        scps = linked(os.path.join(work, "scp"), scp, "scp")
        for path in (raw, scp):
            with open(path, "rb") as f:
                while f.read(1 << 20):
                    pass
        raw_time, raw_peak = best(scan, raws, work)
        scp_time, scp_peak = best(scan, scps, work)
    print("diskcat-scan --index of %d SCP captures: %.2f s (peak %.1f MiB), of %d raw images: %.2f s (peak %.1f MiB), "
          "ratio %.1f" % (CAPTURES, scp_time, scp_peak / 1024, CAPTURES, raw_time, raw_peak / 1024, scp_time / raw_time))


if __name__ == "__main__":
    main()
