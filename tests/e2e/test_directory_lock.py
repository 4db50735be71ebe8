"""One run per directory: a second diskcat is refused while the first runs, the command interpreter
holds no part of the lock, and the lock goes with the run."""

import os
import signal
import subprocess
import unittest

import screens
from diskcat_run import DISKCAT, DiskcatRun, program_env

TERMINAL_REFUSAL = "diskcat: needs an interactive terminal"


def second_start(run):
    """diskcat started again in the same directory, without a terminal: (status, stderr)."""
    done = subprocess.run([DISKCAT, run.master_name], cwd=run.dir, env=program_env(run.drive),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return done.returncode, done.stderr.decode()


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
        return [int(child) for child in f.read().split()]


def open_files(pid):
    fd_dir = "/proc/%d/fd" % pid
    names = []
    for fd in os.listdir(fd_dir):
        try:
            names.append(os.readlink(os.path.join(fd_dir, fd)))
        except FileNotFoundError:
            pass
    return names


class DirectoryLock(unittest.TestCase):
    def test_a_second_run_is_refused_until_the_first_has_gone(self):
        run = DiskcatRun(self)
        run.insert(run.image("nolabel.img", label=None))
        run.start()
        screens.wait_first_prompt(run.term)
        files_before = {name: run.read(name) for name in run.working_files()}

        status, err = second_start(run)
        self.assertEqual(2, status)
        self.assertTrue(err.startswith("diskcat: another diskcat is cataloguing in %s" % run.dir), err)
        self.assertEqual(files_before, {name: run.read(name) for name in run.working_files()})

        # While the interpreter runs (the label question waits for a line), it holds nothing of
        # the directory: the lock stays with diskcat alone.
        run.term.type("c")
        run.term.wait_for_row(12, screens.NO_LABEL)
        run.term.type("a")
        run.term.wait_for_text(screens.LABEL_QUESTION.rstrip())
        diskcat = run.term.program_pid()
        interpreters = children(diskcat)
        self.assertEqual(1, len(interpreters), interpreters)
        self.assertNotIn(os.path.realpath(run.dir), open_files(interpreters[0]))
        self.assertIn(os.path.realpath(run.dir), open_files(diskcat))

        os.kill(diskcat, signal.SIGKILL)
        run.term.wait_for_exit()
        status, err = second_start(run)
        self.assertEqual(2, status)
        self.assertTrue(err.startswith(TERMINAL_REFUSAL), "past the lock, refused only for the terminal: " + err)
        self.assertFalse([n for n in os.listdir(run.dir) if "lock" in n.lower()], os.listdir(run.dir))


if __name__ == "__main__":
    unittest.main()
