// Drive A: holding a diskette image in another form than raw: gzip, ImageDisk, Teledisk, CopyQM,
// CFI and CPC DSK, made from a raw image with gzip and libdsk's dsktrans. Each lists exactly as
// the raw image does, is never written, is read as far as it goes when cut, and survives damage.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "teledisk_advanced.h"

namespace diskcat::cmd::testing {
namespace {

struct Format {
  const char* name;
  std::vector<std::string> make;  // the command that makes OUT from IN, or {"gzip"}
  bool advanced = false;          // Teledisk's normal form then made advanced
  bool literals_only = false;     // and coded without matches
};

const Format kFormats[] = {
    {"ImageDisk", {"dsktrans", "-otype", "imd"}},   {"Teledisk", {"dsktrans", "-otype", "tele"}},
    {"CopyQM", {"dsktrans", "-otype", "copyqm"}},   {"CFI", {"dsktrans", "-otype", "cfi"}},
    {"CPC DSK", {"dsktrans", "-otype", "dsk"}},     {"extended DSK", {"dsktrans", "-otype", "edsk"}},
    {"gzip", {"gzip"}},                             {"Teledisk, advanced compression", {"dsktrans", "-otype", "tele"}, true},
    {"Teledisk, advanced compression of literals", {"dsktrans", "-otype", "tele"}, true, true},
};

// The diskette every format holds: a label, files, a directory tree.
std::string RawDiskette(const TempDir& dir, unsigned kilobytes) {
  const std::string image = MakeWithMkfs(dir, "raw.img", kilobytes, {"-n", "ARCHIVE"});
  AddTypicalFiles(dir, image);
  AddDirectory(image, "DOCS");
  AddDirectory(image, "DOCS/OLD");
  AddFile(dir, image, "DOCS/OLD/LETTER.TXT", std::string(3000, 'l'));
  return image;
}

std::string Convert(const TempDir& dir, const Format& format, const std::string& raw, const std::string& name) {
  const std::string out = dir.File(name);
  if (format.make[0] == "gzip") {
    const RunResult run = Run({"sh", "-c", "gzip -c -n \"$0\" >\"$1\"", raw, out});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  std::vector<std::string> argv = format.make;
  argv.push_back(raw);
  argv.push_back(out);
  const RunResult run = Run(argv);
  EXPECT_EQ(run.status, 0) << run.err;
  if (format.advanced) WriteFile(out, AdvancedTeledisk(ReadFile(out), !format.literals_only));
  return out;
}

TEST(ImageFormatsTest, EveryFormatListsExactlyAsTheRawImage) {
  for (const unsigned kilobytes : {360u, 1440u}) {
    TempDir dir;
    const std::string raw = RawDiskette(dir, kilobytes);
    for (const char* command : {"dir A:", "dir A: /s"}) {
      const RunResult expected = Interpreter(command, raw);
      ASSERT_EQ(expected.status, 0) << expected.err;
      for (const Format& format : kFormats) {
        SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(kilobytes) + " KB, " + command);
        const std::string image = Convert(dir, format, raw, "converted");
        const RunResult run = Interpreter(command, image);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expected.out);
      }
    }
  }
}

// DOS 1.x diskettes carry no parameter block; dsktrans is told their geometry by name.
TEST(ImageFormatsTest, Dos1DiskettesListInEveryFormat) {
  struct Diskette {
    unsigned kilobytes;
    const char* dsktrans_format;
  };
  for (const Diskette& d : {Diskette{160, "ibm160"}, Diskette{180, "pcw180"}, Diskette{320, "ibm320"},
                            Diskette{360, "ibm360"}}) {
    TempDir dir;
    const std::string raw = MakeWithMformat(dir, "raw.img", d.kilobytes);
    AddFile(dir, raw, "COMMAND.COM", std::string(5000, 'c'));
    AddDirectory(raw, "SUB");
    AddFile(dir, raw, "SUB/FILE.TXT", "inside");
    FillBytes(raw, 0, 62, 0);
    const RunResult expected = Interpreter("dir A: /s", raw);
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const Format& format : kFormats) {
      SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(d.kilobytes) + " KB");
      Format with_geometry = format;
      if (format.make[0] == "dsktrans") {
        with_geometry.make.insert(with_geometry.make.begin() + 1, {"-itype", "raw", "-format", d.dsktrans_format});
      }
      const RunResult run = Interpreter("dir A: /s", Convert(dir, with_geometry, raw, "converted"));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, expected.out);
    }
  }
}

