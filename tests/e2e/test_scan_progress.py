"""diskcat-scan's progress line in a real terminal: redrawn in place on one row while the scan
runs, and replaced by the summary at the end, the shell's prompt on the next row."""

import os
import re
import shutil
import tempfile
import unittest

import images
from terminal import Terminal

HERE = os.path.dirname(os.path.abspath(__file__))
DISKCAT_SCAN = os.path.abspath(os.environ.get("DISKCAT_SCAN") or os.path.join(HERE, "..", "..", "build", "diskcat-scan"))
PROGRESS = re.compile(r"^(\d+) of 30 images(, \d+ per second(, .* left)?)?$")


class ProgressLine(unittest.TestCase):
    def test_the_line_is_redrawn_in_place_and_the_summary_takes_its_row(self):
        work = tempfile.mkdtemp(prefix="diskcat-scan-e2e-")
        self.addCleanup(shutil.rmtree, work, True)
        folder = os.path.join(work, "images")
        os.mkdir(folder)
        for n in range(30):
            images.make_image(os.path.join(folder, "%02d.img" % n), label="D%02d" % n)
        steps = os.path.join(work, "steps")
        os.mkfifo(steps)
        # Held open for reading and writing, so that neither end waits for the other to open.
        step_fd = os.open(steps, os.O_RDWR)
        self.addCleanup(os.close, step_fd)
        term = Terminal(work)
        self.addCleanup(term.close)
        term.start_shell(dict(PATH=os.environ["PATH"], MTOOLS_SKIP_CHECK="1", SCAN=DISKCAT_SCAN))
        term.type('DISKCAT_SCAN_TEST_STEPS=1 "$SCAN" --jobs=2 -o run.cat images 2>err.txt <steps')
        term.press("Enter")

        def progress_rows():
            return [(number, row) for number, row in enumerate(term.rows()) if PROGRESS.match(row.rstrip())]

        term.wait_until(progress_rows, "the progress line")
        first_row = progress_rows()[0][0]
        # One image at a time, until the line has been redrawn with a later count.
        def redrawn():
            os.write(step_fd, b"x")
            shown = progress_rows()
            return shown and int(PROGRESS.match(shown[0][1].rstrip()).group(1)) > 1 and shown
        shown = term.wait_until(redrawn, "the progress line redrawn")
        self.assertEqual([number for number, _ in shown], [first_row], "one progress row, where it began")
        os.write(step_fd, b"x" * 40)
        term.wait_for_text("30 images: 30 catalogued")
        rows = term.rows()
        self.assertEqual(rows[first_row].rstrip(), "30 images: 30 catalogued", term.dump())
        self.assertTrue(rows[first_row + 1].startswith("e2e$"), term.dump())
        self.assertFalse(progress_rows(), term.dump())


if __name__ == "__main__":
    unittest.main()
