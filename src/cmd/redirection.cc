#include "cmd/redirection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "catalogue/catalogue_door.h"
#include "posix/durability.h"
#include "cmd/dos_messages.h"
#include "dos/dos_path.h"

namespace diskcat::cmd {
namespace {

// Output never goes through a symbolic link planted under the file's name (in a shared directory,
// by someone else, while the cataloguer waits): DOS has none, and it is refused as Access denied.
int OpenFlags(Redirection::Kind kind) {
  switch (kind) {
    case Redirection::Kind::kOutput: return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case Redirection::Kind::kAppend: return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
    case Redirection::Kind::kInput: break;
  }
  return O_RDONLY;
}

}  // namespace

bool IsNullDevice(const std::string& name) {
  const std::vector<std::string> components = dos::SplitDosPath(name);
  if (components.empty()) return false;
  std::string last = components.back();
  if (!last.empty() && last.back() == ':') last.pop_back();
  return dos::EqualIgnoringAsciiCase(last, "nul");
}

RedirectedIo::~RedirectedIo() { (void)Close(); }

void RedirectedIo::Replace(int& slot, int fd, const std::string& name) {
  opened_.push_back({posix::UniqueFd(fd), name});
  slot = fd;
}

std::optional<std::string> RedirectedIo::Close() {
  std::optional<std::string> problem;
  for (Opened& file : opened_) {
    // A file's bytes are written back here, so that a failure to keep them is seen now.
    struct stat info;
    int err = ::fstat(file.fd.get(), &info) == 0 && S_ISREG(info.st_mode) ? posix::SyncFileData(file.fd.get()).code() : 0;
    if (const int close_error = file.fd.Close().code(); err == 0) err = close_error;
    if (err != 0 && !problem) problem = MessageForErrno(err) + " - " + file.name;
  }
  opened_.clear();
  return problem;
}

std::optional<std::string> RedirectedIo::Open(const std::vector<Redirection>& redirections, const CommandIo& base) {
  io_ = base;
  for (const Redirection& redirection : redirections) {
    const bool input = redirection.kind == Redirection::Kind::kInput;
    const bool null_device = IsNullDevice(redirection.name);
    const std::string path = null_device ? "/dev/null" : dos::ResolveDosPath(redirection.name).path;
    if (!null_device) {
      if (const posix::Error problem = catalogue::SettleCatalogue(path); !problem.ok()) return problem.Message();
    }
    const int fd = ::open(path.c_str(), OpenFlags(redirection.kind) | O_CLOEXEC, 0666);
    if (fd < 0) return input ? "File not found" : errno == ELOOP ? "Access denied" : "File creation error";
    Replace(input ? io_.in : io_.out, fd, redirection.name);
  }
  return std::nullopt;
}

}  // namespace diskcat::cmd
