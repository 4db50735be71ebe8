#pragma once
// The working files of a cataloguing run, all in the current directory.

#include <string>
#include <string_view>

#include "posix/error.h"

namespace diskcat::catalogue {

// The current diskette's listing: raw from the listing command, later in catalogue form.
inline constexpr std::string_view kListingFile = "dirx.txt";
// The listing last copied aside; its first line names the previous diskette.
inline constexpr std::string_view kPreviousListingFile = "diry.txt";
// The output catalogue, the product of the run.
inline constexpr std::string_view kOutputCatalogue = "dirz.udt";

enum class BackupOutcome {
  kNothingToKeep,  // no output catalogue, or an empty one
  kKept,           // renamed to `name`, and the rename is on the disk
  kNoFreeName,     // every backup name is taken; nothing was changed
  kFailed,         // `error` says why; the output catalogue is as it was unless `name` is set
};

struct Backup {
  BackupOutcome outcome = BackupOutcome::kNothingToKeep;
  std::string name;    // the backup name used (set for kKept, and for kFailed once renamed)
  posix::Error error;  // the failed step (kFailed), naming the file or directory it concerns
};

// Renames a non-empty output catalogue to the first free backup name, never replacing an older
// backup even when another process takes the name meanwhile, then syncs the directory, so that
// starting a run never destroys earlier work.
Backup BackUpOutputCatalogue();

}  // namespace diskcat::catalogue
