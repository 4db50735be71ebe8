#include "catalogue/catalogue_door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "catalogue/append_rollback.h"
#include "posix/path_parts.h"

namespace diskcat::catalogue {
namespace {

// Takes errno before anything else runs, since building the error may call into the library.
OpenedCatalogue SystemProblem(const std::string& path) {
  const int err = errno;
  OpenedCatalogue opened;
  opened.error = posix::ErrorOf(err, path);
  return opened;
}

OpenedCatalogue Problem(posix::Error error) {
  OpenedCatalogue opened;
  opened.error = std::move(error);
  return opened;
}

// Whether the settle found a file it may not write, or an append its owner still runs: then the
// file is read as a reader that may not write it.
bool LeftToItsOwner(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  const std::optional<PendingAppend> pending = FindPendingAppend(path, info);
  return pending && pending->under_way;
}

// Why a reader may not read `path` at all: the record of an unfinished append to it cannot be read.
posix::Error UnreadableRecord(const std::string& path, const PendingAppend& pending) {
  return posix::ErrorWithReason(EIO, path, "the record of an unfinished append beside it, " +
                                               std::string(posix::BaseNameOf(RollbackRecordPath(path))) +
                                               ", cannot be read (" + pending.unreadable +
                                               "): the end of the file cannot be trusted, and it is not read");
}

// Limits a reader to the bytes before an unfinished append that is not undone here. A record that
// cannot be read leaves no way to tell where the append began, so nothing of the file is read:
// an error then.
posix::Error KeepOutPendingAppend(const std::string& path, const struct stat& info, OpenedCatalogue& opened) {
  const std::optional<PendingAppend> pending = FindPendingAppend(path, info);
  if (!pending) return {};
  if (!pending->unreadable.empty()) return UnreadableRecord(path, *pending);
  if (pending->readable_end) {
    opened.end = *pending->readable_end;
    opened.notice = "an append to it has not finished; only the " + std::to_string(opened.end) +
                    " bytes before it are read";
  } else {
    opened.notice = "the record of an unfinished append beside it " + pending->problem +
                    "; it is ignored and the whole file read";
  }
  return {};
}

}  // namespace

posix::Error UnfinishedAppendRefusal(const std::string& path, CatalogueAccess access) {
  if (access == CatalogueAccess::kSettle) {
    posix::Error problem = CheckUnfinishedAppend(path);
    if (problem.ok()) return {};
    if (!LeftToItsOwner(path)) return problem;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  const std::optional<PendingAppend> pending = FindPendingAppend(path, info);
  if (!pending || pending->unreadable.empty()) return {};
  return UnreadableRecord(path, *pending);
}

posix::Error SettleCatalogue(const std::string& path) { return RollBackUnfinishedAppend(path); }

OpenedCatalogue OpenCatalogue(const std::string& path, CatalogueAccess access, CatalogueKind kind) {
  bool read_only = access == CatalogueAccess::kReadOnly;
  if (!read_only) {
    if (posix::Error problem = SettleCatalogue(path); !problem.ok()) {
      if (!LeftToItsOwner(path)) return Problem(std::move(problem));
      read_only = true;
    }
  }
  // O_NONBLOCK: opening a FIFO that nobody writes to must not wait for a writer.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return SystemProblem(path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return SystemProblem(path);
  if (S_ISDIR(info.st_mode)) return Problem(posix::ErrorWithReason(EISDIR, path, "is a directory, not a catalogue"));
  if (!S_ISREG(info.st_mode) && kind == CatalogueKind::kRegularFile) {
    return Problem(posix::ErrorWithReason(EINVAL, path, "is not a regular file"));
  }
  // From here on reads wait for their bytes, as a reader of a pipe expects.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return SystemProblem(path);
  }
  OpenedCatalogue opened;
  opened.regular = S_ISREG(info.st_mode);
  if (opened.regular) {
    opened.end = static_cast<std::uint64_t>(info.st_size);
    if (read_only) {
      if (posix::Error unreadable = KeepOutPendingAppend(path, info, opened); !unreadable.ok()) {
        return Problem(std::move(unreadable));
      }
    }
  }
  opened.fd = std::move(fd);
  return opened;
}

}  // namespace diskcat::catalogue
