"""diskcat-identify on indexes made by diskcat-scan --index of mformat/mcopy images, against DAT
files written here: diskettes identified by hash whatever their file names, near matches with
their files named, unknown ones, the counts per DAT, and hostile DATs refused."""

import hashlib
import os
import signal
import subprocess
import unittest
import zlib

import collection as c
from test_index import first_sector_of
from test_scan import ENV, Box, scan

DISKCAT_IDENTIFY = os.path.join(os.path.dirname(c.DISKCAT_FIND), "diskcat-identify")

DOOM_EXE, DOOM_WAD, README = b"MZ doom executable" * 50, b"IWAD" + bytes(range(256)) * 40, b"Have fun\r\n"
HEADER = ('<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" '
          '"http://www.logiqx.com/Dats/datafile.dtd">\n')


def identify(*args):
    done = subprocess.run([DISKCAT_IDENTIFY, *args], capture_output=True, env=ENV, timeout=300)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def rom(name, data, hashes=("crc", "md5", "sha1")):
    """A rom element with the hashes named."""
    values = {"crc": "%08x" % zlib.crc32(data), "md5": hashlib.md5(data).hexdigest(),
              "sha1": hashlib.sha1(data).hexdigest(), "sha256": hashlib.sha256(data).hexdigest()}
    attributes = "".join(' %s="%s"' % (kind, values[kind]) for kind in hashes)
    return '<rom name="%s" size="%d"%s/>' % (name, len(data), attributes)


def dat(path, name, games):
    """A datafile of games: (game name, [rom element, ...])."""
    body = "".join('<game name="%s"><description>%s</description>%s</game>\n' % (g, g, "".join(roms))
                   for g, roms in games)
    return c.write(path, (HEADER + "<datafile><header><name>%s</name></header>\n%s</datafile>\n" % (name, body))
                   .encode("utf-8"))


