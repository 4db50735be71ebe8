#pragma once
// --duplicates in bounded memory, whatever the size of the catalogues: the same groups, in the same
// order, as DuplicateGroups, which holds every entry in memory.
//
// The entries are gathered by key in runs that fit a budget; each run is written to a temporary
// file in the order of its keys' hashes. The runs are then merged key by key (a key's entries stay
// in the order they were found, since the runs follow each other), the groups on more than one
// diskette are kept in another temporary file, and their places are sorted, in runs again when
// there are many, by where each group was first found, which is the order they are written in.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "find/find_options.h"
#include "find/hit_sink.h"
#include "find/spill_file.h"

namespace diskcat::find {

class SpilledDuplicates : public HitSink {
 public:
  // The budget bounds the memory held for entries and groups at any time (for tests, a small one).
  SpilledDuplicates(HitFormat format, Output& output, std::size_t budget = kBudget);
  void StartDiskette(std::string_view volume) override;
  void Take(const Hit& hit) override;
  bool Finish() override;

  static constexpr std::size_t kBudget = 96 << 20;

 private:
  static constexpr std::uint32_t kNoPlace = UINT32_MAX;
  struct RunGroup {
    std::uint64_t first;  // the number of its first entry, in the order found
    std::uint64_t count = 0, bytes = 0;
    std::uint32_t name_length;
    std::uint32_t head = kNoPlace, tail = kNoPlace;  // its first and last place in the arena
  };
  // A group on more than one diskette: its key and where its places lie in the file of runs, in
  // the file of groups.
  struct Kept {
    std::uint64_t first, offset, length;
  };

  std::uint32_t CatalogueNumber(std::string_view catalogue);
  void SpillRun();
  void MergeRuns();
  void KeepGroup(const Kept& kept);
  void SpillKept();
  std::size_t WriteKeptGroups();
  void WriteGroup(const Kept& kept, std::size_t number);
  void WritePlaces(std::uint64_t offset, std::uint64_t length, Hit& hit, const std::string& group);

  HitFormat format_;
  Output& output_;
  std::size_t budget_;
  // The diskette being read: its name with a mark, or a number of its own for each "[]".
  std::string diskette_;
  std::uint64_t unnamed_diskettes_ = 0, entries_ = 0;
  std::vector<std::string> catalogues_;
  std::uint32_t current_catalogue_ = 0;
  bool with_catalogue_ = false;
  std::string key_, place_;  // scratch
  // The run being gathered: its groups, and their places one after another in the order found,
  // each after the arena offset of the next place of its group and its own length.
  std::unordered_map<std::string, RunGroup> run_;
  std::string arena_;
  std::size_t run_bytes_ = 0;
  SpillFile runs_;
  std::vector<std::uint64_t> run_bounds_{0};
  // The groups kept, and where each one's description is (sorted by first entry in runs, once
  // there are many).
  SpillFile groups_;
  std::vector<Kept> kept_;
  SpillFile kept_runs_;
  std::vector<std::uint64_t> kept_bounds_{0};
};

}  // namespace diskcat::find
