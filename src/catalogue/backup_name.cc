/*
 * Builds the fixed, ordered list of backup names and probes them in that order until one turns out
 * to be free.
 */
#include "catalogue/backup_name.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_path.h"

namespace diskcat::catalogue {

std::vector<std::string> BackupNames() {
  constexpr int kNumberedBackups = 99;
  std::vector<std::string> names{"dirz.bak"};
  for (int number = 1; number <= kNumberedBackups; ++number) {
    names.push_back("dirz.b" + std::string(number < 10 ? "0" : "") + std::to_string(number));
  }
  return names;
}

std::optional<std::string> FirstFreeBackupName() {
  for (const std::string& name : BackupNames()) {
    // lstat: a dangling symbolic link still holds the name.
    struct stat info;
    // Only ENOENT makes a name free; a lookup that fails for another reason, such as EACCES,
    // counts as taken.
    if (::lstat(dos::ResolveDosPath(name).path.c_str(), &info) != 0 && errno == ENOENT) return name;
  }
  return std::nullopt;
}

}  // namespace diskcat::catalogue
