/*
 * Finds the words that tell the operator why a read failed. Listing the diskette keeps the
 * interpreter's message when the command fails, and a later failed read is explained by that
 * message, by a missing default drive, by the previous cause or by the failure's own text.
 */
#include <sys/stat.h>

#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "drive/drive_a.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::Step;

// The reset happens when the step runs, so one diskette's failure cannot explain the next one's.
Step Cataloguer::ListDiskette() {
  return Do([this] {
    listing_failure_.reset();
    shell_.RunCommand(kListDiskette);
    if (shell_.LastExitStatus() != 0) listing_failure_ = shell_.LastMessage();
  });
}

bool Cataloguer::DefaultDriveMissing() const {
  if (default_drive_missing_) return default_drive_missing_();
  struct stat device;
  return !drive::DriveANamed() && ::stat(drive::kDefaultDriveA, &device) != 0;
}

std::string Cataloguer::ReadFailureCause() {
  const std::optional<dos::SystemError>& failure = trap_.Failure();
  if (!failure) return "";
  // Reading a channel that an earlier failure closed names no file: it follows from that failure.
  const bool follows_earlier = failure->file().empty() && failure->number() == dos::kBadFileNameOrNumber;
  if (listing_failure_ && (follows_earlier || failure->file() == catalogue::kListingFile)) {
    if (DefaultDriveMissing()) {
      return std::string("There is no ") + drive::kDefaultDriveA + ": set DISKCAT_DRIVE_A to the drive or disk image.";
    }
    // An empty message still counts as a failed listing, so it gets a general sentence.
    return listing_failure_->empty() ? "The diskette could not be listed." : *listing_failure_;
  }
  if (follows_earlier && !last_failure_cause_.empty()) return last_failure_cause_;
  if (failure->file().empty()) return failure->what();
  return failure->file() + ": " + failure->what();
}

}  // namespace diskcat::dialogue
