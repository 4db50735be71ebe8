// The least a scan of FAT images must do: open each image of a folder, read its boot sector, then
// its FATs and root directory as the boot sector places them, and close it. The bench times a
// scan against this loop. Usage: diskcat-scan-floor FOLDER; prints the images read.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

unsigned Le16(const unsigned char* at) { return at[0] | (at[1] << 8); }

// The bytes after the boot sector up to the end of the root directory; 0 for no FAT boot sector.
std::size_t FatsAndRootBytes(const unsigned char* boot) {
  const unsigned sector = Le16(boot + 11), reserved = Le16(boot + 14), fats = boot[16], root = Le16(boot + 17);
  const unsigned per_fat = Le16(boot + 22);
  if (sector < 512 || reserved == 0 || fats == 0 || per_fat == 0) return 0;
  return (std::size_t{reserved} - 1) * sector + std::size_t{fats} * per_fat * sector + std::size_t{root} * 32;
}

// Reads one image; false when it cannot be read as a FAT image.
bool ReadFloor(const std::string& path, std::vector<unsigned char>& buffer, std::uint64_t& checksum) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char boot[512];
  bool read = ::pread(fd, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot);
  const std::size_t rest = read ? FatsAndRootBytes(boot) : 0;
  if (rest > 0) {
    buffer.resize(rest);
    read = ::pread(fd, buffer.data(), rest, sizeof boot) == static_cast<ssize_t>(rest);
    checksum += buffer[rest - 1];
  } else {
    read = false;
  }
  ::close(fd);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: diskcat-scan-floor FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // In the order of their names, as a scan takes them.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<unsigned char> buffer;
  std::uint64_t checksum = 0, images = 0;
  for (const std::string& name : names) images += ReadFloor(folder + "/" + name, buffer, checksum) ? 1 : 0;
  std::printf("%llu images read (%llu)\n", static_cast<unsigned long long>(images), static_cast<unsigned long long>(checksum));
  return images == names.size() ? 0 : 1;
}
