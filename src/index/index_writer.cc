/*
 * Keeps the index in step with a scan. The constructor loads what is known of each image into
 * stored_, which stays as it was at the start; Write and Found then change rows inside a batch
 * that Begin opens on demand and Commit ends. SettleUnseen comes last, since it compares stored_
 * with what the scan met, and it commits whatever is still open. All statements are prepared once
 * and reused, their values bound by position.
 */
#include "index/index_writer.h"

#include <ctime>

#include "index/entry_names.h"

namespace diskcat::index {
namespace {

// Write binds in the order of these columns, so a change here needs the same change there.
// `missing` is a literal 0: an image just written has been found.
constexpr const char* kInsertImage =
    "INSERT INTO images (path, member, size, mtime_ns, device, inode, container, sector_bytes, sector_count, heads, "
    "sectors_per_track, sectors_sha256, outcome, reason, read_name, volume_name, listing, missing, scanned_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)";
constexpr const char* kInsertDiskette =
    "INSERT INTO diskettes (image_id, label, serial, oem_name, boot_code_sha256, file_system, media_byte, "
    "cluster_bytes, bytes_used, bytes_free, unreadable_count, unreadable_sectors) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertEntry =
    "INSERT INTO entries (image_id, directory, short_name, long_name, attributes, is_directory, is_volume_label, "
    "deleted, recovered, size, modified, first_cluster, crc32, md5, sha1, sha256, type, damaged_sectors, chain_faults) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Without digests the column becomes NULL, not an empty text.
std::optional<std::string> Maybe(const std::optional<Digests>& digests, std::string Digests::*field) {
  if (!digests) return std::nullopt;
  return (*digests).*field;
}

// Whether `path` is one of `roots` or lies below one: its ancestors looked up one by one, so that a
// list of ten thousand paths (--files-from) costs no more than one.
bool IsUnder(std::string path, const std::set<std::string>& roots) {
  // For "/a/b/c.img" it looks up the path itself, "/a/b", "/a" and last "/". Whole components are
  // cut off, so "/ab" is not under "/a". A relative path ends at its first component.
  for (;;) {
    if (roots.contains(path)) return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    if (slash == 0) return roots.contains("/");
    path.resize(slash);
  }
}

}  // namespace

// index_ is initialised first: the statements need its connection, and tables already migrated, to
// be prepared.
IndexWriter::IndexWriter(const std::string& path)
    : index_(OpenIndex(path)),
      begin_(index_.db->handle(), "BEGIN IMMEDIATE"),
      commit_(index_.db->handle(), "COMMIT"),
      delete_image_(index_.db->handle(), "DELETE FROM images WHERE path = ? AND member = ?"),
      insert_image_(index_.db->handle(), kInsertImage),
      insert_diskette_(index_.db->handle(), kInsertDiskette),
      insert_entry_(index_.db->handle(), kInsertEntry),
      insert_names_(index_.db->handle(), "INSERT INTO entry_names (image_id, names) VALUES (?, ?)"),
      found_(index_.db->handle(), "UPDATE images SET missing = 0 WHERE path = ? AND member = ? AND missing <> 0"),
      mark_missing_(index_.db->handle(), "UPDATE images SET missing = 1 WHERE path = ? AND member = ?") {
  // The hash is passed on only when the diskette has no unreadable sector. With no diskettes row
  // the LEFT JOIN yields NULL, the CASE does not match, and the hash is NULL as well.
  Statement all(index_.db->handle(),
                "SELECT i.path, i.member, i.size, i.mtime_ns, i.device, i.inode, i.outcome, i.read_name, i.volume_name, "
                "i.listing, i.missing, i.reason, CASE WHEN d.unreadable_count = 0 THEN i.sectors_sha256 END "
                "FROM images i LEFT JOIN diskettes d ON d.image_id = i.id");
  while (all.Step()) {
    StoredImage image;
    image.file = {all.Text(0), all.Text(1), static_cast<std::uint64_t>(all.Int(2)), all.Int(3),
                  static_cast<std::uint64_t>(all.Int(4)), static_cast<std::uint64_t>(all.Int(5))};
    image.outcome = all.Text(6);
    if (!all.IsNull(7)) image.read_name = all.Text(7);
    if (!all.IsNull(8)) image.volume_name = all.Text(8);
    if (!all.IsNull(9)) image.listing = all.Text(9);
    image.missing = all.Int(10) != 0;
    image.reason = all.Text(11);
    if (!all.IsNull(12)) image.sectors_sha256 = all.Text(12);
    // Copied before `image` is moved from in the next statement.
    ImageKey key{image.file.path, image.file.member};
    stored_.emplace(std::move(key), std::move(image));
  }
}

IndexWriter::~IndexWriter() {
  // A batch left open by a failure is rolled back, as a kill would leave it.
  if (in_batch_) sqlite3_exec(index_.db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// BEGIN IMMEDIATE takes the write lock at once, so a competing writer shows here and not halfway
// through a batch. The flag is set only after it succeeds.
void IndexWriter::Begin() {
  if (in_batch_) return;
  begin_.Run();
  in_batch_ = true;
}

void IndexWriter::Commit() {
  if (!in_batch_) return;
  commit_.Run();
  // Reached only when COMMIT succeeded; after a failure the flag stays set and the destructor
  // rolls back.
  in_batch_ = false;
}

// Opens no batch for an image that is unknown or was not missing, so a scan that changes nothing
// writes nothing here.
void IndexWriter::Found(const ImageKey& key) {
  const auto stored = stored_.find(key);
  if (stored == stored_.end() || !stored->second.missing) return;
  Begin();
  found_.Bind(key.first).Bind(key.second).Run();
}

void IndexWriter::Write(const ImageRow& row) {
  Begin();
  // The cascade takes the old diskette, entries and names along. Without the delete, UNIQUE (path,
  // member) would refuse the insert.
  delete_image_.Bind(row.file.path).Bind(row.file.member).Run();
  const DisketteRecord* record = row.record;
  insert_image_.Bind(row.file.path).Bind(row.file.member).Bind(static_cast<std::int64_t>(row.file.size));
  insert_image_.Bind(row.file.mtime_ns).Bind(static_cast<std::int64_t>(row.file.device)).Bind(static_cast<std::int64_t>(row.file.inode));
  if (record != nullptr) {
    insert_image_.Bind(record->container).Bind(std::int64_t{record->sector_bytes}).Bind(static_cast<std::int64_t>(record->sector_count));
    if (record->heads) insert_image_.Bind(std::int64_t{*record->heads});
    else insert_image_.BindNull();
    if (record->sectors_per_track) insert_image_.Bind(std::int64_t{*record->sectors_per_track});
    else insert_image_.BindNull();
    insert_image_.Bind(record->sectors_sha256);
  } else {
    // Stands for container to sectors_sha256, six columns; skipping them would shift the later
    // values to the wrong places.
    for (int i = 0; i < 6; ++i) insert_image_.BindNull();
  }
  insert_image_.Bind(row.outcome).Bind(row.reason).Bind(row.read_name).Bind(row.volume_name).Bind(row.listing);
  insert_image_.Bind(static_cast<std::int64_t>(std::time(nullptr))).Run();
  // An image that could not be read has its images row alone.
  if (record == nullptr) return;
  // Read before the entries go in, as each of those inserts changes the last rowid.
  const std::int64_t id = sqlite3_last_insert_rowid(index_.db->handle());
  const DisketteRow& d = record->diskette;
  insert_diskette_.Bind(id).Bind(d.label).Bind(d.serial).Bind(d.oem_name).Bind(d.boot_code_sha256).Bind(d.file_system);
  if (d.media_byte) insert_diskette_.Bind(std::int64_t{*d.media_byte});
  else insert_diskette_.BindNull();
  insert_diskette_.Bind(static_cast<std::int64_t>(d.cluster_bytes)).Bind(static_cast<std::int64_t>(d.bytes_used));
  insert_diskette_.Bind(static_cast<std::int64_t>(d.bytes_free)).Bind(static_cast<std::int64_t>(d.unreadable_count));
  insert_diskette_.Bind(d.unreadable_sectors).Run();
  for (const EntryRow& e : record->entries) {
    insert_entry_.Bind(id).Bind(e.directory).Bind(e.short_name).Bind(e.long_name).Bind(std::int64_t{e.attributes});
    insert_entry_.Bind(std::int64_t{e.is_directory}).Bind(std::int64_t{e.is_volume_label}).Bind(std::int64_t{e.deleted});
    insert_entry_.Bind(std::int64_t{e.recovered}).Bind(std::int64_t{e.size}).Bind(e.modified).Bind(std::int64_t{e.first_cluster});
    insert_entry_.Bind(Maybe(e.digests, &Digests::crc32)).Bind(Maybe(e.digests, &Digests::md5));
    insert_entry_.Bind(Maybe(e.digests, &Digests::sha1)).Bind(Maybe(e.digests, &Digests::sha256));
    insert_entry_.Bind(e.type).Bind(e.damaged_sectors).Bind(e.chain_faults).Run();
  }
  EntryNamesPacker names;
  // Packed in the order the entries were inserted, the same order PackStoredNames gets by sorting
  // on id.
  for (const EntryRow& e : record->entries) names.Add(e.short_name, e.long_name.value_or(""));
  insert_names_.Bind(id).BindBlob(names.packed()).Run();
}

// `seen` must hold each image written or found in this scan: stored_ still lists a rewritten image
// under its key, and one left out of `seen` would have its new row marked or deleted.
void IndexWriter::SettleUnseen(const std::vector<std::string>& roots, const std::set<ImageKey>& seen, bool prune) {
  std::set<std::string> folders;
  // IsUnder compares exact text without a final slash: "/disks//" becomes "/disks", while "/"
  // stays.
  for (std::string root : roots) {
    while (root.size() > 1 && root.ends_with('/')) root.pop_back();
    folders.insert(std::move(root));
  }
  for (const auto& [key, image] : stored_) {
    // An image already marked missing needs nothing more, unless pruning, which removes it too.
    // Members go by their archive's path.
    if (seen.contains(key) || (image.missing && !prune) || !IsUnder(key.first, folders)) continue;
    Begin();
    if (prune) delete_image_.Bind(key.first).Bind(key.second).Run();
    else mark_missing_.Bind(key.first).Bind(key.second).Run();
  }
  Commit();
}

}  // namespace diskcat::index
