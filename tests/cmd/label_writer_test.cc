// The volume label as the FAT code writes it, checked with mtools and fsck.fat on images that
// mkfs.fat and mformat made: FAT12, FAT16 and FAT32, made, replaced and removed; the root that
// has no room; the boot sector without an extended parameter block; the entry's time.

#include "drive/fat/label_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "cmd_test_support.h"
#include "drive/drive_error.h"
#include "drive/medium.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

// 2026-12-21 09:44:06, packed.
constexpr fat::DosTimestamp kWhen{static_cast<std::uint16_t>((46 << 9) | (12 << 5) | 21),
                                  static_cast<std::uint16_t>((9 << 11) | (44 << 5) | 3)};

// The medium is released when this returns, so the checks that follow read the image after the
// writer is done with it.
void Label(const std::string& image, const std::string& label) {
  const auto medium = drive::OpenDrive(image, drive::DriveMode::kReadWrite);
  fat::WriteVolumeLabel(*medium, label, kWhen);
}

// MTOOLS_SKIP_CHECK turns off mtools' own sanity checks of the boot sector. The text is returned
// as printed, padding and line feed included.
std::string MlabelShows(const std::string& image) {
  RunOptions options;
  options.env = {{"MTOOLS_SKIP_CHECK", "1"}};
  return Run({"mlabel", "-s", "-i", image, "::"}, options).out;
}

