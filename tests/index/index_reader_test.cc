/*
 * Checks the reading side of the index by writing small databases with IndexWriter and walking
 * them with IndexReader. The helpers build from the inside out: File makes an entry, RecordOf
 * wraps entries in a diskette, Catalogued ties that diskette to an image path, and WriteIndex or
 * WriteParts commits the lot to i.db. A reader goes forward: NextDiskette moves to a diskette,
 * then NextEntry gives its entries until it returns false. Several tests then alter the finished
 * file, through Database or by overwriting its bytes, and look at what the reader makes of it.
 */
#include "index/index_reader.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "index/entry_names.h"
#include "index/index_writer.h"
#include "support/temp_directory.h"

namespace diskcat::index {
namespace {

using diskcat::testing::FileContent;
using diskcat::testing::WriteFile;

class IndexReaderTest : public diskcat::testing::InTemporaryDirectory {};

// Entries differ in directory, name and attributes alone, so a test can expect one SHA-1 and one
// type throughout. The default 0x20 does not count as hidden; 0x22 adds the 0x02 bit, which
// hidden() reports.
EntryRow File(const std::string& directory, const std::string& name, std::uint8_t attributes = 0x20) {
  EntryRow e;
  e.directory = directory;
  e.short_name = name;
  e.attributes = attributes;
  e.size = 5;
  e.modified = "1995-01-05 09:03:00";
  e.digests = Digests{"3610a686", "5d41402abc4b2a76b9719d911017c592", "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d",
                      "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"};
  e.type = "ASCII text";
  return e;
}

DisketteRecord RecordOf(std::vector<EntryRow> entries) {
  DisketteRecord record;
  record.container = "raw";
  record.sector_count = 2880;
  record.sectors_sha256 = "ab";
  record.diskette.file_system = "FAT12";
  record.diskette.label = "WORK";
  record.diskette.bytes_free = 1000;
  record.entries = std::move(entries);
  return record;
}

ImageRow Catalogued(const std::string& path, const std::string& member, std::uint64_t inode, const std::string& volume,
                    const DisketteRecord& record) {
  ImageRow row;
  row.file = {path, member, 1474560, 1000, 1, inode};
  row.outcome = "catalogued";
  row.read_name = row.volume_name = volume;
  row.listing = "lines\r\n";
  // The row holds a pointer, not a copy, so the caller's record must still exist when the row is
  // written.
  row.record = &record;
  return row;
}

// An image that is catalogued under no name, then the commit.
void WriteFailedAndCommit(IndexWriter& writer, const std::string& path) {
  // The row has neither a record nor a volume name. The commit also covers what the writer was
  // given before, so this is the last step of a batch.
  ImageRow failed;
  failed.file = {path, "", 10, 1000, 1, 99};
  failed.outcome = "unreadable";
  writer.Write(failed);
  writer.Commit();
}

// Images written out of path order; a failed one.
void WriteIndex() {
  IndexWriter writer("i.db");
  const DisketteRecord b = RecordOf({File("\\", "B.TXT"), File("\\SUB", "HID.SYS", 0x22)});
  const DisketteRecord a = RecordOf({File("\\", "Z.TXT"), File("\\", "A.TXT")});
  writer.Write(Catalogued("/box/b.img", "", 1, "DISK_b", b));
  writer.Write(Catalogued("/box/a.img", "", 2, "DISK_a", a));
  WriteFailedAndCommit(writer, "/box/0.img");
}

// Only the constructor is exercised: the text of its IndexError comes back, or a marker that no
// error message equals if the index opens.
std::string Refusal(const std::string& path) {
  try {
    IndexReader reader(path);
  } catch (const IndexError& error) {
    return error.what();
  }
  return "<opened>";
}

TEST_F(IndexReaderTest, GivesDiskettesInPathOrderAndEachOnesEntriesAsWritten) {
  WriteIndex();
  IndexReader reader("i.db");
  std::vector<std::string> seen;
  IndexDiskette d;
  while (reader.NextDiskette(d)) {
    seen.push_back("[" + d.volume_name + "] " + d.image_path + " " + *d.label + " " + d.file_system);
    for (IndexEntry e; reader.NextEntry(e);) {
      seen.push_back(e.directory + " " + e.short_name + (e.hidden() ? " hidden" : "") + " " + *e.sha1 + " " + *e.type);
    }
  }
  const std::string sha1 = "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d";
  // b.img was written first yet a.img comes first, while Z.TXT stays ahead of A.TXT: diskettes are
  // sorted by path, entries are not sorted. The failed /box/0.img would sort before both and must
  // not show.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "[DISK_a] /box/a.img WORK FAT12", "\\ Z.TXT " + sha1 + " ASCII text", "\\ A.TXT " + sha1 + " ASCII text",
                      "[DISK_b] /box/b.img WORK FAT12", "\\ B.TXT " + sha1 + " ASCII text",
                      "\\SUB HID.SYS hidden " + sha1 + " ASCII text"}));
  // With no diskette left there is no current one, so NextEntry must report the end and not repeat
  // the last diskette's entries.
  IndexEntry e;
  EXPECT_FALSE(reader.NextEntry(e));
}

