#pragma once
// A field of a CSV record (RFC 4180).

#include <string>
#include <string_view>

namespace diskcat::text {

// `field` as it stands, or quoted with its quotes doubled when it holds a comma, a quote or a line end.
void AppendCsvField(std::string_view field, std::string& out);

}  // namespace diskcat::text
