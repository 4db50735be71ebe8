/*
 * Decides which index entries a search keeps, by their flags and by their contents. Hashes from
 * the options and from a sums file go into one lower-case set, which must be filled before entries
 * are tested. KeepsListed judges the flags and KeepsContents the damage, type and hashes.
 */
#include "find/content_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace diskcat::find {
namespace {

std::string Lower(std::string_view hex) {
  std::string lower(hex);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  return lower;
}

// The hash of one line of a sums file: "HEX  NAME", "HEX *NAME", "\HEX  NAME" (a name with
// escapes), "HEX" alone, or the tagged "SHA1 (NAME) = HEX". Empty for a line without one.
std::string_view HashOfLine(std::string_view line) {
  if (line.starts_with('\\')) line.remove_prefix(1);
  const std::string_view first = line.substr(0, line.find_first_of(" \t"));
  // In "SHA1 (A.TXT) = HEX" the first word is no hash, so the text after the last ") = " is taken;
  // searching from the end copes with a file name that contains the same characters.
  if (IsHashText(first)) return first;
  const std::size_t equals = line.rfind(") = ");
  if (equals != std::string_view::npos) return line.substr(equals + 4);
  return first;
}

}  // namespace

// The lengths are those of CRC32, MD5, SHA-1 and SHA-256 in hex digits; the kind is not kept.
bool IsHashText(std::string_view text) {
  const std::size_t length = text.size();
  return (length == 8 || length == 32 || length == 40 || length == 64) &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

ContentFilter::ContentFilter(const FindOptions& options)
    : damaged_(options.damaged), deleted_(options.deleted), hidden_(options.hidden) {
  if (options.type_pattern) type_.emplace(*options.type_pattern);
  for (const std::string& hash : options.hashes) AddHash(hash);
}

void ContentFilter::AddHash(std::string hash) {
  hashes_asked_ = true;
  hashes_.insert(Lower(hash));
}

posix::Error ContentFilter::AddHashesFrom(const std::string& file) {
  // Set before reading, so a file that lists no hashes keeps nothing instead of everything.
  hashes_asked_ = true;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "re"), std::fclose);
  if (!in) return posix::ErrorOf(errno, file);
  char* buffer = nullptr;
  std::size_t capacity = 0;
  posix::Error problem;
  std::uint64_t number = 0;
  // Stops at the first bad line; hashes added before it remain. getline reuses and grows one
  // buffer, which is freed after the loop.
  for (ssize_t got; problem.ok() && (got = ::getline(&buffer, &capacity, in.get())) >= 0;) {
    ++number;
    std::string_view line(buffer, static_cast<std::size_t>(got));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    const std::string_view hash = HashOfLine(line);
    if (IsHashText(hash)) {
      AddHash(std::string(hash));
    } else {
      problem = posix::ErrorWithReason(EINVAL, file + ":" + std::to_string(number),
                                       "no CRC32, MD5, SHA-1 or SHA-256 at the start of the line");
    }
  }
  if (problem.ok() && std::ferror(in.get())) problem = posix::ErrorOf(errno, file);
  std::free(buffer);
  return problem;
}

bool ContentFilter::KeepsListed(const index::IndexEntry& entry) const {
  if (entry.is_volume_label || entry.deleted != deleted_) return false;
  // Not a widening: with the option only hidden or system entries pass, without it only the
  // others.
  return (entry.hidden() || entry.system()) == hidden_;
}

bool ContentFilter::HasHashAsked(const index::IndexEntry& entry) const {
  // One set serves the four kinds, as their lengths differ. One match is enough.
  for (const std::optional<std::string>* hash : {&entry.crc32, &entry.md5, &entry.sha1, &entry.sha256}) {
    if (*hash && hashes_.contains(**hash)) return true;
  }
  return false;
}

bool ContentFilter::KeepsContents(const index::IndexEntry& entry) const {
  if (damaged_ && !entry.damaged()) return false;
  // With a type pattern, an entry of no recorded type is dropped.
  if (type_ && (!entry.type || !type_->Matches(*entry.type))) return false;
  return !hashes_asked_ || HasHashAsked(entry);
}

}  // namespace diskcat::find
