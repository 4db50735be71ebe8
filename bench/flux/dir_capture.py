"""Times `dir A:` of diskcat-cmd on a 1.44 MB diskette held as an SCP flux capture against the same
diskette as a raw image, whole processes started directly (posix_spawn, no shell), and prints the
ratio with its target (within 3x).

Usage: dir_capture.py DISKCAT_CMD RAW_IMAGE SCP_CAPTURE
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmd"))
from image_formats import ROUNDS, mean_run  # noqa: E402


def main():
    cmd, raw, scp = sys.argv[1:4]
    times = {"raw": [], "scp": []}
    # Rounds interleaved, so that both forms meet the same load.
    for _ in range(ROUNDS):
        for name, image in (("raw", raw), ("scp", scp)):
            times[name].append(mean_run(cmd, image))
    raw_time, scp_time = statistics.median(times["raw"]), statistics.median(times["scp"])
    print("dir A: on a 1.44 MB SCP capture: %.3f ms a run, raw image %.3f ms a run, ratio %.2f (target <= 3.00)"
          % (scp_time * 1e3, raw_time * 1e3, scp_time / raw_time))


if __name__ == "__main__":
    main()
