#!/usr/bin/env python3
"""Times catalogue searches: diskcat-bench scan against LC_ALL=C grep -Fxq and cat.

Makes two 1 GiB catalogues, one of listings (a bracketed name, ten file lines, two summary lines,
about 40 bytes a line) and one of very short lines (about 12 bytes a line), each with CR LF line
ends and the name [LASTDISK] on its last line only. Each file is read once so that it sits in the
page cache; then a miss ([NOSUCH]) and a hit on the last line are timed, each against
`LC_ALL=C grep -Fxq` looking for the same line and against `cat FILE >/dev/null`, the runs of the
three interleaved so that they share the machine's load. Reports the best wall time of each,
diskcat's own peak resident memory, and its ratios to grep and cat.

Usage: scan_catalogue.py BUILD_DIR [WORK_DIR]
"""
import os
import random
import subprocess
import sys
import tempfile
import time

SIZE = 1 << 30
RUNS = 11
MISS = "[NOSUCH]"
LAST = "[LASTDISK]"
TARGET_RATIO = 0.5
TARGET_PEAK_KIB = 8 * 1024


def listing_lines(generator, short_lines):
    """A pool of file lines to draw from: making every line afresh would take minutes."""
    if short_lines:
        return [f"F{generator.randrange(10000):04d}.TXT" for _ in range(4096)]
    pool = []
    for _ in range(4096):
        size = f"{generator.randrange(1, 300000):,}"
        pool.append(f"FILE{generator.randrange(10000):04d} TXT {size:>13} "
                    f"{generator.randrange(1, 13):02d}-{generator.randrange(1, 29):02d}-"
                    f"{generator.randrange(80, 100):02d}  {generator.randrange(1, 13):2d}:"
                    f"{generator.randrange(60):02d}{generator.choice('ap')}")
    return pool


def make_catalogue(path, short_lines):
    generator = random.Random(1)
    pool = listing_lines(generator, short_lines)
    summary = ["       10 file(s)        123,456 bytes", "                         234,567 bytes free"]
    with open(path, "wb") as out:
        written, disk = 0, 0
        while written < SIZE:
            chunk = []
            for _ in range(4096):
                disk += 1
                chunk.append(f"[DISK{disk:07d}]")
                chunk.extend(generator.choices(pool, k=10))
                if not short_lines:
                    chunk.extend(summary)
            blob = ("\r\n".join(chunk) + "\r\n").encode()
            out.write(blob)
            written += len(blob)
        out.write(f"{LAST}\r\n".encode())


def run_once(command, expected):
    """Wall time of one run of `command`, and the peak resident memory (KiB) it reports itself.

    diskcat-bench reports its own peak (VmHWM), which the fork from this script cannot blur: a
    child's ru_maxrss would still count the pages it shared with this Python process."""
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          env=dict(os.environ, LC_ALL="C", DISKCAT_BENCH_MEMORY="1"))
    elapsed = time.perf_counter() - start
    if done.returncode != expected:
        sys.exit(f"{' '.join(command)}: exit status {done.returncode}, expected {expected}: {done.stderr}")
    peak = 0
    for line in done.stderr.splitlines():
        if line.startswith("peak memory:"):
            peak = int(line.split()[2])
    return elapsed, peak


def measure(commands):
    """Best time and highest peak of each command, their runs interleaved."""
    best = {name: (float("inf"), 0) for name in commands}
    for _ in range(RUNS):
        for name, (command, expected) in commands.items():
            elapsed, peak = run_once(command, expected)
            best[name] = (min(best[name][0], elapsed), max(best[name][1], peak))
    return best


def compare(build, path, shape, name, hit):
    expected = 0 if hit else 1
    results = measure({
        "diskcat": ([os.path.join(build, "diskcat-bench"), "scan", path, name], expected),
        # grep splits at LF only, so the CR that ends each line is part of the line it matches.
        "grep": (["grep", "-Fxq", name + "\r", path], expected),
        "cat": (["cat", path], 0),
    })
    ours, grep, cat = results["diskcat"], results["grep"], results["cat"]
    ratio = ours[0] / grep[0]
    met = ratio <= TARGET_RATIO and 0 < ours[1] < TARGET_PEAK_KIB
    what = "hit on the last line" if hit else "miss"
    print(f"{shape}, {what}: diskcat {ours[0]:.3f} s (peak {ours[1] / 1024:.1f} MiB), "
          f"grep -Fxq {grep[0]:.3f} s, cat {cat[0]:.3f} s; ratio to grep {ratio:.2f}, to cat {ours[0] / cat[0]:.2f}; "
          f"target {TARGET_RATIO} x grep, under {TARGET_PEAK_KIB // 1024} MiB: {'met' if met else 'MISSED'}",
          flush=True)
    return met


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.gettempdir()
    handle, path = tempfile.mkstemp(prefix="diskcat-scan-", suffix=".cat", dir=work)
    os.close(handle)
    met = True
    try:
        for shape, short_lines in (("1 GiB catalogue of listings (about 40 bytes a line)", False),
                                   ("1 GiB of very short lines (about 12 bytes a line)", True)):
            make_catalogue(path, short_lines)
            with open(path, "rb") as cached:
                while cached.read(1 << 24):
                    pass
            met &= compare(build, path, shape, MISS, hit=False)
            met &= compare(build, path, shape, LAST, hit=True)
    finally:
        if os.path.exists(path):
            os.remove(path)
    print("catalogue search targets:", "all met" if met else "MISSED")


if __name__ == "__main__":
    main()
