#pragma once
// The names an earlier run's output catalogue is kept under when a new run starts: dirz.bak, then
// dirz.b01 to dirz.b99. An older backup is never replaced, so each run's catalogue survives.

#include <optional>
#include <string>
#include <vector>

namespace diskcat::catalogue {

// Every backup name, oldest first: dirz.bak, dirz.b01, ..., dirz.b99.
std::vector<std::string> BackupNames();

// The first backup name that no entry of the current directory holds (looked up as the file
// channels look names up), or nothing when every one is taken.
std::optional<std::string> FirstFreeBackupName();

}  // namespace diskcat::catalogue
