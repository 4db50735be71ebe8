#pragma once
// One open channel's file: its buffer, the line reading and writing rules, and the write-out.
// The reading rules are also those of a listing held in memory (a scan of images), read through
// the same class.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "posix/buffered_writer.h"
#include "posix/unique_fd.h"

namespace diskcat::dos {

class TextFile {
 public:
  enum class Mode { kInput, kOutput };

  // Takes over `fd`, opened for `mode`; `device` and `inode` tell the same file opened twice.
  TextFile(int fd, Mode mode, dev_t device, ino_t inode);
  // Reads `bytes` as the whole of a file opened for input.
  explicit TextFile(std::string_view bytes);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // For input: no byte from offset `end` on is read, as if the file ended there.
  void LimitTo(std::uint64_t end) { left_ = end; }

  Mode mode() const { return mode_; }
  bool Is(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

  // True when no further byte can be read: physical end or a Ctrl-Z byte, which stays met.
  bool AtEnd() { return PeekByte() < 0; }
  // The next line into `target`; on failure `target` keeps what it held.
  void ReadLine(std::string& target);
  // Reads lines until one equals `text`, leaving the file, `line` and any failure exactly as
  // reading them one by one with AtEnd and ReadLine would; true on a hit. Lines are compared where
  // they lie in the buffer and only the last one is copied into `line`.
  bool FindLine(std::string_view text, std::string& line);
  // The text and CR LF into the buffer, written out in blocks.
  void WriteLine(std::string_view text);
  // Writes out what is buffered; the file is unusable afterwards whatever happens.
  void Close();

 private:
  bool ReadCommonLine(std::string& line);
  int PeekByte();
  bool Refill();
  void Append(std::string& line, std::size_t count);
  void Put(std::string_view bytes);
  void WriteOut();
  [[noreturn]] void Fail(int err);

  posix::UniqueFd fd_;
  Mode mode_;
  dev_t device_;
  ino_t inode_;
  std::vector<std::uint8_t> buffer_;  // what was read ahead
  posix::BufferedWriter output_;
  std::string scratch_;
  std::size_t position_ = 0, fill_ = 0;
  std::uint64_t left_ = UINT64_MAX;  // bytes the file may still give, under LimitTo
  bool end_met_ = false;
  bool truncate_pending_ = true;
};

}  // namespace diskcat::dos