// Diskettes out of path order, two of them members of one archive, and a failed image between
// them: "[VOLUME] path member" of each in catalogue order.
std::vector<std::string> WriteParts() {
  IndexWriter writer("i.db");
  const DisketteRecord record = RecordOf({File("\\", "A.TXT")});
  const std::pair<const char*, const char*> images[] = {{"/box/f.img", ""}, {"/box/set.zip", "2.img"}, {"/box/b.img", ""},
                                                        {"/box/set.zip", "1.img"}, {"/box/d.img", ""}, {"/box/a.img", ""},
                                                        {"/box/e.img", ""}};
  std::uint64_t inode = 1;
  for (const auto& [path, member] : images) {
    // Raised before use, so the numbers run from 2 in the order of writing: f.img becomes V2, and
    // a.img, written sixth, V7.
    ++inode;
    writer.Write(Catalogued(path, member, inode, "V" + std::to_string(inode), record));
  }
  WriteFailedAndCommit(writer, "/box/c.img");
  return {"[V7] /box/a.img ", "[V4] /box/b.img ", "[V6] /box/d.img ", "[V8] /box/e.img ", "[V2] /box/f.img ",
          "[V5] /box/set.zip 1.img", "[V3] /box/set.zip 2.img"};
}

TEST_F(IndexReaderTest, PartsFromTheStartsGiveEveryDisketteOnceInCatalogueOrder) {
  const std::vector<std::string> all = WriteParts();
  for (const std::uint64_t every : {1, 2, 3, 8, 100}) {
    IndexReader index("i.db");
    const std::vector<IndexReader::DisketteKey> starts = index.DisketteStarts(every);
    // The division rounds up over 8 images. Parts of 3 give (8 + 2) / 3 = 3 starts, parts of 100
    // give 1.
    EXPECT_EQ(starts.size(), (all.size() + 1 + every - 1) / every) << every;  // the failed image counted
    IndexReader parts("i.db");  // one reader for every part, as a search's thread has
    std::vector<std::string> seen;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      // A part runs from its own start up to, but not including, the next one's; the last part has
      // no end. Setting new limits must also restart a reader that has already run to the end of
      // the part before.
      parts.LimitDiskettes(starts[k], k + 1 < starts.size() ? std::optional(starts[k + 1]) : std::nullopt);
      std::uint64_t in_part = 0;
      for (IndexDiskette d; parts.NextDiskette(d); ++in_part) {
        seen.push_back("[" + d.volume_name + "] " + d.image_path + " " + d.member);
      }
      // An upper bound, since the failed image takes a place but gives no diskette: with parts of
      // 1, the part that starts at c.img is empty.
      EXPECT_LE(in_part, every);
    }
    EXPECT_EQ(seen, all) << every;
  }
}

TEST_F(IndexReaderTest, EachDisketteHasItsEntriesNamesPackedUnlessTheSchemaIsTheFirst) {
  {
    DisketteRecord record = RecordOf({File("\\", "Z.TXT"), File("\\SUB", "LONG~1.TXT")});
    record.entries[1].long_name = "A long name.txt";
    IndexWriter writer("i.db");
    writer.Write(Catalogued("/box/a.img", "", 1, "DISK", record));
    writer.Commit();
  }
  // The packer is fed in entry order, with an empty string where an entry has no long name, to
  // match what the writer stored.
  EntryNamesPacker expected;
  expected.Add("Z.TXT", "");
  expected.Add("LONG~1.TXT", "A long name.txt");
  {
    IndexReader reader("i.db");
    IndexDiskette d;
    ASSERT_TRUE(reader.NextDiskette(d));
    EXPECT_EQ(reader.EntryNames(), std::optional<std::string_view>(expected.packed()));
  }
  {
    // Turns the index back into one of schema 1. Both steps are needed: the table has to go, and
    // the version has to say that it is not expected.
    Database db("i.db", Database::Mode::kReadWrite);
    db.Execute("DROP TABLE entry_names");
    db.Execute("PRAGMA user_version = 1");
  }
  IndexReader reader("i.db");
  IndexDiskette d;
  ASSERT_TRUE(reader.NextDiskette(d));
  // Missing packed names are an empty optional and no error, and the entries can still be read one
  // by one.
  EXPECT_EQ(reader.EntryNames(), std::nullopt);
  IndexEntry e;
  EXPECT_TRUE(reader.NextListedEntry(e));
}

