"""A diskette already in the master catalogue: the dialog, and the answers O, S and R."""

import unittest

import images
import screens
from diskcat_run import DiskcatRun

# Holds [MYDISK] twice: one dialog all the same. [mydisk] and "[MYDISK] " are no hits.
MASTER = (b"[OTHER]\r\nOTHER    TXT             5 01-05-95   9:03a\r\n[mydisk]\r\n[MYDISK] \r\n"
          b"[MYDISK]\r\nOLD      TXT             3 01-05-95   9:03a\r\n[MYDISK]\r\n")


class MasterCatalogue(unittest.TestCase):
    def reach_the_dialog(self, position):
        """Runs until MYDISK meets the master catalogue as the first or a later diskette.

        Returns (run, image of MYDISK, what dirz.udt held before MYDISK).
        """
        run = DiskcatRun(self, master=MASTER)
        image = run.image("mydisk.img", label="MYDISK")
        before = run.read_as(image, position)
        screens.wait_master_dialog(run.term, "MASTER.CAT")
        hit = screens.master_hit("MASTER.CAT")
        self.assertEqual(screens.WARNING, screens.style_of(run.term, 15, 15, len(hit)))
        self.assertEqual(screens.NORMAL, screens.style_of(run.term, 19, 12, len(screens.MASTER_OVERWRITE)))
        self.assertEqual(screens.NORMAL, screens.style_of(run.term, 20, 8, len(screens.MASTER_CHOICES)))
        return run, image, before

    def test_each_answer_for_a_first_and_a_later_diskette(self):
        cases = [
            # (diskette, answer key, label typed at the label question or None)
            ("first", "o", None),
            ("first", "S", None),
            ("first", "r", "newname"),
            ("later", "O", None),
            ("later", "s", None),
            ("later", "R", "newname"),
        ]
        for position, answer, new_label in cases:
            with self.subTest(diskette=position, answer=answer):
                run, image, before = self.reach_the_dialog(position)
                raw = run.raw_listing(image)
                run.term.type("x")  # ignored
                run.term.type(answer)
                if new_label:
                    screens.relabel(run.term, new_label)
                self.check_outcome(run, image, before, raw, answer.upper(), new_label)

    def test_only_a_whole_equal_line_before_any_ctrl_z_is_a_hit(self):
        cases = [
            # (name, master catalogue bytes, whether MYDISK is found)
            ("near misses", b"[mydisk]\r\n[MYDISK] \r\n [MYDISK]\r\n[MYDISK\r\nMYDISK\r\n", False),
            ("after a Ctrl-Z", b"[OTHER]\r\n\x1a[MYDISK]\r\n", False),
            ("last line without a line end", b"[OTHER]\r\n[MYDISK]", True),
            ("a line inside another listing", b"[OTHER]\r\n[MYDISK]\r\n        1 file(s)\r\n", True),
        ]
        for name, master, hit in cases:
            with self.subTest(name):
                run = DiskcatRun(self, master=master)
                image = run.image("mydisk.img", label="MYDISK")
                run.insert(image)
                run.start()
                screens.wait_first_prompt(run.term)
                run.term.type("c")
                if hit:
                    screens.wait_master_dialog(run.term, "MASTER.CAT")
                    run.term.type("s")
                screens.wait_next_prompt(run.term, "[MYDISK]")
                self.assertEqual(b"" if hit else run.expected_listing(image), run.read("dirz.udt"))

    def test_a_long_master_name_moves_the_warning_to_the_next_row(self):
        cases = [
            # (master catalogue file, row and column of the warning): room from column 15 is 66
            ("abcdefghijklmnopqrstuvw.cat", 15, 15),   # 39 + 27 characters fit
            ("abcdefghijklmnopqrstuvwx.cat", 16, 1),   # 39 + 28 do not
        ]
        for name, row, column in cases:
            with self.subTest(name):
                run = DiskcatRun(self, master=MASTER, master_name=name)
                run.insert(run.image("mydisk.img", label="MYDISK"))
                run.start()
                screens.wait_first_prompt(run.term)
                run.term.type("c")
                hit = screens.master_hit(name.upper())
                run.term.wait_for_row(row, hit, column=column)
                self.assertEqual(screens.WARNING, screens.style_of(run.term, row, column, len(hit)))
                run.term.wait_for_row(20, screens.MASTER_CHOICES, column=8)
                run.term.type("s")
                screens.wait_next_prompt(run.term, "[MYDISK]")
                self.assertEqual(b"", run.read("dirz.udt"))

    def check_outcome(self, run, image, before, raw, answer, new_label):
        if answer == "S":
            screens.wait_next_prompt(run.term, "[MYDISK]")
            self.assertEqual(before, run.read("dirz.udt"))
            self.assertEqual(raw, run.read("dirx.txt"))
            return
        name = "[%s]" % (new_label.upper() if new_label else "MYDISK")
        if not new_label:  # a relabelled image is only known once the run is back at the prompt
            screens.wait_listing(run.term, run.expected_listing(image))
        screens.wait_next_prompt(run.term, name)
        listing = run.expected_listing(image)
        self.assertTrue(listing.startswith(name.encode() + b"\r\n"), listing)
        self.assertEqual(before + listing, run.read("dirz.udt"))
        self.assertEqual(listing, run.read("diry.txt"))
        if new_label:
            self.assertEqual(new_label.upper(), images.volume_label(image))


if __name__ == "__main__":
    unittest.main()
