// `dir A:` run through the real diskcat-cmd on images made by mkfs.fat and mformat, checked
// against mdir's view of the same image.

#include <gtest/gtest.h>

#include <functional>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "tree_listing_parse.h"

namespace diskcat::cmd::testing {
namespace {

// For a text of fewer than six lines, just the lines are filled in; the entries and both summaries
// stay empty.
struct ParsedListing {
  std::vector<std::string> lines;
  std::vector<ListedEntry> entries;
  std::string summary_files, summary_free;
};

// The entry lines sit between the empty line after the heading and the two summary lines.
ParsedListing ParseListing(const std::string& text) {
  ParsedListing parsed;
  parsed.lines = ListingLines(text);
  // This keeps the fixed indexes and the subtraction below within the vector.
  if (parsed.lines.size() < 6) return parsed;
  // With a serial line the order is empty line, label, serial, heading, empty line, so entries
  // start at index 5. Without it, everything after the label moves up by one and they start at 4.
  const std::size_t first = parsed.lines[2].rfind(" Volume Serial", 0) == 0 ? 5 : 4;
  // Adding 2 to the index leaves out the two summary lines. The six lines of an empty root give 5
  // + 2 = 7, which is not below 6, so no entry is parsed.
  for (std::size_t i = first; i + 2 < parsed.lines.size(); ++i) {
    parsed.entries.push_back(ParseEntryLine(parsed.lines[i]));
  }
  parsed.summary_files = parsed.lines[parsed.lines.size() - 2];
  parsed.summary_free = parsed.lines.back();
  return parsed;
}

// Listed entries must be mdir's entries without hidden and system files, in the same order.
void ExpectSameEntries(const ParsedListing& ours, const MdirListing& theirs, const std::vector<std::string>& hidden) {
  // The hidden names are given as NAME.EXT. They come from the caller, so this comparison doesn't
  // depend on attributes reported by mdir.
  std::vector<MdirEntry> shown;
  for (const MdirEntry& entry : theirs.entries) {
    const std::string full = entry.name + (entry.extension.empty() ? "" : "." + entry.extension);
    if (std::find(hidden.begin(), hidden.end(), full) == hidden.end()) shown.push_back(entry);
  }
  // A failed ASSERT leaves this helper but not the test that called it. It has to come before the
  // loop, which indexes both vectors by the same i.
  ASSERT_EQ(ours.entries.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(ours.entries[i].name, shown[i].name);
    EXPECT_EQ(ours.entries[i].extension, shown[i].extension);
    EXPECT_EQ(ours.entries[i].size, shown[i].size) << shown[i].name;
    EXPECT_EQ(ours.entries[i].long_name, shown[i].long_name) << shown[i].name;
  }
}

// The image is made by a function rather than stored ready, because each case needs it inside its
// own TempDir.
struct ListingImage {
  const char* title;
  std::function<std::string(const TempDir&)> make;
  std::optional<std::string> label;  // the label the image was made with
  bool has_serial;
};

// Sizes are in units of 1K. Both FAT32 volumes are large enough for their cluster size to have
// more than the 65,525 clusters that FAT32 needs: 40000K at one sector gives nearly 80,000, and
// 300000K at eight sectors nearly 75,000.
const ListingImage kListingImages[] = {
    {"720K FAT12 by mkfs.fat, label with a blank",
     [](const TempDir& d) { return MakeWithMkfs(d, "a.img", 720, {"-n", "MY DISK"}); }, "MY DISK", true},
    {"1.44M FAT12 by mkfs.fat, unlabelled", [](const TempDir& d) { return MakeWithMkfs(d, "b.img", 1440); },
     std::nullopt, true},
    {"2.88M FAT12 by mformat", [](const TempDir& d) { return MakeWithMformat(d, "c.img", 2880, {"-v", "BIGFLOPPY"}); },
     "BIGFLOPPY", true},
    {"1.44M FAT12 by mformat, unlabelled", [](const TempDir& d) { return MakeWithMformat(d, "d.img", 1440); },
     std::nullopt, true},
    {"FAT16 by mkfs.fat", [](const TempDir& d) { return MakeWithMkfs(d, "e.img", 20000, {"-F", "16", "-n", "SIXTEEN"}); },
     "SIXTEEN", true},
    {"FAT32 by mkfs.fat, one sector a cluster",
     [](const TempDir& d) { return MakeWithMkfs(d, "f.img", 40000, {"-F", "32", "-s", "1", "-n", "THIRTY TWO"}); },
     "THIRTY TWO", true},
    {"FAT32 by mkfs.fat, 4K clusters",
     [](const TempDir& d) { return MakeWithMkfs(d, "g.img", 300000, {"-F", "32", "-s", "8", "-n", "BIG32"}); },
     "BIG32", true},
};

TEST(DirListingTest, SlashAShowsHiddenAndSystemFilesAsMdirADoes) {
  for (const ListingImage& c : kListingImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    AddTypicalFiles(dir, image);
    const RunResult run = Interpreter("dir A: /a", image);
    ASSERT_EQ(run.status, 0) << run.err;
    const ParsedListing ours = ParseListing(run.out);
    // The empty list means that nothing is filtered out of mdir's entries, so the two hidden files
    // must appear in their directory order.
    ExpectSameEntries(ours, Mdir(image), {});
    // The default listing's five files and two directories, and HIDDEN.TXT and SYSTEM.SYS; never
    // the label or GONE.TXT.
    EXPECT_EQ(ours.summary_files, "        9 file(s)        101,256 bytes");
    // Free space belongs to the volume, so showing more entries must not change that line.
    const RunResult plain = Interpreter("dir A:", image);
    EXPECT_EQ(ParseListing(plain.out).summary_free, ours.summary_free);
  }
}

TEST(DirListingTest, MatchesMdirOnEveryKindOfImage) {
  for (const ListingImage& c : kListingImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    AddTypicalFiles(dir, image);
    const RunResult run = Interpreter("dir A:", image);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ParsedListing ours = ParseListing(run.out);
    const MdirListing theirs = Mdir(image);
    ASSERT_GE(ours.lines.size(), 6u);
    EXPECT_EQ(ours.lines[0], "");
    EXPECT_EQ(ours.lines[1], c.label ? " Volume in drive A is " + *c.label : " Volume in drive A has no label");
    EXPECT_EQ(theirs.label, c.label);
    // The serial is dereferenced in the next check, which would be undefined for an empty
    // optional.
    ASSERT_TRUE(theirs.serial);
    EXPECT_EQ(ours.lines[2], " Volume Serial Number is " + *theirs.serial);
    EXPECT_EQ(ours.lines[3], " Directory of A:\\");
    EXPECT_EQ(ours.lines[4], "");
    ExpectSameEntries(ours, theirs, {"HIDDEN.TXT", "SYSTEM.SYS"});
    // Five files (6 + 1234 + 100000 + 4 + 0 bytes) and two directories.
    EXPECT_EQ(ours.summary_files, "        7 file(s)        101,244 bytes");
    EXPECT_EQ(ours.summary_free.substr(0, 23), std::string(23, ' '));
    const std::string free_line = Tool({"mdir", "-i", image, "::"});
    // The search goes back from "bytes free" to the line break before it, so digits from earlier
    // lines of mdir's output stay out of the comparison. Digits alone are compared because the two
    // programs group thousands differently.
    const std::size_t free_at = free_line.rfind('\n', free_line.find("bytes free"));
    EXPECT_EQ(Digits(ours.summary_free), Digits(free_line.substr(free_at)));
  }
}

TEST(DirListingTest, LongNamesAppearAfterTheTime) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  AddTypicalFiles(dir, image);
  const std::string listing = Interpreter("dir A:", image).out;
  // The leading line break pins the name to the first column, and the blank after 1,234 shows that
  // the size ends there. The name takes eight columns, then come a blank, three columns of
  // extension and 14 of size.
  EXPECT_NE(listing.find("\r\nREADME~1 TXT         1,234 "), std::string::npos) << listing;
  // The line break straight after the long name shows that it is the last thing on its line.
  EXPECT_NE(listing.find(" Read me first.txt\r\n"), std::string::npos);
  EXPECT_NE(listing.find(" A long file name with many characters in it.document\r\n"), std::string::npos);
  EXPECT_NE(listing.find("    <DIR>      "), std::string::npos);
  EXPECT_EQ(listing.find("HIDDEN"), std::string::npos);
  EXPECT_EQ(listing.find("SYSTEM"), std::string::npos);
  EXPECT_EQ(listing.find("GONE"), std::string::npos);
}

// The first image carries a label, which is stored as a record in the root directory. That record
// must not count as a file, so "File not found" is expected with and without a label.
TEST(DirListingTest, EmptyRootListsFileNotFound) {
  TempDir dir;
  for (const std::string& image : {MakeWithMkfs(dir, "a.img", 1440, {"-n", "EMPTY"}), MakeWithMformat(dir, "b.img", 720)}) {
    const RunResult run = Interpreter("dir A:", image);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = ListingLines(run.out);
    // Six lines exactly: neither the file count nor the free space follows "File not found".
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[3], " Directory of A:\\");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "File not found");
    EXPECT_TRUE(Mdir(image).empty);
  }
}

