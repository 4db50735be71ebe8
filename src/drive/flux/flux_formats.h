#pragma once
// Flux captures as entries of drive A:'s format table: SCP and HFE files, and a KryoFlux stream
// file (with the rest of its set beside it), each read where it lies, track by track; and a
// folder of KryoFlux stream files.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drive/image_format.h"
#include "drive/medium.h"

namespace diskcat::drive::flux {

extern const ImageFormat kScpImage;
extern const ImageFormat kHfeImage;
// A stream file named as one of a set ("track00.0.raw") opens its whole set; one held in memory,
// or named otherwise, is the one track it holds.
extern const ImageFormat kKryoFluxImage;

// The stream files of a KryoFlux capture held in memory (an archive's members), by name.
std::unique_ptr<Medium> OpenKryoFluxMembers(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members);

// A folder of KryoFlux stream files. Throws DriveError(kGeneralFailure) when it holds none.
std::unique_ptr<Medium> OpenFluxFolder(const std::string& path);

}  // namespace diskcat::drive::flux
