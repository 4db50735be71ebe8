#include "catalogue/catalogue_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "catalogue/append_rollback.h"
#include "catalogue/append_signal_guard.h"
#include "posix/durability.h"
#include "posix/failure.h"
#include "posix/read.h"
#include "posix/read_chunks.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::catalogue {
namespace {

// The appended bytes go after the old end. When the old end is a Ctrl-Z, the first appended byte
// belongs in its place; it is held back and written last, so that a source that is the
// destination itself is still read as it was.
class InPlaceAppender {
 public:
  InPlaceAppender(int fd, const AppendRollback& record)
      : fd_(fd), record_(record), next_(record.original_length) {}

  posix::Error Add(const char* bytes, std::size_t length) {
    if (record_.removed_end_mark && !held_ && length > 0) {
      held_ = bytes[0];
      ++bytes;
      --length;
    }
    posix::Error err = posix::WriteAllAt(fd_, std::string_view(bytes, length), next_);
    next_ += length;
    return err;
  }

  int Finish() {
    const std::uint64_t mark_at = record_.original_length - 1;
    int err = 0;
    if (held_) err = posix::WriteAllAt(fd_, std::string_view(&*held_, 1), mark_at).code();
    else if (record_.removed_end_mark) err = ::ftruncate(fd_, static_cast<off_t>(mark_at)) == 0 ? 0 : errno;
    if (err == 0) err = posix::SyncFileData(fd_).code();
    return err;
  }

 private:
  int fd_;
  AppendRollback record_;
  std::uint64_t next_;
  std::optional<char> held_;
};

bool EndsWithMark(int fd, off_t size) {
  char last = 0;
  return size > 0 && posix::ReadFullAt(fd, &last, 1, static_cast<std::uint64_t>(size) - 1) == 1 && last == kEndOfFileMark;
}

// A source that is the destination itself is read only up to the destination's old end.
std::uint64_t LimitFor(const std::string& source, const struct stat& dest) {
  struct stat info;
  if (::stat(source.c_str(), &info) == 0 && info.st_dev == dest.st_dev && info.st_ino == dest.st_ino) {
    return static_cast<std::uint64_t>(dest.st_size);
  }
  return posix::kNoLimit;
}

// Hands the bytes to append to the appender; returns 0 or the errno that stopped it.
using Feed = std::function<int(const struct stat& dest, InPlaceAppender& appender)>;

Feed FeedFiles(const std::vector<std::string>& sources) {
  return [&sources](const struct stat& dest, InPlaceAppender& appender) {
    for (const std::string& source : sources) {
      const posix::Error err = posix::ReadChunks(
          source, LimitFor(source, dest), [&](const char* bytes, std::size_t length) { return appender.Add(bytes, length); });
      if (!err.ok()) return err.code();
    }
    return 0;
  };
}

int AppendSources(int fd, const struct stat& dest, const AppendRollback& record, const Feed& feed) {
  InPlaceAppender appender(fd, record);
  if (const int err = feed(dest, appender)) return err;
  return appender.Finish();
}

// The record is in force from before the first appended byte until the bytes are on the disk;
// any failure on the way is undone from it.
int AppendUnderRecord(const std::string& dest, int fd, const struct stat& info, const Feed& feed) {
  const AppendRollback record{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                              static_cast<std::uint64_t>(info.st_size), EndsWithMark(fd, info.st_size)};
  const std::string record_path = RollbackRecordPath(dest);
  const posix::UniqueFd directory_fd(::open(posix::DirectoryOf(dest).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory_fd) return errno;
  std::optional<AppendSignalGuard> guard;
  try {
    guard.emplace();
  } catch (const posix::Failure& failure) {
    return failure.error().code();
  }
  int held_record = -1;
  if (const int err = WriteRollbackRecord(dest, record, held_record)) return err;
  // Its lock is held until the append is settled: closed last, after the record is gone.
  const posix::UniqueFd record_fd(held_record);
  guard->Arm(fd, record, record_path, directory_fd.get());
  int err = AppendSources(fd, info, record, feed);
  guard->Disarm();
  if (err == 0) err = RemoveRollbackRecord(dest);
  // Undone from the record in memory: the one on the disk may already be gone.
  if (err != 0 && ApplyRollback(fd, record) == 0) (void)RemoveRollbackRecord(dest);
  return err;
}

int Append(const std::string& dest, const Feed& feed) {
  // Never through a symbolic link planted under the catalogue's name.
  // The outcome is synced (or undone and synced) before the file is closed: closing cannot change it.
  const posix::UniqueFd fd(::open(dest.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  return AppendUnderRecord(dest, fd.get(), info, feed);
}

}  // namespace

int AppendInPlace(const std::string& dest, const std::vector<std::string>& sources) {
  return Append(dest, FeedFiles(sources));
}

int AppendBytesInPlace(const std::string& dest, std::string_view bytes) {
  return Append(dest, [bytes](const struct stat&, InPlaceAppender& appender) {
    return appender.Add(bytes.data(), bytes.size()).code();
  });
}

}  // namespace diskcat::catalogue
