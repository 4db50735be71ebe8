/*
 * Gathers the stream files of one capture, from a folder or from memory, into a set of tracks
 * keyed by cylinder and head. File names alone decide which track a stream is and which set it
 * belongs to. Opening only builds a loader for each track; a stream is fetched and parsed when a
 * revolution of its track is asked for, so a stream that can't be read shows up then and not at
 * opening.
 */
#include "drive/flux/kryoflux_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include "drive/drive_error.h"
#include "drive/flux/kryoflux_stream.h"
#include "posix/read.h"
#include "posix/unique_fd.h"

namespace diskcat::drive::flux {
namespace {

using TrackKey = std::pair<unsigned, unsigned>;
using StreamLoader = std::function<std::vector<std::uint8_t>()>;

// Only the track last read is kept parsed, so going back and forth between two tracks runs their
// loaders again each time. Loaders must therefore give the same bytes on every call.
class KryoFluxSet : public FluxCapture {
 public:
  explicit KryoFluxSet(std::map<TrackKey, StreamLoader> tracks) : tracks_(std::move(tracks)) {}
  unsigned Cylinders() const override {
    unsigned cylinders = 0;
    // Counts up to the highest cylinder present, gaps included: a set holding only cylinders 0 and
    // 79 has 80.
    for (const auto& [key, loader] : tracks_) cylinders = std::max(cylinders, key.first + 1);
    return std::min(cylinders, kMaxCylinders);
  }
  unsigned Heads() const override {
    unsigned heads = 1;
    for (const auto& [key, loader] : tracks_) heads = std::max(heads, key.second + 1);
    return heads;
  }
  bool ReadRevolution(unsigned cylinder, unsigned head, std::size_t revolution,
                      std::vector<std::uint32_t>& intervals) override {
    return held_.Revolution(cylinder, head, revolution, intervals, [&] { return WholeTrack(cylinder, head); });
  }

 private:
  FluxTrack WholeTrack(unsigned cylinder, unsigned head) {
    const auto found = tracks_.find({cylinder, head});
    // A track missing from the set is one without revolutions, not an error.
    if (found == tracks_.end()) return {};
    return ReadKryoFluxStream(found->second());
  }

  HeldTrack held_;
  std::map<TrackKey, StreamLoader> tracks_;
};

std::vector<std::uint8_t> ReadStreamFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has a stream's name; the check for a
  // regular file then turns it away.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return {};  // gone since the folder was read: a track without flux
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), kMaxStreamFileBytes));
  const ssize_t got = posix::ReadFullAt(fd.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) throw DriveError(FaultFromErrno(errno));
  // The file may have shrunk since fstat, so only the bytes actually read are kept.
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) throw DriveError(FaultFromErrno(errno));
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// The prefix most stream names share (the first in order among equals).
std::optional<std::string> CommonPrefix(const std::vector<StreamName>& streams) {
  std::map<std::string, std::size_t> counts;
  for (const StreamName& stream : streams) ++counts[stream.prefix];
  if (counts.empty()) return std::nullopt;
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

}  // namespace

// "disk/track07.1.raw" gives prefix "track", cylinder 7, head 1. The prefix may be empty, as in
// "07.1.raw", and the match is case-sensitive.
std::optional<StreamName> ParseStreamName(std::string_view name) {
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // PREFIX, two digits, '.', a head digit, ".raw"
  constexpr std::size_t kTail = 2 + 1 + 1 + 4;
  if (name.size() < kTail) return std::nullopt;
  const std::string_view tail = name.substr(name.size() - kTail);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(tail[0]) || !digit(tail[1]) || tail[2] != '.' || (tail[3] != '0' && tail[3] != '1') || tail.substr(4) != ".raw") {
    return std::nullopt;
  }
  return StreamName{std::string(name.substr(0, name.size() - kTail)), unsigned((tail[0] - '0') * 10 + (tail[1] - '0')),
                    unsigned(tail[3] - '0')};
}

std::unique_ptr<FluxCapture> OpenKryoFluxFolder(const std::string& folder, const std::optional<std::string>& prefix) {
  std::vector<StreamName> streams;
  for (const std::string& name : FolderNames(folder)) {
    if (std::optional<StreamName> stream = ParseStreamName(name)) streams.push_back(std::move(*stream));
  }
  // A prefix given by the caller is taken even if no stream has it, which ends in the failure
  // below; otherwise the commonest one keeps a second capture in the same folder from mixing in.
  const std::optional<std::string> chosen = prefix ? prefix : CommonPrefix(streams);
  std::map<TrackKey, StreamLoader> tracks;
  for (const StreamName& stream : streams) {
    if (stream.prefix != chosen) continue;
    char tail[16];
    // Rebuilds the tail that was parsed: exactly two digits were accepted, so cylinder 7 must be
    // written "07" again to name the same file.
    std::snprintf(tail, sizeof tail, "%02u.%u.raw", stream.cylinder, stream.head);
    const std::string path = folder + "/" + stream.prefix + tail;
    // The path is captured by value because the loader outlives this loop.
    tracks[{stream.cylinder, stream.head}] = [path] { return ReadStreamFile(path); };
  }
  if (tracks.empty()) throw DriveError(DriveFault::kGeneralFailure);
  return std::make_unique<KryoFluxSet>(std::move(tracks));
}

std::unique_ptr<FluxCapture> KryoFluxFromMembers(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members) {
  std::vector<StreamName> streams;
  for (const auto& [name, bytes] : members) {
    if (std::optional<StreamName> stream = ParseStreamName(name)) streams.push_back(std::move(*stream));
  }
  const std::optional<std::string> chosen = CommonPrefix(streams);
  std::map<TrackKey, StreamLoader> tracks;
  for (auto& [name, bytes] : members) {
    const std::optional<StreamName> stream = ParseStreamName(name);
    // Once any member has a stream name, those without one or with another prefix are left out.
    // When none has, every member passes and is keyed as cylinder 0, head 0.
    if (chosen && (!stream || stream->prefix != *chosen)) continue;
    const TrackKey key = stream ? TrackKey{stream->cylinder, stream->head} : TrackKey{0, 0};
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    // The loader owns the bytes through a shared pointer, so copying the loader does not copy
    // them, and it returns a copy so that the track can be loaded again. Of two members with the
    // same key, the later replaces the earlier.
    tracks[key] = [shared] { return *shared; };
  }
  if (tracks.empty()) throw DriveError(DriveFault::kGeneralFailure);
  return std::make_unique<KryoFluxSet>(std::move(tracks));
}

}  // namespace diskcat::drive::flux