// The root holds a file here, but the default listing leaves it out, so the result must be the
// same as for an empty root.
TEST(DirListingTest, OnlyHiddenFilesIsFileNotFoundToo) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  AddFile(dir, image, "HIDDEN.TXT", "x", "+h");
  EXPECT_EQ(ListingLines(Interpreter("dir A:", image).out).back(), "File not found");
}

TEST(DirListingTest, NoExtendedBootRecordMeansNoSerialLine) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 720, {"-n", "OLDSTYLE"});
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  SetByte(image, 38, 0);  // an old-style boot sector: no 29h signature
  const RunResult run = Interpreter("dir A:", image);
  const std::vector<std::string> lines = ListingLines(run.out);
  ASSERT_GE(lines.size(), 4u);
  // The label survives the loss of the extended boot record because it is taken from the root
  // directory, where mkfs.fat stores it as well.
  EXPECT_EQ(lines[1], " Volume in drive A is OLDSTYLE");
  // The heading moves up to the place of the serial line, with no gap left behind.
  EXPECT_EQ(lines[2], " Directory of A:\\");
  EXPECT_EQ(run.out.find("Serial"), std::string::npos);
  EXPECT_FALSE(Mdir(image).serial);
}

TEST(DirListingTest, Fat32SerialComesFromItsOwnExtendedRecord) {
  TempDir dir;
  // A fixed serial makes the expected text known: the eight hex digits appear in the same order
  // with a dash in the middle.
  const std::string image = MakeWithMkfs(dir, "a.img", 40000, {"-F", "32", "-s", "1", "-i", "12AB34CD"});
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  EXPECT_NE(Interpreter("dir A:", image).out.find("\r\n Volume Serial Number is 12AB-34CD\r\n"), std::string::npos);
  // On FAT32 the extended boot signature is at byte 66. Byte 38, used for FAT12 above, belongs to
  // the FAT size field here, so the program has to choose the offset by the type of the volume.
  SetByte(image, 66, 0);
  EXPECT_EQ(Interpreter("dir A:", image).out.find("Serial"), std::string::npos);
}

