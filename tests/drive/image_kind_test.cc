// An image's kind is told by its first bytes (and, for CFI, its track structure), never its name.

#include "drive/image_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat::drive {
namespace {

// The start must fit in size, since the copy does not check. A literal passed as start ends at its
// first NUL, so text with a zero inside needs an explicit length, as the Teledisk cases do; a zero
// at the end comes from the padding.
std::vector<std::uint8_t> Bytes(const std::string& start, std::size_t size = 4096) {
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy(start.begin(), start.end(), bytes.begin());
  return bytes;
}

// A 1.44 MB diskette, 2880 sectors of 512 bytes, with the 55h AAh signature closing the first
// sector.
std::vector<std::uint8_t> BootSector() {
  std::vector<std::uint8_t> bytes = Bytes("\xEB\x3C\x90MSDOS5.0", 1474560);
  bytes[510] = 0x55;
  bytes[511] = 0xAA;
  return bytes;
}

// CFI tracks: a 16-bit length, then blocks (count, bytes) or (8000h | count, one byte repeated).
std::vector<std::uint8_t> Cfi(int tracks, unsigned sectors_per_track) {
  std::vector<std::uint8_t> file;
  const unsigned bytes = sectors_per_track * 512;
  for (int t = 0; t < tracks; ++t) {
    // Three literal bytes, then the rest of the track as one run.
    const unsigned run = bytes - 3;
    // Each track takes 10 bytes: the length 8, a literal block of 5 and a run of 3. For 9 sectors
    // the run is 4605 = 11FDh, stored as FDh 91h. The run must stay below 8000h, as the top bit
    // marks it as a run.
    file.insert(file.end(), {8, 0, 3, 0, 0xEB, 0x3C, 0x90, static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(0x80 | (run >> 8)), 0xF6});
  }
  return file;
}

TEST(ImageKindTest, MagicBytesNameTheKind) {
  struct Case {
    const char* title;
    std::vector<std::uint8_t> bytes;
    ImageKind kind;
  };
  const Case cases[] = {
      {"gzip", Bytes("\x1F\x8B\x08"), ImageKind::kGzip},
      {"ImageDisk", Bytes("IMD 1.18: 01/01/2000"), ImageKind::kImageDisk},
      {"Teledisk", Bytes(std::string("TD\0\x15", 4)), ImageKind::kTeledisk},
      {"Teledisk, advanced compression", Bytes(std::string("td\0\x15", 4)), ImageKind::kTeledisk},
      {"Teledisk of a later volume is not read", Bytes(std::string("TD\1\x15", 4)), ImageKind::kRaw},
      {"CopyQM", Bytes("CQ\x14\x00"), ImageKind::kCopyQm},
      {"CPC DSK", Bytes("MV - CPCEMU Disk-File\r\n"), ImageKind::kCpcDsk},
      {"extended DSK", Bytes("EXTENDED CPC DSK File\r\n"), ImageKind::kExtendedCpcDsk},
      {"a FAT boot sector", BootSector(), ImageKind::kRaw},
      {"zeros", Bytes(""), ImageKind::kRaw},
      {"empty", {}, ImageKind::kRaw},
      {"one byte of a gzip magic", Bytes("\x1F", 1), ImageKind::kRaw},
      {"CFI, 80 tracks of 18 sectors", Cfi(80, 18), ImageKind::kCfi},
      {"CFI, one track", Cfi(1, 9), ImageKind::kCfi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The probe gets the start of the file and, apart from it, the file's full size. The min keeps
    // first() within short files, such as the empty one.
    EXPECT_EQ(KindOf(std::span(c.bytes).first(std::min(c.bytes.size(), kKindProbeBytes)), c.bytes.size()), c.kind);
  }
}

TEST(ImageKindTest, CfiIsTakenOnlyForSoundTracks) {
  struct Case {
    const char* title;
    std::size_t at;  // byte of a two-track file changed
    std::uint8_t value;
  };
  // Offsets into the 10-byte tracks: 0 is the length, 2 the literal count, 7 and 8 the run word.
  // Byte 18 is the high half of the second track's run; A3h makes it 23FDh = 9213, so that track
  // holds 18 sectors against the first one's 9.
  const Case cases[] = {
      {"track length past its blocks", 0, 10},
      {"a literal block past the track", 2, 9},
      {"a run of no bytes", 7, 0x00},
      {"second track of another size", 18, 0xA3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::uint8_t> file = Cfi(2, 9);
    file[c.at] = c.value;
    // A run of no bytes is the word 8000h, so both of its halves have to change.
    if (c.at == 7) file[8] = 0x80;
    EXPECT_EQ(KindOf(file, file.size()), ImageKind::kRaw);
  }
  SCOPED_TRACE("a file that ends inside a track");
  const std::vector<std::uint8_t> cut = Cfi(2, 9);
  // The size passed shrinks with the span, so the last track's length reaches one byte past the
  // end of the file.
  EXPECT_EQ(KindOf(std::span(cut).first(cut.size() - 1), cut.size() - 1), ImageKind::kRaw);
}

}  // namespace
}  // namespace diskcat::drive
