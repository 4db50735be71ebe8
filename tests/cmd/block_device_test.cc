// Drive A: as a block device: a loop device over an image stands in for a USB floppy drive.
// Needs the right to set up loop devices; skipped without it.

#include <gtest/gtest.h>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const RunResult setup = Run({"losetup", "--find", "--show", image});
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

}  // namespace
}  // namespace diskcat::cmd::testing
