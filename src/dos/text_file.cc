#include "dos/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/line_scanner.h"
#include "dos/system_error.h"
#include "text/text_limit.h"
#include "posix/read.h"

namespace diskcat::dos {
namespace {

constexpr std::size_t kOutputBuffer = 512;     // write-out happens in blocks of this size
constexpr std::size_t kInputBuffer = 1 << 16;  // reading ahead is invisible to the caller
constexpr std::uint8_t kCarriageReturn = 13, kLineFeed = 10, kNul = 0, kCtrlZ = 26;

}  // namespace

TextFile::TextFile(int fd, Mode mode, dev_t device, ino_t inode)
    : fd_(fd), mode_(mode), device_(device), inode_(inode), output_(fd, kOutputBuffer) {
  if (mode == Mode::kInput) buffer_.resize(kInputBuffer);
}

TextFile::TextFile(std::string_view bytes)
    : mode_(Mode::kInput), device_(0), inode_(0), buffer_(bytes.begin(), bytes.end()), output_(-1, kOutputBuffer),
      fill_(bytes.size()) {}

void TextFile::ReadLine(std::string& target) {
  // Once the end has been met nothing more is read, whatever the buffer still holds.
  if (!end_met_ && ReadCommonLine(target)) return;
  if (AtEnd()) throw SystemError(kInputPastEndOfFile);
  std::string& line = scratch_;
  line.clear();
  bool after_line_feed = false;
  for (int next = PeekByte(); next >= 0; next = PeekByte()) {
    const std::size_t span = text::FindLineControl(buffer_.data() + position_, fill_ - position_);
    if (span > 0) {
      Append(line, span);
      after_line_feed = false;
      continue;
    }
    const auto control = static_cast<std::uint8_t>(next);
    ++position_;
    if (control == kNul) continue;
    if (control == kLineFeed || (control == kCarriageReturn && after_line_feed)) {
      if (line.size() >= text::kLongestText) throw SystemError(kOutOfStringSpace);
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

bool TextFile::FindLine(std::string_view text, std::string& line) {
  for (;;) {
    if (!end_met_ && position_ < fill_) {
      const text::PlainLines scan = text::ScanPlainLines(buffer_.data(), position_, fill_, text);
      position_ = scan.stop;
      if (scan.found) {
        line.assign(text);
        return true;
      }
      // The line that a failure below must leave in `line`.
      if (scan.took_lines) line.assign(reinterpret_cast<const char*>(buffer_.data() + scan.last_start), scan.last_length);
    }
    // A line that is not plain, or the buffer's end: one line the ordinary way. Every read from
    // the file happens here, once `line` holds the last line taken, so a failing read leaves it as
    // the loop would.
    if (AtEnd()) return false;
    ReadLine(line);
    if (line == text) return true;
  }
}

// The common case of a whole line ended by CR LF inside the buffer, taken in one step; it cannot
// fail part way, so it writes the target directly.
bool TextFile::ReadCommonLine(std::string& line) {
  const std::uint8_t* start = buffer_.data() + position_;
  const std::size_t available = fill_ - position_;
  const std::size_t span = text::FindLineControl(start, available);
  if (span + 1 >= available || start[span] != kCarriageReturn || start[span + 1] != kLineFeed) return false;
  if (span > text::kLongestText) return false;
  line.assign(reinterpret_cast<const char*>(start), span);
  position_ += span + 2;
  return true;
}

// The next byte without taking it, or -1 at the end of the data (physical end or Ctrl-Z).
int TextFile::PeekByte() {
  if (end_met_) return -1;
  if (position_ == fill_ && !Refill()) return -1;
  if (buffer_[position_] == kCtrlZ) {
    end_met_ = true;
    return -1;
  }
  return buffer_[position_];
}

bool TextFile::Refill() {
  if (!fd_) {  // bytes held in memory: they were all there from the start
    end_met_ = true;
    return false;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), left_));
  const ssize_t got = want == 0 ? 0 : posix::ReadSome(fd_.get(), buffer_.data(), want);
  if (got < 0) throw SystemError(ErrorFromErrno(errno));
  left_ -= static_cast<std::uint64_t>(got);
  position_ = 0;
  fill_ = static_cast<std::size_t>(got);
  if (got == 0) end_met_ = true;
  return got > 0;
}

void TextFile::Append(std::string& line, std::size_t count) {
  if (line.size() + count > text::kLongestText) throw SystemError(kOutOfStringSpace);
  line.append(reinterpret_cast<const char*>(buffer_.data() + position_), count);
  position_ += count;
}

void TextFile::WriteLine(std::string_view text) {
  Put(text);
  Put("\r\n");
}

void TextFile::Close() {
  if (mode_ == Mode::kOutput) WriteOut();
  const int err = fd_.Close().code();
  if (err != 0 && mode_ == Mode::kOutput) throw SystemError(ErrorFromErrno(err));
}

void TextFile::Put(std::string_view bytes) {
  std::string& pending = output_.pending();
  while (!bytes.empty()) {
    const std::size_t piece = std::min(kOutputBuffer - pending.size(), bytes.size());
    pending.append(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
    if (pending.size() == kOutputBuffer) WriteOut();
  }
}

void TextFile::WriteOut() {
  if (truncate_pending_) {
    if (::ftruncate(fd_.get(), 0) != 0) Fail(errno);
    truncate_pending_ = false;
  }
  if (const int err = output_.Flush().code(); err != 0) Fail(err);
}

// A write-out that fails loses the buffered bytes and closes the file.
void TextFile::Fail(int err) {
  output_.pending().clear();
  fd_.reset();
  throw SystemError(ErrorFromErrno(err));
}

}  // namespace diskcat::dos
