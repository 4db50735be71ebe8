#!/usr/bin/env python3
"""Times diskcat-find and diskcat-merge on a 1 GiB catalogue against the tools they stand beside.

- `diskcat-find 'NOSUCH.*' BIG` against `LC_ALL=C grep -c NOSUCH BIG` (target: no slower, and
  under 16 MiB of peak memory);
- `diskcat-find --volumes BIG` against `grep -c NOSUCH BIG` (target: at most 1.5 times as long);
- `diskcat-find --duplicates '*' BIG` against `sort KEYS | uniq -d`, KEYS the key columns of BIG's
  file lines (target: at most 1.5 times as long, under 256 MiB of peak memory);
- `diskcat-merge MASTER RUN`, MASTER a fresh copy of BIG each time, with a 1 MiB RUN (300
  diskettes of BIG listed again with other files, the rest new) against `cp BIG COPY && sync COPY` (target: at most 1.2
  times as long).

BIG is a catalogue of listings like diskcat's: a bracketed name, file lines (some with long
names), a directory line and the summary lines, CR LF. It is read once into the page cache
first; each command runs several times, alternating, and the best time of each counts.
Usage: collection_bench.py BUILD_DIR [WORK_DIR]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SIZE = 1 << 30
RUN_SIZE = 1 << 20
RUNS = 5
GNU_TIME = "/usr/bin/time"


def listing(rng, name):
    lines = [b"[" + name + b"]"]
    count = rng.randrange(5, 30)
    total = 0
    for n in range(count):
        size = rng.randrange(1, 300000)
        total += size
        line = b"%-8s %-3s%14s %02d-%02d-%02d  %2d:%02d%s" % (
            b"FILE%04d" % rng.randrange(10000), rng.choice([b"TXT", b"DOC", b"WK1", b"EXE"]),
            "{:,}".format(size).encode(), rng.randrange(1, 13),
            rng.randrange(1, 29), rng.randrange(80, 100), rng.randrange(1, 13), rng.randrange(60),
            rng.choice([b"a", b"p"]))
        if n % 4 == 0:
            line += b" A longer name number %d.txt" % n
        lines.append(line)
    lines.append(b"LETTERS         <DIR>      01-02-95  10:47p")
    lines.append(b"%9s file(s)%15s bytes" % (("{:,}".format(count + 1)).encode(), ("{:,}".format(total)).encode()))
    lines.append(b"%23s%9s bytes free" % (b"", ("{:,}".format(1457664 - total % 1457664)).encode()))
    return b"".join(line + b"\r\n" for line in lines)


def make_catalogue(path, size, first, prefix=b"DISK"):
    """Diskettes named PREFIX<number> from `first` on; returns the number after the last one."""
    rng = random.Random(first)
    templates = [listing(rng, b"\x00") for _ in range(64)]
    number = first
    with open(path, "wb") as out:
        written = 0
        while written < size:
            chunk = b"".join(templates[(number + k) % 64].replace(b"\x00", prefix + b"%08d" % (number + k), 1)
                             for k in range(2000))
            number += 2000
            out.write(chunk)
            written += len(chunk)
    return number


def timed(command, **kwargs):
    """Wall time and peak resident memory (KiB) of one run, and its exit status.

    The memory comes from GNU time: a child's own rusage would also count this script's memory,
    which the kernel carries over into the child's peak across fork and exec.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run([GNU_TIME, "-q", "-f", "%M", "-o", report.name] + command,
                              stdout=subprocess.DEVNULL, **kwargs)
        seconds = time.perf_counter() - start
        peak = int(report.read().split()[-1])
    return seconds, peak, done.returncode


