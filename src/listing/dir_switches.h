#pragma once
// The switches of `dir`: /S lists the whole tree, /A every entry (hidden and system ones too).
// DIRCMD holds the default switches, which those on the command line override (/-S and /-A turn a
// default off).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::listing {

struct DirArguments {
  std::vector<std::string> operands;     // what is not a switch: the drive
  bool whole_tree = false;               // /S in effect
  bool all_entries = false;              // /A in effect
  std::optional<std::string> bad_switch;  // the first switch on the command line that dir lacks
};

// Splits dir's arguments, where a switch may also follow the drive without a blank ("A:/S"),
// and works out /S and /A from `dircmd` (its other switches ignored) and the command line, the
// last one given winning.
DirArguments ParseDirArguments(const std::vector<std::string>& args, std::string_view dircmd);

}  // namespace diskcat::listing
