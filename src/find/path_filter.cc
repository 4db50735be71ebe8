/*
 * Turns typed path patterns into lists of parts and tests directories against them.
 * SplitPathPattern and PathParts bring slashes and drive to one form before cutting at
 * backslashes. PathFilter makes wildcards of the parts once; Keeps then cuts each directory it is
 * given and compares part by part.
 */
#include "find/path_filter.h"

namespace diskcat::find {
namespace {

// An empty path gives no parts, not one empty part, so the root has depth 0.
std::vector<std::string> SplitAtBackslashes(std::string_view path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  for (;;) {
    const std::size_t at = path.find('\\');
    parts.emplace_back(path.substr(0, at));
    if (at == std::string_view::npos) return parts;
    path.remove_prefix(at + 1);
  }
}

std::string Backslashed(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  // Only drive A is dropped: "B:\X" keeps "B:" as its first part.
  if (text.size() >= 2 && text[1] == ':' && (text[0] == 'A' || text[0] == 'a')) text.erase(0, 2);
  return text;
}

std::vector<DosWildcard> Wildcards(const std::vector<std::string>& parts) {
  return std::vector<DosWildcard>(parts.begin(), parts.end());
}

// Whether the first parts of `path` match `patterns`, one for one.
bool StartsWith(const std::vector<std::string>& path, const std::vector<DosWildcard>& patterns) {
  if (path.size() < patterns.size()) return false;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    if (!patterns[k].Matches(path[k])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> PathParts(std::string_view path) {
  std::string text = Backslashed(path);
  while (!text.empty() && text.front() == '\\') text.erase(0, 1);
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return SplitAtBackslashes(text);
}

SplitPattern SplitPathPattern(std::string_view pattern) {
  std::string text = Backslashed(pattern);
  SplitPattern split;
  const std::size_t last = text.rfind('\\');
  if (last == std::string::npos) {
    split.name = text;
    return split;
  }
  split.name = text.substr(last + 1);
  if (split.name.empty()) split.name = "*";
  std::string_view directories = std::string_view(text).substr(0, last);
  if (!directories.empty() && directories.front() == '\\') directories.remove_prefix(1);
  // For "\README" `last` is 0, so the list is set but empty, which Keeps tells apart from no list.
  split.directories = SplitAtBackslashes(directories);
  return split;
}

PathFilter::PathFilter(const std::optional<std::vector<std::string>>& directories,
                       const std::optional<std::string>& under) {
  if (directories) directories_ = Wildcards(*directories);
  if (under) under_ = Wildcards(PathParts(*under));
}

bool PathFilter::Keeps(std::string_view path) const {
  if (KeepsAll()) return true;
  // The path is cut as it stands: a leading `\` would add an empty first part and shift the
  // others.
  const std::vector<std::string> parts = SplitAtBackslashes(path);
  // Equal counts turn the prefix test into a whole match: directories {SRC} keep "SRC" but not
  // "SRC\LIB".
  if (directories_ && (parts.size() != directories_->size() || !StartsWith(parts, *directories_))) return false;
  // Deeper paths pass here, and an empty `under_` passes every path.
  return StartsWith(parts, under_);
}

}  // namespace diskcat::find