TEST(ImageFormatsTest, KindIsToldByContentNotByName) {
  TempDir dir;
  const std::string raw = RawDiskette(dir, 720);
  const RunResult expected = Interpreter("dir A:", raw);
  // An ImageDisk file named like a raw image, a gzip named like an ImageDisk one, and a raw image
  // named like a Teledisk one.
  const std::string imd = Convert(dir, kFormats[0], raw, "looks-raw.img");
  const std::string gz = Convert(dir, kFormats[6], raw, "looks-imagedisk.IMD");
  WriteFile(dir.File("looks-teledisk.TD0"), ReadFile(raw));
  for (const std::string& image : {imd, gz, dir.File("looks-teledisk.TD0")}) {
    SCOPED_TRACE(image);
    const RunResult run = Interpreter("dir A:", image);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected.out);
  }
}

TEST(ImageFormatsTest, AGzipOfAnImageDiskImageIsDecodedFurther) {
  TempDir dir;
  const std::string raw = RawDiskette(dir, 1440);
  const std::string imd = Convert(dir, kFormats[0], raw, "disk.imd");
  const std::string gz = Convert(dir, kFormats[6], imd, "disk.imd.gz");
  const RunResult run = Interpreter("dir A: /s", gz);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Interpreter("dir A: /s", raw).out);
}


// Letters that no format's coding shortens, so that every form but gzip stores them as they are
// and a test finds where a sector's bytes lie in the file.
std::string Letters(std::size_t count) {
  std::mt19937 random(19);
  std::string letters(count, ' ');
  for (char& letter : letters) letter = static_cast<char>('A' + random() % 26);
  return letters;
}

// A cut file of every format reads as a raw image cut at the same sector: the root lists while
// its sectors are there, and a command that needs a sector past the cut is told it is not found.
// The cuts are placed by what the file holds: inside the root's first sector (found by the entry
// of a name no coding shortens), and inside FIRST.TXT, past the root, with the directory DOCS after it. A gzip file is cut where a second member starts, after the first holds the image up to the
// same place.
TEST(ImageFormatsTest, ACutFileOfEveryFormatListsItsRootWhileItsSectorsAreThere) {
  TempDir dir;
  const std::string raw = MakeWithMkfs(dir, "raw.img", 1440, {"-n", "CUT"});
  const std::string first = Letters(3000);
  AddFile(dir, raw, "ZQXJKVBW.PYF", "an entry in the root's first sector");
  AddFile(dir, raw, "FIRST.TXT", first);
  AddDirectory(raw, "DOCS");
  AddFile(dir, raw, "DOCS/LATE.TXT", "late");
  const RunResult whole_root = Interpreter("dir A:", raw);
  ASSERT_EQ(whole_root.status, 0) << whole_root.err;
  const std::string raw_bytes = ReadFile(raw);
  struct Cut {
    const char* title;
    std::string landmark;  // the cut goes 5 bytes into it
    const char* root;      // empty: the whole root lists
    const char* tree;
  };
  const Cut cuts[] = {
      {"inside the first file, past the root", first.substr(0, 16), "", kSectorNotFound},
      {"inside the root", "ZQXJKVBWPYF", kSectorNotFound, kSectorNotFound},
  };
  for (const Format& format : kFormats) {
    if (format.advanced) continue;  // packed as a whole: no sector's bytes can be found in it
    const std::string whole = ReadFile(Convert(dir, format, raw, "whole"));
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(format.name) + ", cut " + cut.title);
      const std::size_t in_raw = raw_bytes.find(cut.landmark);
      ASSERT_NE(in_raw, std::string::npos);
      std::string bytes;
      if (format.make[0] == "gzip") {
        WriteFile(dir.File("head"), raw_bytes.substr(0, in_raw + 5));
        WriteFile(dir.File("tail"), raw_bytes.substr(in_raw + 5));
        bytes = ReadFile(Convert(dir, format, dir.File("head"), "head.gz"));
        bytes += ReadFile(Convert(dir, format, dir.File("tail"), "tail.gz")).substr(0, 10);
      } else {
        const std::size_t at = whole.find(cut.landmark);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(whole.find(cut.landmark, at + 1), std::string::npos);
        bytes = whole.substr(0, at + 5);
      }
      WriteFile(dir.File("cut"), bytes);
      ExpectRootAndTree(dir.File("cut"), cut.root, whole_root.out, cut.tree, "");
    }
  }
}

