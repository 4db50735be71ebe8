"""The first diskette: listed, prepared in catalogue form, shown, and appended to dirz.udt."""

import unittest

import screens
from diskcat_run import DiskcatRun

MANY_FILES = {"F%02d.TXT" % i: b"x" * i for i in range(40)}


class FirstDiskette(unittest.TestCase):
    def test_a_labelled_diskette_is_catalogued_byte_for_byte(self):
        cases = [
            # (name, volume label, files, directories, bracketed name on the next prompt)
            ("plain", "MYDISK", None, (), "[MYDISK]"),
            ("inner blank, long names, a directory", "MY DISK", {
                "Read me first.txt": b"hello\r\n", "NOTES.DOC": b"n" * 1500}, ("SUBDIR",), "[MY DISK]"),
            ("empty root directory", "EMPTY", {}, (), "[EMPTY]"),
            ("longer than the screen", "BIGDISK", MANY_FILES, (), "[BIGDISK]"),
        ]
        for name, label, files, dirs, shown in cases:
            with self.subTest(name):
                run = DiskcatRun(self)
                image = run.image("disk.img", label=label, files=files, dirs=dirs)
                run.insert(image)
                expected = run.expected_listing(image)
                self.assertTrue(expected.startswith(shown.encode() + b"\r\n"))
                run.start()
                screens.wait_first_prompt(run.term)
                run.term.type("c")
                rows = screens.wait_listing(run.term, expected)
                self.assertEqual(screens.NORMAL, screens.style_of(run.term, 1, 1, 80))
                self.assertEqual(screens.NORMAL, screens.style_of(run.term, rows, 1, 80))
                screens.wait_next_prompt(run.term, shown)
                self.assertEqual(expected, run.read("dirz.udt"))
                self.assertEqual(expected, run.read("dirx.txt"))
                self.assertEqual(expected, run.read("diry.txt"))
                run.term.type("e")
                run.term.wait_for_exit()
                self.assertEqual(expected, run.read("dirz.udt"))

    def test_c_typed_during_the_start_pause_answers_the_first_prompt(self):
        run = DiskcatRun(self)
        image = run.image("mydisk.img", label="MYDISK")
        run.insert(image)
        run.start()
        run.term.wait_for_row(11, screens.CREATING)
        run.term.type("C")
        screens.wait_next_prompt(run.term, "[MYDISK]")
        self.assertEqual(run.expected_listing(image), run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
