"""Later diskettes: swapped in between prompts, appended in turn; the same one again is questioned."""

import unittest

import images
import screens
from diskcat_run import DiskcatRun


class LaterDiskettes(unittest.TestCase):
    def test_a_swapped_diskette_is_appended_after_the_first(self):
        cases = [
            # (name, whether drive A: is a file that images are copied over)
            ("symlink re-pointed", False),
            ("image copied over the drive's file", True),
        ]
        for name, by_copy in cases:
            with self.subTest(name):
                run = DiskcatRun(self)
                _, first = run.catalogue_first("FIRST", by_copy)
                second_image = run.image("second.img", label="SECOND",
                                         files={"OTHER.TXT": b"other\r\n"}, dirs=("DOCS",))
                run.insert(second_image, by_copy)
                second = run.expected_listing(second_image)
                run.term.type("C")
                screens.wait_listing(run.term, second)
                screens.wait_next_prompt(run.term, "[SECOND]")
                self.assertEqual(first + second, run.read("dirz.udt"))
                self.assertEqual(second, run.read("diry.txt"))
                run.term.type("e")
                run.term.wait_for_exit()
                self.assertEqual(["dirz.udt"], run.working_files())
                self.assertEqual(first + second, run.read("dirz.udt"))

    def test_the_same_diskette_again_gets_the_already_processed_dialog(self):
        run = DiskcatRun(self)
        _, listing = run.catalogue_first("MYDISK")
        run.term.type("c")
        screens.wait_processed_dialog(run.term)
        self.assertEqual(screens.WARNING, screens.style_of(run.term, 15, 17, len(screens.ALREADY_PROCESSED)))
        self.assertEqual(screens.NORMAL, screens.style_of(run.term, 19, 15, len(screens.PROCESSED_RENAME)))
        self.assertEqual(screens.NORMAL, screens.style_of(run.term, 20, 29, len(screens.PROCESSED_CONTINUE)))
        run.term.type("x")
        run.term.type("c")
        screens.wait_next_prompt(run.term, "[MYDISK]")
        self.assertEqual(listing, run.read("dirz.udt"))
        self.assertEqual(listing, run.read("diry.txt"))

    def test_renaming_when_already_processed_appends_the_new_name(self):
        run = DiskcatRun(self)
        image, listing = run.catalogue_first("MYDISK")
        run.term.type("c")
        screens.wait_processed_dialog(run.term)
        run.term.type("R")
        screens.relabel(run.term, "bad.name")  # refused: the question comes again
        run.term.wait_for_text("Invalid characters in volume label")
        run.term.wait_until(lambda: sum(screens.LABEL_QUESTION.rstrip() in r for r in run.term.rows()) == 2,
                            "the label question a second time")
        run.term.type("renamed")
        run.term.press("Enter")
        screens.wait_next_prompt(run.term, "[RENAMED]")
        self.assertEqual("RENAMED", images.volume_label(image))
        renamed = run.expected_listing(image)
        self.assertTrue(renamed.startswith(b"[RENAMED]\r\n"))
        self.assertEqual(listing + renamed, run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
