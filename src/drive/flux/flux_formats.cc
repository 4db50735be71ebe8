/*
 * Ties the flux containers to the table of image formats. A probe judges the leading bytes; the
 * openers put a FluxMedium over a capture from a file or from memory, and the decoders go through
 * WholeImage, which reads every sector of such a medium at once. KryoFlux differs in that one file
 * may be a single track of a set, so opening it by name can bring in its folder.
 */
#include "drive/flux/flux_formats.h"

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_medium.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/kryoflux_set.h"
#include "drive/flux/kryoflux_stream.h"
#include "drive/flux/scp_capture.h"

namespace diskcat::drive::flux {
namespace {

// "a/b.raw" gives "a", "/b.raw" gives "/" and "b.raw" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Wraps one stream as a set with a single member, so it takes the same way as the streams of an
// archive.
std::unique_ptr<FluxCapture> StreamAlone(std::vector<std::uint8_t> bytes) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  members.emplace_back("", std::move(bytes));
  return KryoFluxFromMembers(std::move(members));
}

// Every sector of a capture held in memory, decoded at once: for a capture inside another format
// (gzip), which the table hands over whole.
DecodedContent WholeImage(std::unique_ptr<FluxCapture> capture) {
  FluxMedium medium(std::move(capture));
  const std::uint64_t sector_bytes = medium.geometry().SectorBytes();
  // Checked before the buffers below are made, as they take their size from the medium.
  if (medium.Size() > kMaxImageBytes) throw DriveError(DriveFault::kGeneralFailure);
  std::vector<std::uint8_t> raw(medium.Size(), 0);
  // Sectors start out as zeros and good; one that fails keeps its zeros and only its state
  // changes.
  std::vector<SectorState> states(medium.Size() / sector_bytes, SectorState::kGood);
  for (std::uint64_t n = 0; n < states.size(); ++n) {
    try {
      const std::vector<std::uint8_t> sector = medium.Read(n * sector_bytes, sector_bytes);
      std::copy(sector.begin(), sector.end(), raw.begin() + static_cast<std::ptrdiff_t>(n * sector_bytes));
    } catch (const DriveError& error) {
      // A data error stays apart; any other fault counts the sector as missing, and the loop goes
      // on to the next.
      states[n] = error.fault() == DriveFault::kDataError ? SectorState::kDataError : SectorState::kMissing;
    }
  }
  return DecodedImage::FromRaw(std::move(raw), static_cast<std::uint32_t>(sector_bytes), states);
}

bool ProbeScp(std::span<const std::uint8_t> head, std::uint64_t) { return LooksLikeScp(head); }
bool ProbeHfe(std::span<const std::uint8_t> head, std::uint64_t) { return LooksLikeHfe(head); }
bool ProbeKryoFlux(std::span<const std::uint8_t> head, std::uint64_t) { return LooksLikeKryoFluxStream(head); }

DecodedContent DecodeScp(std::vector<std::uint8_t> file) { return WholeImage(OpenScp(CaptureFromMemory(std::move(file)))); }
DecodedContent DecodeHfe(std::vector<std::uint8_t> file) { return WholeImage(OpenHfe(CaptureFromMemory(std::move(file)))); }
DecodedContent DecodeKryoFlux(std::vector<std::uint8_t> file) { return WholeImage(StreamAlone(std::move(file))); }

std::unique_ptr<Medium> OpenScpFile(posix::UniqueFd fd, std::uint64_t size, const std::string&) {
  return std::make_unique<FluxMedium>(OpenScp(CaptureFromFile(std::move(fd), size)));
}
std::unique_ptr<Medium> OpenHfeFile(posix::UniqueFd fd, std::uint64_t size, const std::string&) {
  return std::make_unique<FluxMedium>(OpenHfe(CaptureFromFile(std::move(fd), size)));
}
std::unique_ptr<Medium> OpenKryoFluxFile(posix::UniqueFd fd, std::uint64_t size, const std::string& path) {
  // A name that parses as a stream's stands for the whole set: the streams with its prefix are
  // opened from its folder, and `fd` is closed unread. Any other name is opened as a stream on its
  // own.
  if (const std::optional<StreamName> name = ParseStreamName(path)) {
    return std::make_unique<FluxMedium>(OpenKryoFluxFolder(FolderOf(path), name->prefix));
  }
  // Reads at most kMaxStreamFileBytes, whatever the file's size. The bytes are returned by value,
  // so the capture can go right after.
  return std::make_unique<FluxMedium>(StreamAlone(CaptureFromFile(std::move(fd), size)->ReadAt(0, kMaxStreamFileBytes)));
}

std::unique_ptr<Medium> OpenScpBytes(std::vector<std::uint8_t> bytes) {
  return std::make_unique<FluxMedium>(OpenScp(CaptureFromMemory(std::move(bytes))));
}
std::unique_ptr<Medium> OpenHfeBytes(std::vector<std::uint8_t> bytes) {
  return std::make_unique<FluxMedium>(OpenHfe(CaptureFromMemory(std::move(bytes))));
}
std::unique_ptr<Medium> OpenKryoFluxBytes(std::vector<std::uint8_t> bytes) {
  return std::make_unique<FluxMedium>(StreamAlone(std::move(bytes)));
}

}  // namespace

// The functions in one column have the same type for all three formats, so a mixed-up row would
// still compile.
const ImageFormat kScpImage = {"SuperCard Pro flux", ProbeScp, DecodeScp, OpenScpFile, OpenScpBytes};
const ImageFormat kHfeImage = {"HxC bitstream", ProbeHfe, DecodeHfe, OpenHfeFile, OpenHfeBytes};
const ImageFormat kKryoFluxImage = {"KryoFlux stream", ProbeKryoFlux, DecodeKryoFlux, OpenKryoFluxFile, OpenKryoFluxBytes};

// The streams are in memory already, so no folder is searched.
std::unique_ptr<Medium> OpenKryoFluxMembers(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members) {
  return std::make_unique<FluxMedium>(KryoFluxFromMembers(std::move(members)));
}

// Passes no prefix, where OpenKryoFluxFile gives the one from the file's name.
std::unique_ptr<Medium> OpenFluxFolder(const std::string& path) {
  return std::make_unique<FluxMedium>(OpenKryoFluxFolder(path));
}

}  // namespace diskcat::drive::flux
