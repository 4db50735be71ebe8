// The block rule of the catalogue layer, which diskcat-scan uses, gives byte for byte what the
// cataloguer's listing preparation writes, on hand-made listings and on real listings of images.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalogue/catalogue_block.h"
#include "dialogue/run_harness.h"
#include "drive/medium.h"
#include "listing/tree_listing.h"

namespace diskcat::testing {
namespace {

using namespace std::string_literals;

// What the cataloguer leaves behind for one raw listing: the rewritten file, the volume name and
// its read failure flag, 1 after a failed read.
struct Prepared {
  std::string dirx;
  std::string name;
  int read_failed;
};

// Each call builds its own harness, so no state carries over from one listing to the next. A
// missing dirx.txt comes back as "", the same as an empty one.
Prepared PrepareWithCataloguer(const std::string& raw) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.WriteFile("dirx.txt", raw);
  run.cataloguer.PrepareListing();
  return {run.Exists("dirx.txt") ? run.File("dirx.txt") : "", run.State().VolumeName, run.State().ReadFailed};
}

// The outcome of the block rule picks what to compare, with the cataloguer's result as the
// reference. Only kBlock compares the lines with its file. For kNoLabel the cataloguer leaves the
// raw listing in place while the block has no lines, and for kFailedRead its file is not compared
// at all.
void ExpectSameAsCataloguer(const std::string& raw, const std::string& what) {
  const Prepared cataloguer = PrepareWithCataloguer(raw);
  const catalogue::CatalogueBlock block = catalogue::CatalogueBlockOf(raw);
  switch (block.outcome) {
    case catalogue::CatalogueBlock::Outcome::kBlock:
      EXPECT_EQ(cataloguer.read_failed, 0) << what;
      EXPECT_EQ(block.lines, cataloguer.dirx) << what;
      EXPECT_EQ(block.name, cataloguer.name) << what;
      break;
    case catalogue::CatalogueBlock::Outcome::kNoLabel:
      EXPECT_EQ(cataloguer.name, "No Label") << what;
      EXPECT_EQ(cataloguer.dirx, raw) << what << ": the cataloguer keeps the raw listing";
      EXPECT_TRUE(block.lines.empty()) << what;
      break;
    case catalogue::CatalogueBlock::Outcome::kFailedRead:
      EXPECT_EQ(cataloguer.read_failed, 1) << what;
      EXPECT_TRUE(block.lines.empty()) << what;
      break;
  }
}

// These lines carry no line ends: the cases add them through Lines or join with "\r\n" by hand.
// The sizes in kFile and kLongName add up to the count line, 6 + 1,234 = 1,240.
const std::string kVolume = " Volume in drive A is MY DISK";
const std::string kSerial = " Volume Serial Number is 2EA0-8AF6";
const std::string kHeading = " Directory of A:\\";
const std::string kFile = "HELLO    TXT             6 12-20-26  10:47p";
const std::string kLongName = "README   TXT         1,234 01-05-95   9:03a Read me first.txt";
const std::string kCount = "        2 file(s)          1,240 bytes";
const std::string kFree = "                       1,456,640 bytes free";

TEST(CatalogueBlockTest, HandMadeListingsGiveWhatTheCataloguerWrites) {
  // Five heading lines and 620 entries make 625 lines, well past 500.
  std::vector<std::string> many = {"", kVolume, kSerial, kHeading, ""};
  for (int i = 0; i < 620; ++i) many.push_back("F" + std::to_string(i) + "       TXT             6 12-20-26  10:47p");
  // The raw text with a NUL in it needs the s suffix, because a plain literal would end at "A"
  // when turned into a string.
  const struct {
    const char* what;
    std::string raw;
  } cases[] = {
      {"typical", Lines({"", kVolume, kSerial, kHeading, "", kFile, kLongName, kCount, kFree})},
      {"unlabelled", Lines({"", " Volume in drive A has no label", kSerial, kHeading, "", kFile, kCount, kFree})},
      {"blank label", Lines({"", " Volume in drive A is ", kSerial, kHeading, "", "File not found"})},
      {"more than 500 lines", Lines(many)},
      {"a /S tree",
       Lines({"", kVolume, kSerial, kHeading, "", "LETTERS         <DIR>      12-20-26  10:47p",
              "        1 file(s)              0 bytes", "", " Directory of A:\\LETTERS", "",
              ".               <DIR>      12-20-26  10:47p", "..              <DIR>      12-20-26  10:47p",
              "        2 file(s)              0 bytes", "", "Total files listed:", "        3 file(s)              0 bytes",
              kFree})},
      {"a name holding the marker byte", Lines({"", " Volume in drive A is FRAN\x87OIS", kSerial, kHeading, kFile})},
      {"no line end at the end", "\r\n" + kVolume + "\r\n" + kSerial + "\r\n" + kHeading + "\r\n" + kFile},
      {"NUL bytes, a lone LF and a CR after it", "\r\n" + kVolume + "\r\n" + kSerial + "\r\n" + kHeading + "\r\nA\0B\nC\n\rD\r\nE\r\n"s},
      {"Ctrl-Z ends the text", Lines({"", kVolume, kSerial, kHeading, kFile}) + "\x1A" + Lines({"AFTER"})},
      {"ends within the two lines after the volume line", Lines({"", kVolume, kSerial})},
      {"one line only", Lines({""})},
      {"empty", ""},
      {"a line too long to read", Lines({"", kVolume, kSerial, kHeading, std::string(40000, 'X')})},
      {"a volume line too long to read", Lines({"", " Volume in drive A is " + std::string(33000, 'N'), kSerial, kHeading})},
      {"a second volume line", Lines({"", kVolume, kSerial, kHeading, kFile, " Volume in drive A is OTHER", "x", "y", kFree})},
  };
  for (const auto& c : cases) ExpectSameAsCataloguer(c.raw, c.what);
}

// Gathers a listing in memory. Add copies the text at once, so the view need not outlive the call.
class StringSink : public listing::ListingSink {
 public:
  void Add(std::string_view text) override { text_.append(text); }
  std::string text_;
};

// Returns 0 only when the command succeeds; its output is dropped. The text goes through a shell,
// so a path with blanks must be quoted by the caller.
int Shell(const std::string& command) { return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str()); }