class Identifying(unittest.TestCase):
    def setUp(self):
        self.box = Box(self)
        # The names on the diskettes are not the DAT's: only the bytes tell.
        self.box.image("a.img", "DOOM", [("GAMES/D.EXE", DOOM_EXE, None), ("GAMES/DATA.WAD", DOOM_WAD, None),
                                         ("NOTES.TXT", b"my own notes", None)], dirs=["GAMES"])
        self.box.image("b.img", "DOOMCOPY", [("DOOM.EXE", DOOM_EXE, None), ("DOOM.WAD", b"IWAD cut short", None),
                                             ("SAVE.DSG", b"saved game", None)])
        self.box.image("c.img", "LETTERS", [("EMPTY.TXT", b"", None), ("LETTER.DOC", b"Dear Sir", None)])
        self.index, run = self.box.path("box.db"), self.box.path("run.udt")
        status, _, err = scan("--index=" + self.index, "-o", run, self.box.images)
        self.assertEqual(0, status, err)
        self.run_file = run
        games = [("Doom (1993)", [rom("doom.exe", DOOM_EXE), rom("doom.wad", DOOM_WAD, ("sha256",)),
                                  rom("readme.txt", b"", ("crc",))]),
                 ("Doom (1993) [no readme]", [rom("doom.exe", DOOM_EXE, ("crc",)), rom("doom.wad", DOOM_WAD, ("md5",))]),
                 ("Empty Game", [rom("empty.txt", b"")])]
        self.dat = dat(self.box.path("doom.dat"), "id Software", games)

    def test_each_diskette_is_identified_near_or_unknown(self):
        status, out, err = identify(self.index, self.dat)
        self.assertEqual((0, ""), (status, err))
        images = self.box.images
        self.assertEqual([
            '[DOOM] %s/a.img: "Doom (1993) [no readme]" in id Software (and 1 other file)' % images,
            '[DOOMCOPY] %s/b.img: near "Doom (1993) [no readme]" in id Software: 1 of 2 files' % images,
            "  ~ doom.wad",
            "  + SAVE.DSG",
            '[DOOMCOPY] %s/b.img: near "Doom (1993)" in id Software: 1 of 3 files' % images,
            "  - readme.txt",
            "  ~ doom.wad",
            "  + SAVE.DSG",
            "[LETTERS] %s/c.img: unknown" % images,
        ], out.splitlines())

    def test_a_file_cut_off_the_image_is_named_damaged_on_the_diskette(self):
        box = Box(self)
        raw = c.read(c.make_diskette(box.path("raw.img"), "DOOMCUT", [("DOOM.EXE", DOOM_EXE, None),
                                                                     ("DOOM.WAD", DOOM_WAD, None)]))
        c.write(box.path("images", "cut.img"), raw[:first_sector_of(raw, b"DOOM    WAD") * 512 + 512])
        index = box.path("cut.db")
        self.assertEqual(0, scan("--index=" + index, "-o", box.path("run.udt"), box.images)[0])
        status, out, err = identify(index, self.dat)
        self.assertEqual((0, ""), (status, err))
        self.assertIn('[DOOMCUT] %s: near "Doom (1993) [no readme]" in id Software: 1 of 2 files\n'
                      "  ~ doom.wad (damaged on the diskette)\n" % box.path("images", "cut.img"), out)

    def test_the_summary_counts_per_dat(self):
        other = dat(self.box.path("letters.dat"), "Letters", [("Letter", [rom("letter.doc", b"Dear Sir", ("sha1",))])])
        status, out, err = identify("--summary", self.index, self.dat, other)
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(["id Software (%s, 3 games): 1 identified, 1 near" % self.dat,
                          "Letters (%s, 1 game): 1 identified, 0 near" % other,
                          "unknown: 0 of 3 diskettes"], out.splitlines())

    def test_a_catalogue_is_no_index(self):
        status, out, err = identify(self.run_file, self.dat)
        self.assertEqual((2, ""), (status, out))
        self.assertIn("is a catalogue, which holds no file contents to match", err)

    def test_hostile_dat_files_are_refused_with_a_clear_message(self):
        secret = c.write(self.box.path("secret.txt"), b"SECRET-CONTENTS")
        laughs = ['<!ENTITY l0 "ha">'] + ['<!ENTITY l%d "%s">' % (n, ("&l%d;" % (n - 1)) * 10) for n in range(1, 10)]
        cases = [
            # (name, DAT bytes, message)
            ("billion laughs", '<?xml version="1.0"?><!DOCTYPE datafile [%s]><datafile><game name="&l9;"/></datafile>'
             % "".join(laughs), 'declares the entity "l0" (entities are refused)'),
            ("an outside file as an entity",
             '<!DOCTYPE datafile [<!ENTITY x SYSTEM "file://%s">]><datafile><game name="a">&x;</game></datafile>'
             % secret, 'declares the entity "x"'),
            ("an entity never declared", HEADER + '<datafile><game name="&x;"/></datafile>', "line 3: Entity 'x' not defined"),
            ("cut short", '<datafile><game name="a"><rom name="b"', "line 1:"),
            ("not a datafile", "<html><body/></html>", "not a Logiqx datafile: its root element is <html>"),
            ("nested too deep", "<datafile>" + "<x>" * 100 + "</x>" * 100 + "</datafile>", "nested deeper than 64"),
            ("empty", "", "empty: no datafile"),
            ("binary", "\x00\x01\x02PK\x03\x04", "line 1:"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                path = c.write(self.box.path("hostile.dat"), data.encode("latin-1"))
                status, out, err = identify(self.index, self.dat, path)
                self.assertEqual((2, ""), (status, out))
                self.assertIn("diskcat-identify: %s: " % path, err)
                self.assertIn(message, err)
                self.assertNotIn("SECRET", err)
        huge = self.box.path("huge.dat")
        with open(huge, "wb") as f:
            f.truncate(300 << 20)
        self.assertEqual((2, "", "diskcat-identify: %s: larger than 256 MiB: refused as no DAT file\n" % huge),
                         identify(self.index, huge))


class ParserCrash(unittest.TestCase):
    def test_a_parser_that_dies_on_a_dat_is_one_clear_line_and_leaves_nothing_behind(self):
        box = Box(self)
        box.image("a.img", "LETTERS", [("LETTER.DOC", b"Dear Sir", None)])
        index = box.path("box.db")
        self.assertEqual(0, scan("--index=" + index, "-o", box.path("run.udt"), box.images)[0])
        # More records than a pipe holds: the parser is still at work, blocked on its answer,
        # when it is killed.
        games = [("Game %05d" % n, [rom("g%05d.bin" % n, b"%05d" % n)]) for n in range(20000)]
        big = dat(box.path("big.dat"), "Big", games)
        quiet, temporary = box.path("cwd"), box.path("tmp")
        os.mkdir(quiet)
        os.mkdir(temporary)
        identifier = subprocess.Popen([DISKCAT_IDENTIFY, index, big], cwd=quiet,
                                      env=dict(ENV, DISKCAT_IDENTIFY_TEST_STEPS="1", TMPDIR=temporary),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(b"diskcat-identify: parsing\n", identifier.stderr.readline())
        parsers = c.sandbox_roles(identifier.pid, "dat-reader")
        self.assertEqual(1, len(parsers))
        os.kill(parsers[0], signal.SIGSEGV)
        out, err = identifier.communicate(b"x")
        self.assertEqual((2, b"", "diskcat-identify: %s: the XML parser failed on it (it crashed or ran out of "
                                  "memory): refused\n" % big),
                         (identifier.returncode, out, err.decode()))
        self.assertFalse(os.path.exists("/proc/%d" % parsers[0]))  # waited for, not left to anyone
        self.assertEqual(([], []), (os.listdir(quiet), os.listdir(temporary)))  # no core, no scratch file


if __name__ == "__main__":
    unittest.main()
