"""What the catalogue files must hold, worked out from the interpreter's own `dir A:` listing."""

import os
import subprocess

CRLF = b"\r\n"


def dir_listing(interpreter, drive):
    """The bytes `diskcat-cmd /C "dir A:"` prints for the diskette at path drive."""
    env = dict(os.environ, DISKCAT_DRIVE_A=drive)
    done = subprocess.run([interpreter, "/C", "dir A:"], capture_output=True, env=env, check=True)
    return done.stdout


def catalogue_listing(raw):
    """The catalogue form of a raw listing: "[NAME]", then the file and summary lines.

    Line 1, the empty lines, and the serial-number and directory-heading lines are dropped.
    """
    lines = raw.split(CRLF)
    if lines and lines[-1] == b"":
        lines.pop()
    volume = lines[1]
    prefix = b" Volume in drive A is "
    if not volume.startswith(prefix):
        raise ValueError("not a labelled volume line: %r" % volume)
    kept = [b"[" + volume[len(prefix):] + b"]"]
    for line in lines[2:]:
        if line and not line.startswith((b" Volume Serial Number is ", b" Directory of ")):
            kept.append(line)
    return b"".join(line + CRLF for line in kept)


def read_file(path):
    """The file's bytes, or None when it does not exist."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None
