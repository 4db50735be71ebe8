#pragma once
// What stands behind drive A:. The one place that reads DISKCAT_DRIVE_A.

#include <string>

namespace diskcat::drive {

// Where drive A: is when DISKCAT_DRIVE_A does not name it.
inline constexpr char kDefaultDriveA[] = "/dev/fd0";

// DISKCAT_DRIVE_A when set and not empty, else kDefaultDriveA.
std::string DriveAPath();
// Whether DISKCAT_DRIVE_A names the drive (set and not empty).
bool DriveANamed();

}  // namespace diskcat::drive
