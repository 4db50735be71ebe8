/*
 * Computes CRC32, MD5, SHA-1 and SHA-256 of the same bytes in one pass, with zlib and OpenSSL, and
 * gives them as lower-case hex. Add takes the content in successive pieces; Finish gives the
 * digests and starts afresh, so one ContentHashes can serve file after file. Sha256Stream does
 * SHA-256 alone and is not restarted.
 */
#include "index/content_hashes.h"

#include <zlib.h>

#include <cstdio>
#include <new>

namespace diskcat::index {
namespace {

EVP_MD_CTX* NewContext() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) throw std::bad_alloc();
  return context;
}

// Two digits a byte, high half first: 0xA7 gives "a7" and 0x05 gives "05".
std::string Hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

// Ends the digest: the context takes no more bytes until EVP_DigestInit_ex is called on it again.
std::string FinishDigest(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  return Hex(digest, length);
}

}  // namespace

ContentHashes::ContentHashes() : md5_(NewContext()), sha1_(NewContext()), sha256_(NewContext()) { Start(); }

ContentHashes::~ContentHashes() {
  EVP_MD_CTX_free(md5_);
  EVP_MD_CTX_free(sha1_);
  EVP_MD_CTX_free(sha256_);
}

void ContentHashes::Start() {
  crc_ = crc32(0L, Z_NULL, 0);
  EVP_DigestInit_ex(md5_, EVP_md5(), nullptr);
  EVP_DigestInit_ex(sha1_, EVP_sha1(), nullptr);
  EVP_DigestInit_ex(sha256_, EVP_sha256(), nullptr);
}

void ContentHashes::Add(std::span<const std::uint8_t> bytes) {
  crc_ = crc32_z(crc_, bytes.data(), bytes.size());
  EVP_DigestUpdate(md5_, bytes.data(), bytes.size());
  EVP_DigestUpdate(sha1_, bytes.data(), bytes.size());
  EVP_DigestUpdate(sha256_, bytes.data(), bytes.size());
}

Digests ContentHashes::Finish() {
  Digests digests;
  // Eight digits and the NUL. Leading zeros are kept, since the matcher compares hashes as text:
  // 0x1F gives "0000001f".
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08lx", crc_ & 0xFFFFFFFFul);
  digests.crc32 = crc;
  digests.md5 = FinishDigest(md5_);
  digests.sha1 = FinishDigest(sha1_);
  digests.sha256 = FinishDigest(sha256_);
  Start();
  return digests;
}

Sha256Stream::Sha256Stream() : context_(NewContext()) { EVP_DigestInit_ex(context_, EVP_sha256(), nullptr); }
Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(context_); }
void Sha256Stream::Add(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }
// Good for one call a stream: unlike ContentHashes::Finish, nothing here starts the context again.
std::string Sha256Stream::Finish() { return FinishDigest(context_); }

std::string Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256Stream stream;
  stream.Add(bytes);
  return stream.Finish();
}

}  // namespace diskcat::index
