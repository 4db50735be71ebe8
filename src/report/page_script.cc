// The report page's script. It builds only what is seen: one page of the diskette list, a tree
// directory by directory as it is opened, the hits of the search as it is typed; the search reads
// the names as they are, folding a to z as it compares, so that nothing is prepared for every
// entry before the page can answer.

#include "report/page_assets.h"

namespace diskcat::report {

// The element collection-data must already be parsed when this runs. Startup draws the lists and
// pictures first and calls fromAddress last, because a link's target is revealed inside the drawn
// list. An entry is an array: directory index, name, long name, size (negative for a directory),
// date, details. Paths, directory indexes and children are cached on each diskette at first use.
// Whoever changes the sort or filter must set view.order to null, or ordered() returns the old
// list. rowOf turns to the right page: position 250 starts at 200. reveal fills folders from the
// top down, since unopened ones have no nodes to find.
const char kPageScript[] = R"JS((function () {
  "use strict";
  var started = performance.now();
  var data = JSON.parse(document.getElementById("collection-data").textContent);
  var disks = data.diskettes, catalogues = data.catalogues, several = catalogues.length > 1;
  var MOST_SHOWN = 1000, PAGE = 100, GROUPS_AT_ONCE = 100;
  var timings = { ready: 0, searches: [] };
  window.diskcatTimings = timings;

