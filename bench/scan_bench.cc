// diskcat-bench scan FILE NAME: searches FILE for a whole line equal to NAME through the same
// channel operations the catalogue checks use. Exit 0 when found, 1 when not, 2 on a failure.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/channels.h"
#include "dos/system_error.h"

namespace {

int Scan(const char* file, const std::string& name) {
  diskcat::runtime::Channels channels;
  std::string line;
  channels.OpenForInput(3, file);
  return channels.FindLine(3, name, line) ? 0 : 1;
}

// The process's peak resident memory (VmHWM), which fork/exec bookkeeping outside cannot blur.
void ReportPeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::fprintf(stderr, "peak memory:%s\n", line.substr(6).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "scan") != 0) {
    std::fprintf(stderr, "usage: diskcat-bench scan FILE NAME\n");
    return 2;
  }
  try {
    const int found = Scan(argv[2], argv[3]);
    if (std::getenv("DISKCAT_BENCH_MEMORY") != nullptr) ReportPeakMemory();
    return found;
  } catch (const diskcat::dos::SystemError& failure) {
    std::fprintf(stderr, "diskcat-bench: %s: %s\n", argv[2], failure.what());
    return 2;
  }
}
