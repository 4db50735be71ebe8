// Bytes of a diskette that would break a listing's line structure (NUL, LF, CR, Ctrl-Z) are
// written as '_' wherever names reach a listing line; other bytes, ESC among them, stay as they are.

#include <gtest/gtest.h>

#include <functional>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

std::string ForgedDiskette(const TempDir& dir) {
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "LABXEL"});
  AddFile(dir, image, "NAMXE.TXT", "short");
  AddFile(dir, image, "PLAIN.TZX", "extension");
  AddFile(dir, image, "Long Xname.txt", "long");
  AddDirectory(image, "DIRX");
  AddFile(dir, image, "DIRX/INSIDE.TXT", "inside");
  return image;
}

// Where the 'X' of each name sits.
std::uint64_t LabelX(const std::string& image) { return FindRootRecord(image, "LABXEL") + 3; }
std::uint64_t ShortNameX(const std::string& image) { return FindRootRecord(image, "NAMXE   TXT") + 3; }
std::uint64_t ExtensionX(const std::string& image) { return FindRootRecord(image, "PLAIN   TZX") + 10; }
std::uint64_t DirectoryX(const std::string& image) { return FindRootRecord(image, "DIRX       ") + 3; }
std::uint64_t LongNameX(const std::string& image) {
  const std::string bytes = ReadFile(image);
  const std::size_t at = bytes.find(std::string("X\0n\0a\0m\0e\0", 10), LayoutOf(image).RootStart());
  EXPECT_NE(at, std::string::npos);
  return at;
}

struct Place {
  const char* what;
  std::function<std::uint64_t(const std::string&)> offset;
  std::vector<std::string> clean;  // the texts around the 'X' in the listing of the undamaged diskette
};

const Place kPlaces[] = {
    {"label", LabelX, {" Volume in drive A is LABXEL\r\n"}},
    {"short name", ShortNameX, {"\r\nNAMXE    TXT  "}},
    {"extension", ExtensionX, {"\r\nPLAIN    TZX  "}},
    {"long name", LongNameX, {" Long Xname.txt\r\n"}},
    {"directory name", DirectoryX, {"\r\nDIRX            <DIR>", "\r\n Directory of A:\\DIRX\r\n"}},
};

struct ByteCase {
  std::uint8_t byte;
  char shown;          // in labels and short names
  char shown_in_long;  // in long names; 0: the name ends there
};

const ByteCase kBytes[] = {{0x0D, '_', '_'}, {0x0A, '_', '_'}, {0x00, '_', 0}, {0x1A, '_', '_'}, {0x1B, '\x1B', '_'}};

std::string Replaced(std::string text, char x_becomes, bool cut) {
  const std::size_t at = text.find('X');
  if (cut) return text.substr(0, at) + "\r\n";
  text[at] = x_becomes;
  return text;
}

TEST(ForgedNamesTest, LineBreakingBytesBecomeUnderscoresAndNothingElseChanges) {
  TempDir dir;
  const std::string clean_image = ForgedDiskette(dir);
  const std::string clean_tree = Interpreter("dir A: /s", clean_image).out;
  const std::string clean_root = Interpreter("dir A:", clean_image).out;
  for (const Place& place : kPlaces) {
    for (const ByteCase& c : kBytes) {
      SCOPED_TRACE(std::string(place.what) + ", byte " + std::to_string(c.byte));
      const std::string image = dir.File("damaged.img");
      WriteFile(image, ReadFile(clean_image));
      const bool long_name = std::string(place.what) == "long name";
      // The long name's character is the low byte of a UCS-2 unit whose high byte is 0.
      SetByte(image, place.offset(image), c.byte);
      const char shown = long_name ? c.shown_in_long : c.shown;
      std::string expected_tree = clean_tree, expected_root = clean_root;
      for (const std::string& text : place.clean) {
        const std::string forged = Replaced(text, shown, long_name && shown == 0);
        for (std::string* listing : {&expected_tree, &expected_root}) {
          if (const std::size_t at = listing->find(text); at != std::string::npos) listing->replace(at, text.size(), forged);
        }
        ASSERT_NE(clean_tree.find(text), std::string::npos) << text;
      }
      EXPECT_EQ(Interpreter("dir A: /s", image).out, expected_tree);
      EXPECT_EQ(Interpreter("dir A:", image).out, expected_root);
    }
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
