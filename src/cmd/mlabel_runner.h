#pragma once
// Writes a volume label with mtools' mlabel, started directly with an argument vector.

#include <optional>
#include <string>

namespace diskcat::cmd {

// The first character of `label` (code page 437, capitalised) that mlabel would not write as it
// is: it changes "^" into "~", and some small Greek letters and the florin sign into other bytes.
std::optional<char> FirstCharacterMlabelChanges(const std::string& label);

// `label` (code page 437 bytes) is written exactly as given; empty clears the label. Returns the cause when the write failed.
std::optional<std::string> WriteVolumeLabel(const std::string& drive_path, const std::string& label);

}  // namespace diskcat::cmd
