/*
 * Sorts an argument by its drive prefix alone, without touching a drive.
 */
#include "cmd/drive_letter.h"

namespace diskcat::cmd {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

DriveArg ClassifyDrive(std::string_view arg) {
  if (arg.size() < 2 || !IsLetter(arg[0]) || arg[1] != ':') return DriveArg::kNotADrive;
  // Decided before the rest is looked at: B:NAME is kOtherDrive, while A:NAME ends as kNotADrive.
  if (arg[0] != 'a' && arg[0] != 'A') return DriveArg::kOtherDrive;
  const std::string_view rest = arg.substr(2);
  if (rest.empty() || rest == "\\" || rest == "/") return DriveArg::kDriveA;
  return DriveArg::kNotADrive;
}

}  // namespace diskcat::cmd
