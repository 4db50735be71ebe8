#pragma once
// Numbered text-file channels: a file is opened on a channel number, read or written line by line
// through it, and closed by number or all at once. Every failure throws SystemError, which names
// the file when the failing operation concerned one.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/system_error.h"

namespace diskcat::dos {
class TextFile;
}  // namespace diskcat::dos

namespace diskcat::runtime {

class Channels {
 public:
  Channels();
  // The files of `own_names` (compared ignoring case) are never opened through a symbolic link at
  // their name, for input either: someone else may plant one while the program waits. Output never
  // goes through one, whatever the name.
  explicit Channels(std::vector<std::string> own_names);
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;
  ~Channels();

  // The file `device` and `inode` name is read, whenever it is opened for input, only up to `end`:
  // its bytes from there on are an append that has not finished.
  void LimitInput(dev_t device, ino_t inode, std::uint64_t end);

  void OpenForInput(int channel, std::string_view name);
  // Creates the file when missing; its old content goes at the first write-out, not at opening.
  void OpenForOutput(int channel, std::string_view name);
  // Closing a channel that is not open does nothing.
  void CloseChannel(int channel);
  void CloseAll();
  // True when no further byte can be read: physical end or a Ctrl-Z byte, which stays met.
  bool AtEnd(int channel);
  // The next line into `target`; on failure `target` keeps what it held.
  void ReadLine(int channel, std::string& target);
  // Reads lines into `line` until one equals `text`: true on a hit, false at the end. Leaves the
  // channel, `line` and any failure exactly as a loop of AtEnd and ReadLine would, without copying
  // every line.
  bool FindLine(int channel, std::string_view text, std::string& line);
  // The text's bytes unchanged, then CR LF.
  void WriteLine(int channel, std::string_view text);

  bool IsOpen(int channel) const { return channel >= 0 && channel < kSlots && open_[channel] != nullptr; }

 private:
  dos::TextFile& Find(int channel);
  void CheckOpenRequest(int channel, std::string_view name) const;
  // The failure of an operation on an open channel, naming the channel's file.
  dos::SystemError Named(const dos::SystemError& failure, int channel) const;

  static constexpr int kSlots = 256;  // channel numbers 1 to 255
  std::array<std::unique_ptr<dos::TextFile>, kSlots> open_;
  // Each open channel's file as it was named when opened; a failure names it.
  std::array<std::string, kSlots> names_;
  std::vector<std::string> own_names_;
  struct InputLimit {
    dev_t device;
    ino_t inode;
    std::uint64_t end;
  };
  std::vector<InputLimit> input_limits_;
};

}  // namespace diskcat::runtime
