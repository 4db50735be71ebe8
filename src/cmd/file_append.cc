#include "cmd/file_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cmd/file_source.h"
#include "services/write_all.h"

namespace diskcat::cmd {
namespace {

// The appended bytes go after the old end. When the old end is a Ctrl-Z, the first appended byte
// belongs in its place; it is held back and written last, so until everything else is safely in,
// truncating to the old length restores the file exactly.
class InPlaceAppender {
 public:
  InPlaceAppender(int fd, off_t old_size, bool ends_with_mark)
      : fd_(fd), old_size_(old_size), ends_with_mark_(ends_with_mark), next_(static_cast<std::uint64_t>(old_size)) {}

  int Add(const char* bytes, std::size_t length) {
    if (ends_with_mark_ && !held_ && length > 0) {
      held_ = bytes[0];
      ++bytes;
      --length;
    }
    const int err = WriteAllAt(fd_, std::string_view(bytes, length), next_);
    next_ += length;
    return err;
  }

  int Finish() {
    int err = 0;
    if (held_) err = WriteAllAt(fd_, std::string_view(&*held_, 1), static_cast<std::uint64_t>(old_size_ - 1));
    else if (ends_with_mark_) err = ::ftruncate(fd_, old_size_ - 1) == 0 ? 0 : errno;
    if (err == 0 && ::fdatasync(fd_) != 0) err = errno;
    return err;
  }

  void Undo() {
    (void)::ftruncate(fd_, old_size_);
    if (ends_with_mark_) (void)WriteAllAt(fd_, std::string_view(&kEndOfFileMark, 1), static_cast<std::uint64_t>(old_size_ - 1));
    (void)::fdatasync(fd_);
  }

 private:
  int fd_;
  off_t old_size_;
  bool ends_with_mark_;
  std::uint64_t next_;
  std::optional<char> held_;
};

bool EndsWithMark(int fd, off_t size) {
  char last = 0;
  return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last == kEndOfFileMark;
}

// A source that is the destination itself is read only up to the destination's old end.
std::uint64_t LimitFor(const std::string& source, const struct stat& dest) {
  struct stat info;
  if (::stat(source.c_str(), &info) == 0 && info.st_dev == dest.st_dev && info.st_ino == dest.st_ino) {
    return static_cast<std::uint64_t>(dest.st_size);
  }
  return kNoLimit;
}

int AppendAll(int fd, const struct stat& dest, const std::vector<std::string>& sources) {
  InPlaceAppender appender(fd, dest.st_size, EndsWithMark(fd, dest.st_size));
  for (const std::string& source : sources) {
    const int err = ReadChunks(source, LimitFor(source, dest),
                               [&](const char* bytes, std::size_t length) { return appender.Add(bytes, length); });
    if (err != 0) {
      appender.Undo();
      return err;
    }
  }
  const int err = appender.Finish();
  if (err != 0) appender.Undo();
  return err;
}

}  // namespace

int AppendInPlace(const std::string& dest, const std::vector<std::string>& sources) {
  const int fd = ::open(dest.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  int err = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (err == 0 && !S_ISREG(info.st_mode)) err = EINVAL;
  if (err == 0) err = AppendAll(fd, info, sources);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace diskcat::cmd
