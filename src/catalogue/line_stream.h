#pragma once
// The lines of a catalogue file, read in large blocks with the text channels' rules: CR ends a
// line and takes one LF after it, a lone LF stays inside the line (and so does a CR right after
// it), and Ctrl-Z or the physical end ends the file. A file whose first line ends in a lone LF
// was saved by a Unix editor: there a lone LF ends a line too, as CR does, where the channels
// would see one line too long to be a catalogue. A NUL byte ends its line too, marked
// held_nul(): catalogues hold text, and a reader refuses binary data at its first NUL. Memory stays bounded
// whatever the file holds: one block and one line of at most kLongestText bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::catalogue {

class LineStream {
 public:
  // Reads from `fd`, which stays the caller's.
  explicit LineStream(int fd);
  // Reads bytes [start, end) of the regular file `fd` with pread, as if they were the whole
  // file: one of the ranges that SafeLineStart splits a file into.
  LineStream(int fd, std::uint64_t start, std::uint64_t end);

  // The next line into `line`, valid until the next call; false at the end of the file.
  // Throws posix::Failure (without a path: the caller knows the file) when a read fails.
  bool Next(std::string_view& line);

  // The bytes read ahead and not yet returned (empty once the end has been met), so that a
  // caller can take a line of a shape it knows at once, with TakePlainLine.
  std::string_view Buffered() const {
    return end_met_ ? std::string_view() : std::string_view(reinterpret_cast<const char*>(block_.data()) + position_, fill_ - position_);
  }
  // Takes the first `length` bytes of Buffered() and the CR LF after them as the next line; the
  // caller has checked that they hold no CR, LF, NUL or Ctrl-Z.
  void TakePlainLine(std::size_t length) {
    held_nul_ = too_long_ = false;
    plain_ = true;
    line_start_ = block_start_ + position_;
    position_ += length + 2;
    ++number_;
  }

  // The 1-based number of the line last returned.
  std::uint64_t number() const { return number_; }
  // The line last returned was ended by a NUL byte: a sign of binary data.
  bool held_nul() const { return held_nul_; }
  // The line last returned was longer than kLongestText; `line` holds its start only.
  bool too_long() const { return too_long_; }
  // The end came from a Ctrl-Z byte, after which nothing of the file counts.
  bool ended_by_ctrl_z() const { return ctrl_z_met_; }
  // The file offset of the line last returned, and of the byte after its line end.
  std::uint64_t line_start() const { return line_start_; }
  std::uint64_t line_end() const { return block_start_ + position_; }
  // The line last returned is its bytes and CR LF exactly, as it lies in the file: no NUL, LF or
  // extra CR inside, not cut, and not ended by the end of the file.
  bool line_plain() const { return plain_; }

 private:
  bool NextAcrossBlocks(std::string_view& line);
  int PeekByte();
  bool Refill();
  void Keep(const std::uint8_t* bytes, std::size_t count);

  enum class LoneLineFeed { kUndecided, kKeptInLine, kEndsLine };

  int fd_;
  LoneLineFeed lone_line_feed_ = LoneLineFeed::kUndecided;  // decided by the file's first line end
  bool ranged_ = false;
  std::uint64_t offset_ = 0, end_ = 0;  // for a range: where the next read starts, and stops
  bool ctrl_z_met_ = false;
  std::vector<std::uint8_t> block_;
  std::size_t position_ = 0, fill_ = 0;
  bool end_met_ = false;
  std::string scratch_;
  std::uint64_t number_ = 0;
  bool held_nul_ = false, too_long_ = false, plain_ = true;
  std::uint64_t block_start_ = 0, line_start_ = 0;  // file offsets (from the stream's start)
};

// The first offset at or after `offset` (0 < offset <= size) where a line of the regular file
// `fd` starts whatever the bytes before it hold: just past a CR whose byte before is no LF or
// NUL (such a CR always ends a line), and past the LF after it; in a file whose lone LFs end
// lines, just past any CR or LF, and past the LF after a CR. `size` when there is none.
// Throws posix::Failure (without a path: the caller knows the file) when a read fails.
std::uint64_t SafeLineStart(int fd, std::uint64_t offset, std::uint64_t size);

// The first line of the regular file `fd` ends in a lone LF, so that lone LFs end its lines.
// False when the file cannot be read: the reads of its lines then report why.
bool LoneLineFeedsEndLines(int fd);

}  // namespace diskcat::catalogue
