/*
 * Creates memfds and, for the sealed kind, writes the bytes before adding the seals, since
 * F_SEAL_WRITE would refuse the write.
 */
#include "posix/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

#include "posix/write_all.h"

namespace diskcat::posix {

UniqueFd CreateMemoryFile(const char* name) { return UniqueFd(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING)); }

UniqueFd SealedMemoryFile(const char* name, std::string_view bytes) {
  UniqueFd fd = CreateMemoryFile(name);
  if (!fd) return fd;
  if (const Error err = WriteAll(fd.get(), bytes); !err.ok()) {
    // Callers learn the cause from errno, so the code held in err is put there.
    errno = err.code();
    return UniqueFd();
  }
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) return UniqueFd();
  return fd;
}

}  // namespace diskcat::posix
