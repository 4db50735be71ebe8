/*
 * Holds the fixed HTML that surrounds the report's generated parts, as three fragments that are
 * valid only when joined in order. Elements opened in one fragment may be closed in a later one.
 * The header must stay included: a const array at namespace scope is otherwise private to its
 * file, and the extern declarations there are what let other files link to these. The texts are
 * raw strings, so quotes and backslashes reach the browser as typed.
 */
#include "report/page_assets.h"

namespace diskcat::report {

// The policy refuses everything except inline style, inline script and data: images, so anything
// added to the page has to be embedded in it. The empty data: icon keeps browsers from asking for
// a favicon. The head element is not closed here, which leaves room for a style element after it;
// the parser ends the head when it meets the body tag.
const char kPageHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="icon" href="data:,">
<title>Diskette collection</title>
)";

// Opens the main element, which kPageBodyMiddle closes, so whatever is placed between the two
// lands inside it under the title.
const char kPageBodyStart[] = R"(<body>
<main>
<h1>Diskette collection</h1>
)";

// The ids are the contract with kPageScript, which looks them up as it starts: a renamed one gives
// null and stops the script at its first use. The lists stay empty until the script fills them,
// hence the noscript line. The damaged-choice label starts hidden and is shown only when at least
// one diskette's damage is known.
const char kPageBodyMiddle[] = R"(<section id="find">
<h2>Search</h2>
<input id="search" type="search" autocomplete="off" spellcheck="false" placeholder="*.TXT, SRC\LIB\*, long name*" aria-label="DOS wildcard">
<div id="hit-count"></div>
<table id="hits"><tbody></tbody></table>
</section>
<section id="glance">
<h2>At a glance</h2>
<div id="glance-pictures"></div>
</section>
<section id="diskettes">
<h2>Diskettes</h2>
<div class="tools">
<input id="diskette-filter" type="search" autocomplete="off" spellcheck="false" placeholder="filter by name: GAME*, DISK0?" aria-label="Show the diskettes whose name matches">
<label id="damaged-choice" hidden><input id="damaged-only" type="checkbox"> only damaged diskettes</label>
<button id="catalogue-order" type="button">As catalogued</button>
</div>
<div id="diskette-heading" class="columns"></div>
<div id="diskette-list"></div>
<div id="diskette-pager" class="pager"></div>
</section>
<section id="duplicates">
<h2>Duplicates</h2>
<div id="duplicate-list"></div>
</section>
<noscript><p>The diskettes, their trees, the pictures and the search need JavaScript.</p></noscript>
</main>
)";
}  // namespace diskcat::report