TEST(DirListingTest, LabelOfBlanksEndsWithTheBlankAfterIs) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "X"});
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  // The label needs some text at first so that its record can be found by name. All 11 bytes of
  // the name field are then blanked, while the record itself stays a label. The program must
  // therefore print an empty label, not "has no label".
  FillBytes(image, FindRootRecord(image, "X          "), 11, ' ');
  const std::vector<std::string> lines = ListingLines(Interpreter("dir A:", image).out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], " Volume in drive A is ");
}

TEST(DirListingTest, FirstByte05ShowsAsE5) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  AddFile(dir, image, "XLAN.TXT", "hello\n");
  // A first byte of E5 marks a deleted record, so FAT stores 05 for a name that really begins with
  // E5. The file is created under a plain name and patched afterwards; the listing has to turn the
  // byte back.
  SetByte(image, FindRootRecord(image, "XLAN    TXT"), 0x05);
  EXPECT_NE(Interpreter("dir A:", image).out.find("\r\n\xE5LAN     TXT             6 "), std::string::npos);
}

// Two kinds of damage are tried, one on each file: a wrong checksum and a broken slot sequence.
// Either one must drop the whole long name and still leave the short entry listed.
TEST(DirListingTest, DamagedLongNameSlotsAreIgnored) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  AddFile(dir, image, "Read me first.txt", "r");
  AddFile(dir, image, "Second long name.txt", "s");
  // Each long name here takes two slots before its short entry; the first record is slot 2 of the first.
  const std::uint64_t first_slot = LayoutOf(image).RootStart();
  // Flipping all the bits gives a value that surely differs from the old checksum, whatever that
  // was.
  SetByte(image, first_slot + 13, GetByte(image, first_slot + 13) ^ 0xFF);  // checksum of one slot
  // The first file takes three records, two slots and its short entry, so the second file's slots
  // start 96 bytes further on. This holds because the image has no label record in front of them.
  const std::uint64_t second_slot = first_slot + 3 * 32;
  SetByte(image, second_slot + 32, 0x03);  // slot 1 renumbered: the sequence breaks
  const std::string listing = Interpreter("dir A:", image).out;
  EXPECT_NE(listing.find("\r\nREADME~1 TXT             1 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\nSECOND~1 TXT             1 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Read me first"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Second long"), std::string::npos) << listing;
  // The damaged slots are not counted as files either.
  EXPECT_NE(listing.find("        2 file(s)"), std::string::npos);
}

TEST(DirListingTest, ShortNameChangedUnderItsLongNameLosesTheLongName) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  AddFile(dir, image, "Read me first.txt", "r");
  // Offset 7 is the last character of the eight-byte name, so README~1 becomes README~2. The slots
  // are left untouched, but their checksum was computed from the old short name and no longer
  // fits.
  SetByte(image, FindRootRecord(image, "README~1TXT") + 7, '2');
  const std::string listing = Interpreter("dir A:", image).out;
  EXPECT_NE(listing.find("\r\nREADME~2 TXT             1 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Read me first"), std::string::npos);
}

TEST(DirListingTest, ReadsTheDriveAfreshEachTime) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "FIRST"});
  EXPECT_NE(Interpreter("dir A:", image).out.find(" is FIRST\r\n"), std::string::npos);
  // The label changes in the same image between two runs, so a result kept from the first run
  // would show up as FIRST.
  Tool({"mlabel", "-i", image, "::SECOND"});
  EXPECT_NE(Interpreter("dir A:", image).out.find(" is SECOND\r\n"), std::string::npos);
}

}  // namespace
}  // namespace diskcat::cmd::testing
