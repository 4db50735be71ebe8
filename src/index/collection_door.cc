/*
 * Tells a SQLite index from a catalogue by the file's first bytes and opens it accordingly.
 * OpenCollectionFile goes through the catalogue door first and turns to IndexReader only when a
 * regular file has the header.
 */
#include "index/collection_door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace diskcat::index {

bool StartsAsSqlite(int fd) {
  static constexpr char kHeader[] = "SQLite format 3";  // with its NUL: 16 bytes
  char start[sizeof kHeader];
  const ssize_t got = ::pread(fd, start, sizeof start, 0);
  return got == static_cast<ssize_t>(sizeof start) && std::memcmp(start, kHeader, sizeof start) == 0;
}

std::optional<bool> HoldsIndex(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG test below then
  // rules it out.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0) return std::nullopt;
  return S_ISREG(info.st_mode) && StartsAsSqlite(fd.get());
}

std::optional<CollectionFile> OpenCollectionFile(const std::string& file, const char* program, std::FILE* errors) {
  std::optional<catalogue::NamedCatalogue> named = catalogue::OpenNamedCatalogue(file, program, errors);
  if (!named) return std::nullopt;
  CollectionFile opened;
  opened.shown = named->shown;
  if (!named->regular() || !StartsAsSqlite(named->fd())) {
    opened.catalogue = std::move(named);
    return opened;
  }
  // Let go of before SQLite opens the file: closing a descriptor drops the process's POSIX locks
  // on that file, SQLite's included.
  named.reset();  // SQLite opens the file itself
  try {
    opened.index = std::make_unique<IndexReader>(file);
  } catch (const IndexError& refusal) {
    std::fprintf(errors, "%s: %s: %s\n", program, opened.shown.c_str(), refusal.what());
    return std::nullopt;
  }
  return opened;
}

}  // namespace diskcat::index
