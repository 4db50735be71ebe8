#pragma once
// The program's argument as the cataloguer sees it.

#include <string>
#include <string_view>
#include <vector>

namespace diskcat {

// Leading blanks removed, cut at the first CR or NUL, a-z turned into A-Z, at most 126 characters.
std::string MakeCommandTail(std::string_view raw);

// The raw tail from the program's arguments, joined by single blanks.
std::string JoinArguments(const std::vector<std::string>& arguments);

}  // namespace diskcat
