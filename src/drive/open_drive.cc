// The drive as the operating system offers it: an image file read with pread, or a block device
// read past the buffer cache so that a diskette swapped since the last command is never read stale.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "drive/drive_error.h"
#include "drive/medium.h"

namespace diskcat::drive {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// pread until `length` bytes are in; the end of the file before that is a sector not found.
void ReadFully(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw DriveError(FaultFromErrno(errno));
    if (got == 0) throw DriveError(DriveFault::kSectorNotFound);
    done += static_cast<std::size_t>(got);
  }
}

// Reads of an image file come from the page cache, where one call for 32 KiB costs about what one
// for a sector does; 32 KiB hold the boot sector, both FATs and the root directory of every
// diskette format.
constexpr std::uint64_t kImageReadAhead = 32 * 1024;

class ImageMedium : public Medium {
 public:
  ImageMedium(int fd, std::uint64_t size) : Medium(kImageReadAhead), fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    ReadFully(fd_.get(), offset, out.data(), out.size());
  }

 private:
  Descriptor fd_;
  std::uint64_t size_;
};

// O_DIRECT wants the offset, the length and the buffer aligned to the device's logical block.
class DirectDeviceMedium : public Medium {
 public:
  DirectDeviceMedium(int fd, std::uint64_t size, std::size_t block) : fd_(fd), size_(size), block_(block) {}
  std::uint64_t Size() const override { return size_; }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    const std::uint64_t start = offset / block_ * block_;
    const std::uint64_t end = std::min<std::uint64_t>((offset + out.size() + block_ - 1) / block_ * block_, size_);
    const std::size_t length = static_cast<std::size_t>(end - start);
    void* buffer = nullptr;
    if (::posix_memalign(&buffer, std::max<std::size_t>(block_, 4096), length) != 0) {
      throw DriveError(DriveFault::kGeneralFailure);
    }
    std::unique_ptr<void, decltype(&std::free)> owner(buffer, &std::free);
    ReadFully(fd_.get(), start, static_cast<std::uint8_t*>(buffer), length);
    std::memcpy(out.data(), static_cast<std::uint8_t*>(buffer) + (offset - start), out.size());
  }

 private:
  Descriptor fd_;
  std::uint64_t size_;
  std::size_t block_;
};

std::unique_ptr<Medium> OpenDevice(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  const bool direct = fd >= 0;
  if (!direct && errno == EINVAL) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DriveError(FaultFromErrno(errno));
  Descriptor guard(fd);
  std::uint64_t size = 0;
  int block = 512;
  if (::ioctl(fd, BLKGETSIZE64, &size) != 0) throw DriveError(FaultFromErrno(errno));
  if (::ioctl(fd, BLKSSZGET, &block) != 0 || block <= 0) block = 512;
  if (!direct) {
    // Without O_DIRECT the cached blocks must go; only a privileged caller may drop them.
    (void)::ioctl(fd, BLKFLSBUF, 0);
    return std::make_unique<ImageMedium>(guard.release(), size);
  }
  return std::make_unique<DirectDeviceMedium>(guard.release(), size, static_cast<std::size_t>(block));
}

}  // namespace

std::unique_ptr<Medium> OpenDrive(const std::string& path) {
  // O_NONBLOCK: a FIFO or a terminal named as the drive must not block the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw DriveError(FaultFromErrno(errno));
  Descriptor guard(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) throw DriveError(FaultFromErrno(errno));
  if (S_ISBLK(info.st_mode)) return OpenDevice(path);
  if (!S_ISREG(info.st_mode)) throw DriveError(DriveFault::kGeneralFailure);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<ImageMedium>(guard.release(), static_cast<std::uint64_t>(info.st_size));
}

}  // namespace diskcat::drive
