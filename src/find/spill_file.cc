/*
 * Appended bytes gather in a pending buffer and are written at the file's end once it fills up;
 * the size counts both. Reads by offset see only what has been written, so a Flush must come
 * first. SpillReader slides a buffer over one stretch of the file and refills it in blocks. Failed
 * calls and missing bytes both end in a posix::Failure.
 */
#include "find/spill_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include "posix/failure.h"
#include "posix/read.h"
#include "posix/write_all.h"

namespace diskcat::find {
namespace {

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

// The file has no name: the error names where it lies.
[[noreturn]] void Fail(const posix::Error& error) { throw posix::Failure(error.At("a temporary file in " + TemporaryDirectory())); }
[[noreturn]] void Fail(int err) { Fail(posix::ErrorOf(err)); }

posix::UniqueFd UnnamedFile() {
  const std::string directory = TemporaryDirectory();
  // Any failure here leads to the named file, so a directory that cannot be used is reported with
  // mkostemp's error.
  posix::UniqueFd fd(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // Where the file system has no unnamed files: named for an instant only.
  std::string pattern = directory + "/diskcat-find-XXXXXX";
  fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) Fail(errno);
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

SpillFile::SpillFile() : fd_(UnnamedFile()) { pending_.reserve(kBuffer); }

void SpillFile::Append(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kBuffer) Flush();
}

void SpillFile::Flush() {
  if (pending_.empty()) return;
  if (const posix::Error err = posix::WriteAllAt(fd_.get(), pending_, written_); !err.ok()) Fail(err);
  written_ += pending_.size();
  pending_.clear();
}

void SpillFile::CutBack(std::uint64_t size) {
  // With 100 bytes written and 20 pending, cutting to 110 keeps 10 pending bytes; cutting to 60
  // drops the buffer and truncates the file.
  if (size >= written_) {
    pending_.resize(static_cast<std::size_t>(size - written_));
    return;
  }
  pending_.clear();
  if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) Fail(errno);
  written_ = size;
}

void SpillFile::ReadInto(std::uint64_t offset, char* bytes, std::size_t length) const {
  const ssize_t got = posix::ReadFullAt(fd_.get(), bytes, length, offset);
  if (got < 0) Fail(errno);
  if (static_cast<std::size_t>(got) != length) Fail(EIO);
}

void SpillFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const {
  out.resize(length);
  ReadInto(offset, out.data(), length);
}

SpillReader::SpillReader(const SpillFile& file, std::uint64_t start, std::uint64_t end, std::size_t block)
    : file_(&file), at_(start), end_(end), block_(block) {}

std::string_view SpillReader::Take(std::size_t length) {
  if (buffered_.size() - position_ < length) {
    buffered_.erase(0, position_);
    position_ = 0;
    const std::size_t kept = buffered_.size();
    // Reads a whole block, or more if the request needs it, but never past the end. With 10 bytes
    // kept, a block of 100 and a request for 50, it reads 100; with only 30 left, 40 bytes cannot
    // serve 50 and it fails.
    const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(block_, length - kept), end_ - at_));
    if (kept + more < length) Fail(EIO);
    buffered_.resize(kept + more);
    file_->ReadInto(at_, buffered_.data() + kept, more);
    at_ += more;
  }
  const std::string_view bytes(buffered_.data() + position_, length);
  position_ += length;
  return bytes;
}

void SpillReader::Skip(std::uint64_t length) {
  const std::size_t held = buffered_.size() - position_;
  if (length <= held) {
    position_ += static_cast<std::size_t>(length);
    return;
  }
  // Skipping 50 bytes with 10 buffered moves the file position on by 40; the next Take reads from
  // there.
  if (length - held > end_ - at_) Fail(EIO);
  at_ += length - held;
  buffered_.clear();
  position_ = 0;
}

}  // namespace diskcat::find
