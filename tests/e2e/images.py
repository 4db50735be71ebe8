"""FAT diskette images made with mtools (mformat, mcopy) and read back with mlabel."""

import os
import subprocess


def _run(*argv):
    done = subprocess.run(argv, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace")))
    return done.stdout.decode("latin-1")


def make_image(path, label=None, files=None, serial=None, dirs=()):
    """A 1.44 MB FAT12 image; label None gives no volume label entry; files maps names to bytes.

    Names that are not 8.3 names get a long name from mcopy; dirs are made in the root first.
    """
    argv = ["mformat", "-C", "-f", "1440", "-i", path]
    if label is not None:
        argv += ["-v", label]
    if serial is not None:
        argv += ["-N", serial]
    _run(*argv, "::")
    for name in dirs:
        _run("mmd", "-i", path, "::" + name)
    staging = path + ".files"
    os.makedirs(staging, exist_ok=True)
    for name, data in (files or {}).items():
        source = os.path.join(staging, "file%d" % len(os.listdir(staging)))
        with open(source, "wb") as f:
            f.write(data)
        _run("mcopy", "-i", path, source, "::" + name)
    return path


def volume_label(path):
    """The label as mtools reads it: None when there is none."""
    out = _run("mlabel", "-i", path, "-s", "::").strip()
    if "has no label" in out:
        return None
    prefix = "Volume label is "
    return out[out.index(prefix) + len(prefix):].strip() if prefix in out else out


def patch_once(path, old, new):
    """Replaces the one occurrence of bytes old in the image by new (of the same length)."""
    assert len(old) == len(new)
    with open(path, "r+b") as f:
        data = f.read()
        assert data.count(old) == 1, "%r occurs %d times" % (old, data.count(old))
        f.seek(data.index(old))
        f.write(new)
