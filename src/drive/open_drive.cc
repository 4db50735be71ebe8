// The drive as the operating system offers it: an image file read with pread, or a block device
// read past the buffer cache so that a diskette swapped since the last command is never read stale.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "drive/decoded_image.h"
#include "drive/drive_error.h"
#include "drive/flux/flux_formats.h"
#include "drive/image_decoder.h"
#include "drive/image_format_table.h"
#include "drive/medium.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::drive {
namespace {

// pread until `length` bytes are in; the end of the file before that is a sector not found.
void ReadFully(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t length) {
  const ssize_t got = posix::ReadFullAt(fd, out, length, offset);
  if (got < 0) throw DriveError(FaultFromErrno(errno));
  if (static_cast<std::size_t>(got) < length) throw DriveError(DriveFault::kSectorNotFound);
}

void WriteFully(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t length) {
  const int err = posix::WriteAllAt(fd, std::string_view(reinterpret_cast<const char*>(bytes), length), offset).code();
  if (err != 0) throw DriveError(FaultFromErrno(err), DriveAccess::kWriting);
}

void SyncFully(int fd) {
  if (::fdatasync(fd) != 0) throw DriveError(FaultFromErrno(errno), DriveAccess::kWriting);
}

// Reads of an image file come from the page cache, where one call for 32 KiB costs about what one
// for a sector does; 32 KiB hold the boot sector, both FATs and the root directory of every
// diskette format.
constexpr std::uint64_t kImageReadAhead = 32 * 1024;

class ImageMedium : public Medium {
 public:
  ImageMedium(posix::UniqueFd fd, std::uint64_t size, bool writable)
      : Medium(kImageReadAhead), fd_(std::move(fd)), size_(size), writable_(writable) {}
  // Read-only, its first bytes already read: the boot sector, the FATs and the root directory
  // of a diskette lie inside them and cost no further call.
  ImageMedium(posix::UniqueFd fd, std::uint64_t size, std::vector<std::uint8_t> head)
      : Medium(kImageReadAhead, std::move(head)), fd_(std::move(fd)), size_(size), writable_(false) {}
  std::uint64_t Size() const override { return size_; }
  void Sync() override {
    if (writable_) SyncFully(fd_.get());
  }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    ReadFully(fd_.get(), offset, out.data(), out.size());
  }
  void WriteChecked(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!writable_) throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
    WriteFully(fd_.get(), offset, bytes.data(), bytes.size());
  }

 private:
  posix::UniqueFd fd_;
  std::uint64_t size_;
  bool writable_;
};

// A buffer aligned for O_DIRECT.
class AlignedBuffer {
 public:
  AlignedBuffer(std::size_t alignment, std::size_t length) {
    if (::posix_memalign(&data_, std::max<std::size_t>(alignment, 4096), length) != 0) {
      throw DriveError(DriveFault::kGeneralFailure);
    }
  }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() { std::free(data_); }
  std::uint8_t* get() const { return static_cast<std::uint8_t*>(data_); }

 private:
  void* data_ = nullptr;
};

// O_DIRECT wants the offset, the length and the buffer aligned to the device's logical block; a
// write of part of a block reads the block first.
class DirectDeviceMedium : public Medium {
 public:
  DirectDeviceMedium(posix::UniqueFd fd, std::uint64_t size, std::size_t block, bool writable)
      : fd_(std::move(fd)), size_(size), block_(block), writable_(writable) {}
  std::uint64_t Size() const override { return size_; }
  void Sync() override {
    if (writable_) SyncFully(fd_.get());
  }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    const Span span = Aligned(offset, out.size());
    AlignedBuffer buffer(block_, span.length);
    ReadFully(fd_.get(), span.start, buffer.get(), span.length);
    std::memcpy(out.data(), buffer.get() + (offset - span.start), out.size());
  }
  void WriteChecked(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (!writable_) throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
    const Span span = Aligned(offset, bytes.size());
    AlignedBuffer buffer(block_, span.length);
    ReadFully(fd_.get(), span.start, buffer.get(), span.length);
    std::memcpy(buffer.get() + (offset - span.start), bytes.data(), bytes.size());
    WriteFully(fd_.get(), span.start, buffer.get(), span.length);
  }

 private:
  struct Span {
    std::uint64_t start;
    std::size_t length;
  };
  Span Aligned(std::uint64_t offset, std::size_t length) const {
    const std::uint64_t start = offset / block_ * block_;
    const std::uint64_t end = std::min<std::uint64_t>((offset + length + block_ - 1) / block_ * block_, size_);
    return {start, static_cast<std::size_t>(end - start)};
  }

  posix::UniqueFd fd_;
  std::uint64_t size_;
  std::size_t block_;
  bool writable_;
};

