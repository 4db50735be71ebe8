/*
 * Chooses the reader for a flux capture and wraps it in a FluxMedium. FluxKindOf tells the kind
 * from the first bytes, and OpenFluxFile and OpenFluxBytes take such a kind to route the file or
 * the bytes. SCP and HFE are single containers read through CaptureBytes, while KryoFlux goes
 * through a set of streams, even when there is only one stream.
 */
#include "drive/flux/open_flux.h"

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_medium.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/kryoflux_set.h"
#include "drive/flux/kryoflux_stream.h"
#include "drive/flux/scp_capture.h"

namespace diskcat::drive::flux {
namespace {

// "/disks/track00.0.raw" gives "/disks" and a bare file name gives ".". A slash at the very start
// is kept, as cutting before it would leave an empty name instead of the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::unique_ptr<FluxCapture> OpenContainer(ImageKind kind, std::unique_ptr<CaptureBytes> bytes) {
  if (kind == ImageKind::kScp) return OpenScp(std::move(bytes));
  if (kind == ImageKind::kHfe) return OpenHfe(std::move(bytes));
  throw DriveError(DriveFault::kGeneralFailure);
}

}  // namespace

bool IsFluxKind(ImageKind kind) {
  return kind == ImageKind::kScp || kind == ImageKind::kHfe || kind == ImageKind::kKryoFlux;
}

ImageKind FluxKindOf(std::span<const std::uint8_t> head) {
  if (LooksLikeScp(head)) return ImageKind::kScp;
  if (LooksLikeHfe(head)) return ImageKind::kHfe;
  if (LooksLikeKryoFluxStream(head)) return ImageKind::kKryoFlux;
  return ImageKind::kRaw;
}

std::unique_ptr<Medium> OpenFluxFile(ImageKind kind, posix::UniqueFd fd, std::uint64_t size, const std::string& path) {
  if (kind != ImageKind::kKryoFlux) {
    return std::make_unique<FluxMedium>(OpenContainer(kind, CaptureFromFile(std::move(fd), size)));
  }
  // The set is opened by path, so `fd` is not read here and closes on return. Passing the prefix
  // keeps another set in the same folder from being chosen because it has more files.
  if (const std::optional<StreamName> name = ParseStreamName(path)) {
    return std::make_unique<FluxMedium>(OpenKryoFluxFolder(FolderOf(path), name->prefix));
  }
  // A stream file on its own is the one track it holds.
  std::vector<std::uint8_t> bytes = CaptureFromFile(std::move(fd), size)->ReadAt(0, kMaxStreamFileBytes);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  members.emplace_back(path, std::move(bytes));
  return std::make_unique<FluxMedium>(KryoFluxFromMembers(std::move(members)));
}

std::unique_ptr<Medium> OpenFluxBytes(ImageKind kind, std::vector<std::uint8_t> bytes) {
  if (kind == ImageKind::kKryoFlux) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
    members.emplace_back("", std::move(bytes));
    return std::make_unique<FluxMedium>(KryoFluxFromMembers(std::move(members)));
  }
  return std::make_unique<FluxMedium>(OpenContainer(kind, CaptureFromMemory(std::move(bytes))));
}

std::unique_ptr<Medium> OpenFluxFolder(const std::string& path) {
  return std::make_unique<FluxMedium>(OpenKryoFluxFolder(path));
}

}  // namespace diskcat::drive::flux
