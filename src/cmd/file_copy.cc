#include "cmd/file_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "catalogue/append_rollback.h"
#include "posix/path_parts.h"
#include "posix/read_chunks.h"
#include "posix/write_all.h"

namespace diskcat::cmd {
namespace {

// ".NAME.PID.copy": the creating process is in the name, so a temporary whose creator is gone is
// known to be left over from a killed copy.
std::string TemporaryPrefix(const std::string& dest) { return "." + std::string(posix::BaseNameOf(dest)) + "."; }
constexpr std::string_view kTemporarySuffix = ".copy";

std::string TemporaryFor(const std::string& dest, pid_t pid) {
  return posix::DirectoryOf(dest) + "/" + TemporaryPrefix(dest) + std::to_string(pid) + std::string(kTemporarySuffix);
}

// The creator's process id when `name` is a temporary of a copy to `dest`.
std::optional<pid_t> CreatorOf(const std::string& name, const std::string& dest) {
  const std::string prefix = TemporaryPrefix(dest);
  if (name.size() <= prefix.size() + kTemporarySuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      !name.ends_with(kTemporarySuffix)) {
    return std::nullopt;
  }
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - kTemporarySuffix.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<pid_t>(std::stol(digits));
}

bool ProcessIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Temporaries of earlier copies to `dest` whose creator was killed before it could remove them.
void RemoveStaleTemporaries(const std::string& dest) {
  DIR* directory = ::opendir(posix::DirectoryOf(dest).c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    const std::optional<pid_t> creator = CreatorOf(entry->d_name, dest);
    if (creator && ProcessIsGone(*creator)) ::unlinkat(::dirfd(directory), entry->d_name, 0);
  }
  ::closedir(directory);
}

// A temporary under this process's own name can only be left over from an earlier process that
// had the same id.
int CreateTemporary(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  return fd;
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
    const int err = posix::ReadChunks(source, posix::kNoLimit, [&](const char* bytes, std::size_t length) {
      const int result = posix::WriteAllAt(fd, std::string_view(bytes, length), written);
      written += length;
      return result;
    });
    if (err != 0) return err;
  }
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

int CopyInto(const std::string& dest, const std::vector<std::string>& sources) {
  RemoveStaleTemporaries(dest);
  const std::string temporary = TemporaryFor(dest, ::getpid());
  const int fd = CreateTemporary(temporary);
  if (fd < 0) return errno;
  int err = ::fchmod(fd, ModeFor(dest)) == 0 ? 0 : errno;
  if (err == 0) err = FillTemporary(fd, sources);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), dest.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    return err;
  }
  // The copy counts as made only once its new name is on the disk too.
  return posix::SyncDirectoryOf(dest);
}

}  // namespace diskcat::cmd
