/*
 * Keeps text files open under channel numbers and turns failed requests into SystemError codes. An
 * open first passes CheckOpenRequest, then the resolved name is opened and checked, and the
 * resulting TextFile goes into the channel's slot in open_. Reads and writes reach that file
 * through Find, which throws when the channel is not open. Files are told apart by device and
 * inode, so two names for one file count as the same file.
 */
#include "services/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "services/dos_name_rules.h"
#include "services/dos_path.h"
#include "services/system_error.h"
#include "services/text_file.h"

namespace diskcat {
namespace {

constexpr int kLowestChannel = 1, kHighestChannel = 255;
using Mode = TextFile::Mode;

}  // namespace

namespace {

struct OpenedFile {
  int fd;
  struct stat info;
};

// Opens a looked-up name, or throws the error its failure maps onto.
OpenedFile OpenResolved(const ResolvedPath& resolved, int flags, bool for_input) {
  // Tested before the open, so a missing directory is reported as kPathNotFound whatever errno
  // would have said.
  if (resolved.directory_missing) throw SystemError(kPathNotFound);
  const int fd = ::open(resolved.path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = ErrorFromErrno(errno);
    // When reading, a failure that maps to kPathFileAccessError is reported as kFileNotFound;
    // other codes pass unchanged.
    throw SystemError(for_input && error == kPathFileAccessError ? kFileNotFound : error);
  }
  OpenedFile file{fd, {}};
  // A read-only open succeeds on a directory, so it has to be turned away here. The descriptor is
  // closed before the throw because no TextFile holds it yet.
  if (::fstat(fd, &file.info) != 0 || S_ISDIR(file.info.st_mode)) {
    ::close(fd);
    throw SystemError(for_input ? kFileNotFound : kPathFileAccessError);
  }
  return file;
}

}  // namespace

Channels::Channels() = default;
Channels::~Channels() = default;

void Channels::CheckOpenRequest(int channel, std::string_view name) const {
  // The order decides which error wins: an empty name or a channel such as 0 or 256 comes before a
  // malformed name, and both before a channel in use.
  if (name.empty() || channel < kLowestChannel || channel > kHighestChannel) throw SystemError(kBadFileNameOrNumber);
  if (IsBadDosName(name)) throw SystemError(kBadFileName);
  if (IsOpen(channel)) throw SystemError(kFileAlreadyOpen);
}

void Channels::OpenForInput(int channel, std::string_view name) {
  CheckOpenRequest(channel, name);
  const OpenedFile file = OpenResolved(ResolveDosPath(name), O_RDONLY, true);
  open_[channel] = std::make_unique<TextFile>(file.fd, Mode::kInput, file.info.st_dev, file.info.st_ino);
}

void Channels::OpenForOutput(int channel, std::string_view name) {
  CheckOpenRequest(channel, name);
  struct stat existing;
  const ResolvedPath resolved = ResolveDosPath(name);
  // A file that does not exist cannot match an open channel, so a failed stat skips the search.
  // Otherwise a channel open on the same file in either mode refuses the request, before O_CREAT
  // is tried. OpenForInput makes no such check.
  if (::stat(resolved.path.c_str(), &existing) == 0) {
    for (const auto& open : open_) {
      if (open && open->Is(existing.st_dev, existing.st_ino)) throw SystemError(kFileAlreadyOpen);
    }
  }
  const OpenedFile file = OpenResolved(resolved, O_WRONLY | O_CREAT, false);
  open_[channel] = std::make_unique<TextFile>(file.fd, Mode::kOutput, file.info.st_dev, file.info.st_ino);
}

void Channels::CloseChannel(int channel) {
  if (!IsOpen(channel)) return;
  // Moving the file out empties the slot first, so the channel is free again even when Close
  // throws.
  std::unique_ptr<TextFile> closing = std::move(open_[channel]);
  closing->Close();
}

void Channels::CloseAll() {
  // Every channel is closed even when writing one of them out fails; the first failure is reported.
  std::optional<SystemError> first_failure;
  for (int channel = kLowestChannel; channel <= kHighestChannel; ++channel) {
    try {
      CloseChannel(channel);
    } catch (const SystemError& failure) {
      if (!first_failure) first_failure = failure;
    }
  }
  if (first_failure) throw *first_failure;
}

TextFile& Channels::Find(int channel) {
  if (!IsOpen(channel)) throw SystemError(kBadFileNameOrNumber);
  return *open_[channel];
}

bool Channels::AtEnd(int channel) {
  TextFile& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw SystemError(kBadFileMode);
  return open.AtEnd();
}

void Channels::ReadLine(int channel, std::string& target) {
  TextFile& open = Find(channel);
  // Reading from an output channel gives kInputPastEndOfFile, unlike AtEnd and FindLine, which
  // give kBadFileMode.
  if (open.mode() == Mode::kOutput) throw SystemError(kInputPastEndOfFile);
  open.ReadLine(target);
}

bool Channels::FindLine(int channel, std::string_view text, std::string& line) {
  TextFile& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw SystemError(kBadFileMode);  // as AtEnd would
  return open.FindLine(text, line);
}

void Channels::WriteLine(int channel, std::string_view text) {
  TextFile& open = Find(channel);
  if (open.mode() == Mode::kInput) throw SystemError(kBadFileMode);
  try {
    open.WriteLine(text);
  } catch (const SystemError&) {
    open_[channel].reset();  // only a failed write-out throws here, and it has closed the file
    throw;
  }
}

}  // namespace diskcat
