/*
 * Checks that opening an index of the first schema brings it up to the current one with the same
 * packed names a writer stores. A writer makes a current index, its entry_names table is saved and
 * dropped, and the version is set back to 1. OpenIndex must then rebuild the table from the
 * entries alone.
 */
#include "index/index_schema.h"

#include <gtest/gtest.h>

#include <map>

#include "index/entry_names.h"
#include "index/index_writer.h"
#include "support/temp_directory.h"

namespace diskcat::index {
namespace {

class IndexSchemaTest : public diskcat::testing::InTemporaryDirectory {};

std::map<std::int64_t, std::string> PackedNamesIn(Database& db) {
  std::map<std::int64_t, std::string> names;
  // Keyed by image, so two tables compare equal whatever order their rows come in. The blob is
  // copied because the next Step may invalidate it.
  Statement rows(db.handle(), "SELECT image_id, names FROM entry_names");
  while (rows.Step()) names[rows.Int(0)] = std::string(rows.Blob(1));
  return names;
}

EntryRow Entry(const std::string& name, std::optional<std::string> long_name = std::nullopt) {
  EntryRow e;
  e.directory = "\\";
  e.short_name = name;
  e.long_name = std::move(long_name);
  e.attributes = 0x20;
  return e;
}

// Two diskettes, one of them of no entries, and an image that could not be read.
void WriteTwoDiskettes() {
  DisketteRecord one;
  const DisketteRecord empty;
  one.entries = {Entry("."), Entry("Z.TXT"), Entry("LONG~1.TXT", "A long name \xC3\xA9.txt"), Entry("A.TXT")};
  IndexWriter writer("i.db");
  std::uint64_t inode = 1;
  // The null pointer stands for the unreadable image, which gets no record and no volume name
  // below.
  const DisketteRecord* const records[] = {&one, &empty, nullptr};
  for (const DisketteRecord* record : records) {
    ImageRow row;
    row.file = {"/box/" + std::to_string(inode) + ".img", "", 1474560, 1000, 1, inode};
    ++inode;
    row.outcome = record != nullptr ? "catalogued" : "unreadable";
    if (record != nullptr) row.read_name = row.volume_name = "DISK";
    row.record = record;
    writer.Write(row);
  }
  writer.Commit();
}

TEST_F(IndexSchemaTest, AnIndexOfTheFirstSchemaGetsThePackedNamesAWriterWouldHaveWritten) {
  WriteTwoDiskettes();
  std::map<std::int64_t, std::string> written;
  {
    Database db("i.db", Database::Mode::kReadWrite);
    written = PackedNamesIn(db);
    // What a scan before the names were packed left: the first schema, exactly.
    db.Execute("DROP TABLE entry_names");
    db.Execute("PRAGMA user_version = 1");
  }
  // The diskette without entries has a row of its own; the unreadable image has none.
  ASSERT_EQ(written.size(), 2u);
  EntryNamesPacker one;
  for (const char* name : {".", "Z.TXT"}) one.Add(name, "");
  one.Add("LONG~1.TXT", "A long name \xC3\xA9.txt");
  one.Add("A.TXT", "");
  // The lowest image id belongs to the diskette written first. Its "." entry is packed like the
  // others.
  EXPECT_EQ(written.begin()->second, one.packed());

  const OpenedIndex opened = OpenIndex("i.db");
  EXPECT_EQ(opened.db->Number("PRAGMA user_version"), kSchemaVersion);
  // Compares ids as well as names, so an upgrade that skipped the empty diskette or added the
  // unreadable image would fail here.
  EXPECT_EQ(PackedNamesIn(*opened.db), written);
  Statement check(opened.db->handle(), "PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
}

}  // namespace
}  // namespace diskcat::index
