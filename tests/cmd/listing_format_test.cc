/*
 * Checks the text of a DOS-style directory listing against exact strings, from single fields
 * through whole lines to the full listing. Small helpers pack dates, times and blank-padded
 * entries the way a directory record holds them, so the cases can be written in plain numbers. The
 * entries and volumes are built in memory and handed straight to the formatters; no image is read.
 * The tests share no state and can run in any order. Since columns are part of what is checked,
 * one blank more or less fails a case.
 */
#include "listing/listing_format.h"

#include <gtest/gtest.h>

namespace diskcat::listing {
namespace {

// Years count from 1980, so the year must lie in 1980 to 2107. 2026-12-20 gives (46 << 9) + (12 <<
// 5) + 20 = 5D94h.
std::uint16_t Date(unsigned year, unsigned month, unsigned day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The low five bits, which hold seconds in units of two, stay 0. 22:47 gives (22 << 11) + (47 <<
// 5) = B5E0h.
std::uint16_t Time(unsigned hour, unsigned minute) { return static_cast<std::uint16_t>((hour << 11) | (minute << 5)); }

// name may have at most 8 characters and ext at most 3: the unsigned subtraction would wrap for
// longer ones. The fixed date and time are the 12-20-26 10:47p of the expected lines.
fat::DirectoryEntry File(std::string name, std::string ext, std::uint32_t size, std::uint8_t attributes = 0) {
  fat::DirectoryEntry entry;
  entry.name = name + std::string(8 - name.size(), ' ');
  entry.extension = ext + std::string(3 - ext.size(), ' ');
  entry.size = size;
  entry.attributes = attributes;
  entry.date = Date(2026, 12, 20);
  entry.time = Time(22, 47);
  return entry;
}

TEST(GroupThousandsTest, PutsACommaEveryThreeDigits) {
  const struct {
    std::uint64_t value;
    const char* expected;
  } cases[] = {{0, "0"},           {999, "999"},           {1000, "1,000"},
               {1234, "1,234"},    {100000, "100,000"},    {1456640, "1,456,640"},
               {4294967295u, "4,294,967,295"}};
  for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.value), c.expected) << c.value;
}

// Hours 0 and 12 both show as 12 and differ in the letter alone; 13 shows as 1, with a blank in
// front to keep six columns.
TEST(FormatTimeTest, TwelveHourClockInSixColumns) {
  const struct {
    unsigned hour, minute;
    const char* expected;
  } cases[] = {{0, 0, "12:00a"}, {0, 5, "12:05a"}, {9, 3, " 9:03a"}, {11, 59, "11:59a"},
               {12, 0, "12:00p"}, {13, 1, " 1:01p"}, {22, 47, "10:47p"}, {23, 59, "11:59p"}};
  for (const auto& c : cases) EXPECT_EQ(FormatTime(Time(c.hour, c.minute)), c.expected) << c.hour << ":" << c.minute;
}

TEST(FormatDateTest, MonthDayTwoDigitYear) {
  EXPECT_EQ(FormatDate(Date(1995, 1, 5)), "01-05-95");
  EXPECT_EQ(FormatDate(Date(2026, 12, 20)), "12-20-26");
  EXPECT_EQ(FormatDate(Date(2000, 2, 29)), "02-29-00");
  EXPECT_EQ(FormatDate(0), "00-00-80");  // a never-set date shows as stored
}

// Sizes end in column 26 whatever their length: HELLO.TXT has 12 columns of name, 13 blanks and
// one digit. A directory shows <DIR> instead of a size, and 4000000000 would turn negative in a
// signed 32-bit number.
TEST(EntryLineTest, ColumnsOfTheDosListing) {
  fat::DirectoryEntry readme = File("README", "TXT", 1234);
  readme.date = Date(1995, 1, 5);
  readme.time = Time(9, 3);
  readme.long_name = "Read me first.txt";
  const struct {
    fat::DirectoryEntry entry;
    const char* expected;
  } cases[] = {
      {File("HELLO", "TXT", 6), "HELLO    TXT             6 12-20-26  10:47p"},
      {File("SUBDIR", "", 0, 0x10), "SUBDIR          <DIR>      12-20-26  10:47p"},
      {readme, "README   TXT         1,234 01-05-95   9:03a Read me first.txt"},
      {File("BIG", "", 4000000000u), "BIG          4,000,000,000 12-20-26  10:47p"},
      {File("HUGE", "BIN", 99999999), "HUGE     BIN    99,999,999 12-20-26  10:47p"},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryLine(c.entry), c.expected);
}

// An empty label and no label are different states and give different lines.
TEST(VolumeLineTest, LabelBlankLabelAndNoLabel) {
  EXPECT_EQ(VolumeLine(std::string("MY DISK")), " Volume in drive A is MY DISK");
  EXPECT_EQ(VolumeLine(std::string("")), " Volume in drive A is ");
  EXPECT_EQ(VolumeLine(std::nullopt), " Volume in drive A has no label");
}

TEST(SerialLineTest, HighWordFirstInUpperCaseHex) {
  EXPECT_EQ(SerialLine(0x2EA08AF6), " Volume Serial Number is 2EA0-8AF6");
  EXPECT_EQ(SerialLine(0x000A000B), " Volume Serial Number is 000A-000B");
}

// The hidden SECRET (02h) and the system file IO.SYS (04h) are neither listed nor counted. The
// directory counts as a file of size 0, hence 3 files and 6 + 0 + 1234 = 1,240 bytes.
TEST(FormatListingTest, TheWholeListingWithSummary) {
  fat::VolumeDirectory volume;
  volume.label = "MY DISK";
  volume.serial = 0x2EA08AF6;
  volume.free_bytes = 1456640;
  volume.entries = {File("HELLO", "TXT", 6), File("SUBDIR", "", 0, 0x10), File("SECRET", "", 99, 0x02),
                    File("IO", "SYS", 40000, 0x04), File("README", "TXT", 1234)};
  EXPECT_EQ(FormatListing(volume),
            "\r\n"
            " Volume in drive A is MY DISK\r\n"
            " Volume Serial Number is 2EA0-8AF6\r\n"
            " Directory of A:\\\r\n"
            "\r\n"
            "HELLO    TXT             6 12-20-26  10:47p\r\n"
            "SUBDIR          <DIR>      12-20-26  10:47p\r\n"
            "README   TXT         1,234 12-20-26  10:47p\r\n"
            "        3 file(s)          1,240 bytes\r\n"
            "                       1,456,640 bytes free\r\n");
}

// 1000 * 4,000,000,000 needs a 64-bit sum. Its 17 characters overflow a 15-column field, so the
// number follows "file(s)" without a blank and no digit is lost.
TEST(FormatListingTest, NumbersWiderThanTheirColumnsPushRight) {
  fat::VolumeDirectory volume;
  volume.free_bytes = 123456789012ull;
  for (int i = 0; i < 1000; ++i) volume.entries.push_back(File("F", "", 4000000000u));
  const std::string listing = FormatListing(volume);
  EXPECT_NE(listing.find("\r\n    1,000 file(s)4,000,000,000,000 bytes\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\n                       123,456,789,012 bytes free\r\n"), std::string::npos);
}

// With nothing to list, the count and free lines are left out as well; the serial line is missing
// because no serial was set.
TEST(FormatListingTest, NoListedEntryGivesFileNotFound) {
  fat::VolumeDirectory volume;
  volume.entries = {File("HIDDEN", "", 5, 0x02)};
  EXPECT_EQ(FormatListing(volume),
            "\r\n"
            " Volume in drive A has no label\r\n"
            " Directory of A:\\\r\n"
            "\r\n"
            "File not found\r\n");
}

// NUL needs the constructor with a length, or the literal would end there. "A\x1A" and "B" are
// split because \x1AB would be read as one escape. Each byte is replaced by itself, so CR LF gives
// two underscores.
TEST(LineSafeTest, OnlyTheFourLineBreakingBytesChange) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {std::string("A\0B", 3), "A_B"}, {"A\nB", "A_B"},   {"A\rB", "A_B"},         {"A\x1A" "B", "A_B"},
      {"\r\n", "__"},                 {"A\x1B[2J", "A\x1B[2J"}, {"\x01\x09\x0C\x7F\xFF", "\x01\x09\x0C\x7F\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(LineSafe(c.bytes), c.shown);
}

// One byte becomes one byte, so the columns of the entry line stay where they are.
TEST(LineSafeTest, EveryPlaceANameReachesALine) {
  fat::DirectoryEntry entry = File("A\rB", "\n", 1);
  entry.long_name = std::string("x\x1Ay\0", 4);
  EXPECT_EQ(EntryLine(entry), "A_B      _               1 12-20-26  10:47p x_y_");
  EXPECT_EQ(VolumeLine(std::string("EVIL\r\n[X]")), " Volume in drive A is EVIL__[X]");
  EXPECT_EQ(DirectoryLine({"ONE", "T\rWO"}), " Directory of A:\\ONE\\T_WO");
}

// The count and free lines bring their own CR LF, while the directory line comes without one.
TEST(TreeLinesTest, HeadingCountAndFreeLines) {
  EXPECT_EQ(DirectoryLine({}), " Directory of A:\\");
  EXPECT_EQ(DirectoryLine({"LETTERS", "OLD.DIR"}), " Directory of A:\\LETTERS\\OLD.DIR");
  EXPECT_EQ(CountLine({5, 126}), "        5 file(s)            126 bytes\r\n");
  EXPECT_EQ(CountLine({1500, 1234567}), "    1,500 file(s)      1,234,567 bytes\r\n");
  EXPECT_EQ(FreeLine(1456640), "                       1,456,640 bytes free\r\n");
}

// Bytes above 7Fh and ESC must come through untouched; E5h is an ordinary letter here and not a
// deletion mark.
TEST(FormatListingTest, CodePageBytesPassUnchanged) {
  fat::VolumeDirectory volume;
  volume.label = std::string("\x8E\x1B[2J", 5);
  fat::DirectoryEntry entry = File(std::string("\xE5", 1) + "LAN", "\x99", 1);
  entry.long_name = "\x82t\xE9";
  volume.entries = {entry};
  const std::string listing = FormatListing(volume);
  EXPECT_NE(listing.find(" Volume in drive A is \x8E\x1B[2J\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\xE5LAN     \x99               1 12-20-26  10:47p \x82t\xE9\r\n"), std::string::npos);
}

}  // namespace
}  // namespace diskcat::listing
