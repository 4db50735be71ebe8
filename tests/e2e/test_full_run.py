"""One run from a shell prompt to the end: every screen on the way, and the terminal given back."""

import os
import unittest

import screens
from screen import Style
from diskcat_run import DISKCAT, DiskcatRun, program_env


class FullRunFromShell(unittest.TestCase):
    def test_run_from_start_to_exit_gives_the_terminal_back(self):
        run = DiskcatRun(self)
        image = run.image("mydisk.img", label="MYDISK")
        run.insert(image)
        term = run.term
        term.start_shell(dict(program_env(run.drive), DISKCAT_BIN=DISKCAT))
        term.type('stty -g > stty.before; "$DISKCAT_BIN" master.cat; echo "rc=$?"; stty -g > stty.tmp; mv stty.tmp stty.after')
        term.press("Enter")

        term.wait_for_row(11, screens.CREATING)
        self.assertEqual(screens.NORMAL, screens.style_of(term, 11, 1, len(screens.CREATING)))
        self.assertFalse(term.cursor_visible(), "cursor shown during the run")

        screens.wait_first_prompt(term)
        self.assertEqual(screens.NORMAL, screens.style_of(term, 8, 1, len(screens.FIRST_PROMPT)))
        term.type("c")
        screens.wait_listing(term, run.expected_listing(image))
        screens.wait_next_prompt(term, "[MYDISK]")
        self.assertEqual(screens.NORMAL, screens.style_of(term, 9, 1, len(screens.NEXT_PROMPT)))
        self.assertFalse(term.cursor_visible(), "cursor shown at the next-diskette prompt")

        term.type("e")
        term.wait_for_text("rc=0")
        # the shell moves the settings into place, so the file appears whole
        term.wait_until(lambda: os.path.exists(run.path("stty.after")), "the shell to record stty")
        self.assertEqual(run.read("stty.before"), run.read("stty.after"))
        self.assertTrue(term.cursor_visible(), "cursor still hidden after the end")
        self.assertEqual(["dirz.udt"], run.working_files())
        self.assertEqual(run.expected_listing(image), run.read("dirz.udt"))

        term.type("echo alive-$((6*7))")
        term.press("Enter")
        row = term.wait_for_text("alive-42")
        column = term.rows()[row - 1].index("alive-42") + 1
        self.assertEqual(Style(), screens.style_of(term, row, column, 8), "colours not given back")


if __name__ == "__main__":
    unittest.main()
