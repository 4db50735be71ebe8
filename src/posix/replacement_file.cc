#include "posix/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "posix/directory_sync.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// The process's umask, read without changing it: setting it to read it back would race with
// files other threads create.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

int ReplacementFile::Open(const std::string& target) {
  target_ = target;
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd_) return errno;
  temporary_ = name.data();
  // mkostemp makes the file 0600; the file the user keeps gets the usual mode.
  if (::fchmod(fd_.get(), 0666 & ~CurrentUmask()) != 0) return error_ = errno;
  return 0;
}

int ReplacementFile::Write(std::string_view bytes) {
  if (error_ == 0) error_ = fd_ ? WriteAll(fd_.get(), bytes) : EBADF;
  return error_;
}

int ReplacementFile::Commit() {
  if (error_ != 0) return error_;
  if (!fd_) return EBADF;
  if (::fsync(fd_.get()) != 0) return error_ = errno;
  if (const int err = fd_.Close(); err != 0) return error_ = err;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return error_ = errno;
  committed_ = true;
  return SyncDirectoryOf(target_);
}

}  // namespace diskcat::posix
