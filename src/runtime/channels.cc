/*
 * Keeps up to 255 text files open under channel numbers and turns failures into SystemError with
 * the file's name. An open checks the request, resolves the DOS name, opens the file and only then
 * fills the channel's slots in `open_` and `names_`, which are set and cleared together. Reads and
 * writes go through Find to the TextFile, and Named adds the stored name to what it throws. Limits
 * from LimitInput apply to later opens only, so they must be set first.
 */
#include "runtime/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "dos/dos_name_rules.h"
#include "posix/unique_fd.h"
#include "dos/dos_path.h"
#include "dos/system_error.h"
#include "dos/text_file.h"

namespace diskcat::runtime {
namespace {

constexpr int kLowestChannel = 1, kHighestChannel = 255;
using Mode = dos::TextFile::Mode;

}  // namespace

namespace {

// `fd` is a bare descriptor that the receiver has to close or hand on; both callers give it to a
// TextFile.
struct OpenedFile {
  int fd;
  struct stat info;
};

// Opens a looked-up name, or throws the error its failure maps onto.
OpenedFile OpenResolved(const dos::ResolvedPath& resolved, int flags, bool for_input) {
  if (resolved.directory_missing) throw dos::SystemError(dos::kPathNotFound);
  posix::UniqueFd fd(::open(resolved.path.c_str(), flags | O_CLOEXEC, 0666));
  if (!fd) {
    const int error = dos::ErrorFromErrno(errno);
    // For input, a refused access is reported as a file that does not exist; for output the error
    // stays as it is.
    throw dos::SystemError(for_input && error == dos::kPathFileAccessError ? dos::kFileNotFound : error);
  }
  struct stat info;
  // POSIX lets a directory be opened for reading, so it has to be turned away here. `fd` still
  // owns the descriptor and closes it on this throw.
  if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
    throw dos::SystemError(for_input ? dos::kFileNotFound : dos::kPathFileAccessError);
  }
  return {fd.release(), info};
}

}  // namespace

// Defined here and not in the header, where TextFile is only declared: destroying a unique_ptr
// needs the complete type.
Channels::Channels() = default;
Channels::Channels(std::vector<std::string> own_names) : own_names_(std::move(own_names)) {}
Channels::~Channels() = default;

// The order decides which error wins: an empty name or a channel such as 0 or 256 comes before a
// bad name, and that before a channel in use.
void Channels::CheckOpenRequest(int channel, std::string_view name) const {
  if (name.empty() || channel < kLowestChannel || channel > kHighestChannel) throw dos::SystemError(dos::kBadFileNameOrNumber);
  if (dos::IsBadDosName(name)) throw dos::SystemError(dos::kBadFileName);
  if (IsOpen(channel)) throw dos::SystemError(dos::kFileAlreadyOpen);
}

dos::SystemError Channels::Named(const dos::SystemError& failure, int channel) const {
  return dos::SystemError(failure.number(), names_[channel]);
}

void Channels::LimitInput(dev_t device, ino_t inode, std::uint64_t end) {
  input_limits_.push_back({device, inode, end});
}

void Channels::OpenForInput(int channel, std::string_view name) {
  try {
    CheckOpenRequest(channel, name);
    bool own = false;
    for (const std::string& own_name : own_names_) own = own || dos::EqualIgnoringAsciiCase(name, own_name);
    // With O_NOFOLLOW the open fails when the last part of the path is a symbolic link. The name
    // is compared as the caller gave it, before it is resolved.
    const OpenedFile file = OpenResolved(dos::ResolveDosPath(name), O_RDONLY | (own ? O_NOFOLLOW : 0), true);
    // Device and inode come from fstat on the open descriptor, so the limits below are matched
    // against the very file that will be read.
    open_[channel] = std::make_unique<dos::TextFile>(file.fd, Mode::kInput, file.info.st_dev, file.info.st_ino);
    for (const InputLimit& limit : input_limits_) {
      if (open_[channel]->Is(limit.device, limit.inode)) open_[channel]->LimitTo(limit.end);
    }
  } catch (const dos::SystemError& failure) {
    // The errors thrown above carry no name; `names_` is not set yet, so the requested name is
    // added here instead of through Named.
    throw dos::SystemError(failure.number(), std::string(name));
  }
  names_[channel] = name;
}