  // Letters a to z match their capitals, as DOS compares names; nothing else changes.
  function upper(text) { return text.replace(/[a-z]/g, function (c) { return c.toUpperCase(); }); }
  function fold(code) { return code >= 97 && code <= 122 ? code - 32 : code; }
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }
  function counted(n, one, many) { return grouped(n) + " " + (n === 1 ? one : many); }
  function make(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // `*` any run of characters, `?` any one; going back only to the last star. The pattern is in
  // capitals already; the name is folded character by character.
  function glob(pattern, name) {
    var p = 0, n = 0, star = -1, resume = 0, pl = pattern.length, nl = name.length;
    while (n < nl) {
      var pc = p < pl ? pattern.charCodeAt(p) : -1;
      if (pc === 42) { star = p++; resume = n; }
      else if (pc >= 0 && (pc === 63 || pc === fold(name.charCodeAt(n)))) { p++; n++; }
      else if (star >= 0) { p = star + 1; n = ++resume; }
      else return false;
    }
    while (p < pl && pattern.charCodeAt(p) === 42) p++;
    return p === pl;
  }
  // `first`: the pattern's first character when it is no wildcard, on which most names fail.
  function wildcard(text) {
    var u = upper(text), first = u.charCodeAt(0);
    return { text: u, all: /^\**$/.test(u), first: first === 42 || first === 63 ? -1 : first };
  }
  // A name without a dot also matches as if it ended in one: *.* and README. find README.
  function matches(w, name) {
    if (w.all) return true;
    if (w.first >= 0 && name.length > 0 && fold(name.charCodeAt(0)) !== w.first) return false;
    return glob(w.text, name) || (name.indexOf(".") < 0 && glob(w.text, name + "."));
  }
  // A pattern holding \ (or /) names the directories too, one part at a time.
  function compile(text) {
    var t = text.replace(/\//g, "\\");
    if (/^[aA]:/.test(t)) t = t.slice(2);
    var at = t.lastIndexOf("\\");
    if (at < 0) return { name: wildcard(t), dirs: null };
    var dirs = t.slice(0, at);
    if (dirs.charAt(0) === "\\") dirs = dirs.slice(1);
    return { name: wildcard(t.slice(at + 1) || "*"), dirs: dirs === "" ? [] : dirs.split("\\").map(wildcard) };
  }
  function partsOf(d) {
    return d.parts || (d.parts = d.p.map(function (path) { return path === "" ? [] : path.split("\\"); }));
  }
  function directoryWanted(query, parts) {
    if (parts.length !== query.dirs.length) return false;
    for (var k = 0; k < parts.length; k++) if (!matches(query.dirs[k], parts[k])) return false;
    return true;
  }
  // The first MOST_SHOWN hits, and how many there are in all.
  function search(text) {
    var query = compile(text), hits = [], count = 0;
    for (var di = 0; di < disks.length; di++) {
      var d = disks[di], e = d.e, wanted = null;
      if (query.dirs) {
        wanted = partsOf(d).map(function (parts) { return directoryWanted(query, parts); });
        if (wanted.indexOf(true) < 0) continue;
      }
      for (var k = 0; k < e.length; k++) {
        var one = e[k];
        if (wanted && !wanted[one[0]]) continue;
        if (matches(query.name, one[1]) || (one[2] !== "" && matches(query.name, one[2]))) {
          if (++count <= MOST_SHOWN) hits.push([di, k]);
        }
      }
    }
    return { hits: hits, count: count };
  }

  function pathOf(d, e) { var dir = d.p[e[0]]; return dir === "" ? e[1] : dir + "\\" + e[1]; }
  function sizeText(e) { return e[3] < 0 ? "<DIR>" : grouped(e[3]); }
  function volumeText(d) { return (several ? catalogues[d.c] + ": " : "") + "[" + d.v + "]"; }
  function addressOf(text, di, k) {
    return "#" + (text !== "" ? "search=" + encodeURIComponent(text) + "&" : "") + "at=" + di + "-" + k;
  }

  var box = document.getElementById("search");
  var hitRows = document.querySelector("#hits tbody"), hitCount = document.getElementById("hit-count");
  var shownFor = null;
  function show(text) {
    var begun = performance.now();
    shownFor = text;
    hitRows.textContent = "";
    if (text === "") { hitCount.textContent = ""; return; }
    var found = search(text), rows = document.createDocumentFragment(), count = found.count;
    found.hits.forEach(function (hit) {
      var d = disks[hit[0]], e = d.e[hit[1]], row = make("tr", "hit"), path = make("td", "path"), link = make("a", "", pathOf(d, e));
      link.href = addressOf(text, hit[0], hit[1]);
      link.title = "Show it in its diskette's tree";
      path.appendChild(link);
      row.appendChild(make("td", "volume", volumeText(d)));
      row.appendChild(path);
      row.appendChild(make("td", "long", e[2]));
      row.appendChild(make("td", "size", sizeText(e)));
      row.appendChild(make("td", "when", e[4]));
      if (e[5] && e[5].d) row.appendChild(make("td", "damaged", "damaged"));
      rows.appendChild(row);
    });
    hitRows.appendChild(rows);
    hitCount.textContent = count === 0 ? "No entry matches." :
      count > MOST_SHOWN ? "The first " + grouped(MOST_SHOWN) + " of " + grouped(count) + " entries found" :
      counted(count, "entry found", "entries found");
    timings.searches.push(performance.now() - begun);
  }
  // ---- The address holds the view: the search, the entry shown in its tree ("at"), and the
  // diskette list's order ("sort=bytes", "sort=-bytes" largest first) and filter, so that a reload
  // or a shared link shows the same. A part left out of a link leaves that part of the view as it is.
  var place = "";
  function addressParts() {
    var parts = {};
    location.hash.replace(/^#/, "").split("&").forEach(function (part) {
      var eq = part.indexOf("=");
      if (eq > 0) parts[part.slice(0, eq)] = part.slice(eq + 1);
    });
    return parts;
  }
  function decoded(value) { try { return decodeURIComponent(value); } catch (err) { return value; } }
  function currentAddress() {
    var parts = [];
    if (box.value !== "") parts.push("search=" + encodeURIComponent(box.value));
    if (place !== "") parts.push("at=" + place);
    if (view.key !== "") parts.push("sort=" + (view.down ? "-" : "") + view.key);
    if (filterBox.value !== "") parts.push("filter=" + encodeURIComponent(filterBox.value));
    if (damagedOnly.checked) parts.push("damaged=1");
    return parts.length > 0 ? "#" + parts.join("&") : location.pathname + location.search;
  }
  function keepAddress() { try { history.replaceState(null, "", currentAddress()); } catch (err) { } }
  // The list's order and filter from the address; whether they changed.
  function listFromAddress(parts) {
    var was = [view.key, view.down, filterBox.value, damagedOnly.checked].join("\n");
    var sort = /^(-?)([a-z]+)$/.exec(parts.sort || "");
    if (sort && COLUMNS.some(function (column) { return column.key === sort[2]; })) { view.key = sort[2]; view.down = sort[1] === "-"; }
    if (parts.filter !== undefined) filterBox.value = decoded(parts.filter);
    if (parts.damaged !== undefined && anyDamageKnown) damagedOnly.checked = parts.damaged === "1";
    return [view.key, view.down, filterBox.value, damagedOnly.checked].join("\n") !== was;
  }
  function fromAddress() {
    var parts = addressParts();
    if (parts.search !== undefined) {
      var text = decoded(parts.search);
      box.value = text;
      if (text !== shownFor) show(text);
    }
    if (listFromAddress(parts)) { drawHeading(); refilter(); }
    var at = /^(\d+)-(\d+)$/.exec(parts.at || "");
    if (at) reveal(Number(at[1]), Number(at[2]));
    keepAddress();
  }
  box.addEventListener("input", function () {
    show(box.value);
    place = "";
    keepAddress();
  });
  window.addEventListener("hashchange", fromAddress);

  // ---- Trees, one directory at a time.
  function directoryIndex(d) {
    if (!d.index) {
      d.index = Object.create(null);
      d.p.forEach(function (path, k) { if (!(upper(path) in d.index)) d.index[upper(path)] = k; });
    }
    return d.index;
  }
  function childrenOf(d) {
    if (!d.children) {
      d.children = d.p.map(function () { return []; });
      d.e.forEach(function (e, k) { d.children[e[0]].push(k); });
    }
    return d.children;
  }
  function cell(className, text, depth) {
    var span = make("span", className, text);
    if (depth !== undefined) span.style.setProperty("--depth", depth);
    return span;
  }
  function entryRow(tag, e, depth, typed) {
    var row = make(tag, typed ? "row typed" : "row");
    row.appendChild(cell("name", e[1], depth));
    row.appendChild(cell("size", sizeText(e)));
    row.appendChild(cell("when", e[4]));
    row.appendChild(cell("long", e[2]));
    if (typed) row.appendChild(cell("type", e[5].t || ""));
    if (e[5] && e[5].d) { row.classList.add("damaged"); row.title = "damaged"; }
    return row;
  }
  function noteItem(text, depth) { var li = make("li", "note", text); li.style.setProperty("--depth", depth); return li; }
  // A file's hashes (and damage) on a line of their own under its row, always shown, starting
  // where its name starts.
  function hashesOf(e, depth) {
    var line = make("div", "hashes"), info = e[5];
    [["CRC32", "c"], ["MD5", "m"], ["SHA-1", "s"], ["SHA-256", "h"]].forEach(function (pair) {
      if (!info[pair[1]]) return;
      var hash = line.appendChild(make("span", "hash"));
      hash.appendChild(make("span", "hash-kind", pair[0] + " "));
      hash.appendChild(document.createTextNode(info[pair[1]]));
    });
    if (info.d) line.appendChild(make("span", "hash damaged", "damaged: " + info.d));
    if (!line.firstChild) line.appendChild(make("span", "note", "no hashes"));
    line.style.setProperty("--depth", depth);
    return line;
  }
  function entryItem(d, di, k, depth) {
    var e = d.e[k], item = make("li"), typed = !!e[5];
    item.id = "entry-" + di + "-" + k;
    if (e[3] >= 0) {
      item.className = "file";
      item.appendChild(entryRow("div", e, depth, typed));
      if (typed) item.appendChild(hashesOf(e, depth));
      return item;
    }
    var own = directoryIndex(d)[upper(pathOf(d, e))];
    var folder = make("details", "dir");
    folder.appendChild(entryRow("summary", e, depth, typed));
    if (own !== undefined && own !== e[0]) {
      folder.dataset.dir = own;
      folder.fill = function () { if (folder.childNodes.length === 1) folder.appendChild(listOf(d, di, own, depth + 1)); };
      folder.addEventListener("toggle", function () { if (folder.open) folder.fill(); });
    } else {
      folder.appendChild(make("ul", "tree")).appendChild(noteItem("not catalogued", depth + 1));
    }
    item.appendChild(folder);
    return item;
  }
  // Each directory's entries under it; a directory whose listing the catalogue lacks (a listing
  // of the root only) says so.
  function listOf(d, di, dir, depth) {
    var ul = make("ul", "tree"), kids = childrenOf(d)[dir];
    kids.forEach(function (k) { ul.appendChild(entryItem(d, di, k, depth)); });
    if (kids.length === 0) ul.appendChild(noteItem("no files", depth));
    return ul;
  }
  function openFolder(folder) { if (folder.fill) folder.fill(); folder.open = true; }

  // ---- The diskette list: sorted, filtered, one page of it on the page.
  var listBox = document.getElementById("diskette-list"), pager = document.getElementById("diskette-pager");
  var filterBox = document.getElementById("diskette-filter"), damagedOnly = document.getElementById("damaged-only");
  var view = { key: "", down: false, start: 0, order: null };
  var anyDamageKnown = disks.some(function (d) { return d.damaged !== null; });
  if (anyDamageKnown) document.getElementById("damaged-choice").hidden = false;
  var COLUMNS = [
    { key: "name", label: "Diskette", number: false },
    { key: "files", label: "Files", number: true },
    { key: "bytes", label: "Bytes used", number: true },
    { key: "free", label: "Free", number: true },
    { key: "damaged", label: "Damage", number: true },
    { key: "full", label: "Used / free", number: false }
  ];
  function sortValue(d, key) {
    if (key === "full") return d.free === null || d.bytes + d.free === 0 ? null : d.bytes / (d.bytes + d.free);
    return d[key];
  }
  function compareBy(key, down) {
    return function (a, b) {
      var x, y;
      if (key === "name") { x = disks[a].v; y = disks[b].v; }
      else { x = sortValue(disks[a], key); y = sortValue(disks[b], key); }
      if (x === null || y === null) return x === y ? a - b : x === null ? 1 : -1;  // unknown last either way
      var c = x < y ? -1 : x > y ? 1 : 0;
      return c !== 0 ? (down ? -c : c) : a - b;
    };
  }
  function filterOf(text) {
    if (text === "") return null;
    var u = upper(text);
    if (/[*?]/.test(u)) return function (d) { return glob(u, d.v); };
    return function (d) { return upper(d.v).indexOf(u) >= 0; };
  }
  function ordered() {
    if (view.order) return view.order;
    var keep = filterOf(filterBox.value), bad = damagedOnly.checked, list = [];
    for (var di = 0; di < disks.length; di++) {
      var d = disks[di];
      if ((!keep || keep(d)) && (!bad || d.damaged > 0)) list.push(di);
    }
    if (view.key !== "") list.sort(compareBy(view.key, view.down));
    return (view.order = list);
  }
  function bar(d) {
    var outer = make("span", "bar"), used = make("span");
    var whole = d.free === null ? d.bytes : d.bytes + d.free;
    if (d.free === null) outer.classList.add("unknown");
    used.style.width = (whole > 0 ? Math.min(100, 100 * d.bytes / whole) : 0).toFixed(1) + "%";
    outer.title = grouped(d.bytes) + " bytes used, " + (d.free === null ? "free space not listed" :
      grouped(d.free) + " bytes free (" + (whole > 0 ? Math.round(100 * d.bytes / whole) : 0) + "% used)");
    outer.appendChild(used);
    return outer;
  }
  function damageText(d) { return d.damaged === null ? "not known" : d.damaged === 0 ? "none" : counted(d.damaged, "file", "files"); }
  function aboutOf(d) {
    var list = make("dl", "about");
    function add(term, value) { if (value) { list.appendChild(make("dt", "", term)); list.appendChild(make("dd", "", value)); } }
    var info = d.i || {};
    add(info.images && info.images.length > 1 ? "Images" : "Image", (info.images || []).join("\n"));
    add(info.copies && info.copies.length === 1 ? "Copy" : "Copies", (info.copies || []).join("\n"));
    add("Serial number", info.serial);
    add("File system", info.fs);
    add("Directories", counted(d.dirs, "directory", "directories"));
    return list;
  }
  function disketteItem(di) {
    var d = disks[di], item = make("details", "diskette"), head = make("summary", "columns");
    item.id = "diskette-" + di;
    head.appendChild(make("span", "volume", volumeText(d)));
    head.appendChild(make("span", "figure files", counted(d.files, "file", "files")));
    head.appendChild(make("span", "figure bytes", counted(d.bytes, "byte", "bytes")));
    head.appendChild(make("span", "figure free", d.free === null ? "not listed" : grouped(d.free) + " free"));
    head.appendChild(make("span", "figure damage" + (d.damaged > 0 ? " damaged" : ""), damageText(d)));
    head.appendChild(bar(d));
    item.appendChild(head);
    item.fill = function () {
      if (item.childNodes.length > 1) return;
      item.appendChild(aboutOf(d));
      item.appendChild(listOf(d, di, 0, 0));
    };
    item.addEventListener("toggle", function () { if (item.open) item.fill(); });
    return item;
  }
  function pageButton(text, start, enabled) {
    var button = make("button", "", text);
    button.type = "button";
    button.disabled = !enabled;
    button.addEventListener("click", function () { view.start = start; drawList(); place = ""; keepAddress(); });
    return button;
  }
  function drawList() {
    var list = ordered(), rows = document.createDocumentFragment();
    if (view.start >= list.length) view.start = Math.max(0, Math.floor((list.length - 1) / PAGE) * PAGE);
    list.slice(view.start, view.start + PAGE).forEach(function (di) { rows.appendChild(disketteItem(di)); });
    listBox.textContent = "";
    listBox.appendChild(rows);
    pager.textContent = "";
    if (list.length === 0) { pager.appendChild(make("span", "note", "No diskette matches.")); return; }
    var last = Math.min(list.length, view.start + PAGE);
    pager.appendChild(pageButton("\u25C0 Previous", Math.max(0, view.start - PAGE), view.start > 0));
    pager.appendChild(document.createTextNode(" " + (list.length === disks.length ? "" : "matching ") + "diskettes " +
      grouped(view.start + 1) + "\u2013" + grouped(last) + " of " + grouped(list.length) + " "));
    pager.appendChild(pageButton("Next \u25B6", view.start + PAGE, last < list.length));
  }
  function drawHeading() {
    var heading = document.getElementById("diskette-heading");
    heading.textContent = "";
    COLUMNS.forEach(function (column) {
      var button = make("button", column.number ? "number" : "", column.label);
      button.type = "button";
      button.dataset.key = column.key;
      if (view.key === column.key) button.setAttribute("aria-sort", view.down ? "descending" : "ascending");
      button.title = "Sort by " + column.label.toLowerCase();
      button.addEventListener("click", function () {
        // A first click on a figure puts the largest first; a second turns the order round.
        view.down = view.key === column.key ? !view.down : column.number && column.key !== "damaged" ? true : column.key === "damaged";
        view.key = column.key;
        view.order = null;
        view.start = 0;
        drawHeading();
        drawList();
        place = "";
        keepAddress();
      });
      heading.appendChild(button);
    });
  }
  function refilter() { view.order = null; view.start = 0; drawList(); }
  function refilterByHand() { refilter(); place = ""; keepAddress(); }
  filterBox.addEventListener("input", refilterByHand);
  damagedOnly.addEventListener("change", refilterByHand);
  document.getElementById("catalogue-order").addEventListener("click", function () {
    view.key = ""; view.down = false; refilterByHand(); drawHeading();
  });
  // The diskette's row on the page, turning to its page of the list (or showing them all) first.
  function rowOf(di) {
    var item = document.getElementById("diskette-" + di);
    if (item) return item;
    if (ordered().indexOf(di) < 0) { filterBox.value = ""; damagedOnly.checked = false; view.order = null; }
    var at = ordered().indexOf(di);
    view.start = at - at % PAGE;
    drawList();
    return document.getElementById("diskette-" + di);
  }
  // Opens the diskette and each directory down to the entry, and brings the entry into view.
  function reveal(di, k) {
    var d = disks[di];
    if (!d || k >= d.e.length) return;
    var item = rowOf(di);
    item.fill();
    item.open = true;
    var parts = partsOf(d)[d.e[k][0]], index = directoryIndex(d);
    for (var n = 1; n <= parts.length; n++) {
      var own = index[upper(parts.slice(0, n).join("\\"))];
      var folder = own === undefined ? null : item.querySelector('details.dir[data-dir="' + own + '"]');
      if (folder) openFolder(folder);
    }
    Array.prototype.forEach.call(document.querySelectorAll("li.here"), function (li) { li.classList.remove("here"); });
    var shown = document.getElementById("entry-" + di + "-" + k) || item;
    shown.classList.add("here");
    shown.scrollIntoView({ block: "center" });
    place = di + "-" + k;
  }

  // ---- Duplicates: the groups a hundred at a time, each one's places when it is opened.
  function placeItem(di, k) {
    var d = disks[di], e = d.e[k], li = make("li", "place"), link = make("a", "", volumeText(d) + " " + pathOf(d, e));
    link.href = addressOf("", di, k);
    li.appendChild(link);
    if (e[2] !== "") li.appendChild(document.createTextNode("  " + e[2]));
    return li;
  }
  function drawDuplicates(from) {
    var dupes = document.getElementById("duplicate-list"), groups = data.duplicates, rows = document.createDocumentFragment();
    if (groups.length === 0) { dupes.appendChild(make("p", "note", "No file is on more than one diskette.")); return; }
    groups.slice(from, from + GROUPS_AT_ONCE).forEach(function (group) {
      var first = disks[group[0][0]].e[group[0][1]], item = make("details", "duplicate"), head = make("summary");
      head.appendChild(make("span", "name mono", first[1]));
      head.appendChild(make("span", "figures", " " + counted(first[3], "byte", "bytes") + ", " + first[4] + ", in " + group.length + " places"));
      item.appendChild(head);
      item.addEventListener("toggle", function () {
        if (!item.open || item.childNodes.length > 1) return;
        var places = make("ul", "tree");
        group.forEach(function (place) { places.appendChild(placeItem(place[0], place[1])); });
        item.appendChild(places);
      });
      rows.appendChild(item);
    });
    var more = document.getElementById("more-duplicates");
    if (more) more.remove();
    dupes.appendChild(rows);
    if (from + GROUPS_AT_ONCE < groups.length) {
      more = make("button", "", "Show more (" + grouped(groups.length - from - GROUPS_AT_ONCE) + " left)");
      more.id = "more-duplicates";
      more.type = "button";
      more.addEventListener("click", function () { drawDuplicates(from + GROUPS_AT_ONCE); });
      dupes.appendChild(more);
    }
  }

  drawHeading();
  drawList();
  drawDuplicates(0);
  diskcatDrawPictures(document.getElementById("glance-pictures"), data.glance, disks.length);
  fromAddress();
  timings.ready = performance.now() - started;
})();
)JS";

}  // namespace diskcat::report
