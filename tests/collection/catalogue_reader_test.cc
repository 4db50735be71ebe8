// The catalogue reader: the text channels' line rules over large blocks, and which lines it
// treats as what. Entry lines come from the collection's Python tests, which list real images.

#include "catalogue/catalogue_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "text/text_limit.h"

using namespace diskcat::catalogue;

namespace diskcat {
namespace {

// A file holding `bytes`, open for reading from its start.
class FileOf {
 public:
  explicit FileOf(const std::string& bytes) : file_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    std::rewind(file_);
  }
  ~FileOf() { std::fclose(file_); }
  int fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

std::vector<std::string> LinesOf(const std::string& bytes) {
  FileOf file(bytes);
  LineStream stream(file.fd());
  std::vector<std::string> lines;
  for (std::string_view line; stream.Next(line);) lines.emplace_back(line);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineStreamTest, SplitsLinesAsTheTextChannelsDo) {
  const LineCase cases[] = {
      {"CR LF ends a line", "AB\r\nC\r\n", {"AB", "C"}},
      {"a lone CR ends a line", "AB\rC", {"AB", "C"}},
      {"after a CR line end a lone LF stays, and a CR right after it", "Z\r\nA\nB\n\rC\r\nD", {"Z", "A\nB\n\rC", "D"}},
      {"a NUL ends its line (and marks it binary)", std::string("A\0B\r\n", 5), {"A", "B"}},
      {"Ctrl-Z ends the file", "A\r\nB\x1a" "C\r\nD\r\n", {"A", "B"}},
      {"empty lines are lines", "\r\n\r\nA", {"", "", "A"}},
      {"an empty file has none", "", {}},
      {"a first line ended by a lone LF makes every LF a line end", "[A]\nB\r\nC\n\rD\n\nE", {"[A]", "B", "C", "", "D", "", "E"}},
      {"a lone LF before the first line end decides it", "A\nB\rC\n", {"A", "B", "C"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.lines, LinesOf(c.bytes)) << c.name;
}

// A range that starts inside the file knows from the file's first line end how to read its LFs.
TEST(LineStreamTest, ARangeReadsLoneLineFeedsAsTheFileStartDecides) {
  const std::string bytes = "[A]\nONE\nTWO\r\nTHREE\n";
  FileOf file(bytes);
  const std::uint64_t start = SafeLineStart(file.fd(), 5, bytes.size());
  EXPECT_EQ(8u, start);
  LineStream stream(file.fd(), start, bytes.size());
  std::vector<std::string> lines;
  for (std::string_view line; stream.Next(line);) lines.emplace_back(line);
  EXPECT_EQ((std::vector<std::string>{"TWO", "THREE"}), lines);

  FileOf kept("[A]\r\nONE\nTWO\r\nTHREE\n");
  EXPECT_EQ(14u, SafeLineStart(kept.fd(), 6, 20));
}

// Reads happen in blocks of a power of two up to 1 MiB: a CR as the last byte of one block, its LF
// the first of the next.
TEST(LineStreamTest, ALineEndSplitAcrossBlocksIsOneLineEnd) {
  std::string bytes;
  while (bytes.size() + 100 <= 1048500) bytes += std::string(98, 'x') + "\r\n";
  const std::string last(1048575 - bytes.size(), 'y');
  bytes += last + "\r\nZ\r\n";
  ASSERT_EQ('\r', bytes[1048575]);
  const std::vector<std::string> lines = LinesOf(bytes);
  ASSERT_EQ(10487u, lines.size());
  EXPECT_EQ(last, lines[10485]);
  EXPECT_EQ("Z", lines[10486]);
}

// A file of zeros is binary at its first byte: the reader never goes on to the end of it.
TEST(LineStreamTest, TheFirstNulEndsTheLineAndMarksIt) {
  FileOf file(std::string("[DISK]\r\n") + std::string(1 << 20, '\0'));
  LineStream stream(file.fd());
  std::string_view line;
  ASSERT_TRUE(stream.Next(line));
  EXPECT_FALSE(stream.held_nul());
  ASSERT_TRUE(stream.Next(line));
  EXPECT_TRUE(stream.held_nul());
  EXPECT_EQ("", line);
  EXPECT_EQ(stream.line_end(), 9u);  // just past the NUL
}

TEST(LineStreamTest, AnOverlongLineIsCutAndFlaggedWithoutGrowingMemory) {
  FileOf file(std::string(3 * text::kLongestText, 'x') + "\r\nnext\r\n");
  LineStream stream(file.fd());
  std::string_view line;
  ASSERT_TRUE(stream.Next(line));
  EXPECT_TRUE(stream.too_long());
  EXPECT_EQ(text::kLongestText, line.size());
  ASSERT_TRUE(stream.Next(line));
  EXPECT_EQ("next", line);
  EXPECT_EQ(2u, stream.number());
}

struct KindCase {
  const char* line;
  LineKind kind;
};

TEST(ClassifyLineTest, KnowsTheLinesOfAListingAndNothingElse) {
  const KindCase cases[] = {
      {"[MY DISK]", LineKind::kVolume},
      {"[]", LineKind::kVolume},
      {"[", LineKind::kUnreadable},
      {" Directory of A:\\LETTERS\\OLD", LineKind::kDirectoryHeading},
      {"        3 file(s)          1,240 bytes", LineKind::kSummary},
      {"    1,500 file(s)  1,234,567,890 bytes", LineKind::kSummary},
      {"        3 file(s)          1,24 bytes", LineKind::kUnreadable},
      {"                       1,456,640 bytes free", LineKind::kFreeBytes},
      {"Total files listed:", LineKind::kTotalHeading},
      {"File not found", LineKind::kFileNotFound},
      {"", LineKind::kEmpty},
      {"file not found", LineKind::kUnreadable},
      {" Volume in drive A is MYDISK", LineKind::kUnreadable},
  };
  for (const KindCase& c : cases) EXPECT_EQ(c.kind, ClassifyLine(c.line, nullptr)) << c.line;
}

TEST(CatalogueReaderTest, TracksTheDisketteAndTheSubdirectoryOfEachLine) {
  FileOf file("[A]\r\n Directory of A:\\LETTERS\r\nJUNK\r\n[B]\r\nFile not found\r\n");
  CatalogueReader reader(file.fd());
  CatalogueLine line;
  std::vector<std::string> seen;
  while (reader.Next(line)) seen.push_back(reader.volume() + "|" + reader.path() + "|" + std::to_string(line.number));
  EXPECT_EQ((std::vector<std::string>{"[A]||1", "[A]|LETTERS|2", "[A]|LETTERS|3", "[B]||4", "[B]||5"}), seen);
}

// A catalogue saved by a Unix editor (LF) or an old Macintosh one (CR) reads as it was written.
TEST(CatalogueReaderTest, ReadsACatalogueWhateverItsLineEnds) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    FileOf file(std::string("[A]") + end + " Directory of A:\\LETTERS" + end + "JUNK" + end + "[B]" + end +
                "File not found" + end);
    CatalogueReader reader(file.fd());
    CatalogueLine line;
    std::vector<std::string> seen;
    while (reader.Next(line)) seen.push_back(reader.volume() + "|" + reader.path() + "|" + std::to_string(line.number));
    EXPECT_EQ((std::vector<std::string>{"[A]||1", "[A]|LETTERS|2", "[A]|LETTERS|3", "[B]||4", "[B]||5"}), seen);
  }
}

TEST(CatalogueReaderTest, RefusesAFileThatDoesNotStartWithADiskette) {
  FileOf file("\r\nFile not found\r\n[A]\r\n");
  CatalogueReader reader(file.fd());
  CatalogueLine line;
  ASSERT_TRUE(reader.Next(line));
  try {
    reader.Next(line);
    FAIL() << "read on";
  } catch (const CatalogueError& error) {
    EXPECT_EQ(2u, error.line());
  }
}

// A read that fails gives the program the failure itself, at the line it would have read, and
// no error for a file that is only no catalogue.
TEST(CatalogueReaderTest, AFailedReadKeepsItsErrorAtTheLineItWouldHaveRead) {
  char name[] = "/tmp/catalogue-reader-XXXXXX";
  const int made = ::mkstemp(name);
  ASSERT_GE(made, 0);
  ASSERT_EQ(::write(made, "[A]\r\n", 5), 5);
  ::close(made);
  const int write_only = ::open(name, O_WRONLY | O_CLOEXEC);
  ::unlink(name);
  ASSERT_GE(write_only, 0);
  for (const bool ranged : {false, true}) {
    CatalogueReader reader = ranged ? CatalogueReader(write_only, 5) : CatalogueReader(write_only);
    CatalogueLine line;
    try {
      reader.Next(line);
      FAIL() << "read a write-only file";
    } catch (const CatalogueError& error) {
      EXPECT_EQ(1u, error.line()) << ranged;
      EXPECT_EQ(EBADF, error.error().code()) << ranged;
      EXPECT_EQ(std::string(std::strerror(EBADF)), error.what()) << ranged;
    }
  }
  ::close(write_only);
  FileOf listing("File not found\r\n");
  CatalogueReader reader(listing.fd());
  CatalogueLine line;
  try {
    reader.Next(line);
    FAIL() << "read on";
  } catch (const CatalogueError& error) {
    EXPECT_TRUE(error.error().ok());
  }
}

}  // namespace
}  // namespace diskcat
