/*
 * Starts a sandboxed reader that writes into a pipe and turns the bytes from the pipe's other end
 * into records. Each call of Next reads at most one record through ReadExactly and holds every
 * length against its cap before making room for it. ReadExactly adds its waiting to one total, so
 * the time budget covers the whole archive and not each record. When a read fails or a record
 * breaks the rules, Stopped finishes the reader and words the reason, and Fault makes that the
 * last record.
 */
#include "scan/archive_members.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "posix/error.h"
#include "posix/read.h"
#include "scan/archive_protocol.h"

namespace diskcat::scan {
namespace {

// The last byte is the highest: for the two bytes 02 01 the value goes from 1 to 1 * 256 + 2 =
// 258.
std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The library ends some of its reasons with a line end; a message carries none.
std::string MessageOf(const std::vector<std::uint8_t>& payload) {
  std::string message(payload.begin(), payload.end());
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  return message;
}

}  // namespace

ArchiveMembers::ArchiveMembers(int archive_fd, const ArchiveBudget& budget) : budget_(budget) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    // `reader_` stays null on this path; Next reports the error before it would use the reader.
    start_error_ = errno;
    return;
  }
  from_reader_.reset(pipe_fds[0]);
  // The scan's copy of the write end closes when the constructor returns. While it stayed open,
  // the end of the reader's output would not show as a read of zero bytes.
  posix::UniqueFd to_scan(pipe_fds[1]);
  posix::SandboxRequest request;
  request.role = budget.reader;
  request.arguments = {std::to_string(budget.expansion_bytes)};
  request.input = archive_fd;
  request.output = to_scan.get();
  request.limits.address_space_bytes = budget.address_space_bytes;
  request.limits.cpu_seconds = budget.cpu_seconds;
  reader_ = std::make_unique<posix::SandboxProcess>(request);
  start_error_ = reader_->start_error();
}

// The reader is killed, if it still runs, before the pipe it writes goes.
ArchiveMembers::~ArchiveMembers() { reader_.reset(); }

ArchiveMembers::Record ArchiveMembers::Fault(std::string message) {
  over_ = true;
  Record record;
  record.kind = Kind::kArchiveFault;
  record.message = std::move(message);
  return record;
}

// Reads from the reader within what is left of the time the scan waits for it.
bool ArchiveMembers::ReadExactly(void* out, std::size_t length) {
  // A length of zero succeeds without waiting, as for an empty name or payload.
  auto* bytes = static_cast<std::uint8_t*>(out);
  while (length > 0) {
    const auto start = std::chrono::steady_clock::now();
    // With a budget of 60 s and 45 s already waited, the deadline is 15 s from now. Time between
    // calls, while the scan works on a member, is not charged.
    const posix::SandboxProcess::Wait wait =
        reader_->AwaitReadable(from_reader_.get(), start + budget_.waiting - waited_);
    waited_ += std::chrono::steady_clock::now() - start;
    if (wait != posix::SandboxProcess::Wait::kReady) return false;
    const ssize_t got = posix::ReadSome(from_reader_.get(), bytes, length);
    output_ended_ = got == 0;
    if (got <= 0) return false;
    bytes += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

// Why the reader sent nothing more: how it ended.
std::string ArchiveMembers::Stopped() {
  // Closed first, so that a reader still writing gets an error instead of blocking on a full pipe.
  from_reader_.reset();
  const auto now = std::chrono::steady_clock::now();
  // A reader that closed its output is ending; one that went quiet, or sent what it may not, is
  // given no more time.
  const auto deadline = output_ended_ ? now + budget_.waiting - waited_ : now;
  switch (reader_->Finish(deadline)) {
    case posix::SandboxOutcome::kTimedOut:
      // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2 s, and 60000 ms stays
      // 60 s.
      return "reading it takes longer than " + std::to_string((budget_.waiting.count() + 999) / 1000) + " s";
    case posix::SandboxOutcome::kStopped:
      return "the scan was interrupted";
    case posix::SandboxOutcome::kKilled:
      if (reader_->ending_signal() != 0) {
        return "the archive reader stopped on it (" + std::string(strsignal(reader_->ending_signal())) + ")";
      }
      break;
    default:
      break;
  }
  return "the archive reader stopped on it";
}

ArchiveMembers::Record ArchiveMembers::Next() {
  if (start_error_ != 0) {
    // Cleared as it is reported; Fault has set `over_`, so later calls return kEnd.
    const int err = std::exchange(start_error_, 0);
    return Fault(err == ECANCELED ? "the scan was interrupted"
                                  : "the archive reader could not be started: " + posix::ErrorOf(err).Reason());
  }
  if (over_) return Record{};
  std::uint8_t kind_byte = 0, length_bytes[8];
  if (!ReadExactly(&kind_byte, 1) || !ReadExactly(length_bytes, 4)) return Fault(Stopped());
  const std::uint64_t name_length = LittleEndian(length_bytes, 4);
  // Four bytes can claim almost 4 GiB, so the length is checked before the name is resized to it.
  if (name_length > kNameCap) return Fault(Stopped());
  Record record;
  record.name.resize(name_length);
  if (!ReadExactly(record.name.data(), name_length) || !ReadExactly(length_bytes, 8)) return Fault(Stopped());
  const std::uint64_t payload_length = LittleEndian(length_bytes, 8);
  const auto kind = static_cast<RecordKind>(kind_byte);
  // Only a member's bytes may be large. An unknown kind gets the small cap too, and is refused
  // after the switch.
  const std::uint64_t cap = kind == RecordKind::kMember ? kMemberSizeCap : kNameCap;
  if (payload_length > cap) return Fault(Stopped());
  std::vector<std::uint8_t> payload(payload_length);
  if (!ReadExactly(payload.data(), payload_length)) return Fault(Stopped());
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
