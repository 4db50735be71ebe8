/*
 * Replaces or creates a file so that its name shows either the old contents or the complete new
 * ones. Start opens a temporary in the target's directory, unnamed where the system allows it; the
 * caller fills it, and one of the three finishes syncs it and then gives it its final name. A
 * temporary's name carries its own inode number, by which a later Start recognises and removes
 * what a killed run left. Until a finish sets committed_, the destructor removes a named
 * temporary.
 */
#include "posix/atomic_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "posix/directory_sync.h"
#include "posix/durability.h"
#include "posix/path_parts.h"

namespace diskcat::posix {
namespace {

std::string InDirectory(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory == "/" ? "/" + name : directory + "/" + name;
}

std::string TemporaryPrefix(const std::string& target) { return "." + std::string(BaseNameOf(target)) + ".tmp-"; }

// The inode number a temporary's name carries, or 0 when `name` is none of `target`'s.
ino_t InodeInName(std::string_view name, const std::string& prefix) {
  // Twenty digits are enough for the largest 64-bit number. For the target "master",
  // ".master.tmp-1234" gives 1234, while ".master.tmp-new-abcdef" gives 0 at its first letter.
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 20) return 0;
  ino_t inode = 0;
  for (const char digit : name.substr(prefix.size())) {
    if (digit < '0' || digit > '9') return 0;
    inode = inode * 10 + static_cast<ino_t>(digit - '0');
  }
  return inode;
}

// Errors by which open tells that O_TMPFILE is not supported here. ENOENT can also mean that the
// directory is missing; then mkostemp fails as well and its error is reported.
bool FellBackFromUnnamed(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT; }

// Gives the unnamed file `fd` the name `path`; EEXIST when that name is taken.
int LinkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // Without /proc: the same by the descriptor itself, which only a privileged process may do.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

Error RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // Where renameat2 cannot do it, link gives the same promise, as it fails with EEXIST on a
    // taken name. If the old name then cannot be removed, the new one is taken back, so the file
    // does not stay under both.
    if (::link(from.c_str(), to.c_str()) != 0) return ErrorOf(errno, to);
    if (::unlink(from.c_str()) == 0) return {};
    error = errno;
    ::unlink(to.c_str());
  }
  return ErrorOf(error, to);
}

std::string ReplaceTemporaryName(const std::string& target, ino_t inode) {
  return InDirectory(DirectoryOf(target), TemporaryPrefix(target) + std::to_string(inode));
}

int RemoveReplaceLeftovers(const std::string& target) {
  DIR* listing = ::opendir(DirectoryOf(target).c_str());
  if (listing == nullptr) return 0;
  const std::string prefix = TemporaryPrefix(target);
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const ino_t inode = InodeInName(entry->d_name, prefix);
    struct stat info;
    if (inode == 0 || ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The name alone is not enough: a copy of a temporary made under the same name has another
    // inode and is left alone.
    if (S_ISREG(info.st_mode) && info.st_ino == inode && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(listing);
  return removed;
}

AtomicReplace::~AtomicReplace() {
  // An unnamed file needs no unlink; it vanishes when its descriptor is closed.
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

int AtomicReplace::Start(const std::string& target, mode_t mode) {
  target_ = target;
  directory_ = DirectoryOf(target);
  // Must come before the new temporary gets its name, which would match as a leftover too.
  RemoveReplaceLeftovers(target);
  fd_.reset(::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  if (fd_) {
    unnamed_ = true;
  } else {
    if (!FellBackFromUnnamed(errno)) return errno;
    std::string pattern = InDirectory(directory_, TemporaryPrefix(target) + "new-XXXXXX");
    fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd_) return errno;
    temporary_ = pattern;
    // At once under the name that marks it as this replace's, so that a kill leaves nothing
    // the next replace cannot tell for its own.
    if (const int err = Name()) return err;
  }
  // The mode asked for, not what the umask left of it.
  if (::fchmod(fd_.get(), mode) != 0) return errno;
  return 0;
}

// Gives the temporary its inode name, by a link if it is unnamed or by a rename from the mkostemp
// name. temporary_ changes only on success, so the destructor still knows the name that exists.
int AtomicReplace::Name() {
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) return errno;
  const std::string name = ReplaceTemporaryName(target_, info.st_ino);
  if (unnamed_) {
    if (const int err = LinkUnnamed(fd_.get(), name)) return err;
    unnamed_ = false;
  } else if (::rename(temporary_.c_str(), name.c_str()) != 0) {
    return errno;
  }
  temporary_ = name;
  return 0;
}

// Runs once: bytes written after it has succeeded are not synced by the finish, so writing must be
// over by then.
int AtomicReplace::Sync() {
  if (synced_) return 0;
  if (const int err = SyncFile(fd_.get()).code()) return err;
  synced_ = true;
  return 0;
}

int AtomicReplace::Finish() {
  // The contents must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (const int err = Sync()) return err;
  if (unnamed_) {
    if (const int err = Name()) return err;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
  // Set before the directory sync, so an error from that sync comes back with the target already
  // replaced.
  committed_ = true;
  return SyncDirectory(directory_).code();
}

// Never overwrites: both ways fail with EEXIST when `name` is taken, and the temporary is then
// still uncommitted. An unnamed file gets its final name directly, without a temporary one.
int AtomicReplace::FinishNew(const std::string& name) {
  if (const int err = Sync()) return err;
  if (unnamed_) {
    if (const int err = LinkUnnamed(fd_.get(), name)) return err;
  } else if (const int err = RenameWithoutReplacing(temporary_, name).code()) {
    return err;
  }
  committed_ = true;
  return SyncDirectory(DirectoryOf(name)).code();
}

int AtomicReplace::FinishByExchange() {
  if (const int err = Sync()) return err;
  if (unnamed_) {
    if (const int err = Name()) return err;
  }
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    // The several codes for an exchange that is not supported become one, EINVAL, for the caller
    // to test.
    return errno == ENOSYS || errno == EOPNOTSUPP ? EINVAL : errno;
  }
  // The temporary's name now holds the former target, and committed_ keeps the destructor from
  // deleting it. RemoveReplaceLeftovers passes it over too, since the number in the name is the
  // new file's inode.
  committed_ = true;
  return 0;
}

Error AtomicReplace::Begin(const std::string& target, mode_t mode) { return ErrorOf(Start(target, mode), target); }

Error AtomicReplace::Commit() { return ErrorOf(Finish(), target_); }

Error AtomicReplace::CommitNew(const std::string& name) { return ErrorOf(FinishNew(name), name); }

Error AtomicReplace::CommitByExchange() { return ErrorOf(FinishByExchange(), target_); }

}  // namespace diskcat::posix
