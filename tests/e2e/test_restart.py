"""A restart keeps the last run's output catalogue as dirz.bak instead of emptying it."""

import unittest

import screens
from diskcat_run import DiskcatRun

OLD_RUN = b"[OLDDISK]\r\nOLD      TXT             3 01-05-95   9:03a\r\n"
OLDER_BACKUP = b"[OLDERDISK]\r\n"


class Restart(unittest.TestCase):
    def test_a_non_empty_output_catalogue_becomes_the_backup(self):
        cases = [
            # (name, dirz.udt before, dirz.bak before, dirz.bak expected after the start)
            ("no backup yet", OLD_RUN, None, OLD_RUN),
            ("older backup replaced", OLD_RUN, OLDER_BACKUP, OLD_RUN),
            ("empty catalogue is not kept", b"", OLDER_BACKUP, OLDER_BACKUP),
        ]
        for name, dirz, bak, expected_bak in cases:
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
                self.assertEqual(expected_bak, run.read("dirz.bak"))
                run.term.type("e")
                run.term.wait_for_exit()
                self.assertEqual(expected_bak, run.read("dirz.bak"))


if __name__ == "__main__":
    unittest.main()