// The image must be complete before this call, as the listing is read from the image file itself.
std::string TreeListingOf(const std::string& image) {
  std::unique_ptr<drive::Medium> medium = drive::OpenDrive(image);
  StringSink sink;
  listing::WriteTreeListing(*medium, sink);
  return sink.text_;
}

// Real listings of images made by mformat and mcopy: a tree with long names and a folder of
// more than 500 files, and an unlabelled diskette.
TEST(CatalogueBlockTest, RealTreeListingsGiveWhatTheCataloguerWrites) {
  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("catalogue-block-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string labelled = (dir / "labelled.img").string(), unlabelled = (dir / "unlabelled.img").string();
  // The -C option creates the image file, so this comes before mmd and mcopy. Leaving out -v on
  // the second image is what makes it unlabelled.
  ASSERT_EQ(Shell("mformat -C -f 1440 -v 'MY DISK' -i " + labelled + " ::"), 0);
  ASSERT_EQ(Shell("mformat -C -f 720 -i " + unlabelled + " ::"), 0);
  ASSERT_EQ(Shell("mmd -i " + labelled + " ::LETTERS ::MANY"), 0);
  std::string many;
  // Each stream is a temporary that closes at the end of its statement, so the file is written out
  // before mcopy reads it. The paths are joined without quotes for one mcopy call, which relies on
  // a temporary directory without blanks.
  for (int i = 0; i < 520; ++i) {
    const std::string file = (dir / ("f" + std::to_string(i) + ".txt")).string();
    std::ofstream(file) << i;
    many += " " + file;
  }
  ASSERT_EQ(Shell("mcopy -i " + labelled + many + " ::MANY/"), 0);
  std::ofstream(dir / "A long file name.text") << "hello";
  ASSERT_EQ(Shell("mcopy -i " + labelled + " '" + (dir / "A long file name.text").string() + "' ::LETTERS/"), 0);
  ASSERT_EQ(Shell("mcopy -i " + unlabelled + " '" + (dir / "A long file name.text").string() + "' ::"), 0);

  const std::string tree = TreeListingOf(labelled);
  // Without this check the comparison could pass on a listing that holds no long name at all.
  ASSERT_NE(tree.find("A long file name.text"), std::string::npos);
  ExpectSameAsCataloguer(tree, "a tree with a long name and 520 files");
  const std::string block = catalogue::CatalogueBlockOf(tree).lines;
  // The other two outcomes leave the lines empty, so a count above 520 shows that a block was
  // really made and that the large folder was not cut off at 500.
  EXPECT_GT(std::count(block.begin(), block.end(), '\n'), 520);
  ExpectSameAsCataloguer(TreeListingOf(unlabelled), "unlabelled");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace diskcat::testing
