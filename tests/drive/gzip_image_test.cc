// gzip images inflated: whole streams, several members, and every way a stream can be wrong.

#include "drive/gzip_image.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

// Packs the bytes as one gzip member in memory. The failures are EXPECTs, not ASSERTs, because an
// ASSERT cannot stand in a function that returns a value.
std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper.
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // One deflate call with Z_FINISH ends the stream only if the output has room for all of it, so
  // the buffer is sized by the upper bound and cut to total_out afterwards.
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

// The seed is fixed, so equal sizes give equal bytes and a shorter sample is a prefix of a longer
// one. Every seventh byte is random and the rest change only every 512 bytes, so the data packs
// well but not to nothing.
std::vector<std::uint8_t> Sample(std::size_t size) {
  std::mt19937 random(16);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() : i / 512);
  return bytes;
}

// True only for a DriveError of kGeneralFailure. A normal return or another fault gives false, and
// an exception of another type leaves the function and fails the test.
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
  // The same stream passes at a cap of 1048576 and fails at 1048575, so the cap is the largest
  // size allowed, not the first one refused.
  EXPECT_TRUE(Refused(Gzip(zeros), (1 << 20) - 1));
  // A stream that inflates to 64 MiB of zeros from a few kilobytes.
  EXPECT_TRUE(Refused(Gzip(std::vector<std::uint8_t>(64 << 20, 0)), 32 << 20));
}

// A cut file is read as far as it goes: what it inflates to before the cut, with no check of the
// CRC that the cut took away.
TEST(GzipImageTest, ACutStreamGivesWhatItHoldsBeforeTheCut) {
  const std::vector<std::uint8_t> content = Sample(200000);
  const std::vector<std::uint8_t> packed = Gzip(content);
  struct Case {
    std::size_t cut;
    std::size_t at_least;  // of the content
  };
  // Gzip writes a 10-byte header and an 8-byte trailer (CRC, then length). Cuts at 1 and 9 fall
  // inside the header; a cut at size - 8 loses just the trailer, so the whole content must come
  // out.
  for (const Case& c : {Case{1, 0}, Case{9, 0}, Case{40, 0}, Case{packed.size() / 2, content.size() / 4},
                        Case{packed.size() - 8, content.size()}, Case{packed.size() - 1, content.size()}}) {
    SCOPED_TRACE("cut at " + std::to_string(c.cut));
    const std::vector<std::uint8_t> inflated =
        Gunzip(std::span(packed).first(c.cut), 1 << 20);
    ASSERT_GE(inflated.size(), c.at_least);
    // Must be an ASSERT: std::equal below walks content for as long as inflated runs.
    ASSERT_LE(inflated.size(), content.size());
    EXPECT_TRUE(std::equal(inflated.begin(), inflated.end(), content.begin()));
  }
  SCOPED_TRACE("cut inside a second member");
  std::vector<std::uint8_t> two = Gzip(content);
  const std::vector<std::uint8_t> second = Gzip(Sample(1000));
  // Five bytes are half a header, so the second member adds nothing and the first comes back
  // whole.
  two.insert(two.end(), second.begin(), second.begin() + 5);
  EXPECT_EQ(Gunzip(two, 1 << 20), content);
}

TEST(GzipImageTest, ZerosAfterTheLastMemberArePaddingAndAnythingElseIsRefused) {
  const std::vector<std::uint8_t> content = Sample(20000);
  struct Case {
    const char* title;
    std::vector<std::uint8_t> tail;
    bool read;
  };
  const Case cases[] = {
      {"one zero", {0}, true},
      {"a block of zeros", std::vector<std::uint8_t>(4096, 0), true},
      {"zeros, then a byte", {0, 0, 0, 1}, false},
      {"a byte", {0x1F}, false},
      {"text", {'e', 'n', 'd', '\n'}, false},
  };
  // A lone 1Fh is refused although it starts the gzip magic, unlike the five header bytes of the
  // cut test above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::uint8_t> file = Gzip(content);
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    if (c.read) {
      EXPECT_EQ(Gunzip(file, 1 << 20), content);
    } else {
      EXPECT_TRUE(Refused(file));
    }
  }
}

TEST(GzipImageTest, CorruptStreamsAreRefused) {
  const std::vector<std::uint8_t> packed = Gzip(Sample(200000));
  struct Damage {
    const char* title;
    std::size_t at;
  };
  // Counted from the end, the CRC takes bytes 8 to 5 and the length bytes 4 to 1, so size - 6 and
  // size - 2 hit one each.
  for (const Damage& d : {Damage{"method", 2}, Damage{"data", packed.size() / 2}, Damage{"CRC", packed.size() - 6},
                          Damage{"length", packed.size() - 2}}) {
    SCOPED_TRACE(d.title);
    std::vector<std::uint8_t> damaged = packed;
    // XOR with a nonzero value changes the byte whatever it held.
    damaged[d.at] ^= 0x5A;
    EXPECT_TRUE(Refused(damaged));
  }
}

}  // namespace
}  // namespace diskcat::drive
