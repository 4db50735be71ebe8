#include "merge/master_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "posix/copy_contents.h"
#include "posix/directory_sync.h"
#include "posix/unique_fd.h"

namespace diskcat::merge {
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

std::string BackupName(const std::string& target, int number) {
  return target + ".bak" + (number == 1 ? "" : "." + std::to_string(number));
}

// Renames `file` to the first free backup name; returns that name.
std::string RenameToFirstFreeBackup(const std::string& file, const std::string& target) {
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::string name = BackupName(target, number);
    const int err = posix::RenameWithoutReplacing(file, name).code();
    if (err == 0) return name;
    if (err != EEXIST) Fail(err);
  }
  Fail(EEXIST);
}

// The swap of names that keeps the old master's file as the backup needs one file with no other
// name, and a file system that can swap names.
bool MayKeepOldFile(const struct stat& existing) { return existing.st_nlink == 1; }

mode_t ModeFor(const std::optional<struct stat>& existing) {
  if (existing) return existing->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void MasterReplacement::KeepOwner(const struct stat& existing) {
  // The new master is the old one's successor: same owner where allowed. Only root may give a
  // file away (EPERM): the merging user's file keeps the group where it may, but never a
  // set-user or set-group bit meant for someone else.
  if (::fchown(replace_.fd(), existing.st_uid, existing.st_gid) == 0) return;
  if (errno != EPERM) Fail(errno);
  mode_t mode = existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID);
  if (::fchown(replace_.fd(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
    if (errno != EPERM) Fail(errno);
    mode &= ~static_cast<mode_t>(S_ISGID);
  }
  if (::fchmod(replace_.fd(), mode) != 0) Fail(errno);
}

MasterReplacement::MasterReplacement(const std::string& master, const std::optional<struct stat>& existing)
    : target_(ResolvedTarget(master)), existing_(existing) {
  if (const int err = replace_.Begin(target_, ModeFor(existing)).code()) Fail(err);
  if (existing) KeepOwner(*existing);
  // Locked like the old master, so that a merge that opens the new one right after the swap
  // waits until this one has named its backup.
  if (::flock(replace_.fd(), LOCK_EX | LOCK_NB) != 0) Fail(errno);
}

std::string MasterReplacement::Commit() {
  if (!existing_) {
    // A master that appeared meanwhile is not overwritten.
    if (const int err = replace_.CommitNew(target_).code()) Fail(err);
    return "";
  }
  if (MayKeepOldFile(*existing_)) {
    const int err = replace_.CommitByExchange().code();
    if (err == 0) return NameSwappedBackup();
    if (err != EINVAL) Fail(err);
  }
  const std::string backup = KeepBackup();
  if (const int err = replace_.Commit().code()) {
    ::unlink(backup.c_str());  // only a copy of the unchanged master
    Fail(err);
  }
  return backup;
}

std::string MasterReplacement::NameSwappedBackup() {
  const std::string& swapped = replace_.temporary();
  const std::string directory = posix::DirectoryOf(target_);
  try {
    // The swap reaches the disk before the naming, so that a power cut leaves one or the other.
    if (const int err = posix::SyncDirectory(directory).code()) Fail(err);
    const std::string backup = RenameToFirstFreeBackup(swapped, target_);
    if (const int err = posix::SyncDirectory(directory).code()) Fail(err);
    return backup;
  } catch (const std::system_error&) {
    // No backup, no new master: the old one goes back under its name, the new one goes.
    if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(swapped.c_str());
    }
    throw;
  }
}

// A whole copy under the first free name: it appears complete or not at all.
std::string MasterReplacement::KeepBackup() {
  const posix::UniqueFd master(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!master) Fail(errno);
  posix::AtomicReplace copy;
  if (const int err = copy.Begin(target_, ModeFor(existing_)).code()) Fail(err);
  (void)::fchown(copy.fd(), existing_->st_uid, existing_->st_gid);
  if (const int err = posix::CopyContents(master.get(), copy.fd()).code()) Fail(err);
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::string name = BackupName(target_, number);
    const int err = copy.CommitNew(name).code();
    if (err == 0) return name;
    if (err != EEXIST) Fail(err);
  }
  Fail(EEXIST);
}

std::string KeepOldMasterLeftBehind(const std::string& master, const struct stat& status) {
  const std::string target = ResolvedTarget(master);
  // Swapped out, the old master kept the name its successor had: the successor's inode number.
  const std::string left = posix::ReplaceTemporaryName(target, status.st_ino);
  struct stat info;
  if (::lstat(left.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino == status.st_ino) return "";
  const std::string backup = RenameToFirstFreeBackup(left, target);
  if (const int err = posix::SyncDirectory(posix::DirectoryOf(target)).code()) Fail(err);
  return backup;
}

}  // namespace diskcat::merge
