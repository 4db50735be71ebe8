#include "scan/image_container.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "drive/image_kind.h"
#include "posix/read.h"
#include "posix/unique_fd.h"

namespace diskcat::scan {
namespace {

std::string NameOf(drive::ImageKind kind) {
  switch (kind) {
    case drive::ImageKind::kRaw: return "raw";
    case drive::ImageKind::kGzip: return "gzip";
    case drive::ImageKind::kImageDisk: return "ImageDisk";
    case drive::ImageKind::kTeledisk: return "Teledisk";
    case drive::ImageKind::kCopyQm: return "CopyQM";
    case drive::ImageKind::kCfi: return "CFI";
    case drive::ImageKind::kCpcDsk: return "CPC DSK";
    case drive::ImageKind::kExtendedCpcDsk: break;
  }
  return "extended CPC DSK";
}

}  // namespace

std::string ContainerOfBytes(const std::vector<std::uint8_t>& bytes) {
  const std::size_t probe = std::min(bytes.size(), drive::kKindProbeBytes);
  return NameOf(drive::KindOf(std::span(bytes.data(), probe), bytes.size()));
}

std::string ContainerOfFile(const std::string& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0) return "";
  std::vector<std::uint8_t> head(drive::kKindProbeBytes);
  const ssize_t got = posix::ReadFull(fd.get(), head.data(), head.size());
  if (got < 0) return "";
  head.resize(static_cast<std::size_t>(got));
  return NameOf(drive::KindOf(head, static_cast<std::uint64_t>(info.st_size)));
}

}  // namespace diskcat::scan
