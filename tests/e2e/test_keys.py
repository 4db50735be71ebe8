"""Keys as the DOS keyboard buffer kept them: typed ahead, Ctrl-C, Ctrl-Z, and a terminal resized."""

import os
import signal
import unittest

import images
import screens
from diskcat_run import DISKCAT, DiskcatRun, program_env


def start_from_shell(run, redirect_stderr=False):
    """Runs diskcat from an interactive shell in the pane, up to its first prompt."""
    run.term.start_shell(dict(program_env(run.drive), DISKCAT_BIN=DISKCAT))
    errors = " 2>stderr.txt" if redirect_stderr else ""
    run.term.type('"$DISKCAT_BIN" %s%s' % (run.master_name, errors))
    run.term.press("Enter")
    screens.wait_first_prompt(run.term)


def shell_command(run, command):
    """Types a command line for the shell, once the shell shows its prompt again (a line of its
    own: the shell drops the rest of a line whose program was interrupted or stopped). The cursor
    alone is not enough: diskcat shows it too while its command interpreter runs."""
    run.term.wait_until(lambda: run.term.cursor_visible() and run.term.cursor_row_text().rstrip() == "e2e$",
                        "the shell's prompt")
    run.term.type(command)
    run.term.press("Enter")


def wait_exit_status(run, status):
    shell_command(run, 'echo "rc=$?"')
    run.term.wait_for_text("rc=%d" % status)


class TypeAhead(unittest.TestCase):
    def test_c_and_e_typed_together_catalogue_the_diskette_and_then_exit(self):
        run = DiskcatRun(self)
        _, first = run.catalogue_first("FIRST")
        second = run.image("second.img", label="SECOND")
        run.insert(second)
        run.term.type("ce")
        result = run.term.wait_for_exit()
        self.assertEqual(0, result["status"])
        self.assertEqual(first + run.expected_listing(second), run.read("dirz.udt"))

    def test_s_and_c_typed_together_at_the_no_label_dialog_keep_the_c(self):
        run = DiskcatRun(self)
        run.read_as(run.image("nolabel.img", label=None), "first")
        run.term.wait_for_row(12, screens.NO_LABEL)
        run.term.type("sc")
        # S skips the diskette; C answers the next prompt, which reads it again.
        run.term.wait_for_row(2, screens.NO_LABEL)
        run.term.wait_for_row(3, screens.NO_LABEL_CHOICES)

    def test_a_and_a_label_typed_together_at_the_no_label_dialog_label_the_diskette(self):
        run = DiskcatRun(self)
        image = run.image("nolabel.img", label=None)
        run.read_as(image, "first")
        run.term.wait_for_row(12, screens.NO_LABEL)
        run.term.type("Afoo\r")
        screens.wait_next_prompt(run.term, "[FOO]")
        self.assertEqual("FOO", images.volume_label(image))
        self.assertTrue(run.read("dirz.udt").startswith(b"[FOO]\r\n"))


class CtrlC(unittest.TestCase):
    def test_ctrl_c_at_a_prompt_ends_the_run_with_status_130_and_the_catalogue_whole(self):
        for where in ("first prompt", "next prompt"):
            with self.subTest(where=where):
                run = DiskcatRun(self)
                image = run.image("mydisk.img", label="MYDISK")
                run.insert(image)
                start_from_shell(run, redirect_stderr=True)
                expected = b""
                if where == "next prompt":
                    run.term.type("c")
                    screens.wait_next_prompt(run.term, "[MYDISK]")
                    expected = run.expected_listing(image)
                run.term.press("C-c")
                wait_exit_status(run, 130)
                self.assertEqual(expected, run.read("dirz.udt"))
                self.assertEqual(("diskcat: interrupted; the catalogue so far is in %s\n"
                                  % os.path.join(os.path.realpath(run.dir), "dirz.udt")).encode(),
                                 run.read("stderr.txt"))

    def test_ctrl_c_during_a_pause_ends_the_run(self):
        run = DiskcatRun(self)
        run.insert(run.image("mydisk.img", label="MYDISK"))
        run.start()
        run.term.wait_for_row(11, screens.CREATING)
        run.term.press("C-c")
        result = run.term.wait_for_exit()
        self.assertEqual(-signal.SIGINT, result["status"])
        self.assertEqual(result["before"], result["after"], "terminal settings changed")


class CtrlZ(unittest.TestCase):
    def test_ctrl_z_gives_the_shell_its_terminal_and_fg_redraws_the_screen(self):
        run = DiskcatRun(self)
        image = run.image("mydisk.img", label="MYDISK")
        run.insert(image)
        start_from_shell(run)
        run.term.press("C-z")
        run.term.wait_for_text("Stopped")
        shell_command(run, "clear")
        run.term.wait_until(lambda: not any("Insert" in row for row in run.term.rows()), "the shell to clear")
        shell_command(run, "fg")
        screens.wait_first_prompt(run.term)
        self.assertFalse(run.term.cursor_visible(), "cursor shown after fg")
        run.term.type("c")
        screens.wait_next_prompt(run.term, "[MYDISK]")
        run.term.type("e")
        wait_exit_status(run, 0)
        self.assertEqual(run.expected_listing(image), run.read("dirz.udt"))


class Resize(unittest.TestCase):
    def test_a_terminal_made_too_small_shows_a_notice_and_the_screen_comes_back(self):
        run = DiskcatRun(self)
        image = run.image("mydisk.img", label="MYDISK")
        run.insert(image)
        run.start()
        screens.wait_first_prompt(run.term)
        run.term.resize(60, 20)
        run.term.wait_for_text("Make it at least 80x24")
        self.assertFalse(any("Insert diskette" in row for row in run.term.rows()), run.term.dump())
        run.term.type("c")  # keys still work while the notice shows
        run.term.resize(80, 25)
        screens.wait_next_prompt(run.term, "[MYDISK]")
        run.term.type("e")
        result = run.term.wait_for_exit()
        self.assertEqual(0, result["status"])
        self.assertEqual(run.expected_listing(image), run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
