/*
 * Opens files through OpenCollectionFile and checks which kind each turns out to be, an index or a
 * text catalogue, and what is printed when one is refused. The names mislead (an index called
 * box.cat, a catalogue called index.db), so the right answer has to come from the content.
 */
#include "index/collection_door.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "index/index_writer.h"
#include "support/temp_directory.h"

namespace diskcat::index {
namespace {

using diskcat::testing::WriteFile;

class CollectionDoorTest : public diskcat::testing::InTemporaryDirectory {};

TEST_F(CollectionDoorTest, TellsAnIndexFromACatalogueByContentNotName) {
  {
    // The block destroys the writer before box.cat is opened below.
    IndexWriter writer("box.cat");
  }
  WriteFile("index.db", "[DISK]\r\nA        TXT         5  01-05-95   9:03a\r\n");
  WriteFile("header.db", "SQLite format 3");  // the header without its NUL
  std::FILE* errors = std::tmpfile();
  const std::optional<CollectionFile> index = OpenCollectionFile("box.cat", "prog", errors);
  const std::optional<CollectionFile> text = OpenCollectionFile("index.db", "prog", errors);
  const std::optional<CollectionFile> short_header = OpenCollectionFile("header.db", "prog", errors);
  ASSERT_TRUE(index && text && short_header);
  EXPECT_TRUE(index->is_index());
  EXPECT_FALSE(index->catalogue);
  EXPECT_FALSE(text->is_index());
  EXPECT_TRUE(text->catalogue);
  EXPECT_FALSE(short_header->is_index());
  // Nothing was printed: the stream is still at its start.
  EXPECT_EQ(std::ftell(errors), 0);
  std::fclose(errors);
}

TEST_F(CollectionDoorTest, AnIndexRefusedIsSaidWithItsNameAndReason) {
  {
    Database other("other", Database::Mode::kCreate);
    other.Execute("CREATE TABLE t (x)");
  }
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* errors = open_memstream(&text, &size);
  EXPECT_FALSE(OpenCollectionFile("other", "prog", errors));
  EXPECT_FALSE(OpenCollectionFile("missing", "prog", errors));
  // Closing comes before the comparison: open_memstream sets text and size at a flush or close,
  // and the buffer is then the caller's to free.
  std::fclose(errors);
  EXPECT_EQ(std::string(text, size), "prog: other: not a diskcat index\nprog: missing: No such file or directory\n");
  std::free(text);
}

}  // namespace
}  // namespace diskcat::index
