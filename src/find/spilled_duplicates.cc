/*
 * Groups hits by duplicate key and lists the groups found on more than one diskette, using spill
 * files so that the hits need not all fit in memory. StartDiskette sets the diskette noted with
 * each hit that Take gathers in a table and an arena; when these reach half the budget, they go
 * out as a run sorted by key hash. Finish merges the runs, keeps for each listed group the
 * stretches of the runs file that hold its places, and writes the groups in the order of their
 * first entries.
 */
#include "find/spilled_duplicates.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <string_view>

#include "find/duplicate_key.h"
#include "find/hit_format.h"
#include "text/code_page_437.h"

namespace diskcat::find {
namespace {

// What a group costs in memory besides its key and places: its node in the table, roughly.
constexpr std::size_t kGroupOverhead = 96;

// Numbers take the width of their type in the machine's byte order, so the reader must ask for the
// very type that was put.
template <typename Number>
void Put(std::string& out, Number number) {
  out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

template <typename Number>
Number Get(std::string_view bytes, std::size_t at = 0) {
  Number number;
  // Copied because a number behind a text of varying length may be unaligned.
  std::memcpy(&number, bytes.data() + at, sizeof number);
  return number;
}

void PutText(std::string& out, std::string_view text) {
  Put(out, static_cast<std::uint16_t>(text.size()));  // a line holds at most 32,767 bytes
  out.append(text);
}

// Reads one place and checks its diskette against `first` (set from the first place seen), raising
// `several` when they differ; returns the bytes the place took.
std::uint64_t TakeDiskette(SpillReader& reader, std::string& first, bool& first_seen, bool& several) {
  // A place is [catalogue 4][length 2][diskette][length 2][path][length 2][long name]. The
  // catalogue number is passed over, so equal volume names in two catalogues count as one
  // diskette.
  const std::uint16_t length = Get<std::uint16_t>(reader.Take(6), 4);
  const std::string_view diskette = reader.Take(length);
  // The view must be used before the next Take, which may move the buffer.
  if (!first_seen) {
    first.assign(diskette);
    first_seen = true;
  } else if (diskette != first) {
    several = true;
  }
  const std::uint16_t path = Get<std::uint16_t>(reader.Take(2));
  reader.Skip(path);
  const std::uint16_t long_name = Get<std::uint16_t>(reader.Take(2));
  reader.Skip(long_name);
  // A diskette text of 6 bytes, a path of 3 and no long name make 6 + 6 + 2 + 3 + 2 + 0 = 19.
  return 6u + length + 2u + path + 2u + long_name;
}

// A run's group as the merge sees it: [hash][first][count][key length][name length][places length].
constexpr std::size_t kRunHeader = 8 + 8 + 8 + 4 + 4 + 8;

struct RunHead {
  std::uint64_t hash, first, count, places;
  std::uint32_t name_length;
  std::string key;
  std::size_t run;

  // Used with std::greater, this puts the smallest hash on top of the queue, then the smallest
  // key, then the earliest run. Keys that share a hash stay apart, and the parts of one key come
  // out in the order they were taken.
  bool operator>(const RunHead& other) const {
    if (hash != other.hash) return hash > other.hash;
    if (key != other.key) return key > other.key;
    return run > other.run;
  }
  bool SameKey(const RunHead& other) const { return hash == other.hash && key == other.key; }
};

bool ReadHead(SpillReader& reader, std::size_t run, RunHead& head) {
  if (reader.AtEnd()) return false;
  const std::string_view bytes = reader.Take(kRunHeader);
  head.hash = Get<std::uint64_t>(bytes, 0);
  head.first = Get<std::uint64_t>(bytes, 8);
  head.count = Get<std::uint64_t>(bytes, 16);
  const auto key_length = Get<std::uint32_t>(bytes, 24);
  head.name_length = Get<std::uint32_t>(bytes, 28);
  head.places = Get<std::uint64_t>(bytes, 32);
  // The header's numbers are all read by now, as this Take ends the life of `bytes`.
  head.key.assign(reader.Take(key_length));
  head.run = run;
  return true;
}

std::size_t ReadBlock(std::size_t budget, std::size_t readers) {
  // The readers share a quarter of the budget: 64 MiB and 8 readers give 2 MiB each. With very
  // many readers the 64 KiB floor wins, and together they may exceed that quarter.
  return std::clamp<std::size_t>(budget / 4 / std::max<std::size_t>(readers, 1), 64 << 10, 4 << 20);
}

}  // namespace

SpilledDuplicates::SpilledDuplicates(HitFormat format, Output& output, std::size_t budget)
    : format_(format), output_(output), budget_(budget) {
  arena_.reserve(budget_ / 2);
}

// Must come before the diskette's hits. The leading letter keeps unnamed diskettes apart from
// named ones, and the running number keeps them apart from each other.
void SpilledDuplicates::StartDiskette(std::string_view volume) {
  diskette_.clear();
  if (volume.empty()) {
    diskette_ += 'E';  // each "[]" a diskette of its own
    Put(diskette_, unnamed_diskettes_++);
  } else {
    diskette_ += 'N';
    diskette_.append(volume);
  }
}

void SpilledDuplicates::Take(const Hit& hit) {
  if (hit.entry.is_directory) return;  // a directory's date says nothing about its contents
  with_catalogue_ = hit.with_catalogue;
  key_.clear();
  AppendDuplicateKey(hit.entry, key_);
  auto [at, added] = run_.try_emplace(key_);
  RunGroup& group = at->second;
  if (added) {
    // The running number of the key's first entry in this run, directories not counted; it later
    // decides the group's place in the output.
    group.first = entries_;
    group.name_length = static_cast<std::uint32_t>(hit.entry.name.size());
    run_bytes_ += key_.size() + kGroupOverhead;
  }
  ++entries_;
  ++group.count;
  const auto place = static_cast<std::uint32_t>(arena_.size());
  // Each place in the arena has 8 bytes in front: the offset of the group's next place, and the
  // length of what follows, filled in below once it is known.
  Put(arena_, kNoPlace);
  Put(arena_, std::uint32_t{0});
  Put(arena_, CatalogueNumber(hit.catalogue));
  PutText(arena_, diskette_);
  PutText(arena_, hit.path);
  PutText(arena_, hit.entry.long_name);
  const auto length = static_cast<std::uint32_t>(arena_.size() - place - 8);
  std::memcpy(arena_.data() + place + 4, &length, sizeof length);
  // Linking at the tail keeps a group's places in the order they were taken.
  if (group.tail == kNoPlace) group.head = place;
  else std::memcpy(arena_.data() + group.tail, &place, sizeof place);
  group.tail = place;
  group.bytes += length;
  run_bytes_ += length + 8;
  if (run_bytes_ >= budget_ / 2) SpillRun();
}

std::uint32_t SpilledDuplicates::CatalogueNumber(std::string_view catalogue) {
  // Spares the search through the list while the catalogue stays the same.
  if (current_catalogue_ < catalogues_.size() && catalogues_[current_catalogue_] == catalogue) {
    return current_catalogue_;
  }
  const auto known = std::find(catalogues_.begin(), catalogues_.end(), catalogue);
  // For a new catalogue this is the list's size, the index it gets when appended.
  current_catalogue_ = static_cast<std::uint32_t>(known - catalogues_.begin());
  if (known == catalogues_.end()) catalogues_.emplace_back(catalogue);
  return current_catalogue_;
}

// The run's groups go to the file of runs in the order of their keys' hashes (and keys).
void SpilledDuplicates::SpillRun() {
  std::vector<std::pair<std::uint64_t, const std::pair<const std::string, RunGroup>*>> order;
  order.reserve(run_.size());
  const std::hash<std::string_view> hash;
  for (const auto& entry : run_) order.emplace_back(hash(entry.first), &entry);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    // Ties in the hash are broken by key, as in RunHead's order; the merge relies on both
    // agreeing.
    return a.first != b.first ? a.first < b.first : a.second->first < b.second->first;
  });
  std::string head;
  for (const auto& [key_hash, entry] : order) {
    const auto& [key, group] = *entry;
    head.clear();
    Put(head, key_hash);
    Put(head, group.first);
    Put(head, group.count);
    Put(head, static_cast<std::uint32_t>(key.size()));
    Put(head, group.name_length);
    Put(head, group.bytes);
    head += key;
    runs_.Append(head);
    // Follows the links and leaves out the 8 bytes in front, which `group.bytes` does not count
    // either.
    for (std::uint32_t place = group.head; place != kNoPlace;) {
      const std::string_view header(arena_.data() + place, 8);
      runs_.Append(std::string_view(arena_.data() + place + 8, Get<std::uint32_t>(header, 4)));
      place = Get<std::uint32_t>(header);
    }
  }
  // Only now, as the sorted list points into the table and the places lie in the arena.
  run_.clear();
  arena_.clear();
  run_bytes_ = 0;
  run_bounds_.push_back(runs_.size());
}

