#include "drive/gzip_image.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <span>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

[[noreturn]] void Corrupt() { throw DriveError(DriveFault::kGeneralFailure); }

class Inflater {
 public:
  Inflater() {
    // 16 + MAX_WBITS: the gzip wrapper, its header and its CRC checked by zlib.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) Corrupt();
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&stream_); }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
};

// What follows a member's end: another member, or zeros to the end of the file (the padding a
// tape or a block device leaves) and nothing more.
bool AnotherMemberFollows(const z_stream& stream) {
  const std::span<const std::uint8_t> rest(stream.next_in, stream.avail_in);
  if (std::all_of(rest.begin(), rest.end(), [](std::uint8_t byte) { return byte == 0; })) return false;
  if (rest.size() < 2 || rest[0] != 0x1F || rest[1] != 0x8B) Corrupt();
  return true;
}

// Where the next inflated bytes go, once `produced` bytes have been: never empty.
using Window = std::function<std::span<std::uint8_t>(std::uint64_t produced)>;

// Inflates every member of `packed` into the windows it is given, and returns the bytes it made.
// Throws once they pass `max_bytes`.
std::uint64_t InflateAll(std::span<const std::uint8_t> packed, std::uint64_t max_bytes, const Window& window) {
  Inflater inflater;
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  std::uint64_t produced = 0;
  for (;;) {
    const std::span<std::uint8_t> out = window(produced);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    const uInt room = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (produced > max_bytes) Corrupt();
    if (result == Z_STREAM_END) {
      if (!AnotherMemberFollows(stream)) return produced;
      if (inflateReset(&stream) != Z_OK) Corrupt();
      continue;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) Corrupt();
    // Room left to write and nothing left to read: the file is cut, and what it held is kept.
    if (stream.avail_in == 0 && stream.avail_out != 0) return produced;
    // Z_BUF_ERROR with no room left to write: the next window takes the rest.
    if (result == Z_BUF_ERROR && stream.avail_out != 0) Corrupt();
  }
}

bool IsGzip(std::span<const std::uint8_t> head, std::uint64_t) {
  return head.size() >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

DecodedContent DecodeGzipEntry(std::vector<std::uint8_t> file) { return Gunzip(file, kMaxImageBytes); }

}  // namespace

const ImageFormat kGzipImage = {"gzip", IsGzip, DecodeGzipEntry};

// Twice through the stream: first to learn its size, holding nothing but a small buffer, then into
// an image of exactly that size. Growing the image as it came would hold up to twice the cap (the
// old buffer and the new while it moved), and a stream beyond the cap would be held to the cap
// before it was refused.
std::vector<std::uint8_t> Gunzip(std::span<const std::uint8_t> packed, std::uint64_t max_bytes) {
  if (packed.size() > UINT_MAX) Corrupt();
  std::vector<std::uint8_t> scratch(256 * 1024);
  const std::uint64_t size = InflateAll(packed, max_bytes, [&](std::uint64_t produced) {
    return std::span<std::uint8_t>(scratch).first(std::min<std::uint64_t>(scratch.size(), max_bytes + 1 - produced));
  });
  scratch = {};
  // One byte more than the stream holds, so that the last call, which only reads its check, has
  // room to be given.
  std::vector<std::uint8_t> image(size + 1);
  if (InflateAll(packed, size, [&](std::uint64_t produced) { return std::span<std::uint8_t>(image).subspan(produced); }) != size) {
    Corrupt();
  }
  image.resize(size);
  return image;
}

}  // namespace diskcat::drive
