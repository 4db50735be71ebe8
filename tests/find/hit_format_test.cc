/*
 * Checks how a hit becomes one line of aligned text: digits grouped by commas, sizes and the
 * directory mark set in one column, and names made fit to show. AppendHit adds to the string it is
 * given, so each check starts with an empty one.
 */
#include "find/hit_format.h"

#include <gtest/gtest.h>

#include <string>

using namespace diskcat::find;

namespace diskcat {
namespace {

TEST(GroupedNumber, CommasEveryThreeDigits) {
  EXPECT_EQ("0", GroupedNumber(0));
  EXPECT_EQ("999", GroupedNumber(999));
  EXPECT_EQ("1,000", GroupedNumber(1000));
  // The largest value has 20 digits, which leaves a first group of two.
  EXPECT_EQ("18,446,744,073,709,551,615", GroupedNumber(UINT64_MAX));
}

Hit HitOf(std::string_view volume, std::string_view path, std::uint64_t size, bool directory = false) {
  Hit hit;
  hit.catalogue = "BOX.CAT";
  hit.volume = volume;
  hit.path = path;
  hit.entry.name = "NAME";
  hit.entry.extension = "EXT";
  hit.entry.is_directory = directory;
  hit.entry.size = size;
  hit.entry.year = 1995;
  hit.entry.month = 3;
  hit.entry.day = 31;
  hit.entry.hour = 17;
  hit.entry.minute = 40;
  return hit;
}

TEST(AlignedHit, TheVolumeAndPathStartInOneColumnWhateverTheLengths) {
  const Hit hits[] = {HitOf("A", "", 1), HitOf("A LONG LABEL AND MORE", "DEEP\\DEEPER\\DEEPEST", 99'999'999'999),
                      HitOf("", "X", 0, true)};
  // The first line sets the column that the others must share. The largest size, 99,999,999,999,
  // takes 14 characters, the width to which the directory mark is also padded.
  std::size_t column = std::string::npos;
  for (const Hit& hit : hits) {
    std::string line;
    AppendHit(HitFormat::kAligned, hit, line);
    const std::size_t at = line.find('[');
    if (column == std::string::npos) column = at;
    EXPECT_EQ(column, at) << line;
  }
  std::string line;
  AppendHit(HitFormat::kAligned, hits[2], line);
  EXPECT_EQ("         <DIR>  1995-03-31 17:40  [] X\\NAME.EXT\n", line);
}

TEST(AlignedHit, ControlBytesOfNamesAreShownAsGlyphs) {
  Hit hit = HitOf("\x1b[2J", "", 5);
  hit.entry.long_name = "\x07";
  std::string line;
  AppendHit(HitFormat::kAligned, hit, line);
  // Bytes 0x1B and 0x07 appear as the code page 437 glyphs, a left arrow and a bullet, in UTF-8.
  EXPECT_EQ("             5  1995-03-31 17:40  [\u2190[2J] NAME.EXT  \u2022\n", line);
}

}  // namespace
}  // namespace diskcat
