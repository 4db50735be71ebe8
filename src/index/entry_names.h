#pragma once
// The short and long names of a diskette's entries packed into one value (the index's
// entry_names.names), so that a search by name reads a few kilobytes for each diskette instead of
// a row for each entry. Each entry, in the listing's order: the length of its short name, the
// name, the length of its long name ("" for none), the name; each length as 7-bit groups, the
// lowest first, the high bit set on all but the last. The value comes from a file, so it is read
// with every length checked against what is left.
//
//   EntryNamesPacker packer;
//   packer.Add("HELLO.TXT", "Hello world.txt");
//   PackedNames names(packer.packed());
//   for (std::string_view s, l; names.Next(s, l);) ...
//   if (!names.whole()) ...  // malformed: it says nothing about the entries

#include <cstdint>
#include <string>
#include <string_view>

namespace diskcat::index {

class EntryNamesPacker {
 public:
  void Add(std::string_view short_name, std::string_view long_name);
  const std::string& packed() const { return packed_; }
  void Clear() { packed_.clear(); }

 private:
  void AddLength(std::size_t length);

  std::string packed_;
};

class PackedNames {
 public:
  explicit PackedNames(std::string_view packed) : rest_(packed) {}

  // The next entry's names, views into the packed value; false after the last, or at the first
  // length that runs past the end.
  bool Next(std::string_view& short_name, std::string_view& long_name) {
    if (rest_.empty()) return false;
    if (TakeName(short_name) && TakeName(long_name)) return true;
    whole_ = false;
    rest_ = {};
    return false;
  }
  // Whether every byte was read as names: false when a length ran past the end.
  bool whole() const { return whole_; }

 private:
  // Inline: a search reads millions of names through it.
  bool TakeName(std::string_view& name) {
    if (rest_.empty()) return false;
    const auto first = static_cast<unsigned char>(rest_.front());
    if (first < 0x80 && first < rest_.size()) {  // nearly every name: one byte of length
      name = rest_.substr(1, first);
      rest_.remove_prefix(1 + first);
      return true;
    }
    return TakeLongName(name);
  }
  bool TakeLongName(std::string_view& name);

  std::string_view rest_;
  bool whole_ = true;
};

}  // namespace diskcat::index
