#pragma once
// Writes a volume label with mtools' mlabel, started directly with an argument vector.

#include <optional>
#include <string>

namespace diskcat::cmd {

// `label` empty clears the label. Returns the cause when the write failed.
std::optional<std::string> WriteVolumeLabel(const std::string& drive_path, const std::string& label);

}  // namespace diskcat::cmd
