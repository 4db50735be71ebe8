#pragma once
// Drive letters on the command line, and what stands behind drive A:.

#include <optional>
#include <string>
#include <string_view>

namespace diskcat::cmd {

enum class DriveArg {
  kDriveA,       // "A:", "a:", "A:\" or "A:/"
  kOtherDrive,   // another letter and a colon
  kNotADrive,
};

DriveArg ClassifyDrive(std::string_view arg);

// DISKCAT_DRIVE_A when set and not empty, else /dev/fd0.
std::string DriveAPath();

inline constexpr const char* kInvalidDrive = "Invalid drive specification";

}  // namespace diskcat::cmd
