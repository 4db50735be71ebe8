/*
 * Checks what a diskette's tally holds after listing lines are fed to it. A line goes through
 * ClassifyLine and then Take, which updates the counts, sizes and free space the assertions read
 * back. The number parsers for the closing lines are tried on their own, and TakeShapedEntry is
 * held against Take at the end. Lines of one listing must be taken in order, since a later summary
 * replaces an earlier one.
 */
#include "catalogue/diskette_tally.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace diskcat::catalogue;

namespace diskcat {
namespace {

// ClassifyLine also fills line.entry, so kind and parsed fields come from the same call.
CatalogueLine LineOf(const std::string& text) {
  CatalogueLine line;
  line.text = text;
  line.kind = ClassifyLine(line.text, &line.entry);
  return line;
}

// Both parsers see every line, so a size line must also be refused as free space and the reverse.
// "1,23" fails for its two-digit group, the 23 nines do not fit 64 bits, and words after "free"
// spoil the match.
TEST(DisketteTally, SummaryNumbersAreReadAsTheListingWritesThem) {
  const struct {
    const char* line;
    std::optional<std::uint64_t> bytes, free;
  } cases[] = {
      {"        2 file(s)              3 bytes", 3, std::nullopt},
      {"       12 file(s)      1,234,567 bytes", 1234567, std::nullopt},
      {"                       1,455,104 bytes free", std::nullopt, 1455104},
      {"        2 file(s)            1,23 bytes", std::nullopt, std::nullopt},
      {"        2 files              3 bytes", std::nullopt, std::nullopt},
      {"99999999999999999999999 bytes free", std::nullopt, std::nullopt},
      {"              12 bytes free and more", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bytes, SummaryBytesOf(c.line)) << c.line;
    EXPECT_EQ(c.free, FreeBytesOf(c.line)) << c.line;
  }
}

// README and MAIN make two files; SRC is the one directory, as "." and ".." do not count. Adding
// up the three summaries would give 3 + 1,000 + 1,003 = 2,006, so the expected 1,003 shows that
// each one replaces the last.
TEST(DisketteTally, ATreeCountsItsEntriesAndTakesItsLastSummary) {
  DisketteTally tally;
  for (const char* line : {
           "SRC             <DIR>      12-21-26   9:40a",
           "README                   3 12-21-26   9:40a",
           "        2 file(s)              3 bytes",
           " Directory of A:\\SRC",
           ".               <DIR>      12-21-26   9:40a",
           "..              <DIR>      12-21-26   9:40a",
           "MAIN     C           1,000 12-21-26   9:40a main.c",
           "        3 file(s)          1,000 bytes",
           "Total files listed:",
           "        5 file(s)          1,003 bytes",
           "                       1,455,104 bytes free",
       }) {
    tally.Take(LineOf(line));
  }
  EXPECT_EQ(2u, tally.files);
  EXPECT_EQ(1u, tally.directories);
  EXPECT_EQ(1003u, tally.bytes());
  EXPECT_EQ(std::optional<std::uint64_t>(1455104), tally.free_bytes);
}

// Unknown free space is nullopt, not 0, which would mean a full diskette. The sizes fall back to
// 10 + 20 = 30.
TEST(DisketteTally, WithoutASummaryTheEntriesSizesCountAndTheFreeSpaceIsUnknown) {
  DisketteTally tally;
  tally.Take(LineOf("A        TXT            10 12-21-26   9:40a"));
  tally.Take(LineOf("B        TXT            20 12-21-26   9:40a"));
  EXPECT_EQ(30u, tally.bytes());
  EXPECT_EQ(std::nullopt, tally.free_bytes);
  DisketteTally empty;
  empty.Take(LineOf("File not found"));
  EXPECT_EQ(0u, empty.files);
  EXPECT_EQ(0u, empty.bytes());
}

// The tally of an entry line taken by its shape alone counts it as the whole parse does, for
// sizes of every length the field holds, directories, and "." and "..".
TEST(DisketteTally, AShapedEntryCountsAsTheParsedOne) {
  // 9,876,543,210 is past 32 bits, and 99,999,999,999 fills the field until it touches the
  // extension. The literal is split after \xFF because the following 9 would be read as part of
  // the hex escape.
  for (const char* line : {
           "A        TXT             0 12-21-26   9:40a",
           "A        TXT             7 12-21-26   9:40a",
           "A        TXT            99 12-21-26   9:40a long name.txt",
           "A        TXT           100 12-21-26   9:40a",
           "A        TXT         1,000 12-21-26   9:40a",
           "A        TXT        10,203 12-21-26   9:40a",
           "A        TXT       999,999 12-21-26   9:40a",
           "A        TXT     1,000,001 12-21-26   9:40a",
           "A        TXT    12,345,678 12-21-26   9:40a",
           "A        TXT   305,419,896 12-21-26   9:40a",
           "A        TXT 4,294,967,295 12-21-26   9:40a",
           "ABCDEFGH \xE9\xFF" "9 9,876,543,210 12-21-26  12:59p",
           "A        TXT99,999,999,999 12-21-26   9:40a",
           "SRC             <DIR>      12-21-26   9:40a",
           ".               <DIR>      12-21-26   9:40a",
           "..              <DIR>      12-21-26   9:40a",
       }) {
    const std::string text = line;
    const CatalogueLine parsed = LineOf(text);
    ASSERT_EQ(LineKind::kEntry, parsed.kind) << line;
    DisketteTally whole, shaped;
    whole.Take(parsed);
    shaped.TakeShapedEntry(line);
    EXPECT_EQ(whole.files, shaped.files) << line;
    EXPECT_EQ(whole.directories, shaped.directories) << line;
    // The field is compared rather than bytes(), which may answer from a summary instead.
    EXPECT_EQ(whole.bytes_of_entries, shaped.bytes_of_entries) << line;
  }
}

}  // namespace
}  // namespace diskcat
