/*
 * Groups an archive's KryoFlux streams into captures. Take moves the members it accepts into a set
 * keyed by folder and prefix, and Sets turns each set into one work, then empties the store and
 * its byte count.
 */
#include "scan/archive_stream_sets.h"

#include <algorithm>

#include "drive/flux/flux_formats.h"
#include "drive/flux/kryoflux_set.h"
#include "drive/image_format_table.h"

namespace diskcat::scan {

bool StreamSets::Take(ArchiveMembers::Record& record) {
  const auto stream = drive::flux::ParseStreamName(record.name);
  if (!stream || &drive::FormatOf(record.bytes, record.bytes.size()) != &drive::flux::kKryoFluxImage) return false;
  const std::size_t slash = record.name.rfind('/');
  const std::string set = (slash == std::string::npos ? "" : record.name.substr(0, slash + 1)) + stream->prefix;
  auto& members = sets_[set];
  // A stream past the cap is dropped but still counts as taken, so it is not treated as an image
  // of its own.
  if (held_ + record.bytes.size() <= kMaxHeldStreamBytes) {
    held_ += record.bytes.size();
    members.emplace_back(std::move(record.name), std::move(record.bytes));
  }
  return true;
}

std::vector<ImageWork> StreamSets::Sets(const std::string& archive) {
  std::vector<ImageWork> works;
  for (auto& [set, members] : sets_) {
    // A set whose streams all fell past the cap has an entry but no members, and `front` below
    // needs one.
    if (members.empty()) continue;
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ImageWork work;
    work.path = archive;
    work.member = members.front().first;
    work.streams = std::move(members);
    works.push_back(std::move(work));
  }
  sets_.clear();
  held_ = 0;
  return works;
}

}  // namespace diskcat::scan
