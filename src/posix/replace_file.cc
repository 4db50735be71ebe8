/*
 * Writes bytes to a path by replacing the file atomically or, for descriptor names and what is not
 * a regular file, by appending through an open descriptor. ReplaceFile resolves the path first,
 * because a rename over a symbolic link would replace the link and not the file it leads to.
 * Begin, the write and Commit then follow in that order, each only if the one before succeeded;
 * after a failure the destructor of AtomicReplace clears the temporary away.
 */
#include "posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "posix/atomic_replace.h"
#include "posix/directory_sync.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// Empty when the path cannot be resolved, as for a file that does not exist yet; callers then fall
// back on the path as given.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// `path` made absolute through its directory's real place, its last part not followed: where the
// name itself lies.
std::string PlaceOfName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = RealPath(DirectoryOf(path));
  if (directory.empty()) return path;
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory == "/" ? "/" + name : directory + "/" + name;
}

bool IsDescriptorName(const std::string& path) { return path.starts_with("/dev/") || path.starts_with("/proc/"); }

}  // namespace

ReplaceTarget ResolveReplaceTarget(const std::string& path) {
  ReplaceTarget target;
  const std::string real = RealPath(path);
  target.path = real.empty() ? path : real;
  struct stat info;
  const bool exists = ::stat(target.path.c_str(), &info) == 0;
  // /dev/stdout leads to whatever standard output is, maybe a regular file the shell opened: that
  // file is written through, never replaced behind the shell's back.
  target.write_through = (exists && !S_ISREG(info.st_mode)) || IsDescriptorName(PlaceOfName(path)) ||
                         IsDescriptorName(target.path);
  // Back to the name as given, so that the descriptor name is what gets opened and not the file it
  // resolved to.
  if (target.write_through) target.path = path;
  return target;
}

mode_t ModeForReplacing(const std::string& path) {
  struct stat info;
  // The mask keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission
  // bits.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  // umask can only be read by setting it, so it is put back at once. A mask of 022 gives a new
  // file 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

UniqueFd OpenWriteThrough(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC));
}

Error ReplaceFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ErrorOf(ENOENT);
  const ReplaceTarget target = ResolveReplaceTarget(path);
  if (target.write_through) {
    const UniqueFd through = OpenWriteThrough(target.path);
    if (!through) {
      // Saved first, because copying path for the argument could change errno.
      const int err = errno;
      return ErrorOf(err, path);
    }
    return WriteAll(through.get(), bytes);
  }
  AtomicReplace replace;
  Error err = replace.Begin(target.path, ModeForReplacing(target.path));
  if (err.ok()) err = WriteAll(replace.fd(), bytes);
  if (err.ok()) err = replace.Commit();
  return err;
}

}  // namespace diskcat::posix