// Merges the runs key by key; the groups on more than one diskette go to the file of groups.
void SpilledDuplicates::MergeRuns() {
  runs_.Flush();
  const std::size_t runs = run_bounds_.size() - 1;
  std::vector<SpillReader> readers;
  for (std::size_t run = 0; run < runs; ++run) {
    readers.emplace_back(runs_, run_bounds_[run], run_bounds_[run + 1], ReadBlock(budget_, runs));
  }
  std::priority_queue<RunHead, std::vector<RunHead>, std::greater<RunHead>> heads;
  // From here on the queue holds one head per unfinished run, and that run's reader stands at the
  // head's places.
  for (std::size_t run = 0; run < runs; ++run) {
    RunHead head;
    if (ReadHead(readers[run], run, head)) heads.push(std::move(head));
  }
  std::vector<RunHead> same;
  std::string block, first_diskette;
  while (!heads.empty()) {
    same.clear();
    same.push_back(heads.top());
    heads.pop();
    // A run holds a key only once, so each run adds at most one head.
    while (!heads.empty() && heads.top().SameKey(same.front())) {
      same.push_back(heads.top());
      heads.pop();
    }
    // The earliest run with this key, so its first entry is the first of the whole group.
    const RunHead& lead = same.front();
    std::uint64_t count = 0;
    for (const RunHead& head : same) count += head.count;
    // The block is [key length 4][name length 4][count 8][key][segments 4], then [offset 8][length
    // 8] for each run. A key with 2 places in one run and 3 in another gets count 5 and 2
    // segments.
    block.clear();
    Put(block, static_cast<std::uint32_t>(lead.key.size()));
    Put(block, lead.name_length);
    Put(block, count);
    block += lead.key;
    Put(block, static_cast<std::uint32_t>(same.size()));
    bool first_seen = false, several = false;
    for (const RunHead& head : same) {
      SpillReader& reader = readers[head.run];
      // Noted before any place is read, while the reader still stands at the first one.
      Put(block, reader.offset());
      Put(block, head.places);
      // Only as many places are read as it takes to tell; the rest are passed over.
      std::uint64_t left = head.places;
      while (!several && left > 0) left -= TakeDiskette(reader, first_diskette, first_seen, several);
      // Needed for dropped groups too: the reader must end up exactly at the run's next head.
      reader.Skip(left);
    }
    if (several) {
      const std::uint64_t start = groups_.size();
      groups_.Append(block);
      KeepGroup({lead.first, start, block.size()});
    }
    for (const RunHead& head : same) {
      RunHead next;
      if (ReadHead(readers[head.run], head.run, next)) heads.push(std::move(next));
    }
  }
}

