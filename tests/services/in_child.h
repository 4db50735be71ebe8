#pragma once
// Runs a piece of a test in a forked child under a resource limit, so that running out of file
// size or handles is real without affecting the test process.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace diskcat::testing {

// Runs `body` (returning a report string) in a child whose `resource` is limited to `limit`; a file
// growing past RLIMIT_FSIZE gives EFBIG instead of a signal. Returns the child's report.
template <typename Body>
std::string ReportFromChild(int resource, rlim_t limit, Body body) {
  int out[2];
  if (::pipe(out) != 0) return "<pipe failed>";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "<fork failed>";
  if (child == 0) {
    ::close(out[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    if (::setrlimit(resource, &small) != 0) ::_exit(1);
    const std::string report = body();
    [[maybe_unused]] auto written = ::write(out[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string report;
  char chunk[256];
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " <child did not end normally>";
  return report;
}

}  // namespace diskcat::testing
