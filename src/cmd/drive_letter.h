#pragma once
// Drive letters on the command line.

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

inline constexpr const char* kInvalidDrive = "Invalid drive specification";

}  // namespace diskcat::cmd