def cache(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def bench_find(build, big):
    find = os.path.join(build, "diskcat-find")
    best = {"find": (1e9, 0), "grep": (1e9, 0)}
    env = dict(os.environ, LC_ALL="C")
    for command in ([find, "NOSUCH.*", big], ["grep", "-c", "NOSUCH", big]):
        timed(command, env=env)  # one untimed run each: the first reads of the cached pages cost more
    for _ in range(RUNS):
        for name, command in (("find", [find, "NOSUCH.*", big]), ("grep", ["grep", "-c", "NOSUCH", big])):
            seconds, peak, status = timed(command, env=env)
            if status != 1:
                sys.exit("%s did not report a miss (status %d)" % (name, status))
            best[name] = (min(best[name][0], seconds), max(best[name][1], peak))
    (ours, peak), (grep, _) = best["find"], best["grep"]
    print("find 'NOSUCH.*' in 1 GiB: diskcat-find %.3f s (peak %.1f MiB), grep -c %.3f s, ratio %.2f" % (
        ours, peak / 1024, grep, ours / grep))
    # For the record: a search that lists every entry is bound by writing its output.
    seconds, every_peak, _ = timed([find, "*", big], env=env)
    print("find '*' in 1 GiB (every entry, output discarded): %.1f s, peak %.1f MiB" % (seconds, every_peak / 1024))
    return ours <= grep and peak < 16 * 1024


REPLACED = 300


def write_run(path, first_new):
    """A run of RUN_SIZE: REPLACED diskettes of BIG listed again with other files, spread over
    BIG, then new diskettes."""
    rng = random.Random(-1)
    parts = [listing(rng, b"DISK%08d" % (k * (first_new // REPLACED))) for k in range(REPLACED)]
    number, size = first_new, sum(len(part) for part in parts)
    while size < RUN_SIZE:
        parts.append(listing(rng, b"DISK%08d" % number))
        size += len(parts[-1])
        number += 1
    with open(path, "wb") as out:
        out.write(b"".join(parts))


def best_of(commands, env=None):
    """Best wall time and highest peak memory of each named command, the runs interleaved."""
    best = {name: (1e9, 0) for name in commands}
    for command in commands.values():
        timed(command, env=env)  # one untimed run each: the first reads of the cached pages cost more
    for _ in range(RUNS):
        for name, command in commands.items():
            seconds, peak, status = timed(command, env=env)
            if status > 1:
                sys.exit("%s failed (status %d)" % (name, status))
            best[name] = (min(best[name][0], seconds), max(best[name][1], peak))
    return best


def bench_volumes(build, big):
    find = os.path.join(build, "diskcat-find")
    env = dict(os.environ, LC_ALL="C")
    best = best_of({"volumes": [find, "--volumes", big], "grep": ["grep", "-c", "NOSUCH", big]}, env)
    (ours, peak), (grep, _) = best["volumes"], best["grep"]
    print("find --volumes on 1 GiB: diskcat-find %.3f s (peak %.1f MiB), grep -c %.3f s, ratio %.2f" % (
        ours, peak / 1024, grep, ours / grep))
    return ours / grep <= 1.5


def bench_duplicates(build, big, work):
    """`--duplicates '*'` against `sort KEYS | uniq -d`, KEYS the columns that make an entry's key
    (name, extension, size, date and time) of every file line of BIG."""
    find = os.path.join(build, "diskcat-find")
    keys = os.path.join(work, "keys.txt")
    env = dict(os.environ, LC_ALL="C")
    with open(keys, "wb") as out:
        grep = subprocess.Popen(["grep", "-a", "-v", "-e", "^\\[", "-e", "file(s)", "-e", "bytes free", "-e", "<DIR>", big],
                                stdout=subprocess.PIPE, env=env)
        subprocess.run(["cut", "-c1-43"], stdin=grep.stdout, stdout=out, check=True)
        grep.wait()
    cache(keys)
    best = best_of({"duplicates": [find, "--duplicates", "*", big],
                    "sort": ["sh", "-c", 'sort "$1" | uniq -d', "sh", keys]}, env)
    os.remove(keys)
    (ours, peak), (sort, _) = best["duplicates"], best["sort"]
    print("find --duplicates '*' on 1 GiB: diskcat-find %.1f s (peak %.1f MiB), sort | uniq -d %.1f s, ratio %.2f" % (
        ours, peak / 1024, sort, ours / sort))
    return ours / sort <= 1.5 and peak < 256 * 1024


def bench_merge(build, big, work, first_new):
    merge = os.path.join(build, "diskcat-merge")
    run = os.path.join(work, "dirz.udt")
    write_run(run, first_new)
    copy = os.path.join(work, "copy.cat")
    master = os.path.join(work, "MASTER.CAT")
    best = {"merge": 1e9, "cp": 1e9}
    for _ in range(RUNS):
        # Each merge starts from the same master, fresh: a new file, its pages cached and on disk.
        shutil.copyfile(big, master)
        subprocess.run(["sync"], check=True)
        seconds, _, status = timed([merge, master, run])
        if status != 0:
            sys.exit("diskcat-merge failed (status %d)" % status)
        best["merge"] = min(best["merge"], seconds)
        for name in (master, master + ".bak"):
            os.remove(name)
        subprocess.run(["sync"], check=True)
        start = time.perf_counter()
        subprocess.run(["cp", big, copy], check=True)
        subprocess.run(["sync", copy], check=True)
        best["cp"] = min(best["cp"], time.perf_counter() - start)
        os.remove(copy)
    ratio = best["merge"] / best["cp"]
    print("merge 1 MiB run (300 replaced) into 1 GiB master: diskcat-merge %.3f s, cp + sync %.3f s, ratio %.2f" % (
        best["merge"], best["cp"], ratio))
    return ratio <= 1.2


def main():
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("collection_bench.py needs GNU time (apt-get install time)")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="collection-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else build)
    try:
        big = os.path.join(work, "BIG.CAT")
        next_number = make_catalogue(big, SIZE, 0)
        subprocess.run(["sync"], check=True)  # no writeback of the new file during the timings
        cache(big)
        # COLLECTION_BENCH=find,merge runs only those (all by default).
        only = os.environ.get("COLLECTION_BENCH", "find,volumes,duplicates,merge").split(",")
        targets = []
        if "find" in only:
            targets.append(("find (<= grep -c, under 16 MiB)", bench_find(build, big)))
        if "volumes" in only:
            targets.append(("--volumes (<= 1.5 x grep -c)", bench_volumes(build, big)))
        if "duplicates" in only:
            targets.append(("--duplicates (<= 1.5 x sort | uniq -d, under 256 MiB)", bench_duplicates(build, big, work)))
        if "merge" in only:
            targets.append(("merge (<= 1.2 x cp + sync)", bench_merge(build, big, work, next_number)))
        print("targets:", " | ".join("%s: %s" % (name, "met" if met else "MISSED") for name, met in targets))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
