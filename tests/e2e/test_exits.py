"""The two ways out: E at the first prompt and E at the next-diskette prompt."""

import unittest

import screens
from diskcat_run import DiskcatRun


class Exits(unittest.TestCase):
    def assert_terminal_given_back(self, run):
        result = run.term.wait_for_exit()
        self.assertEqual(0, result["status"])
        self.assertEqual(result["before"], result["after"], "terminal settings changed")
        self.assertTrue(run.term.cursor_visible(), "cursor still hidden")

    def test_exit_at_the_first_prompt_leaves_the_fresh_working_files(self):
        cases = [
            # (name, keys pressed before the exit key, exit key); the first keys must be ignored.
            # Escape comes first: an escape byte right before the exit letter would read as Alt+E.
            ("lower case", [], "e"),
            ("after ignored keys", ["Escape", "x", "Enter", "Up", "F1", "BSpace"], "E"),
        ]
        for name, ignored, exit_key in cases:
            with self.subTest(name):
                run = DiskcatRun(self)
                run.insert(run.image("mydisk.img", label="MYDISK"))
                run.start()
                screens.wait_first_prompt(run.term)
                for key in ignored:
                    run.term.press(key)
                run.term.type(exit_key)
                self.assert_terminal_given_back(run)
                self.assertEqual(b"", run.read("dirz.udt"))
                self.assertEqual(b"\r\n", run.read("diry.txt"))
                self.assertIsNone(run.read("dirx.txt"))

    def test_exit_at_the_next_prompt_leaves_only_the_output_catalogue(self):
        run = DiskcatRun(self)
        image = run.image("mydisk.img", label="MYDISK")
        run.insert(image)
        run.start()
        screens.wait_first_prompt(run.term)
        run.term.type("C")
        screens.wait_next_prompt(run.term, "[MYDISK]")
        for key in ["Escape", "x", "Enter", "Down"]:
            run.term.press(key)
        run.term.type("E")
        self.assert_terminal_given_back(run)
        self.assertEqual(["dirz.udt"], run.working_files())
        self.assertEqual(run.expected_listing(image), run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