void ExpectClean(const std::string& image) {
  const RunResult check = Run({"fsck.fat", "-n", image});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Where the root's records lie, in order: FAT32's root is followed along its cluster chain.
std::vector<std::uint64_t> RootRecordOffsets(const std::string& image) {
  const ImageLayout layout = LayoutOf(image);
  std::vector<std::uint64_t> offsets;
  if (!layout.fat32) {
    // The 16-bit word at offset 17 of the boot sector counts the root's records: 224 of them take
    // 224 * 32 = 7168 bytes, or 14 sectors of 512.
    for (std::uint32_t i = 0; i < GetU16(image, 17); ++i) offsets.push_back(layout.root_offset + 32 * i);
    return offsets;
  }
  const std::uint64_t cluster_bytes = std::uint64_t{layout.bytes_per_sector} * layout.sectors_per_cluster;
  // Cluster numbers below 2 are reserved, and 0x0FFFFFF8 and above end a chain. The image must
  // have a chain that ends, or this loop does not.
  for (std::uint32_t cluster = layout.root_cluster; cluster >= 2 && cluster < 0x0FFFFFF8; cluster = FatEntry(image, cluster)) {
    for (std::uint64_t at = 0; at < cluster_bytes; at += 32) offsets.push_back(layout.ClusterOffset(cluster) + at);
  }
  return offsets;
}

// The label records of the root, in order, as their 32 bytes.
std::vector<std::string> LabelRecords(const std::string& image) {
  const std::string bytes = ReadFile(image);
  std::vector<std::string> labels;
  for (const std::uint64_t at : RootRecordOffsets(image)) {
    // A first byte of 0 ends the directory; what lies behind it does not count, even if it looks
    // like a label.
    if (bytes[at] == 0) break;
    // E5h marks a deleted record. Long-name records carry attribute 0Fh, which has the label bit
    // 08h set as well, so they are ruled out before that bit is tested. The cast is needed where
    // char is signed, since E5h would otherwise compare as -27.
    if (static_cast<std::uint8_t>(bytes[at]) != 0xE5 && (bytes[at + 11] & 0x3F) != 0x0F && (bytes[at + 11] & 0x08)) {
      labels.push_back(bytes.substr(at, 32));
    }
  }
  return labels;
}

// Where the root record named `name11` lies.
std::uint64_t RecordNamed(const std::string& image, const std::string& name11) {
  // The search covers deleted records and those behind the end mark too. The name is the 11 bytes
  // as stored, 8 + 3 padded with blanks and without a dot. The 0 returned after a failure is the
  // start of the boot sector, so it cannot be a record's offset.
  const std::string bytes = ReadFile(image);
  for (const std::uint64_t at : RootRecordOffsets(image)) {
    if (bytes.compare(at, 11, name11) == 0) return at;
  }
  ADD_FAILURE() << "no record " << name11;
  return 0;
}

std::string BootField(const std::string& image, std::uint64_t sector = 0) {
  // The longer FAT32 parameter block moves the 11 label bytes from offset 43 to 71. Sectors are
  // taken to be 512 bytes.
  return ReadFile(image).substr(sector * 512 + (LayoutOf(image).fat32 ? 71 : 43), 11);
}

struct Volume {
  const char* what;
  std::string (*make)(const TempDir&);
};

// FAT32 needs at least 65525 clusters: 40000 KiB are 80000 sectors, and with one sector to a
// cluster enough remain after the FATs.
const Volume kVolumes[] = {
    {"FAT12", [](const TempDir& dir) { return MakeWithMformat(dir, "fat12.img", 1440); }},
    {"FAT16", [](const TempDir& dir) { return MakeWithMkfs(dir, "fat16.img", 16384, {"-F", "16"}); }},
    {"FAT32", [](const TempDir& dir) { return MakeWithMkfs(dir, "fat32.img", 40000, {"-F", "32", "-s", "1"}); }},
};

TEST(LabelWriterTest, ALabelIsMadeReplacedInPlaceAndRemovedOnEveryFatType) {
  for (const Volume& volume : kVolumes) {
    SCOPED_TRACE(volume.what);
    TempDir dir;
    const std::string image = volume.make(dir);
    AddTypicalFiles(dir, image);
    const bool fat32 = LayoutOf(image).fat32;

    Label(image, "FIRST NAME");
    ASSERT_EQ(LabelRecords(image).size(), 1u);
    const std::string entry = LabelRecords(image)[0];
    EXPECT_EQ(entry.substr(0, 12), "FIRST NAME \x08");
    EXPECT_EQ(entry.substr(12, 10), std::string(10, '\0'));
    // Words are stored low byte first: kWhen.time is (9 << 11) + (44 << 5) + 3 = 4D83h, so byte 22
    // holds 83h and byte 23 holds 4Dh.
    EXPECT_EQ(static_cast<std::uint8_t>(entry[22]) | static_cast<std::uint8_t>(entry[23]) << 8, kWhen.time);
    EXPECT_EQ(static_cast<std::uint8_t>(entry[24]) | static_cast<std::uint8_t>(entry[25]) << 8, kWhen.date);
    EXPECT_EQ(entry.substr(26), std::string(6, '\0'));
    EXPECT_EQ(BootField(image), "FIRST NAME ");
    if (fat32) {
      EXPECT_EQ(BootField(image, 6), "FIRST NAME ");  // the backup boot sector
    }
    EXPECT_EQ(Mdir(image).label, "FIRST NAME");
    ExpectClean(image);

    // Kept for the next two steps: the replacement must land in this same record, and removal must
    // mark this very one.
    const std::uint64_t where = RecordNamed(image, "FIRST NAME ");
    Label(image, "SECOND");
    ASSERT_EQ(LabelRecords(image).size(), 1u);
    EXPECT_EQ(RecordNamed(image, "SECOND     "), where);
    EXPECT_EQ(BootField(image), "SECOND     ");
    EXPECT_EQ(MlabelShows(image), " Volume label is SECOND     \n");
    EXPECT_EQ(Mdir(image).entries.size(), 9u);  // nothing else in the root was touched
    ExpectClean(image);

    Label(image, "");
    EXPECT_TRUE(LabelRecords(image).empty());
    // The removed record is marked E5h and not zeroed: a 0 here would end the directory and hide
    // any records behind it.
    EXPECT_EQ(GetByte(image, where), 0xE5);
    EXPECT_EQ(BootField(image), "NO NAME    ");
    if (fat32) {
      EXPECT_EQ(BootField(image, 6), "NO NAME    ");
    }
    EXPECT_EQ(MlabelShows(image), " Volume has no label\n");
    ExpectClean(image);
  }
}

TEST(LabelWriterTest, ANewLabelTakesTheFirstFreeRootRecord) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  AddFile(dir, image, "ONE.TXT", "1");
  AddFile(dir, image, "TWO.TXT", "2");
  AddFile(dir, image, "THREE.TXT", "3");
  // Looked up before the delete, which overwrites the first byte of the name.
  const std::uint64_t two = RecordNamed(image, "TWO     TXT");
  DeleteFile(image, "TWO.TXT");
  Label(image, "IN THE GAP");
  EXPECT_EQ(RecordNamed(image, "IN THE GAP "), two);
  EXPECT_EQ(Mdir(image).entries.size(), 2u);
  ExpectClean(image);
}

