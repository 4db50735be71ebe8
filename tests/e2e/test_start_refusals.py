"""diskcat refuses to start, with status 2 and a message on stderr, without touching the terminal."""

import os
import unittest

from diskcat_run import DiskcatRun


class StartRefusals(unittest.TestCase):
    def refused_run(self, args, prepare=None, stdin=None, size=(80, 25)):
        """Starts diskcat so that it must refuse; returns (run, stderr text) once it has ended."""
        run = DiskcatRun(self, width=size[0], height=size[1])
        if prepare:
            prepare(run)
        run.insert(run.image("mydisk.img", label="MYDISK"))
        err = run.path("stderr.txt")
        run.start(args, stdin=stdin, stderr=err)
        result = run.term.wait_for_exit()
        self.assertEqual(2, result["status"])
        self.assertEqual(result["before"], result["after"], "terminal settings changed")
        self.assertEqual(b"", run.term.stream_until_end(), "bytes written to the terminal")
        self.assertTrue(run.term.cursor_visible())
        self.assertEqual([], run.working_files())
        return run, run.read("stderr.txt").decode()

    def test_an_unusable_master_catalogue_is_named_as_typed_on_stderr(self):
        cases = [
            # (name, arguments, start of the message); master.cat exists and is empty
            ("missing file", ["NoSuch.cat"], "diskcat: cannot open master catalogue NoSuch.cat: "),
            ("no argument", [], "usage: diskcat MASTER-CATALOGUE"),
            ("a directory", ["CatDir"], "diskcat: the master catalogue CatDir is a directory"),
        ]
        for label, args, shown in cases:
            with self.subTest(label):
                run, err = self.refused_run(args, prepare=lambda run: os.mkdir(run.path("CatDir")))
                self.assertTrue(err.startswith(shown), err)

    def test_stdin_that_is_not_a_terminal_is_refused(self):
        _, err = self.refused_run(["master.cat"], stdin=os.devnull)
        self.assertTrue(err.startswith("diskcat: "), err)

    def test_a_terminal_smaller_than_80_by_24_is_refused(self):
        for size in [(79, 25), (80, 23)]:
            with self.subTest(size=size):
                _, err = self.refused_run(["master.cat"], size=size)
                self.assertTrue(err.startswith("diskcat: "), err)


if __name__ == "__main__":
    unittest.main()
