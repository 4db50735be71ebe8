#pragma once
// Text put into the report page as markup. Names from catalogues are hostile: each is converted
// from code page 437 to UTF-8 and escaped for where it goes (the page's data through
// text/json_string.h), so that no name can become markup or script.

#include <string>
#include <string_view>

namespace diskcat::report {

// UTF-8 text as HTML text or attribute value: & < > " ' as character references.
void AppendHtmlText(std::string_view utf8, std::string& out);

}  // namespace diskcat::report
