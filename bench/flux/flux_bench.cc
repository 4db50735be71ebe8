// The flux decoder's own cost on a 1.44 MB diskette captured as SCP with five revolutions
// (DISKCAT_BENCH_SCP, written by make-flux-capture): opening it (the geometry's tracks), and a
// full decode of every track, as the collection index reads it, with the memory it adds at its
// peak. One thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "drive/drive_error.h"
#include "drive/medium.h"
#include "peak_memory.h"

namespace {

std::string Capture() {
  const char* path = std::getenv("DISKCAT_BENCH_SCP");
  if (path == nullptr) std::abort();
  return path;
}

using diskcat::bench::ResetPeakMemory;
using diskcat::bench::StatusKiB;

void BM_OpenCapture(benchmark::State& state) {
  const std::string path = Capture();
  for (auto _ : state) benchmark::DoNotOptimize(diskcat::drive::OpenDrive(path)->Size());
}
BENCHMARK(BM_OpenCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeEveryTrack(benchmark::State& state) {
  const std::string path = Capture();
  long added_kib = 0;
  std::uint64_t unreadable = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    const long before = StatusKiB("VmRSS");
    auto medium = diskcat::drive::OpenDrive(path);
    unreadable = 0;
    for (std::uint64_t at = 0; at < medium->Size(); at += 512) {
      try {
        benchmark::DoNotOptimize(medium->Read(at, 512));
      } catch (const diskcat::drive::DriveError&) {
        ++unreadable;
      }
    }
    added_kib = std::max(added_kib, StatusKiB("VmHWM") - before);
  }
  state.counters["peak_added_KiB"] = static_cast<double>(added_kib);
  state.counters["unreadable_sectors"] = static_cast<double>(unreadable);
}
BENCHMARK(BM_DecodeEveryTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
