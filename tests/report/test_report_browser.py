"""diskcat-report's page in a real browser (headless Chromium), on catalogues made from real
diskcat-cmd listings of mtools images, and on a hand-made catalogue of hostile names."""

import csv
import io
import os
import shutil
import subprocess
import tempfile
import sys
import struct
import unittest
import zlib
from urllib.parse import quote

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "collection"))

import collection as c  # noqa: E402
import browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

DISKCAT_REPORT = os.path.abspath(os.environ.get("DISKCAT_REPORT") or os.path.join(HERE, "..", "..", "build",
                                                                                 "diskcat-report"))
WAIT = 30  # seconds at most for a condition; the test goes on as soon as it holds
# Where the tests' screenshots go: their temporary directory, or one kept to look at them.
SHOTS = os.environ.get("DISKCAT_SCREENSHOTS")

# A long name no page may take for markup: it closes the data's script element, opens a comment,
# and carries an image whose error handler would run script.
HOSTILE_LONG = b"</script><!--<img src=x onerror=\"document.title='owned'\">'"
HOSTILE_VOLUME = b"<b>&amp;</b>"


def collection_catalogues(work):
    tree = c.make_diskette(os.path.join(work, "tree.img"), "SOURCES", [
        ("README", b"r" * 10, "1994-02-03 04:05"),
        ("SRC/MAIN.C", b"m" * 200, "1994-02-03 04:06"),
        ("SRC/LIB/UTIL.C", b"u" * 300, "1994-02-03 04:07"),
        ("SRC/LIB/Deep/Very long name.c", b"d" * 5, "1994-02-03 04:09"),
        ("DOCS/LIB/NOTES.TXT", b"n" * 7, "1994-02-03 04:10"),
        ("SRC/LIB/Deep/Four/Five/FIFTH.TXT", b"f" * 1234567, "1996-07-08 09:10"),
        ("BUDGET.WK1", b"b" * 18944, "1995-03-31 17:40"),
    ], dirs=("SRC", "SRC/LIB", "SRC/LIB/Deep", "SRC/LIB/Deep/Four", "SRC/LIB/Deep/Four/Five", "DOCS", "DOCS/LIB"))
    games = c.make_diskette(os.path.join(work, "games.img"), "GAMES", [
        ("BUDGET.WK1", b"x" * 18944, "1995-03-31 17:40"),
        ("CHESS.EXE", b"c" * 8832, "1994-05-17 12:00"),
    ], dirs=("SAVES",))
    empty = c.make_diskette(os.path.join(work, "empty.img"), "BLANK")
    first = c.write(os.path.join(work, "BOX.CAT"),
                    c.catalogue_of(tree, "dir A: /s") + c.catalogue_of(games) + c.catalogue_of(empty))
    # The second catalogue's own name is hostile too: a comment opener, markup and U+2028.
    hostile = c.catalogue_of(c.make_diskette(os.path.join(work, "odd.img"), "ODD", [
        ("EVIL.TXT", b"e" * 3, "2001-02-03 04:05")]))
    lines = hostile.split(b"\r\n")
    lines[0] = b"[" + HOSTILE_VOLUME + b"]"
    evil = [at for at, line in enumerate(lines) if line.startswith(b"EVIL")][0]
    lines[evil] = lines[evil][:43] + b" " + HOSTILE_LONG
    second = c.write(os.path.join(work, "<!--odd\u2028<script>'.cat"), b"\r\n".join(lines))
    return first, second


