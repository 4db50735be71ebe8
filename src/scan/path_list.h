#pragma once
// The paths of --files-from: one a line, or each ended by a NUL byte, from a file or standard
// input, so that a job runner can hand a scan its share of a collection.

#include <string>
#include <vector>

namespace diskcat::scan {

// Empty lines are skipped; a line's CR before its LF is kept, as a name may end with one only
// when NUL-separated. Throws ScanFatal when the file cannot be read.
std::vector<std::string> ReadPathList(const std::string& file, bool null_separated);

}  // namespace diskcat::scan
