"""The command lines of all the programs follow one rule: -h is --help, any other argument that
starts with '-' and is no option is a usage error (status 2, nothing changed), '--' ends the
options. Text read from a command line (patterns, the interpreter's command line) must be UTF-8."""

import os
import re
import signal
import subprocess
import unittest

import collection as c

DISKCAT = os.path.abspath(os.environ.get("DISKCAT") or os.path.join(c._BUILD, "diskcat"))
PROGRAMS = {"diskcat": DISKCAT, "diskcat-cmd": c.DISKCAT_CMD, "diskcat-find": c.DISKCAT_FIND,
            "diskcat-merge": c.DISKCAT_MERGE,
            "diskcat-scan": os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-scan"),
            "diskcat-report": os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-report"),
            "diskcat-identify": os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-identify"),
            "diskcat-diff": os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-diff")}


def snapshot(directory):
    return {name: c.read(os.path.join(directory, name)) for name in sorted(os.listdir(directory))}


class OptionRules(unittest.TestCase):
    def setUp(self):
        self.dir = c.work_dir(self)
        self.image = c.make_diskette(os.path.join(self.dir, "a.img"), "OLD",
                                     [("ABC.TXT", b"abc", "2001-02-03 04:05")])
        self.catalogue = c.write(os.path.join(self.dir, "MASTER.CAT"), c.catalogue_of(self.image))
        c.write(os.path.join(self.dir, "dirz.udt"), b"[EARLIER]\r\n")

    def run_program(self, program, args, env=None):
        done = subprocess.run([PROGRAMS[program], *args], capture_output=True, cwd=self.dir,
                              env=dict(os.environ, DISKCAT_DRIVE_A=self.image, **(env or {})),
                              stdin=subprocess.DEVNULL, timeout=60)
        return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")

    def test_help_and_unknown_options_of_every_program(self):
        cases = [
            # (program, arguments, status, text in the output)
            ("diskcat", ["-h"], 0, "usage: diskcat MASTER-CATALOGUE"),
            ("diskcat", ["MASTER.CAT", "--help"], 0, "usage: diskcat MASTER-CATALOGUE"),
            ("diskcat", ["--bogus"], 2, "unknown option '--bogus'"),
            ("diskcat", ["-x", "MASTER.CAT"], 2, "unknown option '-x'"),
            ("diskcat", ["-"], 2, "unknown option '-'"),
            ("diskcat", ["--", "-WEIRD.CAT"], 2, "(a new collection: touch -- -WEIRD.CAT)"),
            ("diskcat", ["MY CATS.CAT"], 2, "(a new collection: touch 'MY CATS.CAT')"),
            ("diskcat-cmd", ["-h"], 0, "usage: diskcat-cmd /C COMMAND"),
            ("diskcat-cmd", ["--help", "/C", "dir A:"], 0, "usage: diskcat-cmd /C COMMAND"),
            ("diskcat-cmd", ["--bogus", "/C", "del MASTER.CAT"], 2, "unknown option '--bogus'"),
            ("diskcat-cmd", ["--", "/C", "dir A:"], 0, "Volume in drive A is OLD"),
            ("diskcat-find", ["-h"], 0, "usage: diskcat-find"),
            ("diskcat-find", ["-x", "*", "MASTER.CAT"], 2, "unknown option '-x'"),
            ("diskcat-find", ["-hx"], 0, "usage: diskcat-find"),
            ("diskcat-find", ["-qh", "*", "MASTER.CAT"], 2, "unknown option '-q'"),
            ("diskcat-find", ["--volume"], 2, "option '--volume' needs a value"),
            ("diskcat-find", ["--", "-*", "MASTER.CAT"], 1, ""),
            ("diskcat-find", ["", "MASTER.CAT"], 2, "PATTERN is empty"),
            ("diskcat-merge", ["-h"], 0, "usage: diskcat-merge"),
            ("diskcat-merge", ["-x", "MASTER.CAT", "dirz.udt"], 2, "unknown option '-x'"),
            ("diskcat-merge", ["MASTER.CAT", "dirz.udt", "--bogus"], 2, "unknown option '--bogus'"),
            ("diskcat-merge", ["MASTER.CAT", "-"], 2, "unknown option '-'"),
            ("diskcat-scan", ["-h"], 0, "Usage: diskcat-scan"),
            ("diskcat-scan", ["-x", "-o", "RUN.CAT", "a.img"], 2, "unknown option '-x'"),
            ("diskcat-report", ["-h"], 0, "usage: diskcat-report"),
            ("diskcat-report", ["-qh", "MASTER.CAT"], 2, "unknown option '-q'"),
            ("diskcat-report", ["--bogus", "MASTER.CAT"], 2, "unknown option '--bogus'"),
            ("diskcat-identify", ["-h"], 0, "usage: diskcat-identify"),
            ("diskcat-identify", ["MASTER.CAT", "--bogus", "x.dat"], 2, "unknown option '--bogus'"),
            ("diskcat-identify", ["MASTER.CAT"], 2, "an INDEX and at least one DAT are needed"),
            ("diskcat-diff", ["-h"], 0, "usage: diskcat-diff"),
            ("diskcat-diff", ["--bogus", "MASTER.CAT", "MASTER.CAT"], 2, "unknown option '--bogus'"),
            ("diskcat-diff", ["MASTER.CAT", "MASTER.CAT"], 0, "0 added, 0 gone, 0 changed, 1 unchanged"),
            ("diskcat-diff", ["MASTER.CAT", "dirz.udt"], 1, "- [OLD]"),
        ]
        for program, args, status, text in cases:
            with self.subTest(program=program, args=args):
                before = snapshot(self.dir)
                got, output = self.run_program(program, args)
                self.assertEqual(status, got, output)
                self.assertIn(text, output)
                if "unknown option" in text:
                    self.assertNotIn("touch", output, "an option is never taken for a name")
                if status == 2:
                    self.assertEqual(before, snapshot(self.dir), "nothing changed")

    def test_every_help_fits_in_80_columns(self):
        for program, path in PROGRAMS.items():
            with self.subTest(program):
                shown = subprocess.run([path, "--help"], capture_output=True, check=True).stdout.decode("utf-8")
                self.assertIn("--help", shown)
                for number, line in enumerate(shown.splitlines(), 1):
                    self.assertLessEqual(len(line.expandtabs()), 80, "%s --help, line %d: %r" % (program, number, line))

    def test_a_name_that_starts_with_a_dash_comes_after_the_double_dash(self):
        status, output = self.run_program("diskcat-merge", ["--create", "--", "-NEW.CAT", "MASTER.CAT"])
        self.assertEqual(0, status, output)
        self.assertEqual(c.read(self.catalogue), c.read(os.path.join(self.dir, "-NEW.CAT")))

    def test_text_that_is_not_utf8_is_a_usage_error(self):
        malformed = [
            (b"\xe0\x81\x81B*.TXT", "overlong A"),
            (b"\xc1\x81*", "overlong lead"),
            (b"\xed\xa0\x80*", "encoded surrogate"),
            (b"\xf4\x90\x80\x80*", "past U+10FFFF"),
            (b"\xf8\x88\x80\x80\x80*", "five-byte form"),
            (b"\xc3*", "cut off"),
            (b"\x80*", "lone continuation"),
        ]
        for pattern, why in malformed:
            with self.subTest(why):
                status, output = self.run_program("diskcat-find", [pattern, "MASTER.CAT"])
                self.assertEqual(2, status, output)
                self.assertIn("not UTF-8", output)
                status, output = self.run_program("diskcat-find", [b"--volume=" + pattern, "*", "MASTER.CAT"])
                self.assertEqual(2, status, output)
                status, output = self.run_program("diskcat-cmd", ["/C", b"label A: X" + pattern[:-1] + b"Y"])
                self.assertEqual(2, status, output)
                self.assertIn("not UTF-8", output)
        label = subprocess.run(["mlabel", "-s", "-i", self.image, "::"], capture_output=True, text=True)
        self.assertIn("OLD", label.stdout, "the label was never written")
        # Well-formed text still passes: a pattern with a character of code page 437.
        status, output = self.run_program("diskcat-find", ["AB\u00c7*", "MASTER.CAT"])
        self.assertEqual(1, status, output)

    def test_on_the_cataloguers_console_the_command_line_is_code_page_437(self):
        status, output = self.run_program("diskcat-cmd", ["/C", b"copy MASTER.CAT CAF\x90.CAT"],
                                          env={"DISKCAT_CONSOLE": "cp437"})
        self.assertEqual(0, status, output)
        self.assertTrue(os.path.exists(os.path.join(self.dir.encode(), b"CAF\x90.CAT")))


MAN = os.path.join(c.HERE, "..", "..", "man")


def manual_page_text(program):
    """The page as man shows it, on one long line per paragraph, blanks collapsed."""
    shown = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=1000n", "-rHY=0",
                            os.path.join(MAN, program + ".1")], capture_output=True, text=True, check=True)
    return re.sub(r"[ \t]+", " ", shown.stdout)