class Report(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="diskcat-report-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.catalogues = collection_catalogues(cls.work)
        cls.page = os.path.join(cls.work, "report.html")
        # Named as the user names them, from the directory that holds them.
        done = subprocess.run([DISKCAT_REPORT, "-o", "report.html", *map(os.path.basename, cls.catalogues)],
                              capture_output=True, cwd=cls.work)
        assert done.returncode == 0 and done.stderr == b"", done.stderr
        cls.driver = browser.start()
        cls.addClassCleanup(browser.stop, cls.driver)

    def open(self, fragment=""):
        self.driver.get("about:blank")
        self.driver.get(browser.file_url(self.page, fragment))
        WebDriverWait(self.driver, WAIT).until(
            lambda d: d.execute_script("return !!(window.diskcatTimings && window.diskcatTimings.ready)"))

    def hits(self):
        # The cells' own text, as the page put it there (.text would fold U+2028 into a blank).
        return [tuple(cells) for cells in self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#hits tr')).map("
            "row => Array.from(row.cells).slice(0, 2).map(cell => cell.textContent))")]

    def rows(self, element, selector=".row"):
        """Each row's cells, as text; one row's when selector names one element."""
        rows = self.driver.execute_script(
            "return Array.from(arguments[0].querySelectorAll(arguments[1])).map("
            "row => Array.from(row.children).filter(c => c.tagName !== 'SPAN' || !c.classList.contains('bar'))"
            ".map(c => c.textContent))", element, selector)
        return rows[0] if selector == "summary" else rows

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(SHOTS or self.work, name + ".png"))

    def wait_until_shown(self, expected, shown):
        """Waits until shown() is expected; else fails, showing how they differ."""
        try:
            WebDriverWait(self.driver, WAIT).until(lambda d: shown() == expected)
        except Exception:
            self.assertEqual(expected, shown())

    def wait_for_hits(self, expected):
        self.wait_until_shown(expected, self.hits)

    def test_the_page_loads_with_no_console_error_and_fetches_nothing(self):
        self.open()
        self.assertEqual([], [entry for entry in self.driver.get_log("browser") if entry["level"] != "INFO"])
        self.assertEqual(0, self.driver.execute_script("return performance.getEntriesByType('resource').length"))
        self.assertEqual("4 diskettes, 10 files in 8 directories, 1,281,812 bytes",
                         self.driver.find_element(By.ID, "totals").text)

    def test_a_search_from_the_address_shows_exactly_its_hits(self):
        cases = [
            ("SRC%5CLIB%5C*", [("BOX.CAT: [SOURCES]", "SRC\\LIB\\DEEP"), ("BOX.CAT: [SOURCES]", "SRC\\LIB\\UTIL.C")]),
            (quote("*\\LIB\\*.*"), [("BOX.CAT: [SOURCES]", "SRC\\LIB\\DEEP"), ("BOX.CAT: [SOURCES]", "SRC\\LIB\\UTIL.C"),
                                    ("BOX.CAT: [SOURCES]", "DOCS\\LIB\\NOTES.TXT")]),
            ("very%20long*", [("BOX.CAT: [SOURCES]", "SRC\\LIB\\DEEP\\VERYLO~1.C")]),
            ("s*/util.c", []),
        ]
        for fragment, expected in cases:
            with self.subTest(fragment):
                self.open("#search=" + fragment)
                self.wait_for_hits(expected)
                self.assertEqual(expected == [], "No entry matches." == self.driver.find_element(By.ID, "hit-count").text)

    def test_a_search_typed_into_the_box_answers_as_one_types(self):
        self.open()
        box = self.driver.find_element(By.ID, "search")
        box.send_keys("budget")
        self.wait_for_hits([])
        box.send_keys(".*")
        self.wait_for_hits([("BOX.CAT: [SOURCES]", "BUDGET.WK1"), ("BOX.CAT: [GAMES]", "BUDGET.WK1")])
        self.assertTrue(self.driver.current_url.endswith("#search=budget.*"))
        box.clear()
        box.send_keys("\\*.exe")
        self.wait_for_hits([("BOX.CAT: [GAMES]", "CHESS.EXE")])

    def test_the_page_finds_what_diskcat_find_finds(self):
        patterns = ["*.C", "src\\lib\\*", "*\\LIB\\*.*", "very long*", "\\*", "R?ADME", "*.", "budget.wk1",
                    "S*\\UTIL.C", "???", "*E*.*X*", "docs/", "*script*"]
        for pattern in patterns:
            with self.subTest(pattern):
                done = subprocess.run([c.DISKCAT_FIND, "--format=csv", pattern, *map(os.path.basename, self.catalogues)],
                                      capture_output=True, cwd=self.work)
                expected = [("%s: [%s]" % (row["catalogue"], row["volume"]),
                             (row["path"] + "\\" if row["path"] else "") + row["name"])
                            for row in csv.DictReader(io.StringIO(done.stdout.decode(), newline=""))]
                self.open("#search=" + quote(pattern))
                self.wait_for_hits(expected)

    def test_a_tree_opens_down_to_its_files(self):
        self.open()
        sources = self.driver.find_element(By.ID, "diskette-0")
        self.assertEqual([], sources.find_elements(By.CSS_SELECTOR, "ul.tree"))
        sources.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.driver, WAIT).until(lambda d: sources.find_elements(By.CSS_SELECTOR, "details.dir"))
        folders = {folder.find_element(By.CSS_SELECTOR, "summary .name").text: folder
                   for folder in sources.find_elements(By.CSS_SELECTOR, ":scope > ul > li > details.dir")}
        self.assertEqual({"SRC", "DOCS"}, set(folders))
        folders["SRC"].find_element(By.TAG_NAME, "summary").click()
        # Each directory's list is built when it is opened, after the click's toggle event.
        lib = WebDriverWait(self.driver, WAIT).until(
            lambda d: folders["SRC"].find_elements(By.CSS_SELECTOR, "ul > li > details.dir"))[0]
        lib.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.driver, WAIT).until(lambda d: "UTIL.C" in lib.text)
        self.assertIn("300", lib.text)
        self.assertNotIn("Very long name.c", lib.text)  # inside DEEP, still closed
        deep = lib.find_element(By.CSS_SELECTOR, "ul > li > details.dir")
        deep.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.driver, WAIT).until(
            lambda d: ["VERYLO~1.C", "5", "1994-02-03 04:09", "Very long name.c"] in self.rows(deep))
        # A root listing lists no subdirectory's files, and says so.
        games = self.driver.find_element(By.ID, "diskette-1")
        games.find_element(By.TAG_NAME, "summary").click()
        # The tree is built when the diskette is opened, after the click's toggle event.
        WebDriverWait(self.driver, WAIT).until(lambda d: games.find_elements(By.CSS_SELECTOR, "details.dir"))
        saves = games.find_element(By.CSS_SELECTOR, "details.dir")
        saves.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.driver, WAIT).until(lambda d: "not catalogued" in saves.text)

    def test_used_and_free_space_and_duplicates_are_shown(self):
        self.open()
        blank = self.driver.find_element(By.ID, "diskette-2")
        self.assertEqual(["BOX.CAT: [BLANK]", "0 files", "0 bytes", "not listed", "not known"], self.rows(blank, "summary"))
        games = self.driver.find_element(By.ID, "diskette-1")
        self.assertEqual("27,776 bytes", games.find_element(By.CSS_SELECTOR, ".bytes").text)
        used = games.find_element(By.CSS_SELECTOR, ".bar > span").get_attribute("style")
        self.assertRegex(used, r"width: [0-9.]+%")
        duplicates = self.driver.find_elements(By.CSS_SELECTOR, "#duplicate-list details.duplicate")
        self.assertEqual(1, len(duplicates))
        duplicates[0].find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(self.driver, WAIT).until(lambda d: len(duplicates[0].find_elements(By.CSS_SELECTOR, "li")) == 2)
        self.assertEqual(["BOX.CAT: [SOURCES] BUDGET.WK1", "BOX.CAT: [GAMES] BUDGET.WK1"],
                         [li.text for li in duplicates[0].find_elements(By.CSS_SELECTOR, "li")])

    def test_a_hit_links_to_its_place_in_its_tree_and_the_address_keeps_it(self):
        self.open("#search=fifth.txt")
        self.wait_for_hits([("BOX.CAT: [SOURCES]", "SRC\\LIB\\DEEP\\FOUR\\FIVE\\FIFTH.TXT")])
        self.driver.find_element(By.CSS_SELECTOR, "#hits td.path a").click()
        place = WebDriverWait(self.driver, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "li.here"))[0]
        self.assertRegex(self.driver.current_url, r"#search=fifth\.txt&at=0-\d+$")
        kept = self.driver.current_url
        self.assert_shown_in_place(place)
        self.shot("place")
        # The same address, loaded afresh, opens the same place; the search is kept too.
        self.driver.get("about:blank")
        self.driver.get(kept)
        place = WebDriverWait(self.driver, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "li.here"))[0]
        self.assert_shown_in_place(place)
        self.assertEqual("fifth.txt", self.driver.find_element(By.ID, "search").get_attribute("value"))

    def assert_shown_in_place(self, place):
        self.assertEqual(["FIFTH.TXT", "1,234,567", "1996-07-08 09:10", ""], self.rows(place)[0])
        # Every directory down to it is open, and it is in the window.
        opened = self.driver.execute_script(
            "var names = [], at = arguments[0].parentElement.closest('details');"
            "for (; at; at = at.parentElement.closest('details'))"
            "  names.push([at.open, at.querySelector(':scope > summary .name, :scope > summary .volume').textContent]);"
            "return names.reverse()", place)
        self.assertEqual([[True, "BOX.CAT: [SOURCES]"], [True, "SRC"], [True, "LIB"], [True, "DEEP"], [True, "FOUR"],
                          [True, "FIVE"]], opened)
        top, bottom = self.driver.execute_script(
            "var r = arguments[0].getBoundingClientRect(); return [r.top, r.bottom - innerHeight]", place)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(bottom, 0)

    def test_tree_columns_line_up_five_levels_deep(self):
        self.open("#at=0-0")
        sources = self.driver.find_element(By.ID, "diskette-0")
        # Open every directory, the deepest last, as a reader would.
        for _ in range(6):
            self.driver.execute_script(
                "arguments[0].querySelectorAll('details.dir:not([open])').forEach(f => f.querySelector('summary').click())",
                sources)
        WebDriverWait(self.driver, WAIT).until(lambda d: "FIFTH.TXT" in sources.text)
        self.shot("tree")
        cells = self.driver.execute_script(
            "return Array.from(arguments[0].querySelectorAll('.row')).map(row => {"
            "  var c = row.children; return [c[0].textContent, c[1].getBoundingClientRect().right,"
            "    c[2].getBoundingClientRect().left, c[0].scrollWidth <= c[0].clientWidth]; })", sources)
        self.assertGreaterEqual(len(cells), 12)
        self.assertEqual(1, len({right for _, right, _, _ in cells}), cells)  # sizes end on one line
        self.assertEqual(1, len({left for _, _, left, _ in cells}), cells)   # dates start on one
        self.assertEqual([], [name for name, _, _, whole in cells if not whole])  # no name is cut short
        depth = self.driver.execute_script(
            "var names = Array.from(arguments[0].querySelectorAll('.row .name'));"
            "var x = n => n.getBoundingClientRect().left + parseFloat(getComputedStyle(n).paddingLeft);"
            "var of = t => x(names.find(n => n.textContent === t));"
            "return [of('SRC'), of('LIB'), of('DEEP'), of('FOUR'), of('FIVE'), of('FIFTH.TXT')]", sources)
        self.assertEqual(sorted(depth), depth)
        self.assertEqual(len(depth), len(set(depth)), depth)  # each level further in

    def test_diskettes_sort_and_filter_and_their_bars_line_up(self):
        self.open()
        def order():
            return self.driver.execute_script(
                "return Array.from(document.querySelectorAll('#diskette-list .diskette .volume')).map(v => v.textContent)")
        odd = "<!--odd\u2028<script>'.cat: [" + HOSTILE_VOLUME.decode() + "]"
        self.assertEqual(["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]", "BOX.CAT: [BLANK]", odd], order())
        heading = {b.text: b for b in self.driver.find_elements(By.CSS_SELECTOR, "#diskette-heading button")}
        cases = [("Files", ["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]", odd, "BOX.CAT: [BLANK]"]),
                 ("Files", ["BOX.CAT: [BLANK]", odd, "BOX.CAT: [GAMES]", "BOX.CAT: [SOURCES]"]),
                 ("Diskette", [odd, "BOX.CAT: [BLANK]", "BOX.CAT: [GAMES]", "BOX.CAT: [SOURCES]"]),
                 ("Bytes used", ["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]", odd, "BOX.CAT: [BLANK]"]),
                 ("Free", [odd, "BOX.CAT: [GAMES]", "BOX.CAT: [SOURCES]", "BOX.CAT: [BLANK]"])]  # not listed last
        for label, expected in cases:
            with self.subTest(label):
                heading[label].click()
                WebDriverWait(self.driver, WAIT).until(lambda d: order() == expected)
                heading = {b.text: b for b in self.driver.find_elements(By.CSS_SELECTOR, "#diskette-heading button")}
        self.shot("diskettes")
        bars = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#diskette-list .bar')).map("
            "b => { var r = b.getBoundingClientRect(); return [r.left, r.width]; })")
        self.assertEqual(1, len({tuple(bar) for bar in bars}), bars)
        box = self.driver.find_element(By.ID, "diskette-filter")
        for text, expected in [("ga", ["BOX.CAT: [GAMES]"]), ("*S", ["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]"]),
                               ("<b>", [odd]), ("nothing", [])]:
            with self.subTest(text):
                box.clear()
                box.send_keys(text)
                WebDriverWait(self.driver, WAIT).until(lambda d: sorted(order()) == sorted(expected))
        self.assertEqual("No diskette matches.", self.driver.find_element(By.ID, "diskette-pager").text)

    def order(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#diskette-list .diskette .volume')).map(v => v.textContent)")

    def list_view(self):
        """The list's order, its filter's text and the heading's sorted column, as shown."""
        return self.driver.execute_script(
            "var sorted = document.querySelector('#diskette-heading button[aria-sort]');"
            "return [document.getElementById('diskette-filter').value,"
            "        sorted ? sorted.textContent + ' ' + sorted.getAttribute('aria-sort') : '']") + [self.order()]

    def wait_for_view(self, expected):
        self.wait_until_shown(expected, self.list_view)

    def test_the_address_keeps_the_lists_sort_and_filter(self):
        odd = "<!--odd\u2028<script>'.cat: [" + HOSTILE_VOLUME.decode() + "]"
        self.open()
        heading = {b.text: b for b in self.driver.find_elements(By.CSS_SELECTOR, "#diskette-heading button")}
        heading["Bytes used"].click()
        box = self.driver.find_element(By.ID, "diskette-filter")
        box.send_keys("*S")
        shown = ["*S", "Bytes used descending", ["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]"]]
        self.wait_for_view(shown)
        self.assertTrue(self.driver.current_url.endswith("#sort=-bytes&filter=*S"), self.driver.current_url)
        kept = self.driver.current_url
        self.driver.get("about:blank")
        self.driver.get(kept)
        self.wait_for_view(shown)
        # Shared links, written by hand; a part left out is the page's first view.
        cases = [
            ("#sort=files", ["", "Files ascending", ["BOX.CAT: [BLANK]", odd, "BOX.CAT: [GAMES]", "BOX.CAT: [SOURCES]"]]),
            ("#filter=%3Cb%3E", ["<b>", "", [odd]]),
            ("#sort=-name&filter=a", ["a", "Diskette descending", ["BOX.CAT: [GAMES]", "BOX.CAT: [BLANK]", odd]]),
            ("#sort=nosuch&filter=", ["", "", ["BOX.CAT: [SOURCES]", "BOX.CAT: [GAMES]", "BOX.CAT: [BLANK]", odd]]),
        ]
        for fragment, expected in cases:
            with self.subTest(fragment):
                self.open(fragment)
                self.wait_for_view(expected)
        # A hit's place joins the list's view in the address; as catalogued, the order leaves it.
        self.open("#search=fifth.txt&sort=-files&filter=s")
        self.wait_for_hits([("BOX.CAT: [SOURCES]", "SRC\\LIB\\DEEP\\FOUR\\FIVE\\FIFTH.TXT")])
        self.driver.find_element(By.CSS_SELECTOR, "#hits td.path a").click()
        WebDriverWait(self.driver, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "li.here"))
        WebDriverWait(self.driver, WAIT).until(lambda d: "&sort=" in d.current_url)
        self.assertRegex(self.driver.current_url, r"#search=fifth\.txt&at=0-\d+&sort=-files&filter=s$")
        self.driver.find_element(By.ID, "catalogue-order").click()
        self.assertTrue(self.driver.current_url.endswith("#search=fifth.txt&filter=s"), self.driver.current_url)

    def test_words_agree_with_their_numbers(self):
        self.open("#search=evil.txt")
        self.wait_for_hits([("<!--odd\u2028<script>'.cat: [" + HOSTILE_VOLUME.decode() + "]", "EVIL.TXT")])
        self.assertEqual("1 entry found", self.driver.find_element(By.ID, "hit-count").text)
        odd = self.driver.find_element(By.ID, "diskette-3")
        self.assertEqual("1 file", odd.find_element(By.CSS_SELECTOR, ".files").text)
        self.assertEqual("2 files", self.driver.find_element(By.CSS_SELECTOR, "#diskette-1 .files").text)
        self.assertEqual("0 files", self.driver.find_element(By.CSS_SELECTOR, "#diskette-2 .files").text)

    def test_the_pictures_are_drawn_by_the_page(self):
        self.open()
        self.shot("pictures")
        titles = self.driver.execute_script(
            "var of = id => Array.from(document.querySelectorAll('#' + id + ' svg rect title')).map(t => t.textContent);"
            "return [of('picture-years'), of('picture-kinds'), of('picture-fullness'), of('picture-damage')]")
        years, kinds, fullness, damage = titles
        self.assertEqual(["6 files of 1994", "2 files of 1995", "1 file of 1996"] + ["0 files of %d" % y for y in range(1997, 2001)]
                         + ["1 file of 2001"], years)
        self.assertEqual(["3 files: C", "3 files: TXT", "2 files: WK1", "1 file: (no extension)", "1 file: EXE"], kinds)
        self.assertEqual(10, len(fullness))
        self.assertIn("1 diskette 80\u201390% full", fullness)  # SOURCES: 1,281,812 of 1,457,664 bytes
        self.assertEqual(["4 diskettes: not known (catalogue)"], damage)
        self.assertEqual([], self.driver.find_elements(By.CSS_SELECTOR, "svg image, svg use, svg foreignObject"))

    def test_hostile_names_are_text_never_markup(self):
        self.open("#search=*script*")
        row = WebDriverWait(self.driver, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#hits tr"))[0]
        long_name = HOSTILE_LONG.decode()
        shown_catalogue = "<!--odd\u2028<script>'.cat"
        self.assertEqual(shown_catalogue + ": [" + HOSTILE_VOLUME.decode() + "]",
                         row.find_element(By.CSS_SELECTOR, ".volume").get_attribute("textContent"))
        self.assertEqual(long_name, row.find_element(By.CSS_SELECTOR, ".long").get_attribute("textContent"))
        self.assertEqual(0, len(self.driver.find_elements(By.TAG_NAME, "img")))
        self.assertEqual(0, len(self.driver.find_elements(By.TAG_NAME, "b")))
        self.assertEqual("Diskette collection", self.driver.title)
        catalogues = self.driver.find_elements(By.CSS_SELECTOR, "#catalogues .catalogue")
        self.assertEqual(["BOX.CAT", shown_catalogue], [c.get_attribute("textContent") for c in catalogues])
        self.assertEqual([], [entry for entry in self.driver.get_log("browser") if entry["level"] != "INFO"])


class IndexReport(unittest.TestCase):
    """The page of a collection index made by diskcat-scan: what only an index knows is shown."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="diskcat-report-index-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        images = os.path.join(cls.work, "images")
        os.mkdir(images)
        cls.hello = b"hello, world\n"
        # A picture, whose type libmagic tells at length.
        picture = (b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0)
                   + b"\xff\x00\x00\x00")
        good = c.make_diskette(os.path.join(images, "good.img"), "GOOD", [("HELLO.TXT", cls.hello, "1993-04-05 06:07"),
                                                                          ("PICTURE.BMP", picture, "1993-04-05 06:08")])
        shutil.copy(good, os.path.join(images, "spare.img"))
        # Cut short inside BIG.DAT, which lies after SMALL.TXT at the start of the data area.
        hurt = c.read(c.make_diskette(os.path.join(cls.work, "hurt.img"), "HURT",
                                      [("SMALL.TXT", b"s" * 100, "1993-04-05 06:07"), ("BIG.DAT", b"b" * 20000, "1993-04-05 06:08")]))
        c.write(os.path.join(images, "hurt.img"), hurt[:40 * 512])
        cls.index = os.path.join(cls.work, "box.db")
        done = subprocess.run([os.environ["DISKCAT_SCAN"], "--index=" + cls.index, "-o", os.path.join(cls.work, "run.cat"), images],
                              capture_output=True)
        assert done.returncode == 0, done.stderr
        cls.page = os.path.join(cls.work, "report.html")
        done = subprocess.run([DISKCAT_REPORT, "-o", cls.page, cls.index], capture_output=True)
        assert done.returncode == 0 and done.stderr == b"", done.stderr
        cls.driver = browser.start()
        cls.addClassCleanup(browser.stop, cls.driver)

    def test_images_copies_serials_file_systems_types_hashes_and_damage_are_shown(self):
        import hashlib
        driver = self.driver
        driver.get(browser.file_url(self.page))
        WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return !!(window.diskcatTimings && window.diskcatTimings.ready)"))
        rows = {row.find_element(By.CSS_SELECTOR, ".volume").text: row for row in driver.find_elements(By.CSS_SELECTOR, "details.diskette")}
        self.assertEqual({"[GOOD]", "[HURT]"}, set(rows))  # the spare is a copy, not a diskette
        self.assertEqual("none", rows["[GOOD]"].find_element(By.CSS_SELECTOR, ".damage").text)
        self.assertEqual("1 file", rows["[HURT]"].find_element(By.CSS_SELECTOR, ".damage").text)
        good = rows["[GOOD]"]
        good.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(driver, WAIT).until(lambda d: good.find_elements(By.CSS_SELECTOR, "dl.about"))
        about = dict(zip([t.text for t in good.find_elements(By.CSS_SELECTOR, "dt")], [v.text for v in good.find_elements(By.CSS_SELECTOR, "dd")]))
        self.assertEqual(os.path.join(self.work, "images", "good.img"), about["Image"])
        self.assertEqual(os.path.join(self.work, "images", "spare.img"), about["Copy"])
        self.assertRegex(about["Serial number"], r"^[0-9A-F]{4}-[0-9A-F]{4}$")
        self.assertEqual("FAT12", about["File system"])
        files = {li.find_element(By.CSS_SELECTOR, ".name").text: li for li in good.find_elements(By.CSS_SELECTOR, "li.file")}
        hello = files["HELLO.TXT"]
        # Each file's type is in its row, whole however long; its hashes on the line under it, with
        # nothing to click, starting where its name starts.
        types = {name: driver.execute_script(
            "var t = arguments[0].querySelector('.row .type'); return [t.textContent, t.scrollWidth <= t.clientWidth]", li)
            for name, li in files.items()}
        self.assertIn("ASCII text", types["HELLO.TXT"][0])
        self.assertIn("PC bitmap", types["PICTURE.BMP"][0])
        self.assertEqual([True, True], [whole for _, whole in types.values()], types)
        hashes = hello.find_element(By.CSS_SELECTOR, ".hashes")
        self.assertTrue(hashes.is_displayed())
        self.assertEqual(["CRC32 %08x" % zlib.crc32(self.hello), "MD5 " + hashlib.md5(self.hello).hexdigest(),
                          "SHA-1 " + hashlib.sha1(self.hello).hexdigest(), "SHA-256 " + hashlib.sha256(self.hello).hexdigest()],
                         [h.get_attribute("textContent") for h in hashes.find_elements(By.CSS_SELECTOR, ".hash")])
        starts = driver.execute_script(
            "var name = arguments[0].querySelector('.row .name'), hash = arguments[0].querySelector('.hash');"
            "return [name.getBoundingClientRect().left + parseFloat(getComputedStyle(name).paddingLeft),"
            "        hash.getBoundingClientRect().left]", hello)
        self.assertAlmostEqual(starts[0], starts[1], delta=0.5)
        hurt = rows["[HURT]"]
        hurt.find_element(By.TAG_NAME, "summary").click()
        WebDriverWait(driver, WAIT).until(lambda d: hurt.find_elements(By.CSS_SELECTOR, "li.file"))
        marked = [row.find_element(By.CSS_SELECTOR, ".name").text for row in hurt.find_elements(By.CSS_SELECTOR, ".row.damaged")]
        self.assertEqual(["BIG.DAT"], marked)
        big = hurt.find_element(By.CSS_SELECTOR, "li.file:has(.row.damaged) .hashes .damaged")
        self.assertRegex(big.get_attribute("textContent"), r"^damaged: sectors \d")
        driver.save_screenshot(os.path.join(SHOTS or self.work, "index.png"))
        self.assertEqual("Most common file types", driver.find_element(By.CSS_SELECTOR, "#picture-kinds figcaption").text)
        damage = [t.get_attribute("textContent") for t in driver.find_elements(By.CSS_SELECTOR, "#picture-damage rect title")]
        self.assertEqual(["1 diskette: undamaged", "1 diskette: damaged"], damage)
        driver.find_element(By.ID, "damaged-only").click()
        WebDriverWait(driver, WAIT).until(lambda d: [v.text for v in d.find_elements(By.CSS_SELECTOR, "#diskette-list .volume")] == ["[HURT]"])
        # The address keeps that filter too.
        self.assertTrue(driver.current_url.endswith("#damaged=1"), driver.current_url)
        kept = driver.current_url
        driver.get("about:blank")
        driver.get(kept)
        WebDriverWait(driver, WAIT).until(lambda d: [v.text for v in d.find_elements(By.CSS_SELECTOR, "#diskette-list .volume")] == ["[HURT]"])
        self.assertTrue(driver.find_element(By.ID, "damaged-only").is_selected())


if __name__ == "__main__":
    unittest.main()