class ReadOnlyMemoryMedium : public MemoryMedium {
 public:
  using MemoryMedium::MemoryMedium;

 protected:
  void WriteChecked(std::uint64_t, std::span<const std::uint8_t>) override {
    throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
  }
};

// A raw image that came compressed: read in memory, never written (the default refusal).
class CompressedRawMedium : public Medium {
 public:
  explicit CompressedRawMedium(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

int AccessFlags(DriveMode mode) { return mode == DriveMode::kReadWrite ? O_RDWR : O_RDONLY; }

// An open for writing that the system refuses is a write-protected diskette or image.
[[noreturn]] void OpenFailed(int err, DriveMode mode) {
  if (mode == DriveMode::kReadWrite && (err == EACCES || err == EPERM || err == EROFS)) {
    throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
  }
  throw DriveError(FaultFromErrno(err));
}

std::unique_ptr<Medium> OpenDevice(const std::string& path, DriveMode mode) {
  posix::UniqueFd fd(::open(path.c_str(), AccessFlags(mode) | O_CLOEXEC | O_DIRECT));
  const bool direct = fd.valid();
  if (!direct && errno == EINVAL) fd.reset(::open(path.c_str(), AccessFlags(mode) | O_CLOEXEC));
  if (!fd) OpenFailed(errno, mode);
  std::uint64_t size = 0;
  int block = 512;
  if (::ioctl(fd.get(), BLKGETSIZE64, &size) != 0) throw DriveError(FaultFromErrno(errno));
  if (::ioctl(fd.get(), BLKSSZGET, &block) != 0 || block <= 0) block = 512;
  const bool writable = mode == DriveMode::kReadWrite;
  if (writable) {
    int read_only = 0;
    if (::ioctl(fd.get(), BLKROGET, &read_only) == 0 && read_only != 0) {
      throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
    }
  }
  if (!direct) {
    // Without O_DIRECT the cached blocks must go; only a privileged caller may drop them.
    (void)::ioctl(fd.get(), BLKFLSBUF, 0);
    return std::make_unique<ImageMedium>(std::move(fd), size, writable);
  }
  return std::make_unique<DirectDeviceMedium>(std::move(fd), size, static_cast<std::size_t>(block), writable);
}

// An image in a form other than raw, read whole and decoded into memory; read-only.
std::unique_ptr<Medium> DecodedOrRaw(const ImageFormat& format, std::vector<std::uint8_t> bytes) {
  if (format.decode == nullptr) return std::make_unique<ReadOnlyMemoryMedium>(std::move(bytes));
  std::optional<DecodedImage> decoded = DecodeImage(format, bytes);
  if (!decoded) return std::make_unique<CompressedRawMedium>(std::move(bytes));
  return std::make_unique<DecodedMedium>(std::move(*decoded));
}

// The whole file, of which `head` is the start already read.
std::vector<std::uint8_t> ReadWhole(int fd, std::uint64_t size, std::vector<std::uint8_t> head) {
  if (size > kMaxImageBytes) throw DriveError(DriveFault::kGeneralFailure);
  const std::size_t have = head.size();
  head.resize(size);
  ReadFully(fd, have, head.data() + have, head.size() - have);
  return head;
}

std::vector<std::uint8_t> ReadHead(int fd, std::uint64_t size) {
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, kFormatStartBytes));
  ReadFully(fd, 0, head.data(), head.size());
  ReadHeadForFormat(fd, size, head);
  return head;
}

