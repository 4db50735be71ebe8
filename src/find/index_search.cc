#include "find/index_search.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "catalogue/range_pool.h"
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

IndexQuery::IndexQuery(const FindOptions& options, const ContentFilter& content_filter)
    : pattern(SplitPathPattern(PatternToCp437(options.pattern)).name),
      path_filter(SplitPathPattern(PatternToCp437(options.pattern)).directories,
                  options.under ? std::optional(PatternToCp437(*options.under)) : std::nullopt),
      filter(content_filter) {
  if (options.volume_pattern) volume_pattern.emplace(PatternToCp437(*options.volume_pattern));
}

namespace {

// A diskette's hits, kept until they are taken in order.
struct FoundEntry {
  index::IndexEntry entry;
  std::string path, name, extension, long_name;  // code page 437
  catalogue::EntryFields fields;                 // its views are set again when taken
};
struct FoundDiskette {
  index::IndexDiskette diskette;
  std::string volume;  // code page 437
  std::vector<FoundEntry> hits;
};
using PartFindings = std::vector<FoundDiskette>;

std::size_t WeightOf(const PartFindings& part) {
  std::size_t bytes = part.capacity() * sizeof(FoundDiskette);
  for (const FoundDiskette& d : part) bytes += d.diskette.listing.capacity() + d.hits.capacity() * (sizeof(FoundEntry) + 64);
  return bytes;
}

// The search of one part of the diskettes, on a thread of its own.
class PartSearch {
 public:
  explicit PartSearch(const IndexQuery& query) : query_(query) {}

  PartFindings Search(index::IndexReader& reader) {
    if (!query_.filter.LooksAtContents()) {
      reader.FilterNames([this](std::string_view short_name, std::string_view long_name) {
        return NamesMatch(short_name, long_name);
      });
    }
    PartFindings found;
    for (index::IndexDiskette diskette; reader.NextDiskette(diskette);) {
      FoundDiskette& d = found.emplace_back();
      AssignCp437(diskette.volume_name, d.volume);
      d.diskette = diskette;
      if (!query_.volume_pattern || query_.volume_pattern->Matches(d.volume)) SearchDiskette(reader, d);
      d.diskette.listing.clear();  // not needed again
      d.diskette.listing.shrink_to_fit();
    }
    return found;
  }

 private:
  void SearchDiskette(index::IndexReader& reader, FoundDiskette& d) {
    directory_.clear();
    path_.clear();
    path_wanted_ = query_.path_filter.Keeps(path_);
    bool directory_known = false;
    // A filter of contents looks at every entry's: they come with it. Names alone are looked at
    // first, and the contents read only of the entries kept.
    const bool with_contents = query_.filter.LooksAtContents();
    for (index::IndexEntry entry; with_contents ? reader.NextEntry(entry) : reader.NextListedEntry(entry);) {
      if (!query_.filter.KeepsListed(entry)) continue;
      if (!directory_known || entry.directory != directory_) {
        directory_known = true;
        directory_ = entry.directory;
        // "\GAMES\DOOM" as a listing's heading gives it: "GAMES\DOOM".
        AssignCp437(std::string_view(directory_).substr(directory_.starts_with('\\') ? 1 : 0), path_);
        path_wanted_ = query_.path_filter.Keeps(path_);
      }
      if (path_wanted_) TakeEntry(reader, entry, d);
    }
  }

  // Whether the names of an entry match the pattern; its fields in code page 437 left in
  // name_, extension_ and long_name_.
  bool NamesMatch(std::string_view short_name, std::string_view long_name) {
    if (short_name == "." || short_name == "..") return false;
    const std::size_t dot = short_name.find('.');
    AssignCp437(short_name.substr(0, dot), name_);
    if (dot == std::string_view::npos) extension_.clear();
    else AssignCp437(short_name.substr(dot + 1), extension_);
    AssignCp437(long_name, long_name_);
    return query_.pattern.MatchesShortName(name_, extension_) ||
           (!long_name_.empty() && query_.pattern.Matches(long_name_));
  }

  void TakeEntry(index::IndexReader& reader, index::IndexEntry& entry, FoundDiskette& d) {
    if (!NamesMatch(entry.short_name, entry.long_name.value_or(""))) return;
    if (query_.filter.LooksAtContents()) {
      if (!query_.filter.KeepsContents(entry)) return;
    } else {
      reader.ReadContents(entry);
    }
    FoundEntry& hit = d.hits.emplace_back();
    hit.entry = entry;
    hit.path = path_;
    hit.name = name_;
    hit.extension = extension_;
    hit.long_name = long_name_;
    hit.fields.is_directory = entry.is_directory;
    hit.fields.size = entry.is_directory ? 0 : entry.size;
    SetModified(entry.modified, hit.fields);
  }

  const IndexQuery& query_;
  std::string directory_, path_, name_, extension_, long_name_;
  bool path_wanted_ = true;
};

// Parts of about this many diskettes (of a thousand entries each, as large collections have them).
constexpr std::uint64_t kPartDiskettes = 64;
constexpr unsigned kMostThreads = 8;

}  // namespace

IndexSearch::IndexSearch(const FindOptions& options, const ContentFilter& filter, HitSink& sink, bool with_contents)
    : query_(options, filter),
      sink_(sink),
      with_catalogue_(options.catalogues.size() > 1),
      with_contents_(with_contents),
      with_image_(options.image) {}

bool IndexSearch::Search(const std::string& path, index::IndexReader& reader, const std::string& shown,
                         std::FILE* errors) {
  try {
    const std::uint64_t diskettes = reader.DisketteCount();
    std::vector<std::uint64_t> bounds;
    for (std::uint64_t first = 0; first < diskettes; first += kPartDiskettes) bounds.push_back(first);
    bounds.push_back(diskettes);
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), kMostThreads, bounds.size() - 1}));
    catalogue::RangePool<PartFindings> pool(
        std::move(bounds),
        [&](std::uint64_t first, std::uint64_t end) {
          index::IndexReader part(path);
          part.LimitDiskettes(first, end - first);
          return PartSearch(query_).Search(part);
        },
        WeightOf, std::max(1u, threads));
    for (std::size_t at = 0; at < pool.ranges(); ++at) {
      const PartFindings part = pool.Take(at);
      for (const FoundDiskette& d : part) {
        sink_.StartDiskette(d.volume);
        for (const FoundEntry& found : d.hits) {
          Hit hit;
          hit.entry = found.fields;
          hit.entry.name = found.name;
          hit.entry.extension = found.extension;
          hit.entry.long_name = found.long_name;
          hit.catalogue = shown;
          hit.volume = d.volume;
          hit.path = found.path;
          hit.with_catalogue = with_catalogue_;
          hit.contents = &found.entry;
          hit.diskette = &d.diskette;
          hit.with_contents = with_contents_;
          hit.with_image = with_image_;
          sink_.Take(hit);
        }
      }
    }
  } catch (const index::IndexError& failure) {
    std::fprintf(errors, "diskcat-find: %s: %s\n", shown.c_str(), failure.what());
    return false;
  }
  return true;
}

}  // namespace diskcat::find
