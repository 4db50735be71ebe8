/*
 * Checks the name an image without a label gets from its file name, which has to fit the 11
 * characters of a FAT volume label.
 */
#include "scan/unlabelled_name.h"

#include <gtest/gtest.h>

namespace diskcat::scan {
namespace {

// Folder and extension are dropped, characters a label cannot hold become underscores, and é
// becomes the code page 437 byte for É. A leading dot starts no extension, so ".img" gives "_IMG".
TEST(UnlabelledNameTest, ANameThatFitsIsTheFileNameInCapitals) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"games.img", "GAMES"},         {"box/my old disk.ima", "MY OLD DISK"}, {"a+b=c;d.img", "A_B_C_D"},
      {"caf\xC3\xA9.img", "CAF\x90"}, {".img", "_IMG"},                        {"setupdisk12.img", "SETUPDISK12"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameAfterFile(c.file), c.name) << c.file;
}

// Keeping the end tells the disks of a set apart: cut after 11 characters, disks 1 and 2 would
// both be "WIN SETUP D".
TEST(UnlabelledNameTest, ALongNameKeepsItsEndAndCutsTheMiddle) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"win setup disk 1.img", "WIN SETUP 1"},
      {"win setup disk 2.img", "WIN SETUP 2"},
      {"Microsoft Office Disk 12.img", "MICROSOF 12"},
      {"dos622_disk3.img", "DOS62_DISK3"},
      {"setup-disk-10.img", "SETUP-DI-10"},
      {"windowssetup12.img", "WINDOWSSE12"},
      {"way too long name.img", "WAY TO NAME"},
      // An end that says nothing short leaves the old rule: the first 11 characters.
      {"disk 1 of 3 - utilities.img", "DISK 1 OF 3"},
      {"averyveryverylongname.img", "AVERYVERYVE"},
  };
  for (const auto& c : cases) {
    const std::string name = NameAfterFile(c.file);
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_LE(name.size(), 11u) << c.file;
  }
}

}  // namespace
}  // namespace diskcat::scan
