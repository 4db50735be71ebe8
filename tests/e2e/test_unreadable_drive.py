"""Drive A: that cannot be read: the blinking read-failure message, and back to the prompt."""

import os
import unittest

import screens
from diskcat_run import DiskcatRun

UNREADABLE = [
    # (name, content of the drive's file; None: the file does not exist)
    ("missing file", None),
    ("empty file", b""),
    ("not a FAT file system", bytes(1474560)),
]


def make_unreadable(run, content):
    path = os.path.join(run.images_dir, "unreadable.img")
    if content is not None:
        with open(path, "wb") as f:
            f.write(content)
    run.insert(path)


def start_at_first_prompt(run):
    """Starts the run; returns the catalogue so far."""
    run.start()
    screens.wait_first_prompt(run.term)
    return b""


def start_after_a_first_diskette(run):
    run.catalogue_first("FIRST")
    return run.read("dirz.udt")


PLACES = [
    # (where the failed read comes, how the run gets there, the prompt it returns to)
    ("first diskette", start_at_first_prompt, screens.wait_first_prompt),
    ("later diskette", start_after_a_first_diskette, lambda term: screens.wait_next_prompt(term, "")),
]


class UnreadableDrive(unittest.TestCase):
    def fail_a_read(self, run, place, content=None):
        """Brings the run to the place, fails a read there and waits for the prompt it returns to.
        Returns the catalogue from before the failure."""
        _, arrive, wait_prompt = place
        catalogue = arrive(run)
        make_unreadable(run, content)
        run.term.type("c")
        run.term.wait_for_row(10, screens.READ_FAILURE)
        self.assertEqual(screens.WARNING, screens.style_of(run.term, 10, 1, len(screens.READ_FAILURE)))
        wait_prompt(run.term)
        return catalogue

    def end_and_count_bells(self, run, exit_key="e"):
        """Exits and returns the number of bells of the whole run."""
        run.term.type(exit_key)
        self.assertEqual(0, run.term.wait_for_exit()["status"])
        return run.term.stream_until_end().count(b"\x07")

    def test_first_diskette_unreadable_shows_the_message_three_times(self):
        for name, content in UNREADABLE:
            with self.subTest(name):
                run = DiskcatRun(self)
                self.fail_a_read(run, PLACES[0], content)
                self.assertEqual(b"", run.read("dirx.txt"))
                self.assertEqual(b"", run.read("dirz.udt"))
                self.assertEqual(3, self.end_and_count_bells(run), "one bell per read failure")
                self.assertEqual(b"", run.read("dirx.txt"))
                self.assertEqual(b"\r\n", run.read("diry.txt"))

    def test_a_readable_diskette_after_a_failure_is_catalogued(self):
        for place in PLACES:
            with self.subTest(place[0]):
                run = DiskcatRun(self)
                catalogue = self.fail_a_read(run, place)
                image = run.image("mydisk.img", label="MYDISK")
                run.insert(image)
                run.term.type("c")
                screens.wait_next_prompt(run.term, "[MYDISK]")
                self.assertEqual(catalogue + run.expected_listing(image), run.read("dirz.udt"))

    def test_unreadable_later_diskette_returns_unnamed_to_the_prompt(self):
        run = DiskcatRun(self)
        listing = self.fail_a_read(run, PLACES[1])
        self.assertEqual(listing, run.read("dirz.udt"))
        self.assertEqual(listing, run.read("diry.txt"))
        self.assertEqual(b"", run.read("dirx.txt"))
        # two next-diskette prompts, three read failures
        self.assertEqual(5, self.end_and_count_bells(run))
        self.assertEqual(["dirz.udt"], run.working_files())


if __name__ == "__main__":
    unittest.main()
