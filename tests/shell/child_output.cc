/*
 * Gathers what a child process writes, one Wait at a time, and picks process ids out of the text
 * so that a test can ask the kernel whether they still exist.
 */
#include "child_output.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "fakes/fake_platform.h"

namespace diskcat::testing {
namespace {

// A keyboard nobody types on: every wait is for the child alone.
struct Untouched {
  fakes::FakeClock clock;
  fakes::FakeKeyboard keyboard{clock};
};

}  // namespace

std::string ReadUntilFinished(console::ChildProcess& child, std::string_view keys) {
  Untouched untouched;
  std::string output;
  while (!child.Finished()) {
    console::ChildProcess::Activity activity = child.Wait(untouched.keyboard);
    output += activity.output;
    for (int i = 0; i < activity.keys_asked; ++i) {
      // Returning here also keeps front() from being called on an empty view, which is undefined.
      if (keys.empty()) {
        ADD_FAILURE() << "the child asked for more keys than typed";
        return output;
      }
      child.WriteKey(static_cast<std::uint8_t>(keys.front()));
      keys.remove_prefix(1);
    }
  }
  return output;
}

std::string ReadUntilContains(console::ChildProcess& child, std::string_view needle) {
  Untouched untouched;
  std::string output;
  while (output.find(needle) == std::string::npos && !child.Finished()) output += child.Wait(untouched.keyboard).output;
  return output;
}

pid_t NumberAfter(std::string_view output, std::string_view name) {
  // Given "pid=42\r\n" and "pid", atol gets "42\r\n" and stops at the carriage return, giving 42.
  // The first "pid=" anywhere in the output counts, even inside a longer name.
  const std::string key = std::string(name) + "=";
  const std::size_t at = output.find(key);
  if (at == std::string_view::npos) return -1;
  return static_cast<pid_t>(std::atol(std::string(output.substr(at + key.size())).c_str()));
}

// A zombie still answers signal 0; only a reaped child is gone.
bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace diskcat::testing
