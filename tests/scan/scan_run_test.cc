// Ctrl-C during a whole scan whose archive reader never answers: the scan ends at once, as
// interrupted, instead of waiting for the reader's time to run out.

#include "scan/scan_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "posix/read.h"
#include "posix/sandbox.h"
#include "posix/write_all.h"
#include "support/temp_directory.h"

namespace diskcat::scan {
namespace {

constexpr const char* kStartedFifo = "DISKCAT_TEST_READER_STARTED";

// A reader that says it has started, through the FIFO its environment names, and then never
// answers.
int StartAndHang(std::span<char* const>) {
  const char* fifo = std::getenv(kStartedFifo);
  const int fd = fifo != nullptr ? ::open(fifo, O_WRONLY | O_CLOEXEC) : -1;
  if (fd >= 0) posix::WriteAll(fd, "started");
  for (;;) ::pause();
}
const posix::SandboxRole kHangingReader("test-reader-starts-and-hangs", StartAndHang);

// The whole scan of its arguments, with the hanging reader for every archive and an hour to wait
// for it; what it writes to either stream goes to standard output.
int ScanWithHangingReader(std::span<char* const> arguments) {
  ScanOptions options;
  options.run_file = arguments[0];
  options.paths.assign(arguments.begin() + 1, arguments.end());
  options.archives.reader = &kHangingReader;
  options.archives.waiting = std::chrono::hours(1);
  return RunScan(options, stdout, stdout);
}
const posix::SandboxRole kScanRole("test-scan-with-hanging-reader", ScanWithHangingReader);

class ScanRunTest : public testing::InTemporaryDirectory {};

TEST_F(ScanRunTest, CtrlCEndsAScanWhoseArchiveReaderNeverAnswersAtOnce) {
  testing::WriteFile("stuck.zip", std::string("PK\x03\x04", 4) + std::string(100, 'x'));
  const std::string fifo = directory() + "/started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading and writing, so that the open does not wait for the reader.
  posix::UniqueFd started(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  posix::UniqueFd output(fds[0]), scan_output(fds[1]);
  posix::SandboxRequest request;
  request.role = &kScanRole;
  request.arguments = {directory() + "/run.cat", directory() + "/stuck.zip"};
  request.environment = {{kStartedFifo, fifo}};
  request.output = scan_output.get();
  // A scan's own limits: room for its threads and its run file.
  request.limits.address_space_bytes = 16ull << 30;
  request.limits.file_bytes = 1 << 20;
  request.limits.cpu_seconds = 120;
  request.limits.wall_time = std::chrono::minutes(5);
  posix::SandboxProcess scan(request);
  ASSERT_EQ(scan.start_error(), 0);
  scan_output.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  ASSERT_EQ(scan.AwaitReadable(started.get(), deadline), posix::SandboxProcess::Wait::kReady);
  ASSERT_EQ(::kill(scan.pid(), SIGINT), 0);
  // Had Ctrl-C waited for the reader, the scan would still run at this deadline, an hour short of
  // the reader's.
  EXPECT_EQ(scan.Finish(deadline), posix::SandboxOutcome::kFailed);
  std::string said(4096, '\0');
  said.resize(static_cast<std::size_t>(std::max<ssize_t>(0, posix::ReadFull(output.get(), said.data(), said.size()))));
  EXPECT_NE(said.find("diskcat-scan: interrupted"), std::string::npos) << said;
}

}  // namespace
}  // namespace diskcat::scan
