#!/usr/bin/env python3
"""Peak memory and time of diskcat-scan on hostile compressed files, whatever the number of jobs.

Targets: 60 gzip images that inflate to 200 MiB (beyond the 64 MiB an image may have) are refused
with a peak under 64 MiB at --jobs=1, 15 and 40; 60 gzip images of 63 MiB, within the cap, stay
under the scan's listing budget (1 GiB) at every number of jobs; a tar.gz of 300 members of
32 MiB of zeros (9.4 GiB) is refused as damaged in under 10 s. Peaks are GNU time's (the scan and
its largest child). Usage: scan_memory_bench.py BUILD_DIR [WORK_DIR]
"""
import gzip
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

from scan_images_bench import GNU_TIME, timed

JOBS = (1, 15, 40)


def gzip_images(folder, mib, count):
    """`count` copies of a gzip of `mib` MiB of the FAT filler byte: no archive, no image."""
    os.mkdir(folder)
    one = os.path.join(folder, "0.img.gz")
    with gzip.open(one, "wb", compresslevel=1) as f:
        for _ in range(mib):
            f.write(b"\xf6" * (1 << 20))
    for n in range(1, count):
        shutil.copyfile(one, os.path.join(folder, "%d.img.gz" % n))
    return folder


def zero_members_tar_gz(path):
    """300 members of 32 MiB of zeros, each a gzip stream of its own, one after another."""
    zeros = gzip.compress(bytes(32 << 20), compresslevel=9)
    with open(path, "wb") as f:
        for n in range(300):
            info = tarfile.TarInfo("zeros%03d.img" % n)
            info.size = 32 << 20
            f.write(gzip.compress(info.tobuf(format=tarfile.USTAR_FORMAT)) + zeros)
        f.write(gzip.compress(bytes(1024)))
    return path


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("scan_memory_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="scan-memory-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    scan = os.path.join(build, "diskcat-scan")
    ok = True
    try:
        run = os.path.join(work, "run.cat")
        for title, folder, limit_mib in (
                ("60 gzip images of 200 MiB", gzip_images(os.path.join(work, "over"), 200, 60), 64),
                ("60 gzip images of 63 MiB", gzip_images(os.path.join(work, "within"), 63, 60), 1024 + 64)):
            for jobs in JOBS:
                if os.path.exists(run):
                    os.remove(run)
                seconds, peak, _ = timed([scan, "--jobs=%d" % jobs, "-o", run, folder], stderr=subprocess.DEVNULL)
                met = peak < limit_mib * 1024
                ok = ok and met
                print("%s, --jobs=%d: %.2f s, peak %.1f MiB (target < %d): %s"
                      % (title, jobs, seconds, peak / 1024, limit_mib, "met" if met else "NOT MET"))
        bomb = zero_members_tar_gz(os.path.join(work, "zeros.tar.gz"))
        if os.path.exists(run):
            os.remove(run)
        seconds, peak, status = timed([scan, "--jobs=15", "-o", run, bomb], stderr=subprocess.DEVNULL)
        met = seconds < 10 and status == 1
        ok = ok and met
        print("tar.gz of 9.4 GiB of zeros (%d KB), --jobs=15: refused in %.2f s, peak %.1f MiB (target < 10 s): %s"
              % (os.path.getsize(bomb) // 1024, seconds, peak / 1024, "met" if met else "NOT MET"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
