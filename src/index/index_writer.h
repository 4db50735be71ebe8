#pragma once
// The one writer of a collection index during a scan: what the index held of each image when the
// scan began, and the rows of the images read since, written in batches, one transaction each.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/diskette_record.h"
#include "index/index_schema.h"

namespace diskcat::index {

// An image file as the file system gives it; a member shares its archive's.
struct ImageFile {
  std::string path;
  std::string member;  // "" for an image that is a file of its own
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t device = 0, inode = 0;

  bool SameFileAs(const ImageFile& other) const {
    return size == other.size && mtime_ns == other.mtime_ns && inode == other.inode && device == other.device;
  }
};

struct StoredImage {
  ImageFile file;
  std::string outcome, reason;
  std::optional<std::string> read_name;    // the volume name as read, or made from the file's name
  std::optional<std::string> volume_name;  // the name it is catalogued under
  std::optional<std::string> listing;  // the catalogue block's lines after its name
  // The SHA-256 of its sectors in hexadecimal, when every sector was read for it: what tells a
  // copy without reading the image again.
  std::optional<std::string> sectors_sha256;
  bool missing = false;
};

// What one scanned image adds to the index.
struct ImageRow {
  ImageFile file;
  std::string outcome, reason;
  std::optional<std::string> read_name, volume_name, listing;
  const DisketteRecord* record = nullptr;  // none when the image could not be read
};

using ImageKey = std::pair<std::string, std::string>;  // path, member

class IndexWriter {
 public:
  // Opens the index (see OpenIndex) and reads what it holds of every image. Throws IndexError.
  explicit IndexWriter(const std::string& path);
  ~IndexWriter();

  const std::map<ImageKey, StoredImage>& stored() const { return stored_; }
  // Whether rows have been written since the last commit.
  bool in_batch() const { return in_batch_; }

  // Replaces the rows of the image, in the batch under way.
  void Write(const ImageRow& row);
  // An unchanged image found again: no longer missing.
  void Found(const ImageKey& key);
  // Ends the batch under way: every row written since the last one becomes durable together.
  void Commit();
  // The images under `roots` (a path or a folder above it) that the scan did not meet: their rows
  // are removed (`prune`) or marked missing. Commits.
  void SettleUnseen(const std::vector<std::string>& roots, const std::set<ImageKey>& seen, bool prune);

 private:
  void Begin();

  OpenedIndex index_;
  std::map<ImageKey, StoredImage> stored_;
  bool in_batch_ = false;
  Statement begin_, commit_, delete_image_, insert_image_, insert_diskette_, insert_entry_, insert_names_, found_, mark_missing_;
};

}  // namespace diskcat::index
