#pragma once
// Runs a piece of a test in a forked child: under a resource limit, so that running out of file
// size or handles is real without affecting the test process; or without root's privileges, so
// that a refused permission is real when the tests run as root.

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace diskcat::testing {

// Runs `prepare` (false: the child cannot be set up) and then `body` (returning a report string) in
// a child. Returns the child's report.
template <typename Prepare, typename Body>
std::string ReportFromPreparedChild(Prepare prepare, Body body) {
  int out[2];
  if (::pipe(out) != 0) return "<pipe failed>";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "<fork failed>";
  if (child == 0) {
    ::close(out[0]);
    if (!prepare()) ::_exit(1);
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

// Runs `body` in a child whose `resource` is limited to `limit`; a file growing past RLIMIT_FSIZE
// gives EFBIG instead of a signal.
template <typename Body>
std::string ReportFromChild(int resource, rlim_t limit, Body body) {
  return ReportFromPreparedChild(
      [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        return ::setrlimit(resource, &small) == 0;
      },
      body);
}

// The user "nobody" (65534 where the system does not name it).
inline uid_t NobodyUid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}

// Runs `body` in a child that is not root: as root, it first becomes the user "nobody" for good.
template <typename Body>
std::string ReportFromUnprivilegedChild(Body body) {
  return ReportFromPreparedChild(
      [] {
        if (::geteuid() != 0) return true;
        const passwd* nobody = ::getpwnam("nobody");
        const gid_t group = nobody ? nobody->pw_gid : 65534;
        return ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(NobodyUid()) == 0 &&
               ::geteuid() != 0;
      },
      body);
}

}  // namespace diskcat::testing
