/*
 * Opens, locks and settles the run catalogue, reads it into an index and appends queued blocks.
 * The constructor's descriptor holds the lock and serves the reading, while settling and appending
 * go by path.
 */
#include "scan/run_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "catalogue/catalogue_append.h"
#include "catalogue/catalogue_door.h"
#include "posix/directory_sync.h"
#include "scan/catalogue_contents.h"
#include "scan/scan_fatal.h"
#include "scan/scanned_images.h"

namespace diskcat::scan {
namespace {


}  // namespace

void CheckRunFileName(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    throw ScanFatal("the run catalogue " + path + " is a symbolic link: name the catalogue's own file");
  }
}

RunFile::RunFile(const std::string& path) : path_(path) {
  CheckRunFileName(path);
  // O_NONBLOCK keeps a FIFO without a writer from stalling the open; the S_ISREG check then
  // refuses it.
  fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!fd_ && errno == ENOENT) {
    fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd_) FailAt(path, errno);
    if (const posix::Error error = posix::SyncDirectoryOf(path); !error.ok()) throw ScanFatal(error.At(path));
  }
  if (!fd_) FailAt(path, errno);
  if (::fstat(fd_.get(), &status_) != 0) FailAt(path, errno);
  if (!S_ISREG(status_.st_mode)) throw ScanFatal(path + ": not a regular file");
  // An existing file was opened read-only, so its write permission is asked for here rather than
  // found missing at the first append.
  if (::access(path.c_str(), W_OK) != 0) FailAt(path, errno);
  // Two scans that add to one run file at once would not see each other's blocks.
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw ScanFatal(path + ": another diskcat-scan is adding to it");
    FailAt(path, errno);
  }
  // Settling comes after the lock, so that it cannot meddle with an append another scan has under
  // way.
  if (const posix::Error problem = catalogue::SettleCatalogue(path); !problem.ok()) throw ScanFatal(problem);
}

void RunFile::ReadInto(CatalogueIndex& index) {
  if (::lseek(fd_.get(), 0, SEEK_SET) < 0) FailAt(path_, errno);
  ReadCatalogueInto(fd_.get(), std::nullopt, path_, index, kRunFileOrigin);
}

void RunFile::Flush() {
  if (pending_.empty()) return;
  const int err = catalogue::AppendBytesInPlace(path_, pending_);
  if (err != 0) throw ScanFatal("cannot add to " + posix::ErrorOf(err, path_).Message());
  // Reached only on success: after a throw the blocks are still queued.
  pending_.clear();
}

}  // namespace diskcat::scan
