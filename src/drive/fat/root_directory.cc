/*
 * Gathers a listing from a freshly opened volume, moving the label and entries out of the local
 * root, which is not used afterwards.
 */
#include "drive/fat/root_directory.h"

#include "drive/fat/volume.h"

namespace diskcat::fat {

VolumeDirectory ReadVolumeDirectory(drive::Medium& medium) {
  Volume volume(medium);
  DirectoryContents root = volume.ReadRoot();
  VolumeDirectory directory;
  directory.label = std::move(root.label);
  directory.serial = volume.serial();
  directory.entries = std::move(root.entries);
  directory.free_bytes = volume.FreeBytes();
  return directory;
}

}  // namespace diskcat::fat