def forms_in_help(help_text):
    """Every option the help names, and each command form of diskcat-cmd (optional parts both ways)."""
    forms = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|--)(?![\w'-])", help_text))
    for line in help_text.splitlines():
        command = re.match(r"  ([a-z].*?)\s{2,}", line)
        if command and not command.group(1).startswith("-"):
            written = command.group(1)
            forms.add(re.sub(r" \[.*?\]", "", written))
            forms.add(re.sub(r"\[(.*?)\]", r"\1", written))
    forms.update(re.findall(r"(>>?NAME)", help_text))
    return forms


class ClosedPipe(unittest.TestCase):
    """Output read by a program that stops early (| head -1): each collection program ends as grep
    does, by SIGPIPE and without a word, whether it was started with SIGPIPE ignored or not."""

    def setUp(self):
        self.dir = c.work_dir(self)
        image = c.make_diskette(os.path.join(self.dir, "a.img"), "OLD", [("ABC.TXT", b"abc", "2001-02-03 04:05")])
        self.image = image
        c.write(os.path.join(self.dir, "MASTER.CAT"), c.catalogue_of(image))
        c.write(os.path.join(self.dir, "RUN.CAT"), c.catalogue_of(image).replace(b"[OLD]", b"[NEW]"))

    def run_into_closed_pipe(self, argv, ignored):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run(argv, stdout=writer, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                  cwd=self.dir, timeout=60,
                                  preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignored else None)
        finally:
            os.close(writer)
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def test_every_collection_program_ends_quietly_by_sigpipe(self):
        cases = [
            ("diskcat-find", ["*", "MASTER.CAT"]),
            ("diskcat-find", ["--volumes", "MASTER.CAT"]),
            ("diskcat-find", ["--duplicates", "*", "MASTER.CAT", "RUN.CAT"]),
            ("diskcat-merge", ["--dry-run", "MASTER.CAT", "RUN.CAT"]),
            ("diskcat-scan", ["-o", "SCANNED.CAT", self.image]),
            ("diskcat-report", ["MASTER.CAT"]),
            ("diskcat-diff", ["MASTER.CAT", "RUN.CAT"]),
        ]
        for program, args in cases:
            for ignored in (False, True):
                with self.subTest(program=program, args=args, sigpipe_ignored=ignored):
                    if os.path.exists(os.path.join(self.dir, "SCANNED.CAT")):
                        os.unlink(os.path.join(self.dir, "SCANNED.CAT"))
                    status, err = self.run_into_closed_pipe([PROGRAMS[program], *args], ignored)
                    self.assertEqual((-signal.SIGPIPE, ""), (status, err))


class ManualPages(unittest.TestCase):
    def test_each_page_lists_every_form_and_exit_status_that_help_lists(self):
        for program, path in PROGRAMS.items():
            with self.subTest(program):
                help_text = subprocess.run([path, "--help"], capture_output=True, text=True, check=True).stdout
                page = manual_page_text(program)
                for form in sorted(forms_in_help(help_text)):
                    self.assertIn(form, page, "%s --help names %r" % (program, form))
                statuses = re.findall(r"\b(\d+)\b", help_text[help_text.index("Exit status"):])
                exit_section = page[page.index("EXIT STATUS"):]
                # Ctrl-C ends them by the signal; the scan catches it, finishes its batch and says so.
                for status in statuses + ([] if program == "diskcat-scan" else ["130"]):
                    self.assertRegex(exit_section, r"\b%s\b" % status, "%s: exit status %s" % (program, status))


if __name__ == "__main__":
    unittest.main()
