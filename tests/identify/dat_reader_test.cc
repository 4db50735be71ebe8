/*
 * Writes small XML files into a temporary directory and runs ReadDat over them, once for a file
 * that is taken and once for one that is refused. The first shows how raw attributes become
 * checked values; the second shows that a refusal arrives as an exception whose text starts with
 * the file's name.
 */
#include "identify/dat_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_directory.h"

namespace diskcat::identify {
namespace {

class ReadDatTest : public testing::InTemporaryDirectory {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before ReadDat opens the name returned.
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }
};

TEST_F(ReadDatTest, TheSandboxedParserGivesTheGamesWithTheirHashesCheckedAndLowered) {
  const DatFile dat = ReadDat(Write("set.dat",
                                    "<datafile><game name=\"G\"><rom name=\"r\" size=\"12\" crc=\"ABC\" md5=\"short\" "
                                    "sha1=\"0123456789ABCDEF0123456789ABCDEF01234567\" size2=\"x\"/>"
                                    "<rom name=\"s\" size=\"twelve\"/></game></datafile>"));
  EXPECT_EQ("set.dat", dat.name) << "no header: the file's name";
  ASSERT_EQ(1u, dat.games.size());
  ASSERT_EQ(2u, dat.games[0].roms.size());
  const DatRom& rom = dat.games[0].roms[0];
  EXPECT_EQ(12u, rom.size.value());
  EXPECT_EQ("00000abc", rom.crc32) << "a CRC's leading zeros may be left out";
  EXPECT_EQ("", rom.md5) << "a hash of the wrong length is none";
  EXPECT_EQ("0123456789abcdef0123456789abcdef01234567", rom.sha1);
  // A size that is no number drops the size, not the rom.
  EXPECT_FALSE(dat.games[0].roms[1].size.has_value());
}

TEST_F(ReadDatTest, ARefusalNamesTheFile) {
  try {
    ReadDat(Write("bomb.dat", "<!DOCTYPE datafile [<!ENTITY a \"aaaa\">]><datafile/>"));
    FAIL() << "an entity declaration was taken";
  } catch (const DatRefused& refusal) {
    EXPECT_STREQ("bomb.dat: line 1: declares the entity \"a\" (entities are refused)", refusal.what());
  }
}

}  // namespace
}  // namespace diskcat::identify
