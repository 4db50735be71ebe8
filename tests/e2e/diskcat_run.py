"""One diskcat run for one test: its own temporary directory, drive A:, master catalogue, terminal."""

import os
import shutil
import tempfile

import catalogue
import images
import screens
from terminal import Terminal

_REPO_BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
DISKCAT = os.path.abspath(os.environ.get("DISKCAT") or os.path.join(_REPO_BUILD, "diskcat"))
DISKCAT_CMD = os.path.abspath(os.environ.get("DISKCAT_CMD") or os.path.join(_REPO_BUILD, "diskcat-cmd"))

WORKING_FILES = ("dirx.txt", "diry.txt", "dirz.udt")


def program_env(drive):
    """The environment diskcat runs with: the caller's, drive A: set, COMSPEC only when needed."""
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE", "COMSPEC")}
    env["DISKCAT_DRIVE_A"] = drive
    if os.path.dirname(DISKCAT_CMD) != os.path.dirname(DISKCAT):
        env["COMSPEC"] = DISKCAT_CMD
    return env


class DiskcatRun:
    """Call from a TestCase; every resource is released by the test's cleanups, even on failure."""

    def __init__(self, test, master=b"", master_name="master.cat", width=80, height=25):
        self.dir = tempfile.mkdtemp(prefix="diskcat-e2e-")
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.images_dir = os.path.join(self.dir, "images")
        os.mkdir(self.images_dir)
        self.drive = os.path.join(self.dir, "drive-a.img")
        self.master_name = master_name
        if master is not None:
            with open(os.path.join(self.dir, master_name), "wb") as f:
                f.write(master)
        self.term = Terminal(self.dir, width, height)
        test.addCleanup(self.term.close)

    def image(self, name, label=None, files=None, dirs=()):
        """Makes a diskette image with mtools; files maps names to bytes (default: two files)."""
        if files is None:
            files = {"README.TXT": b"read me\r\n", "DATA.BIN": bytes(range(256)) * 9}
        return images.make_image(os.path.join(self.images_dir, name), label, files, dirs=dirs)

    def insert(self, image_path, by_copy=False):
        """Puts a diskette in drive A:: re-points the drive's symlink in one step, or (by_copy)
        copies the image over the drive's own file."""
        if by_copy:
            if os.path.islink(self.drive):
                os.unlink(self.drive)
            shutil.copyfile(image_path, self.drive)
            return
        link = self.drive + ".new"
        os.symlink(image_path, link)
        os.replace(link, self.drive)

    def catalogue_first(self, label, by_copy=False):
        """Starts the run and catalogues a first diskette labelled `label`, up to the next prompt.
        Returns its image and its catalogue listing."""
        image = self.image(label.lower() + ".img", label=label)
        self.insert(image, by_copy)
        self.start()
        screens.wait_first_prompt(self.term)
        self.term.type("c")
        screens.wait_next_prompt(self.term, "[%s]" % label)
        return image, self.expected_listing(image)

    def read_as(self, image_path, position):
        """Starts the run and has it read `image_path` as the first diskette, or (position "later")
        after a diskette FIRST has been catalogued. Returns what dirz.udt holds before it."""
        if position == "later":
            _, before = self.catalogue_first("FIRST")
            self.insert(image_path)
            self.term.type("c")
            return before
        self.insert(image_path)
        self.start()
        screens.wait_first_prompt(self.term)
        self.term.type("c")
        return b""

    def start(self, args=None, stdin=None, stderr=None):
        """Starts diskcat in the temporary directory with the master catalogue as its argument."""
        args = [self.master_name] if args is None else args
        self.term.start([DISKCAT] + args, program_env(self.drive), self.dir, stdin=stdin, stderr=stderr)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        """A file of the working directory, or None when it does not exist."""
        return catalogue.read_file(self.path(name))

    def working_files(self):
        """The working files that exist now."""
        return sorted(n for n in WORKING_FILES if os.path.exists(self.path(n)))

    def expected_listing(self, image_path):
        """The catalogue listing of an image, from the interpreter's own listing of it."""
        return catalogue.catalogue_listing(catalogue.dir_listing(DISKCAT_CMD, image_path))

    def raw_listing(self, image_path):
        return catalogue.dir_listing(DISKCAT_CMD, image_path)
