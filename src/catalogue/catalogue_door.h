#pragma once
// The one way every program opens a catalogue or a run's working file. An append cut short (its
// rollback record still there) is settled first, so nothing ever reads a half-written tail: a
// caller that may write the file has the append undone; one that may not (or cannot) reads only
// the bytes before the append, and is told so in `notice`. The open never waits: a FIFO without
// a writer does not hold it up, and what is not a regular file is refused where one is needed.

#include <cstdint>
#include <optional>
#include <string>

#include "posix/error.h"
#include "posix/unique_fd.h"

namespace diskcat::catalogue {

enum class CatalogueAccess {
  kSettle,    // may write the file: an unfinished append is undone
  kReadOnly,  // only reads: an unfinished append is left to its owner and not read
};

enum class CatalogueKind {
  kRegularFile,  // replaced, read in ranges or appended to: a regular file or nothing
  kAnyReadable,  // read once from the start: a pipe will do
};

struct OpenedCatalogue {
  posix::UniqueFd fd;       // invalid when `error` says why
  posix::Error error;       // its Reason() follows the file's name in the caller's message;
                            // its code is the errno, when there is one (ENOENT for a missing file)
  bool regular = false;
  std::uint64_t end = 0;    // for a regular file: how many of its bytes to read
  std::string notice;       // to be said on standard error, after the file's name, when not empty
};

OpenedCatalogue OpenCatalogue(const std::string& path, CatalogueAccess access, CatalogueKind kind);

// Why OpenCatalogue would refuse `path` on account of an unfinished append to it, found without
// changing anything, so that a caller can look at every file before it changes any. Success
// when it would not; the error names `path`.
posix::Error UnfinishedAppendRefusal(const std::string& path, CatalogueAccess access);

// Undoes an unfinished append of `path` and removes what a killed append left; for callers that
// write the file themselves (an append, a delete). Success, or the problem, naming `path`.
posix::Error SettleCatalogue(const std::string& path);

}  // namespace diskcat::catalogue
