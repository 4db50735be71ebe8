#pragma once
// Entries with equal name, size, date and time that are on more than one diskette, gathered
// over all catalogues and written in groups at the end. Memory grows with the distinct entries.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

class DuplicateGroups : public HitSink {
 public:
  DuplicateGroups(HitFormat format, Output& output) : format_(format), output_(output) {}
  void StartDiskette(std::string_view volume) override;
  void Take(const Hit& hit) override;
  bool Finish() override;

 private:
  struct Place {
    std::uint32_t catalogue, diskette, path;
    std::string long_name;
  };
  struct Group {
    std::string name, extension;
    catalogue::EntryFields entry;  // size, date and time; its views are not used
    std::vector<Place> places;
    bool on_several = false;
  };

  std::uint32_t Intern(std::vector<std::string>& names, std::unordered_map<std::string, std::uint32_t>& ids,
                       std::string_view name);
  void WriteGroup(const Group& group, std::size_t number);

  HitFormat format_;
  Output& output_;
  std::unordered_map<std::string, std::size_t> group_of_key_;
  std::vector<Group> groups_;
  // Diskettes are told apart by their volume names; each "[]" is a diskette of its own.
  std::vector<std::string> diskette_names_, paths_, catalogues_;
  std::unordered_map<std::string, std::uint32_t> diskette_ids_, path_ids_, catalogue_ids_;
  std::uint32_t diskette_ = 0;
  bool with_catalogue_ = false;  // several catalogues: each place names its own
};

}  // namespace diskcat::find
