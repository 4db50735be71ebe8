#pragma once
// The switches of `dir`: /S lists the whole tree. DIRCMD holds the default switches, which those
// on the command line override (/-S turns a default /S off).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::listing {

struct DirArguments {
  std::vector<std::string> operands;     // what is not a switch: the drive
  bool whole_tree = false;               // /S in effect
  std::optional<std::string> bad_switch;  // the first switch on the command line that dir lacks
};

// Splits dir's arguments, where a switch may also follow the drive without a blank ("A:/S"),
// and works out /S from `dircmd` (its other switches ignored) and the command line, the last
// one given winning.
DirArguments ParseDirArguments(const std::vector<std::string>& args, std::string_view dircmd);

}  // namespace diskcat::listing
