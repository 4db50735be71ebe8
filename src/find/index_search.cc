#include "find/index_search.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "catalogue/range_pool.h"
#include "find/range_findings.h"
#include "index/entry_names.h"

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

bool IsAscii(std::string_view text) {
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

}  // namespace

void AssignCp437(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) out.assign(utf8);  // the common case, the same in both
  else out = PatternToCp437(utf8);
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

// The search of one thread: a reader of its own, the parts of the diskettes it takes searched one
// after another through it.
class PartSearch {
 public:
  PartSearch(const std::string& path, const IndexQuery& query) : reader_(path), query_(query) {
    if (!query_.filter.LooksAtContents()) {
      reader_.FilterNames([this](std::string_view short_name, std::string_view long_name) {
        return NamesMayMatch(short_name, long_name);
      });
    }
  }
  PartSearch(const PartSearch&) = delete;
  PartSearch& operator=(const PartSearch&) = delete;

  PartFindings Search(const index::IndexReader::DisketteKey& first, const std::optional<index::IndexReader::DisketteKey>& end) {
    reader_.LimitDiskettes(first, end);
    PartFindings found;
    for (index::IndexDiskette diskette; reader_.NextDiskette(diskette);) {
      FoundDiskette& d = found.emplace_back();
      AssignCp437(diskette.volume_name, d.volume);
      d.diskette = diskette;
      const bool volume_wanted = !query_.volume_pattern || query_.volume_pattern->Matches(d.volume);
      if (volume_wanted && MayHoldHits()) SearchDiskette(d);
      d.diskette.listing.clear();  // not needed again
      d.diskette.listing.shrink_to_fit();
    }
    return found;
  }

 private:
  void SearchDiskette(FoundDiskette& d) {
    directory_.clear();
    path_.clear();
    path_wanted_ = query_.path_filter.Keeps(path_);
    bool directory_known = false;
    // A filter of contents looks at every entry's: they come with it. Names alone are looked at
    // first, and the contents read only of the entries kept.
    const bool with_contents = query_.filter.LooksAtContents();
    for (index::IndexEntry entry; with_contents ? reader_.NextEntry(entry) : reader_.NextListedEntry(entry);) {
      if (!query_.filter.KeepsListed(entry)) continue;
      if (!directory_known || entry.directory != directory_) {
        directory_known = true;
        directory_ = entry.directory;
        // "\GAMES\DOOM" as a listing's heading gives it: "GAMES\DOOM".
        AssignCp437(std::string_view(directory_).substr(directory_.starts_with('\\') ? 1 : 0), path_);
        path_wanted_ = query_.path_filter.Keeps(path_);
      }
      if (path_wanted_) TakeEntry(entry, d);
    }
  }

  // Whether some entry of the diskette has names that match, by the names the index packs for
  // it, so that a diskette of none costs no step through its entries. Only a whole packed value
  // says none.
  bool MayHoldHits() {
    const std::optional<std::string_view> packed = reader_.EntryNames();
    if (!packed) return true;
    index::PackedNames names(*packed);
    for (std::string_view short_name, long_name; names.Next(short_name, long_name);) {
      if (NamesMayMatch(short_name, long_name)) return true;
    }
    return !names.whole();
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
    return Cp437NamesMatch(name_, extension_, long_name_);
  }

  // The same without keeping the fields, for the entries looked at before any is taken. Names in
  // ASCII, nearly all of them, are the same bytes in code page 437, and are matched where they lie.
  bool NamesMayMatch(std::string_view short_name, std::string_view long_name) {
    // Most names fail on their first character, told before anything else is looked at.
    if (FailsAtFirst(short_name) && (long_name.empty() || FailsAtFirst(long_name))) return false;
    if (!IsAscii(short_name) || !IsAscii(long_name)) return NamesMatch(short_name, long_name);
    if (short_name == "." || short_name == "..") return false;
    const std::size_t dot = short_name.find('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : short_name.substr(dot + 1);
    return Cp437NamesMatch(short_name.substr(0, dot), extension, long_name);
  }

  // A name whose first byte is ASCII has it in code page 437 too: "." or a short name's first.
  bool FailsAtFirst(std::string_view name) const {
    return !name.empty() && static_cast<unsigned char>(name[0]) < 0x80 && !query_.pattern.MayStartWith(name[0]);
  }

  bool Cp437NamesMatch(std::string_view name, std::string_view extension, std::string_view long_name) const {
    return query_.pattern.MatchesShortName(name, extension) || (!long_name.empty() && query_.pattern.Matches(long_name));
  }

  void TakeEntry(index::IndexEntry& entry, FoundDiskette& d) {
    if (!NamesMatch(entry.short_name, entry.long_name.value_or(""))) return;
    if (query_.filter.LooksAtContents()) {
      if (!query_.filter.KeepsContents(entry)) return;
    } else {
      reader_.ReadContents(entry);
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

  index::IndexReader reader_;
  const IndexQuery& query_;
  std::string directory_, path_, name_, extension_, long_name_;
  bool path_wanted_ = true;
};

// The threads' searches, each taken again for the next part a thread takes: one connection, and
// its cache, for each thread rather than for each part.
class PartSearches {
 public:
  PartSearches(const std::string& path, const IndexQuery& query) : path_(path), query_(query) {}

  std::unique_ptr<PartSearch> Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<PartSearch> search = std::move(idle_.back());
        idle_.pop_back();
        return search;
      }
    }
    return std::make_unique<PartSearch>(path_, query_);
  }
  void Give(std::unique_ptr<PartSearch> search) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(search));
  }

 private:
  const std::string& path_;
  const IndexQuery& query_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PartSearch>> idle_;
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
    const std::vector<index::IndexReader::DisketteKey> starts = reader.DisketteStarts(kPartDiskettes);
    std::vector<std::uint64_t> bounds(starts.size() + 1);
    std::iota(bounds.begin(), bounds.end(), 0);
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), kMostThreads, starts.size()}));
    PartSearches searches(path, query_);
    catalogue::RangePool<PartFindings> pool(
        std::move(bounds),
        [&](std::uint64_t first, std::uint64_t end) {
          std::unique_ptr<PartSearch> search = searches.Take();
          PartFindings found = search->Search(starts[first], end < starts.size() ? std::optional(starts[end]) : std::nullopt);
          searches.Give(std::move(search));
          return found;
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
