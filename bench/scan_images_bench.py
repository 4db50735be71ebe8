#!/usr/bin/env python3
"""Times diskcat-scan on 1,000 images of 1.44 MB against what a user would script instead, a
shell loop of `mdir -i IMG ::` over the same images.

Targets: with the default jobs at most 0.10 of the loop's time, with --jobs=1 under 0.5 of it,
peak memory under 64 MiB. The images (made by mformat, each with its own label and a few files,
copied sparsely) are read once into the page cache first; each command runs three times and the
best time counts. Usage: scan_images_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

IMAGES = 1000
RUNS = 3
GNU_TIME = "/usr/bin/time"
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")
ENV.pop("DIRCMD", None)


def timed(command, **kwargs):
    """Wall time and peak resident memory (KiB) of one run, and its exit status (GNU time)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run([GNU_TIME, "-q", "-f", "%M", "-o", report.name] + command,
                              stdout=subprocess.DEVNULL, env=ENV, **kwargs)
        seconds = time.perf_counter() - start
        peak = int(report.read().split()[-1])
    return seconds, peak, done.returncode


def make_images(folder, count=IMAGES):
    base = os.path.join(folder, "base.img")
    subprocess.run(["mformat", "-C", "-f", "1440", "-v", "BASE", "-i", base, "::"], check=True, env=ENV)
    staging = tempfile.mkdtemp(dir=folder)
    sources = []
    for n in range(12):
        path = os.path.join(staging, "FILE%02d.TXT" % n)
        with open(path, "wb") as f:
            f.write(b"x" * (n * 700 + 1))
        sources.append(path)
    subprocess.run(["mcopy", "-i", base] + sources + ["::"], check=True, env=ENV)
    shutil.rmtree(staging)
    images = os.path.join(folder, "images")
    os.mkdir(images)
    with open(base, "rb") as f:
        data = bytearray(f.read())
    # The label is in the boot sector (offset 43) and in the root directory's label entry.
    root = data.index(b"BASE       \x08")
    for n in range(count):
        label = b"DISK%07d" % n
        data[43:54] = label
        data[root:root + 11] = label
        with open(os.path.join(images, "img%05d.img" % n), "wb") as f:
            f.write(data[:64 * 1024])
            f.truncate(len(data))  # the rest is empty: a sparse file
    os.remove(base)
    return images


def best(command, **kwargs):
    results = [timed(command, **kwargs) for _ in range(RUNS)]
    for _, _, status in results:
        if status != 0:
            sys.exit("%s failed with status %d" % (" ".join(command), status))
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("scan_images_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="scan-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        images = make_images(work)
        subprocess.run(["sync"], check=True)
        scan = os.path.join(build, "diskcat-scan")
        loop = ["sh", "-c", 'for f in "$1"/*.img; do mdir -i "$f" :: >/dev/null; done', "loop", images]
        timed(loop)  # the page cache
        loop_seconds, _ = best(loop)
        figures = {}
        for name, jobs in (("default jobs", []), ("--jobs=1", ["--jobs=1"])):
            run = os.path.join(work, "run.cat")

            def fresh():
                if os.path.exists(run):
                    os.remove(run)
            results = []
            for _ in range(RUNS):
                fresh()
                results.append(timed([scan, *jobs, "-o", run, images]))
                if results[-1][2] != 0:
                    sys.exit("diskcat-scan failed with status %d" % results[-1][2])
            figures[name] = (min(r[0] for r in results), max(r[1] for r in results))
        print("mdir loop over %d images: %.2f s" % (IMAGES, loop_seconds))
        ok = True
        for name, limit in (("default jobs", 0.10), ("--jobs=1", 0.5)):
            seconds, peak = figures[name]
            ratio = seconds / loop_seconds
            met = ratio <= limit and peak < 64 * 1024
            ok = ok and met
            print("diskcat-scan, %s: %.3f s, %.0f images per second, %.3f of the loop (target %.2f), "
                  "peak %.1f MiB (target < 64): %s" % (name, seconds, IMAGES / seconds, ratio, limit, peak / 1024,
                                                      "met" if met else "NOT MET"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