// A regular file open in `fd` (blocking), `head` its start.
std::unique_ptr<Medium> OpenRegularFile(posix::UniqueFd fd, const struct stat& info, std::vector<std::uint8_t> head,
                                        const std::string& path, DriveMode mode) {
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  // Every format but raw is read whole (a flux capture where it lies) and never written: a write
  // is refused by the medium.
  if (const ImageFormat& format = FormatOf(head, size); format.open_file != nullptr) {
    return format.open_file(std::move(fd), size, path);
  } else if (format.decode != nullptr) {
    return DecodedOrRaw(format, ReadWhole(fd.get(), size, std::move(head)));
  }
  if (mode == DriveMode::kReadWrite) {
    // A file that no one may write is a write-protected diskette, whoever runs the command: root
    // would otherwise write past the mode bits.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      throw DriveError(DriveFault::kWriteProtect, DriveAccess::kWriting);
    }
    // The file opened for reading is the one written: reopened through its descriptor, so that a
    // link changed in between cannot point the write elsewhere.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    posix::UniqueFd rw(::open(self.c_str(), O_RDWR | O_CLOEXEC));
    if (!rw) OpenFailed(errno, mode);
    return std::make_unique<ImageMedium>(std::move(rw), size, true);
  }
  return std::make_unique<ImageMedium>(std::move(fd), size, std::move(head));
}

// Reads block from here on: only the open had to be kept from blocking.
void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw DriveError(FaultFromErrno(errno));
}

}  // namespace

void ReadHeadForFormat(int fd, std::uint64_t size, std::vector<std::uint8_t>& head) {
  constexpr std::size_t kSector = 512;
  const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(size, kFormatProbeBytes));
  for (std::size_t needed; (needed = FormatStartNeeded(head, size)) != 0;) {
    // In whole sectors, and at least twice what was read, so that a probe that keeps asking
    // (a CFI image, track after track) takes few reads.
    const std::size_t have = head.size();
    const std::size_t wanted = std::min(whole, (std::max(needed, 2 * have) + kSector - 1) / kSector * kSector);
    head.resize(wanted);
    ReadFully(fd, have, head.data() + have, wanted - have);
  }
}

std::unique_ptr<Medium> OpenImageBytes(std::vector<std::uint8_t> bytes) {
  const ImageFormat& format = FormatOf(bytes, bytes.size());
  if (format.open_bytes != nullptr) return format.open_bytes(std::move(bytes));
  return DecodedOrRaw(format, std::move(bytes));
}

std::unique_ptr<Medium> OpenImageFile(posix::UniqueFd fd, std::vector<std::uint8_t> head, const std::string& path) {
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return OpenDrive(path);
  ClearNonBlocking(fd.get());
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  // A file that changed size since its start was read is read again, as OpenDrive reads it.
  if (head.size() < std::min<std::uint64_t>(size, kFormatStartBytes) || head.size() > size) {
    head = ReadHead(fd.get(), size);
  } else {
    ReadHeadForFormat(fd.get(), size, head);
  }
  return OpenRegularFile(std::move(fd), info, std::move(head), path, DriveMode::kRead);
}

std::unique_ptr<Medium> OpenDrive(const std::string& path, DriveMode mode) {
  // O_NONBLOCK: a FIFO or a terminal named as the drive must not block the open. O_NOFOLLOW is
  // not used: a symbolic link is how an image is put into the drive.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw DriveError(FaultFromErrno(errno));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) throw DriveError(FaultFromErrno(errno));
  if (S_ISBLK(info.st_mode)) return OpenDevice(path, mode);
  if (S_ISDIR(info.st_mode)) return flux::OpenFluxFolder(path);
  if (!S_ISREG(info.st_mode)) throw DriveError(DriveFault::kGeneralFailure);
  ClearNonBlocking(fd.get());
  std::vector<std::uint8_t> head = ReadHead(fd.get(), static_cast<std::uint64_t>(info.st_size));
  return OpenRegularFile(std::move(fd), info, std::move(head), path, mode);
}

}  // namespace diskcat::drive
