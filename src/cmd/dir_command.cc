#include "cmd/dir_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cmd/dos_messages.h"
#include "cmd/drive_letter.h"
#include "cmd/fat/drive_error.h"
#include "cmd/fat/root_directory.h"
#include "cmd/listing_format.h"

namespace diskcat::cmd {
namespace {

// A listing cut short in a file would read as a whole one, so a failed write takes back what
// it put there.
// Returns 0 or the errno of the failed write.
int WriteWholeOrNothing(int fd, const std::string& text) {
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  if (WriteAll(fd, text) == 0) return 0;
  const int err = errno;
  struct stat info;
  if (start >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) (void)::ftruncate(fd, start);
  return err;
}

}  // namespace

int RunDir(const std::vector<std::string>& args, const CommandIo& io) {
  if (args.size() > 1) {
    SayLine(io.err, "Too many parameters - " + args[1]);
    return 1;
  }
  const DriveArg drive = args.empty() ? DriveArg::kDriveA : ClassifyDrive(args[0]);
  if (drive == DriveArg::kOtherDrive) {
    SayLine(io.err, kInvalidDrive);
    return 1;
  }
  if (drive == DriveArg::kNotADrive) {
    SayLine(io.out, "File not found");
    return 1;
  }
  std::string listing;
  try {
    std::unique_ptr<fat::Medium> medium = fat::OpenDrive(DriveAPath());
    listing = FormatListing(fat::ReadVolumeDirectory(*medium));
  } catch (const fat::DriveError& error) {
    SayLine(io.err, error.what());
    return 1;
  }
  if (const int err = WriteWholeOrNothing(io.out, listing); err != 0) {
    SayLine(io.err, MessageForErrno(err));
    return 1;
  }
  return 0;
}

}  // namespace diskcat::cmd
