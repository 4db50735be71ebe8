#include "merge/master_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "posix/directory_sync.h"
#include "posix/path_parts.h"

namespace diskcat {
namespace {

[[noreturn]] void Fail(int err) { throw std::system_error(err, std::generic_category()); }

// The file a symbolic link names, so that the link stays a link to the new master.
std::string ResolvedTarget(const std::string& master) {
  struct stat info;
  if (::lstat(master.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return master;
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(master.c_str(), resolved.data()) == nullptr) Fail(errno);
  return resolved.data();
}

constexpr int kMostBackups = 9999;
constexpr std::string_view kTemporarySuffix = ".merge-";
constexpr std::size_t kTemporaryLetters = 6;  // the XXXXXX that mkostemp fills in

bool IsTemporaryOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTemporarySuffix.size() + kTemporaryLetters) return false;
  if (!name.starts_with(base) || name.substr(base.size(), kTemporarySuffix.size()) != kTemporarySuffix) return false;
  const std::string_view letters = name.substr(name.size() - kTemporaryLetters);
  return std::all_of(letters.begin(), letters.end(), [](char letter) { return std::isalnum(static_cast<unsigned char>(letter)); });
}

// The temporary files of earlier merges of this master that were killed before their rename.
// Only a merge that holds the master's lock may do this: no other merge is writing one.
void RemoveLeftoverTemporaries(const std::string& directory, std::string_view base) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;  // the temporary file cannot be made there either; that fails
  while (const struct dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    struct stat info;
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace

MasterReplacement::MasterReplacement(const std::string& master, const std::optional<struct stat>& existing)
    : target_(ResolvedTarget(master)), directory_(posix::DirectoryOf(target_)), had_master_(existing.has_value()) {
  RemoveLeftoverTemporaries(directory_, std::string(posix::BaseNameOf(target_)));
  std::string pattern = target_ + std::string(kTemporarySuffix) + std::string(kTemporaryLetters, 'X');
  fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd_) Fail(errno);
  temporary_ = pattern;
  // The new master is the old one's successor: same permissions and, where allowed, owner.
  mode_t mode = 0666;
  if (existing) {
    mode = existing->st_mode & 07777;
    if (::fchown(fd_.get(), existing->st_uid, existing->st_gid) != 0) {
      // Only root may give a file away; the merging user's own file keeps the mode alone.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd_.get(), mode) != 0) Fail(errno);
}

MasterReplacement::~MasterReplacement() {
  if (!committed_) ::unlink(temporary_.c_str());
}

std::string MasterReplacement::Commit() {
  if (::fsync(fd_.get()) != 0) Fail(errno);
  if (const int err = fd_.Close()) Fail(err);
  std::string backup;
  if (had_master_) {
    backup = KeepBackup();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      ::unlink(backup.c_str());  // only a second name of the unchanged master
      Fail(err);
    }
  } else if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    Fail(errno);  // a master that appeared meanwhile is not overwritten
  }
  committed_ = true;
  if (const int err = posix::SyncDirectory(directory_)) Fail(err);
  return backup;
}

// A hard link: it appears whole or not at all, and never replaces an existing file.
std::string MasterReplacement::KeepBackup() {
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::string name = target_ + ".bak" + (number == 1 ? "" : "." + std::to_string(number));
    if (::link(target_.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) Fail(errno);
  }
  Fail(EEXIST);
}

}  // namespace diskcat
