// What the index records of a flux capture: the sectors that fail in every revolution, or are
// never found, named on the files that hold them; a sector weak in one revolution is no damage,
// and its file's digest is that of its bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_medium.h"
#include "drive/flux/scp_capture.h"
#include "drive/fat/volume_inventory.h"
#include "flux_encoder.h"
#include "index/diskette_record.h"
#include "support/temp_directory.h"

namespace diskcat::index {
namespace {

// Stands in for a real typer: it counts the samples and answers with as many absent types. Collect
// sets the count back to zero, so the next batch starts from nothing.
class NoTypes : public FileTyper {
 public:
  void Submit(std::span<const std::uint8_t>) override { ++submitted_; }
  std::vector<std::optional<std::string>> Collect() override {
    return std::vector<std::optional<std::string>>(std::exchange(submitted_, 0));
  }

 private:
  std::size_t submitted_ = 0;
};

// The first sector whose 512 bytes are all `byte`.
std::uint64_t FirstSectorOf(const std::string& raw, char byte) {
  const std::string sector(512, byte);
  for (std::uint64_t at = 0; at + 512 <= raw.size(); at += 512) {
    if (raw.compare(at, 512, sector) == 0) return at / 512;
  }
  // ADD_FAILURE marks the test as failed without stopping it, so a value still has to be returned.
  ADD_FAILURE() << "no sector of " << byte;
  return 0;
}

class FluxDamageTest : public testing::InTemporaryDirectory {};

TEST_F(FluxDamageTest, TheIndexNamesTheDamagedSectorsOnTheirFiles) {
  // Makes a 720 KB FAT image with two files, one filled with the letter b and one with s, so their
  // sectors can be found by content. The steps are chained with &&, so a tool that fails or is not
  // installed stops the test here.
  ASSERT_EQ(std::system("export MTOOLS_SKIP_CHECK=1; (mkfs.fat -C -n HURT raw.img 720 && "
                        "head -c 20000 /dev/zero | tr '\\0' b >big.dat && head -c 3000 /dev/zero | tr '\\0' s >small.txt && "
                        "mcopy -i raw.img big.dat ::BIG.DAT && mcopy -i raw.img small.txt ::SMALL.TXT) >/dev/null 2>&1"),
            0);
  const std::string raw = testing::FileContent("raw.img");
  const std::uint64_t big = FirstSectorOf(raw, 'b'), small = FirstSectorOf(raw, 's');
  // Turns a sector index into cylinder, head and number for nine sectors and two heads: 31 gives
  // 31 / 18 = 1, 31 / 9 % 2 = 1 and 31 % 9 + 1 = 5.
  auto place = [](std::uint64_t sector, flux_testing::FaultKind kind) {
    return flux_testing::Fault{kind, static_cast<unsigned>(sector / 18), static_cast<unsigned>(sector / 9 % 2),
                               static_cast<unsigned>(sector % 9 + 1)};
  };
  flux_testing::FluxOptions options;
  options.revolutions = 3;
  options.jitter_ns = 200;
  // The 20000 bytes take 40 sectors and the 3000 take six, so the offsets 3, 7 and 1 fall inside
  // the files.
  options.faults = {place(big + 3, flux_testing::FaultKind::kBad), place(big + 7, flux_testing::FaultKind::kMissing),
                    place(small + 1, flux_testing::FaultKind::kWeak)};
  const std::string scp = flux_testing::WriteScp(raw, flux_testing::ShapeOfImage(raw.size()), options);
  drive::flux::FluxMedium medium(drive::flux::OpenScp(drive::flux::CaptureFromMemory(std::vector<std::uint8_t>(scp.begin(), scp.end()))));
  NoTypes typer;
  TypeCache types;
  const DisketteRecord record = ReadDisketteRecord(medium, fat::TakeInventory(medium), typer, types);
  std::map<std::string, const EntryRow*> by_name;
  // The pointers look into record.entries, which must stay unchanged while the map is used.
  for (const EntryRow& entry : record.entries) by_name[entry.short_name] = &entry;
  // Operator [] on a missing name would insert a null pointer, so both names are checked before
  // the lookups below.
  ASSERT_TRUE(by_name.count("BIG.DAT") && by_name.count("SMALL.TXT"));
  // The two sectors are not neighbours, so they stand as two numbers, not as a range.
  EXPECT_EQ(by_name["BIG.DAT"]->damaged_sectors, std::to_string(big + 3) + "," + std::to_string(big + 7));
  EXPECT_EQ(by_name["SMALL.TXT"]->damaged_sectors, "");
  // The weak sector's file reads as the raw image's does.
  drive::MemoryMedium plain(std::vector<std::uint8_t>(raw.begin(), raw.end()));
  const DisketteRecord expected = ReadDisketteRecord(plain, fat::TakeInventory(plain), typer, types);
  const auto small_in_raw = std::find_if(expected.entries.begin(), expected.entries.end(),
                                         [](const EntryRow& entry) { return entry.short_name == "SMALL.TXT"; });
  ASSERT_NE(small_in_raw, expected.entries.end());
  ASSERT_TRUE(by_name["SMALL.TXT"]->digests && small_in_raw->digests);
  EXPECT_EQ(by_name["SMALL.TXT"]->digests->sha256, small_in_raw->digests->sha256);
  // Two, not three: the weak sector is read good in a later revolution.
  EXPECT_EQ(record.diskette.unreadable_count, 2u);
  EXPECT_EQ(record.diskette.unreadable_sectors, std::to_string(big + 3) + "," + std::to_string(big + 7));
}

}  // namespace
}  // namespace diskcat::index
