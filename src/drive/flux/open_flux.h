#pragma once
// Drive A: opened on a flux capture: an SCP or HFE file, a KryoFlux stream file (with the rest of
// its set beside it), a folder of KryoFlux stream files, or any of them held in memory.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drive/image_kind.h"
#include "drive/medium.h"
#include "posix/unique_fd.h"

namespace diskcat::drive::flux {

bool IsFluxKind(ImageKind kind);
// The flux kind the start of a file shows, or kRaw.
ImageKind FluxKindOf(std::span<const std::uint8_t> head);

// `fd` is open on `path`, a file of flux `kind`, `size` bytes long; only what is read of it is
// read. A KryoFlux stream file named as one of a set ("track00.0.raw") opens its whole set.
std::unique_ptr<Medium> OpenFluxFile(ImageKind kind, posix::UniqueFd fd, std::uint64_t size, const std::string& path);
std::unique_ptr<Medium> OpenFluxBytes(ImageKind kind, std::vector<std::uint8_t> bytes);
// A folder of KryoFlux stream files. Throws DriveError(kGeneralFailure) when it holds none.
std::unique_ptr<Medium> OpenFluxFolder(const std::string& path);

}  // namespace diskcat::drive::flux
