#!/usr/bin/python3
"""Measures diskcat-report's page for a collection of 20,000 diskettes of 30 entries in headless
Chromium. Targets: the file under 40 MB; loaded and answering a search taken from its address
within 3 s; a search typed into the box shown within 0.2 s. Also timed: a hit's place in its
tree opened from the address, the list sorted by bytes, and the list sorted and filtered from
the address.

The catalogue is made of listings like diskcat's (`dir A: /s` trees: a bracketed name, a root
with two subdirectories, file lines with some long names, the summary lines), CR LF. Each
figure is the best of several runs. Needs python3-selenium (Debian's, for /usr/bin/python3).
Usage: report_bench.py BUILD_DIR
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "report"))
import browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

DISKETTES, ENTRIES, RUNS = 20000, 30, 3
MOST_BYTES, MOST_LOAD, MOST_TYPING = 40_000_000, 3.0, 0.2


def entry(rng, name, ext, is_dir=False, long_name=b""):
    size = b"    <DIR>     " if is_dir else b"%14s" % "{:,}".format(rng.randrange(1, 300000)).encode()
    line = b"%-8s %-3s%s %02d-%02d-%02d  %2d:%02d%s" % (
        name, ext, size, rng.randrange(1, 13), rng.randrange(1, 29), rng.randrange(80, 100),
        rng.randrange(1, 13), rng.randrange(60), rng.choice([b"a", b"p"]))
    return line + (b" " + long_name if long_name else b"")


def diskette(rng, number):
    lines = [b"[DISK%05d]" % number, b" Directory of A:\\"]
    per_directory = ENTRIES // 3
    lines += [entry(rng, b"SRC", b"", True), entry(rng, b"DOCS", b"", True)]
    for n in range(per_directory - 2):
        lines.append(entry(rng, b"FILE%04d" % rng.randrange(10000), rng.choice([b"TXT", b"EXE", b"WK1"])))
    lines.append(b"       %d file(s)      123,456 bytes" % per_directory)
    for directory in (b"SRC", b"DOCS"):
        lines += [b"", b" Directory of A:\\" + directory, b""]
        lines += [entry(rng, b".", b"", True), entry(rng, b"..", b"", True)]
        for n in range(per_directory):
            long_name = b"Long name %d of %s.txt" % (n, directory) if n % 3 == 0 else b""
            lines.append(entry(rng, b"F%02d%05d" % (n, number), b"C", long_name=long_name))
        lines.append(b"       %d file(s)      12,345 bytes" % (per_directory + 2))
    lines += [b"", b"Total files listed:", b"       %d file(s)      234,567 bytes" % ENTRIES,
              b"                         1,000,000 bytes free"]
    return b"".join(line + b"\r\n" for line in lines)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="diskcat-report-bench-")
    try:
        rng = random.Random(18)
        catalogue = os.path.join(work, "BIG.CAT")
        with open(catalogue, "wb") as f:
            for number in range(DISKETTES):
                f.write(diskette(rng, number))
        page = os.path.join(work, "report.html")
        begun = time.perf_counter()
        subprocess.run([os.path.join(build, "diskcat-report"), "-o", page, catalogue], check=True)
        written = time.perf_counter() - begun
        size = os.path.getsize(page)
        driver = browser.start()
        try:
            loads, typed, shown, places, sorts, views = [], [], [], [], [], []
            for _ in range(RUNS):
                driver.get("about:blank")
                begun = time.perf_counter()
                driver.get(browser.file_url(page, "#search=SRC%5CF%3F%3F19999.C"))
                WebDriverWait(driver, 30).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#hits tr")) == 10)
                loads.append(time.perf_counter() - begun)
                box = driver.find_element(By.ID, "search")
                for pattern in ("F0", "F01*", "LONG*.TXT"):
                    box.clear()
                    driver.execute_script("window.diskcatTimings.searches = []")
                    begun = time.perf_counter()
                    box.send_keys(pattern)
                    WebDriverWait(driver, 30).until(lambda d: len(d.execute_script(
                        "return window.diskcatTimings.searches")) == len(pattern))
                    typed.append(time.perf_counter() - begun)
                    shown.append(max(driver.execute_script("return window.diskcatTimings.searches")) / 1000)
                driver.get("about:blank")
                begun = time.perf_counter()
                driver.get(browser.file_url(page, "#search=SRC%5CF%3F%3F19999.C&at=19999-25"))
                WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "li.here"))
                places.append(time.perf_counter() - begun)
                button = [b for b in driver.find_elements(By.CSS_SELECTOR, "#diskette-heading button") if b.text == "Bytes used"][0]
                begun = time.perf_counter()
                button.click()
                WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#diskette-heading button[aria-sort]"))
                sorts.append(time.perf_counter() - begun)
                driver.get("about:blank")
                begun = time.perf_counter()
                driver.get(browser.file_url(page, "#sort=-bytes&filter=DISK1*"))
                WebDriverWait(driver, 30).until(lambda d: d.execute_script(
                    "return !!(window.diskcatTimings && window.diskcatTimings.ready)"))
                views.append(time.perf_counter() - begun)
                assert driver.find_elements(By.CSS_SELECTOR, "#diskette-heading button[aria-sort=descending]")
        finally:
            browser.stop(driver)
        print("report of %d diskettes of %d entries: written in %.2f s, %.1f MB (target under %.0f MB): %s" % (
            DISKETTES, ENTRIES, written, size / 1e6, MOST_BYTES / 1e6, "met" if size < MOST_BYTES else "NOT MET"))
        print("  loaded with a search from the address answered: best %.2f s of %d (target %.1f s): %s" % (
            min(loads), RUNS, MOST_LOAD, "met" if min(loads) <= MOST_LOAD else "NOT MET"))
        print("  a typed key's search shown (the page's own time, slowest of each run's): best %.3f s, worst %.3f s "
              "(target %.1f s): %s" % (min(shown), max(shown), MOST_TYPING, "met" if max(shown) <= MOST_TYPING else "NOT MET"))
        print("  typing a pattern key by key, as the driver sees it, per pattern: best %.3f s" % min(typed))
        print("  loaded with a hit's place in its tree from the address, opened and in view: best %.2f s" % min(places))
        print("  the list of %d diskettes sorted by bytes and its first page shown: best %.3f s" % (DISKETTES, min(sorts)))
        print("  loaded with the list sorted and filtered from the address, first page shown: best %.2f s" % min(views))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