TEST(LabelWriterTest, RecordsLeftBeyondTheEndMarkStayBeyondIt) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  const std::uint64_t root = LayoutOf(image).RootStart();
  // A stale entry two records past the end mark, and one just past it: still after the end.
  std::string bytes = ReadFile(image);
  // In the empty root the first record is the end mark, so this second one is dead. The label
  // takes the end mark's place, and a new mark must be set at root + 32, or STALE.TXT would come
  // to life.
  bytes.replace(root + 32, 12, "STALE   TXT\x20");
  WriteFile(image, bytes);
  Label(image, "NEW");
  EXPECT_EQ(ReadFile(image).substr(root, 11), "NEW        ");
  EXPECT_EQ(GetByte(image, root + 32), 0);
  EXPECT_TRUE(Mdir(image).entries.empty());
  ExpectClean(image);
}

TEST(LabelWriterTest, AFullRootDirectoryIsReportedAndNothingIsWritten) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-r", "16"});
  for (int i = 0; i < 16; ++i) AddFile(dir, image, "F" + std::to_string(i) + ".TXT", "x");
  const std::string before = ReadFile(image);
  const auto medium = drive::OpenDrive(image, drive::DriveMode::kReadWrite);
  try {
    fat::WriteVolumeLabel(*medium, "NO ROOM", kWhen);
    ADD_FAILURE() << "the label was written";
  } catch (const fat::RootDirectoryFull& full) {
    EXPECT_STREQ(full.what(), "Volume label not written: root directory full");
  }
  EXPECT_EQ(ReadFile(image), before);
  // Removing a label needs no room, and with none there is nothing in the root to free.
  fat::WriteVolumeLabel(*medium, "", kWhen);
  // Sector 19 is where this root begins, after the boot sector and two FATs of nine sectors each.
  // The boot sector is left out of the comparison, since removing a label may write its label
  // field.
  EXPECT_EQ(ReadFile(image).substr(512 * 19), before.substr(512 * 19));
}

TEST(LabelWriterTest, WithoutAnExtendedBootSignatureOnlyTheRootEntryIsWritten) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  // Offset 38 holds the extended boot signature; with 0 there, the bytes at 43 do not count as a
  // label field. The copy is taken after this change, so a difference could come only from the
  // writer.
  SetByte(image, 38, 0);
  const std::string boot = ReadFile(image).substr(0, 512);
  Label(image, "OLD STYLE");
  EXPECT_EQ(ReadFile(image).substr(0, 512), boot);
  EXPECT_EQ(LabelRecords(image).size(), 1u);
  EXPECT_EQ(Mdir(image).label, "OLD STYLE");
}

// A first byte of E5h would read as a deleted entry: the directory holds 05h, the boot sector the
// byte itself.
TEST(LabelWriterTest, ALabelStartingWithE5IsStoredAs05InTheRoot) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  Label(image, "\xE5" "IGMA");
  ASSERT_EQ(LabelRecords(image).size(), 1u);
  EXPECT_EQ(LabelRecords(image)[0].substr(0, 11), "\x05" "IGMA      ");
  EXPECT_EQ(BootField(image), "\xE5" "IGMA      ");
  // Reading has to turn 05h back into E5h before the label is shown.
  EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A is \xE5" "IGMA\r\n"), std::string::npos);
}

