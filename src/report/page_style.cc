// The report page's look. Trees and the diskette list are grids of fixed columns, so that sizes,
// dates and bars line up however deep a name sits or however long it is.

#include "report/page_assets.h"

namespace diskcat::report {

const char kPageStyle[] = R"(<style>
:root { --ink: #1f2933; --soft: #5f6b76; --line: #d9dee3; --paper: #f6f7f9; --used: #3d6fb6; --free: #cfe3cf;
        --bad: #b3261e; --mark: #fff3b0; --indent: 1.5em; }
body { font-family: system-ui, sans-serif; margin: 0; color: var(--ink); background: var(--paper); }
main { max-width: 72em; margin: 0 auto; padding: 1.2em 1.5em 3em; }
h1 { font-size: 1.6em; margin: 0 0 .2em; }
h2 { font-size: 1.15em; margin: 0 0 .6em; }
section { background: #fff; border: 1px solid var(--line); border-radius: 6px; padding: 1em 1.2em; margin: 1em 0; }
#totals { font-size: 1.05em; margin: .2em 0; }
#catalogues { color: var(--soft); margin: 0; }
.mono, .row, #hits td, .place, .volume { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
input[type=search] { font: inherit; font-family: ui-monospace, monospace; width: 28em; max-width: 100%; padding: .35em .5em;
                     border: 1px solid #aab4be; border-radius: 4px; }
#hit-count, .pager { margin: .5em 0; color: var(--soft); }
table { border-collapse: collapse; }
#hits td { padding: .15em .9em .15em 0; white-space: pre; }
#hits tr:hover { background: #eef3fa; }
#hits td.size, .size, .number { text-align: right; }
a { color: #1a56a6; }
.note { color: #889; font-style: italic; }
.long { color: #2a5a2a; }
.when, .catalogue-name, .type { color: var(--soft); }
.damaged { color: var(--bad); font-weight: 600; }
button { font: inherit; }

/* The diskette list: one grid for the heading and every row. */
.columns { display: grid; grid-template-columns: minmax(12em, 2fr) 6.5em 9em 9em 6.5em 13em; gap: 0 .8em; align-items: center; }
#diskette-heading { padding: .2em .4em .2em 1.6em; border-bottom: 2px solid var(--line); }
#diskette-heading button { border: 0; background: none; padding: .2em 0; cursor: pointer; color: var(--ink); font-weight: 600; text-align: left; }
#diskette-heading button.number { text-align: right; }
#diskette-heading button[aria-sort=ascending]::after { content: " \25B2"; font-size: .75em; }
#diskette-heading button[aria-sort=descending]::after { content: " \25BC"; font-size: .75em; }
.tools { display: flex; flex-wrap: wrap; gap: .6em 1.2em; align-items: center; margin-bottom: .6em; }
details.diskette { border-bottom: 1px solid #eceff2; }
details.diskette > summary { list-style: none; cursor: pointer; padding: .3em .4em .3em 1.6em; position: relative; }
details.diskette > summary::-webkit-details-marker { display: none; }
details.diskette > summary::before { content: "\25B8"; position: absolute; left: .4em; color: var(--soft); }
details.diskette[open] > summary::before { content: "\25BE"; }
details.diskette > summary:hover { background: #f2f6fb; }
details.diskette[open] > summary { background: #eef3fa; }
.volume { font-weight: 600; overflow: hidden; text-overflow: ellipsis; white-space: pre; }
.figure { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
.bar { display: block; height: .9em; background: var(--free); border: 1px solid #8a949e; border-radius: 2px; overflow: hidden; }
.bar.unknown { background: repeating-linear-gradient(45deg, #e4e7ea 0 4px, #f4f5f6 4px 8px); }
.bar > span { display: block; height: 100%; background: var(--used); }
.about { margin: .4em 0 .4em 1.6em; display: grid; grid-template-columns: max-content 1fr; gap: .1em 1em; }
.about dt { color: var(--soft); }
.about dd { margin: 0; font-family: ui-monospace, monospace; white-space: pre-wrap; word-break: break-all; }

/* Trees: every row one grid, the name indented inside its own column by its depth. */
ul.tree { list-style: none; padding: 0; margin: 0; }
.diskette > ul.tree { margin: .2em 0 .6em 1.6em; border-left: 1px solid var(--line); }
.row { display: grid; grid-template-columns: minmax(20em, 28em) 8em 10.5em minmax(8em, 1fr); gap: 0 1em; padding: .08em .4em;
       white-space: pre; }
/* An index's rows give the type the room a short name leaves: libmagic's words run long, and wrap
   in their column rather than being cut. */
.row.typed { grid-template-columns: minmax(16em, 24em) 8em 10.5em minmax(6em, 1fr) minmax(12em, 2fr); }
.row > span { overflow: hidden; text-overflow: ellipsis; }
.row > .type { white-space: normal; overflow-wrap: anywhere; }
.row .name { padding-left: calc(var(--depth, 0) * var(--indent) + 1.2em); position: relative;
             background: repeating-linear-gradient(to right, transparent 0 .45em, var(--line) .45em calc(.45em + 1px), transparent calc(.45em + 1px) var(--indent))
                         no-repeat 0 0 / calc(var(--depth, 0) * var(--indent)) 100%; }
details.dir > summary { list-style: none; cursor: pointer; }
details.dir > summary::-webkit-details-marker { display: none; }
details.dir > summary .name::before { content: "\25B8"; position: absolute; left: calc(var(--depth, 0) * var(--indent)); color: var(--soft); }
details.dir[open] > summary .name::before { content: "\25BE"; }
details.dir > summary .name { font-weight: 600; }
/* The hashes line: its margin in the row's own em, so that it starts where the name does. */
.hashes { display: flex; flex-wrap: wrap; gap: 0 1.3em; margin: 0 .4em .25em calc(var(--depth, 0) * var(--indent) + 1.6em);
          color: var(--soft); font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.hash { font-size: .8em; overflow-wrap: anywhere; }
.hash-kind { color: var(--ink); }
.row:hover { background: #f2f6fb; }
li.here > .row, li.here > details > summary.row { background: var(--mark); outline: 1px solid #e0c341; }
.tree .note { padding-left: calc(var(--depth, 0) * var(--indent) + 1.6em); }

/* Pictures. */
#glance-pictures { display: grid; grid-template-columns: repeat(auto-fit, minmax(22em, 1fr)); gap: 1em 1.5em; }
figure.picture { margin: 0; }
figure.picture figcaption { font-weight: 600; margin-bottom: .3em; }
figure.picture svg { width: 100%; height: auto; max-width: 30em; }
svg .column, svg .bar-row { fill: var(--used); }
svg .bad { fill: var(--bad); }
svg .good { fill: #5b9b5b; }
svg .unknown { fill: #aab4be; }
svg text { font: 11px system-ui, sans-serif; fill: var(--ink); }
svg text.axis { fill: var(--soft); }
svg .baseline { stroke: #8a949e; stroke-width: 1; }
.picture .note { margin: .2em 0 0; font-size: .9em; }
</style>
</head>
)";

}  // namespace diskcat::report
