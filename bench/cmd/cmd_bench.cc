// The in-place append must take the same time whatever the destination's size; the FAT reader's
// own cost on a 1.44 MB floppy image (DISKCAT_BENCH_IMAGE) without process start-up.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cmd/fat/medium.h"
#include "cmd/fat/root_directory.h"
#include "cmd/file_append.h"
#include "cmd/listing_format.h"

namespace {

std::string BenchDirectory() {
  const char* dir = std::getenv("DISKCAT_BENCH_DIR");
  return dir != nullptr ? dir : ".";
}

// A destination of `size` bytes, sparse but for its last line.
std::string MakeDestination(std::int64_t size) {
  const std::string path = BenchDirectory() + "/append-dest-" + std::to_string(size) + ".udt";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size - 3) != 0 || ::pwrite(fd, "x\r\n", 3, size - 3) != 3) std::abort();
  ::close(fd);
  return path;
}

std::string MakeListing() {
  const std::string path = BenchDirectory() + "/append-listing.txt";
  std::string listing = "[MY DISK]\r\n";
  while (listing.size() < 4096 - 50) listing += "HELLO    TXT             6 12-20-26  10:47p\r\n";
  listing.resize(4096, ' ');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, listing.data(), listing.size()) != 4096) std::abort();
  ::close(fd);
  return path;
}

void BM_AppendListing(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  const std::string dest = MakeDestination(size);
  const std::string listing = MakeListing();
  for (auto _ : state) {
    if (diskcat::cmd::AppendInPlace(dest, {listing}) != 0) state.SkipWithError("append failed");
    state.PauseTiming();
    if (::truncate(dest.c_str(), size) != 0) state.SkipWithError("truncate failed");
    state.ResumeTiming();
  }
  ::unlink(dest.c_str());
  ::unlink(listing.c_str());
}
BENCHMARK(BM_AppendListing)->Arg(1 << 20)->Arg(1 << 30)->MinTime(1.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListFloppy(benchmark::State& state) {
  const char* image = std::getenv("DISKCAT_BENCH_IMAGE");
  if (image == nullptr) return state.SkipWithError("DISKCAT_BENCH_IMAGE not set");
  for (auto _ : state) {
    auto medium = diskcat::fat::OpenDrive(image);
    benchmark::DoNotOptimize(diskcat::cmd::FormatListing(diskcat::fat::ReadVolumeDirectory(*medium)));
  }
}
BENCHMARK(BM_ListFloppy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
