"""diskcat draws its 80x25 screen in the top-left corner of any terminal of at least 80x24."""

import unittest

import screens
from diskcat_run import DiskcatRun


class TerminalSizes(unittest.TestCase):
    def test_a_run_on_terminals_of_other_sizes(self):
        for width, height in [(80, 24), (100, 30)]:
            with self.subTest(size="%dx%d" % (width, height)):
                run = DiskcatRun(self, width=width, height=height)
                _, listing = run.catalogue_first("MYDISK")
                rows = run.term.rows()
                self.assertEqual([""] * (height - 11), rows[11:], "drawn outside the 80x25 screen")
                self.assertEqual(screens.NORMAL, screens.style_of(run.term, 9, 1, len(screens.NEXT_PROMPT)))
                run.term.type("e")
                result = run.term.wait_for_exit()
                self.assertEqual(result["before"], result["after"])
                self.assertEqual(listing, run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
