#include "drive/libdsk_image.h"

#include <sys/stat.h>

#include <cstdlib>

#include <array>
#include <cstring>
#include <string_view>

#include "drive/drive_error.h"
#include "drive/libdsk_child.h"
#include "posix/memory_file.h"
#include "posix/read.h"
#include "posix/sandbox.h"
#include "posix/scratch_directory.h"

namespace diskcat::drive {
namespace {

[[noreturn]] void Failed() { throw DriveError(DriveFault::kGeneralFailure); }

// A diskette's worth of sectors is decoded in well under a second; the limits only bound a
// decoder gone wrong.
posix::SandboxLimits DecoderLimits() {
  posix::SandboxLimits limits;
  limits.address_space_bytes = 512ull << 20;
  limits.file_bytes = 2 * kMaxImageBytes;
  limits.cpu_seconds = 10;
  limits.wall_time = std::chrono::milliseconds(15000);
  return limits;
}

void ReadAt(int fd, void* out, std::uint64_t length, std::uint64_t offset) {
  if (posix::ReadFullAt(fd, out, length, offset) != static_cast<ssize_t>(length)) Failed();
}

// The child's record, checked as hostile as the file it came from. Read piece by piece into place:
// the sectors straight into the image's own buffer.
DecodedImage ReadRecord(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kDecodedHeaderBytes)) Failed();
  unsigned char header[kDecodedHeaderBytes];
  ReadAt(fd, header, sizeof header, 0);
  std::uint32_t magic = 0, sector_bytes = 0;
  std::uint64_t count = 0;
  std::memcpy(&magic, header, 4);
  std::memcpy(&sector_bytes, header + 4, 4);
  std::memcpy(&count, header + 8, 8);
  if (magic != kDecodedMagic || sector_bytes < 128 || sector_bytes > 8192 || count == 0) Failed();
  if (count > kMaxImageBytes / sector_bytes) Failed();
  const std::uint64_t image_bytes = count * sector_bytes;
  if (static_cast<std::uint64_t>(info.st_size) != kDecodedHeaderBytes + image_bytes + count) Failed();
  std::vector<std::uint8_t> raw(image_bytes);
  ReadAt(fd, raw.data(), image_bytes, kDecodedHeaderBytes);
  std::vector<SectorState> states(count);
  ReadAt(fd, states.data(), count, kDecodedHeaderBytes + image_bytes);
  for (const SectorState state : states) {
    if (static_cast<std::uint8_t>(state) > static_cast<std::uint8_t>(SectorState::kMissing)) Failed();
  }
  DecodedImage image = DecodedImage::FromRaw(std::move(raw), sector_bytes, states);
  return image;
}

}  // namespace

DecodedImage DecodeWithLibdsk(const char* type, std::span<const std::uint8_t> file) {
  posix::UniqueFd in = posix::SealedMemoryFile(
      "diskcat-image", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  posix::UniqueFd out = posix::CreateMemoryFile("diskcat-decoded");
  if (!in || !out) Failed();
  // libdsk unpacks an image it finds compressed into a temporary file, which a
  // child killed before it cleans up would leave behind: its temporary files go in a directory of
  // their own, removed with whatever is in it.
  posix::ScratchDirectory scratch;
  if (!scratch.valid()) Failed();
  posix::SandboxRequest request;
  request.role = &kLibdskRole;
  request.arguments = {type};
  request.environment = {{"TMPDIR", scratch.path()}};
  request.descriptors = {in.get(), out.get()};
  static_assert(kLibdskImageFd == 3 && kLibdskRecordFd == 4, "the descriptors in the order the role takes them");
  request.limits = DecoderLimits();
  if (posix::RunInSandbox(request) != posix::SandboxOutcome::kSucceeded) Failed();
  return ReadRecord(out.get());
}

}  // namespace diskcat::drive
