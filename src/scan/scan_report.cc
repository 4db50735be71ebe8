#include "scan/scan_report.h"

#include <cerrno>
#include <cstdio>

#include "posix/replace_file.h"
#include "posix/write_all.h"
#include "scan/scan_fatal.h"
#include "text/code_page_437.h"

namespace diskcat::scan {
namespace {

void AppendEscaped(std::string& out, char32_t code_point) {
  switch (code_point) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
  }
  if (code_point < 0x20 || code_point == 0x7F) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code_point));
    out += escaped;
    return;
  }
  out += text::EncodeUtf8(code_point);
}

constexpr std::size_t kFlushBytes = 64 * 1024;

[[noreturn]] void Fail(const std::string& path, int err) { throw ScanFatal(posix::ErrorOf(err, path)); }

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const std::optional<text::Utf8Character> character = text::DecodeUtf8(text);
    AppendEscaped(out, character ? character->code_point : 0xFFFD);
    text.remove_prefix(character ? character->length : 1);
  }
  return out + "\"";
}

std::string JsonNameString(std::string_view cp437) {
  std::string utf8;
  for (const char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    // Printable ASCII stands for itself; every other code for the character it shows.
    if (code >= 0x20 && code < 0x7F) utf8.push_back(c);
    else utf8 += text::Cp437Glyph(code);
  }
  return JsonString(utf8);
}

std::string ReportLine(const ImageResult& image, const std::string& name) {
  std::string line = "{\"path\":" + JsonString(image.path);
  if (image.member) line += ",\"member\":" + JsonString(*image.member);
  if (!name.empty() || image.outcome == Outcome::kCatalogued || image.outcome == Outcome::kRenamed ||
      image.outcome == Outcome::kDuplicate) {
    line += ",\"name\":" + JsonNameString(name);
  }
  line += ",\"outcome\":" + JsonString(OutcomeName(image.outcome));
  if (!image.reason.empty()) line += ",\"reason\":" + JsonString(image.reason);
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
