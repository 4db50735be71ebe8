// The cataloguer's channels (TextFile) and the collection programs' reader (LineStream) keep the
// same line rules with two different buffers: CR ends a line and takes one LF after it, a lone LF
// (and a CR right after one) stays inside the line, Ctrl-Z ends the file. Both read the same
// files here, with lines that straddle either buffer's end, and must agree on every line. A NUL
// byte is where they part on purpose: the channels drop it, the collection programs refuse the
// file there as binary data; up to that line they agree too. So is a file whose first line ends
// in a lone LF, which the collection programs read as a Unix editor wrote it: the files here
// start with a CR line end.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/line_stream.h"
#include "dos/text_file.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::testing {
namespace {

posix::UniqueFd FileHolding(const std::string& bytes) {
  posix::UniqueFd fd(::memfd_create("lines", MFD_CLOEXEC));
  EXPECT_TRUE(fd.valid());
  EXPECT_EQ(posix::WriteAll(fd.get(), bytes).code(), 0);
  return fd;
}

std::vector<std::string> ThroughTextFile(const std::string& bytes) {
  posix::UniqueFd fd = FileHolding(bytes);
  ::lseek(fd.get(), 0, SEEK_SET);
  struct stat info {};
  ::fstat(fd.get(), &info);
  dos::TextFile file(fd.release(), dos::TextFile::Mode::kInput, info.st_dev, info.st_ino);
  std::vector<std::string> lines;
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

// The lines before the first that holds a NUL byte, where the collection programs stop.
std::vector<std::string> ThroughLineStream(const std::string& bytes) {
  const posix::UniqueFd fd = FileHolding(bytes);
  ::lseek(fd.get(), 0, SEEK_SET);
  catalogue::LineStream stream(fd.get());
  std::vector<std::string> lines;
  std::string_view line;
  while (stream.Next(line) && !stream.held_nul()) lines.emplace_back(line);
  return lines;
}

// The channels' lines, as many as the collection programs read.
std::vector<std::string> FirstOf(std::vector<std::string> lines, std::size_t count) {
  lines.resize(std::min(lines.size(), count));
  return lines;
}

// About `size` bytes: mostly plain CR LF lines, with lone CRs and LFs, LF CR pairs, and lines
// long enough to cross a buffer's end.
std::string RandomCatalogue(std::mt19937& random, std::size_t size) {
  std::string bytes = "[FIRST]\r\n";
  std::uniform_int_distribution<int> pick(0, 99);
  while (bytes.size() < size) {
    const int kind = pick(random);
    if (kind < 60) {
      bytes += std::string(1 + random() % 60, 'a' + static_cast<char>(random() % 26)) + "\r\n";
    } else if (kind < 66) {
      bytes += std::string(1000 + random() % 9000, 'L') + "\r\n";  // crosses block ends
    } else if (kind < 74) {
      bytes += '\n';
    } else if (kind < 80) {
      bytes += '\r';
    } else if (kind < 85) {
      bytes += "\n\r";
    } else {
      bytes += "x";
    }
  }
  return bytes;
}

TEST(LineReadersAgreeTest, HandPickedShapes) {
  using namespace std::string_literals;  // the literals keep their NUL bytes
  const std::string shapes[] = {
      ""s,
      "\r\n"s,
      "one\r\ntwo\r\n"s,
      "no line end"s,
      "cr\rlf\nboth\r\n"s,
      "first\r\nlf then cr\n\r still inside\r\n"s,
      "before a nul\r\nnul\0inside\r\n\0\0\r\n"s,
      "\0"s,
      "\x1a" "after ctrl-z\r\n"s,
      "before\r\n\x1a" "after\r\n"s,
      "cut by ctrl-z\x1a" "rest\r\n"s,
      "cr lf lf\r\n\n\r\n"s,
      "\r\r\r"s,
      "last\r"s,
  };
  for (const std::string& bytes : shapes) {
    const std::vector<std::string> stream_lines = ThroughLineStream(bytes);
    const bool has_nul = bytes.find('\0') != std::string::npos;
    const std::vector<std::string> channel_lines = ThroughTextFile(bytes);
    EXPECT_EQ(has_nul ? FirstOf(channel_lines, stream_lines.size()) : channel_lines, stream_lines)
        << ::testing::PrintToString(bytes);
  }
}

TEST(LineReadersAgreeTest, RandomFilesAcrossBothBufferSizes) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    // Past 2 x 128 KiB, so that lines cross the ends of both readers' buffers several times.
    std::string bytes = RandomCatalogue(random, 300 * 1024);
    if (seed % 3 == 0) bytes += "\x1a" "ignored\r\n";
    const std::vector<std::string> channel_lines = ThroughTextFile(bytes);
    const std::vector<std::string> stream_lines = ThroughLineStream(bytes);
    ASSERT_EQ(channel_lines.size(), stream_lines.size()) << "seed " << seed;
    for (std::size_t i = 0; i < channel_lines.size(); ++i) {
      ASSERT_EQ(channel_lines[i], stream_lines[i]) << "seed " << seed << ", line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace diskcat::testing
