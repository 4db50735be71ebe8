"""The cataloguer's whole cycle: a real diskcat run in a terminal catalogues a box, diskcat-merge
carries its dirz.udt into the master, and diskcat-find tells which diskette holds a file."""

import os
import unittest

import collection as c
import screens
from diskcat_run import DiskcatRun


class Cycle(unittest.TestCase):
    def test_a_box_catalogued_by_diskcat_is_merged_and_found(self):
        run = DiskcatRun(self, master=b"")
        old_sheet = c.make_diskette(run.path("old.img"), "SHEETS", [("OLD.WK1", b"o" * 700, "1994-02-01 08:00")])
        c.write(run.path("master.cat"), c.catalogue_of(old_sheet) + c.catalogue_of(
            c.make_diskette(run.path("mail.img"), "MAIL", [("INBOX.MBX", b"m" * 99, None)])))
        sheets = c.make_diskette(run.path("sheets.img"), "SHEETS", [("BUDGET.WK1", b"b" * 18944, "1995-03-31 17:40")])
        games = c.make_diskette(run.path("games.img"), "GAMES", [("CHESS.EXE", b"c" * 512, None)])
        run.insert(sheets)
        run.start()
        screens.wait_first_prompt(run.term)
        run.term.type("c")
        screens.wait_master_dialog(run.term, "MASTER.CAT")
        run.term.type("o")
        screens.wait_next_prompt(run.term, "[SHEETS]")
        run.insert(games)
        run.term.type("c")
        # The prompt for the diskette before stays on the screen until GAMES has been read.
        run.term.wait_for_row(7, "[GAMES]")
        screens.wait_next_prompt(run.term, "[GAMES]")
        run.term.type("e")
        run.term.wait_for_exit()

        status, out, err = c.merge(run.path("master.cat"), run.path("dirz.udt"))
        self.assertEqual((0, ""), (status, err))
        lines = out.splitlines()
        self.assertTrue(lines[0].startswith("replaced [SHEETS]: "), out)
        self.assertEqual(run.path("master.cat") + ": 1 added, 1 replaced, 1 unchanged (3 diskettes)", lines[-1])
        status, out, err = c.find("*.WK1", run.path("master.cat"))
        self.assertEqual((0, ""), (status, err))
        self.assertEqual("        18,944  1995-03-31 17:40  [SHEETS] BUDGET.WK1\n", out)


if __name__ == "__main__":
    unittest.main()
