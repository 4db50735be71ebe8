#include "find/index_search.h"

#include "find/range_findings.h"

namespace diskcat::find {
namespace {

// Two to four digits at `at`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

void AssignCp437(std::string_view utf8, std::string& out) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = PatternToCp437(utf8);
      return;
    }
  }
  out.assign(utf8);  // ASCII, the common case, is the same in both
}

void SetModified(const std::optional<std::string>& modified, catalogue::EntryFields& fields) {
  fields.year = fields.month = fields.day = fields.hour = fields.minute = 0;
  if (!modified || modified->size() < 16) return;
  const std::string_view text = *modified;
  const int numbers[] = {Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), Digits(text, 11, 2),
                         Digits(text, 14, 2)};
  for (const int number : numbers) {
    if (number < 0) return;
  }
  fields.year = numbers[0];
  fields.month = numbers[1];
  fields.day = numbers[2];
  fields.hour = numbers[3];
  fields.minute = numbers[4];
}

IndexSearch::IndexSearch(const FindOptions& options, const ContentFilter& filter, HitSink& sink, bool with_contents)
    : IndexSearch(options, SplitPathPattern(PatternToCp437(options.pattern)), filter, sink, with_contents) {}

IndexSearch::IndexSearch(const FindOptions& options, const SplitPattern& pattern, const ContentFilter& filter,
                         HitSink& sink, bool with_contents)
    : pattern_(pattern.name),
      path_filter_(pattern.directories, options.under ? std::optional(PatternToCp437(*options.under)) : std::nullopt),
      filter_(filter),
      sink_(sink),
      with_catalogue_(options.catalogues.size() > 1),
      with_contents_(with_contents),
      with_image_(options.image) {
  if (options.volume_pattern) volume_pattern_.emplace(PatternToCp437(*options.volume_pattern));
}

bool IndexSearch::Search(index::IndexReader& reader, const std::string& shown, std::FILE* errors) {
  shown_ = shown;
  try {
    if (!filter_.LooksAtContents()) {
      reader.FilterNames([this](std::string_view short_name, std::string_view long_name) {
        return NamesMatch(short_name, long_name);
      });
    }
    for (index::IndexDiskette diskette; reader.NextDiskette(diskette);) SearchDiskette(reader, diskette);
  } catch (const index::IndexError& failure) {
    std::fprintf(errors, "diskcat-find: %s: %s\n", shown_.c_str(), failure.what());
    return false;
  }
  return true;
}

void IndexSearch::SearchDiskette(index::IndexReader& reader, const index::IndexDiskette& diskette) {
  AssignCp437(diskette.volume_name, volume_);
  sink_.StartDiskette(volume_);
  if (volume_pattern_ && !volume_pattern_->Matches(volume_)) return;
  directory_.clear();
  path_.clear();
  path_wanted_ = path_filter_.Keeps(path_);
  bool directory_known = false;
  // A filter of contents looks at every entry's: they come with it. Names alone are looked at
  // first, and the contents read only of the entries kept.
  const bool with_contents = filter_.LooksAtContents();
  for (index::IndexEntry entry; with_contents ? reader.NextEntry(entry) : reader.NextListedEntry(entry);) {
    if (!filter_.KeepsListed(entry)) continue;
    if (!directory_known || entry.directory != directory_) {
      directory_known = true;
      directory_ = entry.directory;
      // "\GAMES\DOOM" as a listing's heading gives it: "GAMES\DOOM".
      AssignCp437(std::string_view(directory_).substr(directory_.starts_with('\\') ? 1 : 0), path_);
      path_wanted_ = path_filter_.Keeps(path_);
    }
    if (path_wanted_) TakeEntry(reader, diskette, entry);
  }
}

bool IndexSearch::NamesMatch(std::string_view short_name, std::string_view long_name) {
  if (short_name == "." || short_name == "..") return false;
  const std::size_t dot = short_name.find('.');
  AssignCp437(short_name.substr(0, dot), name_);
  if (dot == std::string_view::npos) extension_.clear();
  else AssignCp437(short_name.substr(dot + 1), extension_);
  AssignCp437(long_name, long_name_);
  return pattern_.MatchesShortName(name_, extension_) || (!long_name_.empty() && pattern_.Matches(long_name_));
}

void IndexSearch::TakeEntry(index::IndexReader& reader, const index::IndexDiskette& diskette, index::IndexEntry& entry) {
  if (!NamesMatch(entry.short_name, entry.long_name.value_or(""))) return;
  Hit hit;
  hit.entry.name = name_;
  hit.entry.extension = extension_;
  hit.entry.long_name = long_name_;
  hit.entry.is_directory = entry.is_directory;
  hit.entry.size = entry.is_directory ? 0 : entry.size;
  if (filter_.LooksAtContents()) {
    if (!filter_.KeepsContents(entry)) return;
  } else {
    reader.ReadContents(entry);
  }
  SetModified(entry.modified, hit.entry);
  hit.catalogue = shown_;
  hit.volume = volume_;
  hit.path = path_;
  hit.with_catalogue = with_catalogue_;
  hit.contents = &entry;
  hit.diskette = &diskette;
  hit.with_contents = with_contents_;
  hit.with_image = with_image_;
  sink_.Take(hit);
}

}  // namespace diskcat::find
