#pragma once
// What makes two entries the same file for --duplicates: name, extension, size, date and time.

#include <string>

#include "catalogue/catalogue_reader.h"

namespace diskcat::find {

// Appends the key of `entry` to `key`: NAME.EXT, then the size and the date and time as bytes.
inline void AppendDuplicateKey(const catalogue::EntryFields& entry, std::string& key) {
  key.append(entry.name);
  key += '.';
  key.append(entry.extension);
  const int numbers[] = {entry.year, entry.month, entry.day, entry.hour, entry.minute};
  key.append(reinterpret_cast<const char*>(&entry.size), sizeof entry.size);
  key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
}

// The bytes after NAME.EXT in a key.
inline constexpr std::size_t kDuplicateKeyNumbers = sizeof(std::uint64_t) + 5 * sizeof(int);

}  // namespace diskcat::find
