#include "cmd/redirection.h"

#include <fcntl.h>
#include <unistd.h>

#include "services/dos_path.h"

namespace diskcat::cmd {
namespace {

int OpenFlags(Redirection::Kind kind) {
  switch (kind) {
    case Redirection::Kind::kOutput: return O_WRONLY | O_CREAT | O_TRUNC;
    case Redirection::Kind::kAppend: return O_WRONLY | O_CREAT | O_APPEND;
    case Redirection::Kind::kInput: break;
  }
  return O_RDONLY;
}

}  // namespace

bool IsNullDevice(const std::string& name) {
  const std::vector<std::string> components = SplitDosPath(name);
  if (components.empty()) return false;
  std::string last = components.back();
  if (!last.empty() && last.back() == ':') last.pop_back();
  return EqualIgnoringAsciiCase(last, "nul");
}

RedirectedIo::~RedirectedIo() {
  for (int fd : opened_) ::close(fd);
}

void RedirectedIo::Replace(int& slot, int fd) {
  opened_.push_back(fd);
  slot = fd;
}

std::optional<std::string> RedirectedIo::Open(const std::vector<Redirection>& redirections, const CommandIo& base) {
  io_ = base;
  for (const Redirection& redirection : redirections) {
    const bool input = redirection.kind == Redirection::Kind::kInput;
    const std::string path = IsNullDevice(redirection.name) ? "/dev/null" : ResolveDosPath(redirection.name).path;
    const int fd = ::open(path.c_str(), OpenFlags(redirection.kind) | O_CLOEXEC, 0666);
    if (fd < 0) return input ? "File not found" : "File creation error";
    Replace(input ? io_.in : io_.out, fd);
  }
  return std::nullopt;
}

}  // namespace diskcat::cmd
