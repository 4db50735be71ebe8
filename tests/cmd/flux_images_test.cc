// Drive A: holding a flux capture, written by the tests' own encoder from raw images made by
// mkfs.fat: SuperCard Pro, HxC (v1, v3) and KryoFlux stream files (a folder, and one stream file
// named as drive A:, which opens its set). Each lists exactly as the raw image does, whatever the
// drive did to the timing; faulty sectors give their DOS error only to the command that reads
// them; nothing is ever written.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "flux_encoder.h"

namespace diskcat::cmd::testing {
namespace {

using flux_testing::DisketteShape;
using flux_testing::Fault;
using flux_testing::FaultKind;
using flux_testing::FluxOptions;

constexpr const char* kDataError = "Data error reading drive A\r\n";

std::string FluxSourceDiskette(const TempDir& dir, unsigned kilobytes) {
  const std::string image = MakeWithMkfs(dir, "raw-" + std::to_string(kilobytes) + ".img", kilobytes, {"-n", "FLUX"});
  AddTypicalFiles(dir, image);
  AddDirectory(image, "DOCS");
  AddDirectory(image, "DOCS/OLD");
  AddFile(dir, image, "DOCS/OLD/LETTER.TXT", std::string(3000, 'l'));
  return image;
}

// A folder `name` of KryoFlux stream files, written afresh.
std::string StreamFolder(const TempDir& dir, const std::string& name, const std::string& raw, const DisketteShape& shape,
                         const FluxOptions& options) {
  const std::string folder = dir.File(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  flux_testing::WriteKryoFlux(raw, shape, options, folder);
  return folder;
}

struct Container {
  const char* name;
  // Writes the capture of `raw` under `dir` and returns what drive A: is to name.
  std::function<std::string(const TempDir&, const std::string&, const DisketteShape&, const FluxOptions&)> write;
};

const Container kContainers[] = {
    {"SCP",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       WriteFile(dir.File("capture.scp"), flux_testing::WriteScp(raw, shape, options));
       return dir.File("capture.scp");
     }},
    {"HFE v1",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       WriteFile(dir.File("capture.hfe"), flux_testing::WriteHfe(raw, shape, options, 1));
       return dir.File("capture.hfe");
     }},
    {"HFE v3",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       WriteFile(dir.File("capture3.hfe"), flux_testing::WriteHfe(raw, shape, options, 3));
       return dir.File("capture3.hfe");
     }},
    {"SCP inside gzip",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       WriteFile(dir.File("capture.scp"), flux_testing::WriteScp(raw, shape, options));
       const RunResult run = Run({"sh", "-c", "gzip -1 -c -n \"$0\" >\"$1\"", dir.File("capture.scp"), dir.File("capture.scp.gz")});
       EXPECT_EQ(run.status, 0) << run.err;
       return dir.File("capture.scp.gz");
     }},
    {"KryoFlux folder",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       return StreamFolder(dir, "streams", raw, shape, options);
     }},
    {"KryoFlux stream file",
     [](const TempDir& dir, const std::string& raw, const DisketteShape& shape, const FluxOptions& options) {
       return StreamFolder(dir, "named", raw, shape, options) + "/track00.0.raw";
     }},
};

// What real drives do to the timing: jitter, and a spindle 2% fast or slow.
FluxOptions DriveTiming(unsigned kilobytes, double speed) {
  FluxOptions options;
  options.revolutions = 2;
  options.speed = speed;
  options.jitter_ns = kilobytes >= 1200 ? 120 : 240;
  options.seed = kilobytes;
  return options;
}

// One diskette size a case, so that the sizes run side by side.
class FluxImagesOfSize : public ::testing::TestWithParam<unsigned> {};