void SpilledDuplicates::KeepGroup(const Kept& kept) {
  kept_.push_back(kept);
  if (kept_.size() * sizeof(Kept) >= budget_ / 4) SpillKept();
}

void SpilledDuplicates::SpillKept() {
  std::sort(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.first < b.first; });
  for (const Kept& kept : kept_) {
    kept_runs_.Append(std::string_view(reinterpret_cast<const char*>(&kept), sizeof kept));
  }
  kept_ = {};
  kept_bounds_.push_back(kept_runs_.size());
}

// The kept groups in the order of their first entries; returns how many were written.
std::size_t SpilledDuplicates::WriteKeptGroups() {
  groups_.Flush();
  std::size_t written = 0;
  // Nothing was spilled, so sorting in memory is enough.
  if (kept_bounds_.size() == 1) {
    std::sort(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.first < b.first; });
    for (const Kept& kept : kept_) WriteGroup(kept, ++written);
    return written;
  }
  if (!kept_.empty()) SpillKept();
  kept_runs_.Flush();
  const std::size_t runs = kept_bounds_.size() - 1;
  std::vector<SpillReader> readers;
  using Head = std::pair<Kept, std::size_t>;
  // The queue puts its greatest element on top, so the comparison is turned round to bring out the
  // lowest first entry.
  const auto later = [](const Head& a, const Head& b) { return a.first.first > b.first.first; };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  const auto read = [&](std::size_t run) {
    if (readers[run].AtEnd()) return;
    Head head{{}, run};
    std::memcpy(&head.first, readers[run].Take(sizeof(Kept)).data(), sizeof(Kept));
    heads.push(head);
  };
  for (std::size_t run = 0; run < runs; ++run) {
    readers.emplace_back(kept_runs_, kept_bounds_[run], kept_bounds_[run + 1], ReadBlock(budget_, runs));
  }
  for (std::size_t run = 0; run < runs; ++run) read(run);
  while (!heads.empty()) {
    const Head head = heads.top();
    heads.pop();
    WriteGroup(head.first, ++written);
    read(head.second);
  }
  return written;
}

