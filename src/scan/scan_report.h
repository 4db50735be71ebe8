#pragma once
// The report of a scan: one JSON object per image, one a line. A report in a file replaces the
// old one only once the scan is over, so it is never left half-written; one on a pipe or a
// terminal is written as the scan goes.

#include <optional>
#include <string>

#include "posix/atomic_replace.h"
#include "posix/unique_fd.h"
#include "scan/image_job.h"

namespace diskcat::scan {

// The JSON object of one image, without line end. `name` is the name it is catalogued under.
std::string ReportLine(const ImageResult& image, const std::string& name);

class ScanReport {
 public:
  // Throws ScanFatal when the report cannot be made.
  explicit ScanReport(const std::string& path);
  void Add(const std::string& line);
  // Throws ScanFatal.
  void Finish();

 private:
  std::string path_;
  std::optional<posix::AtomicReplace> file_;
  posix::UniqueFd stream_;
  std::string pending_;
};

}  // namespace diskcat::scan
