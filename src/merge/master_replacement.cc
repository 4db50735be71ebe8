#include "merge/master_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "posix/copy_contents.h"
#include "posix/directory_sync.h"
#include "posix/failure.h"
#include "posix/unique_fd.h"

namespace diskcat::merge {
namespace {

[[noreturn]] void Fail(posix::Error error) { throw posix::Failure(std::move(error)); }
void Check(posix::Error error) {
  if (!error.ok()) Fail(std::move(error));
}

// The file a symbolic link names, so that the link stays a link to the new master.
std::string ResolvedTarget(const std::string& master) {
  struct stat info;
  if (::lstat(master.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return master;
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(master.c_str(), resolved.data()) == nullptr) Fail(posix::ErrorOf(errno, master));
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
    posix::Error err = posix::RenameWithoutReplacing(file, name);
    if (err.ok()) return name;
    if (err.code() != EEXIST) Fail(std::move(err));
  }
  Fail(posix::ErrorOf(EEXIST, BackupName(target, kMostBackups)));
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
  if (errno != EPERM) Fail(posix::ErrorOf(errno, target_));
  mode_t mode = existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID);
  if (::fchown(replace_.fd(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
    if (errno != EPERM) Fail(posix::ErrorOf(errno, target_));
    mode &= ~static_cast<mode_t>(S_ISGID);
  }
  if (::fchmod(replace_.fd(), mode) != 0) Fail(posix::ErrorOf(errno, target_));
}

MasterReplacement::MasterReplacement(const std::string& master, const std::optional<struct stat>& existing)
    : target_(ResolvedTarget(master)), existing_(existing) {
  Check(replace_.Begin(target_, ModeFor(existing)));
  if (existing) KeepOwner(*existing);
  // Locked like the old master, so that a merge that opens the new one right after the swap
  // waits until this one has named its backup.
  if (::flock(replace_.fd(), LOCK_EX | LOCK_NB) != 0) Fail(posix::ErrorOf(errno, target_));
}

std::string MasterReplacement::Commit() {
  if (!existing_) {
    // A master that appeared meanwhile is not overwritten.
    Check(replace_.CommitNew(target_));
    return "";
  }
  if (MayKeepOldFile(*existing_)) {
    posix::Error err = replace_.CommitByExchange();
    if (err.ok()) return NameSwappedBackup();
    if (err.code() != EINVAL) Fail(std::move(err));
  }
  const std::string backup = KeepBackup();
  if (posix::Error err = replace_.Commit(); !err.ok()) {
    ::unlink(backup.c_str());  // only a copy of the unchanged master
    Fail(std::move(err));
  }
  return backup;
}

std::string MasterReplacement::NameSwappedBackup() {
  const std::string& swapped = replace_.temporary();
  const std::string directory = posix::DirectoryOf(target_);
  try {
    // The swap reaches the disk before the naming, so that a power cut leaves one or the other.
    Check(posix::SyncDirectory(directory));
    const std::string backup = RenameToFirstFreeBackup(swapped, target_);
    Check(posix::SyncDirectory(directory));
    return backup;
  } catch (const posix::Failure&) {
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
  if (!master) Fail(posix::ErrorOf(errno, target_));
  // The copy has no name until it is a backup: its failures are the backup's.
  const std::string first = BackupName(target_, 1);
  posix::AtomicReplace copy;
  if (const posix::Error err = copy.Begin(target_, ModeFor(existing_)); !err.ok()) Fail(err.At(first));
  (void)::fchown(copy.fd(), existing_->st_uid, existing_->st_gid);
  if (const posix::Error err = posix::CopyContents(master.get(), copy.fd()); !err.ok()) Fail(err.At(first));
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::string name = BackupName(target_, number);
    posix::Error err = copy.CommitNew(name);
    if (err.ok()) return name;
    if (err.code() != EEXIST) Fail(std::move(err));
  }
  Fail(posix::ErrorOf(EEXIST, BackupName(target_, kMostBackups)));
}

std::string KeepOldMasterLeftBehind(const std::string& master, const struct stat& status) {
  const std::string target = ResolvedTarget(master);
  // Swapped out, the old master kept the name its successor had: the successor's inode number.
  const std::string left = posix::ReplaceTemporaryName(target, status.st_ino);
  struct stat info;
  if (::lstat(left.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino == status.st_ino) return "";
  const std::string backup = RenameToFirstFreeBackup(left, target);
  Check(posix::SyncDirectory(posix::DirectoryOf(target)));
  return backup;
}

}  // namespace diskcat::merge
