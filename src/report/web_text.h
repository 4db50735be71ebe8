#pragma once
// Text put into the report page. Names from catalogues are hostile: each is converted from code
// page 437 to UTF-8 and escaped for where it goes, so that no name can become markup or script.

#include <string>
#include <string_view>

namespace diskcat::report {

// Code page 437 bytes as UTF-8, every byte its glyph as DOS shows it (control bytes included).
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 text as HTML text or attribute value: & < > " ' as character references.
void AppendHtmlText(std::string_view utf8, std::string& out);
// UTF-8 text as a JSON string that can stand inside a <script> element: besides quotes,
// backslashes and control characters, < > & and U+2028, U+2029 are written as \u escapes, so
// neither "</script>" nor "<!--" can appear in the page's data.
void AppendScriptJsonString(std::string_view utf8, std::string& out);

}  // namespace diskcat::report
