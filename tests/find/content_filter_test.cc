/*
 * Checks the two questions a ContentFilter answers about an index entry: KeepsListed, from its
 * attributes and its deleted and label marks, and KeepsContents, from its hashes, type and damage.
 * Each check builds a filter from a FindOptions and asks it about a variation of one sample entry.
 * Hashes come from the options or from a file of sums read by AddHashesFrom.
 */
#include "find/content_filter.h"

#include <gtest/gtest.h>

#include "support/temp_directory.h"

namespace diskcat::find {
namespace {

using diskcat::testing::WriteFile;

constexpr const char* kSha1 = "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d";
constexpr const char* kMd5 = "5d41402abc4b2a76b9719d911017c592";

index::IndexEntry EntryWith(std::uint8_t attributes = 0x20, bool deleted = false) {
  index::IndexEntry entry;
  entry.short_name = "HELLO.TXT";
  entry.attributes = attributes;
  entry.deleted = deleted;
  entry.sha1 = kSha1;
  entry.md5 = kMd5;
  entry.type = "ASCII text, with CRLF line terminators";
  return entry;
}

// In the attribute byte 0x02 is hidden, 0x04 system and 0x08 a volume label, so 0x22 is a hidden
// file with its archive bit set. Asking for hidden entries drops the ordinary ones, and asking for
// hidden and deleted together keeps only an entry that is both: the last row is hidden but not
// deleted, and is refused.
TEST(ContentFilterTest, ListedEntriesAreThoseADirListingShowsUnlessAskedForTheOthersAlone) {
  struct Case {
    bool hidden, deleted;
    std::uint8_t attributes;
    bool entry_deleted, label, kept;
  } cases[] = {
      {false, false, 0x20, false, false, true},  {false, false, 0x22, false, false, false},
      {false, false, 0x24, false, false, false}, {false, false, 0x20, true, false, false},
      {false, false, 0x08, false, true, false},  {true, false, 0x22, false, false, true},
      {true, false, 0x20, false, false, false},  {false, true, 0x20, true, false, true},
      {true, true, 0x22, true, false, true},     {true, true, 0x22, false, false, false},
  };
  for (const Case& c : cases) {
    FindOptions options;
    options.hidden = c.hidden;
    options.deleted = c.deleted;
    index::IndexEntry entry = EntryWith(c.attributes, c.entry_deleted);
    entry.is_volume_label = c.label;
    EXPECT_EQ(ContentFilter(options).KeepsListed(entry), c.kept)
        << c.hidden << c.deleted << int(c.attributes) << c.entry_deleted << c.label;
  }
}

TEST(ContentFilterTest, HashesOfAnyCaseTypesByWildcardAndDamageEachNarrowTheHits) {
  FindOptions options;
  options.hashes = {"AAF4C61DDCC5E8A2DABEDE0F3B482CD9AEA9434D"};
  EXPECT_TRUE(ContentFilter(options).KeepsContents(EntryWith()));
  options.hashes = {"00000000"};
  EXPECT_FALSE(ContentFilter(options).KeepsContents(EntryWith()));
  // Each condition is cleared before the next is set, so that each result has one cause.
  options.hashes.clear();
  options.type_pattern = "*crlf*";
  EXPECT_TRUE(ContentFilter(options).KeepsContents(EntryWith()));
  options.type_pattern = "*executable*";
  EXPECT_FALSE(ContentFilter(options).KeepsContents(EntryWith()));
  options.type_pattern.reset();
  options.damaged = true;
  index::IndexEntry damaged = EntryWith();
  EXPECT_FALSE(ContentFilter(options).KeepsContents(damaged));
  damaged.chain_faults = "loop";
  EXPECT_TRUE(ContentFilter(options).KeepsContents(damaged));
}

class HashesFromTest : public diskcat::testing::InTemporaryDirectory {};

TEST_F(HashesFromTest, ReadsWhatSha1sumAndMd5sumWriteAndNamesTheLineWithoutAHash) {
  // Covers a comment, blank lines, the leading backslash that sha1sum puts before an escaped name,
  // a CRLF line end, and the tagged form with the hash last.
  WriteFile("sums", std::string("# wanted\n\n\\") + kSha1 + "  a\\\\b.txt\r\nMD5 (x y) = " + kMd5 + "\n");
  FindOptions options;
  ContentFilter filter(options);
  EXPECT_TRUE(filter.AddHashesFrom("sums").ok());
  index::IndexEntry md5_only = EntryWith();
  // Without its SHA-1 the entry can match only through the MD5, which proves that the tagged line
  // was read too.
  md5_only.sha1.reset();
  EXPECT_TRUE(filter.KeepsContents(md5_only));
  // The first line is good, so the error has to count lines and name the second.
  WriteFile("bad", std::string(kSha1) + "  ok\nnot-a-hash  name\n");
  EXPECT_EQ(ContentFilter(options).AddHashesFrom("bad").Message(), "bad:2: no CRC32, MD5, SHA-1 or SHA-256 at the start of the line");
  EXPECT_EQ(ContentFilter(options).AddHashesFrom("missing").Message(), "missing: No such file or directory");
  // An empty file asks for hashes that nothing has.
  WriteFile("empty", "");
  ContentFilter none(options);
  EXPECT_TRUE(none.AddHashesFrom("empty").ok());
  // Having read a list with no hashes must differ from having been given no list, which would let
  // the entry through.
  EXPECT_FALSE(none.KeepsContents(EntryWith()));
}

}  // namespace
}  // namespace diskcat::find