void Channels::OpenForOutput(int channel, std::string_view name) {
  try {
    CheckOpenRequest(channel, name);
    struct stat existing;
    const dos::ResolvedPath resolved = dos::ResolveDosPath(name);
    // Compares device and inode, not names, so a file already open under another spelling or
    // through a hard link is found too, whether it is open for input or output.
    if (::stat(resolved.path.c_str(), &existing) == 0) {
      for (const auto& open : open_) {
        if (open && open->Is(existing.st_dev, existing.st_ino)) throw dos::SystemError(dos::kFileAlreadyOpen);
      }
    }
    // Never through a symbolic link planted under a working file's name while the run waits.
    const OpenedFile file = OpenResolved(resolved, O_WRONLY | O_CREAT | O_NOFOLLOW, false);
    open_[channel] = std::make_unique<dos::TextFile>(file.fd, Mode::kOutput, file.info.st_dev, file.info.st_ino);
  } catch (const dos::SystemError& failure) {
    throw dos::SystemError(failure.number(), std::string(name));
  }
  names_[channel] = name;
}

void Channels::CloseChannel(int channel) {
  if (!IsOpen(channel)) return;
  // File and name leave their slots before Close can throw, so the channel is free again even
  // after a failure. That is why the error takes the local `name` and not Named.
  std::unique_ptr<dos::TextFile> closing = std::move(open_[channel]);
  const std::string name = std::exchange(names_[channel], {});
  try {
    closing->Close();
  } catch (const dos::SystemError& failure) {
    throw dos::SystemError(failure.number(), name);
  }
}

void Channels::CloseAll() {
  // Every channel is closed even when writing one of them out fails; the first failure is reported.
  std::optional<dos::SystemError> first_failure;
  for (int channel = kLowestChannel; channel <= kHighestChannel; ++channel) {
    try {
      CloseChannel(channel);
    } catch (const dos::SystemError& failure) {
      if (!first_failure) first_failure = failure;
    }
  }
  if (first_failure) throw *first_failure;
}

dos::TextFile& Channels::Find(int channel) {
  if (!IsOpen(channel)) throw dos::SystemError(dos::kBadFileNameOrNumber);
  return *open_[channel];
}

// A channel that is not open has no file to name; every other failure names the channel's file.

bool Channels::AtEnd(int channel) {
  dos::TextFile& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw Named(dos::SystemError(dos::kBadFileMode), channel);
  try {
    return open.AtEnd();
  } catch (const dos::SystemError& failure) {
    throw Named(failure, channel);
  }
}

void Channels::ReadLine(int channel, std::string& target) {
  dos::TextFile& open = Find(channel);
  // Reading a line from an output channel counts as reading past the end, whereas AtEnd and
  // FindLine report a bad file mode.
  if (open.mode() == Mode::kOutput) throw Named(dos::SystemError(dos::kInputPastEndOfFile), channel);
  try {
    open.ReadLine(target);
  } catch (const dos::SystemError& failure) {
    throw Named(failure, channel);
  }
}

bool Channels::FindLine(int channel, std::string_view text, std::string& line) {
  dos::TextFile& open = Find(channel);
  if (open.mode() == Mode::kOutput) throw Named(dos::SystemError(dos::kBadFileMode), channel);  // as AtEnd would
  try {
    return open.FindLine(text, line);
  } catch (const dos::SystemError& failure) {
    throw Named(failure, channel);
  }
}

void Channels::WriteLine(int channel, std::string_view text) {
  dos::TextFile& open = Find(channel);
  if (open.mode() == Mode::kInput) throw Named(dos::SystemError(dos::kBadFileMode), channel);
  try {
    open.WriteLine(text);
  } catch (const dos::SystemError& failure) {
    // The name must be copied into the error before the slot is cleared. After the reset `open`
    // refers to a destroyed object and must not be used.
    const dos::SystemError named = Named(failure, channel);
    // Only a failed write-out throws here, and it has closed the file.
    open_[channel].reset();
    names_[channel].clear();
    throw named;
  }
}

}  // namespace diskcat::runtime
