#include "scan/archive_magic.h"

#include <string_view>

namespace diskcat::scan {
namespace {

bool StartsWith(std::span<const std::uint8_t> start, std::size_t at, std::string_view magic) {
  if (start.size() < at + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (start[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

using namespace std::string_view_literals;

// Formats and compressions the archive reader takes, each known by bytes at a fixed place.
struct Magic {
  std::size_t at;
  std::string_view bytes;
};
constexpr Magic kMagics[] = {
    {0, "PK\x03\x04"sv},                  // zip
    {0, "PK\x05\x06"sv},                  // empty zip
    {0, "7z\xBC\xAF\x27\x1C"sv},          // 7z
    {0, "Rar!\x1A\x07"sv},                // rar, rar5
    {0, "MSCF\0\0\0\0"sv},                // cab
    {2, "-lh"sv},                         // lha
    {2, "-lz"sv},                         // lha (lz methods)
    {257, "ustar"sv},                     // tar
    {0, "\x1F\x8B"sv},                    // gzip
    {0, "\x1F\x9D"sv},                    // compress
    {0, "BZh"sv},                         // bzip2
    {0, "\xFD" "7zXZ\0"sv},               // xz
    {0, "\x5D\0\0"sv},                    // lzma
    {0, "LZIP"sv},                        // lzip
    {0, "\x28\xB5\x2F\xFD"sv},            // zstd
    {0, "\x04\x22\x4D\x18"sv},            // lz4
};

}  // namespace

bool MayBeArchive(std::span<const std::uint8_t> start) {
  for (const Magic& magic : kMagics) {
    if (StartsWith(start, magic.at, magic.bytes)) return true;
  }
  return false;
}

}  // namespace diskcat::scan
