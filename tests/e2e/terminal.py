"""A real terminal for one test: its own tmux server, one pane, the raw output recorded.

Everything waits by polling the pane with a generous timeout; nothing sleeps as an assertion.
"""

import itertools
import json
import os
import re
import subprocess
import sys
import time

import launcher
import screen

TIMEOUT = 20.0
_POLL = 0.02
_counter = itertools.count()
_HERE = os.path.dirname(os.path.abspath(__file__))


class Terminal:
    """One tmux server (`tmux -L <unique socket>`) with one width x height pane."""

    def __init__(self, workdir, width=80, height=25):
        self.workdir = workdir
        self.width = width
        self.height = height
        self.socket = "diskcat-e2e-%d-%d-%d" % (os.getpid(), next(_counter), time.monotonic_ns() % 10**6)
        self.stream_path = os.path.join(workdir, "pane-output.raw")
        self._go = os.path.join(workdir, "launcher.go")
        self._result = os.path.join(workdir, "launcher.result")
        self._started = False
        self._socket_path = None

    # --- lifetime -------------------------------------------------------------------------------

    def start(self, argv, env, cwd, stdin=None, stderr=None):
        """Starts argv on the pane's terminal once the output recorder is attached."""
        plan_path = os.path.join(self.workdir, "launcher.json")
        with open(plan_path, "w") as f:
            json.dump({"argv": argv, "env": env, "cwd": cwd, "go": self._go, "result": self._result,
                       "stdin": stdin, "stderr": stderr}, f)
        self._start_server([sys.executable, os.path.join(_HERE, "launcher.py"), plan_path])
        open(self._go, "w").close()

    def start_shell(self, env):
        """Starts an interactive bash with the prompt "e2e$ " and no start-up files."""
        env = dict(env, PS1="e2e$ ", HISTFILE="/dev/null")
        self._start_server(["env", "-i"] + ["%s=%s" % kv for kv in env.items()]
                           + ["bash", "--norc", "--noprofile", "-i"])
        self.wait_for_text("e2e$")

    def _start_server(self, command):
        env = dict(os.environ)
        env.pop("TMUX", None)
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                   "-c", self.workdir, *command, env=env)
        self._started = True
        self._socket_path = self._tmux("display-message", "-p", "#{socket_path}").strip()
        self._tmux("set-option", "-g", "status", "off")
        self._tmux("set-option", "-g", "escape-time", "0")
        self._tmux("pipe-pane", "-O", "cat >> '%s'" % self.stream_path)

    def close(self):
        """Kills this test's tmux server and everything running in it."""
        if self._started:
            subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
            self._started = False
            if self._socket_path:
                try:
                    os.unlink(self._socket_path)  # the server leaves its socket file behind
                except FileNotFoundError:
                    pass

    def _tmux(self, *args, env=None):
        done = subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, env=env)
        if done.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
        return done.stdout.decode("utf-8", errors="replace")

    # --- input ----------------------------------------------------------------------------------

    def type(self, text):
        """Types the characters of text literally."""
        self._tmux("send-keys", "-l", text)

    def press(self, *keys):
        """Presses named keys (tmux key names such as Enter, Up, F1)."""
        self._tmux("send-keys", *keys)

    def resize(self, width, height):
        """Makes the pane width x height, as a user dragging the window's corner would."""
        self._tmux("resize-window", "-x", str(width), "-y", str(height))
        self.width = width
        self.height = height

    # --- output ---------------------------------------------------------------------------------

    def rows(self):
        """The pane's rows as text; index 0 is row 1."""
        lines = self._tmux("capture-pane", "-p").split("\n")[:self.height]
        return (lines + [""] * self.height)[:self.height]

    def cells(self):
        """The pane's cells with colours; cells()[row - 1][column - 1]."""
        return screen.parse_capture(self._tmux("capture-pane", "-p", "-e", "-N"), self.width, self.height)

    def cursor_visible(self):
        return self._tmux("display-message", "-p", "#{cursor_flag}").strip() == "1"

    def cursor_row_text(self):
        """The text of the row the cursor stands on."""
        return self.rows()[int(self._tmux("display-message", "-p", "#{cursor_y}").strip())]

    def stream(self):
        """Every byte the programs in the pane have written to the terminal so far."""
        try:
            with open(self.stream_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def stream_until_end(self):
        """What the program wrote to the terminal, up to its end (after wait_for_exit)."""
        data = self.stream()
        return data[:data.index(launcher.END_MARK)]

    def bells_since(self, offset):
        """The number of bell bytes written after stream offset (title-setting sequences excluded)."""
        data = re.sub(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)", b"", self.stream()[offset:])
        return data.count(b"\x07")

    def dump(self):
        return "\n".join("%2d|%s" % (i + 1, r) for i, r in enumerate(self.rows()))

    # --- waiting --------------------------------------------------------------------------------

    def wait_until(self, predicate, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.dump()))
            time.sleep(_POLL)

    def text_at(self, row, column, text):
        """True when the screen shows text from row, column (both from 1)."""
        return self.rows()[row - 1][column - 1:column - 1 + len(text)] == text

    def wait_for_row(self, row, text, column=1, timeout=TIMEOUT):
        """Waits until text is shown at row, column."""
        self.wait_until(lambda: self.text_at(row, column, text),
                        "%r at row %d column %d" % (text, row, column), timeout)

    def wait_for_text(self, text, timeout=TIMEOUT):
        """Waits until text is shown anywhere; returns the 1-based row."""
        return self.wait_until(lambda: next((i + 1 for i, r in enumerate(self.rows()) if text in r), 0),
                               repr(text), timeout)

    def program_pid(self):
        """The pid of the program started by start(), once it runs."""
        path = self._result + ".pid"
        self.wait_until(lambda: os.path.exists(path), "the program to start")
        with open(path) as f:
            return int(f.read())

    def wait_for_exit(self, timeout=TIMEOUT):
        """Waits until the program started by start() has ended and all its output is recorded.

        Returns the launcher's result: status, terminal settings before and after.
        """
        self.wait_until(lambda: os.path.exists(self._result) and launcher.END_MARK in self.stream(),
                        "the program to end", timeout)
        with open(self._result) as f:
            return json.load(f)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
