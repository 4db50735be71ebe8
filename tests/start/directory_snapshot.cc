/*
 * Turns a directory tree into text, so that two renderings taken before and after a run can be
 * compared as strings. DirectorySnapshot walks the sorted top names, and Describe appends each
 * entry to one shared string and calls itself for subdirectories, prefixing their names.
 */
#include "directory_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "support/temp_directory.h"

namespace diskcat::testing {
namespace {

std::string Bytes(const std::string& path) {
  // O_NONBLOCK: a FIFO in the directory is described, never waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A marker instead of a failure: a file that cannot be opened still gets its mode and owner
  // compared.
  if (fd < 0) return "<unreadable>";
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

void Describe(const std::string& path, const std::string& shown, std::string& out) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    out += shown + " <gone>\n";
    return;
  }
  out += shown + " mode " + std::to_string(info.st_mode) + " owner " + std::to_string(info.st_uid);
  if (S_ISREG(info.st_mode)) out += " bytes [" + Bytes(path) + "]";
  // lstat does not follow links, so a broken link is described too, by its target's text.
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    out += " -> " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  out += "\n";
  if (S_ISDIR(info.st_mode)) {
    for (const std::string& name : SortedNames(path)) Describe(path + "/" + name, shown + "/" + name, out);
  }
}

}  // namespace

std::string DirectorySnapshot(const std::string& directory) {
  std::string out;
  for (const std::string& name : SortedNames(directory)) Describe(directory + "/" + name, name, out);
  return out;
}

}  // namespace diskcat::testing
