"""Runs inside a tmux pane: waits for the go file, then runs one program on the pane's terminal.

Writes a JSON result with the exit status and the terminal settings (termios) before and after,
then stays alive so the pane keeps showing the last screen until the test kills its tmux server.
Usage: launcher.py PLAN.json, where PLAN holds argv, env, cwd, go and result paths, stdin.
"""

import json
import os
import subprocess
import sys
import termios
import time

END_MARK = b"\x1b]2;diskcat-e2e-ended\x07"


def _settings():
    try:
        return repr(termios.tcgetattr(sys.stdin.fileno()))
    except termios.error as e:
        return "error: %s" % e


def main():
    with open(sys.argv[1]) as f:
        plan = json.load(f)
    while not os.path.exists(plan["go"]):
        time.sleep(0.02)
    before = _settings()
    stdin = open(plan["stdin"], "rb") if plan.get("stdin") else None
    stderr = open(plan["stderr"], "wb") if plan.get("stderr") else None
    env = dict(plan["env"], TERM=os.environ.get("TERM", "screen"))
    child = subprocess.Popen(plan["argv"], env=env, cwd=plan["cwd"], stdin=stdin, stderr=stderr)
    with open(plan["result"] + ".pid.tmp", "w") as f:
        f.write(str(child.pid))
    os.rename(plan["result"] + ".pid.tmp", plan["result"] + ".pid")
    child.wait()
    after = _settings()
    os.write(sys.stdout.fileno(), END_MARK)  # an invisible title change: the end in the output record
    tmp = plan["result"] + ".tmp"
    with open(tmp, "w") as f:
        json.dump({"status": child.returncode, "before": before, "after": after}, f)
    os.rename(tmp, plan["result"])
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
