#pragma once
// The KryoFlux captures inside an archive: stream files (PREFIXcc.h.raw) sharing a folder and a
// prefix are one capture, one image of the scan, whatever their order in the archive. The
// members are held until the archive's end, up to a cap; those past it are left out of their set
// (their tracks then read as sectors not found).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scan/archive_members.h"
#include "scan/image_job.h"

namespace diskcat::scan {

// Far more than a high-density diskette captured in a few revolutions.
inline constexpr std::uint64_t kMaxHeldStreamBytes = 160ull << 20;

class StreamSets {
 public:
  // Keeps the member when it is a KryoFlux stream file, and says whether it did.
  bool Take(ArchiveMembers::Record& record);
  // One work per set, named by its first member, in the order of their names.
  std::vector<ImageWork> Sets(const std::string& archive);

 private:
  std::map<std::string, std::vector<std::pair<std::string, std::vector<std::uint8_t>>>> sets_;
  std::uint64_t held_ = 0;
};

}  // namespace diskcat::scan
