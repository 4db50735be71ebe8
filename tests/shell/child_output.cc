#include "child_output.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace diskcat::testing {

constexpr std::chrono::milliseconds kWait{20};

std::string ReadUntilFinished(ChildProcess& child) {
  std::string output;
  while (!child.Finished()) output += child.ReadOutput(kWait);
  return output;
}

std::string ReadUntilContains(ChildProcess& child, std::string_view needle) {
  std::string output;
  while (output.find(needle) == std::string::npos && !child.Finished()) output += child.ReadOutput(kWait);
  return output;
}

pid_t NumberAfter(std::string_view output, std::string_view name) {
  const std::string key = std::string(name) + "=";
  const std::size_t at = output.find(key);
  if (at == std::string_view::npos) return -1;
  return static_cast<pid_t>(std::atol(std::string(output.substr(at + key.size())).c_str()));
}

// A zombie still answers signal 0; only a reaped child is gone.
bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace diskcat::testing
