// The page's pictures, drawn as inline SVG from the figures the page carries (report_glance.h):
// nothing is fetched and every label is text, never markup.

#include "report/page_assets.h"

namespace diskcat::report {

// Must be defined before kPageScript runs, which calls it while starting. The JS delimiter is
// needed because the script contains a bracket followed by a quote, which would end a plain raw
// string. Adding 1 to the counts before taking the maximum avoids dividing by zero when all are
// zero. The years must arrive in ascending order, as the first and last bound the loop; gaps
// become empty columns, so 1990 and 1993 give four. Columns get a label every ceil(n / 8): with
// 20, every third. Names go in through textContent, so markup in them stays text.
const char kPictureScript[] = R"JS(function diskcatDrawPictures(place, glance, diskettes) {
  "use strict";
  var SVG = "http://www.w3.org/2000/svg", WIDTH = 400;
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }
  function counted(n, one, many) { return grouped(n) + " " + (n === 1 ? one : many); }
  function node(tag, attributes, text) {
    var made = document.createElementNS(SVG, tag);
    Object.keys(attributes).forEach(function (name) { made.setAttribute(name, attributes[name]); });
    if (text !== undefined) made.textContent = text;
    return made;
  }
  function canvas(height, label) {
    return node("svg", { viewBox: "0 0 " + WIDTH + " " + height, width: WIDTH, height: height, role: "img", "aria-label": label });
  }
  function shortened(text, most) { return text.length > most ? text.slice(0, most - 1) + "\u2026" : text; }
  // Upright columns, one a label; a label under every few columns so that they never overlap.
  function columns(labels, counts, says, label) {
    var height = 170, top = 16, bottom = 22, most = Math.max.apply(null, counts.concat([1]));
    var svg = canvas(height, label), slot = WIDTH / Math.max(1, labels.length), every = Math.ceil(labels.length / 8);
    svg.appendChild(node("line", { x1: 0, y1: height - bottom, x2: WIDTH, y2: height - bottom, "class": "baseline" }));
    svg.appendChild(node("text", { x: 2, y: 11, "class": "axis" }, grouped(most)));
    counts.forEach(function (count, k) {
      var tall = (height - top - bottom) * count / most;
      var column = node("rect", { x: (k * slot + slot * 0.12).toFixed(1), y: (height - bottom - tall).toFixed(1),
                                  width: (slot * 0.76).toFixed(1), height: tall.toFixed(1), "class": "column" });
      column.appendChild(node("title", {}, says(labels[k], count)));
      svg.appendChild(column);
      if (k % every === 0) {
        svg.appendChild(node("text", { x: (k * slot + slot / 2).toFixed(1), y: height - 7, "text-anchor": "middle", "class": "axis" },
                             labels[k]));
      }
    });
    return svg;
  }
  // Lying bars, a label on the left and the count after each bar.
  function rows(labels, counts, classes, says, label) {
    var line = 20, left = 150, most = Math.max.apply(null, counts.concat([1])), svg = canvas(line * labels.length + 4, label);
    labels.forEach(function (text, k) {
      var y = k * line + 2, long = (WIDTH - left - 60) * counts[k] / most;
      var name = node("text", { x: left - 6, y: y + 14, "text-anchor": "end" }, shortened(text, 24));
      name.appendChild(node("title", {}, text));
      svg.appendChild(name);
      var bar = node("rect", { x: left, y: y + 3, width: Math.max(1, long).toFixed(1), height: line - 6, "class": classes[k] });
      bar.appendChild(node("title", {}, says(text, counts[k])));
      svg.appendChild(bar);
      svg.appendChild(node("text", { x: (left + long + 5).toFixed(1), y: y + 14, "class": "axis" }, grouped(counts[k])));
    });
    return svg;
  }
  function picture(id, caption, drawing, note) {
    var figure = document.createElement("figure"), title = document.createElement("figcaption");
    figure.className = "picture";
    figure.id = id;
    title.textContent = caption;
    figure.appendChild(title);
    if (drawing) figure.appendChild(drawing);
    if (note) { var p = document.createElement("p"); p.className = "note"; p.textContent = note; figure.appendChild(p); }
    place.appendChild(figure);
  }

  var years = [], yearCounts = [];
  if (glance.years.length > 0) {
    var byYear = Object.create(null);
    glance.years.forEach(function (pair) { byYear[pair[0]] = pair[1]; });
    for (var year = glance.years[0][0]; year <= glance.years[glance.years.length - 1][0]; year++) {
      years.push(String(year));
      yearCounts.push(byYear[year] || 0);
    }
  }
  picture("picture-years", "Files by year of their date",
          years.length ? columns(years, yearCounts, function (y, n) { return counted(n, "file", "files") + " of " + y; }, "Files by year") : null,
          years.length ? null : "No files.");

  var kinds = glance.kinds.map(function (pair) { return pair[0] === "" && !glance.kindsAreTypes ? "(no extension)" : pair[0]; });
  picture("picture-kinds", glance.kindsAreTypes ? "Most common file types" : "Most common extensions",
          kinds.length ? rows(kinds, glance.kinds.map(function (pair) { return pair[1]; }), kinds.map(function () { return "bar-row"; }),
                              function (k, n) { return counted(n, "file", "files") + ": " + k; }, "Most common kinds of file") : null,
          kinds.length ? null : "No files.");

  var tenths = glance.tenths.map(function (n, k) { return k * 10 + "\u2013" + (k + 1) * 10 + "%"; });
  picture("picture-fullness", "How full the diskettes are",
          columns(tenths, glance.tenths, function (t, n) { return counted(n, "diskette", "diskettes") + " " + t + " full"; }, "How full"),
          glance.fullnessUnknown ? counted(glance.fullnessUnknown, "diskette lists", "diskettes list") + " no free space." : null);

  var damage = [["Undamaged", glance.undamaged, "good"], ["Damaged", glance.damaged, "bad"],
                ["Not known (catalogue)", glance.damageUnknown, "unknown"]].filter(function (one) { return one[1] > 0; });
  picture("picture-damage", "Damaged diskettes",
          damage.length ? rows(damage.map(function (one) { return one[0]; }), damage.map(function (one) { return one[1]; }),
                               damage.map(function (one) { return one[2]; }),
                               function (k, n) { return counted(n, "diskette", "diskettes") + ": " + k.toLowerCase(); }, "Damaged diskettes") : null,
          glance.damaged + glance.undamaged === 0 ? "A catalogue does not say what is damaged; an index does." :
          counted(glance.damaged, "diskette", "diskettes") + " of " + grouped(diskettes) + " with damaged files.");
}
)JS";

}  // namespace diskcat::report
