#include "merge/master_lock.h"
#include "catalogue/catalogue_door.h"
#include "posix/directory_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix/failure.h"

namespace diskcat::merge {
namespace {

[[noreturn]] void Fail(int err, const std::string& path) { throw posix::Failure(posix::ErrorOf(err, path)); }

void LockOrRefuse(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) throw MasterBusy();
  Fail(errno, path);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

MasterLock::MasterLock(const std::string& master, Missing missing, Lock lock) {
  // Each pass starts over when MASTER changed between its opening and its locking: a merge that
  // finished meanwhile renamed a new master into place, and that one is the file to read.
  for (;;) {
    if (OpenMaster(master, missing, lock)) return;
    if (missing == Missing::kAllow && LockDirectory(master, lock)) return;
  }
}

// Returns false when there is no MASTER (and that is allowed), or when it changed meanwhile.
bool MasterLock::OpenMaster(const std::string& master, Missing missing, Lock lock) {
  catalogue::OpenedCatalogue opened = catalogue::OpenCatalogue(master, lock == Lock::kNone ? catalogue::CatalogueAccess::kReadOnly : catalogue::CatalogueAccess::kSettle,
                                         catalogue::CatalogueKind::kRegularFile);
  if (!opened.fd) {
    if (opened.error.code() == ENOENT && missing == Missing::kAllow) return false;
    if (opened.error.code() == ENOENT) Fail(ENOENT, master);
    throw posix::Failure(std::move(opened.error));
  }
  struct stat info, named;
  if (lock == Lock::kExclusive) LockOrRefuse(opened.fd.get(), master);
  if (::fstat(opened.fd.get(), &info) != 0) Fail(errno, master);
  if (lock == Lock::kExclusive && (::stat(master.c_str(), &named) != 0 || !SameFile(info, named))) return false;
  master_fd_ = std::move(opened.fd);
  status_ = info;
  end_ = opened.end;
  notice_ = opened.notice.empty() ? "" : master + ": " + opened.notice;
  return true;
}

// Returns false when a MASTER appeared while the lock was taken.
bool MasterLock::LockDirectory(const std::string& master, Lock lock) {
  struct stat named;
  if (::stat(master.c_str(), &named) == 0) return false;
  if (lock == Lock::kNone) return true;
  const std::string directory = posix::DirectoryOf(master);
  posix::UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) Fail(errno, directory);
  LockOrRefuse(fd.get(), directory);
  if (::stat(master.c_str(), &named) == 0) return false;
  directory_fd_ = std::move(fd);
  return true;
}

}  // namespace diskcat::merge
