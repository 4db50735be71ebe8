"""A diskette that cannot take its label is still catalogued, under the name typed for it.

The image is one that even root may not write: immutable (chattr +i) where the file system allows
it, else a read-only loop device over it, else the run goes to nobody with the image read-only;
a run without root's power just makes it read-only. DISKCAT_E2E_UNWRITABLE ("chattr,loop,nobody")
names the ways to try, in order, so that each can be checked on a machine that has the first.
"""

import os
import subprocess
import unittest

import catalogue
import screens
from diskcat_run import DiskcatRun
from test_failure_screens import as_unprivileged

WRITE_PROTECT = "Write protect error writing drive A"
READ_ONLY_FORMAT = "This image format is read-only: drive A cannot be written"
NOT_WRITTEN = "The label was not written. Press any key to continue."
WAYS = os.environ.get("DISKCAT_E2E_UNWRITABLE", "chattr,loop,nobody").split(",")


def _run(*argv):
    return subprocess.run(argv, capture_output=True).returncode == 0


def _immutable(test, image):
    if not _run("chattr", "+i", image):
        return False
    test.addCleanup(_run, "chattr", "-i", image)
    with test.assertRaises(PermissionError):  # the attribute holds even against root
        open(image, "r+b").close()
    return True


def _read_only_loop(test, image):
    done = subprocess.run(["losetup", "--find", "--show", "--read-only", image], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    device = done.stdout.strip()
    test.addCleanup(_run, "losetup", "-d", device)
    return device


def protect(test, run, image):
    """Makes `image` a diskette the run cannot write, whose bytes stay what they were. Returns what
    to put in drive A: for it and how to start the run (once every image is made). Fails the test
    when no way is available."""
    if os.geteuid() != 0:
        os.chmod(image, 0o444)
        return image, run.start
    for way in WAYS:
        if way == "chattr" and _immutable(test, image):
            return image, run.start
        if way == "loop":
            device = _read_only_loop(test, image)
            if device:
                return device, run.start
        if way == "nobody":
            os.chmod(image, 0o444)

            def start_as_nobody():
                argv, env = as_unprivileged(run)
                run.term.start(argv, env, run.dir)
            return image, start_as_nobody
    test.fail("no way to make an image the run cannot write: tried " + ", ".join(WAYS))


def start_with(run, drive, start):
    run.insert(drive)
    start()


def listing_under(run, image, name):
    """The catalogue listing of `image` with the volume line it would have if labelled `name`."""
    lines = run.raw_listing(image).split(catalogue.CRLF)
    lines[1] = b" Volume in drive A is " + name
    return catalogue.catalogue_listing(catalogue.CRLF.join(lines))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class UnwritableLabel(unittest.TestCase):
    def wait_label_failure(self, run, message=WRITE_PROTECT):
        """Waits for the interpreter's message with the line that asks for a key under it."""
        def shown(rows):
            return any(above.startswith(message) and below.startswith(NOT_WRITTEN)
                       for above, below in zip(rows, rows[1:]))
        run.term.wait_until(lambda: shown(run.term.rows()), "the label's failure")

    def test_an_unlabelled_diskette_is_catalogued_as_the_label_typed(self):
        run = DiskcatRun(self)
        image = run.image("protected.img", label=None)
        before = read_bytes(image)
        start_with(run, *protect(self, run, image))
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        run.term.wait_for_text(screens.NO_LABEL_CHOICES)
        run.term.type("A")
        screens.relabel(run.term, "typed")
        self.wait_label_failure(run)
        run.term.type("x")
        screens.wait_next_prompt(run.term, "[TYPED]")
        self.assertEqual(listing_under(run, image, b"TYPED"), run.read("dirz.udt"))
        self.assertEqual(before, read_bytes(image))

    def test_an_imagedisk_image_is_catalogued_under_the_label_typed(self):
        run = DiskcatRun(self)
        raw = run.image("raw.img", label=None)
        image = os.path.join(run.images_dir, "DISK.IMD")
        subprocess.run(["dsktrans", "-otype", "imd", raw, image], capture_output=True, check=True)
        before = read_bytes(image)
        run.insert(image)
        run.start()
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        run.term.wait_for_text(screens.NO_LABEL_CHOICES)
        run.term.type("A")
        screens.relabel(run.term, "imagedisk")
        self.wait_label_failure(run, READ_ONLY_FORMAT)
        run.term.type("x")
        screens.wait_next_prompt(run.term, "[IMAGEDISK]")
        # Listed through its decoder exactly as the raw image it was made from.
        self.assertEqual(listing_under(run, raw, b"IMAGEDISK"), run.read("dirz.udt"))
        self.assertEqual(before, read_bytes(image))

    def test_renaming_an_already_processed_diskette_uses_the_new_name(self):
        run = DiskcatRun(self)
        first_image = run.image("first.img", label="FIRST")
        image = run.image("second.img", label="FIRST", files={"OTHER.TXT": b"other\r\n"})
        before = read_bytes(image)
        drive, start = protect(self, run, image)
        start_with(run, first_image, start)
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        screens.wait_next_prompt(run.term, "[FIRST]")
        first = run.read("dirz.udt")
        self.assertEqual(run.expected_listing(first_image), first)
        run.insert(drive)
        run.term.type("c")
        screens.wait_processed_dialog(run.term)
        run.term.type("R")
        screens.relabel(run.term, "second")
        self.wait_label_failure(run)
        run.term.type("x")
        screens.wait_next_prompt(run.term, "[SECOND]")
        self.assertEqual(first + listing_under(run, image, b"SECOND"), run.read("dirz.udt"))
        self.assertEqual(before, read_bytes(image))

    def test_a_key_typed_with_the_label_leaves_the_failure_shown(self):
        run = DiskcatRun(self)
        image = run.image("protected.img", label=None)
        start_with(run, *protect(self, run, image))
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        run.term.wait_for_text(screens.NO_LABEL_CHOICES)
        run.term.type("A")
        run.term.wait_for_text(screens.LABEL_QUESTION.rstrip())
        # Enter for the label and an E typed ahead, in one burst: the E is no answer to the screen.
        run.term.type("typed\re")
        self.wait_label_failure(run)
        # Had the e been taken, this E would land on the next prompt and end the run.
        run.term.type("E")
        screens.wait_next_prompt(run.term, "[TYPED]")
        self.assertEqual(listing_under(run, image, b"TYPED"), run.read("dirz.udt"))
        # The run still goes on; the name typed was for that diskette only: offered again, the
        # diskette has no label.
        run.term.type("c")
        run.term.wait_for_text(screens.NO_LABEL_CHOICES)
        run.term.type("s")
        screens.wait_next_prompt(run.term, "")
        run.term.type("e")
        self.assertEqual(0, run.term.wait_for_exit()["status"])


if __name__ == "__main__":
    unittest.main()
