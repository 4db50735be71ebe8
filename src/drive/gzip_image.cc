#include "drive/gzip_image.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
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

bool IsGzip(std::span<const std::uint8_t> head, std::uint64_t) {
  return head.size() >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

DecodedContent DecodeEntry(std::vector<std::uint8_t> file) { return Gunzip(file, kMaxImageBytes); }

}  // namespace

const ImageFormat kGzipImage = {"gzip", IsGzip, DecodeEntry};

std::vector<std::uint8_t> Gunzip(std::span<const std::uint8_t> packed, std::uint64_t max_bytes) {
  if (packed.size() > UINT_MAX) Corrupt();
  Inflater inflater;
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  std::vector<std::uint8_t> out;
  constexpr std::size_t kStep = 256 * 1024;
  for (;;) {
    if (stream.total_out == out.size()) {
      if (out.size() > max_bytes) Corrupt();
      out.resize(std::min<std::uint64_t>(out.size() + kStep, max_bytes + 1));
    }
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (stream.total_out > max_bytes) Corrupt();
    if (result == Z_STREAM_END) {
      if (!AnotherMemberFollows(stream)) break;
      const uLong total_out = stream.total_out;
      if (inflateReset(&stream) != Z_OK) Corrupt();
      stream.total_out = total_out;
      continue;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) Corrupt();
    if (result == Z_BUF_ERROR && stream.avail_in != 0 && stream.avail_out != 0) Corrupt();
    // Room left to write and nothing left to read: the file is cut, and what it held is kept.
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  out.resize(stream.total_out);
  return out;
}

}  // namespace diskcat::drive
