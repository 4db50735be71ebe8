#include "cmd/listing_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cmd/command_io.h"

namespace diskcat::cmd {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

ListingWriter::ListingWriter(int fd) : fd_(fd), start_(::lseek(fd, 0, SEEK_CUR)), writer_(fd, kBlockBytes) {}

void ListingWriter::Add(std::string_view text) {
  if (error_ != 0) return;
  writer_.pending() += text;
  if (writer_.pending().size() >= kBlockBytes) Flush();
}

// Each byte is shown on its own, so a block shown at a time shows the same as the whole listing.
void ListingWriter::Flush() {
  std::string& pending = writer_.pending();
  if (error_ == 0 && !pending.empty()) {
    pending = ForDisplay(fd_, pending);
    error_ = writer_.Flush().code();
  }
  pending.clear();
}

int ListingWriter::Finish() {
  Flush();
  if (error_ != 0) Abandon();
  return error_;
}

void ListingWriter::Abandon() {
  writer_.pending().clear();
  struct stat info;
  if (start_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) (void)::ftruncate(fd_, start_);
}

}  // namespace diskcat::cmd
