#pragma once
// The program's argument as the cataloguer sees it.

#include <string>
#include <string_view>

namespace diskcat::cataloguer {

// Leading blanks removed, cut at the first CR or NUL, a-z turned into A-Z, at most 126 characters.
std::string MakeCommandTail(std::string_view raw);

}  // namespace diskcat::cataloguer
