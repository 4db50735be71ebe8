#pragma once
// CRC32 (zlib), MD5, SHA-1 and SHA-256 (OpenSSL's libcrypto) of one stream of bytes, in one pass.

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>

namespace diskcat::index {

struct Digests {
  std::string crc32;   // 8 lower-case hexadecimal digits
  std::string md5, sha1, sha256;  // lower-case hexadecimal
};

class ContentHashes {
 public:
  ContentHashes();
  ~ContentHashes();
  ContentHashes(const ContentHashes&) = delete;
  ContentHashes& operator=(const ContentHashes&) = delete;

  void Add(std::span<const std::uint8_t> bytes);
  // The digests of everything added since the last Finish; starts afresh.
  Digests Finish();

 private:
  void Start();

  unsigned long crc_ = 0;
  EVP_MD_CTX* md5_;
  EVP_MD_CTX* sha1_;
  EVP_MD_CTX* sha256_;
};

// The SHA-256 of `bytes`, in lower-case hexadecimal.
std::string Sha256Of(std::span<const std::uint8_t> bytes);

// A running SHA-256, for the sectors of a whole diskette.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Add(std::span<const std::uint8_t> bytes);
  std::string Finish();

 private:
  EVP_MD_CTX* context_;
};

}  // namespace diskcat::index
