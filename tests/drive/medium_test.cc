// A medium opened with its start already read serves reads from that start, grows it by what a
// read just past it lacks, and reads elsewhere as it always did: each byte comes from the file.

#include "drive/medium.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace diskcat::drive {
namespace {

// The bytes 0, 1, 2, ... (mod 256), counting the reads that reach them.
class CountingMedium : public Medium {
 public:
  CountingMedium(std::uint64_t size, std::size_t start) : Medium(32 * 1024, Bytes(0, start)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  static std::vector<std::uint8_t> Bytes(std::uint64_t offset, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(offset + i);
    return bytes;
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    reads.emplace_back(offset, out.size());
    out = Bytes(offset, out.size());
  }

 private:
  std::uint64_t size_;
};

TEST(MediumTest, TheStartGrowsByWhatAReadJustPastItLacks) {
  CountingMedium medium(1474560, 4096);
  struct Case {
    std::uint64_t offset, length;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;  // the reads it takes, in all so far
  };
  const Case cases[] = {
      {0, 512, {}},                                      // inside the start
      {4000, 200, {{4096, 104}}},                        // past its end: only the bytes it lacks
      {4200, 12696, {{4096, 104}, {4200, 12696}}},       // the root directory, to 16,896 bytes
      {512, 9216, {{4096, 104}, {4200, 12696}}},         // the FATs, now inside the start
      {100000, 512, {{4096, 104}, {4200, 12696}, {100000, 32768}}},  // elsewhere: read ahead
      {100512, 512, {{4096, 104}, {4200, 12696}, {100000, 32768}}},  // inside what was read ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(medium.Read(c.offset, c.length), CountingMedium::Bytes(c.offset, c.length));
    EXPECT_EQ(medium.reads, c.reads);
  }
}

TEST(MediumTest, AReadBeyondTheFirst64KiBIsNotTakenIntoTheStart) {
  CountingMedium medium(1474560, 4096);
  EXPECT_EQ(medium.Read(60000, 8000), CountingMedium::Bytes(60000, 8000));
  EXPECT_EQ(medium.reads, (std::vector<std::pair<std::uint64_t, std::size_t>>{{60000, 32768}}));
  EXPECT_EQ(medium.Read(0, 4096), CountingMedium::Bytes(0, 4096));
  EXPECT_EQ(medium.reads.size(), 1u);
}

}  // namespace
}  // namespace diskcat::drive
