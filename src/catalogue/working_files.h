#pragma once
// The working files of a cataloguing run, all in the current directory.

#include <string_view>

namespace diskcat {

// The current diskette's listing: raw from the listing command, later in catalogue form.
inline constexpr std::string_view kListingFile = "dirx.txt";
// The listing last copied aside; its first line names the previous diskette.
inline constexpr std::string_view kPreviousListingFile = "diry.txt";
// The output catalogue, the product of the run.
inline constexpr std::string_view kOutputCatalogue = "dirz.udt";
// The previous run's output catalogue, kept when a new run starts.
inline constexpr std::string_view kOutputCatalogueBackup = "dirz.bak";

// Renames a non-empty output catalogue to the backup name, replacing an older backup, so that
// starting a run never destroys the last run's work. Fails with the system's error.
void BackUpOutputCatalogue();

}  // namespace diskcat
