#pragma once
// Text as a JSON string (RFC 8259), valid whatever the bytes: the find's hits, the scan's report and
// the report page's data all write their strings through here.

#include <string>
#include <string_view>

namespace diskcat::text {

// Quotes, backslashes and control characters escaped (\n, \r and \t by name, the others and DEL
// as \u escapes); each byte that is not UTF-8 becomes U+FFFD; every other character stays itself.
void AppendJsonString(std::string_view text, std::string& out);
std::string JsonString(std::string_view text);

// The same for a string inside an HTML <script> element: < > & and U+2028, U+2029 are written
// as \u escapes too, so neither "</script>" nor "<!--" can appear in the page's data.
void AppendScriptJsonString(std::string_view text, std::string& out);

}  // namespace diskcat::text
