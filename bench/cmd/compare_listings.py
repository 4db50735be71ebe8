"""Times `dir A:` and `dir A: /s` of diskcat-cmd against mtools' mdir, whole processes started
directly (posix_spawn, no shell), and prints the ratios with their targets.

Usage: compare_listings.py DISKCAT_CMD FLOPPY_60_FILES FULL_TREE_FLOPPY
"""

import os
import statistics
import sys
import time

RUNS = 200
ROUNDS = 7


def spawn(argv, env):
    """Runs argv with its output thrown away; returns its time in seconds."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                                               (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % " ".join(argv))
    return elapsed


def per_run(argv, env):
    """The median over ROUNDS of the mean time of RUNS runs, the two programs' rounds interleaved
    by the caller so that both meet the same load."""
    total = 0.0
    for _ in range(RUNS):
        total += spawn(argv, env)
    return total / RUNS


def compare(title, ours, theirs, env, target):
    ours_times, theirs_times = [], []
    for _ in range(ROUNDS):
        ours_times.append(per_run(ours, env))
        theirs_times.append(per_run(theirs, env))
    a, b = statistics.median(ours_times), statistics.median(theirs_times)
    print("%s: diskcat-cmd %.3f ms a run, %s %.3f ms a run, ratio %.2f (target <= %.2f)"
          % (title, a * 1e3, theirs[0].rsplit("/", 1)[-1], b * 1e3, a / b, target))


def main():
    cmd, floppy, tree = sys.argv[1:4]
    mdir = "/usr/bin/mdir"
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", DIRCMD="")
    compare("dir A: on a 1.44 MB image with 60 files", [cmd, "/C", "dir A:"], [mdir, "-i", floppy, "::"],
            dict(env, DISKCAT_DRIVE_A=floppy), 0.5)
    compare("dir A: /s on a full 1.44 MB image, 20 directories, 200 files", [cmd, "/C", "dir A: /s"],
            [mdir, "-/", "-i", tree, "::"], dict(env, DISKCAT_DRIVE_A=tree), 1.0)


if __name__ == "__main__":
    main()
