"""A restart keeps the last run's output catalogue under the first free backup name."""

import os
import unittest

import screens
from diskcat_run import DiskcatRun
from terminal import Terminal

OLD_RUN = b"[OLDDISK]\r\nOLD      TXT             3 01-05-95   9:03a\r\n"
OLDER_BACKUP = b"[OLDERDISK]\r\n"


def new_terminal(test, run, name):
    """A fresh terminal for a further start in the same directory; its own files go aside."""
    run.term.close()
    workdir = os.path.join(run.dir, name)
    os.mkdir(workdir)
    run.term = Terminal(workdir)
    test.addCleanup(run.term.close)


class Restart(unittest.TestCase):
    def test_a_non_empty_output_catalogue_becomes_the_first_free_backup(self):
        cases = [
            # (name, dirz.udt before, dirz.bak before, backups expected after the start)
            ("no backup yet", OLD_RUN, None, {"dirz.bak": OLD_RUN, "dirz.b01": None}),
            ("older backup kept", OLD_RUN, OLDER_BACKUP, {"dirz.bak": OLDER_BACKUP, "dirz.b01": OLD_RUN}),
            ("empty catalogue is not kept", b"", OLDER_BACKUP, {"dirz.bak": OLDER_BACKUP, "dirz.b01": None}),
        ]
        for name, dirz, bak, expected in cases:
            with self.subTest(name):
                run = DiskcatRun(self)
                run.insert(run.image("mydisk.img", label="MYDISK"))
                for file_name, content in (("dirz.udt", dirz), ("dirz.bak", bak)):
                    if content is not None:
                        with open(run.path(file_name), "wb") as f:
                            f.write(content)
                run.start()
                screens.wait_first_prompt(run.term)
                self.assertEqual(b"", run.read("dirz.udt"))
                run.term.type("e")
                run.term.wait_for_exit()
                for backup, content in expected.items():
                    self.assertEqual(content, run.read(backup), backup)

    def test_three_runs_in_a_row_keep_every_earlier_catalogue(self):
        run = DiskcatRun(self)
        listings = []
        for number, label in enumerate(["FIRST", "SECOND", "THIRD"]):
            if number:
                new_terminal(self, run, "terminal-%d" % number)
            _, listing = run.catalogue_first(label)
            listings.append(listing)
            run.term.type("e")
            self.assertEqual(0, run.term.wait_for_exit()["status"])
        self.assertEqual(listings[0], run.read("dirz.bak"))
        self.assertEqual(listings[1], run.read("dirz.b01"))
        self.assertEqual(listings[2], run.read("dirz.udt"))
        self.assertIsNone(run.read("dirz.b02"))


if __name__ == "__main__":
    unittest.main()
