#pragma once
// Which entries of a collection index a search keeps, besides their names and places: the ones a
// listing shows (no label, no deleted, hidden or system entry) unless --deleted or --hidden asks for
// those alone; and of them the ones with a hash asked for, damage, or a type that matches.

#include <string>
#include <string_view>
#include <unordered_set>

#include "find/dos_wildcard.h"
#include "find/find_options.h"
#include "index/index_reader.h"
#include "posix/error.h"

namespace diskcat::find {

class ContentFilter {
 public:
  explicit ContentFilter(const FindOptions& options);

  // Adds the hashes of a file as sha1sum or md5sum write it (also "SHA1 (NAME) = HEX" lines).
  // Success, or what is wrong: the error names "FILE:LINE" for a line that holds no hash, FILE
  // for the reason it cannot be read.
  posix::Error AddHashesFrom(const std::string& file);

  // By the fields a listing also has.
  bool KeepsListed(const index::IndexEntry& entry) const;
  // Whether Keeps needs the entry's contents (hashes, type, damage) read.
  bool LooksAtContents() const { return damaged_ || type_ || hashes_asked_; }
  bool KeepsContents(const index::IndexEntry& entry) const;

 private:
  bool HasHashAsked(const index::IndexEntry& entry) const;
  void AddHash(std::string hash);

  bool damaged_, deleted_, hidden_, hashes_asked_ = false;
  std::optional<DosWildcard> type_;
  std::unordered_set<std::string> hashes_;  // lower-case hex; their lengths tell them apart
};

// Whether `text` is the hexadecimal form of a CRC32, MD5, SHA-1 or SHA-256.
bool IsHashText(std::string_view text);

}  // namespace diskcat::find
