#include "listing/dir_switches.h"

#include "dos/dos_path.h"

namespace diskcat::listing {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The switches of a word, each without its '/': "/S/-P" -> {"S", "-P"}; the text before the first
// '/' goes to `operand`.
std::vector<std::string> SplitSwitches(std::string_view word, std::string& operand) {
  std::vector<std::string> switches;
  std::size_t slash = word.find('/');
  // "A:/" names the root of drive A:, not a switch.
  if (slash != std::string_view::npos && slash + 1 == word.size()) slash = std::string_view::npos;
  operand = std::string(word.substr(0, slash));
  while (slash != std::string_view::npos) {
    const std::size_t next = word.find('/', slash + 1);
    switches.emplace_back(word.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1));
    slash = next;
  }
  return switches;
}

// Applies one switch; false when it is not one that dir knows.
bool Apply(const std::string& name, DirArguments& parsed) {
  if (dos::EqualIgnoringAsciiCase(name, "s")) return parsed.whole_tree = true, true;
  if (dos::EqualIgnoringAsciiCase(name, "-s")) return parsed.whole_tree = false, true;
  if (dos::EqualIgnoringAsciiCase(name, "a")) return parsed.all_entries = true, true;
  if (dos::EqualIgnoringAsciiCase(name, "-a")) return parsed.all_entries = false, true;
  return false;
}

}  // namespace

DirArguments ParseDirArguments(const std::vector<std::string>& args, std::string_view dircmd) {
  DirArguments parsed;
  std::size_t at = 0;
  while (at < dircmd.size()) {
    while (at < dircmd.size() && IsBlank(dircmd[at])) ++at;
    std::size_t end = at;
    while (end < dircmd.size() && !IsBlank(dircmd[end])) ++end;
    std::string ignored;
    for (const std::string& name : SplitSwitches(dircmd.substr(at, end - at), ignored)) Apply(name, parsed);
    at = end;
  }
  for (const std::string& arg : args) {
    std::string operand;
    for (const std::string& name : SplitSwitches(arg, operand)) {
      if (!Apply(name, parsed) && !parsed.bad_switch) parsed.bad_switch = "/" + name;
    }
    if (!operand.empty()) parsed.operands.push_back(operand);
  }
  return parsed;
}

}  // namespace diskcat::listing
