"""Catalogues for the collection tests, made the way users make them: FAT images from mformat,
mmd and mcopy, listed by the real diskcat-cmd, and put in catalogue form by the rules diskcat
follows (line 1, empty lines and the two lines after the volume line dropped; the volume line
becomes the bracketed name). Also runs diskcat-find and diskcat-merge."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

_BUILD = os.path.join(HERE, "..", "..", "build")


def _program(variable, name):
    return os.path.abspath(os.environ.get(variable) or os.path.join(_BUILD, name))


DISKCAT_CMD = _program("DISKCAT_CMD", "diskcat-cmd")
DISKCAT_FIND = _program("DISKCAT_FIND", "diskcat-find")
DISKCAT_MERGE = _program("DISKCAT_MERGE", "diskcat-merge")
CRLF = b"\r\n"


def _run(argv, **kwargs):
    done = subprocess.run(argv, capture_output=True, **kwargs)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace")))
    return done


def work_dir(test):
    """A temporary directory removed after the test."""
    path = tempfile.mkdtemp(prefix="diskcat-collection-")
    test.addCleanup(shutil.rmtree, path, True)
    return path


def runnable_by_anyone(test, program):
    """`program` as a user who is not root can start it. The checkout may lie where only its owner
    may go (root's home is 0700), so as root it is a copy in a directory anyone may enter."""
    if os.geteuid() != 0:
        return program
    directory = tempfile.mkdtemp(prefix="diskcat-programs-")
    test.addCleanup(shutil.rmtree, directory, True)
    os.chmod(directory, 0o755)
    copy = os.path.join(directory, os.path.basename(program))
    shutil.copy(program, copy)
    return copy


def as_nobody():
    """For preexec_fn: root gives its power over file permissions up for good."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


def make_diskette(path, label, files=(), dirs=()):
    """A 1.44 MB image labelled `label`; dirs are made first (DOS paths with /), then files, a
    list of (DOS path, bytes, date "YYYY-MM-DD HH:MM" or None for now). Long names are mcopy's."""
    _run(["mformat", "-C", "-f", "1440", "-v", label, "-i", path, "::"])
    for name in dirs:
        _run(["mmd", "-i", path, "::" + name])
    staging = tempfile.mkdtemp(prefix="stage-", dir=os.path.dirname(path))
    for number, (name, data, date) in enumerate(files):
        source = os.path.join(staging, "f%d" % number)
        with open(source, "wb") as f:
            f.write(data)
        if date is not None:
            _run(["touch", "-d", date, source])
        _run(["mcopy", "-m", "-i", path, source, "::" + name])
    shutil.rmtree(staging)
    return path


def raw_listing(image, command="dir A:"):
    env = dict(os.environ, DISKCAT_DRIVE_A=image)
    return _run([DISKCAT_CMD, "/C", command], env=env).stdout


def catalogue_form(raw):
    """The catalogue listing of a raw listing of a labelled diskette."""
    lines = raw.split(CRLF)
    if lines and lines[-1] == b"":
        lines.pop()
    volume = lines[1]
    blanks = [at for at, byte in enumerate(volume) if byte == 0x20]
    assert volume.startswith(b" Volume in drive A is ") and len(blanks) >= 6, volume
    kept = [b"[" + volume[blanks[5] + 1:] + b"]"]
    kept += [line for line in lines[4:] if line]
    return b"".join(line + CRLF for line in kept)


def catalogue_of(image, command="dir A:"):
    return catalogue_form(raw_listing(image, command))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def find(*args, cwd=None):
    """(exit status, standard output as text, standard error as text) of diskcat-find."""
    done = subprocess.run([DISKCAT_FIND, *args], capture_output=True, cwd=cwd)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def merge(*args, cwd=None):
    done = subprocess.run([DISKCAT_MERGE, *args], capture_output=True, cwd=cwd)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def leave_unfinished_append(path, old_length, removed_mark=False):
    """The rollback record an append to `path` leaves when it is killed part-way: the file was
    `old_length` bytes before it."""
    import struct
    info = os.stat(path)
    record = b"DSKCATRB" + struct.pack("<QQQ", info.st_dev, info.st_ino, old_length) + bytes([removed_mark])
    checksum = 2166136261
    for byte in record:
        checksum = ((checksum ^ byte) * 16777619) & 0xFFFFFFFF
    directory, name = os.path.split(path)
    write(os.path.join(directory, "." + name + ".rollback"), record + struct.pack("<I", checksum))


def sandbox_roles(parent, role):
    """The pids of parent's children that run the sandbox role named role (ps shows
    "diskcat-role:NAME"), as the system lists them now."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read()
        except OSError:
            continue
        if int(fields[1]) == parent and command.startswith(b"diskcat-role:" + role.encode() + b"\0"):
            found.append(int(pid))
    return found
