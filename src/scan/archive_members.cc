#include "scan/archive_members.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "posix/read.h"
#include "posix/retry.h"
#include "scan/archive_protocol.h"
#include "scan/archive_reader_process.h"

extern char** environ;

namespace diskcat::scan {
namespace {

std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool ReadExactly(int fd, void* out, std::size_t length) {
  return posix::ReadFull(fd, out, length) == static_cast<ssize_t>(length);
}

// The library ends some of its reasons with a line end; a message carries none.
std::string MessageOf(const std::vector<std::uint8_t>& payload) {
  std::string message(payload.begin(), payload.end());
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  return message;
}

}  // namespace

ArchiveMembers::ArchiveMembers(int archive_fd) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    start_error_ = errno;
    return;
  }
  from_reader_.reset(pipe_fds[0]);
  posix::UniqueFd to_parent(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, archive_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, to_parent.get(), 1);
  char name[] = "diskcat-scan-archive-reader";
  static_assert(sizeof name == std::char_traits<char>::length(kArchiveReaderName) + 1);
  char* argv[] = {name, nullptr};
  const int err = posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    pid_ = -1;
    start_error_ = err;
  }
}

ArchiveMembers::~ArchiveMembers() {
  from_reader_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    posix::RetryInterrupted([&] { return ::waitpid(pid_, nullptr, 0); });
  }
}

ArchiveMembers::Record ArchiveMembers::Fault(std::string message) {
  over_ = true;
  Record record;
  record.kind = Kind::kArchiveFault;
  record.message = std::move(message);
  return record;
}

// Why the reader sent nothing more: how it ended.
std::string ArchiveMembers::Stopped() {
  from_reader_.reset();
  int status = 0;
  const pid_t got = posix::RetryInterrupted([&] { return ::waitpid(pid_, &status, 0); });
  pid_ = -1;
  if (got > 0 && WIFSIGNALED(status)) {
    return "the archive reader stopped on it (" + std::string(strsignal(WTERMSIG(status))) + ")";
  }
  return "the archive reader stopped on it";
}

ArchiveMembers::Record ArchiveMembers::Next() {
  if (start_error_ != 0) {
    const int err = std::exchange(start_error_, 0);
    return Fault("the archive reader could not be started: " + std::string(std::strerror(err)));
  }
  if (over_) return Record{};
  const int fd = from_reader_.get();
  std::uint8_t kind_byte = 0, length_bytes[8];
  if (!ReadExactly(fd, &kind_byte, 1) || !ReadExactly(fd, length_bytes, 4)) return Fault(Stopped());
  const std::uint64_t name_length = LittleEndian(length_bytes, 4);
  if (name_length > kNameCap) return Fault(Stopped());
  Record record;
  record.name.resize(name_length);
  if (!ReadExactly(fd, record.name.data(), name_length) || !ReadExactly(fd, length_bytes, 8)) return Fault(Stopped());
  const std::uint64_t payload_length = LittleEndian(length_bytes, 8);
  const auto kind = static_cast<RecordKind>(kind_byte);
  const std::uint64_t cap = kind == RecordKind::kMember ? kMemberSizeCap : kNameCap;
  if (payload_length > cap) return Fault(Stopped());
  std::vector<std::uint8_t> payload(payload_length);
  if (!ReadExactly(fd, payload.data(), payload_length)) return Fault(Stopped());
  switch (kind) {
    case RecordKind::kMember:
      record.kind = Kind::kMember;
      record.bytes = std::move(payload);
      return record;
    case RecordKind::kMemberFault:
      record.kind = Kind::kMemberFault;
      record.message = MessageOf(payload);
      return record;
    case RecordKind::kMemberDamaged:
      record.kind = Kind::kMemberDamaged;
      record.message = MessageOf(payload);
      return record;
    case RecordKind::kNotAnArchive:
      record.kind = Kind::kNotAnArchive;
      over_ = true;
      return record;
    case RecordKind::kArchiveFault:
      record.kind = Kind::kArchiveFault;
      record.message = MessageOf(payload);
      over_ = true;
      return record;
    case RecordKind::kEnd:
      over_ = true;
      return record;
  }
  return Fault(Stopped());
}

}  // namespace diskcat::scan