TEST_F(IndexReaderTest, NeverChangesTheFileNorWaitsForAScanThatHoldsIt) {
  WriteIndex();
  // Taken before the second writer opens the file, and compared while that writer still lives, so
  // neither the lock nor the reading may alter a byte of i.db.
  const std::string before = FileContent("i.db");
  IndexWriter scan("i.db");  // holds the lock, as a scan under way does
  {
    IndexReader reader("i.db");
    IndexDiskette d;
    EXPECT_TRUE(reader.NextDiskette(d));
  }
  EXPECT_EQ(FileContent("i.db"), before);
}

// Whether a reader that may not write the folder of `path` (root gives its power up for it, in a
// child) opens the index and reads its diskettes.
bool OpensWithoutWriting(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Root is not held back by permission bits, so it has to become another user for the test to
    // mean anything. The groups go first, because after setuid the process no longer has the right
    // to change them.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    try {
      IndexReader reader(path);
      IndexDiskette d;
      // The child leaves by _exit on each path, so it never returns into the test framework or
      // runs the fixture's cleanup. Status 0 means a diskette was read, 1 none found, 2 refused, 3
      // privileges not dropped.
      _exit(reader.NextDiskette(d) ? 0 : 1);
    } catch (const IndexError&) {
      _exit(2);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(IndexReaderTest, ReadsAnIndexInAFolderThatCannotBeWritten) {
  testing::MakeDirectory("ro");
  ASSERT_EQ(::chdir("ro"), 0);
  WriteIndex();
  ASSERT_EQ(::chdir(".."), 0);
  ::chmod(directory().c_str(), 0755);
  ::chmod("ro/i.db", 0444);
  ::chmod("ro", 0555);
  // The result is kept and checked later, so that the folder is writable again first; its files
  // could not be removed otherwise.
  const bool opened = OpensWithoutWriting("ro/i.db");
  ::chmod("ro", 0755);
  EXPECT_TRUE(opened);
}

TEST_F(IndexReaderTest, RefusesWhatTheWriterRefuses) {
  WriteFile("text.cat", "[DISK]\r\n");
  {
    // A sound SQLite database with a foreign table, so it passes as SQLite and must be refused for
    // what it holds.
    Database other("other.db", Database::Mode::kCreate);
    other.Execute("CREATE TABLE t (x)");
  }
  WriteIndex();
  {
    Database newer("i.db", Database::Mode::kReadWrite);
    newer.Execute("PRAGMA user_version = 99");
  }
  {
    Database empty("empty.db", Database::Mode::kCreate);
    empty.Execute("PRAGMA user_version = 0");
  }
  EXPECT_EQ(Refusal("text.cat"), "not a diskcat index (not an SQLite database)");
  EXPECT_EQ(Refusal("other.db"), "not a diskcat index");
  EXPECT_EQ(Refusal("i.db"), "its schema is version 99, newer than this program knows (2)");
  EXPECT_EQ(Refusal("missing.db"), "No such file or directory");
  EXPECT_EQ(Refusal("."), "not a regular file");
}

TEST_F(IndexReaderTest, ADamagedIndexIsRefusedAsDamaged) {
  WriteIndex();
  {
    Database db("i.db", Database::Mode::kReadWrite);
    // Leaves write-ahead logging if it was on, so that all committed pages are in i.db itself and
    // no log beside it can supply good copies of the pages overwritten below.
    db.Execute("PRAGMA journal_mode = DELETE");
  }
  std::string bytes = FileContent("i.db");
  ASSERT_GT(bytes.size(), 4096u * 3);
  // Every page after the schema's is overwritten.
  for (std::size_t at = 4096; at < bytes.size(); ++at) bytes[at] = static_cast<char>(0xA5);
  WriteFile("i.db", bytes);
  // Stays empty if nothing is thrown, which fails the check at the end. The damage may come to
  // light on opening or only at a later step, so everything is read inside the try. The first 4096
  // bytes are left alone, so the file still passes as an SQLite database.
  std::string message;
  try {
    IndexReader reader("i.db");
    IndexDiskette d;
    while (reader.NextDiskette(d)) {
      for (IndexEntry e; reader.NextEntry(e);) {
      }
    }
  } catch (const IndexError& error) {
    message = error.what();
  }
  EXPECT_TRUE(message.starts_with("damaged: ")) << message;
}

}  // namespace
}  // namespace diskcat::index
