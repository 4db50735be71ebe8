#pragma once
// Text as XML 1.0 may hold it, in an element or a quoted attribute: & < > " ' as references, and
// what XML cannot hold at all (control characters but tab, line feed and carriage return, and
// bytes that are not UTF-8) as U+FFFD.

#include <string>
#include <string_view>

namespace diskcat::text {

void AppendXmlText(std::string_view utf8, std::string& out);

}  // namespace diskcat::text
