#pragma once
// A KryoFlux capture: one stream file per track and side, named PREFIXcc.h.raw (two digits of
// cylinder, one of head: "track00.0.raw"), kept in a folder or an archive. Tracks missing from the
// set read as tracks without flux.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drive/flux/flux_capture.h"

namespace diskcat::drive::flux {

// What is read of one stream file; a stream of a few revolutions is well under a megabyte.
inline constexpr std::uint64_t kMaxStreamFileBytes = 16u << 20;

struct StreamName {
  std::string prefix;
  unsigned cylinder = 0;
  unsigned head = 0;
};

// The parts of a stream file's name (its last path component), if it is named as one.
std::optional<StreamName> ParseStreamName(std::string_view name);

// The stream files in `folder`, of the prefix that most of them share, or of `prefix` when
// given. Throws DriveError(kGeneralFailure) when the folder holds none, or its error when it
// cannot be read.
std::unique_ptr<FluxCapture> OpenKryoFluxFolder(const std::string& folder, const std::optional<std::string>& prefix = {});

// A set held in memory: (name, bytes) pairs, such as an archive's members. Members not named as
// stream files are left out; with none named so, a single member stands for cylinder 0, head 0.
std::unique_ptr<FluxCapture> KryoFluxFromMembers(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members);

}  // namespace diskcat::drive::flux
