"""A signal from outside ends diskcat with the terminal given back."""

import os
import signal
import unittest

import screens
from diskcat_run import DiskcatRun


class Signals(unittest.TestCase):
    def test_terminal_restored_after_a_signal_at_each_prompt(self):
        cases = [
            # (signal, where it arrives)
            (signal.SIGTERM, "first prompt"),
            (signal.SIGHUP, "first prompt"),
            (signal.SIGINT, "first prompt"),
            (signal.SIGQUIT, "first prompt"),
            (signal.SIGTERM, "next prompt"),
        ]
        for sig, where in cases:
            with self.subTest(signal=sig.name, where=where):
                run = DiskcatRun(self)
                run.insert(run.image("mydisk.img", label="MYDISK"))
                run.start()
                screens.wait_first_prompt(run.term)
                if where == "next prompt":
                    run.term.type("c")
                    screens.wait_next_prompt(run.term, "[MYDISK]")
                self.assertFalse(run.term.cursor_visible())
                os.kill(run.term.program_pid(), sig)
                result = run.term.wait_for_exit()
                self.assertEqual(result["before"], result["after"], "terminal settings changed")
                self.assertTrue(run.term.cursor_visible(), "cursor still hidden")


if __name__ == "__main__":
    unittest.main()