TEST_P(FluxImagesOfSize, EveryContainerListsExactlyAsTheRawImage) {
  const unsigned kilobytes = GetParam();
  TempDir dir;
  const std::string raw_path = FluxSourceDiskette(dir, kilobytes);
  const std::string raw = ReadFile(raw_path);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  const RunResult root = Interpreter("dir A:", raw_path), tree = Interpreter("dir A: /s", raw_path);
  ASSERT_EQ(root.status, 0) << root.err;
  for (const Container& container : kContainers) {
    const double speed = kilobytes % 360 == 0 ? 1.02 : 0.98;
    SCOPED_TRACE(std::string(container.name) + ", " + std::to_string(kilobytes) + " KB");
    const std::string drive = container.write(dir, raw, shape, DriveTiming(kilobytes, speed));
    const RunResult flux_root = Interpreter("dir A:", drive), flux_tree = Interpreter("dir A: /s", drive);
    EXPECT_EQ(flux_root.err, "");
    EXPECT_EQ(flux_root.out, root.out);
    EXPECT_EQ(flux_tree.err, "");
    EXPECT_EQ(flux_tree.out, tree.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FluxImagesOfSize, ::testing::Values(160u, 180u, 320u, 360u, 720u, 1200u, 1440u),
                         [](const ::testing::TestParamInfo<unsigned>& info) { return "Of" + std::to_string(info.param) + "KB"; });

// A sector whose data fails in one revolution reads from another; one failing in every
// revolution is a data error, one never written is not found: each only for the command that
// reads it. The index pulse off its place moves where revolutions are cut, never what is read.
enum class Where { kRootDirectory, kSubdirectory, kBootSector };

struct FaultCase {
  const char* title;
  FaultKind kind;
  Where where;
  const char* root_error;  // "" for the listing
  const char* tree_error;
};

const FaultCase kFaultCases[] = {
    {"the root directory weak in one revolution", FaultKind::kWeak, Where::kRootDirectory, "", ""},
    {"the subdirectory weak in one revolution", FaultKind::kWeak, Where::kSubdirectory, "", ""},
    {"the subdirectory bad in every revolution", FaultKind::kBad, Where::kSubdirectory, "", kDataError},
    {"the subdirectory missing", FaultKind::kMissing, Where::kSubdirectory, "", kSectorNotFound},
    {"a root directory sector bad in every revolution", FaultKind::kBad, Where::kRootDirectory, kDataError, kDataError},
    {"the boot sector missing", FaultKind::kMissing, Where::kBootSector, kSectorNotFound, kSectorNotFound},
};

class FaultySectors : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultySectors, FailOnlyTheCommandThatReadsThem) {
  const FaultCase& c = GetParam();
  TempDir dir;
  const std::string raw_path = MakeWithMkfs(dir, "a.img", 1440, {"-n", "FAULTS"});
  AddFile(dir, raw_path, "DATA.BIN", std::string(2048, 'd'));
  AddDirectory(raw_path, "SUB");
  AddFile(dir, raw_path, "SUB/INNER.TXT", "inner");
  const ImageLayout layout = LayoutOf(raw_path);
  const std::string raw = ReadFile(raw_path);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  const RunResult root = Interpreter("dir A:", raw_path), tree = Interpreter("dir A: /s", raw_path);
  std::uint64_t sector = 0;
  if (c.where == Where::kRootDirectory) sector = layout.root_offset / 512 + 1;
  if (c.where == Where::kSubdirectory) sector = layout.ClusterOffset(FirstClusterOf(raw_path, FindRootRecord(raw_path, "SUB"))) / 512;
  FluxOptions options;
  options.revolutions = 2;  // a 1.44 MB capture of two revolutions still fits gzip's cap
  options.faults = {{c.kind, static_cast<unsigned>(sector / 36), static_cast<unsigned>(sector / 18 % 2),
                     static_cast<unsigned>(sector % 18 + 1)}};
  options.index_shift = 0.37;
  options.jitter_ns = 100;
  for (const Container& container : kContainers) {
    // One revolution holds no weak sector.
    if (c.kind == FaultKind::kWeak && std::string(container.name).starts_with("HFE")) continue;
    SCOPED_TRACE(std::string(container.name) + ": " + c.title);
    const std::string drive = container.write(dir, raw, shape, options);
    const RunResult bad_root = Interpreter("dir A:", drive), bad_tree = Interpreter("dir A: /s", drive);
    EXPECT_EQ(bad_root.err, c.root_error);
    EXPECT_EQ(bad_root.out, *c.root_error ? "" : root.out);
    EXPECT_EQ(bad_tree.err, c.tree_error);
    EXPECT_EQ(bad_tree.out, *c.tree_error ? "" : tree.out);
  }
}

// A case's title as a test name: "the subdirectory missing" is TheSubdirectoryMissing.
std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
  std::string name;
  bool word_start = true;
  for (const char* c = info.param.title; *c != '\0'; ++c) {
    if (*c == ' ') {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    word_start = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultySectors, ::testing::ValuesIn(kFaultCases), CaseName);

TEST(FluxImagesTest, AFluxCaptureIsNeverLabelled) {
  TempDir dir;
  const std::string raw_path = MakeWithMkfs(dir, "a.img", 720, {"-n", "OLD"});
  const std::string raw = ReadFile(raw_path);
  for (const Container& container : kContainers) {
    SCOPED_TRACE(container.name);
    const std::string drive = container.write(dir, raw, flux_testing::ShapeOfImage(raw.size()), FluxOptions{});
    const std::string before = std::filesystem::is_directory(drive) ? ReadFile(drive + "/track00.0.raw") : ReadFile(drive);
    const RunResult run = Interpreter("label A:NEW", drive);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Volume in drive A is OLD\r\n"), std::string::npos);
    EXPECT_EQ(run.err, "This image format is read-only: drive A cannot be written\r\n");
    EXPECT_EQ(std::filesystem::is_directory(drive) ? ReadFile(drive + "/track00.0.raw") : ReadFile(drive), before);
  }
}

// Captures no drive could have made: each gives one line naming the fault, soon, in little memory.
TEST(FluxImagesTest, HostileCapturesGiveOneLineAndNothingElse) {
  TempDir dir;
  const std::string raw = ReadFile(MakeWithMkfs(dir, "a.img", 360, {"-n", "HOSTILE"}));
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  const std::string scp = flux_testing::WriteScp(raw, shape, {});
  // A gigabyte, sparse: a header and a track whose revolutions claim four billion transitions
  // each, eight megabytes of noise, then nothing.
  {
    std::string header = scp.substr(0, 0x10) + std::string(168 * 4, '\0');
    header[0x10 + 1] = 0x04;  // track 0 at 400h
    header.resize(0x400, '\0');
    header += "TRK";
    header += '\0';
    for (int r = 0; r < 3; ++r) header += std::string("\0\0\0\0\xFF\xFF\xFF\xFF\x40\0\0\0", 12);
    header.resize(0x440, '\0');
    std::string noise(8 << 20, '\0');
    std::uint32_t state = 1;
    for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    WriteFile(dir.File("gigabyte.scp"), header + noise);
    Truncate(dir.File("gigabyte.scp"), 1ull << 30);
  }
  std::string no_sides = flux_testing::WriteHfe(raw, shape, {}, 1);
  no_sides[10] = 0;
  WriteFile(dir.File("cut.scp"), scp.substr(0, 300));
  WriteFile(dir.File("no-sides.hfe"), no_sides);
  WriteFile(dir.File("header-only.scp"), scp.substr(0, scp.find("TRK")));
  std::filesystem::create_directory(dir.File("empty"));
  std::filesystem::create_directory(dir.File("no-streams"));
  WriteFile(dir.File("no-streams/notes.txt"), "nothing here");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"gigabyte.scp", "General failure reading drive A\r\n"},
      {"cut.scp", "General failure reading drive A\r\n"},
      {"no-sides.hfe", "General failure reading drive A\r\n"},
      {"header-only.scp", "General failure reading drive A\r\n"},
      {"empty", "General failure reading drive A\r\n"},
      {"no-streams", "General failure reading drive A\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.address_space_limit = 256ull << 20;
    const RunResult run = Interpreter("dir A: /s", dir.File(c.name), options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_FALSE(run.signalled);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
