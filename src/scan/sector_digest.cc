/*
 * Computes the SHA-256 of a medium's sectors, or recovers it from the hexadecimal form in an index
 * record. Both ways give the same 32 raw bytes, so digests from either can be compared directly.
 */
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string SectorDigest(drive::Medium& medium) {
  const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  for (std::uint64_t offset = 0; offset < medium.Size(); offset += kChunkBytes) {
    // The last read is cut to what remains: a medium of 1,474,560 bytes takes five full chunks and
    // one of 163,840. Chunk size does not affect the digest, but the order of the chunks does.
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

std::optional<std::string> SectorDigestOfRecord(const index::DisketteRecord& record) {
  if (!record.every_sector_read) return std::nullopt;
  return SectorDigestOfHex(record.sectors_sha256);
}

// Exactly 64 digits are accepted, and only lowercase letters, since HexDigit gives -1 for
// uppercase ones; one bad digit rejects the whole string.
std::optional<std::string> SectorDigestOfHex(std::string_view hex) {
  if (hex.size() != 2 * 32) return std::nullopt;
  std::string digest(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of a pair is the high half: "a7" gives 10 * 16 + 7 = 167.
    digest[i] = static_cast<char>(high << 4 | low);
  }
  return digest;
}

}  // namespace diskcat::scan
