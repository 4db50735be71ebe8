#include "cmd/command_io.h"

#include <unistd.h>

#include <cerrno>

#include "services/write_all.h"

namespace diskcat::cmd {

void SayLine(int fd, std::string_view line) {
  std::string text(line);
  text += "\r\n";
  (void)WriteAll(fd, text);
}

std::optional<std::string> ReadAnswerLine(int fd) {
  std::string line;
  bool any = false;
  for (;;) {
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    line += c;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace diskcat::cmd