// gzip(1) reads past zeros after the last member, as a tape or a block device pads a file.
TEST(ImageFormatsTest, AGzipFileWithZerosAfterItListsAsTheRawImage) {
  TempDir dir;
  const std::string raw = RawDiskette(dir, 1440);
  const std::string gz = Convert(dir, kFormats[6], raw, "padded.gz");
  WriteFile(gz, ReadFile(gz) + std::string(10240, '\0'));
  // gzip(1) itself takes the padding, with a warning.
  ASSERT_EQ(testing::Run({"sh", "-c", "gzip -dc <\"$0\" 2>/dev/null | cmp - \"$1\"", gz, raw}).status, 0);
  const RunResult run = Interpreter("dir A: /s", gz);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Interpreter("dir A: /s", raw).out);
}

// Every answer to a damaged image is a listing or one DOS line, soon, without a crash.
void ExpectListingOrOneLine(const RunResult& run) {
  EXPECT_FALSE(run.timed_out);
  EXPECT_FALSE(run.signalled);
  ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
  if (run.status == 0) {
    EXPECT_NE(run.out.find(" Directory of A:\\"), std::string::npos) << run.out;
    return;
  }
  static const std::regex kOneLine("(General failure|Sector not found|Data error) reading drive A\r\n");
  EXPECT_TRUE(std::regex_match(run.err, kOneLine)) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(ImageFormatsTest, CutAndDamagedFilesOfEveryFormatAnswerInOneLine) {
  TempDir dir;
  const std::string raw = RawDiskette(dir, 1440);
  // libdsk's temporary files (of a file it takes for compressed) must go even when it crashes.
  const std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  for (const Format& format : kFormats) {
    const std::string whole = ReadFile(Convert(dir, format, raw, "whole"));
    std::vector<std::pair<std::string, std::string>> damaged;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{100},
                                  std::size_t{300}, std::size_t{600}, whole.size() / 4, whole.size() / 2,
                                  whole.size() - 1}) {
      damaged.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    }
    std::mt19937 random(20261221);
    for (int i = 0; i < 12; ++i) {
      // Headers and track records sit early in every format: half the mutations go there.
      std::string bytes = whole;
      const std::size_t span = i % 2 == 0 ? std::min<std::size_t>(bytes.size(), 1024) : bytes.size();
      for (int n = 0; n < 1 + i % 4; ++n) bytes[random() % span] = static_cast<char>(random());
      damaged.emplace_back("mutation " + std::to_string(i), bytes);
    }
    for (const auto& [title, bytes] : damaged) {
      SCOPED_TRACE(std::string(format.name) + ", " + title);
      WriteFile(dir.File("damaged"), bytes);
      RunOptions options;
      options.timeout_seconds = 30;  // a guard against hangs, not a speed target
      options.env["TMPDIR"] = tmp;
      ExpectListingOrOneLine(Interpreter("dir A: /s", dir.File("damaged"), options));
      EXPECT_EQ(ReadFile(dir.File("damaged")), bytes);
      EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
