#include "scan/scan_report.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "posix/replace_file.h"
#include "posix/write_all.h"
#include "scan/scan_fatal.h"
#include "text/code_page_437.h"
#include "text/json_string.h"

namespace diskcat::scan {
namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;


// The descriptor a name like /dev/stdout stands for. Opening the name again would make a new
// open file, with an offset of its own, and the report would write over what the program
// writes to that descriptor (or the other way round) when the shell opened a file for it.
std::optional<int> DescriptorNamed(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view digits = path.substr(folder.size());
    int fd = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (err == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return fd;
  }
  return std::nullopt;
}

// A pipe that no program reads would hold the scan for ever at its first line: it is refused
// at the start instead, before anything is changed.
posix::UniqueFd OpenWriteThrough(const std::string& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd && errno == ENXIO) throw ScanFatal("no program reads the pipe " + path + " for the report");
  if (!fd) FailAt(path, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) FailAt(path, errno);
  return fd;
}

}  // namespace

std::string ReportLine(const ImageResult& image, const std::string& name) {
  std::string line = "{\"path\":" + text::JsonString(image.path);
  if (image.member) line += ",\"member\":" + text::JsonString(*image.member);
  if (!name.empty() || image.outcome == Outcome::kCatalogued || image.outcome == Outcome::kRenamed ||
      image.outcome == Outcome::kAlreadyCatalogued) {
    line += ",\"name\":" + text::JsonString(text::Cp437ToUtf8(name));
  }
  line += ",\"outcome\":" + text::JsonString(OutcomeName(image.outcome));
  if (!image.reason.empty()) line += ",\"reason\":" + text::JsonString(image.reason);
  if (image.copy_of) line += ",\"copy_of\":" + text::JsonString(*image.copy_of);
  if (image.copy_of_member) line += ",\"copy_of_member\":" + text::JsonString(*image.copy_of_member);
  if (!image.damage.empty()) {
    line += ",\"damage\":[";
    for (std::size_t i = 0; i < image.damage.size(); ++i) {
      line += (i > 0 ? "," : "") + text::JsonString(text::Cp437ToUtf8(image.damage[i]));
    }
    line += "]";
  }
  return line + "}";
}

ScanReport::ScanReport(const std::string& path) : path_(path) {
  // A file is replaced at the end, through the one atomic replace; a pipe, a terminal or a name
  // for a descriptor takes the lines as they come, a descriptor's name through that descriptor.
  if (const std::optional<int> given = DescriptorNamed(path)) {
    stream_.reset(::fcntl(*given, F_DUPFD_CLOEXEC, 3));
    if (!stream_) FailAt(path, errno);
    const int flags = ::fcntl(stream_.get(), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) FailAt(path, EBADF);
    return;
  }
  const posix::ReplaceTarget target = posix::ResolveReplaceTarget(path);
  if (target.write_through) {
    stream_ = OpenWriteThrough(target.path);
    return;
  }
  file_.emplace();
  if (const posix::Error error = file_->Begin(target.path, posix::ModeForReplacing(target.path)); !error.ok()) {
    throw ScanFatal(error.At(path));
  }
}

void ScanReport::Add(const std::string& line) {
  pending_ += line;
  pending_ += '\n';
  if (pending_.size() < kFlushBytes && file_) return;
  if (const posix::Error error = posix::WriteAll(file_ ? file_->fd() : stream_.get(), pending_); !error.ok()) {
    throw ScanFatal(error.At(path_));
  }
  pending_.clear();
}

void ScanReport::Finish() {
  posix::Error error = posix::WriteAll(file_ ? file_->fd() : stream_.get(), pending_);
  pending_.clear();
  if (error.ok() && file_) error = file_->Commit();
  if (!error.ok()) throw ScanFatal(error.At(path_));
}

}  // namespace diskcat::scan
