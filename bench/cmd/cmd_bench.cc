// The in-place append must take the same time whatever the destination's size; the FAT reader's
// own cost on a 1.44 MB floppy image (DISKCAT_BENCH_IMAGE) and on a full tree
// (DISKCAT_BENCH_TREE_IMAGE) without process start-up; and on images whose boot sector claims a huge
// FAT (DISKCAT_BENCH_HUGE_IMAGES, separated by ':'), its time and the memory it adds at its peak.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "peak_memory.h"
#include "drive/medium.h"
#include "drive/fat/root_directory.h"
#include "catalogue/catalogue_append.h"
#include "listing/listing_format.h"
#include "cmd/listing_writer.h"
#include "listing/tree_listing.h"

namespace {

// Times appends, floppy and tree listings, and reads of volumes with huge FATs. The fixed
// benchmarks register themselves during static initialization, while main registers a pair for
// each image in the huge-FAT list, which must happen before the benchmarks run. The append
// benchmark creates its own files and unlinks them afterwards; the others take image paths from
// the environment, and the floppy and tree ones are skipped with an error when theirs is unset.
// ListTree is the timed body of both the tree benchmark and the whole-tree half of the huge-FAT
// pair.
std::string BenchDirectory() {
  const char* dir = std::getenv("DISKCAT_BENCH_DIR");
  return dir != nullptr ? dir : ".";
}

// A destination of `size` bytes, sparse but for its last line.
std::string MakeDestination(std::int64_t size) {
  const std::string path = BenchDirectory() + "/append-dest-" + std::to_string(size) + ".udt";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  // `size` must be at least 3: for 1048576 the file is cut to 1048573 bytes and the three written
  // at that offset bring it to the exact length.
  if (fd < 0 || ::ftruncate(fd, size - 3) != 0 || ::pwrite(fd, "x\r\n", 3, size - 3) != 3) std::abort();
  ::close(fd);
  return path;
}

std::string MakeListing() {
  const std::string path = BenchDirectory() + "/append-listing.txt";
  std::string listing = "[MY DISK]\r\n";
  while (listing.size() < 4096 - 50) listing += "HELLO    TXT             6 12-20-26  10:47p\r\n";
  // The loop ends at 4046 bytes or a little more and a line is shorter than 50, so this only pads
  // with spaces and never cuts a line.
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
    if (diskcat::catalogue::AppendInPlace(dest, {listing}) != 0) state.SkipWithError("append failed");
    state.PauseTiming();
    // Each iteration must append to a file of the same length, so the appended bytes are cut off
    // again while the clock is stopped.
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
    auto medium = diskcat::drive::OpenDrive(image);
    benchmark::DoNotOptimize(diskcat::listing::FormatListing(diskcat::fat::ReadVolumeDirectory(*medium)));
  }
}
BENCHMARK(BM_ListFloppy)->Unit(benchmark::kMicrosecond);

void ListTree(const char* image) {
  // Opened on the first call and kept for later ones, so that its cost does not recur in each
  // iteration.
  static const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto medium = diskcat::drive::OpenDrive(image);
  diskcat::cmd::ListingWriter out(null_fd);
  diskcat::listing::WriteTreeListing(*medium, out);
  out.Finish();
}

void BM_ListTree(benchmark::State& state) {
  const char* image = std::getenv("DISKCAT_BENCH_TREE_IMAGE");
  if (image == nullptr) return state.SkipWithError("DISKCAT_BENCH_TREE_IMAGE not set");
  for (auto _ : state) ListTree(image);
}
BENCHMARK(BM_ListTree)->Unit(benchmark::kMicrosecond);

using diskcat::bench::ResetPeakMemory;
using diskcat::bench::StatusKiB;

void BM_HugeFat(benchmark::State& state, std::string image, bool whole_tree) {
  long added_kib = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    // Read after the reset, so that the difference from the later peak covers only this
    // iteration's work.
    const long before = StatusKiB("VmRSS");
    if (whole_tree) {
      ListTree(image.c_str());
    } else {
      auto medium = diskcat::drive::OpenDrive(image);
      benchmark::DoNotOptimize(diskcat::listing::FormatListing(diskcat::fat::ReadVolumeDirectory(*medium)));
    }
    // The high-water mark still counts memory already released, so reading it after the medium is
    // gone loses nothing. With 5000 KiB before and a peak of 9000, this iteration added 4000.
    added_kib = std::max(added_kib, StatusKiB("VmHWM") - before);
  }
  state.counters["peak_added_KiB"] = static_cast<double>(added_kib);
}

void RegisterHugeFatImages() {
  const char* images = std::getenv("DISKCAT_BENCH_HUGE_IMAGES");
  // An unset variable becomes an empty list, from which getline takes nothing, so no benchmark is
  // registered.
  std::istringstream paths(images != nullptr ? images : "");
  std::string image;
  while (std::getline(paths, image, ':')) {
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string name = image.substr(image.rfind('/') + 1);
    for (const bool tree : {false, true}) {
      benchmark::RegisterBenchmark(("BM_HugeFat/" + name + (tree ? "/tree" : "/root")).c_str(), BM_HugeFat, image, tree)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterHugeFatImages();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
