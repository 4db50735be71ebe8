// libFuzzer target: the flux containers (SCP, HFE, a KryoFlux stream), the PLL and the MFM/FM field
// decoder on any bytes, each capture opened as drive A: and its sectors read (as many as a listing
// and an index could want), then listed as a FAT volume. A drive error is the expected answer to
// most inputs; a crash, a sanitizer report, a hang or unbounded memory is a fault.

#include <cstdint>
#include <memory>
#include <vector>

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_medium.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/kryoflux_set.h"
#include "drive/flux/scp_capture.h"
#include "drive/fat/root_directory.h"
#include "listing/listing_format.h"

namespace {

using namespace diskcat::drive;

// Enough sectors for every track of a diskette, without letting a geometry of thousands of
// large sectors make one input run for minutes.
constexpr std::uint64_t kSectorsRead = 3000;

void ReadAndList(std::unique_ptr<flux::FluxCapture> capture) {
  try {
    flux::FluxMedium medium(std::move(capture));
    const std::uint64_t size = medium.geometry().SectorBytes();
    for (std::uint64_t n = 0; n < std::min<std::uint64_t>(medium.Size() / size, kSectorsRead); ++n) {
      try {
        medium.Read(n * size, size);
      } catch (const DriveError&) {
      }
    }
    (void)diskcat::listing::FormatListing(diskcat::fat::ReadVolumeDirectory(medium));
  } catch (const DriveError&) {
  }
}

std::vector<std::uint8_t> Copy(const std::uint8_t* data, std::size_t size) { return std::vector<std::uint8_t>(data, data + size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each reader is given the input whatever its magic says, the magic put right where one is
  // needed, so that mutations reach past it.
  std::vector<std::uint8_t> scp = Copy(data, size), hfe = Copy(data, size);
  if (scp.size() >= 3) std::copy_n("SCP", 3, scp.begin());
  if (hfe.size() >= 8) std::copy_n(size % 2 ? "HXCHFEV3" : "HXCPICFE", 8, hfe.begin());
  try {
    ReadAndList(flux::OpenScp(flux::CaptureFromMemory(std::move(scp))));
  } catch (const DriveError&) {
  }
  try {
    ReadAndList(flux::OpenHfe(flux::CaptureFromMemory(std::move(hfe))));
  } catch (const DriveError&) {
  }
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  members.emplace_back("track00.0.raw", Copy(data, size));
  ReadAndList(flux::KryoFluxFromMembers(std::move(members)));
  return 0;
}
