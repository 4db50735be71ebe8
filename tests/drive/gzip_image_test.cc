// gzip images inflated: whole streams, several members, and every way a stream can be wrong.

#include "drive/gzip_image.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&stream, bytes.size()) + 64);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::vector<std::uint8_t> Sample(std::size_t size) {
  std::mt19937 random(16);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() : i / 512);
  return bytes;
}

bool Refused(const std::vector<std::uint8_t>& packed, std::uint64_t max = 1 << 20) {
  try {
    Gunzip(packed, max);
  } catch (const DriveError& error) {
    return error.fault() == DriveFault::kGeneralFailure;
  }
  return false;
}

TEST(GzipImageTest, InflatesOneMemberOrSeveral) {
  const std::vector<std::uint8_t> first = Sample(737280), second = Sample(1000);
  EXPECT_EQ(Gunzip(Gzip(first), 1 << 20), first);
  std::vector<std::uint8_t> both = Gzip(first);
  const std::vector<std::uint8_t> tail = Gzip(second);
  both.insert(both.end(), tail.begin(), tail.end());
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(Gunzip(both, 1 << 20), expected);
}

TEST(GzipImageTest, TheSizeCapHoldsExactly) {
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  EXPECT_EQ(Gunzip(Gzip(zeros), 1 << 20).size(), 1u << 20);
  EXPECT_TRUE(Refused(Gzip(zeros), (1 << 20) - 1));
  // A stream that inflates to 64 MiB of zeros from a few kilobytes.
  EXPECT_TRUE(Refused(Gzip(std::vector<std::uint8_t>(64 << 20, 0)), 32 << 20));
}

TEST(GzipImageTest, CutOrCorruptStreamsAreRefused) {
  const std::vector<std::uint8_t> packed = Gzip(Sample(200000));
  for (const std::size_t cut : {std::size_t{1}, std::size_t{9}, std::size_t{40}, packed.size() / 2, packed.size() - 4,
                                packed.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_TRUE(Refused(std::vector<std::uint8_t>(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut))));
  }
  struct Damage {
    const char* title;
    std::size_t at;
  };
  for (const Damage& d : {Damage{"method", 2}, Damage{"data", packed.size() / 2}, Damage{"CRC", packed.size() - 6},
                          Damage{"length", packed.size() - 2}}) {
    SCOPED_TRACE(d.title);
    std::vector<std::uint8_t> damaged = packed;
    damaged[d.at] ^= 0x5A;
    EXPECT_TRUE(Refused(damaged));
  }
  SCOPED_TRACE("bytes after the stream");
  std::vector<std::uint8_t> trailing = packed;
  trailing.insert(trailing.end(), {0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(Refused(trailing));
}

}  // namespace
}  // namespace diskcat::drive
