#include "scan/scan_report.h"

#include <cerrno>
#include <cstdio>

#include "posix/replace_file.h"
#include "posix/write_all.h"
#include "scan/scan_fatal.h"
#include "text/code_page_437.h"
#include "text/json_string.h"

namespace diskcat::scan {
namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

[[noreturn]] void Fail(const std::string& path, int err) { throw ScanFatal(posix::ErrorOf(err, path)); }

}  // namespace

std::string ReportLine(const ImageResult& image, const std::string& name) {
  std::string line = "{\"path\":" + text::JsonString(image.path);
  if (image.member) line += ",\"member\":" + text::JsonString(*image.member);
  if (!name.empty() || image.outcome == Outcome::kCatalogued || image.outcome == Outcome::kRenamed ||
      image.outcome == Outcome::kDuplicate) {
    line += ",\"name\":" + text::JsonString(text::Cp437ToUtf8(name));
  }
  line += ",\"outcome\":" + text::JsonString(OutcomeName(image.outcome));
  if (!image.reason.empty()) line += ",\"reason\":" + text::JsonString(image.reason);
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
  // for a descriptor takes the lines as they come.
  const posix::ReplaceTarget target = posix::ResolveReplaceTarget(path);
  if (target.write_through) {
    stream_ = posix::OpenWriteThrough(target.path);
    if (!stream_) Fail(path, errno);
    return;
  }
  file_.emplace();
  if (const int err = file_->Begin(target.path, posix::ModeForReplacing(target.path)); err != 0) {
    Fail(path, err);
  }
}

void ScanReport::Add(const std::string& line) {
  pending_ += line;
  pending_ += '\n';
  if (pending_.size() < kFlushBytes && file_) return;
  const int err = posix::WriteAll(file_ ? file_->fd() : stream_.get(), pending_);
  if (err != 0) Fail(path_, err);
  pending_.clear();
}

void ScanReport::Finish() {
  int err = posix::WriteAll(file_ ? file_->fd() : stream_.get(), pending_);
  pending_.clear();
  if (err == 0 && file_) err = file_->Commit();
  if (err != 0) Fail(path_, err);
}

}  // namespace diskcat::scan
