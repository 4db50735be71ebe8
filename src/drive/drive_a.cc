/*
 * Looks up the path of drive A: in the environment on every call, without caching it.
 */
#include "drive/drive_a.h"

#include <cstdlib>

namespace diskcat::drive {

bool DriveANamed() {
  const char* path = std::getenv("DISKCAT_DRIVE_A");
  return path != nullptr && *path != '\0';
}

std::string DriveAPath() { return DriveANamed() ? std::getenv("DISKCAT_DRIVE_A") : kDefaultDriveA; }

}  // namespace diskcat::drive