void SpilledDuplicates::WriteGroup(const Kept& kept, std::size_t number) {
  std::string block;
  groups_.ReadAt(kept.offset, static_cast<std::size_t>(kept.length), block);
  const auto key_length = Get<std::uint32_t>(block, 0), name_length = Get<std::uint32_t>(block, 4);
  const auto count = Get<std::uint64_t>(block, 8);
  const std::string_view key = std::string_view(block).substr(16, key_length);
  Hit hit;
  hit.with_catalogue = with_catalogue_;
  // A name of 6 and an extension of 3 make a key of 6 + 1 + 3 bytes plus the numbers; taking off
  // all but the extension leaves 3.
  const std::size_t extension_length = key.size() - name_length - 1 - kDuplicateKeyNumbers;
  hit.entry.name = key.substr(0, name_length);
  hit.entry.extension = key.substr(name_length + 1, extension_length);
  const std::string_view numbers = key.substr(key.size() - kDuplicateKeyNumbers);
  // Types and offsets must match what AppendDuplicateKey writes.
  hit.entry.size = Get<std::uint64_t>(numbers);
  hit.entry.year = Get<int>(numbers, 8);
  hit.entry.month = Get<int>(numbers, 12);
  hit.entry.day = Get<int>(numbers, 16);
  hit.entry.hour = Get<int>(numbers, 20);
  hit.entry.minute = Get<int>(numbers, 24);
  if (format_ == HitFormat::kAligned) {
    std::string& out = output_.text();
    if (number > 1) out += '\n';
    text::AppendCp437ToUtf8(ShownName(hit, false), out);
    out += " on " + std::to_string(count) + " places:\n";
  }
  const std::string group = std::to_string(number);
  const std::size_t segments_at = 16 + key_length;
  const auto segments = Get<std::uint32_t>(block, segments_at);
  for (std::uint32_t segment = 0; segment < segments; ++segment) {
    // With a key of 38 bytes the segment count lies at 54, the first segment at 58 and the second
    // at 74.
    const std::size_t at = segments_at + 4 + segment * 16;
    WritePlaces(Get<std::uint64_t>(block, at), Get<std::uint64_t>(block, at + 8), hit, group);
  }
}

void SpilledDuplicates::WritePlaces(std::uint64_t offset, std::uint64_t length, Hit& hit, const std::string& group) {
  SpillReader reader(runs_, offset, offset + length, 1 << 20);
  std::string diskette, path;
  std::string& out = output_.text();
  while (!reader.AtEnd()) {
    const std::string_view place = reader.Take(6);
    hit.catalogue = catalogues_[Get<std::uint32_t>(place)];
    // Diskette and path are copied because later calls of Take end their views; the long name is
    // read last, and the hit is written before the next Take.
    diskette.assign(reader.Take(Get<std::uint16_t>(place, 4)));
    hit.volume = diskette.front() == 'N' ? std::string_view(diskette).substr(1) : std::string_view();
    path.assign(reader.Take(Get<std::uint16_t>(reader.Take(2))));
    hit.path = path;
    hit.entry.long_name = reader.Take(Get<std::uint16_t>(reader.Take(2)));
    if (format_ == HitFormat::kAligned) out += "  ";
    AppendHit(format_, hit, out, "group", group);
    output_.MaybeFlush();
  }
}

bool SpilledDuplicates::Finish() {
  output_.text() += HitHeader(format_, "group");
  // The last hits must become a run as well, since the merge reads only from the runs file.
  if (!run_.empty()) SpillRun();
  MergeRuns();
  const std::size_t written = WriteKeptGroups();
  output_.Flush();
  return written > 0;
}

}  // namespace diskcat::find
