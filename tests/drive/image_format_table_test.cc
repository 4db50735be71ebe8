// An image's format is told by its first bytes (and, for CFI, its track structure), never its name.

#include "drive/image_format_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat::drive {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& start, std::size_t size = 4096) {
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy(start.begin(), start.end(), bytes.begin());
  return bytes;
}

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
    file.insert(file.end(), {8, 0, 3, 0, 0xEB, 0x3C, 0x90, static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(0x80 | (run >> 8)), 0xF6});
  }
  return file;
}

TEST(ImageFormatTableTest, MagicBytesNameTheFormat) {
  struct Case {
    const char* title;
    std::vector<std::uint8_t> bytes;
    std::string_view format;
  };
  const Case cases[] = {
      {"gzip", Bytes("\x1F\x8B\x08"), "gzip"},
      {"ImageDisk", Bytes("IMD 1.18: 01/01/2000"), "ImageDisk"},
      {"Teledisk", Bytes(std::string("TD\0\x15", 4)), "Teledisk"},
      {"Teledisk, advanced compression", Bytes(std::string("td\0\x15", 4)), "Teledisk"},
      {"Teledisk of a later volume is not read", Bytes(std::string("TD\1\x15", 4)), "raw"},
      {"CopyQM", Bytes("CQ\x14\x00"), "CopyQM"},
      {"CPC DSK", Bytes("MV - CPCEMU Disk-File\r\n"), "CPC DSK"},
      {"extended DSK", Bytes("EXTENDED CPC DSK File\r\n"), "extended CPC DSK"},
      {"a FAT boot sector", BootSector(), "raw"},
      {"zeros", Bytes(""), "raw"},
      {"empty", {}, "raw"},
      {"one byte of a gzip magic", Bytes("\x1F", 1), "raw"},
      {"CFI, 80 tracks of 18 sectors", Cfi(80, 18), "CFI"},
      {"CFI, one track", Cfi(1, 9), "CFI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(FormatOf(std::span(c.bytes).first(std::min(c.bytes.size(), kFormatProbeBytes)), c.bytes.size()).name, c.format);
  }
}

TEST(ImageFormatTableTest, CfiIsTakenOnlyForSoundTracks) {
  struct Case {
    const char* title;
    std::size_t at;  // byte of a two-track file changed
    std::uint8_t value;
  };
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
    if (c.at == 7) file[8] = 0x80;
    EXPECT_EQ(FormatOf(file, file.size()).name, "raw");
  }
}

// A cut CFI file is still one once a whole track tells what it is; before that it is nothing.
TEST(ImageFormatTableTest, ACutCfiFileIsOneOnceItsFirstTrackIsWhole) {
  const std::vector<std::uint8_t> file = Cfi(2, 9);
  const std::size_t track = file.size() / 2;
  struct Case {
    std::size_t size;
    std::string_view format;
  };
  for (const Case& c : {Case{file.size() - 1, "CFI"}, Case{track + 1, "CFI"}, Case{track, "CFI"},
                        Case{track - 1, "raw"}, Case{2, "raw"}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(FormatOf(std::span(file).first(c.size), c.size).name, c.format);
  }
}

// CFI tracks of literal blocks only, each longer than the start an image is first read to.
std::vector<std::uint8_t> LiteralCfi(int tracks, unsigned sectors_per_track) {
  std::vector<std::uint8_t> file;
  const unsigned bytes = sectors_per_track * 512;
  for (int t = 0; t < tracks; ++t) {
    const unsigned length = bytes + 2;
    file.insert(file.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8)});
    file.insert(file.end(), bytes, static_cast<std::uint8_t>(t));
  }
  return file;
}

// The start read only as far as the probes ask tells the format as the whole probe window does,
// and a diskette's start is read no further than its first sectors.
TEST(ImageFormatTableTest, TheStartReadAsFarAsTheProbesAskTellsTheSameFormat) {
  std::vector<std::uint8_t> uneven = LiteralCfi(10, 9);
  uneven[6 * (9 * 512 + 4) + 1] = 0x14;  // the seventh track is longer than the others
  std::vector<std::uint8_t> cut_early = LiteralCfi(10, 9);
  cut_early.resize(3 * (9 * 512 + 4) + 100);
  struct Case {
    const char* title;
    std::vector<std::uint8_t> bytes;
    std::string_view format;
    std::size_t most_read;
  };
  const Case cases[] = {
      {"gzip", Bytes("\x1F\x8B\x08", 200000), "gzip", kFormatStartBytes},
      {"a FAT boot sector, whose first bytes read as a long CFI track", BootSector(), "raw", 16 * 1024},
      {"zeros", Bytes("", 100000), "raw", kFormatStartBytes},
      {"CFI of short tracks", Cfi(80, 18), "CFI", kFormatStartBytes},
      {"CFI of tracks longer than the start", LiteralCfi(10, 9), "CFI", kFormatProbeBytes},
      {"CFI whose seventh track is of another size", uneven, "raw", kFormatProbeBytes},
      {"CFI cut inside its fourth track", cut_early, "CFI", kFormatProbeBytes},
      {"a file shorter than the start", Bytes("", 700), "raw", 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::span<const std::uint8_t> file(c.bytes);
    std::size_t shown = std::min(file.size(), kFormatStartBytes);
    for (std::size_t needed; (needed = FormatStartNeeded(file.first(shown), file.size())) != 0;) {
      ASSERT_GT(needed, shown);
      ASSERT_LE(needed, file.size());
      shown = needed;
    }
    EXPECT_EQ(FormatOf(file.first(shown), file.size()).name, c.format);
    EXPECT_EQ(FormatOf(file.first(std::min(file.size(), kFormatProbeBytes)), file.size()).name, c.format);
    EXPECT_LE(shown, c.most_read);
  }
}

}  // namespace
}  // namespace diskcat::drive
