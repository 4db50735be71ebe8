#pragma once
// A file system that loses power: it takes the syncs of the program under test, remembers what
// each one made durable in one directory, and after the cut remembers nothing more. Reboot then
// leaves the directory as the disk would hold it: every byte that was not synced, and every name
// that was not made durable by a sync of the directory, is gone.

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>

#include "posix/durability.h"

namespace diskcat::testing {

class PowerCutFileSystem : public posix::Durability {
 public:
  // Takes the directory's files as they are now as durable; the power fails after
  // `syncs_before_cut` syncs.
  PowerCutFileSystem(const std::string& directory, std::size_t syncs_before_cut);

  int SyncFile(int fd) override;
  int SyncFileData(int fd) override { return SyncFile(fd); }
  int SyncDirectory(const std::string& directory) override;

  // How many syncs the program asked for, before the cut and after it.
  std::size_t syncs() const { return syncs_; }
  // The directory as the disk holds it after the cut: its names and bytes.
  void Reboot() const;

 private:
  bool PowerOn() { return syncs_++ < syncs_before_cut_; }

  std::string directory_;
  std::size_t syncs_before_cut_, syncs_ = 0;
  std::map<ino_t, std::string> durable_bytes_;
  std::map<std::string, ino_t> durable_names_;
};

// The regular files of `directory` and what each holds.
std::map<std::string, std::string> FilesIn(const std::string& directory);

}  // namespace diskcat::testing
