#include "cmd/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cmd/file_source.h"
#include "services/write_all.h"

namespace diskcat::cmd {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A replaced file keeps its permissions; a new one gets what the umask allows.
mode_t ModeFor(const std::string& dest) {
  struct stat info;
  if (::stat(dest.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int FillTemporary(int fd, const std::vector<std::string>& sources) {
  std::uint64_t written = 0;
  for (const std::string& source : sources) {
    const int err = ReadChunks(source, kNoLimit, [&](const char* bytes, std::size_t length) {
      const int result = WriteAllAt(fd, std::string_view(bytes, length), written);
      written += length;
      return result;
    });
    if (err != 0) return err;
  }
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

int CopyInto(const std::string& dest, const std::vector<std::string>& sources) {
  std::string temporary = DirectoryOf(dest) + "/.diskcat-copy-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fchmod(fd, ModeFor(dest)) == 0 ? 0 : errno;
  if (err == 0) err = FillTemporary(fd, sources);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), dest.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary.c_str());
  return err;
}

}  // namespace diskcat::cmd
