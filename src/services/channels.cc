#include "services/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "services/dos_name_rules.h"
#include "services/dos_path.h"
#include "services/line_scanner.h"
#include "services/system_error.h"

namespace diskcat {
namespace {

constexpr int kLowestChannel = 1, kHighestChannel = 255;
constexpr std::size_t kOutputBuffer = 512;   // write-out happens in blocks of this size
constexpr std::size_t kInputBuffer = 1 << 16;  // reading ahead is invisible to the caller
constexpr std::size_t kLongestText = 32767;
constexpr std::uint8_t kCarriageReturn = 13, kLineFeed = 10, kNul = 0, kCtrlZ = 26;

enum class Mode { kInput, kOutput };

}  // namespace

class Channels::Channel {
 public:
  Channel(int fd, Mode mode, dev_t device, ino_t inode) : fd_(fd), mode_(mode), device_(device), inode_(inode) {
    if (mode == Mode::kInput) buffer_.resize(kInputBuffer);
  }
  ~Channel() {
    if (fd_ >= 0) ::close(fd_);
  }

  Mode mode() const { return mode_; }
  bool Is(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

  bool AtEnd() { return PeekByte() < 0; }

  void ReadLine(std::string& target) {
    if (AtEnd()) throw SystemError(kInputPastEndOfFile);
    if (ReadCommonLine(target)) return;
    std::string& line = scratch_;
    line.clear();
    bool after_line_feed = false;
    for (int next = PeekByte(); next >= 0; next = PeekByte()) {
      const std::size_t span = FindLineControl(buffer_.data() + position_, fill_ - position_);
      if (span > 0) {
        Append(line, span);
        after_line_feed = false;
        continue;
      }
      const auto control = static_cast<std::uint8_t>(next);
      ++position_;
      if (control == kNul) continue;
      if (control == kLineFeed || (control == kCarriageReturn && after_line_feed)) {
        if (line.size() >= kLongestText) throw SystemError(kOutOfStringSpace);
        line.push_back(static_cast<char>(control));
        after_line_feed = control == kLineFeed;
        continue;
      }
      if (PeekByte() == kLineFeed) ++position_;  // CR ends the line; the LF after it goes with it
      break;
    }
    // Built aside, so that a failure part way leaves the target as it was.
    target.assign(line);
  }

  void WriteLine(std::string_view text) {
    Put(text);
    Put("\r\n");
  }

  // Writes out what is buffered; the channel is unusable afterwards whatever happens.
  void Close() {
    const int fd = fd_;
    if (mode_ == Mode::kOutput) WriteOut();
    fd_ = -1;
    if (::close(fd) != 0 && mode_ == Mode::kOutput) throw SystemError(ErrorFromErrno(errno));
  }

 private:
  // The common case of a whole line ended by CR LF inside the buffer, taken in one step; it cannot
  // fail part way, so it writes the target directly.
  bool ReadCommonLine(std::string& line) {
    const std::uint8_t* start = buffer_.data() + position_;
    const std::size_t available = fill_ - position_;
    const std::size_t span = FindLineControl(start, available);
    if (span + 1 >= available || start[span] != kCarriageReturn || start[span + 1] != kLineFeed) return false;
    if (span > kLongestText) return false;
    line.assign(reinterpret_cast<const char*>(start), span);
    position_ += span + 2;
    return true;
  }

  // The next byte without taking it, or -1 at the end of the data (physical end or Ctrl-Z).
  int PeekByte() {
    if (end_met_) return -1;
    if (position_ == fill_ && !Refill()) return -1;
    if (buffer_[position_] == kCtrlZ) {
      end_met_ = true;
      return -1;
    }
    return buffer_[position_];
  }

  bool Refill() {
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw SystemError(ErrorFromErrno(errno));
    position_ = 0;
    fill_ = static_cast<std::size_t>(got);
    if (got == 0) end_met_ = true;
    return got > 0;
  }

  void Append(std::string& line, std::size_t count) {
    if (line.size() + count > kLongestText) throw SystemError(kOutOfStringSpace);
    line.append(reinterpret_cast<const char*>(buffer_.data() + position_), count);
    position_ += count;
  }

  void Put(std::string_view bytes) {
    for (char c : bytes) {
      buffer_.push_back(static_cast<std::uint8_t>(c));
      if (buffer_.size() == kOutputBuffer) WriteOut();
    }
  }

  void WriteOut() {
    if (truncate_pending_) {
      if (::ftruncate(fd_, 0) != 0) Fail(errno);
      truncate_pending_ = false;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Fail(wrote < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(wrote);
    }
    buffer_.clear();
  }

  // A write-out that fails loses the buffered bytes and closes the channel.
  [[noreturn]] void Fail(int err) {
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
    throw SystemError(err == ENOSPC || err == EFBIG ? kDiskFull : ErrorFromErrno(err));
  }

  int fd_;
  Mode mode_;
  dev_t device_;
  ino_t inode_;
  std::vector<std::uint8_t> buffer_;
  std::string scratch_;
  std::size_t position_ = 0, fill_ = 0;
  bool end_met_ = false;
  bool truncate_pending_ = true;
};

namespace {

struct OpenedFile {
  int fd;
  struct stat info;
};

// Opens `name` as the file system sees it, or throws the error its failure maps onto.
OpenedFile OpenResolved(std::string_view name, int flags, bool for_input) {
  const ResolvedPath resolved = ResolveDosPath(name);
  if (resolved.directory_missing) throw SystemError(kPathNotFound);
  const int fd = ::open(resolved.path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = ErrorFromErrno(errno);
    throw SystemError(for_input && error == kPathFileAccessError ? kFileNotFound : error);
  }
  OpenedFile file{fd, {}};
  if (::fstat(fd, &file.info) != 0 || S_ISDIR(file.info.st_mode)) {
    ::close(fd);
    throw SystemError(for_input ? kFileNotFound : kPathFileAccessError);
  }
  return file;
}

}  // namespace

Channels::Channels() = default;
Channels::~Channels() = default;

void Channels::CheckOpenRequest(int channel, std::string_view name) const {
  if (name.empty() || channel < kLowestChannel || channel > kHighestChannel) throw SystemError(kBadFileNameOrNumber);
  if (IsBadDosName(name)) throw SystemError(kBadFileName);
  if (IsOpen(channel)) throw SystemError(kFileAlreadyOpen);
}

void Channels::OpenForInput(int channel, std::string_view name) {
  CheckOpenRequest(channel, name);
  const OpenedFile file = OpenResolved(name, O_RDONLY, true);
  open_[channel] = std::make_unique<Channel>(file.fd, Mode::kInput, file.info.st_dev, file.info.st_ino);
}

void Channels::OpenForOutput(int channel, std::string_view name) {
  CheckOpenRequest(channel, name);
  struct stat existing;
  const ResolvedPath resolved = ResolveDosPath(name);
  if (::stat(resolved.path.c_str(), &existing) == 0) {
    for (const auto& open : open_) {
      if (open && open->Is(existing.st_dev, existing.st_ino)) throw SystemError(kFileAlreadyOpen);
    }
  }
  const OpenedFile file = OpenResolved(name, O_WRONLY | O_CREAT, false);
  open_[channel] = std::make_unique<Channel>(file.fd, Mode::kOutput, file.info.st_dev, file.info.st_ino);
}

void Channels::CloseChannel(int channel) {
  if (!IsOpen(channel)) return;
  std::unique_ptr<Channel> closing = std::move(open_[channel]);
  closing->Close();
}

void Channels::CloseAll() {
  // Every channel is closed even when writing one of them out fails; the first failure is reported.
  std::optional<SystemError> first_failure;
  for (int channel = kLowestChannel; channel <= kHighestChannel; ++channel) {
    try {
      CloseChannel(channel);
    } catch (const SystemError& failure) {
      if (!first_failure) first_failure = failure;
    }
  }
  if (first_failure) throw *first_failure;
}

Channels::Channel& Channels::Find(int channel) {
  if (!IsOpen(channel)) throw SystemError(kBadFileNameOrNumber);
  return *open_[channel];
}

bool Channels::AtEnd(int channel) {
  Channel& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw SystemError(kBadFileMode);
  return open.AtEnd();
}

void Channels::ReadLine(int channel, std::string& target) {
  Channel& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw SystemError(kInputPastEndOfFile);
  open.ReadLine(target);
}

void Channels::WriteLine(int channel, std::string_view text) {
  Channel& open = Find(channel);
  if (open.mode() == Mode::kInput) throw SystemError(kBadFileMode);
  try {
    open.WriteLine(text);
  } catch (const SystemError&) {
    open_[channel].reset();  // only a failed write-out throws here, and it has closed the file
    throw;
  }
}

}  // namespace diskcat
