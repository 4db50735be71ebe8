#include "scan/source_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "drive/flux/kryoflux_set.h"
#include "posix/error.h"
#include "scan/scan_fatal.h"

namespace diskcat::scan {
namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

bool Inside(const std::string& real, const std::string& root) {
  return root == "/" ? true : real.starts_with(root + "/");
}

// The deepest folder walked: deeper ones are named and counted as skipped, never lost unseen.
constexpr int kDeepestFolder = 64;

class Walk {
 public:
  explicit Walk(std::vector<Source>& out) : out_(out) {}

  void Folder(const std::string& folder, const std::string& root, int depth) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return PassOverFailed(posix::ErrorOf(errno, folder), "cannot read the folder");
    if (depth > kDeepestFolder) {
      return PassOver(folder, Outcome::kSkipped, "more than " + std::to_string(kDeepestFolder) + " folders deep, not walked");
    }
    // A folder met again below itself (a bind mount) is not walked twice: its files are read once.
    if (!open_.insert({info.st_dev, info.st_ino}).second) {
      return PassOver(folder, Outcome::kNotAnImage, "a folder met again inside itself, not walked twice");
    }
    std::vector<Name> names;
    if (!ReadNames(folder, names)) {
      PassOverFailed(posix::ErrorOf(errno, folder), "cannot read the folder");
    }
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.name < b.name; });
    // KryoFlux stream files are one capture: the set is read through its first file.
    std::set<std::string> stream_sets;
    for (const Name& name : names) {
      if (const auto stream = drive::flux::ParseStreamName(name.name); stream && !stream_sets.insert(stream->prefix).second) continue;
      // A regular file, as the folder says, is taken without a look of its own: its reader
      // opens it and looks then, and a folder of thousands of images costs no call each here.
      if (name.type == DT_REG) {
        out_.push_back({Joined(folder, name.name), std::nullopt, {}});
        continue;
      }
      Entry(Joined(folder, name.name), root, depth);
    }
    open_.erase({info.st_dev, info.st_ino});
  }

  void PassOver(const std::string& path, Outcome outcome, std::string reason) {
    out_.push_back({path, outcome, std::move(reason)});
  }

  // A source the system would not let the walk look at: its path, and what failed and why.
  void PassOverFailed(const posix::Error& error, const std::string& what = "") {
    PassOver(error.path(), Outcome::kDamaged, what.empty() ? error.Reason() : what + ": " + error.Reason());
  }

 private:
  struct Name {
    std::string name;
    unsigned char type;  // as the folder tells it: DT_UNKNOWN when it does not
  };

  static bool ReadNames(const std::string& folder, std::vector<Name>& names) {
    struct CloseDir {
      void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) return false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back({name, entry->d_type});
    }
    return errno == 0;
  }

  void Entry(const std::string& path, const std::string& root, int depth) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return PassOverFailed(posix::ErrorOf(errno, path));
    if (S_ISDIR(info.st_mode)) return Folder(path, root, depth + 1);
    if (S_ISLNK(info.st_mode)) return Link(path, root);
    if (!S_ISREG(info.st_mode)) return PassOver(path, Outcome::kNotAnImage, "not a regular file");
    out_.push_back({path, std::nullopt, {}});
  }

  void Link(const std::string& path, const std::string& root) {
    const std::optional<std::string> real = RealPath(path);
    struct stat info;
    if (!real || ::stat(real->c_str(), &info) != 0) return PassOver(path, Outcome::kNotAnImage, "a symbolic link to nothing");
    // A link to a folder inside the walk (or to the walk itself) leads to files walked anyway;
    // one outside is not followed.
    if (S_ISDIR(info.st_mode) && (*real == root || Inside(*real, root))) {
      return PassOver(path, Outcome::kNotAnImage, "a symbolic link to a folder inside the walk, not followed: its files are read there");
    }
    if (!Inside(*real, root)) return PassOver(path, Outcome::kSkipped, "a symbolic link out of the folder, not followed");
    if (!S_ISREG(info.st_mode)) return PassOver(path, Outcome::kNotAnImage, "not a regular file");
    out_.push_back({path, std::nullopt, {}});
  }

  std::vector<Source>& out_;
  std::set<std::pair<dev_t, ino_t>> open_;
};


}  // namespace

std::vector<Source> ListSources(const std::vector<std::string>& paths) {
  std::vector<Source> sources;
  Walk walk(sources);
  for (const std::string& path : paths) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) FailAt(path, errno);
    if (S_ISDIR(info.st_mode)) {
      const std::optional<std::string> root = RealPath(path);
      if (!root) FailAt(path, errno);
      walk.Folder(path, *root, 0);
    } else if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) {
      sources.push_back({path, std::nullopt, {}});
    } else {
      walk.PassOver(path, Outcome::kNotAnImage, "not a regular file");
    }
  }
  return sources;
}

}  // namespace diskcat::scan
