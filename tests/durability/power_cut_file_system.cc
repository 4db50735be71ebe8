#include "durability/power_cut_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "posix/read.h"

namespace diskcat::testing {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

std::string BytesOf(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return "";
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  const ssize_t got = posix::ReadFullAt(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// Name and inode of each regular file in `directory`.
std::map<std::string, ino_t> NamesIn(const std::string& directory) {
  std::map<std::string, ino_t> names;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info;
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      names[entry->d_name] = info.st_ino;
    }
  }
  ::closedir(listing);
  return names;
}

}  // namespace

std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& [name, inode] : NamesIn(directory)) {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

PowerCutFileSystem::PowerCutFileSystem(const std::string& directory, std::size_t syncs_before_cut)
    : directory_(RealPath(directory)), syncs_before_cut_(syncs_before_cut), durable_names_(NamesIn(directory_)) {
  for (const auto& [name, inode] : durable_names_) durable_bytes_[inode] = FilesIn(directory_)[name];
}

int PowerCutFileSystem::SyncFile(int fd) {
  struct stat info;
  if (PowerOn() && ::fstat(fd, &info) == 0) durable_bytes_[info.st_ino] = BytesOf(fd);
  return 0;
}

int PowerCutFileSystem::SyncDirectory(const std::string& directory) {
  if (PowerOn() && RealPath(directory) == directory_) durable_names_ = NamesIn(directory_);
  return 0;
}

// Each durable name gets its durable inode back where that inode still exists (a rename or an
// unlink that never reached the disk is undone), so that what refers to a file by its device and
// inode still finds it; then each file gets its durable bytes.
void PowerCutFileSystem::Reboot() const {
  const std::map<std::string, ino_t> current = NamesIn(directory_);
  std::map<ino_t, std::string> name_of;
  for (const auto& [name, inode] : current) name_of[inode] = name;
  const auto path = [this](const std::string& name) { return directory_ + "/" + name; };
  std::map<std::string, std::string> staged;
  for (const auto& [name, inode] : durable_names_) {
    const auto now = current.find(name);
    if (now != current.end() && now->second == inode) continue;
    const std::string stage = ".reboot-" + name;
    const auto other = name_of.find(inode);
    if (other != name_of.end()) (void)::link(path(other->second).c_str(), path(stage).c_str());
    else std::ofstream(path(stage), std::ios::binary);
    staged[stage] = name;
  }
  for (const auto& [name, inode] : current) {
    const auto durable = durable_names_.find(name);
    if (durable == durable_names_.end() || durable->second != inode) ::unlink(path(name).c_str());
  }
  for (const auto& [stage, name] : staged) ::rename(path(stage).c_str(), path(name).c_str());
  for (const auto& [name, inode] : durable_names_) {
    const auto bytes = durable_bytes_.find(inode);
    // A file whose bytes were never synced is there empty, as after a crash of a journalled file
    // system that had only its name on the disk.
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    if (bytes != durable_bytes_.end()) out << bytes->second;
  }
}

}  // namespace diskcat::testing
