#include "cmd/mlabel_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "services/code_page_437.h"
#include "services/exec_vectors.h"

namespace diskcat::cmd {
namespace {

// Bytes that mlabel turns into others, whatever its code page: "^" it takes for a forbidden
// character, and these letters it capitalises into a byte of their own or into "_".
constexpr std::string_view kChangedByMlabel = "^\x9F\xE0\xE3\xE5\xE6\xE7\xEB\xED\xEE";

// mlabel reads its argument in the character set of its locale and writes it in its DOS code
// page: the label goes in as the UTF-8 of each byte's code page 437 character, read in a UTF-8
// locale, written in code page 437.
std::string LabelArgument(const std::string& label) {
  std::string text = "::";
  for (char c : label) text += EncodeUtf8(Cp437CodePoint(static_cast<std::uint8_t>(c)));
  return text;
}

std::vector<std::string> LabelArguments(const std::string& drive_path, const std::string& label) {
  if (label.empty()) return {"mlabel", "-i", drive_path, "-c", "::"};
  return {"mlabel", "-i", drive_path, LabelArgument(label)};
}

// mtools refuses images whose geometry it cannot match to a drive unless told not to check.
std::vector<std::string> LabelEnvironment() {
  return EnvironmentWith({{"MTOOLS_SKIP_CHECK", "1"}, {"DEFAULT_CODEPAGE", "437"}, {"LC_ALL", "C.UTF-8"}});
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// mlabel's own explanation: its first line of error output.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string ExitCause(int status, const std::string& errors) {
  if (!FirstLine(errors).empty()) return FirstLine(errors);
  if (WIFSIGNALED(status)) return "mlabel was killed by signal " + std::to_string(WTERMSIG(status));
  return "mlabel failed with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::optional<char> FirstCharacterMlabelChanges(const std::string& label) {
  for (char c : label) {
    if (kChangedByMlabel.find(c) != std::string_view::npos) return c;
  }
  return std::nullopt;
}

std::optional<std::string> WriteVolumeLabel(const std::string& drive_path, const std::string& label) {
  std::vector<std::string> args = LabelArguments(drive_path, label);
  std::vector<std::string> env = LabelEnvironment();
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return std::string("cannot start mlabel: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  pid_t pid;
  const int spawned = ::posix_spawnp(&pid, "mlabel", &actions, nullptr, ExecPointers(args).data(), ExecPointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(errors[0]);
    return std::string("cannot start mlabel: ") + std::strerror(spawned);
  }
  const std::string messages = ReadAll(errors[0]);
  ::close(errors[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  return ExitCause(status, messages);
}

}  // namespace diskcat::cmd
