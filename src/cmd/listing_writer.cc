#include "cmd/listing_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cmd/command_io.h"
#include "posix/write_all.h"

namespace diskcat::cmd {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

ListingWriter::ListingWriter(int fd) : fd_(fd), start_(::lseek(fd, 0, SEEK_CUR)) {}

void ListingWriter::Add(std::string_view text) {
  if (error_ != 0) return;
  pending_ += text;
  if (pending_.size() >= kBlockBytes) Flush();
}

void ListingWriter::Flush() {
  if (error_ == 0 && !pending_.empty()) error_ = posix::WriteAll(fd_, ForDisplay(fd_, pending_));
  pending_.clear();
}

int ListingWriter::Finish() {
  Flush();
  if (error_ != 0) Abandon();
  return error_;
}

void ListingWriter::Abandon() {
  pending_.clear();
  struct stat info;
  if (start_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) (void)::ftruncate(fd_, start_);
}

}  // namespace diskcat::cmd
