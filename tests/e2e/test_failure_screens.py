"""Failures named on the screen: a catalogue that cannot be written, and the cause of a failed read."""

import os
import pwd
import shutil
import stat
import unittest

import screens
from diskcat_run import DISKCAT, DISKCAT_CMD, DiskcatRun, program_env

NOT_WRITTEN = "The catalogue could not be written: dirz.udt"
NOT_CATALOGUED = "This diskette was not catalogued."
PRESS_ANY_KEY = "Press any key to continue."
DRIVE_HINT = "There is no /dev/fd0: set DISKCAT_DRIVE_A to the drive or disk image."
NOBODY = pwd.getpwnam("nobody").pw_uid
NOGROUP = pwd.getpwnam("nobody").pw_gid


def as_unprivileged(run):
    """The argument vector and environment that start diskcat without root's power over file
    permissions.

    As root the run goes to nobody, in a directory that nobody may use, with copies of both
    programs there (the build tree may lie where nobody may not go); otherwise it is the caller's.
    """
    env = program_env(run.drive)
    if os.geteuid() != 0:
        return [DISKCAT, run.master_name], env
    programs = os.path.join(run.dir, "programs")
    os.mkdir(programs)
    for program in (DISKCAT, DISKCAT_CMD):
        shutil.copy(program, os.path.join(programs, os.path.basename(program)))
    env.pop("COMSPEC", None)  # diskcat-cmd is beside the copy of diskcat
    for path, _, files in os.walk(run.dir):
        os.chown(path, NOBODY, NOGROUP)
        for name in files:
            os.chown(os.path.join(path, name), NOBODY, NOGROUP, follow_symlinks=False)
    os.chmod(run.dir, 0o755)
    argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            os.path.join(programs, os.path.basename(DISKCAT)), run.master_name]
    return argv, env


def make_read_only(path):
    os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def make_writable(path):
    os.chmod(path, stat.S_IRUSR | stat.S_IWUSR | stat.S_IRGRP | stat.S_IROTH)


class CatalogueNotWritten(unittest.TestCase):
    def wait_failure_screen(self, run):
        run.term.wait_for_row(10, NOT_WRITTEN)
        run.term.wait_for_row(11, "Access denied")
        run.term.wait_for_row(13, NOT_CATALOGUED)
        run.term.wait_for_row(15, PRESS_ANY_KEY)
        self.assertEqual(screens.WARNING, screens.style_of(run.term, 10, 1, len(NOT_WRITTEN)))

    def test_a_read_only_catalogue_is_named_and_the_retry_works(self):
        for position in ("first", "later"):
            with self.subTest(position):
                run = DiskcatRun(self)
                first = run.image("first.img", label="FIRST")
                second = run.image("second.img", label="SECOND")
                run.insert(first)
                argv, env = as_unprivileged(run)
                run.term.start(argv, env, run.dir)
                screens.wait_first_prompt(run.term)
                before = b""
                if position == "later":
                    run.term.type("c")
                    screens.wait_next_prompt(run.term, "[FIRST]")
                    before = run.read("dirz.udt")
                    run.insert(second)
                failing = second if position == "later" else first
                make_read_only(run.path("dirz.udt"))
                run.term.type("c")
                self.wait_failure_screen(run)
                self.assertEqual(before, run.read("dirz.udt"))
                run.term.type("c")  # any key, consumed: the next prompt still waits
                screens.wait_next_prompt(run.term, "")
                make_writable(run.path("dirz.udt"))
                run.term.type("c")
                name = "[SECOND]" if position == "later" else "[FIRST]"
                screens.wait_next_prompt(run.term, name)
                self.assertEqual(before + run.expected_listing(failing), run.read("dirz.udt"))
                run.term.type("e")
                self.assertEqual(0, run.term.wait_for_exit()["status"])


    def test_a_key_typed_ahead_leaves_the_failure_on_screen(self):
        run = DiskcatRun(self)
        run.insert(run.image("first.img", label="FIRST"))
        argv, env = as_unprivileged(run)
        run.term.start(argv, env, run.dir)
        screens.wait_first_prompt(run.term)
        make_read_only(run.path("dirz.udt"))
        run.term.type("c")
        run.term.wait_for_text("[FIRST]")  # the listing's pause
        run.term.type("c")  # typed ahead, as for the next diskette: it ends the pause
        self.wait_failure_screen(run)
        # Had the c been taken, the run would be at the next prompt, where this E would end it.
        run.term.type("E")
        screens.wait_next_prompt(run.term, "")
        make_writable(run.path("dirz.udt"))
        run.term.type("c")
        screens.wait_next_prompt(run.term, "[FIRST]")
        run.term.type("e")
        self.assertEqual(0, run.term.wait_for_exit()["status"])


class ReadFailureCause(unittest.TestCase):
    def cause_of_first_read(self, run, env=None):
        run.term.start([DISKCAT, run.master_name], env or program_env(run.drive), run.dir)
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        run.term.wait_for_row(10, screens.READ_FAILURE)
        run.term.wait_until(lambda: run.term.rows()[10].strip(), "the cause under the message")
        cause = run.term.rows()[10].rstrip()
        screens.wait_first_prompt(run.term)
        run.term.type("e")
        run.term.wait_for_exit()
        return cause

    def test_an_unreadable_drive_shows_the_interpreters_message(self):
        cases = [
            # (name, content of the drive's file, None: no such file; the message expected)
            ("no such file", None, "Not ready reading drive A"),
            ("not a FAT file system", bytes(1474560), "General failure reading drive A"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                run = DiskcatRun(self)
                path = os.path.join(run.images_dir, "unreadable.img")
                if content is not None:
                    with open(path, "wb") as f:
                        f.write(content)
                run.insert(path)
                self.assertEqual(message, self.cause_of_first_read(run))

    @unittest.skipIf(os.path.exists("/dev/fd0"), "this machine has a /dev/fd0")
    def test_a_missing_default_drive_says_to_set_diskcat_drive_a(self):
        run = DiskcatRun(self)
        env = program_env(run.drive)
        del env["DISKCAT_DRIVE_A"]
        self.assertEqual(DRIVE_HINT, self.cause_of_first_read(run, env))

    def test_a_too_long_master_line_is_named_not_the_diskette(self):
        run = DiskcatRun(self, master=b"x" * 40000 + b"\r\n")
        run.insert(run.image("mydisk.img", label="MYDISK"))
        self.assertEqual("MASTER.CAT: Out of string space", self.cause_of_first_read(run))
        self.assertEqual(b"", run.read("dirz.udt"))


if __name__ == "__main__":
    unittest.main()
