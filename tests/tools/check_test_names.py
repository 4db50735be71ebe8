"""Every test ctest knows says what it tests in a name that a report can show on one line: under
100 characters, and no parameterised case known only by its index (Suite.Test/7).

Usage: check_test_names.py CTEST BUILD-DIRECTORY"""

import re
import subprocess
import sys

LONGEST = 99


def test_names(ctest, build):
    listing = subprocess.run([ctest, "--test-dir", build, "-N"], capture_output=True, text=True, check=True).stdout
    return re.findall(r"^\s*Test\s+#\d+: (.+?)\s*$", listing, re.MULTILINE)


def faults(names):
    for name in names:
        if len(name) > LONGEST:
            yield "%d characters: %s" % (len(name), name)
        if re.search(r"/\d+$", name):
            yield "a case named by its index: %s" % name


def main():
    ctest, build = sys.argv[1:3]
    names = test_names(ctest, build)
    if not names:
        print("ctest -N lists no test in %s" % build)
        return 1
    found = list(faults(names))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
