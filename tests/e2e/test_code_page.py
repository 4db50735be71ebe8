"""Names are code page 437 bytes: shown as their glyphs, kept unchanged in the catalogue files."""

import unittest

import images
import screens
from diskcat_run import DiskcatRun


class CodePage(unittest.TestCase):
    def test_control_and_high_bytes_in_names_show_glyphs_and_stay_bytes_in_files(self):
        run = DiskcatRun(self)
        image = run.image("cp.img", label="CPDISK", files={"AXB.TXT": b"1", "CAFY.TXT": b"22"})
        # mtools refuses such names: put the bytes into the directory entries afterwards.
        images.patch_once(image, b"AXB     TXT", b"A\x1b[2J   TXT")
        images.patch_once(image, b"CAFY    TXT", b"CAF\x82    TXT")
        run.insert(image)
        expected = run.expected_listing(image)
        self.assertIn(b"\r\nA\x1b[2J    TXT ", expected)
        self.assertIn(b"\r\nCAF\x82     TXT ", expected)
        run.start()
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        run.term.wait_for_text("A\u2190[2J    TXT ")  # the listing, shown for 3 seconds
        run.term.wait_for_text("CAF\u00e9     TXT ")
        screens.wait_next_prompt(run.term, "[CPDISK]")
        self.assertEqual(expected, run.read("dirz.udt"))
        self.assertNotIn(b"A\x1b", run.term.stream(), "a name's escape byte reached the terminal")


if __name__ == "__main__":
    unittest.main()
