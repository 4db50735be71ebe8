// Drive A: as a block device: a loop device over an image stands in for a USB floppy drive.
// Needs the right to set up loop devices; skipped without it.

#include <gtest/gtest.h>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool read_only = false) {
    std::vector<std::string> argv = {"losetup", "--find", "--show"};
    if (read_only) argv.push_back("--read-only");
    argv.push_back(image);
    const RunResult setup = Run(argv);
    if (setup.status == 0 && !setup.out.empty()) device_ = setup.out.substr(0, setup.out.find('\n'));
  }
  ~LoopDevice() {
    if (!device_.empty()) Run({"losetup", "-d", device_});
  }
  const std::string& device() const { return device_; }

 private:
  std::string device_;
};

TEST(BlockDeviceTest, ListsADeviceAndSeesAChangedDisketteAtOnce) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "FIRST"});
  AddTypicalFiles(dir, image);
  LoopDevice loop(image);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device available";
  const RunResult first = Interpreter("dir A:", loop.device());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, Interpreter("dir A:", image).out);
  Tool({"mlabel", "-i", image, "::SECOND"});  // the medium changes behind the device
  EXPECT_NE(Interpreter("dir A:", loop.device()).out.find(" Volume in drive A is SECOND\r\n"), std::string::npos);
}

TEST(BlockDeviceTest, ADamagedDeviceGivesTheOneLineMessage) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  FillBytes(image, 11, 20, 0);
  LoopDevice loop(image);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device available";
  const RunResult run = Interpreter("dir A:", loop.device());
  EXPECT_EQ(run.err, "General failure reading drive A\r\n");
  EXPECT_EQ(run.out, "");
}

// A device is written in whole logical blocks past the buffer cache; one set read-only is a
// write-protected diskette.
TEST(BlockDeviceTest, ALabelIsWrittenThroughTheDeviceAndAReadOnlyOneRefusesIt) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "FIRST"});
  AddTypicalFiles(dir, image);
  {
    LoopDevice loop(image);
    if (loop.device().empty()) GTEST_SKIP() << "no loop device available";
    const RunResult run = Interpreter("label A:ON DEVICE", loop.device());
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(Mdir(image).label, "ON DEVICE");
  EXPECT_EQ(testing::Run({"fsck.fat", "-n", image}).status, 0);
  const std::string before = ReadFile(image);
  LoopDevice read_only(image, true);
  ASSERT_FALSE(read_only.device().empty());
  const RunResult run = Interpreter("label A:REFUSED", read_only.device());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Write protect error writing drive A\r\n");
  EXPECT_EQ(ReadFile(image), before);
}

}  // namespace
}  // namespace diskcat::cmd::testing
