#include "catalogue/line_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include "posix/failure.h"
#include "posix/read.h"
#include "text/line_scanner.h"
#include "text/text_limit.h"

namespace diskcat::catalogue {
namespace {

// Large enough that a read costs little per byte, small enough that the block stays in the
// processor's cache between the kernel's copy and the line scan.
constexpr std::size_t kBlockSize = 1 << 17;
constexpr std::uint8_t kCarriageReturn = 13, kLineFeed = 10, kNul = 0, kCtrlZ = 26;

}  // namespace

LineStream::LineStream(int fd) : fd_(fd), block_(kBlockSize) {
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

LineStream::LineStream(int fd, std::uint64_t start, std::uint64_t end)
    : fd_(fd), ranged_(true), offset_(start), end_(end), block_(kBlockSize), block_start_(start) {
  if (start > 0) lone_line_feed_ = LoneLineFeedsEndLines(fd) ? LoneLineFeed::kEndsLine : LoneLineFeed::kKeptInLine;
}

bool LineStream::Next(std::string_view& line) {
  held_nul_ = too_long_ = false;
  plain_ = true;
  line_start_ = block_start_ + position_;
  // Nearly every line ends in CR LF inside the block: it is handed out where it lies.
  if (!end_met_) {
    const std::uint8_t* start = block_.data() + position_;
    const std::size_t available = fill_ - position_;
    const std::size_t span = text::FindLineControl(start, available);
    if (span + 1 < available && start[span] == kCarriageReturn && start[span + 1] == kLineFeed &&
        span <= text::kLongestText) {
      if (lone_line_feed_ == LoneLineFeed::kUndecided) lone_line_feed_ = LoneLineFeed::kKeptInLine;
      line = std::string_view(reinterpret_cast<const char*>(start), span);
      position_ += span + 2;
      ++number_;
      return true;
    }
  }
  return NextAcrossBlocks(line);
}

// The general case: a line that crosses a block, holds LF or NUL, or ends the file.
bool LineStream::NextAcrossBlocks(std::string_view& line) {
  if (PeekByte() < 0) return false;
  line_start_ = block_start_ + position_;
  scratch_.clear();
  bool after_line_feed = false, ended_by_crlf = false;
  for (int next = PeekByte(); next >= 0; next = PeekByte()) {
    const std::uint8_t* start = block_.data() + position_;
    const std::size_t span = text::FindLineControl(start, fill_ - position_);
    if (span > 0) {
      Keep(start, span);
      position_ += span;
      after_line_feed = false;
      continue;
    }
    const auto control = static_cast<std::uint8_t>(next);
    ++position_;
    if (control == kNul) {
      // Binary data: the line ends here, so that a file of zeros (or a device that never ends)
      // is refused at its first byte instead of being read for ever.
      held_nul_ = true;
      break;
    }
    if (control == kLineFeed && lone_line_feed_ == LoneLineFeed::kUndecided) lone_line_feed_ = LoneLineFeed::kEndsLine;
    if (control == kLineFeed && lone_line_feed_ == LoneLineFeed::kEndsLine) {
      plain_ = false;
      break;
    }
    if (lone_line_feed_ == LoneLineFeed::kUndecided) lone_line_feed_ = LoneLineFeed::kKeptInLine;
    if (control == kLineFeed || (control == kCarriageReturn && after_line_feed)) {
      Keep(&control, 1);
      after_line_feed = control == kLineFeed;
      plain_ = false;
      continue;
    }
    if (PeekByte() == kLineFeed) {
      ++position_;  // the LF after a CR belongs to the line end
      ended_by_crlf = true;
    }
    break;
  }
  plain_ = plain_ && ended_by_crlf && !held_nul_ && !too_long_;
  ++number_;
  line = scratch_;
  return true;
}

void LineStream::Keep(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t room = text::kLongestText - std::min(scratch_.size(), text::kLongestText);
  if (count > room) too_long_ = true;
  scratch_.append(reinterpret_cast<const char*>(bytes), std::min(count, room));
}

// The next byte without taking it, or -1 at the end of the data (physical end or Ctrl-Z).
int LineStream::PeekByte() {
  if (end_met_) return -1;
  if (position_ == fill_ && !Refill()) return -1;
  if (block_[position_] == kCtrlZ) {
    end_met_ = ctrl_z_met_ = true;
    return -1;
  }
  return block_[position_];
}

bool LineStream::Refill() {
  ssize_t got;
  if (!ranged_) {
    got = posix::ReadSome(fd_, block_.data(), block_.size());
  } else {
    const std::uint64_t wanted = std::min<std::uint64_t>(block_.size(), end_ - offset_);
    got = wanted == 0 ? 0 : posix::ReadSomeAt(fd_, block_.data(), wanted, offset_);
    if (got > 0) offset_ += static_cast<std::uint64_t>(got);
  }
  if (got < 0) throw posix::Failure(posix::ErrorOf(errno));
  block_start_ += fill_;
  position_ = 0;
  fill_ = static_cast<std::size_t>(got);
  if (got == 0) end_met_ = true;
  return got > 0;
}

bool LoneLineFeedsEndLines(int fd) {
  // The first line end lies within the longest line a catalogue may hold, or the file is no
  // catalogue and how its later lines split does not matter.
  std::vector<std::uint8_t> window(4096);
  for (std::uint64_t at = 0; at <= text::kLongestText + 1;) {
    const ssize_t got = posix::ReadSomeAt(fd, window.data(), window.size(), at);
    if (got <= 0) return false;
    const std::size_t span = text::FindLineControl(window.data(), static_cast<std::size_t>(got));
    if (span < static_cast<std::size_t>(got)) return window[span] == kLineFeed;
    at += static_cast<std::uint64_t>(got);
  }
  return false;
}

std::uint64_t SafeLineStart(int fd, std::uint64_t offset, std::uint64_t size) {
  const bool lone_line_feeds_end = LoneLineFeedsEndLines(fd);
  std::vector<std::uint8_t> window(4096);
  // `before` is the byte at at - 1, carried from one window to the next.
  std::uint64_t at = offset - 1;
  int before = -1;
  while (at < size) {
    const ssize_t got = posix::ReadSomeAt(fd, window.data(), window.size(), at);
    if (got < 0) throw posix::Failure(posix::ErrorOf(errno));
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i, ++at) {
      const std::uint8_t byte = window[static_cast<std::size_t>(i)];
      // A file with a NUL in it is refused at that line: the range holding it runs to the end
      // and is read no further than the NUL, so no time goes into what follows.
      if (byte == kNul) return size;
      if (lone_line_feeds_end && byte == kLineFeed && before != kNul) return at + 1;
      if (byte == kCarriageReturn && before >= 0 && (lone_line_feeds_end || before != kLineFeed) && before != kNul) {
        if (i + 1 < got) return at + 1 + (window[static_cast<std::size_t>(i) + 1] == kLineFeed ? 1 : 0);
        std::uint8_t next = 0;
        const ssize_t one = posix::ReadFullAt(fd, &next, 1, at + 1);
        return at + 1 + (one == 1 && next == kLineFeed ? 1 : 0);
      }
      before = byte;
    }
  }
  return size;
}

}  // namespace diskcat::catalogue
