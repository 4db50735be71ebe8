#include "report/page_assets.h"

namespace diskcat::report {

const char kPageHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="icon" href="data:,">
<title>Diskette collection</title>
)";

const char kPageStyle[] = R"(<style>
body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin: 0 0 .3em; }
h2 { font-size: 1.2em; margin: 1.2em 0 .4em; }
.mono, .tree, #hits td, .place { font-family: ui-monospace, monospace; }
#search { font: inherit; font-family: ui-monospace, monospace; width: 28em; max-width: 100%; padding: .3em; }
#hit-count { margin: .4em 0; color: #555; }
table { border-collapse: collapse; }
#hits td { padding: .1em .8em .1em 0; white-space: pre; }
#hits td.size, .size { text-align: right; }
details.diskette { margin: .2em 0; }
details.diskette > summary { cursor: pointer; }
.volume { font-weight: bold; font-family: ui-monospace, monospace; }
.figures { color: #555; margin-left: .6em; }
.bar { display: inline-block; width: 10em; height: .8em; background: #cfe8cf; border: 1px solid #888; vertical-align: middle; margin-left: .6em; }
.bar > span { display: block; height: 100%; background: #3d6fb6; }
ul.tree { list-style: none; padding-left: 1.4em; margin: .1em 0; }
ul.tree li { white-space: pre; }
.long { color: #2a5a2a; }
.when, .catalogue-name { color: #666; }
.note { color: #888; font-style: italic; margin: 0 0 0 1.4em; }
</style>
</head>
)";

const char kPageBodyStart[] = R"(<body>
<h1>Diskette collection</h1>
)";

const char kPageBodyMiddle[] = R"(<section id="find">
<h2>Search</h2>
<input id="search" type="search" autocomplete="off" spellcheck="false" placeholder="*.TXT, SRC\LIB\*, long name*" aria-label="DOS wildcard">
<div id="hit-count"></div>
<table id="hits"><tbody></tbody></table>
</section>
<section id="diskettes">
<h2>Diskettes</h2>
<div id="diskette-list"></div>
</section>
<section id="duplicates">
<h2>Duplicates</h2>
<div id="duplicate-list"></div>
</section>
<noscript><p>The diskettes, their trees and the search need JavaScript.</p></noscript>
)";

const char kPageScript[] = R"JS((function () {
  "use strict";
  var started = performance.now();
  var data = JSON.parse(document.getElementById("collection-data").textContent);
  var disks = data.diskettes, catalogues = data.catalogues, several = catalogues.length > 1;
  var MOST_SHOWN = 1000;
  var timings = { ready: 0, searches: [] };
  window.diskcatTimings = timings;

  // Letters a to z match their capitals, as DOS compares names; nothing else changes.
  function upper(text) { return text.replace(/[a-z]/g, function (c) { return c.toUpperCase(); }); }
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }
  function make(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  disks.forEach(function (d) {
    d.parts = d.p.map(function (path) { return path === "" ? [] : upper(path).split("\\"); });
    d.names = d.e.map(function (e) { return upper(e[1]); });
    d.longs = d.e.map(function (e) { return upper(e[2]); });
  });

  // `*` any run of characters, `?` any one; going back only to the last star.
  function glob(pattern, name) {
    var p = 0, n = 0, star = -1, resume = 0;
    while (n < name.length) {
      if (p < pattern.length && pattern[p] === "*") { star = p++; resume = n; }
      else if (p < pattern.length && (pattern[p] === "?" || pattern[p] === name[n])) { p++; n++; }
      else if (star >= 0) { p = star + 1; n = ++resume; }
      else return false;
    }
    while (p < pattern.length && pattern[p] === "*") p++;
    return p === pattern.length;
  }
  function wildcard(text) { var u = upper(text); return { text: u, all: /^\**$/.test(u) }; }
  // A name without a dot also matches as if it ended in one: *.* and README. find README.
  function matches(w, name) {
    return w.all || glob(w.text, name) || (name.indexOf(".") < 0 && glob(w.text, name + "."));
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
  function directoryWanted(query, parts) {
    if (!query.dirs) return true;
    if (parts.length !== query.dirs.length) return false;
    for (var k = 0; k < parts.length; k++) if (!matches(query.dirs[k], parts[k])) return false;
    return true;
  }
  function search(text) {
    var query = compile(text), hits = [];
    for (var di = 0; di < disks.length; di++) {
      var d = disks[di], wanted = d.parts.map(function (parts) { return directoryWanted(query, parts); });
      for (var k = 0; k < d.e.length; k++) {
        if (!wanted[d.e[k][0]]) continue;
        if (matches(query.name, d.names[k]) || (d.longs[k] !== "" && matches(query.name, d.longs[k]))) hits.push([di, k]);
      }
    }
    return hits;
  }

  function pathOf(d, e) { var dir = d.p[e[0]]; return dir === "" ? e[1] : dir + "\\" + e[1]; }
  function sizeText(e) { return e[3] < 0 ? "<DIR>" : grouped(e[3]); }
  function volumeText(d) { return (several ? catalogues[d.c] + ": " : "") + "[" + d.v + "]"; }

  var box = document.getElementById("search");
  var hitRows = document.querySelector("#hits tbody"), hitCount = document.getElementById("hit-count");
  function show(text) {
    var begun = performance.now();
    hitRows.textContent = "";
    if (text === "") { hitCount.textContent = ""; return; }
    var hits = search(text), rows = document.createDocumentFragment();
    hits.slice(0, MOST_SHOWN).forEach(function (hit) {
      var d = disks[hit[0]], e = d.e[hit[1]], row = make("tr", "hit");
      row.appendChild(make("td", "volume", volumeText(d)));
      row.appendChild(make("td", "path", pathOf(d, e)));
      row.appendChild(make("td", "long", e[2]));
      row.appendChild(make("td", "size", sizeText(e)));
      row.appendChild(make("td", "when", e[4]));
      rows.appendChild(row);
    });
    hitRows.appendChild(rows);
    hitCount.textContent = hits.length === 0 ? "No entry matches." :
      hits.length > MOST_SHOWN ? "The first " + grouped(MOST_SHOWN) + " of " + grouped(hits.length) + " entries found" :
      grouped(hits.length) + (hits.length === 1 ? " entry found" : " entries found");
    timings.searches.push(performance.now() - begun);
  }
  function fromAddress() {
    var found = /^#search=(.*)$/.exec(location.hash);
    if (!found) return;
    var text;
    try { text = decodeURIComponent(found[1]); } catch (err) { text = found[1]; }
    box.value = text;
    show(text);
  }
  box.addEventListener("input", function () {
    show(box.value);
    try { history.replaceState(null, "", "#search=" + encodeURIComponent(box.value)); } catch (err) { }
  });
  window.addEventListener("hashchange", fromAddress);

  function entryLine(e) {
    var line = make("span", "entry");
    line.appendChild(make("span", "name", e[1]));
    if (e[2] !== "") { line.appendChild(document.createTextNode("  ")); line.appendChild(make("span", "long", e[2])); }
    line.appendChild(document.createTextNode("  "));
    line.appendChild(make("span", "size", sizeText(e)));
    line.appendChild(document.createTextNode("  "));
    line.appendChild(make("span", "when", e[4]));
    return line;
  }
  // Each directory's entries under it; a directory whose listing the catalogue lacks (a listing
  // of the root only) says so.
  function tree(d) {
    var children = d.p.map(function () { return []; }), index = Object.create(null);
    d.e.forEach(function (e, k) { children[e[0]].push(k); });
    d.p.forEach(function (path, k) { index[upper(path)] = k; });
    function list(dir) {
      var ul = make("ul", "tree");
      children[dir].forEach(function (k) {
        var e = d.e[k], item = make("li");
        if (e[3] >= 0) {
          item.appendChild(entryLine(e));
        } else {
          var own = index[upper(d.p[dir] === "" ? e[1] : d.p[dir] + "\\" + e[1])];
          var folder = make("details", "dir"), head = make("summary");
          head.appendChild(entryLine(e));
          folder.appendChild(head);
          folder.appendChild(own !== undefined && own !== dir ? list(own) : make("p", "note", "not catalogued"));
          item.appendChild(folder);
        }
        ul.appendChild(item);
      });
      if (children[dir].length === 0) ul.appendChild(make("li", "note", "no files"));
      return ul;
    }
    return list(0);
  }
  function bar(d) {
    var outer = make("span", "bar"), used = make("span");
    var whole = d.free === null ? d.bytes : d.bytes + d.free;
    used.style.width = (whole > 0 ? Math.min(100, 100 * d.bytes / whole) : 0).toFixed(1) + "%";
    outer.title = grouped(d.bytes) + " bytes used, " + (d.free === null ? "free space not listed" : grouped(d.free) + " bytes free");
    outer.appendChild(used);
    return outer;
  }
  var list = document.createDocumentFragment();
  disks.forEach(function (d, di) {
    var item = make("details", "diskette"), head = make("summary");
    item.id = "diskette-" + di;
    head.appendChild(make("span", "volume", volumeText(d)));
    head.appendChild(make("span", "figures", grouped(d.files) + " files, " + grouped(d.dirs) + " directories, " +
      grouped(d.bytes) + " bytes, " + (d.free === null ? "free space not listed" : grouped(d.free) + " bytes free")));
    head.appendChild(bar(d));
    item.appendChild(head);
    item.addEventListener("toggle", function () {
      if (item.open && item.childNodes.length === 1) item.appendChild(tree(d));
    });
    list.appendChild(item);
  });
  document.getElementById("diskette-list").appendChild(list);

  var dupes = document.getElementById("duplicate-list");
  if (data.duplicates.length === 0) dupes.appendChild(make("p", "note", "No file is on more than one diskette."));
  data.duplicates.forEach(function (group) {
    var first = disks[group[0][0]].e[group[0][1]], item = make("details", "duplicate"), head = make("summary");
    head.appendChild(make("span", "name mono", first[1]));
    head.appendChild(make("span", "figures", grouped(first[3]) + " bytes, " + first[4] + ", on " + group.length + " places"));
    item.appendChild(head);
    var places = make("ul", "tree");
    group.forEach(function (place) {
      var d = disks[place[0]], e = d.e[place[1]];
      places.appendChild(make("li", "place", volumeText(d) + " " + pathOf(d, e) + (e[2] !== "" ? "  " + e[2] : "")));
    });
    item.appendChild(places);
    dupes.appendChild(item);
  });

  fromAddress();
  timings.ready = performance.now() - started;
})();
)JS";

}  // namespace diskcat::report
