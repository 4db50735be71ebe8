#!/usr/bin/env python3
"""Times a catalogue search that misses: diskcat-bench scan against LC_ALL=C grep -Fxq.

Makes a 1 GiB catalogue of listings (a bracketed name, ten file lines, two summary lines, CR LF),
reads it once so it sits in the page cache, then runs each search several times and reports the
best time and the peak memory of each. Usage: scan_catalogue.py BUILD_DIR [WORK_DIR]
"""
import os
import random
import subprocess
import sys
import tempfile
import time

SIZE = 1 << 30
RUNS = 5
NAME = "[NOSUCH]"


def make_catalogue(path, short_lines=False):
    random.seed(1)
    with open(path, "wb") as out:
        written, disk = 0, 0
        while written < SIZE:
            disk += 1
            lines = [f"[DISK{disk:05d}]"]
            for _ in range(10):
                if short_lines:
                    lines.append(f"F{random.randrange(10000):04d}.TXT")
                    continue
                size = f"{random.randrange(1, 300000):,}"
                lines.append(f"FILE{random.randrange(10000):04d} TXT {size:>13} "
                             f"{random.randrange(1, 13):02d}-{random.randrange(1, 29):02d}-"
                             f"{random.randrange(80, 100):02d}  {random.randrange(1, 13):2d}:"
                             f"{random.randrange(60):02d}{random.choice('ap')}")
            lines.append("       10 file(s)        123,456 bytes")
            lines.append("                         234,567 bytes free")
            blob = ("\r\n".join(lines) + "\r\n").encode()
            out.write(blob)
            written += len(blob)


def measure(command):
    """Best wall time over RUNS and, for diskcat-bench, its own peak resident memory in KiB."""
    best, peak = None, 0
    for _ in range(RUNS):
        start = time.perf_counter()
        done = subprocess.run(command, env=dict(os.environ, LC_ALL="C", DISKCAT_BENCH_MEMORY="1"),
                              stderr=subprocess.PIPE, text=True)
        elapsed = time.perf_counter() - start
        if done.returncode != 1:
            sys.exit(f"{command[0]} did not report a miss: {done.stderr}")
        best = elapsed if best is None else min(best, elapsed)
        for line in done.stderr.splitlines():
            if line.startswith("peak memory:"):
                peak = max(peak, int(line.split()[2]))
    return best, peak


def compare(build, path, title):
    with open(path, "rb") as cached:
        while cached.read(1 << 24):
            pass
    ours = measure([os.path.join(build, "diskcat-bench"), "scan", path, NAME])
    grep = measure(["grep", "-Fxq", NAME, path])
    ratio = ours[0] / grep[0]
    print(f"{title}: diskcat-bench {ours[0]:.3f} s (peak {ours[1] / 1024:.1f} MiB), "
          f"grep -Fxq {grep[0]:.3f} s, ratio {ratio:.2f}")
    return ratio <= 1.5 and 0 < ours[1] < 16 * 1024


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.gettempdir()
    handle, path = tempfile.mkstemp(prefix="diskcat-scan-", suffix=".cat", dir=work)
    os.close(handle)
    try:
        make_catalogue(path)
        met = compare(build, path, "catalogue of listings (about 40 bytes a line)")
        make_catalogue(path, short_lines=True)
        compare(build, path, "catalogue of very short lines (about 12 bytes a line)")
    finally:
        if os.path.exists(path):
            os.remove(path)
    print("target (1.5 x grep, under 16 MiB) on the catalogue of listings:", "met" if met else "MISSED")


if __name__ == "__main__":
    main()
