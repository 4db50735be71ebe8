#include "scan/sector_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "drive/drive_error.h"

namespace diskcat::scan {
namespace {

constexpr std::uint64_t kChunkBytes = 256 * 1024;

struct FreeContext {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string SectorDigest(drive::Medium& medium) {
  const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  for (std::uint64_t offset = 0; offset < medium.Size(); offset += kChunkBytes) {
    const std::vector<std::uint8_t> chunk = medium.Read(offset, std::min(kChunkBytes, medium.Size() - offset));
    EVP_DigestUpdate(context.get(), chunk.data(), chunk.size());
  }
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
  digest.resize(length);
  return digest;
}

std::optional<std::string> SectorDigestOfFile(const std::string& path) {
  try {
    const std::unique_ptr<drive::Medium> medium = drive::OpenDrive(path);
    return SectorDigest(*medium);
  } catch (const drive::DriveError&) {
    return std::nullopt;
  }
}

}  // namespace diskcat::scan
