#pragma once
// The records of one directory, taken in order until the end mark: its live entries with their
// long names, and the volume label entry when there is one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/fat/directory_entry.h"

namespace diskcat::fat {

struct DirectoryContents {
  std::optional<std::string> label;     // the first label entry's 11 bytes, trailing blanks removed
  std::vector<DirectoryEntry> entries;  // live short entries other than labels, in disk order
};

class RecordCollector {
 public:
  explicit RecordCollector(DirectoryContents& out) : out_(out) {}

  // Takes the whole records of `block`. False once the end mark or the most records a directory
  // may hold has been met: nothing after that belongs to the directory.
  bool Add(const std::vector<std::uint8_t>& block);

 private:
  bool AddRecord(const std::uint8_t* record);
  void AddEntry(const std::uint8_t* record);

  DirectoryContents& out_;
  LongNameAssembler long_name_;
  std::size_t records_ = 0;
};

}  // namespace diskcat::fat
