/*
 * Matches hand-made diskettes against a small set of games and checks the verdict: games held
 * whole, near matches with their damaged, missing and extra files, or unknown. Hashes are short
 * made-up strings, since here they need only be equal or different. Results name a game by its
 * index in the dat.
 */
#include "identify/disk_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace diskcat::identify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

DatRom Rom(std::string name, std::string sha1, std::uint64_t size = 10) {
  DatRom rom;
  rom.name = std::move(name);
  rom.sha1 = std::move(sha1);
  rom.size = size;
  return rom;
}

DisketteFile File(std::string path, std::string sha1, std::uint64_t size = 10) {
  DisketteFile file;
  file.path = std::move(path);
  file.sha1 = std::move(sha1);
  // The CRC ends in the last digit of the size, so sizes 7 and 17 share 00000007 and differ in
  // size alone.
  file.crc32 = "0000000" + std::to_string(size % 10);
  file.size = size;
  return file;
}

// The hashes of game 0 all occur in game 1, so a diskette holding game 0 whole also holds two of
// game 1's three roms. Game 2 consists of one empty file.
std::vector<DatFile> Dats() {
  DatFile dat;
  dat.name = "Set";
  dat.games = {{"Two", {Rom("a.exe", "aa"), Rom("B/b.dat", "bb")}},
               {"Three", {Rom("a.exe", "aa"), Rom("b.dat", "bb"), Rom("c.txt", "cc")}},
               {"Empty only", {Rom("empty", "e0", 0)}}};
  return {dat};
}

TEST(DatMatcherTest, AGameHeldWholeIsNamedWhateverTheFileNamesAndNearOnesAreDropped) {
  const std::vector<DatFile> dats = Dats();
  const DisketteVerdict verdict = DatMatcher(dats).Match({File("GAMES\\X.EXE", "aa"), File("Y.BIN", "bb"), File("Z", "zz")});
  ASSERT_EQ(1u, verdict.whole.size());
  EXPECT_EQ(0u, verdict.whole[0].game);
  EXPECT_THAT(verdict.whole[0].extra, ElementsAre("Z"));
  // Game 1 has 2 of its 3 roms here, yet is not listed as near once game 0 is whole.
  EXPECT_THAT(verdict.near, IsEmpty());
}

TEST(DatMatcherTest, NearMatchesNameMissingDamagedAndExtraFilesBestShareFirst) {
  const std::vector<DatFile> dats = Dats();
  // b.dat is there by name (its last part, any case) with other bytes: damaged, not missing.
  const DisketteVerdict verdict = DatMatcher(dats).Match({File("A.EXE", "aa"), File("DIR\\B.DAT", "99"), File("N", "nn")});
  ASSERT_EQ(2u, verdict.near.size());
  EXPECT_EQ(0u, verdict.near[0].game);  // 1 of 2 before 1 of 3
  ASSERT_EQ(1u, verdict.near[0].damaged.size());
  EXPECT_EQ("B/b.dat", verdict.near[0].damaged[0].rom);
  EXPECT_THAT(verdict.near[0].missing, IsEmpty());
  EXPECT_THAT(verdict.near[0].extra, ElementsAre("N"));
  EXPECT_EQ(1u, verdict.near[1].game);
  EXPECT_THAT(verdict.near[1].missing, ElementsAre("c.txt"));
}

TEST(DatMatcherTest, AnEmptyFileAloneTellsNoGame) {
  const std::vector<DatFile> dats = Dats();
  // The empty file equals game 2's one rom in hash and size, but does not count as evidence for
  // it.
  EXPECT_TRUE(DatMatcher(dats).Match({File("EMPTY", "e0", 0), File("OTHER", "oo")}).unknown());
}

TEST(DatMatcherTest, ARomWithOnlyACrcMatchesByCrcAndSize) {
  DatFile dat;
  dat.name = "Crc";
  DatRom rom;
  rom.name = "f";
  rom.crc32 = "00000007";
  rom.size = 7;
  dat.games = {{"G", {rom}}};
  const std::vector<DatFile> dats = {dat};
  const DatMatcher matcher(dats);
  EXPECT_EQ(1u, matcher.Match({File("F", "", 7)}).whole.size());
  EXPECT_TRUE(matcher.Match({File("F", "", 17)}).unknown()) << "the same CRC digit, another size";
}

}  // namespace
}  // namespace diskcat::identify
