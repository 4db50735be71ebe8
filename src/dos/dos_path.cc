/*
 * Maps a name with either kind of slash to a path on a case-sensitive file system. SplitDosPath
 * cuts the name into components, and ResolveDosPath looks each one up in the path built so far,
 * preferring the exact spelling to one that differs only in case. Nothing is cached, so each call
 * sees the directories as they are at that moment.
 */
#include "dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace diskcat::dos {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  // With lstat a dangling symbolic link still counts as existing, so its exact name wins.
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first entry of `directory`, in byte order, equal to `component` ignoring a-z case.
std::optional<std::string> FindIgnoringCase(const std::string& directory, const std::string& component) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // readdir promises no order; keeping the smallest name makes the choice repeatable: with `Foo`
    // and `FOO` present, `foo` finds `FOO`.
    if (EqualIgnoringAsciiCase(name, component) && (!best || name < *best)) best = name;
  }
  ::closedir(dir);
  return best;
}

std::string Join(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::vector<std::string> SplitDosPath(std::string_view name) {
  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      // Empty pieces are dropped, so `\a//b\` gives `a` and `b`. The leading slash is lost too,
      // hence ResolveDosPath's own test for it.
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(current);
  return components;
}

ResolvedPath ResolveDosPath(std::string_view name) {
  ResolvedPath result;
  const bool absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  std::string path = absolute ? "/" : "";
  const std::vector<std::string> components = SplitDosPath(name);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string candidate = Join(path, components[i]);
    if (!Exists(candidate)) {
      // Without a match the component stays as typed, so the name of a file yet to be made still
      // resolves.
      if (auto match = FindIgnoringCase(path, components[i])) candidate = Join(path, *match);
    }
    // Only noted: the walk goes on, so the caller still gets a full path.
    if (!last && !IsDirectory(candidate)) result.directory_missing = true;
    path = candidate;
  }
  result.path = path.empty() ? "." : path;
  return result;
}

}  // namespace diskcat::dos