TEST(LabelWriterTest, ADamagedVolumeIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string fat32 = MakeWithMkfs(dir, "loop.img", 40000, {"-F", "32", "-s", "1"});
  const ImageLayout layout = LayoutOf(fat32);
  // Fill the root's first cluster so that its chain is followed, and make the chain loop.
  std::string bytes = ReadFile(fat32);
  // 16 records of 32 bytes fill the 512-byte cluster. With a free record or an end mark among
  // them, the search could stop before it met the loop.
  for (std::uint64_t at = layout.RootStart(); at < layout.RootStart() + 512; at += 32) {
    bytes.replace(at, 12, "FILLER  TXT\x20");
  }
  WriteFile(fat32, bytes);
  SetFatEntry(fat32, layout.root_cluster, layout.root_cluster);
  const std::string bad_boot = MakeWithMformat(dir, "bad.img", 1440);
  SetU16(bad_boot, 11, 100);  // no sector is 100 bytes long
  for (const std::string& image : {fat32, bad_boot}) {
    SCOPED_TRACE(image);
    const std::string before = ReadFile(image);
    // Opening has to succeed even for these images: it stands outside the try block, so the
    // refusal must come from WriteVolumeLabel.
    const auto medium = drive::OpenDrive(image, drive::DriveMode::kReadWrite);
    try {
      fat::WriteVolumeLabel(*medium, "NEVER", kWhen);
      ADD_FAILURE() << "the label was written";
    } catch (const drive::DriveError& error) {
      EXPECT_EQ(error.fault(), drive::DriveFault::kGeneralFailure);
    }
    EXPECT_EQ(ReadFile(image), before);
  }
}

// A medium that is read and never written, as an image format that is only decoded.
class DecodedOnly : public drive::Medium {
 public:
  explicit DecodedOnly(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }

 protected:
  // No bounds are checked here: offset + out.size() must not pass Size(). out arrives already
  // sized to the number of bytes wanted.
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  }

 private:
  std::string bytes_;
};

TEST(LabelWriterTest, AMediumThatMayNotBeWrittenSaysSoAndKeepsItsBytes) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  // DecodedOnly defines nothing for writing, so the refusal has to come from what it inherits.
  DecodedOnly medium(ReadFile(image));
  try {
    fat::WriteVolumeLabel(medium, "NEVER", kWhen);
    ADD_FAILURE() << "the label was written";
  } catch (const drive::DriveError& error) {
    EXPECT_EQ(error.fault(), drive::DriveFault::kReadOnlyFormat);
    EXPECT_STREQ(error.what(), "This image format is read-only: drive A cannot be written");
  }
}

TEST(DosTimestampTest, LocalTimeIsPackedAndClampedToWhatAnEntryHolds) {
  const char* zone = std::getenv("TZ");
  // Copied at once, since setenv may change what getenv's pointer refers to.
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // 7 seconds are stored as 7 / 2 = 3 units of two. Times before 1980 become its first moment.
  // 4354819200 is 2108-01-01 00:00:00 UTC, the first second past the range, and becomes 2107-12-31
  // 23:59:58.
  const struct {
    const char* what;
    std::time_t when;
    fat::DosTimestamp packed;
  } cases[] = {
      {"an ordinary time, odd seconds rounded down", 1797846247, kWhen},  // 2026-12-21 09:44:07
      {"the first moment 1980 has", 315532800, {(0 << 9) | (1 << 5) | 1, 0}},
      {"before 1980", 0, {(0 << 9) | (1 << 5) | 1, 0}},
      {"after 2107", 4354819200, {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                                  static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)}},
  };
  // These are EXPECT and not ASSERT, so that a failed case still reaches the code that restores
  // TZ.
  for (const auto& c : cases) {
    const fat::DosTimestamp packed = fat::DosTimestampOf(c.when);
    EXPECT_EQ(packed.date, c.packed.date) << c.what;
    EXPECT_EQ(packed.time, c.packed.time) << c.what;
  }
  // An unset TZ and an empty one mean different things, so the pointer decides here, not the saved
  // text.
  if (zone) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace diskcat::cmd::testing
