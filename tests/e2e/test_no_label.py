"""A diskette without a label: the no-label dialog, answered A (type a label) or S (skip)."""

import unittest

import images
import screens
from diskcat_run import DiskcatRun


class NoLabel(unittest.TestCase):
    def reach_the_dialog(self, position):
        """Runs until the unlabelled diskette is the first or a later one at the no-label dialog.

        Returns (run, unlabelled image, first diskette's listing or b"").
        """
        run = DiskcatRun(self)
        image = run.image("nolabel.img", label=None)
        before = run.read_as(image, position)
        # The dialog follows what the screen showed: the processing line for a first diskette
        # (rows 10, 11), a cleared screen after the next-diskette check (row 1).
        row = 12 if position == "first" else 2
        run.term.wait_for_row(row, screens.NO_LABEL)
        run.term.wait_for_row(row + 1, screens.NO_LABEL_CHOICES)
        self.assertEqual(screens.NORMAL, screens.style_of(run.term, row, 1, len(screens.NO_LABEL)))
        if position == "first":
            self.assertEqual(screens.PROCESSING, run.term.rows()[9])
            self.assertEqual(screens.NORMAL, screens.style_of(run.term, 10, 1, len(screens.PROCESSING)))
        return run, image, before

    def test_assigning_a_label_catalogues_the_diskette_under_it(self):
        for position in ("first", "later"):
            with self.subTest(diskette=position):
                run, image, before = self.reach_the_dialog(position)
                run.term.type("x")  # ignored
                run.term.type("A")
                screens.relabel(run.term, "fresh")
                screens.wait_next_prompt(run.term, "[FRESH]")
                self.assertEqual("FRESH", images.volume_label(image))
                listing = run.expected_listing(image)
                self.assertTrue(listing.startswith(b"[FRESH]\r\n"), listing)
                self.assertEqual(before + listing, run.read("dirz.udt"))
                self.assertEqual(listing, run.read("diry.txt"))

    def test_skipping_appends_nothing_and_shows_no_name(self):
        for position in ("first", "later"):
            with self.subTest(diskette=position):
                run, image, before = self.reach_the_dialog(position)
                diry = run.read("diry.txt")
                run.term.type("s")
                screens.wait_next_prompt(run.term, "")
                self.assertEqual(before, run.read("dirz.udt"))
                self.assertIsNone(run.read("dirx.txt"))
                self.assertEqual(diry, run.read("diry.txt"))
                self.assertIsNone(images.volume_label(image))


if __name__ == "__main__":
    unittest.main()
