"""diskcat-report as a program: its page's content, where it writes it, and its errors, on
catalogues made from real diskcat-cmd listings of mtools images."""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "collection"))

import collection as c  # noqa: E402

DISKCAT_REPORT = os.path.abspath(os.environ.get("DISKCAT_REPORT") or os.path.join(HERE, "..", "..", "build",
                                                                                 "diskcat-report"))


def report(*args, cwd=None, data=None):
    done = subprocess.run([DISKCAT_REPORT, *args], capture_output=True, cwd=cwd, input=data)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


class Page(unittest.TestCase):
    def setUp(self):
        self.work = c.work_dir(self)
        image = c.make_diskette(os.path.join(self.work, "a.img"), "SOURCES", [
            ("SRC/MAIN.C", b"m" * 200, "1994-02-03 04:06")], dirs=("SRC",))
        listing = c.catalogue_of(image, "dir A: /s")
        # A long name that tries to end the data's script element and open a comment.
        lines = listing.split(b"\r\n")
        at = [k for k, line in enumerate(lines) if line.startswith(b"MAIN")][0]
        lines[at] = lines[at][:43] + b" </script><!--<script>alert(1)</script>"
        self.catalogue = c.write(os.path.join(self.work, "<b>&'x.cat"), b"\r\n".join(lines))

    def test_the_page_is_self_contained_and_no_name_becomes_markup(self):
        status, page, err = report(os.path.basename(self.catalogue), cwd=self.work)
        self.assertEqual((0, ""), (status, err))
        text = page.decode("utf-8")
        self.assertEqual(2, text.count("</script>"))  # the data's and the script's own
        self.assertEqual(2, text.count("<script"))
        self.assertNotIn("<!--", text)
        self.assertNotIn("<b>", text)
        self.assertIn('<span class="catalogue">&lt;b&gt;&amp;&#39;x.cat</span>', text)
        self.assertIn("\\u003c/script\\u003e\\u003c!--", text)
        # Nothing outside the file: no address of any kind, and a policy that forbids fetching.
        # The SVG namespace's name is an identifier the pictures are made with, never fetched.
        self.assertEqual([], re.findall(r"(?:https?|ftp)://|\burl\(|@import", text.replace("http://www.w3.org/2000/svg", "")))
        self.assertEqual(['href="data:,"'], re.findall(r'(?:src|href)="[^"]*"', text))
        self.assertIn("default-src 'none'", text)

    def test_output_file_and_standard_output_and_standard_input_agree(self):
        _, to_stdout, _ = report(self.catalogue)
        status, nothing, err = report("-o", os.path.join(self.work, "r.html"), self.catalogue)
        self.assertEqual((0, b"", ""), (status, nothing, err))
        self.assertEqual(to_stdout, c.read(os.path.join(self.work, "r.html")))
        status, from_stdin, _ = report("-", data=c.read(self.catalogue))
        self.assertEqual(0, status)
        self.assertIn(b"(standard input)", from_stdin)
        self.assertEqual(to_stdout.count(b"MAIN.C"), from_stdin.count(b"MAIN.C"))

    def test_a_catalogue_that_cannot_be_read_writes_nothing_and_keeps_the_old_page(self):
        page = c.write(os.path.join(self.work, "r.html"), b"old page")
        not_catalogue = c.write(os.path.join(self.work, "notes.txt"), b"shopping list\r\n")
        for args, message in [([self.catalogue, "missing.cat"], "missing.cat: No such file"),
                              ([not_catalogue], "notes.txt:1: not a catalogue"),
                              ([self.work], "is a directory")]:
            with self.subTest(message):
                status, out, err = report("-o", page, *args, cwd=self.work)
                self.assertEqual((2, b""), (status, out))
                self.assertIn(message, err)
                self.assertIn("nothing written", err)
                self.assertEqual(b"old page", c.read(page))
                self.assertEqual(sorted(["<b>&'x.cat", "a.img", "notes.txt", "r.html"]), sorted(os.listdir(self.work)))

    def test_a_damaged_line_is_reported_and_the_page_still_written(self):
        damaged = c.write(os.path.join(self.work, "d.cat"), c.read(self.catalogue) + b"garbage line\r\n")
        status, page, err = report(damaged)
        self.assertEqual(0, status)
        self.assertIn("cannot read this line; skipped", err)
        self.assertIn(b"MAIN.C", page)

    def test_an_unfinished_append_is_not_read_and_the_catalogue_is_left_alone(self):
        good = c.read(self.catalogue)
        half = good.replace(b"[SOURCES]", b"[HALFDONE]")[:-9]
        path = c.write(os.path.join(self.work, "dirz.udt"), good + half)
        c.leave_unfinished_append(path, len(good))
        status, page, err = report(path)
        self.assertEqual(0, status, err)
        self.assertIn("diskcat-report: %s: an append to it has not finished; only the %d bytes before it are read"
                      % (path, len(good)), err)
        self.assertIn(b"SOURCES", page)
        self.assertNotIn(b"HALFDONE", page)
        self.assertEqual(good + half, c.read(path))

    def test_an_output_that_cannot_be_written_is_an_error(self):
        os.mkdir(os.path.join(self.work, "taken"))
        status, _, err = report("-o", os.path.join(self.work, "taken"), self.catalogue)
        self.assertEqual(2, status)
        self.assertIn("writing", err)
        self.assertEqual([], [name for name in os.listdir(self.work) if name.startswith(".")])


class CommandLine(unittest.TestCase):
    def test_help_version_and_usage_errors(self):
        cases = [(["--help"], 0, "usage: diskcat-report"), (["-h"], 0, "usage: diskcat-report"),
                 (["--version"], 0, "diskcat-report 1.0.0"), ([], 2, "at least one CATALOGUE"),
                 (["--bogus", "x"], 2, "unknown option '--bogus'"), (["-o"], 2, "needs a value"),
                 (["-o", "", "x"], 2, "-o needs a FILE")]
        for args, status, text in cases:
            with self.subTest(" ".join(args)):
                got, out, err = report(*args)
                self.assertEqual(status, got)
                self.assertIn(text, out.decode() + err)


if __name__ == "__main__":
    unittest.main()
