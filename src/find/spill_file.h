#pragma once
// A temporary file for work that does not fit in memory: unnamed in $TMPDIR (or /tmp), so that
// it goes with the process whatever ends it. Bytes are appended through a buffer and read back in
// order through another, or by offset. Throws posix::Failure when the file cannot be made,
// written or read.

#include <cstdint>
#include <string>
#include <string_view>

#include "posix/unique_fd.h"

namespace diskcat::find {

class SpillFile {
 public:
  SpillFile();
  SpillFile(SpillFile&&) = default;
  SpillFile& operator=(SpillFile&&) = default;

  void Append(std::string_view bytes);
  // How many bytes the file holds, the buffered ones included.
  std::uint64_t size() const { return written_ + pending_.size(); }
  // Drops what was appended past `size` (a size() seen before).
  void CutBack(std::uint64_t size);
  // Writes out what is buffered, so that it can be read.
  void Flush();
  // `length` bytes from `offset` (flushed), into `out`.
  void ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const;
  void ReadInto(std::uint64_t offset, char* bytes, std::size_t length) const;

  int fd() const { return fd_.get(); }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;

  posix::UniqueFd fd_;
  std::string pending_;
  std::uint64_t written_ = 0;
};

// Reads bytes [start, end) of a flushed spill file in order, in blocks of `block` bytes.
class SpillReader {
 public:
  SpillReader(const SpillFile& file, std::uint64_t start, std::uint64_t end, std::size_t block);

  bool AtEnd() const { return at_ == end_ && position_ == buffered_.size(); }
  // The next `length` bytes, valid until the next call.
  std::string_view Take(std::size_t length);
  // Passes over the next `length` bytes without reading them.
  void Skip(std::uint64_t length);
  // Where in the file the next byte taken lies.
  std::uint64_t offset() const { return at_ - (buffered_.size() - position_); }

 private:
  const SpillFile* file_;
  std::uint64_t at_, end_;
  std::size_t block_;
  std::string buffered_;
  std::size_t position_ = 0;
};

}  // namespace diskcat::find
