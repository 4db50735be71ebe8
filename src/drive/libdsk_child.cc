#include "drive/libdsk_child.h"

// libdsk.h uses size_t without including its header.
#include <stddef.h>
#include <libdsk.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drive/decoded_image.h"

namespace diskcat::drive {
namespace {

// Closes the image on every way out.
class OpenImage {
 public:
  OpenImage(const std::string& path, const char* type) {
    if (dsk_open(&driver_, path.c_str(), type, nullptr) != DSK_ERR_OK) driver_ = nullptr;
  }
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;
  ~OpenImage() {
    if (driver_ != nullptr) dsk_close(&driver_);
  }
  DSK_PDRIVER get() const { return driver_; }

 private:
  DSK_PDRIVER driver_ = nullptr;
};

// DOS numbers a track's sectors from 1 whatever the image's own guess of the geometry says.
bool ReadDosSector(DSK_PDRIVER driver, DSK_GEOMETRY geometry, dsk_psect_t sector, std::vector<unsigned char>& out) {
  geometry.dg_secbase = 1;
  out.assign(geometry.dg_secsize, 0);
  return dsk_pread(driver, &geometry, out.data(), 0, 0, sector) == DSK_ERR_OK;
}

// Whether the boot sector holds the parameters of a geometry: without them libdsk's guess is no
// better than a guess (it takes sector 2 for the first of a DOS 1.x diskette).
bool HasParameterBlock(const std::vector<unsigned char>& boot) {
  if (boot.size() < 28) return false;
  const unsigned bytes = boot[11] | (boot[12] << 8), per_track = boot[24] | (boot[25] << 8),
                 heads = boot[26] | (boot[27] << 8);
  return bytes >= 128 && bytes <= 4096 && (bytes & (bytes - 1)) == 0 && per_track >= 1 && per_track <= 63 &&
         heads >= 1 && heads <= 2;
}

// A diskette whose boot sector holds no parameter block: the format its FAT's media byte names.
bool GeometryFromMediaByte(const std::vector<unsigned char>& fat, DSK_GEOMETRY& geometry) {
  if (fat.empty()) return false;
  switch (fat[0]) {
    case 0xFE: return dg_stdformat(&geometry, FMT_160K, nullptr, nullptr) == DSK_ERR_OK;
    case 0xFC: return dg_stdformat(&geometry, FMT_180K, nullptr, nullptr) == DSK_ERR_OK;
    case 0xFF: return dg_stdformat(&geometry, FMT_320K, nullptr, nullptr) == DSK_ERR_OK;
    case 0xFD: return dg_stdformat(&geometry, FMT_360K, nullptr, nullptr) == DSK_ERR_OK;
    default: return false;
  }
}

bool GeometryOf(DSK_PDRIVER driver, DSK_GEOMETRY& geometry) {
  const bool guessed = dsk_getgeom(driver, &geometry) == DSK_ERR_OK;
  if (!guessed && dg_stdformat(&geometry, FMT_360K, nullptr, nullptr) != DSK_ERR_OK) return false;
  std::vector<unsigned char> sector;
  if (!ReadDosSector(driver, geometry, 1, sector)) return guessed;
  if (HasParameterBlock(sector)) return guessed;
  return ReadDosSector(driver, geometry, 2, sector) && GeometryFromMediaByte(sector, geometry);
}

bool Plausible(const DSK_GEOMETRY& g) {
  const std::size_t size = g.dg_secsize;
  if (size < 128 || size > 8192 || (size & (size - 1)) != 0) return false;
  if (g.dg_sectors == 0 || g.dg_sectors > 255 || g.dg_heads == 0 || g.dg_heads > 2) return false;
  if (g.dg_cylinders == 0 || g.dg_cylinders > 255) return false;
  return std::uint64_t{g.dg_cylinders} * g.dg_heads * g.dg_sectors * size <= kMaxImageBytes;
}

// A read that fails for the file's sake, not the sector's, ends the decode.
bool FileFault(dsk_err_t err) {
  return err == DSK_ERR_CORRUPT || err == DSK_ERR_COMPRESS || err == DSK_ERR_NOMEM || err == DSK_ERR_SYSERR;
}

// Opens the image on descriptor `image_fd` as libdsk's `type`, reads every sector of the geometry
// it finds, and writes the record to `out_fd`. Returns 0 when a record was written.
int DecodeImage(int image_fd, int out_fd, const char* type) {
  OpenImage image("/proc/self/fd/" + std::to_string(image_fd), type);
  if (image.get() == nullptr) return 1;
  DSK_GEOMETRY geometry{};
  if (!GeometryOf(image.get(), geometry)) return 1;
  if (!Plausible(geometry)) return 1;
  const std::uint32_t sector_bytes = static_cast<std::uint32_t>(geometry.dg_secsize);
  const std::uint64_t count = std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors;
  // The record is written in place, through a mapping of the memory file: a write a sector costs
  // more than the decode.
  const std::uint64_t record_bytes = kDecodedHeaderBytes + count * sector_bytes + count;
  if (::ftruncate(out_fd, static_cast<off_t>(record_bytes)) != 0) return 1;
  void* mapping = ::mmap(nullptr, record_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, out_fd, 0);
  if (mapping == MAP_FAILED) return 1;
  const std::span<unsigned char> record(static_cast<unsigned char*>(mapping), record_bytes);
  std::memcpy(record.data(), &kDecodedMagic, 4);
  std::memcpy(record.data() + 4, &sector_bytes, 4);
  std::memcpy(record.data() + 8, &count, 8);
  unsigned char* sector = record.data() + kDecodedHeaderBytes;
  unsigned char* state = sector + count * sector_bytes;
  for (dsk_pcyl_t cylinder = 0; cylinder < geometry.dg_cylinders; ++cylinder) {
    for (dsk_phead_t head = 0; head < geometry.dg_heads; ++head) {
      for (dsk_psect_t n = 0; n < geometry.dg_sectors; ++n) {
        const dsk_err_t err = dsk_pread(image.get(), &geometry, sector, cylinder, head, geometry.dg_secbase + n);
        if (FileFault(err)) return 1;
        const SectorState read = err == DSK_ERR_OK ? SectorState::kGood
                                 : err == DSK_ERR_DATAERR ? SectorState::kDataError
                                                          : SectorState::kMissing;
        // A sector that could not be read holds nothing of what the driver left in the buffer.
        if (read == SectorState::kMissing) std::memset(sector, 0, sector_bytes);
        *state++ = static_cast<unsigned char>(read);
        sector += sector_bytes;
      }
    }
  }
  // The starter reads the file once this process has ended; the mapping goes with it.
  return 0;
}

int RunLibdskRole(std::span<char* const> arguments) {
  if (arguments.size() != 1) return 2;
  return DecodeImage(kLibdskImageFd, kLibdskRecordFd, arguments[0]);
}

}  // namespace

const posix::SandboxRole kLibdskRole("libdsk", RunLibdskRole);

}  // namespace diskcat::drive
