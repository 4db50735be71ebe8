"""diskcat-merge on catalogues made from real diskcat-cmd listings: results byte for byte,
backups, refusals, and a merge killed at random moments."""

import fcntl
import os
import random
import signal
import subprocess
import unittest

import collection as c


class Listings:
    """Catalogue listings of real diskettes, by label; a label listed again gets new files."""

    def __init__(self, test):
        self.work = c.work_dir(test)
        self.count = 0

    def of(self, label, files=1):
        self.count += 1
        image = os.path.join(self.work, "d%d.img" % self.count)
        contents = [("FILE%d.TXT" % n, b"v" * (self.count * 10 + n), None) for n in range(files)]
        return c.catalogue_of(c.make_diskette(image, label, contents))

    def path(self, name):
        return os.path.join(self.work, name)


def blank_label(listing):
    """A listing of a diskette whose label is blanks only: its volume line is "[]"."""
    first, rest = listing.split(c.CRLF, 1)
    return b"[]" + c.CRLF + rest


class Merging(unittest.TestCase):
    def setUp(self):
        self.disks = Listings(self)
        self.a, self.b_old, self.c = self.disks.of("ALPHA"), self.disks.of("BETA"), self.disks.of("GAMMA")
        self.master = c.write(self.disks.path("MASTER.CAT"), self.a + self.b_old + self.c)

    def test_a_name_already_there_is_replaced_in_place_and_new_ones_are_appended(self):
        b_new, d = self.disks.of("BETA", files=3), self.disks.of("DELTA")
        run = c.write(self.disks.path("dirz.udt"), b_new + d)
        status, out, err = c.merge(self.master, run)
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(["replaced [BETA]: 0 files go, 2 files come", "  + FILE1.TXT", "  + FILE2.TXT",
                          self.master + ": 1 added, 1 replaced, 2 unchanged (4 diskettes)"], out.splitlines())
        self.assertEqual(self.a + b_new + self.c + d, c.read(self.master))
        self.assertEqual(self.a + self.b_old + self.c, c.read(self.master + ".bak"))

    def test_within_the_runs_the_last_listing_of_a_name_wins(self):
        b1, b2, d1, d2 = (self.disks.of(n, files=k) for n, k in (("BETA", 2), ("BETA", 4), ("DELTA", 1), ("DELTA", 5)))
        run1 = c.write(self.disks.path("run1.udt"), b1 + d1)
        run2 = c.write(self.disks.path("run2.udt"), d2 + b2)
        status, out, _ = c.merge(self.master, run1, run2)
        self.assertEqual(0, status)
        self.assertIn(": 1 added, 1 replaced, 2 unchanged (4 diskettes)", out)
        self.assertEqual(self.a + b2 + self.c + d2, c.read(self.master))

    def test_each_diskette_named_by_an_empty_name_is_kept_as_its_own(self):
        nameless_old = blank_label(self.disks.of("X"))
        c.write(self.master, self.a + nameless_old)
        nameless_new = blank_label(self.disks.of("Y"))
        run = c.write(self.disks.path("dirz.udt"), nameless_new + nameless_new)
        status, out, _ = c.merge(self.master, run)
        self.assertIn(": 2 added, 0 replaced, 2 unchanged (4 diskettes)", out)
        self.assertEqual(self.a + nameless_old + nameless_new + nameless_new, c.read(self.master))

    def test_backups_never_replace_older_backups(self):
        expected = [self.a + self.b_old + self.c]
        for n in range(3):
            run = c.write(self.disks.path("dirz.udt"), self.disks.of("BETA", files=n + 2))
            expected.append(c.read(self.master))
            self.assertEqual(0, c.merge(self.master, run)[0])
        backups = [self.master + suffix for suffix in (".bak", ".bak.2", ".bak.3")]
        self.assertEqual(expected[1:], [c.read(name) for name in backups])
        self.assertEqual(3, len([n for n in os.listdir(self.disks.work) if ".bak" in n]))

    def test_a_master_ended_by_ctrl_z_comes_out_in_plain_cr_lf_lines(self):
        c.write(self.master, self.a + b"\x1a")
        run = c.write(self.disks.path("dirz.udt"), self.b_old)
        self.assertEqual(0, c.merge(self.master, run)[0])
        self.assertEqual(self.a + self.b_old, c.read(self.master))

    def test_a_master_whose_last_line_has_no_line_end_gets_one(self):
        c.write(self.master, self.a + self.b_old.rstrip(c.CRLF))
        run = c.write(self.disks.path("dirz.udt"), self.c)
        self.assertEqual(0, c.merge(self.master, run)[0])
        self.assertEqual(self.a + self.b_old + self.c, c.read(self.master))

    def test_dry_run_tells_what_it_would_do_and_changes_nothing(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("BETA") + self.disks.of("DELTA"))
        before = sorted(os.listdir(self.disks.work))
        status, out, _ = c.merge("--dry-run", self.master, run)
        self.assertEqual(0, status)
        self.assertEqual(["would replace [BETA]: 0 files go, 0 files come", "would add [DELTA]",
                          self.master + ": 1 added, 1 replaced, 2 unchanged (4 diskettes) (dry run: nothing changed)"],
                         out.splitlines())
        self.assertEqual(before, sorted(os.listdir(self.disks.work)))
        self.assertEqual(self.a + self.b_old + self.c, c.read(self.master))

    def test_create_starts_a_missing_master(self):
        run = c.write(self.disks.path("dirz.udt"), self.a)
        new_master = self.disks.path("NEW.CAT")
        status, _, err = c.merge(new_master, run)
        self.assertEqual(2, status)
        self.assertIn("no such master catalogue", err)
        self.assertFalse(os.path.exists(new_master))
        status, out, _ = c.merge("--create", new_master, run)
        self.assertEqual((0, new_master + ": 1 added, 0 replaced, 0 unchanged (1 diskettes)\n"), (status, out))
        self.assertEqual(self.a, c.read(new_master))
        self.assertFalse(os.path.exists(new_master + ".bak"))

    def test_a_master_in_a_directory_it_may_not_write_is_left_as_it_was(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("DELTA"))
        os.chmod(self.disks.work, 0o755)
        for name in os.listdir(self.disks.work):
            os.chmod(self.disks.path(name), 0o644)

        # Root may write anywhere: the merge runs as a user who may not.
        if os.getuid() != 0:
            os.chmod(self.disks.work, 0o555)
            self.addCleanup(os.chmod, self.disks.work, 0o755)
        done = subprocess.run([c.runnable_by_anyone(self, c.DISKCAT_MERGE), self.master, run], capture_output=True,
                              preexec_fn=c.as_nobody)
        self.assertEqual(2, done.returncode)
        self.assertIn(b"Permission denied; nothing changed", done.stderr)
        self.assertEqual(self.a + self.b_old + self.c, c.read(self.master))
        self.assertEqual([], [n for n in os.listdir(self.disks.work) if ".bak" in n or ".tmp-" in n])

    @unittest.skipUnless(os.geteuid() == 0, "needs a master owned by another user")
    def test_a_master_of_another_user_keeps_no_set_group_bit_for_the_merging_user(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("DELTA"))
        os.chmod(self.disks.work, 0o777)
        os.chmod(run, 0o644)
        os.chmod(self.master, 0o2666)  # root's, writable by all, set-group-ID
        done = subprocess.run([c.runnable_by_anyone(self, c.DISKCAT_MERGE), self.master, run], capture_output=True,
                              preexec_fn=c.as_nobody)
        self.assertEqual(0, done.returncode, done.stderr)
        info = os.stat(self.master)
        self.assertEqual(65534, info.st_uid, "only root may give a file away")
        self.assertEqual(0o666, info.st_mode & 0o7777, "the permissions kept, the set-group-ID bit not")
        self.assertEqual(self.a + self.b_old + self.c + c.read(run), c.read(self.master))

    def test_refusals_change_nothing(self):
        good_run = c.write(self.disks.path("dirz.udt"), self.disks.of("DELTA"))
        os.link(self.master, self.disks.path("other-name.cat"))
        listing_first = c.write(self.disks.path("lines.udt"), self.a.split(c.CRLF, 1)[1] + self.a)
        binary = c.write(self.disks.path("image.udt"), c.read(os.path.join(self.disks.work, "d1.img")))
        cases = [
            # (name, arguments, message)
            ("run is no catalogue", [self.master, good_run, listing_first], "lines.udt:1: not a catalogue"),
            ("run is binary data", [self.master, binary], "image.udt:1: binary data"),
            ("run is a directory", [self.master, self.disks.work], "is a directory"),
            ("master given as a run", [self.master, good_run, self.master], "is the master catalogue"),
            ("master as a run by another name", [self.master, self.disks.path("other-name.cat")],
             "is the master catalogue"),
            ("missing run", [self.master, self.disks.path("none.udt")], "No such file"),
            ("master is no catalogue", [listing_first, good_run], "lines.udt:1: not a catalogue"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                before = {n: c.read(self.disks.path(n)) for n in os.listdir(self.disks.work)
                          if os.path.isfile(self.disks.path(n))}
                status, out, err = c.merge(*args)
                self.assertEqual((2, ""), (status, out))
                self.assertIn(message, err)
                self.assertIn("nothing changed", err)
                after = {n: c.read(self.disks.path(n)) for n in os.listdir(self.disks.work)
                         if os.path.isfile(self.disks.path(n))}
                self.assertEqual(before, after)

    def test_a_failure_while_writing_names_the_file_it_concerns_and_changes_nothing(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("DELTA"))
        old = c.read(self.master)
        # Every backup name taken: the old master cannot be kept, so the new one does not go in.
        taken = [self.master + ".bak"] + ["%s.bak.%d" % (self.master, n) for n in range(2, 10000)]
        for name in taken:
            open(name, "wb").close()
        os.link(self.master, self.disks.path("other-name.cat"))
        for shape in ("hard-linked: copied", "one name"):
            with self.subTest(shape):
                if shape == "one name":
                    os.unlink(self.disks.path("other-name.cat"))
                status, out, err = c.merge(self.master, run)
                self.assertEqual((2, ""), (status, out))
                self.assertEqual(shape != "one name", "other name(s) (hard links)" in err, err)
                self.assertTrue(err.endswith(
                    "diskcat-merge: cannot write the new %s: %s.bak.9999: File exists; nothing changed\n" %
                    (self.master, self.master)), err)
                self.assertEqual(old, c.read(self.master))
                self.assertEqual([], [n for n in os.listdir(self.disks.work) if ".tmp-" in n])

    def test_create_in_a_directory_that_is_not_there_names_the_directory(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("DELTA"))
        missing = self.disks.path("no-such-dir")
        status, out, err = c.merge("--create", os.path.join(missing, "NEW.CAT"), run)
        self.assertEqual((2, "", "diskcat-merge: %s: No such file or directory; nothing changed\n" % missing),
                         (status, out, err))
        self.assertFalse(os.path.exists(missing))


class Removing(unittest.TestCase):
    """--remove takes diskettes out of a master by the same path as a merge: report, backup,
    replacement, dry run; a name the master lacks changes nothing."""

    def setUp(self):
        self.disks = Listings(self)
        self.a, self.b, self.c = self.disks.of("ALPHA"), self.disks.of("BETA", files=2), self.disks.of("GAMMA")
        self.master = c.write(self.disks.path("MASTER.CAT"), self.a + self.b + self.c)

    def test_a_removed_diskette_is_reported_with_its_files_and_the_old_master_kept(self):
        status, out, err = c.merge("--remove=BETA", self.master)
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(["removed [BETA]: 2 files go", "  - FILE0.TXT", "  - FILE1.TXT",
                          self.master + ": 0 added, 0 replaced, 1 removed, 2 unchanged (2 diskettes)"],
                         out.splitlines())
        self.assertEqual(self.a + self.c, c.read(self.master))
        self.assertEqual(self.a + self.b + self.c, c.read(self.master + ".bak"))

    def test_removals_in_every_shape_of_master(self):
        cases = [
            # (name, master bytes, arguments, master afterwards)
            ("several names, bracketed or not", self.a + self.b + self.c, ["--remove=ALPHA", "--remove=[GAMMA]"],
             self.b),
            ("every listing of a name listed twice", self.b + self.a + self.b, ["--remove=BETA"], self.a),
            ("a master rewritten line by line", self.a + self.b + self.c.rstrip(c.CRLF), ["--remove=BETA"],
             self.a + self.c),
            ("with a run merged at once", self.a + self.b + self.c,
             ["--remove=ALPHA", c.write(self.disks.path("run.udt"), self.disks.of("DELTA"))],
             self.b + self.c + c.read(self.disks.path("run.udt"))),
        ]
        for name, before, args, after in cases:
            with self.subTest(name):
                c.write(self.master, before)
                remove_args = [a for a in args if a.startswith("--")]
                runs = [a for a in args if not a.startswith("--")]
                status, out, err = c.merge(*remove_args, self.master, *runs)
                self.assertEqual((0, ""), (status, err))
                self.assertEqual(after, c.read(self.master))

    def test_a_dry_run_tells_and_changes_nothing(self):
        before = sorted(os.listdir(self.disks.work))
        status, out, _ = c.merge("--dry-run", "--remove=GAMMA", self.master)
        self.assertEqual(0, status)
        self.assertEqual(["would remove [GAMMA]: 1 file goes", "  - FILE0.TXT",
                          self.master + ": 0 added, 0 replaced, 1 removed, 2 unchanged (2 diskettes)"
                          " (dry run: nothing changed)"], out.splitlines())
        self.assertEqual((before, self.a + self.b + self.c), (sorted(os.listdir(self.disks.work)), c.read(self.master)))

    def test_refused_removals_change_nothing(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("BETA"))
        cases = [
            # (name, arguments, message)
            ("a name not in the master", ["--remove=DELTA", "--remove=BETA", self.master], "holds no diskette [DELTA]"),
            ("a name is not matched by case", ["--remove=beta", self.master], "holds no diskette [beta]"),
            ("removed and listed by a run", ["--remove=BETA", self.master, run], "[BETA] is both removed and listed"),
            ("even as a dry run", ["--dry-run", "--remove=DELTA", self.master], "holds no diskette [DELTA]"),
            ("an empty name", ["--remove=", self.master], "--remove needs a volume name"),
            ("no master", ["--remove=BETA"], "a MASTER is needed"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                before = sorted(os.listdir(self.disks.work))
                status, out, err = c.merge(*args)
                self.assertEqual((2, ""), (status, out))
                self.assertIn(message, err)
                self.assertEqual((before, self.a + self.b + self.c),
                                 (sorted(os.listdir(self.disks.work)), c.read(self.master)))


class LargeMaster(unittest.TestCase):
    """A master of several ranges (read side by side): replacements at its start, inside, at its end
    and in a later copy of a name come out as from a master of one range."""

    def test_replacements_anywhere_in_a_large_master(self):
        disks = Listings(self)
        listing = disks.of("D", files=8)
        def named(name):
            return listing.replace(b"[D]", b"[" + name + b"]", 1)
        names = [b"D%05d" % n for n in range(30000)]
        names.insert(20000, b"D12345")  # an older copy of a diskette, joined in by hand
        new = {name: disks.of(name, files=3) for name in ("D00000", "D12345", "D29999", "NEW")}
        run = c.write(disks.path("dirz.udt"), b"".join(new.values()))
        # (the odd line, and the diskette that stays that holds it: near the start, or past what
        # the merge has copied by the time it reads there)
        lone_lf = b"a line\nwith a lone LF\r\n"
        for name, tail, holder in (("plain", b"", b""), ("with a lone LF", lone_lf, b"D00100"),
                                   ("with a lone LF near the end", lone_lf, b"D29000")):
            with self.subTest(name):
                master = c.write(disks.path("MASTER.CAT"),
                                 b"".join(named(n) + (tail if n == holder else b"") for n in names))
                parts = []
                for number, n in enumerate(names):
                    if n.decode() in new and number != 20000:
                        parts.append(new[n.decode()])
                    elif number != 20000:
                        parts.append(named(n) + (tail if n == holder else b""))
                expected = b"".join(parts) + new["NEW"]
                status, out, err = c.merge(master, run)
                self.assertEqual((0, ""), (status, err))
                self.assertIn(": 1 added, 3 replaced, 29997 unchanged (30001 diskettes)", out)
                self.assertEqual(expected, c.read(master))
                for leftover in os.listdir(disks.work):
                    if ".bak" in leftover:
                        os.remove(disks.path(leftover))


class OneMergeAtATime(unittest.TestCase):
    """A second merge of a master while one holds its lock changes nothing; leftovers of a killed
    merge go with the next one that holds the lock."""

    def setUp(self):
        self.disks = Listings(self)
        self.old = self.disks.of("ALPHA")
        self.run = c.write(self.disks.path("dirz.udt"), self.disks.of("BETA"))
        self.master = self.disks.path("MASTER.CAT")

    def hold_lock(self, path):
        """Holds the lock a running merge holds, on `path`, until the test ends."""
        fd = os.open(path, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_a_second_merge_is_refused_while_the_lock_is_held(self):
        # (what the running merge has locked, the options of the second merge); no MASTER at first
        cases = [("directory of a master yet to be made", ["--create"]), ("master", [])]
        for held, options in cases:
            with self.subTest(held=held):
                if options:
                    self.hold_lock(self.disks.work)
                else:
                    c.write(self.master, self.old)
                    self.hold_lock(self.master)
                before = sorted(os.listdir(self.disks.work))
                status, out, err = c.merge(*options, self.master, self.run)
                self.assertEqual((2, ""), (status, out))
                self.assertEqual("diskcat-merge: another merge of %s is running; nothing changed\n" % self.master, err)
                self.assertEqual(before, sorted(os.listdir(self.disks.work)))

    def test_a_dry_run_reads_while_a_merge_holds_the_lock(self):
        c.write(self.master, self.old)
        self.hold_lock(self.master)
        status, out, _ = c.merge("--dry-run", self.master, self.run)
        self.assertEqual(0, status)
        self.assertIn("would add [BETA]", out)

    def test_files_of_the_user_that_look_like_temporaries_are_never_removed(self):
        c.write(self.master, self.old)
        own = ["MASTER.CAT.merge-a1B2c3", "MASTER.CAT.merge-ZZZZZZ", ".MASTER.CAT.tmp-1", ".MASTER.CAT.tmp-new-abcdef"]
        for name in own:
            c.write(self.disks.path(name), b"[MINE]\r\n")
        status, _, err = c.merge(self.master, self.run)
        self.assertEqual((0, ""), (status, err))
        for name in own:
            self.assertEqual(b"[MINE]\r\n", c.read(self.disks.path(name)), name)
        self.assertEqual(self.old + c.read(self.run), c.read(self.master))

    def test_a_temporary_left_named_after_its_own_inode_is_removed_by_the_next_merge(self):
        c.write(self.master, self.old)
        leftover = self.disks.path("leftover")
        c.write(leftover, b"[HALF]\r\n")
        marked = self.disks.path(".MASTER.CAT.tmp-%d" % os.stat(leftover).st_ino)
        os.rename(leftover, marked)
        self.assertEqual(0, c.merge(self.master, self.run)[0])
        self.assertFalse(os.path.exists(marked))

    def test_a_merge_killed_while_writing_leaves_nothing_behind(self):
        # A master large enough that the merge is still writing when it is seen to be.
        big = b"".join(self.old.replace(b"[ALPHA]", b"[OLD%06d]" % n) for n in range(40000))
        c.write(self.master, big)
        before = sorted(os.listdir(self.disks.work))
        merge = subprocess.Popen([c.DISKCAT_MERGE, self.master, self.run], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)

        def writing_unnamed_file():
            try:
                return any(os.readlink("/proc/%d/fd/%s" % (merge.pid, fd)).endswith("(deleted)")
                           for fd in os.listdir("/proc/%d/fd" % merge.pid))
            except OSError:
                return False
        while merge.poll() is None and not writing_unnamed_file():
            pass
        merge.send_signal(signal.SIGKILL)
        merge.wait()
        if c.read(self.master) == big:
            self.assertEqual(before, sorted(os.listdir(self.disks.work)))
        self.assertEqual(0, c.merge(self.master, self.run)[0])
        self.assertEqual(big + c.read(self.run), c.read(self.master))


class SaysWhatItChanges(unittest.TestCase):
    """A merge names what it changes, changes nothing it need not, and never drops bytes."""

    def setUp(self):
        self.disks = Listings(self)
        self.a, self.b = self.disks.of("ALPHA"), self.disks.of("BETA", files=2)
        self.master = c.write(self.disks.path("MASTER.CAT"), self.a + self.b)

    def names(self):
        return sorted(os.listdir(self.disks.work))

    def test_the_same_run_merged_twice_changes_nothing_the_second_time(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("GAMMA"))
        self.assertEqual(0, c.merge(self.master, run)[0])
        merged, names = c.read(self.master), self.names()
        status, out, err = c.merge(self.master, run)
        self.assertEqual((0, "", self.master + ": 0 added, 0 replaced, 3 unchanged (3 diskettes) "
                          "(nothing to change: MASTER left as it was)\n"), (status, err, out))
        self.assertEqual((merged, names), (c.read(self.master), self.names()))

    def test_a_replacement_names_the_files_that_go_and_come(self):
        other = self.disks.of("BETA").replace(b"FILE0    TXT", b"ACCOUNTS DBF")
        run = c.write(self.disks.path("dirz.udt"), other)
        for options, verb in (["--dry-run"], "would replace"), ([], "replaced"):
            status, out, _ = c.merge(*options, self.master, run)
            self.assertEqual(0, status)
            self.assertEqual([verb + " [BETA]: 2 files go, 1 file comes", "  - FILE0.TXT", "  - FILE1.TXT",
                              "  + ACCOUNTS.DBF"], out.splitlines()[:4])

    def test_a_master_is_never_cut_at_a_ctrl_z_inside_it(self):
        c.write(self.master, self.a + b"\x1a" + self.b)
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("GAMMA"))
        before = self.names()
        for options in ([], ["--dry-run"]):
            status, _, err = c.merge(*options, self.master, run)
            self.assertEqual(2, status)
            self.assertIn("MASTER.CAT:%d: a Ctrl-Z" % (self.a.count(b"\r\n") + 1), err)
            self.assertEqual(self.a + b"\x1a" + self.b, c.read(self.master))
        self.assertEqual(before, self.names())
        c.write(self.master, self.a + b"\x1a\x1a")  # padding after the mark loses nothing
        self.assertEqual(0, c.merge(self.master, run)[0])
        gamma = self.disks.of("GAMMA")
        cut_run = c.write(self.disks.path("run2.udt"), gamma + b"\x1a" + self.disks.of("DELTA"))
        status, _, err = c.merge(self.master, cut_run)
        self.assertEqual(2, status)
        self.assertIn("run2.udt:%d: a Ctrl-Z" % (gamma.count(b"\r\n") + 1), err)

    def test_binary_data_is_refused_at_its_first_nul(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("GAMMA"))
        sparse = self.disks.path("SPARSE.CAT")
        with open(sparse, "wb") as f:
            f.write(self.a)
            f.truncate(10 << 30)  # 10 GiB of holes: refused at once, never read through
        done = subprocess.run([c.DISKCAT_MERGE, sparse, run], capture_output=True, timeout=60)
        self.assertEqual(2, done.returncode)
        self.assertIn(b"SPARSE.CAT:%d: binary data" % (self.a.count(b"\r\n") + 1), done.stderr)
        done = subprocess.run([c.DISKCAT_MERGE, self.master, "/dev/zero"], capture_output=True, timeout=60)
        self.assertEqual(2, done.returncode)
        self.assertIn(b"/dev/zero: is not a regular file", done.stderr)

    def test_a_run_whose_append_was_cut_short_is_merged_without_its_half_written_tail(self):
        gamma = self.disks.of("GAMMA")
        run = c.write(self.disks.path("dirz.udt"), gamma + self.disks.of("HALF")[:-20])
        c.leave_unfinished_append(run, len(gamma))
        status, out, err = c.merge("--dry-run", self.master, run)
        self.assertEqual(0, status)
        self.assertIn("an append to it has not finished", err)
        self.assertNotIn("[HALF]", out)
        status, out, err = c.merge(self.master, run)
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(self.a + self.b + gamma, c.read(self.master))
        self.assertEqual(gamma, c.read(run))  # settled: the append undone
        self.assertFalse(os.path.exists(self.disks.path(".dirz.udt.rollback")))

    def test_a_fifo_is_refused_without_waiting_for_a_writer(self):
        fifo = self.disks.path("run.fifo")
        os.mkfifo(fifo)
        done = subprocess.run([c.DISKCAT_MERGE, self.master, fifo], capture_output=True, timeout=60)
        self.assertEqual(2, done.returncode)
        self.assertIn(b"is not a regular file", done.stderr)

    def test_a_read_only_master_needs_force(self):
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("GAMMA"))
        os.chmod(self.master, 0o444)
        status, _, err = c.merge(self.master, run)
        self.assertEqual(2, status)
        self.assertIn("is read-only; --force", err)
        self.assertEqual(self.a + self.b, c.read(self.master))
        self.assertEqual(0, c.merge("--force", self.master, run)[0])
        self.assertEqual(0o444, os.stat(self.master).st_mode & 0o777)

    def test_the_backup_is_a_copy_and_a_hard_linked_master_is_named(self):
        other = c.write(self.disks.path("OTHER.CAT"), b"")
        os.remove(other)
        os.link(self.master, other)
        run = c.write(self.disks.path("dirz.udt"), self.disks.of("GAMMA"))
        status, _, err = c.merge(self.master, run)
        self.assertEqual(0, status)
        self.assertIn("has 1 other name(s) (hard links); they keep the old catalogue", err)
        self.assertNotEqual(os.stat(self.master + ".bak").st_ino, os.stat(self.master).st_ino)
        self.assertNotEqual(os.stat(self.master + ".bak").st_ino, os.stat(other).st_ino)
        self.assertEqual(1, os.stat(self.master + ".bak").st_nlink)
        self.assertEqual(self.a + self.b, c.read(self.master + ".bak"))


class Killed(unittest.TestCase):
    """A merge killed at any moment leaves MASTER whole: the old bytes or the new ones."""

    def test_a_merge_killed_at_random_moments_leaves_the_old_or_the_new_master(self):
        disks = Listings(self)
        listings = [disks.of("DISK%d" % n, files=20) for n in range(4)]
        # A master large enough that writing it takes many blocks: the same listings many times over.
        old = b"".join(listings[n % 4].replace(b"[DISK%d]" % (n % 4), b"[OLD%06d]" % n) for n in range(40000))
        run = c.write(disks.path("dirz.udt"), listings[0] + listings[1])
        master = disks.path("MASTER.CAT")
        new = old + listings[0] + listings[1]
        rng = random.Random(7)
        for attempt in range(12):
            c.write(master, old)
            for name in os.listdir(disks.work):
                if ".bak" in name or ".tmp-" in name:
                    os.remove(disks.path(name))
            merge = subprocess.Popen([c.DISKCAT_MERGE, master, run], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            self.kill_at_a_moment(merge, disks, rng.choice(["start", "writing", "backup"]), rng.random())
            merge.wait()
            now = c.read(master)
            self.assertIn(now, (old, new), "attempt %d left a master of %d bytes" % (attempt, len(now)))
        self.assertEqual(0, c.merge(master, run)[0])
        self.assertEqual(new, c.read(master))

    def kill_at_a_moment(self, merge, disks, moment, fraction):
        """Waits for the merge to reach the moment (no fixed sleeps), then kills it."""
        if moment != "start":
            target = int(fraction * 20 * 1024 * 1024) if moment == "writing" else None
            while merge.poll() is None:
                names = os.listdir(disks.work)
                if moment == "backup" and any(n.endswith(".bak") for n in names):
                    break
                # The new master is written to an unnamed file: seen through the merge's descriptors.
                if moment == "writing":
                    try:
                        fds = ["/proc/%d/fd/%s" % (merge.pid, fd) for fd in os.listdir("/proc/%d/fd" % merge.pid)]
                        if any(os.readlink(fd).endswith("(deleted)") and os.stat(fd).st_size >= target for fd in fds):
                            break
                    except OSError:
                        pass
        if merge.poll() is None:
            merge.send_signal(signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
